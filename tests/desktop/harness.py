"""A headless desktop for tests that run the real program.

HeadlessDesktop starts a private X server (Xvfb, display picked by -displayfd), the openbox window
manager and a private session bus, in a scratch folder that serves as HOME, XDG_DATA_HOME and
XDG_RUNTIME_DIR. With panel=True it also runs Debian's xfce4-panel with its status-tray plugin, a
real tray host. With wayland=True it runs a headless Wayland compositor (weston) instead of the X
server and window manager, and nothing in the environment leads to an X server. With
accessibility=True it runs the session's accessibility bus (at-spi-bus-launcher), and programs
started in it expose their accessible trees there. Every process started through it carries a marker in its environment; at the end,
survivors with the marker are killed and reported, so a test that leaks a process fails.

Environment:
  ZELVORA_BUILD_DIR  the build folder holding `zelvora` (default: build/ at the repository root)

As a command: `python3 harness.py run -- CMD ...` runs CMD inside such a desktop and exits with
its status (used to run the native unit tests, which open real windows).
"""
import contextlib
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

from processes import environment_entries, process, processes

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MARKER = "ZELVORA_TEST_RUN"
PORTS_LOCK = os.path.realpath(os.environ.get("ZELVORA_PORTS_LOCK") or "/tmp/zelvora-ports.lock")


def build_dir():
    return os.path.abspath(os.environ.get("ZELVORA_BUILD_DIR") or os.path.join(REPO, "build"))


def program_path():
    return os.path.join(build_dir(), "zelvora")


