"""The tray counts only while something shows its icon, on the real program under X11.

A stand-in StatusNotifierWatcher (sni_watcher.py) plays a desktop whose host comes and goes; the
desktop has no system-tray manager, so without a host nothing draws the icon.
"""
import os
import re
import subprocess
import unittest

from harness import HeadlessDesktop
from sni_watcher import StandInWatcher
from support import TITLE, program_lines, wait_for_state

# What the indicator, menu and toolkit libraries print when left to themselves.
LIBRARY_NOISE = re.compile(r"CRITICAL|WARNING|appindicator|dbusmenu", re.IGNORECASE)


class TrayHostsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(HeadlessDesktop())

    def start(self, env=None):
        app = self.desktop.launch(env=env)
        window = self.desktop.wait_for_window(TITLE, app=app)
        return app, window

    def close_and_expect_exit(self, app):
        self.desktop.close_window(TITLE)
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())

    def assert_quiet(self, app, allowed=()):
        noise = [line for line in program_lines(app.stderr())
                 if LIBRARY_NOISE.search(line) and line not in allowed]
        self.assertEqual(noise, [], app.stderr())

    def test_without_any_tray_host_closing_ends_the_program(self):
        app, _ = self.start()
        self.close_and_expect_exit(app)
        self.assertNotIn("tray unavailable", app.stderr())
        self.assert_quiet(app)

    def test_a_host_that_comes_makes_close_hide_and_one_that_goes_brings_the_window_back(self):
        with StandInWatcher(self.desktop, host=False) as watcher:
            app, window = self.start()
            watcher.registered_item(app).close()
            watcher.set_host(True)
            self.desktop.close_window(TITLE)
            wait_for_state(self.desktop, window, "hidden", app)

            watcher.set_host(False)
            wait_for_state(self.desktop, window, "shown", app)
            self.close_and_expect_exit(app)
        self.assert_quiet(app)

    def test_a_watcher_that_ends_while_the_window_is_hidden_brings_it_back(self):
        with StandInWatcher(self.desktop) as watcher:
            app, window = self.start()
            watcher.registered_item(app).close()
            watcher.set_host(True)
            self.desktop.close_window(TITLE)
            wait_for_state(self.desktop, window, "hidden", app)
        wait_for_state(self.desktop, window, "shown", app)
        self.close_and_expect_exit(app)
        self.assert_quiet(app)

    def test_a_watcher_that_comes_later_gets_the_item_with_its_menu(self):
        """Nothing could show an icon at start, so the indicator libraries wait unloaded; the
        first watcher gets the whole item."""
        app, window = self.start()
        with open(f"/proc/{app.pid}/maps") as maps:
            self.assertNotIn("appindicator", maps.read())
        with StandInWatcher(self.desktop) as watcher:
            item = watcher.registered_item(app)
            self.addCleanup(item.close)
            self.assertEqual([label for _, label in item.menu_items()],
                             ["Открыть Zelvora", "Выход"])
            self.desktop.close_window(TITLE)
            wait_for_state(self.desktop, window, "hidden", app)
            item.click("Выход", await_reply=False)
            self.assertEqual(app.wait(timeout=30), 0, app.stderr())
        self.assertNotIn("tray unavailable", app.stderr())
        self.assert_quiet(app)

    def test_an_x11_system_tray_counts_while_it_is_there(self):
        """Without a watcher the indicator falls back to an X11 status icon, which a system-tray
        manager embeds: closing hides while one runs, and its end brings the window back."""
        app, window = self.start()
        manager = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "tray_manager.py")],
            env=self.desktop.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.addCleanup(manager.stdout.close)
        self.addCleanup(manager.kill)
        self.assertEqual(manager.stdout.readline().strip(), "READY")
        self.desktop.close_window(TITLE)
        wait_for_state(self.desktop, window, "hidden", app)

        manager.terminate()
        manager.wait(timeout=10)
        wait_for_state(self.desktop, window, "shown", app)
        self.close_and_expect_exit(app)

    def test_without_a_session_bus_the_tray_is_reported_unavailable(self):
        no_bus = "unix:path=" + os.path.join(self.desktop.root, "no-bus")
        app, _ = self.start(env={"DBUS_SESSION_BUS_ADDRESS": no_bus})
        self.close_and_expect_exit(app)
        reports = [line for line in app.stderr().splitlines() if "tray unavailable" in line]
        self.assertEqual(len(reports), 1, app.stderr())
        self.assertRegex(reports[0], r"^tray unavailable: .*session bus")
        self.assert_quiet(app)


if __name__ == "__main__":
    unittest.main()
