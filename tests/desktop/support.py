"""Helpers shared by the desktop tests: the test hosts, the tray's texts, the main window's state
and the program's own processes. Test files import these from here, never from each other."""
import contextlib
import os
import re
import subprocess

from harness import MARKER, HeadlessDesktop, build_dir, fixed_ports, wait_until
from local_stand import LocalStand, shared_config
from processes import environment_entries, processes
from sni_watcher import StandInWatcher
from webdriver import WebDriverServer

OPEN = "Открыть Zelvora"
QUIT = "Выход"
TITLE = "Zelvora"
# The shell page's sign-in button.
SUBMIT = "button.primary[type=submit]"


# WebKit's helper processes write to the program's standard error too; what the web and network
# processes report (inside the sandbox, about their own session) is not the program's own output.
WEBKIT_HELPER_LINE = re.compile(r"^(\*\* )?\((WebKitWebProcess|WebKitNetworkProcess):\d+\)")


def program_lines(stderr):
    """The lines of `stderr` that the program's own process wrote."""
    return [line for line in stderr.splitlines() if not WEBKIT_HELPER_LINE.match(line)]


def start_page_host():
    return os.path.join(build_dir(), "tests", "zelvora_start_page_host")


def webdriver_host():
    return os.path.join(build_dir(), "tests", "zelvora_webdriver_host")


def web_processes(app_pid):
    """WebKit's web content processes started by the program, directly or inside its sandbox
    (there the program starts bubblewrap, which starts the web process)."""
    children = {}
    for found in processes():
        children.setdefault(found.parent, []).append(found)
    found_pids, below = [], [app_pid]
    while below:
        for child in children.get(below.pop(), []):
            below.append(child.pid)
            if child.name.startswith("WebKitWebProces"):
                found_pids.append(child.pid)
    return sorted(found_pids)


def running(desktop, binary):
    """Process ids of `binary` started inside `desktop` (by us or by the driver)."""
    out = subprocess.run(["pgrep", "-f", f"^{binary}( |$)"], capture_output=True, text=True)
    marker = f"{MARKER}={desktop.run_id}".encode()
    pids = []
    for pid in out.stdout.split():
        try:
            if marker in environment_entries(pid):
                pids.append(int(pid))
        except OSError:
            pass  # ended meanwhile
    return pids


def window_state(desktop, window):
    """'shown', 'minimized', 'hidden' or 'gone', from the map state and the window manager's
    state."""
    try:
        info = desktop.window_info(window)
    except subprocess.CalledProcessError:
        return "gone"
    if info["map_state"] == "IsViewable":
        return "shown"
    wm_state = subprocess.run(["xprop", "-id", str(window), "_NET_WM_STATE"], env=desktop.env,
                              capture_output=True, text=True).stdout
    return "minimized" if "_NET_WM_STATE_HIDDEN" in wm_state else "hidden"


def wait_for_state(desktop, window, state, app=None):
    """Waits for the window to reach `state`; says what became of `app` when it does not."""
    try:
        wait_until(lambda: window_state(desktop, window) == state, what=f"the window {state}")
    except AssertionError as error:
        if app is None:
            raise
        status = "running" if app.running() else f"ended with {app.process.returncode}"
        raise AssertionError(f"{error}; it is {window_state(desktop, window)}, the program is "
                             f"{status}; stderr:\n{app.stderr()}") from None


def active_window(desktop):
    out = subprocess.run(["xdotool", "getactivewindow"], env=desktop.env, capture_output=True,
                         text=True).stdout.strip()
    return int(out) if out else None


def wait_until_shown_and_focused(desktop, window):
    wait_for_state(desktop, window, "shown")
    wait_until(lambda: active_window(desktop) == window, what="the window focused")


class StandSession:
    """The stand, a desktop and a stand-in watcher per test, and a sign-in through the test host.
    A test class mixes it in and sets `desktop_options` for HeadlessDesktop."""

    desktop_options = {}

    def open_stand(self):
        """The stand the test runs against; a test class may put a different one in its place."""
        return LocalStand()

    def setUp(self):
        self.enterContext(fixed_ports())
        self.stand = self.enterContext(self.open_stand())
        self.desktop = self.enterContext(HeadlessDesktop(**self.desktop_options))
        self.watcher = self.enterContext(StandInWatcher(self.desktop))
        self.email = shared_config()["demoEmail"]

    def sign_in_through_the_test_host(self):
        """Signs the demo account in with the program's own set-up; returns the agent frame's
        report once the host has ended."""
        driver = WebDriverServer(self.desktop)
        session = driver.new_session(webdriver_host())
        self.watcher.expect("REGISTERED")  # the host's own tray item, set up as the program's
        session.wait_for(SUBMIT).click()
        report = self.wait_for_the_agent_frame()
        self.assertTrue(session.script("return localStorage.getItem('zel_token')"))
        session.delete()
        wait_until(lambda: not running(self.desktop, webdriver_host()), what="the host to end")
        driver.stop()
        return report

    def quit(self, app, item):
        item.click(QUIT, await_reply=False)
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())

    @contextlib.contextmanager
    def quitting_on_failure(self, proxy, app, item):
        """Around one case with a fault in place: a failure heals the proxy, quits the program (the
        next case needs a first copy of its own, not a handoff to this one) and shows its stderr."""
        try:
            yield
        except AssertionError as error:
            proxy.heal()
            with contextlib.suppress(Exception):
                self.quit(app, item)
            raise AssertionError(f"{error}\nprogram stderr:\n{app.stderr()}") from None

    def newer_report(self, than):
        """The agent page's last report when a page other than `than`'s made it, else None."""
        report = self.stand.agent_report()
        if report and report["facts"]["page_id"] != than["facts"]["page_id"]:
            return report
        return None

    def wait_for_the_agent_frame(self, after=None):
        """The report of an agent page, newer than `after`, whose row shows the account."""
        def signed_in(facts):
            row = facts["account_row"]
            fresh = after is None or facts["page_id"] != after["facts"]["page_id"]
            return fresh and row["count"] == 1 and row["email"] == self.email
        return self.stand.wait_for_report(signed_in, what="the agent frame, signed in")