def wait_until(condition, timeout=20.0, what="condition"):
    """Polls `condition` until it returns something truthy; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


def _ports_lock_inherited():
    """True when an outer `flock` of the lock file handed its locked descriptor down to us."""
    for fd in os.listdir("/proc/self/fd"):
        with contextlib.suppress(OSError):
            if os.readlink(f"/proc/self/fd/{fd}") == PORTS_LOCK:
                return True
    return False


@contextlib.contextmanager
def fixed_ports():
    """Holds the shared lock for 127.0.0.1:4000 and :3080 while the block runs (at once when
    an outer `flock` holds it for us already, instead of waiting for ourselves)."""
    if _ports_lock_inherited():
        yield
        return
    with open(PORTS_LOCK, "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


class AppProcess:
    """A started program whose output goes to files, so it never blocks on a full pipe."""

    def __init__(self, args, env, cwd, folder):
        self.stdout_path = os.path.join(folder, f"stdout-{uuid.uuid4().hex[:8]}")
        self.stderr_path = self.stdout_path.replace("stdout-", "stderr-")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(args, env=env, cwd=cwd, stdout=out, stderr=err,
                                            stdin=subprocess.DEVNULL)

    @property
    def pid(self):
        return self.process.pid

    def wait(self, timeout=30):
        return self.process.wait(timeout=timeout)

    def running(self):
        return self.process.poll() is None

    def stdout(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait(timeout=10)


# One panel holding only the status-tray plugin, so that xfce4-panel asks nothing at its start.
XFCE_PANEL_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


class HeadlessDesktop:
    def __init__(self, window_manager=True, panel=False, wayland=False, accessibility=False,
                 screen="1920x1200"):
        self.window_manager = window_manager and not wayland
        self.panel = panel
        self.wayland = wayland
        self.accessibility = accessibility
        self.screen = screen
        self.root = None
        self.run_id = uuid.uuid4().hex
        self._services = []  # (name, Popen or pid)
        self._apps = []
        self.env = None

    # -- life cycle ---------------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        survivors = self.stop()
        if survivors and exc[0] is None:
            raise AssertionError(f"processes left behind: {survivors}")
        return False

    def _start(self):
        self.root = tempfile.mkdtemp(prefix="zelvora-desktop-")
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        os.chmod(runtime, 0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "XDG_", "WAYLAND_", "DISPLAY"))}
        env.update({
            MARKER: self.run_id,
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "wayland" if self.wayland else "x11",
            "LANG": env.get("LANG", "C.UTF-8"),
        })
        self.env = env
        if self.wayland:
            self._start_weston()
        else:
            env["DISPLAY"] = ":" + self._start_xvfb()
        if self.window_manager:
            self._spawn("openbox", ["openbox", "--sm-disable"])
            wait_until(self._window_manager_running, timeout=60, what="openbox")
        address, pid = self._start_bus()
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self._services.append(("dbus-daemon", pid))
        if self.panel:
            self._start_panel()
        if self.accessibility:
            self._start_accessibility_bus()

    def _spawn(self, name, args):
        process = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._services.append((name, process))
        return process

    def service_state(self, name):
        """"running", "ended with N" or "not started", for a service started by name."""
        for started, service in self._services:
            if started == name and not isinstance(service, int):
                code = service.poll()
                return "running" if code is None else f"ended with {code}"
        return "not started"

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.screen}x24", "-nolisten",
             "tcp"], env=self.env, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self._services.append(("Xvfb", process))
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not report a display")
        return display

    def _start_weston(self):
        """Headless weston on a socket in the private runtime folder. The pixman renderer draws
        the outputs, so that screenshots show something; headless weston has no seat (no
        keyboard, no pointer), so nothing can be typed, clicked or closed there."""
        socket = "wayland-zelvora"
        self.weston_log = os.path.join(self.root, "weston.log")
        with open(self.weston_log, "wb") as log:
            self._services.append(("weston", subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={socket}",
                 "--width=1280", "--height=900", "--idle-time=0", "--debug"],
                env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)))
        self.env["WAYLAND_DISPLAY"] = socket
        wait_until(lambda: os.path.exists(os.path.join(self.env["XDG_RUNTIME_DIR"], socket)),
                   timeout=60, what="weston's socket")

    def _start_panel(self):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4", "xfconf",
                              "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as f:
            f.write(XFCE_PANEL_SETTINGS)
        self._spawn("xfce4-panel", ["xfce4-panel", "--disable-wm-check"])
        wait_until(lambda: self.visible_windows_of_class("wrapper"), timeout=60,
                   what="the panel's tray plugin")

    def _start_accessibility_bus(self):
        """The accessibility bus, as a desktop session starts it; GTK's bridge to it is left on."""
        del self.env["NO_AT_BRIDGE"]
        self._spawn("at-spi-bus-launcher",
                    ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        # Asked before it owns its name, the session bus would start a second launcher with a bus
        # of its own; programs and readers could then meet on different buses.
        wait_until(self._accessibility_bus_up, timeout=30, what="the accessibility bus")

    def _accessibility_bus_up(self):
        owner = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
             "org.a11y.Bus"], env=self.env, capture_output=True, text=True).stdout
        if "true" not in owner:
            return False
        # On X11 programs and readers find the bus through the root window first.
        root = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=self.env,
                              capture_output=True, text=True).stdout
        if "unix:" not in root and not self.wayland:
            return False
        # The registry starts on the first call for it; a program whose first call waits too long
        # for it (a busy machine) never shows in the tree.
        address = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
             "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"], env=self.env,
            capture_output=True, text=True).stdout.strip()[2:-3]
        registry = subprocess.run(
            ["gdbus", "call", "--address", address, "--dest", "org.a11y.atspi.Registry",
             "--object-path", "/org/a11y/atspi/registry", "--method",
             "org.a11y.atspi.Registry.GetRegisteredEvents"], env=self.env, capture_output=True)
        return registry.returncode == 0

    def _bus_call(self, name, path, interface, method, *args):
        out = subprocess.run(["gdbus", "call", "--session", "--dest", name, "--object-path", path,
                              "--method", f"{interface}.{method}", *args], env=self.env,
                             capture_output=True, text=True)
        return out.returncode == 0

    def set_accessibility_status(self, enabled):
        """Sets org.a11y.Status IsEnabled and ScreenReaderEnabled, as a screen reader's desktop
        setting does when it is switched on or off."""
        for prop in ("IsEnabled", "ScreenReaderEnabled"):
            if not self._bus_call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                  "Set", "org.a11y.Status", prop, "<true>" if enabled else "<false>"):
                raise AssertionError(f"could not set {prop}")

    def _window_manager_running(self):
        out = subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True, text=True)
        return out.returncode == 0 and "Openbox" in out.stdout

    def _start_bus(self):
        out = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            env=self.env, capture_output=True, text=True, check=True, stdin=subprocess.DEVNULL)
        address, pid = out.stdout.split("\n")[:2]
        return address.strip(), int(pid)

    def kill_session_bus(self):
        """Ends the session bus as a crash of it would; the display and its windows stay."""
        for name, service in self._services:
            if name == "dbus-daemon":
                os.kill(service, signal.SIGKILL)

    def stop(self):
        """Ends everything this desktop started; returns the survivors it had to kill."""
        for app in self._apps:
            app.kill()
        # The panel's plugins, weston's shell helpers and the accessibility bus run in processes
        # of their own, which end with them.
        for name, service in self._services:
            if name in ("xfce4-panel", "weston", "at-spi-bus-launcher") and service.poll() is None:
                service.terminate()
                with contextlib.suppress(subprocess.TimeoutExpired):
                    service.wait(timeout=10)
        # Services a bus started on demand (the accessibility bus, say) belong to the desktop.
        for pid in self._marked_pids(bus_activated=True):
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGKILL)
        # A program's helpers (WebKit's web and network processes) end shortly after it does.
        with contextlib.suppress(AssertionError):
            wait_until(lambda: not self._marked_pids(), timeout=10, what="helpers to end")
        survivors = self._kill_marked()
        for name, service in reversed(self._services):
            if isinstance(service, int):
                with contextlib.suppress(ProcessLookupError):
                    os.kill(service, signal.SIGTERM)
            elif service.poll() is None:
                service.terminate()
                try:
                    service.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    service.kill()
                    service.wait()
        self._services = []
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None
        return survivors

    def _marked_pids(self, bus_activated=False):
        """Live processes of this run; with bus_activated, only those a bus started."""
        pids = []
        needle = f"{MARKER}={self.run_id}".encode()
        service_pids = {s if isinstance(s, int) else s.pid for _, s in self._services}
        for found in processes():
            # A zombie has ended already; only its parent has not reaped it yet.
            if found.pid == os.getpid() or found.pid in service_pids or found.state == "Z":
                continue
            try:
                variables = environment_entries(found.pid)
            except OSError:
                continue
            started_by_bus = any(v.startswith(b"DBUS_STARTER_BUS_TYPE=") for v in variables)
            if needle in variables and started_by_bus == bus_activated:
                pids.append(found.pid)
        return pids

    def _kill_marked(self):
        survivors = []
        for pid in self._marked_pids():
            with contextlib.suppress(OSError, ValueError):
                survivors.append(f"{pid} {process(pid).name}")
                os.kill(pid, signal.SIGKILL)
        return survivors

    # -- the program ----------------------------------------------------------------------------

    def launch(self, args=(), env=None, program=None, cwd=None):
        """Starts the program (default: the build's `zelvora`) with extra `env` entries;
        an entry whose value is None is removed."""
        child_env = dict(self.env)
        for key, value in (env or {}).items():
            if value is None:
                child_env.pop(key, None)
            else:
                child_env[key] = value
        app = AppProcess([program or program_path(), *args], child_env, cwd or self.root,
                         self.root)
        self._apps.append(app)
        return app

    def run_command(self, args, timeout=None):
        return subprocess.run(args, env=self.env, timeout=timeout).returncode

    # -- windows ------------------------------------------------------------------------------

    def _xdotool(self, *args):
        out = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        return out.stdout.split() if out.returncode == 0 else []

    def visible_windows_of_class(self, window_class):
        return [int(w) for w in self._xdotool("search", "--onlyvisible", "--class",
                                              window_class)]

    def window_geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                             env=self.env, capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def click_at(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       env=self.env, check=True)

    def screenshot(self, path):
        """The whole screen as a PNG file: X's root window, or weston's output."""
        if not self.wayland:
            subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
            return
        before = set(os.listdir(self.root))
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=self.root, check=True,
                       timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        taken = [name for name in set(os.listdir(self.root)) - before if name.endswith(".png")]
        shutil.move(os.path.join(self.root, taken[0]), path)

    def visible_windows(self, name=".*", pid=None):
        args = ["search", "--onlyvisible"]
        if pid is not None:
            args += ["--all", "--pid", str(pid)]  # every condition, not any of them
        return [int(w) for w in self._xdotool(*args, "--name", name)]

    def wait_for_window(self, title, timeout=30.0, app=None):
        """Waits until a visible window titled exactly `title` exists; returns its id."""
        def find():
            if app is not None and not app.running():
                raise AssertionError(f"program ended with {app.process.returncode} before "
                                     f"showing a window; stderr:\n{app.stderr()}")
            found = self.visible_windows(f"^{title}$")
            return found[0] if found else None
        return wait_until(find, timeout, f"a visible window titled {title!r}")

    def window_title(self, window):
        out = subprocess.run(["xdotool", "getwindowname", str(window)], env=self.env,
                             capture_output=True, text=True)
        return out.stdout.rstrip("\n")

    def window_info(self, window):
        """Inner size and map state, as xwininfo reports them."""
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True,
                             text=True, check=True).stdout
        info = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            if key == "Width":
                info["width"] = int(value)
            elif key == "Height":
                info["height"] = int(value)
            elif key == "Map State":
                info["map_state"] = value.strip()
        return info

    def resize_window(self, window, width, height):
        subprocess.run(["xdotool", "windowsize", str(window), str(width), str(height)],
                       env=self.env, check=True)

    def close_window(self, title):
        """Asks the window manager to close the window, as its close button would."""
        subprocess.run(["wmctrl", "-c", title], env=self.env, check=True)


def main(argv):
    if len(argv) < 3 or argv[1] != "run" or argv[2] != "--":
        print("usage: harness.py run -- CMD [ARGS...]", file=sys.stderr)
        return 2
    with HeadlessDesktop() as desktop:
        return desktop.run_command(argv[3:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
