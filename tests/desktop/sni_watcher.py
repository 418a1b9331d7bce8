"""A stand-in org.kde.StatusNotifierWatcher for the test bus, and a client for the tray item.

The application-indicator library registers its item with this service when one owns the name;
without it the library falls back to an XEmbed icon that no test can see. As a script it serves
the watcher on the session bus and prints one line per event, flushed at once:
    READY
    REGISTERED <bus name> <object path>
    UNREGISTERED <bus name> <object path>
    ASKED <True|False>       (someone read IsStatusNotifierHostRegistered)
With --no-host it starts without a host; the lines "HOST 1" and "HOST 0" on its standard input
register and unregister one, as a panel starting or ending would.

Tests use StandInWatcher (runs the script inside a HeadlessDesktop and waits for its lines) and
TrayItem (reads the registered item's properties and drives its menu over com.canonical.dbusmenu).
"""
import os
import queue
import subprocess
import sys
import threading
import time

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


def say(line):
    print(line, flush=True)


class Watcher:
    def __init__(self, connection, host):
        self.connection = connection
        self.host = host
        self.items = {}  # "bus name/path" -> name watch id
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        connection.register_object("/StatusNotifierWatcher", info, self.on_call,
                                   self.on_get_property, None)

    def on_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # The library passes its object path; the item lives on the caller's connection.
            bus_name, item_path = (sender, service) if service.startswith("/") else (
                service, "/StatusNotifierItem")
            key = f"{bus_name}{item_path}"
            if key not in self.items:
                self.items[key] = Gio.bus_watch_name_on_connection(
                    connection, bus_name, Gio.BusNameWatcherFlags.NONE, None,
                    lambda *_: self.forget(key, bus_name, item_path))
                say(f"REGISTERED {bus_name} {item_path}")
                connection.emit_signal(None, "/StatusNotifierWatcher", WATCHER,
                                       "StatusNotifierItemRegistered",
                                       GLib.Variant("(s)", (key,)))
        invocation.return_value(None)

    def forget(self, key, bus_name, item_path):
        watch = self.items.pop(key, None)
        if watch is not None:
            Gio.bus_unwatch_name(watch)
            say(f"UNREGISTERED {bus_name} {item_path}")

    def on_get_property(self, connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", list(self.items))
        if name == "IsStatusNotifierHostRegistered":
            say(f"ASKED {self.host}")
            return GLib.Variant("b", self.host)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def set_host(self, host):
        self.host = host
        signal = "StatusNotifierHostRegistered" if host else "StatusNotifierHostUnregistered"
        self.connection.emit_signal(None, "/StatusNotifierWatcher", WATCHER, signal, None)


class StandInWatcher:
    """The watcher as a process on `desktop`'s bus; ends with the block."""

    def __init__(self, desktop, host=True):
        self.desktop = desktop
        self.host = host
        self.lines = queue.Queue()

    def __enter__(self):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.abspath(__file__), *([] if self.host else ["--no-host"])],
            env=self.desktop.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        self.expect("READY")
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        self.process.stdin.close()
        return False

    def set_host(self, host):
        """Registers or unregisters the host, and waits until someone asked the watcher about
        it afterwards (the program, once it has heard)."""
        self.process.stdin.write(f"HOST {int(host)}\n")
        self.process.stdin.flush()
        while self.expect("ASKED") != [str(host)]:
            pass

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.split())

    def expect(self, event, timeout=30.0):
        """Waits for the next line of kind `event`; returns its words after the kind."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                words = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"the watcher saw no {event} within {timeout} s") from None
            if words and words[0] == event:
                return words[1:]

    def registered_item(self, app=None, timeout=60.0):
        """The next item to register; `app`, when given, is described if none does."""
        try:
            bus_name, path = self.expect("REGISTERED", timeout)
        except AssertionError as error:
            if app is None:
                raise
            state = "running" if app.running() else f"ended with {app.process.returncode}"
            raise AssertionError(f"{error}; the program is {state}; stderr:\n{app.stderr()}")
        return TrayItem(self.desktop.env["DBUS_SESSION_BUS_ADDRESS"], bus_name, path)


class TrayItem:
    """A registered StatusNotifierItem, seen from the bus as a tray host would see it."""

    def __init__(self, address, bus_name, path):
        self.bus_name = bus_name
        self.path = path
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def close(self):
        self.connection.close_sync(None)

    def _call(self, path, interface, method, args, reply_type):
        return self.connection.call_sync(self.bus_name, path, interface, method, args,
                                         GLib.VariantType(reply_type) if reply_type else None,
                                         Gio.DBusCallFlags.NONE, 10000, None)

    def property(self, name):
        reply = self._call(self.path, "org.freedesktop.DBus.Properties", "Get",
                           GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)), "(v)")
        return reply.unpack()[0]

    def menu_items(self):
        """The menu's top-level items as (id, label), in order."""
        reply = self._call(self.property("Menu"), "com.canonical.dbusmenu", "GetLayout",
                           GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        _, (_, _, children) = reply.unpack()
        return [(child[0], child[1].get("label")) for child in children]

    def click(self, label, await_reply=True):
        """Activates the menu item labelled `label`, as a tray host does on a click. An item that
        ends the program may end it before the reply is sent: pass await_reply=False."""
        ids = [item_id for item_id, item_label in self.menu_items() if item_label == label]
        if len(ids) != 1:
            raise AssertionError(f"menu item {label!r} not found once in {self.menu_items()}")
        args = GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("i", 0),
                                       int(time.time()) & 0xFFFFFFFF))
        if await_reply:
            self._call(self.property("Menu"), "com.canonical.dbusmenu", "Event", args, None)
            return
        message = Gio.DBusMessage.new_method_call(self.bus_name, self.property("Menu"),
                                                  "com.canonical.dbusmenu", "Event")
        message.set_body(args)
        message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
        self.connection.send_message(message, Gio.DBusSendMessageFlags.NONE)
        self.connection.flush_sync(None)


def follow_commands(watcher):
    """Reads "HOST 1" / "HOST 0" lines from standard input on the main loop."""
    def on_input(channel, condition):
        line = channel.readline()
        if not line:
            return GLib.SOURCE_REMOVE
        words = line.split()
        if len(words) == 2 and words[0] == "HOST":
            watcher.set_host(words[1] == "1")
        return GLib.SOURCE_CONTINUE
    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      on_input)


def main():
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(connection, host="--no-host" not in sys.argv[1:])
    follow_commands(watcher)
    reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "RequestName",
                                 GLib.Variant("(su)", (WATCHER, 4)), GLib.VariantType("(u)"),
                                 Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] != 1:
        say("NAME-TAKEN")
        return 1
    say("READY")
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del watcher
    return 0


if __name__ == "__main__":
    sys.exit(main())
