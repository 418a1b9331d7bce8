"""The main window when its page cannot be shown: a gateway that does not answer or answers with
an error, a page process that crashes, and many copies started at once.

Most tests open the start-page host on a loopback "gateway" of their own on a free port; the
host's script reports to a second server what the program's own page says, so the tests read the
page itself. One test runs the program as shipped against the stand, seen through a recording
proxy on the gateway's fixed port.
"""
import contextlib
import http.client
import json
import os
import signal
import socket
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from fault_proxy import FaultProxy, RedirectLoop, Silent, Status  # noqa: E402
from local_stand import LocalStand  # noqa: E402
from support import TITLE, start_page_host, web_processes  # noqa: E402

# Runs in every document; on the program's own page it reports what the page offers, on any other
# top document its title, as kind "page".
REPORT_SCRIPT = """'use strict';
document.addEventListener('DOMContentLoaded', () => {
  const send = (facts) =>
    fetch('%s/report?data=' + encodeURIComponent(JSON.stringify(facts)), {mode: 'no-cors'});
  const page = document.getElementById('zelvora-recovery');
  if (!page) {
    if (window === window.top) send({kind: 'page', title: document.title});
    return;
  }
  const action = document.getElementById('zelvora-recovery-action');
  const facts = {kind: page.dataset.kind, text: page.innerText, button: action.textContent,
                 href: action.getAttribute('href'), location: location.href};
  send(facts);
});
"""

APP_PAGE = b"<!doctype html><title>Gateway page</title><p>the gateway's application page</p>"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class ReusingServer(ThreadingHTTPServer):
    # The gateway's port is taken again right after the program's probe or a test let it go.
    allow_reuse_address = True
    daemon_threads = True


