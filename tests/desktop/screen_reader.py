"""A stand-in screen reader: an AT-SPI client on a desktop's accessibility bus, in a process of its
own, as a real reader is (libatspi connects once per process, to the bus it finds at start).

As a script it reads one JSON request a line on standard input and writes one JSON line per
answer, and one per event heard, flushed at once:
    {"op": "listen", "event": "object:state-changed:focused"}  registers a listener, as a reader
                                                               does when it starts
    {"op": "tree", "pid": N}    the accessible tree of the application with process id N, web
                                content included, as a list of nodes in document order
    {"op": "focus", "pid": N, "path": [..]}  moves the focus to the node at that path, as a
                                             reader's own navigation does
Answers are {"answer": ...}; events {"event": type, "detail1": n, "node": node}. A node is
{"path", "role", "name", "states", "text"}; its path is the child indexes from the application.

Tests use ScreenReader (runs the script inside a HeadlessDesktop with accessibility).
"""
import json
import os
import queue
import subprocess
import sys
import threading
import time

# Reading the tree of a whole agent page takes a few seconds over D-Bus.
ANSWER_TIMEOUT = 60.0


class ScreenReader:
    """The script as a process on `desktop`'s accessibility bus; ends with the block."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.answers = queue.Queue()
        self.events = queue.Queue()

    def __enter__(self):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.abspath(__file__)], env=self.desktop.env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        return False

    def _read(self):
        for line in self.process.stdout:
            message = json.loads(line)
            (self.events if "event" in message else self.answers).put(message)

    def _ask(self, **request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        try:
            return self.answers.get(timeout=ANSWER_TIMEOUT)["answer"]
        except queue.Empty:
            raise AssertionError(f"the reader did not answer {request}") from None

    def listen(self, event):
        return self._ask(op="listen", event=event)

    def tree(self, pid):
        return self._ask(op="tree", pid=pid)

    def apps(self):
        """(name, process id) of every application on the bus."""
        return self._ask(op="apps")

    def focus(self, pid, node):
        return self._ask(op="focus", pid=pid, path=node["path"])

    def next_event(self, timeout):
        """The next event heard within `timeout` seconds, or None."""
        try:
            return self.events.get(timeout=timeout)
        except queue.Empty:
            return None

    def wait_for_event(self, matches, what, timeout=30.0, meanwhile=None):
        """The first event for which matches(event) holds; `meanwhile` runs before each wait."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if meanwhile:
                meanwhile()
            event = self.next_event(1.0)
            while event is not None:
                if matches(event):
                    return event
                event = self.next_event(0.0)
        raise AssertionError(f"the reader heard no {what} within {timeout} s")


# -- the reader's own process --------------------------------------------------------------------

def node_of(accessible, path):
    from gi.repository import Atspi
    states = accessible.get_state_set().get_states()
    text = Atspi.Text.get_text(accessible, 0, -1) if "Text" in accessible.get_interfaces() else None
    return {"path": path, "role": accessible.get_role_name(), "name": accessible.get_name(),
            "states": sorted(Atspi.StateType(state).value_nick for state in states),
            "text": text}


def application(pid):
    from gi.repository import Atspi
    desktop = Atspi.get_desktop(0)
    # Every read asks the applications afresh: libatspi's cached lists and states go stale.
    desktop.clear_cache()
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(accessible, path, nodes):
    try:
        nodes.append(node_of(accessible, path))
        count = accessible.get_child_count()
    except Exception:  # a node that went while we read it (GLib.Error)
        return
    for index in range(count):
        try:
            child = accessible.get_child_at_index(index)
        except Exception:
            continue
        if child is not None:
            walk(child, path + [index], nodes)


def at_path(pid, path):
    accessible = application(pid)
    for index in path:
        accessible = accessible.get_child_at_index(index) if accessible else None
    return accessible


def serve():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    listeners = []

    def say(message):
        print(json.dumps(message, ensure_ascii=False), flush=True)

    def on_event(event):
        try:
            node = node_of(event.source, None)
        except Exception:
            node = None
        say({"event": event.type, "detail1": event.detail1, "node": node})

    def handle(request):
        op = request["op"]
        if op == "listen":
            listener = Atspi.EventListener.new(on_event)
            listener.register(request["event"])
            listeners.append(listener)
            return True
        if op == "tree":
            app = application(request["pid"])
            nodes = []
            if app is not None:
                walk(app, [], nodes)
            return nodes
        if op == "apps":
            desktop = Atspi.get_desktop(0)
            desktop.clear_cache()
            found = []
            for index in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(index)
                try:
                    found.append([app.get_name(), app.get_process_id()])
                except Exception as error:
                    found.append([str(error), None])
            return found
        if op == "focus":
            accessible = at_path(request["pid"], request["path"])
            return bool(accessible and "Component" in accessible.get_interfaces()
                        and Atspi.Component.grab_focus(accessible))
        raise ValueError(op)

    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return GLib.SOURCE_REMOVE
        say({"answer": handle(json.loads(line))})
        return GLib.SOURCE_CONTINUE

    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      on_input)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(serve())
