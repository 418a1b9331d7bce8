"""The program itself, driven only from outside, against the real stand.

The program allows no automation, so these tests see it through the X server (windows), the
session bus (the tray's menu, through the stand-in watcher) and the stand: the agent page tells
its server what it shows (GET /__report), which is how a test knows that the window landed on the
agent frame. Signing in once goes through the WebDriver test host on the same data folder, since
nothing outside the program can type into its page.
"""
import os
import unittest

from support import OPEN, QUIT, TITLE, StandSession, wait_for_state

IDENTIFIER = "ru.zelvora.desktop"


class ProductSessionTest(StandSession, unittest.TestCase):
    def start(self):
        """Starts the program; returns it with its tray item and window once both are up."""
        app = self.desktop.launch()
        item = self.watcher.registered_item(app)
        self.addCleanup(item.close)
        window = self.desktop.wait_for_window(TITLE, app=app)
        return app, item, window

    def test_the_session_survives_restarts_and_the_window_comes_back(self):
        data_dir = os.path.join(self.desktop.env["XDG_DATA_HOME"], IDENTIFIER)
        self.assertFalse(os.path.exists(data_dir))

        # The first start makes the data folder; nobody is signed in, so no agent page loads.
        app, item, _ = self.start()
        self.assertTrue(os.path.isdir(data_dir))
        self.quit(app, item)
        self.assertIsNone(self.stand.agent_report())

        first_frame = self.sign_in_through_the_test_host()

        # The program finds the stored session: the agent frame, not the sign-in screen.
        app, item, window = self.start()
        landed = self.wait_for_the_agent_frame(after=first_frame)
        self.quit(app, item)

        # Quit from the tray and started again, it still holds the session.
        app, item, window = self.start()
        self.wait_for_the_agent_frame(after=landed)

        # Closing hides the window; a second launch brings it back and leaves at once.
        self.desktop.close_window(TITLE)
        wait_for_state(self.desktop, window, "hidden")
        second = self.desktop.launch()
        self.assertEqual(second.wait(timeout=30), 0, second.stderr())
        wait_for_state(self.desktop, window, "shown")
        self.assertTrue(app.running())
        self.quit(app, item)

    def test_with_the_gateway_stopped_the_window_and_tray_still_come_up(self):
        self.stand.stop()
        app, item, window = self.start()
        self.assertEqual(self.desktop.window_title(window), TITLE)
        self.assertEqual([label for _, label in item.menu_items()], [OPEN, QUIT])
        self.quit(app, item)


if __name__ == "__main__":
    unittest.main()
