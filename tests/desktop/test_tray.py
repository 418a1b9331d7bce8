"""The tray icon and the main window's visibility, on the real program.

The tray is seen through a stand-in StatusNotifierWatcher on the test bus (sni_watcher.py): the
program's indicator registers its item there, and the test drives the item's menu as a tray host
would. Closing goes through the window manager, as the window's close button does.
"""
import os
import signal
import subprocess
import unittest

from harness import HeadlessDesktop, build_dir, wait_until
from sni_watcher import StandInWatcher
from support import (OPEN, QUIT, TITLE, wait_for_state, wait_until_shown_and_focused,
                     window_state)


def tray_folders(runtime):
    return [name for name in os.listdir(runtime) if name.startswith("zelvora-tray-")]


class TrayTest(unittest.TestCase):
    def setUp(self):
        self.desktop = HeadlessDesktop()
        self.desktop.__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.watcher = StandInWatcher(self.desktop).__enter__()
        self.addCleanup(self.watcher.__exit__, None, None, None)
        self.app = self.desktop.launch()
        self.item = self.watcher.registered_item(self.app)
        self.addCleanup(self.item.close)
        self.window = self.desktop.wait_for_window(TITLE, app=self.app)

    def icon_folder(self):
        return self.item.property("IconThemePath")

    def quit_and_expect_clean_exit(self):
        folder = self.icon_folder()
        self.item.click(QUIT, await_reply=False)
        self.assertEqual(self.app.wait(timeout=30), 0, self.app.stderr())
        self.assertFalse(os.path.exists(folder), "the icon folder outlived the tray icon")

    def test_item_shows_the_icon_and_the_two_item_menu(self):
        self.assertEqual([label for _, label in self.item.menu_items()], [OPEN, QUIT])
        self.assertEqual(self.item.property("IconName"), "main-tray")
        folder = self.icon_folder()
        self.assertEqual(os.path.dirname(folder), self.desktop.env["XDG_RUNTIME_DIR"])
        self.assertTrue(os.path.isfile(os.path.join(folder, "main-tray.png")))
        self.quit_and_expect_clean_exit()

    def test_close_hides_and_open_brings_the_window_back(self):
        self.desktop.close_window(TITLE)
        wait_for_state(self.desktop, self.window, "hidden", self.app)
        self.assertTrue(self.app.running())

        self.item.click(OPEN)
        wait_until_shown_and_focused(self.desktop, self.window)
        # Twice in a row, and on a window already shown, it changes nothing.
        self.item.click(OPEN)
        self.assertEqual(window_state(self.desktop, self.window), "shown")
        self.assertTrue(self.app.running())

        # Quitting from the tray works while the window is hidden as well.
        self.desktop.close_window(TITLE)
        wait_for_state(self.desktop, self.window, "hidden", self.app)
        self.quit_and_expect_clean_exit()

    def test_open_restores_a_minimized_window(self):
        subprocess.run(["xdotool", "windowminimize", str(self.window)], env=self.desktop.env,
                       check=True)
        wait_for_state(self.desktop, self.window, "minimized")
        self.item.click(OPEN)
        wait_until_shown_and_focused(self.desktop, self.window)
        self.quit_and_expect_clean_exit()

    def test_quit_while_shown(self):
        self.quit_and_expect_clean_exit()

    def test_termination_signals_end_the_program_cleanly(self):
        # SIGHUP comes when the terminal it was started from closes, SIGQUIT from Ctrl+\\.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal.Signals(number).name):
                folder = self.icon_folder()
                self.app.process.send_signal(number)
                self.assertEqual(self.app.wait(timeout=30), 0, self.app.stderr())
                self.assertFalse(os.path.exists(folder))
                # The next copy becomes the owner, so the name was given back.
                self.app = self.desktop.launch()
                self.item = self.watcher.registered_item(self.app)
                self.desktop.wait_for_window(TITLE, app=self.app)
        self.quit_and_expect_clean_exit()

    def test_a_folder_left_by_a_killed_copy_goes_at_the_next_start_and_a_live_one_stays(self):
        left = self.icon_folder()
        self.app.kill()
        self.assertTrue(os.path.isdir(left))
        self.app = self.desktop.launch()
        self.item = self.watcher.registered_item(self.app)
        self.desktop.wait_for_window(TITLE, app=self.app)
        self.assertFalse(os.path.exists(left), "the killed copy's icon folder is still there")
        live = self.icon_folder()
        self.assertTrue(os.path.isfile(os.path.join(live, "main-tray.png")))

        # A copy in another session of the same user shares the runtime folder: it leaves the
        # first copy's folder alone.
        runtime = self.desktop.env["XDG_RUNTIME_DIR"]
        with HeadlessDesktop() as other_session:
            other = other_session.launch(env={"XDG_RUNTIME_DIR": runtime})
            # Its window shows once its set-up, where it looks for left folders, has run.
            other_session.wait_for_window(TITLE, app=other)
            self.assertEqual(tray_folders(runtime), [os.path.basename(live)])
            other.process.terminate()
            self.assertEqual(other.wait(timeout=30), 0, other.stderr())
        self.quit_and_expect_clean_exit()


class WithoutTrayTest(unittest.TestCase):
    """A build whose indicator library list cannot load: the window alone keeps the program."""

    def test_tray_failure_is_reported_and_closing_ends_the_program(self):
        with HeadlessDesktop() as desktop:
            app = desktop.launch(program=os.path.join(build_dir(), "tests",
                                                      "zelvora_without_tray"))
            desktop.wait_for_window(TITLE, app=app)
            wait_until(lambda: "tray unavailable: " in app.stderr(), what="the tray report")
            reports = [line for line in app.stderr().splitlines()
                       if line.startswith("tray unavailable: ")]
            self.assertEqual(len(reports), 1, app.stderr())
            desktop.close_window(TITLE)
            self.assertEqual(app.wait(timeout=30), 0, app.stderr())


if __name__ == "__main__":
    unittest.main()
