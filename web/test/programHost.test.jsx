// What the desktop program and the page tell each other: the page's start, and a storage that
// cannot keep the sign-in.
import { render, screen } from '@testing-library/react';
import App from '../src/App.jsx';
import { STARTED_EVENT } from '../src/programHost.js';
import { renderSignedIn } from './app-fixture.jsx';

const NOT_KEPT = 'Вход не сохранится после выхода из Zelvora: папка данных программы недоступна для записи.';

afterEach(() => {
  delete window.zelvoraHost;
});

describe('the page tells the program', () => {
  it.each([
    ['the sign-in screen', () => render(<App />), 'Вход'],
    ['a stored session', () => renderSignedIn(), 'ZNT ещё не запущен'],
  ])('that it started, once, on its first render: %s', async (_, show, shownLater) => {
    const heard = vi.fn();
    document.addEventListener(STARTED_EVENT, heard);
    try {
      show();
      expect(heard).toHaveBeenCalledTimes(1);
      // Later renders (the start-up's answers) say nothing more.
      await screen.findByText(shownLater);
      expect(heard).toHaveBeenCalledTimes(1);
    } finally {
      document.removeEventListener(STARTED_EVENT, heard);
    }
  });
});

describe('a sign-in the program cannot keep', () => {
  it.each([
    ['no word from the program', undefined, false],
    ['a storage that keeps it', { signInKept: true }, false],
    ['a storage that cannot keep it', { signInKept: false }, true],
  ])('with %s', (_, host, noted) => {
    window.zelvoraHost = host;
    const { container } = render(<App />);
    const note = screen.queryByText(NOT_KEPT);
    const form = container.querySelector('form');
    expect(Boolean(note)).toBe(noted);
    expect(form.getAttribute('aria-describedby')).toBe(noted ? note.id : null);
    if (noted) expect(form.closest('.login-card').contains(note)).toBe(false);
  });
});
