import { useEffect, useId, useRef, useState } from 'react';
import BrandMark from './BrandMark.jsx';
import { DEMO_EMAIL, DEMO_PASSWORD } from './config.js';
import { postJson } from './gateway.js';
import { signInKept } from './programHost.js';

const SIGN_IN_FAILED = 'Ошибка входа';
const SUBMIT_TEXT = { login: 'Войти', register: 'Создать аккаунт' };
const NOT_KEPT_TEXT = 'Вход не сохранится после выхода из Zelvora: папка данных программы недоступна для записи.';

export default function SignInScreen({ onSignedIn }) {
  const [mode, setMode] = useState('login');
  const [email, setEmail] = useState(DEMO_EMAIL);
  const [password, setPassword] = useState(DEMO_PASSWORD);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const emailId = useId();
  const passwordId = useId();
  const notKeptId = useId();
  const kept = signInKept();
  const errorId = useId();
  const passwordRef = useRef(null);
  // Each refusal puts in a new password field, described by the refusal, and focuses it: a
  // screen reader announces what gets the focus, not an alert beside it, and WebKit tells it the
  // description an element had when it came into the document.
  const [refusals, setRefusals] = useState(0);

  useEffect(() => {
    if (refusals > 0) passwordRef.current?.focus();
  }, [refusals]);

  function refuse(text) {
    setError(text);
    setRefusals((count) => count + 1);
  }

  async function submit(event) {
    event.preventDefault();
    setBusy(true);
    setError('');
    try {
      const answer = await postJson(`/auth/${mode}`, '', { email, password });
      // A success without a token would leave the page signed in with a session that fails.
      if (typeof answer.token === 'string' && answer.token) onSignedIn(answer.token);
      else refuse(SIGN_IN_FAILED);
    } catch (failure) {
      refuse(failure?.message || SIGN_IN_FAILED);
    } finally {
      setBusy(false);
    }
  }

  const tab = (name, text) => (
    <button
      type="button"
      className={mode === name ? 'tab active' : 'tab'}
      aria-pressed={mode === name}
      onClick={() => setMode(name)}
    >
      {text}
    </button>
  );

  return (
    <div className="login-page">
      <div className="login-card">
        <BrandMark />
        <p className="login-sub">аккаунт, лимиты и агент в одном окне</p>
        <div className="tabs">
          {tab('login', 'Вход')}
          {tab('register', 'Регистрация')}
        </div>
        <form onSubmit={submit} aria-describedby={kept ? undefined : notKeptId}>
          <label htmlFor={emailId}>Email</label>
          <input
            id={emailId}
            type="email"
            autoComplete="email"
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
          <label htmlFor={passwordId}>Пароль</label>
          <input
            key={refusals}
            ref={passwordRef}
            id={passwordId}
            aria-invalid={error ? true : undefined}
            aria-describedby={error ? errorId : undefined}
            type="password"
            autoComplete={mode === 'login' ? 'current-password' : 'new-password'}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
          {error && (
            <div id={errorId} className="error" role="alert">
              {error}
            </div>
          )}
          <button className="primary" type="submit" disabled={busy}>
            {busy ? 'Подождите…' : SUBMIT_TEXT[mode]}
          </button>
        </form>
        <p className="hint">
          Локальный демо-аккаунт: {DEMO_EMAIL} / {DEMO_PASSWORD}
        </p>
      </div>
      {!kept && (
        <p id={notKeptId} className="login-note">
          {NOT_KEPT_TEXT}
        </p>
      )}
    </div>
  );
}
