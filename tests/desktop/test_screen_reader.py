"""The program as a screen reader and a keyboard user meet it, in the real window.

The desktop runs the session's accessibility bus; a stand-in screen reader (screen_reader.py, an
AT-SPI client in a process of its own) reads the window's accessible tree, web content included,
and listens to events; keys are pressed with xdotool. Where the focus is comes from the tree: the
focused object with no focused object below it. The web content runs in WebKit's sandbox, as it
does for users.
"""
import re
import subprocess
import unittest

from harness import wait_until
from screen_reader import ScreenReader
from support import TITLE, StandSession

EMAIL_LABEL = "Email"
PASSWORD_LABEL = "Пароль"
PANEL_NAME = "Аккаунт и лимиты"
REFUSED = "Неверный e-mail или пароль"
# The frame's title, which names the frame and the document in it.
AGENT_FRAME = "Zelvora agent"
READY = "Агент готов. Tab — поле сообщения."
MESSAGE_BOX = "Сообщение для агента"
FOCUSED = "object:state-changed:focused"
# Roles of the controls on the page's side of the window; the window's own widgets are fillers,
# panes and frames.
PAGE_CONTROLS = {"entry", "password text", "push button", "toggle button", "link"}


def named(nodes, role, name):
    return [node for node in nodes if node["role"] == role and node["name"] == name]


def one(nodes, role, name):
    found = named(nodes, role, name)
    if len(found) != 1:
        raise AssertionError(f"{len(found)} nodes {role!r} named {name!r}")
    return found[0]


def inside(node, outer):
    return node["path"][:len(outer["path"])] == outer["path"]


def focused(nodes):
    """The focused object with no focused object below it, or None."""
    holding = [node for node in nodes if "focused" in node["states"]]
    innermost = [node for node in holding
                 if not any(other is not node and inside(other, node) for other in holding)]
    return innermost[-1] if innermost else None


