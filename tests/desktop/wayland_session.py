"""The real program on Wayland: headless weston, GDK_BACKEND=wayland and no X server anywhere in
the environment (harness.py, wayland=True), against the real stand.

No X tool can see a Wayland window, so the program is started with WAYLAND_DEBUG=client and the
test reads the window's title from the protocol messages it sends. Headless weston has no seat:
nothing can click, type, focus or close a window there, so closing the window (and with it the
no-tray-host close) is proven under X11 only (test_tray_hosts.py); here the no-host case shows
that the tray stays silent.
"""
import os
import re
import unittest

from harness import build_dir, wait_until
from support import TITLE, StandSession, program_lines

SET_TITLE = re.compile(r'xdg_toplevel@\d+\.set_title\("([^"]*)"\)')


def window_titles(app):
    return SET_TITLE.findall(app.stderr())


def noise(app):
    """Warnings of the toolkit and the tray libraries in the program's own process, but for the
    ones about the missing seat, which headless weston causes in any GTK program."""
    return [line for line in program_lines(app.stderr())
            if re.search(r"CRITICAL|WARNING|appindicator|dbusmenu", line, re.IGNORECASE)
            and "gdk_seat_get_keyboard" not in line]


def environment_of(app):
    with open(f"/proc/{app.pid}/environ", "rb") as f:
        return dict(entry.decode(errors="replace").split("=", 1)
                    for entry in f.read().split(b"\0") if b"=" in entry)


class WaylandSessionTest(StandSession, unittest.TestCase):
    desktop_options = {"wayland": True}

    def start(self):
        """Starts the program; returns it with its tray item once its window has its title."""
        app = self.desktop.launch(env={"WAYLAND_DEBUG": "client"})
        item = self.watcher.registered_item(app)
        self.addCleanup(item.close)
        wait_until(lambda: TITLE in window_titles(app), what="a Wayland window titled Zelvora")
        return app, item

    def test_window_session_tray_and_handoff(self):
        app, item = self.start()
        env = environment_of(app)
        self.assertNotIn("DISPLAY", env)
        self.assertEqual(env["GDK_BACKEND"], "wayland")
        self.assertEqual(set(window_titles(app)), {TITLE})
        self.quit(app, item)

        # Signed in once, the program lands on the agent frame from the stand, start after start.
        first_frame = self.sign_in_through_the_test_host()
        app, item = self.start()
        landed = self.wait_for_the_agent_frame(after=first_frame)
        self.quit(app, item)
        app, item = self.start()
        self.wait_for_the_agent_frame(after=landed)

        second = self.desktop.launch(args=["--from-a-second-launch"])
        self.assertEqual(second.wait(timeout=30), 0, second.stderr())
        self.assertTrue(app.running())

        shot = os.path.join(build_dir(), "test-logs", "wayland-session.png")
        os.makedirs(os.path.dirname(shot), exist_ok=True)
        self.desktop.screenshot(shot)
        self.assertGreater(os.path.getsize(shot), 0)
        self.quit(app, item)

    def test_without_a_tray_host_nothing_falls_back_to_an_x11_icon(self):
        self.watcher.__exit__(None, None, None)
        app = self.desktop.launch(env={"WAYLAND_DEBUG": "client"})
        wait_until(lambda: TITLE in window_titles(app), what="a Wayland window titled Zelvora")
        # The indicator falls back about 100 ms after it finds no watcher, and GTK's criticals
        # followed within half a second: nothing of the kind may come in a few seconds.
        with self.assertRaises(AssertionError):
            wait_until(lambda: noise(app), timeout=3, what="library warnings")
        self.assertEqual(noise(app), [], app.stderr())
        self.assertTrue(app.running())
