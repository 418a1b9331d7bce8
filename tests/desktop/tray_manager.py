"""A stand-in X11 system-tray manager: it owns the _NET_SYSTEM_TRAY_S0 selection, which is how a
tray shows that it is there, and embeds nothing. Prints READY once it owns the selection and
gives it up when it ends (SIGTERM).
"""
import signal
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    window = Gtk.Invisible()
    window.realize()
    selection = Gdk.Atom.intern("_NET_SYSTEM_TRAY_S0", False)
    if not Gtk.selection_owner_set(window, selection, Gdk.CURRENT_TIME):
        print("SELECTION-TAKEN", flush=True)
        return 1
    print("READY", flush=True)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