class ScreenReaderTest(StandSession, unittest.TestCase):
    desktop_options = {"accessibility": True}

    def setUp(self):
        super().setUp()
        self.reader = self.enterContext(ScreenReader(self.desktop))

    # -- steps --------------------------------------------------------------------------------

    def start(self):
        """Starts the program; returns it once the sign-in card can be read."""
        app = self.desktop.launch()
        self.addCleanup(self.end, app)
        self.desktop.wait_for_window(TITLE, app=app)
        self.app = app
        self.pid = app.pid
        self.wait_for_tree(lambda nodes: named(nodes, "push button", "Войти"), "the sign-in card")
        return app

    def end(self, app):
        if app.running():
            app.process.terminate()
            self.assertEqual(app.wait(), 0, app.stderr())

    def tree(self):
        return self.reader.tree(self.pid)

    def wait_for_tree(self, condition, what, timeout=60.0):
        """The first tree read for which condition(nodes) holds."""
        last = []

        def read():
            last[:] = self.tree()
            return list(last) if condition(last) else None
        try:
            return wait_until(read, timeout, what)
        except AssertionError as error:
            shown = [(node["role"], node["name"]) for node in last if node["name"]]
            if not last:
                shown = (f"nothing; the program is {self.pid}, the applications "
                         f"{self.reader.apps()}; its stderr:\n{self.app.stderr()[-2000:]}")
            raise AssertionError(f"{error}; the tree last held {shown}") from None

    def press(self, *keys):
        window = self.desktop.wait_for_window(TITLE, app=self.app)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window)],
                       env=self.desktop.env, check=True)
        for key in keys:
            subprocess.run(["xdotool", "key", key], env=self.desktop.env, check=True)

    def wait_for_focus(self, condition, what):
        """The tree once its focused object meets condition(node, nodes)."""
        return self.wait_for_tree(
            lambda nodes: focused(nodes) is not None and condition(focused(nodes), nodes), what)

    # -- tests --------------------------------------------------------------------------------

    def test_a_reader_switched_on_later_hears_the_signed_in_page(self):
        # The desktop's setting on, the program started and signed in, then the reader: it
        # registers its listeners after the page's web process has asked for them.
        self.desktop.set_accessibility_status(True)
        self.start()
        self.press(*["Tab"] * 5, "Return")
        landed = self.wait_for_the_agent_frame()
        with ScreenReader(self.desktop) as later:
            later.listen(FOCUSED)
            # The page comes up again for it, still signed in. What it heard while the page
            # was being put up again (the start-up screen included) is not what this is about.
            self.wait_for_the_agent_frame(after=landed)
            while later.next_event(0.0) is not None:
                pass

            def page_control_focused(event):
                node = event["node"]
                return (event["detail1"] == 1 and node is not None
                        and node["role"] in PAGE_CONTROLS)
            event = later.wait_for_event(page_control_focused, "focus in the page",
                                         meanwhile=lambda: self.press("Tab"))
        self.assertTrue(event["node"]["name"], event)
        self.assertTrue(self.app.running())

    def test_the_sign_in_card_names_its_parts(self):
        self.desktop.set_accessibility_status(True)
        self.start()
        nodes = self.tree()
        one(nodes, "image", "Zelvora")
        email = one(nodes, "entry", EMAIL_LABEL)
        self.assertEqual(email["text"], self.email)
        one(nodes, "password text", PASSWORD_LABEL)
        self.assertIn("pressed", one(nodes, "toggle button", "Вход")["states"])
        self.assertNotIn("pressed", one(nodes, "toggle button", "Регистрация")["states"])
        one(nodes, "push button", "Войти")

    def test_a_refused_sign_in_is_announced(self):
        self.desktop.set_accessibility_status(True)
        self.start()
        # The mode buttons, the e-mail, then the password: one wrong letter more, and Enter.
        self.press("Tab", "Tab", "Tab", "Tab")
        self.wait_for_focus(lambda node, _: node["name"] == PASSWORD_LABEL, "the password field")
        self.press("End", "x", "Return")
        # The window's own announcer is a notification too, hidden and silent until the agent's
        # page has something said: only notifications that say something count.
        def alerts(nodes):
            return [node for node in nodes if node["role"] == "notification" and
                    (node["name"] or node["text"]).strip()]
        nodes = self.wait_for_tree(alerts, "the error as an alert")
        self.assertEqual([(node["name"] or node["text"]).strip() for node in alerts(nodes)],
                         [REFUSED])

    def test_signed_in_and_the_account_panel_by_keyboard_alone(self):
        self.desktop.set_accessibility_status(True)
        self.start()
        self.press(*["Tab"] * 5, "Return")
        self.wait_for_the_agent_frame()
        # Once the agent's page is up, a note says so and where the first Tab goes: into the
        # page's message box, where keys act at once.
        self.wait_for_focus(lambda node, _: node["name"] == READY, "the note that the agent is ready")
        self.press("Tab")

        def in_the_message_box(node, nodes):
            frame = [node for node in nodes if node["name"] == AGENT_FRAME]
            return frame and inside(node, frame[0]) and node["name"] == MESSAGE_BOX
        self.wait_for_focus(in_the_message_box, "the focus in the agent's message box")

        row_name = re.compile(rf"^{re.escape(self.email)}, \d+%, {PANEL_NAME}$")

        def row(nodes):
            found = [node for node in nodes
                     if node["role"] == "push button" and row_name.match(node["name"] or "")]
            return found[0] if len(found) == 1 else None
        nodes = self.wait_for_tree(row, "the account row, named by what it shows")
        self.assertIn("expandable", row(nodes)["states"])
        self.assertNotIn("expanded", row(nodes)["states"])

        # Enter on the row and the hot key alike take the focus into the panel; Tab stays in it;
        # Escape closes it and gives the focus back to the row.
        for keys in (["Return"], ["ctrl+shift+l"]):
            with self.subTest(keys=keys):
                self.assertTrue(self.reader.focus(self.pid, row(self.tree())))
                self.wait_for_focus(lambda node, nodes: node == row(nodes), "the row focused")
                self.press(*keys)

                def in_the_panel(node, nodes):
                    panel = named(nodes, "dialog", PANEL_NAME)
                    return panel and inside(node, panel[0])
                # The row learns that the panel is open from the shell page's answer.
                nodes = self.wait_for_focus(
                    lambda node, nodes: in_the_panel(node, nodes)
                    and "expanded" in row(nodes)["states"], "the focus in the open panel")
                # More presses than the panel has controls: the focus goes round inside it.
                held = [focused(nodes)]
                for _ in range(12):
                    self.press("Tab")
                    nodes = self.wait_for_focus(lambda node, _: node["path"] != held[-1]["path"],
                                                "the focus moved by Tab")
                    held.append(focused(nodes))
                    self.assertTrue(in_the_panel(held[-1], nodes), held[-1])
                self.assertLess(len({node["name"] for node in held}), len(held))

                self.press("Escape")
                self.wait_for_focus(
                    lambda node, nodes: node == row(nodes) and "expanded" not in node["states"]
                    and not named(nodes, "dialog", PANEL_NAME),
                    "the panel closed and the focus back on the row")


if __name__ == "__main__":
    unittest.main()
