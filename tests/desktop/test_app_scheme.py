"""The embedded-content scheme in a real WebKitGTK web view.

tests/hosts/app_scheme_probe (built with the program) loads an address in a web view whose
context serves the carried front-end, and prints what happened; embedded_start_host is the
program itself with its window opened on such an address. The carried page's start rule must
move either to the gateway's "/app/", here a small stand-in server on 127.0.0.1:4000.
"""
import contextlib
import http.server
import json
import os
import threading
import unittest

from harness import REPO, HeadlessDesktop, build_dir, fixed_ports, wait_until

GATEWAY_APP = "http://127.0.0.1:4000/app/"
DIST = os.path.join(REPO, "dist")
PROBE = os.path.join(build_dir(), "tests", "app_scheme_probe")
START_HOST = os.path.join(build_dir(), "tests", "embedded_start_host")


def app_origin():
    with open(os.path.join(REPO, "config", "stand.json"), encoding="utf-8") as f:
        return json.load(f)["appScheme"] + "://localhost"


class StandInGateway(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.paths.append(self.path)
        body = b"<!doctype html><title>gateway</title>"
        self.send_response(200 if self.path == "/app/" else 404)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    paths = None  # every path asked for, in order

    def handle_error(self, request, client_address):
        pass  # the probe may exit while a favicon is still on its way


@contextlib.contextmanager
def stand_in_gateway():
    with fixed_ports():
        server = QuietServer(("127.0.0.1", 4000), StandInGateway)
        server.paths = []
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            yield server
        finally:
            server.shutdown()
            server.server_close()
            thread.join()


class AppSchemeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = HeadlessDesktop(window_manager=False).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)

    def probe(self, *args):
        """Runs the probe to its end and returns its event lines."""
        app = self.desktop.launch(args, program=PROBE)
        status = app.wait(timeout=90)
        self.assertEqual(status, 0, app.stderr())
        return app.stdout().splitlines()

    def test_root_and_route_move_to_the_gateway_without_history(self):
        with stand_in_gateway():
            for path in ("/", "/settings"):
                with self.subTest(path=path):
                    lines = self.probe("--until", GATEWAY_APP, app_origin() + path)
                    self.assertEqual(lines[0], "committed " + app_origin() + path)
                    self.assertIn("committed " + GATEWAY_APP, lines)
                    # A replacement: going back cannot return to the embedded copy.
                    self.assertIn("history 0 0", lines)
                    self.assertEqual(lines[-1], "done " + GATEWAY_APP)

    def test_the_program_serves_its_carried_page_to_its_window(self):
        with stand_in_gateway() as gateway:
            app = self.desktop.launch([app_origin() + "/settings"], program=START_HOST)
            try:
                wait_until(lambda: "/app/" in gateway.paths or not app.running(), timeout=60,
                           what="the carried page to move to the gateway")
                self.assertTrue(app.running(), app.stderr())
                self.assertIn("/app/", gateway.paths)
            finally:
                app.kill()

    def test_carried_files_are_served_whole_with_type_and_origin(self):
        assets = sorted(os.listdir(os.path.join(DIST, "assets")))
        script = next(name for name in assets if name.endswith(".js"))
        style = next(name for name in assets if name.endswith(".css"))
        requests = {
            "/": ("index.html", "text/html"),
            "/settings": ("index.html", "text/html"),
            "/assets/missing.js": ("index.html", "text/html"),
            f"/assets/{script}?v=1#top": (f"assets/{script}", "text/javascript"),
            f"/assets/{style}": (f"assets/{style}", "text/css"),
        }
        body = """
            const answers = {};
            for (const path of %s) {
              const r = await fetch(path);
              answers[path] = [r.status, r.headers.get('Content-Type'),
                               r.headers.get('Access-Control-Allow-Origin'),
                               r.headers.get('Content-Security-Policy'),
                               (await r.arrayBuffer()).byteLength];
            }
            return JSON.stringify(answers);
        """ % json.dumps(list(requests))
        # The page's own scripts stay off, so the start rule does not take the page away.
        lines = self.probe("--no-page-scripts", "--run", body, app_origin() + "/")
        self.assertIn("response 200 text/html -", lines)
        result = next(line for line in lines if line.startswith("result "))
        answers = json.loads(result[len("result "):])
        for path, (file, content_type) in requests.items():
            with self.subTest(path=path):
                size = os.path.getsize(os.path.join(DIST, file))
                self.assertEqual(answers[path], [200, content_type, app_origin(), None, size])


if __name__ == "__main__":
    unittest.main()
