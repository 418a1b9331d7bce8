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
READY = "Агент готов. Tab — поле сообщения."
# Orca says this of a native widget without a name that cannot be used.
DEAD_STOP = "grayed"


def reply_to(text):
    """The demo agent's answer to `text`, as far as it names what the user wrote."""
    return f"Вы написали: «{text}»"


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

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.desktop.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], env=self.desktop.env,
                       check=True)

    def test_the_walk_from_sign_in_to_the_agents_replies_is_heard(self):
        orca = self.enterContext(Orca(self.desktop))
        self.start()
        email = self.email
        # Each step: the keys pressed (or text typed), then words Orca must say before the next
        # step, in any utterance since the step began.
        walk = [
            # To the password field, as the prefilled card has it.
            (("Tab",), ("Регистрация",)),
            (("Tab",), ("Email",)),
            (("Tab",), ("Пароль",)),
            (("ctrl+a", "type:wrong-password", "Return"), ("Пароль", REFUSED)),
            # The refusal comes with the password field, which has the focus again.
            # The cover may be gone before Orca comes to it; the note that follows stays.
            (("ctrl+a", "type:test90817", "Return"), (READY,)),
            # The first Tab goes to the agent's message box.
            (("Tab",), (MESSAGE_BOX,)),
            # The agent's reply is said while the user stays in the box.
            (("type:hello", "Return"), (reply_to("hello"),)),
            (("shift+Tab",), (f"{email}, ", "Аккаунт и лимиты")),
            # Back in the box after the row, the reader follows, and what is typed goes there.
            (("Tab",), (MESSAGE_BOX,)),
            # The reader still speaks after the box was left and found again.
            (("type:more words", "Return"), (reply_to("more words"),)),
            # The note that was read first has gone from sight by now; the page is still heard.
            (("shift+Tab",), (f"{email}, ",)),
            # The panel says what it shows, and its lines come one by one with the arrows.
            (("Return",), ("Аккаунт и лимиты", "5 часов: ")),
            (("Down",), (email,)),
            (("Down",), ("Закрыть",)),
            (("Down",), ("5 часов: ",)),
            (("Down",), ("Неделя: ",)),
            (("Down",), ("30 дней: ",)),
            (("Down",), ("Free day: ",)),
            # Escape goes back to the row, which says its name again.
            (("Escape",), (f"{email}, ",)),
            # Tab from the page's last control goes round inside the page.
            (("Tab",), (MESSAGE_BOX,)),
            (("Tab",), ("Отправить",)),
            (("Tab",), ("Свернуть боковую панель",)),
        ]
        # The window is announced; the sign-in card may take a moment more to come.
        orca.wait_to_say(TITLE, 0, timeout=60)
        self.to_the_card(orca)
        for keys, words in walk:
            since = orca.mark()
            for key in keys:
                if key.startswith("type:"):
                    self.type(key[len("type:"):])
                else:
                    self.press(key)
            said = []
            for word in words:
                said = orca.wait_to_say(word, since)
            self.assertFalse([s for s in orca.said_since(since) if DEAD_STOP in s],
                             f"a dead stop after {keys}: {said}")

    def to_the_card(self, orca):
        """Tab to the sign-in card's first stop. Until the page has put the card in, Tab finds
        nothing in it: pressed again, each time once Orca has had its time to say the stop."""
        for _ in range(20):
            since = orca.mark()
            self.press("Tab")
            try:
                orca.wait_to_say("Вход", since, timeout=5)
                return
            except AssertionError:
                continue
        self.fail(f"the sign-in card never came: {orca.spoken()[-10:]}")

    def test_a_reader_started_later_finds_the_text_and_the_field_again(self):
        app = self.start()
        time.sleep(2)
        self.press("Tab", "Tab", "Tab", "Return")
        # Signed in, the first Tab goes to the message box once the agent's page is up.
        time.sleep(8)
        self.press("Tab")
        self.type("draft words")
        time.sleep(1)
        orca = self.enterContext(Orca(self.desktop))
        # The restart for the reader comes about a second after it starts listening; the page
        # then says where the first Tab goes, and that Tab finds the field with its text.
        orca.wait_to_say(RESTARTED, 0, timeout=40)
        orca.wait_to_say(READY, 0, timeout=30)
        since = orca.mark()
        self.press("Tab")
        said = orca.wait_to_say(f"{MESSAGE_BOX}", since, timeout=30)
        self.assertTrue([s for s in said if MESSAGE_BOX in s and "draft words" in s], said)
        self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
