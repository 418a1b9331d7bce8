"""The main window's page under faults, on the real program: the shell page's module cut at the
first start, screen readers registering while the gateway is down or again and again, the
session bus going away, and a page of another origin in a frame trying to replace the window.

What the window shows is read through a stand-in screen reader (screen_reader.py) from the
accessibility tree; restarts of the page are told by the web process's id.
"""
import glob
import os
import signal
import sys
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from fault_proxy import Cut, FaultyStand  # noqa: E402
from local_stand import LocalStand  # noqa: E402
from screen_reader import ScreenReader  # noqa: E402
from support import TITLE, start_page_host, web_processes  # noqa: E402

FOCUSED = "object:state-changed:focused"
# How long a test watches for something that must not happen: past the one second the program
# lets registrations settle, with room for a busy machine.
QUIET = 6.0


def sign_in_card(nodes):
    return any(node["role"] == "push button" and node["name"] == "Войти" for node in nodes)


def own_page(nodes):
    # The program's "gateway does not answer" page offers its retry as a link.
    return any(node["role"] == "link" and node["name"] == "Повторить" for node in nodes)


class ReaderTest(unittest.TestCase):
    """A desktop with an accessibility bus and a reader that started before the program."""

    def setUp(self):
        self.enterContext(harness.fixed_ports())
        self.desktop = self.enterContext(harness.HeadlessDesktop(accessibility=True))
        self.desktop.set_accessibility_status(True)
        self.reader = self.enterContext(ScreenReader(self.desktop))

    def launch(self):
        self.app = self.desktop.launch()
        self.addCleanup(self.end)
        self.desktop.wait_for_window(TITLE, app=self.app)

    def end(self):
        if self.app.running():
            self.app.process.terminate()
            self.assertEqual(self.app.wait(), 0, self.app.stderr())

    def wait_for_tree(self, condition, what, timeout=90.0):
        def read():
            return condition(self.reader.tree(self.app.pid))
        try:
            harness.wait_until(read, timeout, what)
        except AssertionError as error:
            raise AssertionError(f"{error}; stderr:\n{self.app.stderr()[-2000:]}") from None

    def page_process(self):
        return harness.wait_until(lambda: web_processes(self.app.pid), what="a web process")

    def still_after_a_while(self, process, condition, what):
        """Watches for QUIET seconds that the web process stays and the tree keeps `condition`."""
        deadline = time.monotonic() + QUIET
        while time.monotonic() < deadline:
            self.assertEqual(web_processes(self.app.pid), process, f"the page restarted: {what}")
            time.sleep(0.5)
        self.wait_for_tree(condition, what, timeout=30)

    def test_a_late_reader_while_the_gateway_is_down_leaves_the_own_page(self):
        self.launch()
        self.wait_for_tree(own_page, "the program's own page")
        process = self.page_process()
        with ScreenReader(self.desktop) as later:
            later.listen(FOCUSED)
            self.still_after_a_while(process, own_page, "the own page after a reader registered")
            # The gateway comes: the shell page comes up for the reader.
            self.enterContext(LocalStand())
            self.wait_for_tree(sign_in_card, "the sign-in card once the gateway answers")
        self.assertTrue(self.app.running())

    def test_the_same_events_registered_again_and_by_a_second_reader_restart_once(self):
        self.enterContext(LocalStand())
        self.launch()
        self.wait_for_tree(sign_in_card, "the sign-in card")
        first = self.page_process()
        with ScreenReader(self.desktop) as one, ScreenReader(self.desktop) as two:
            one.listen(FOCUSED)
            harness.wait_until(lambda: web_processes(self.app.pid) not in ([], first), timeout=60,
                               what="the page's restart for the new reader")
            self.wait_for_tree(sign_in_card, "the sign-in card after the restart")
            restarted = self.page_process()
            one.listen(FOCUSED)
            two.listen(FOCUSED)
            self.still_after_a_while(restarted, sign_in_card, "the same events again")

    def test_the_shell_pages_module_cut_once_at_the_first_start_is_loaded_again(self):
        module = "/app/assets/" + os.path.basename(
            glob.glob(os.path.join(harness.REPO, "dist", "assets", "index-*.js"))[0])
        stand = self.enterContext(FaultyStand())
        stand.proxy.fail(module, Cut(), times=1)
        self.launch()
        # Past the 15 s the program waits for the page to say it started, and its 3 s retry.
        self.wait_for_tree(sign_in_card, "the sign-in card after the cut module", timeout=120)
        self.assertEqual(stand.proxy.count(module, "cut"), 1)


