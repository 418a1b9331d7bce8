// The demo agent page: a collapsible sidebar and a small chat whose every message uses up
// part of the bound account's limits (the agent server charges the gateway).
'use strict';
(() => {
  const column = document.getElementById('sidebar-column');
  const collapse = document.getElementById('collapse');
  const history = document.getElementById('history');
  const status = document.getElementById('account-status');
  const messages = document.getElementById('messages');
  const composer = document.getElementById('composer');
  const prompt = document.getElementById('prompt');
  const send = document.getElementById('send');

  const historyTitles = ['Черновик письма', 'План на неделю', 'Как устроен Zelvora'];

  function renderHistory() {
    history.replaceChildren(...historyTitles.map((title) => {
      const item = document.createElement('div');
      item.className = 'history-item';
      item.textContent = title;
      return item;
    }));
  }

  collapse.addEventListener('click', () => {
    const collapsed = column.classList.toggle('collapsed');
    collapse.setAttribute('aria-expanded', String(!collapsed));
    collapse.setAttribute('aria-label', collapsed ? 'Развернуть боковую панель' : 'Свернуть боковую панель');
  });

  // Like a real single-page app, the sidebar renders its content anew once its width has
  // settled, so the page's own subtree changes after every collapse and expansion.
  column.addEventListener('transitionend', (event) => {
    if (event.target === column && event.propertyName === 'width') renderHistory();
  });

  document.getElementById('new-chat').addEventListener('click', () => {
    messages.replaceChildren();
    prompt.focus();
  });

  const usageText = (windows) =>
    windows.map((w) => `${w.id} ${Math.round(w.left_pct * 10) / 10}%`).join(' · ');

  function showAccount(answer) {
    status.textContent = answer.email
      ? `Аккаунт: ${answer.email} · осталось ${usageText(answer.windows || [])}`
      : answer.message || 'Агент не привязан к аккаунту';
  }

  function addMessage(kind, text) {
    const item = document.createElement('li');
    item.className = `message ${kind}`;
    item.textContent = text;
    messages.append(item);
    item.scrollIntoView({ block: 'end' });
    return item;
  }

  function addHistory(text) {
    historyTitles.unshift(text);
    renderHistory();
  }

  async function call(path, options) {
    try {
      const answer = await fetch(path, { headers: { 'Content-Type': 'application/json' }, ...options });
      const body = await answer.json().catch(() => ({}));
      return { ok: answer.ok, body };
    } catch (error) {
      return { ok: false, body: { message: String(error) } };
    }
  }

  composer.addEventListener('submit', async (event) => {
    event.preventDefault();
    const text = prompt.value.trim();
    if (!text || send.disabled) return;
    send.disabled = true;
    addMessage('user', text);
    addHistory(text.slice(0, 40));
    prompt.value = '';
    const { ok, body } = await call('/api/chat', { method: 'POST', body: JSON.stringify({ text }) });
    addMessage(ok ? 'assistant' : 'assistant error', ok ? body.reply : body.message || 'Ошибка агента');
    if (ok) showAccount(body);
    send.disabled = false;
  });

  prompt.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      composer.requestSubmit();
    }
  });

  // The page renders its dynamic parts after load, as a real single-page app would.
  call('/api/account').then(({ body }) => showAccount(body));
  renderHistory();
})();
