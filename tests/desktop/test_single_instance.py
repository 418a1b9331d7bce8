"""One copy per session: a second launch hands over to the running copy over the session bus.

Each test has its own headless desktop and private bus, so copies of other tests never meet.
"""
import os
import re
import signal
import socket
import tempfile
import unittest

from gi.repository import Gio, GLib

from harness import HeadlessDesktop, wait_until
from sni_watcher import StandInWatcher
from support import TITLE, wait_for_state, wait_until_shown_and_focused, window_state

BUS_NAME = "ru.zelvora.desktop.SingleInstance"
OBJECT_PATH = "/ru/zelvora/desktop/SingleInstance"
INTERFACE = "org.SingleInstance.DBus"


# Libraries warn in their own log domains: the network process of two copies that share one web
# data directory, that its database is locked.
# WebKit's sandboxed helpers (its D-Bus proxy and the web process, PIDs of their own namespace)
# warn too that the bus cannot be reached.
LIBRARY_WARNING = re.compile(r"^\(.*:\d+\): [\w-]+-WARNING \*\*"
                             r"|^\*\* \((process|WebKitWebProcess):\d+\): WARNING \*\*")


def own_output(stderr):
    """Lines of standard error that are not other libraries' warnings."""
    return [line for line in stderr.splitlines()
            if line.strip() and not LIBRARY_WARNING.match(line)]


class SingleInstanceTest(unittest.TestCase):
    def setUp(self):
        self.desktop = HeadlessDesktop()
        self.desktop.__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.desktop.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.addCleanup(self.bus.close_sync, None)

    def start_owner(self):
        app = self.desktop.launch()
        window = self.desktop.wait_for_window(TITLE, app=app)
        return app, window

    def call(self, method, args, interface=INTERFACE):
        return self.bus.call_sync(BUS_NAME, OBJECT_PATH, interface, method, args, None,
                                  Gio.DBusCallFlags.NONE, 10000, None)

    def remote_error(self, method, args):
        with self.assertRaises(GLib.Error) as raised:
            self.call(method, args)
        return Gio.DBusError.get_remote_error(raised.exception)

    def owner_pid(self):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                   GLib.Variant("(s)", (BUS_NAME,)), GLib.VariantType("(u)"),
                                   Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack()[0]

    def end(self, app):
        app.process.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())

    def start_owner_with_tray(self):
        """The owner with a tray host, so that closing its window hides it."""
        watcher = self.enterContext(StandInWatcher(self.desktop))
        app, window = self.start_owner()
        self.addCleanup(watcher.registered_item(app).close)
        return app, window

    def test_second_launch_shows_the_hidden_window_and_exits(self):
        first, window = self.start_owner_with_tray()
        self.desktop.close_window(TITLE)
        wait_for_state(self.desktop, window, "hidden", first)

        elsewhere = tempfile.mkdtemp(dir=self.desktop.root)
        second = self.desktop.launch(["--extra", "argument"], cwd=elsewhere)
        self.assertEqual(second.wait(timeout=30), 0, second.stderr())
        self.assertEqual(second.stderr(), "")
        wait_until_shown_and_focused(self.desktop, window)
        self.assertEqual(self.desktop.visible_windows(f"^{TITLE}$"), [window])
        self.assertTrue(first.running())
        self.end(first)

    def test_object_answers_introspection_and_rejects_bad_calls(self):
        app, window = self.start_owner_with_tray()
        xml = self.call("Introspect", None, "org.freedesktop.DBus.Introspectable").unpack()[0]
        node = Gio.DBusNodeInfo.new_for_xml(xml)
        self.assertEqual(
            sorted(i.name for i in node.interfaces),
            sorted([INTERFACE, "org.freedesktop.DBus.Peer", "org.freedesktop.DBus.Introspectable",
                    "org.freedesktop.DBus.Properties"]))
        methods = node.lookup_interface(INTERFACE).methods
        self.assertEqual([m.name for m in methods], ["ExecuteCallback"])
        self.assertEqual([(a.name, a.signature) for a in methods[0].in_args],
                         [("argv", "as"), ("cwd", "s")])
        self.assertEqual(list(methods[0].out_args), [])

        self.desktop.close_window(TITLE)
        wait_for_state(self.desktop, window, "hidden", app)
        self.assertEqual(self.remote_error("ExecuteCallback", GLib.Variant("(s)", ("/",))),
                         "org.freedesktop.DBus.Error.InvalidArgs")
        self.assertEqual(self.remote_error("Frobnicate", None),
                         "org.freedesktop.DBus.Error.UnknownMethod")
        # A good call after the bad ones is still served, and only it shows the window.
        self.assertEqual(window_state(self.desktop, window), "hidden")
        self.call("ExecuteCallback", GLib.Variant("(ass)", (["zelvora"], "/")))
        wait_for_state(self.desktop, window, "shown")
        self.end(app)

    def test_without_a_usable_bus_every_copy_runs_on_its_own(self):
        """The single-instance fall-back says nothing; only the tray reports, once, that it has
        no bus to show the icon on."""
        dead = os.path.join(self.desktop.root, "dead.sock")
        with socket.socket(socket.AF_UNIX) as listener:
            listener.bind(dead)  # closed without listening: connections are refused
        for address in ["this is no address", f"unix:path={dead}"]:
            with self.subTest(address=address):
                copies = [self.desktop.launch(env={"DBUS_SESSION_BUS_ADDRESS": address})
                          for _ in range(2)]
                for app in copies:
                    self.desktop.wait_for_window(TITLE, app=app)
                    wait_until(lambda: self.desktop.visible_windows(pid=app.pid),
                               what=f"a window of {app.pid}")
                for app in copies:
                    self.end(app)
                    lines = own_output(app.stderr())
                    self.assertEqual(len(lines), 1, app.stderr())
                    self.assertTrue(lines[0].startswith("tray unavailable: "), lines)

    def test_after_quitting_from_the_tray_the_next_launch_becomes_owner(self):
        with StandInWatcher(self.desktop) as watcher:
            first, _ = self.start_owner()
            item = watcher.registered_item(first)
            item.click("Выход", await_reply=False)
            item.close()
            self.assertEqual(first.wait(timeout=30), 0, first.stderr())

            second, _ = self.start_owner()
            self.assertEqual(self.owner_pid(), second.pid)
            third = self.desktop.launch()
            self.assertEqual(third.wait(timeout=30), 0, third.stderr())
            self.end(second)

    def test_twenty_copies_started_at_once_leave_one(self):
        copies = [self.desktop.launch() for _ in range(20)]
        wait_until(lambda: sum(app.running() for app in copies) <= 1, timeout=120,
                   what="all but one copy to hand over")
        survivors = [app for app in copies if app.running()]
        self.assertEqual(len(survivors), 1)
        for app in copies:
            if app is not survivors[0]:
                self.assertEqual(app.process.returncode, 0, app.stderr())
        self.assertEqual(self.owner_pid(), survivors[0].pid)
        self.desktop.wait_for_window(TITLE, app=survivors[0])
        self.end(survivors[0])


if __name__ == "__main__":
    unittest.main()