class SessionBusTest(unittest.TestCase):
    def test_the_program_outlives_its_session_bus(self):
        desktop = self.enterContext(harness.HeadlessDesktop())
        app = desktop.launch()
        window = desktop.wait_for_window(TITLE, app=app)
        desktop.kill_session_bus()
        harness.wait_until(lambda: "tray unavailable: " in app.stderr() or not app.running(),
                           what="the tray's line")
        deadline = time.monotonic() + QUIET
        while time.monotonic() < deadline:
            self.assertTrue(app.running(), app.stderr())
            time.sleep(0.5)
        self.assertEqual(desktop.visible_windows(f"^{TITLE}$"), [window])
        self.assertEqual(app.stderr().count("tray unavailable: "), 1, app.stderr())


# The start page holds a frame of another origin ("localhost" is not "127.0.0.1") that fills it;
# the frame's page replaces the window's page on a click, by script or by a link to "_top".
START_PAGE = b"""<!doctype html><title>start</title>
<style>html, body, iframe { margin: 0; border: 0; width: 100%%; height: 100%%; }</style>
<iframe src="http://localhost:%d/guest"></iframe>"""
GUEST_PAGE = b"""<!doctype html><title>guest</title>
<style>html, body { margin: 0; height: 100%%; }
button, a { display: block; box-sizing: border-box; width: 100%%; height: 50%%; }</style>
<button onclick="top.location = '/phish'">by script</button>
<a target="_top" href="/phish">by link</a>"""
# Every top document reports its title; a frame reports its own once it has loaded, so that a
# click meets its buttons laid out.
REPORT_SCRIPT = """const report = () =>
  fetch('http://127.0.0.1:%d/report?' + encodeURIComponent(document.title), {mode: 'no-cors'});
if (window === window.top) document.addEventListener('DOMContentLoaded', report);
else window.addEventListener('load', report);
"""


class TwoOrigins:
    """One loopback server for both origins; it records the paths asked and the titles reported."""

    def __init__(self):
        self.paths = []
        self.changed = threading.Condition()
        owner = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path, _, query = self.path.partition("?")
                with owner.changed:
                    owner.paths.append(path + ("?" + query if path == "/report" else ""))
                    owner.changed.notify_all()
                body = {"/app/": START_PAGE % owner.port, "/guest": GUEST_PAGE % ()}.get(
                    path, b"<!doctype html><title>phish</title>")
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def wait_for(self, predicate, what):
        with self.changed:
            if not self.changed.wait_for(lambda: predicate(self.paths), 60):
                raise AssertionError(f"timed out waiting for {what}; paths: {self.paths}")

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class TopDocumentTest(unittest.TestCase):
    def test_a_frame_of_another_origin_cannot_replace_the_window(self):
        desktop = self.enterContext(harness.HeadlessDesktop())
        origins = TwoOrigins()
        self.addCleanup(origins.close)
        script = tempfile.NamedTemporaryFile("w", suffix=".js", delete=False)
        script.write(REPORT_SCRIPT % origins.port)
        script.close()
        self.addCleanup(os.unlink, script.name)
        app = desktop.launch([f"http://127.0.0.1:{origins.port}/app/", script.name],
                             program=start_page_host())
        window = desktop.wait_for_window(TITLE, app=app)
        origins.wait_for(lambda paths: "/report?start" in paths and "/report?guest" in paths,
                         "the start page and its frame")
        x, y, width, height = desktop.window_geometry(window)
        for name, at in (("by script", y + height // 4), ("by link", y + 3 * height // 4)):
            with self.subTest(name):
                asked = origins.paths.count("/phish")
                desktop.click_at(x + width // 2, at)
                origins.wait_for(lambda paths: paths.count("/phish") > asked, f"/phish {name}")
                deadline = time.monotonic() + QUIET
                while time.monotonic() < deadline:
                    self.assertNotIn("/report?phish", origins.paths)
                    time.sleep(0.5)
        self.assertEqual(desktop.window_title(window), TITLE)
        app.process.terminate()
        self.assertEqual(app.wait(), 0, app.stderr())


if __name__ == "__main__":
    unittest.main()
