"""The program as a blind user meets it: Debian's Orca, speaking through speech-dispatcher's
dummy module, and the keyboard alone (orca_reader.py). What Orca says is read from its debug log.

The walk is one table of steps: the keys pressed, then words Orca must say before the next step.
Words are the page's own text; Orca's own words (role names) follow the desktop's language.
"""
import subprocess
import time
import unittest

from orca_reader import Orca
from support import TITLE, StandSession

REFUSED = "Неверный e-mail или пароль"
LOADING = "Загрузка агента…"
MESSAGE_BOX = "Сообщение для агента"
RESTARTED = "Страница перезапущена для программы чтения с экрана."
# How often the shell page asks for the limits.
LIMITS_POLL_S = 15
# Orca says this of a native widget without a name that cannot be used.
DEAD_STOP = "grayed"


class OrcaTest(StandSession, unittest.TestCase):
    desktop_options = {"accessibility": True}

    def start(self):
        app = self.desktop.launch()
        self.addCleanup(self.end, app)
        window = self.desktop.wait_for_window(TITLE, app=app)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window)],
                       env=self.desktop.env, capture_output=True)
        return app

    def end(self, app):
        if app.running():
            app.process.terminate()
            self.assertEqual(app.wait(), 0, app.stderr())

    def press(self, *keys):
        for key in keys:
            if key == "shift+Tab":
                # Held as a hand holds it: Orca takes the field's caret event, which comes
                # before its focus event, for the field's own when Shift is already up.
                self.xdotool("keydown", "shift", "key", "Tab", "sleep", "0.4", "keyup", "shift")
            else:
                self.xdotool("key", key)
            time.sleep(0.3)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.desktop.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], env=self.desktop.env,
                       check=True)

    def step(self, orca, keys, *words, typed=None):
        """Presses `keys` (then types `typed`), and waits until Orca has said every one of
        `words`, in any utterance since the step began; returns what it said."""
        since = orca.mark()
        self.press(*keys)
        said = []
        for word in words:
            said = orca.wait_to_say(word, since)
        if typed is not None:
            # Typed only once Orca is in the field: before, it takes letters for its own keys.
            self.type(typed)
        return said

    def test_the_walk_from_sign_in_to_the_panel_is_heard(self):
        orca = self.enterContext(Orca(self.desktop))
        self.start()
        # The window is announced; the sign-in card needs a moment more.
        orca.wait_to_say(TITLE, 0, timeout=60)
        time.sleep(3)
        email = self.email
        walk = [
            # To the password field, as the prefilled card has it.
            (("Tab",), ("Вход",), None),
            (("Tab",), ("Регистрация",), None),
            (("Tab",), ("Email",), None),
            (("Tab",), ("Пароль",), None),
            (("ctrl+a",), (), "wrong-password"),
            # The refusal comes with the password field, which has the focus again.
            (("Return",), ("Пароль", REFUSED), None),
            (("ctrl+a",), (), "test90817"),
            # The cover, then a place inside the agent's page: its message box.
            (("Return",), (LOADING, MESSAGE_BOX), None),
            # A message to the agent spends part of the limits; once the shell page has asked
            # for them again, the row says the address and the new share.
            ((), (), "hello"),
            (("Return",), (), None),
            ("wait", (), None),
            (("shift+Tab",), (f"{email}, 9", "Аккаунт и лимиты"), None),
            # The panel says what it shows, and its lines come one by one with the arrows.
            (("Return",), ("Аккаунт и лимиты", "5 часов: 9"), None),
            (("Down",), (email,), None),
            (("Down",), ("Закрыть",), None),
            (("Down",), ("5 часов: 9",), None),
            (("Down",), ("Неделя: ",), None),
            (("Down",), ("30 дней: ",), None),
            (("Down",), ("Free day: ",), None),
            # Escape goes back to the row, which says its name again.
            (("Escape",), (f"{email}, 9",), None),
            # Tab from the page's last control goes round inside the page.
            # (Orca 43 says nothing of a field it was in before: its caret is still there.)
            (("Tab",), (), None),
            (("Tab",), ("Отправить",), None),
            (("Tab",), ("Свернуть боковую панель",), None),
        ]
        for keys, words, typed in walk:
            since = orca.mark()
            if keys == "wait":
                time.sleep(LIMITS_POLL_S + 3)
                continue
            if typed is not None:
                self.step(orca, keys, *words, typed=typed)
                time.sleep(0.5)
                continue
            if not words:
                self.press(*keys)
                time.sleep(1 if keys else 3)
                continue
            said = self.step(orca, keys, *words)
            self.assertFalse([s for s in orca.said_since(since) if DEAD_STOP in s],
                             f"a dead stop after {keys}: {said}")

    def test_a_reader_started_later_finds_the_text_and_the_field_again(self):
        app = self.start()
        time.sleep(2)
        self.press("Tab", "Tab", "Tab", "Return")
        # Signed in, the message box takes the focus once the agent's page is up.
        time.sleep(8)
        self.type("draft words")
        time.sleep(1)
        orca = self.enterContext(Orca(self.desktop))
        # The restart for the reader comes about a second after it starts listening.
        said = orca.wait_to_say(RESTARTED, 0, timeout=40)
        said = orca.wait_to_say(f"{MESSAGE_BOX}", 0, timeout=30)
        self.assertTrue([s for s in said if MESSAGE_BOX in s and "draft words" in s], said)
        self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