class Recorder:
    """A loopback server that records the paths it is asked for and the reports it receives.
    With an upstream port it passes every request on to that server (the stand's gateway);
    without one it answers every request with a small application page."""

    def __init__(self, port=0, upstream_port=None):
        self.paths = []
        self.reports = []
        self._changed = threading.Condition()
        recorder = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self):
                path, _, query = self.path.partition("?")
                with recorder._changed:
                    recorder.paths.append(path)
                    if path == "/report":
                        recorder.reports.append(
                            json.loads(urllib.parse.parse_qs(query)["data"][0]))
                    recorder._changed.notify_all()
                status, headers, content = (self.forward(upstream_port) if upstream_port else
                                            (200, [("Content-Type", "text/html; charset=utf-8"),
                                                   ("Cache-Control", "no-store")], APP_PAGE))
                # A killed page process hangs up without waiting for its answer.
                with contextlib.suppress(ConnectionError):
                    self.send_response(status)
                    for key, value in headers:
                        if key.lower() not in ("transfer-encoding", "connection",
                                               "content-length"):
                            self.send_header(key, value)
                    self.send_header("Content-Length", str(len(content)))
                    self.end_headers()
                    self.wfile.write(content)

            def forward(self, port):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                upstream = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
                try:
                    upstream.request(self.command, self.path, body, dict(self.headers))
                    answer = upstream.getresponse()
                    return answer.status, answer.getheaders(), answer.read()
                finally:
                    upstream.close()

            do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = answer

        self.server = ReusingServer(("127.0.0.1", port), Handler)
        self.origin = f"http://127.0.0.1:{self.server.server_port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def wait_for(self, predicate, timeout=30.0, what="a request"):
        with self._changed:
            if not self._changed.wait_for(predicate, timeout):
                raise AssertionError(f"timed out waiting for {what}; paths: {self.paths}; "
                                     f"reports: {self.reports}")
            return predicate()

    def wait_for_loads(self, count, timeout=15.0, what="the application page"):
        self.wait_for(lambda: self.paths.count("/app/") >= count, timeout, what)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class ResilienceTest(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(harness.HeadlessDesktop())
        self.reports = Recorder()
        self.addCleanup(self.reports.close)
        script = tempfile.NamedTemporaryFile("w", suffix=".js", delete=False)
        script.write(REPORT_SCRIPT % self.reports.origin)
        script.close()
        self.addCleanup(os.unlink, script.name)
        self.script = script.name
        self.port = free_port()
        self.start_url = f"http://127.0.0.1:{self.port}/app/"

    def launch(self):
        app = self.desktop.launch([self.start_url, self.script], program=start_page_host())
        window = self.desktop.wait_for_window(TITLE, app=app)
        return app, window

    def own_page(self, kind, count=1, timeout=30.0):
        """The `count`-th report of the program's own page of `kind`."""
        def found():
            seen = [r for r in self.reports.reports if r["kind"] == kind]
            return seen[count - 1] if len(seen) >= count else None
        return self.reports.wait_for(found, timeout, what=f"the {kind} page")

    def start_gateway(self):
        gateway = Recorder(self.port)
        self.addCleanup(gateway.close)
        return gateway

    def test_a_silent_gateway_gets_our_page_which_opens_the_gateway_once_it_answers(self):
        app, window = self.launch()
        page = self.own_page("gateway-down")
        self.assertEqual(page["button"], "Повторить")
        self.assertEqual(page["href"], self.start_url)
        self.assertEqual(page["location"], self.start_url)
        self.assertIn(f"http://127.0.0.1:{self.port} не отвечает", page["text"])
        self.assertIn("./start.sh", page["text"])
        self.assertEqual(self.desktop.window_title(window), TITLE)

        # The single-instance handoff still works while the page shows.
        second = self.desktop.launch([self.start_url, self.script], program=start_page_host())
        self.assertEqual(second.wait(timeout=30), 0, second.stderr())
        self.assertEqual(self.desktop.visible_windows(f"^{TITLE}$"), [window])

        gateway = self.start_gateway()
        gateway.wait_for_loads(1, what="the gateway page to be loaded by itself")
        # Probing knocks without loading: our page was shown once, not once per attempt.
        self.assertEqual(len([r for r in self.reports.reports if r["kind"] == "gateway-down"]), 1)
        self.assertTrue(app.running())

    def test_a_shell_page_that_fails_gets_our_page_which_retries_until_the_page_comes(self):
        gateway = Recorder()
        self.addCleanup(gateway.close)
        # (fault, our page's kind, what it says, loads that fail before the gateway is healed)
        cases = {
            "error status": (Status(500), "gateway-error", "ответил ошибкой HTTP 500", 3),
            "redirect loop": (RedirectLoop(), "gateway-error", "перенаправляет запрос по кругу",
                              3),
            # After 15 s without an answer; the retry knocks, loads and waits again.
            "no answer": (Silent(), "gateway-down", "не отвечает", 2),
        }
        for name, (fault, kind, says, failed_loads) in cases.items():
            with self.subTest(name), FaultProxy(gateway.server.server_port, self.port) as proxy:
                self.reports.reports.clear()
                proxy.fail("/app/", fault)
                app, window = self.launch()
                # Past the 15 s the program waits for an answer, on a busy machine too.
                page = self.own_page(kind, timeout=60)
                self.assertIn(f"http://127.0.0.1:{self.port} {says}", page["text"])
                self.assertEqual((page["button"], page["href"]), ("Повторить", self.start_url))

                # It retries by itself, and a retry that fails again leaves our page as it is.
                proxy.wait_for_requests("/app/", failed_loads, timeout=60)
                self.assertEqual([r["kind"] for r in self.reports.reports], [kind])
                self.assertEqual(self.desktop.window_title(window), TITLE)

                proxy.heal()
                self.assertEqual(self.own_page("page")["title"], "Gateway page")
                app.process.terminate()
                self.assertEqual(app.wait(), 0, app.stderr())

    def test_a_crashed_page_process_reloads_three_times_then_our_page_offers_a_reload(self):
        gateway = self.start_gateway()
        app, _ = self.launch()
        killed = set()
        for loads in range(1, 5):
            gateway.wait_for_loads(loads, what=f"gateway page load {loads}")
            live = harness.wait_until(lambda: set(web_processes(app.pid)) - killed,
                                      what="a new web process")
            for pid in live:
                os.kill(pid, signal.SIGKILL)
            killed |= live

        page = self.own_page("web-process-crashed")
        self.assertEqual(page["button"], "Перезагрузить")
        self.assertEqual(page["href"], self.start_url)
        self.assertEqual(gateway.paths.count("/app/"), 4)
        self.assertTrue(app.running())


def wait_for_a_knock(port, timeout=15.0):
    """Accepts connections on the port until one closes without a request: the program's own
    page knocks on the gateway and hangs up. The window's first load of the start address may
    still reach the listener if it comes up first; closing on it is a gateway that does not
    answer, after which the program's page shows and knocks. False when no knock came."""
    deadline = time.monotonic() + timeout
    with socket.create_server(("127.0.0.1", port)) as listener:
        while (remaining := deadline - time.monotonic()) > 0:
            listener.settimeout(remaining)
            try:
                peer, _ = listener.accept()
            except socket.timeout:
                return False
            with peer:
                peer.settimeout(remaining)
                try:
                    if peer.recv(1024) == b"":
                        return True
                except socket.timeout:
                    pass
    return False


class ProductRecoveryTest(unittest.TestCase):
    """The program itself with the stand stopped, then started, then its page process killed."""

    def test_the_shell_page_appears_once_the_stand_starts_and_comes_back_after_a_kill(self):
        self.enterContext(harness.fixed_ports())
        desktop = self.enterContext(harness.HeadlessDesktop())
        app = desktop.launch()
        window = desktop.wait_for_window(TITLE, app=app)

        gateway_port = free_port()
        with mock.patch.dict(os.environ, {"STAND_GATEWAY_PORT": str(gateway_port)}):
            self.enterContext(LocalStand())
        self.assertTrue(wait_for_a_knock(4000), "no knock on the gateway's port")
        proxy = Recorder(4000, upstream_port=gateway_port)
        self.addCleanup(proxy.close)
        proxy.wait_for_loads(1, what="the shell page to load by itself")
        self.assertEqual(desktop.window_title(window), TITLE)

        for pid in harness.wait_until(lambda: web_processes(app.pid), what="a web process"):
            os.kill(pid, signal.SIGKILL)
        proxy.wait_for_loads(2, what="the shell page to load again after the crash")
        self.assertTrue(app.running())


class ManyCopiesTest(unittest.TestCase):
    def test_fifty_copies_at_once_leave_one_window_and_the_rest_exit_0(self):
        with harness.HeadlessDesktop() as desktop:
            copies = [desktop.launch() for _ in range(50)]
            window = desktop.wait_for_window(TITLE, timeout=120)
            harness.wait_until(lambda: sum(c.running() for c in copies) == 1, timeout=120,
                               what="all copies but one to exit")
            statuses = [c.process.returncode for c in copies if not c.running()]
            self.assertEqual(statuses, [0] * 49, [c.stderr() for c in copies if not c.running()])
            self.assertEqual(desktop.visible_windows(f"^{TITLE}$"), [window])


if __name__ == "__main__":
    unittest.main()
