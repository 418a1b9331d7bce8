"""The program as a real process: start-up failures, the main window, and what its web view
does with pages, frames, cookies and new-window requests."""
import os
import socket
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from fixtures.pages import PROBE_SCRIPT, Pages  # noqa: E402
from processes import environment_entries  # noqa: E402
from support import start_page_host, web_processes  # noqa: E402

DATA_DIR_NAME = "ru.zelvora.desktop"


def environment_of(pid):
    pairs = [item.split(b"=", 1) for item in environment_entries(pid) if b"=" in item]
    return {key.decode(): value.decode(errors="replace") for key, value in pairs}


def port_in_use(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


class StartupFailureTest(unittest.TestCase):
    def test_without_a_display_the_toolkit_error_names_the_display_and_ends_with_101(self):
        cases = [
            ("no display set", {"DISPLAY": None, "WAYLAND_DISPLAY": None},
             "no X11 display (DISPLAY is not set)"),
            ("an X display that is not there", {"DISPLAY": ":4242"}, ":4242 (X11)"),
            ("a Wayland socket that is not there",
             {"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": "zelvora-nowhere"},
             "zelvora-nowhere (Wayland)"),
        ]
        with harness.HeadlessDesktop(window_manager=False) as desktop:
            for name, env, display in cases:
                with self.subTest(name):
                    app = desktop.launch(env=env)
                    self.assertEqual(app.wait(), 101)
                    self.assertIn("Failed to initialize gtk backend! Cannot open display: "
                                  + display + "\n", app.stderr())

    def test_a_web_data_directory_that_cannot_be_created_fails_the_setup(self):
        with harness.HeadlessDesktop() as desktop:
            data_home = desktop.env["XDG_DATA_HOME"]
            os.makedirs(data_home)
            with open(os.path.join(data_home, DATA_DIR_NAME), "w") as blocker:
                blocker.write("a file where the folder should be")
            app = desktop.launch()
            self.assertEqual(app.wait(), 101)
            self.assertIn("Failed to setup app: error encountered during setup hook: "
                          "cannot create the web data directory", app.stderr())


class MainWindowTest(unittest.TestCase):
    def test_the_window_opens_at_its_size_and_keeps_its_minimum_with_no_gateway(self):
        with harness.fixed_ports(), harness.HeadlessDesktop() as desktop:
            self.assertFalse(port_in_use(4000), "this test needs nothing on port 4000")
            app = desktop.launch()
            window = desktop.wait_for_window("Zelvora", app=app)
            info = desktop.window_info(window)
            self.assertEqual((info["width"], info["height"]), (1280, 840))
            self.assertEqual(info["map_state"], "IsViewable")

            desktop.resize_window(window, 500, 300)
            harness.wait_until(lambda: desktop.window_info(window)["width"] != 1280,
                               what="the resize to be answered")
            info = desktop.window_info(window)
            self.assertEqual((info["width"], info["height"]), (980, 640))

            data_dir = os.path.join(desktop.env["XDG_DATA_HOME"], DATA_DIR_NAME)
            self.assertEqual(stat.S_IMODE(os.stat(data_dir).st_mode), 0o700)
            self.assertTrue(app.running())

    def test_the_dmabuf_renderer_variable_is_set_only_when_absent(self):
        for given, seen in ((None, "1"), ("0", "0"), ("", "")):
            with self.subTest(given=given), harness.HeadlessDesktop() as desktop:
                with tempfile.NamedTemporaryFile("w", suffix=".js") as script:
                    script.write(PROBE_SCRIPT)
                    script.flush()
                    app = desktop.launch(["about:blank", script.name],
                                         env={"WEBKIT_DISABLE_DMABUF_RENDERER": given},
                                         program=start_page_host())
                    desktop.wait_for_window("Zelvora", app=app)
                    web = harness.wait_until(lambda: web_processes(app.pid),
                                             what="a web process")
                    self.assertEqual(
                        environment_of(web[0]).get("WEBKIT_DISABLE_DMABUF_RENDERER"), seen)


class WebViewTest(unittest.TestCase):
    """A top page with a cross-origin frame, opened through the start-page host."""

    def setUp(self):
        self.pages = Pages()
        self.addCleanup(self.pages.close)
        self.desktop = harness.HeadlessDesktop().__enter__()
        self.addCleanup(self._stop_desktop)
        script = tempfile.NamedTemporaryFile("w", suffix=".js", delete=False)
        script.write(PROBE_SCRIPT)
        script.close()
        self.script = script.name
        self.addCleanup(os.unlink, script.name)

    def _stop_desktop(self):
        self.desktop.__exit__(None, None, None)

    def launch(self, url=None):
        app = self.desktop.launch([url or self.pages.top_url, self.script],
                                  program=start_page_host())
        self.window = self.desktop.wait_for_window("Zelvora", app=app)
        return app

    def test_the_script_runs_first_in_every_frame_and_every_navigation(self):
        self.launch()
        frame = self.pages.frame_origin
        self.pages.wait_for(lambda reports, _: self.pages.report("frame", n=2),
                            what="the frame's second document")
        self.assertEqual(self.pages.report("top")["probe"], [self.pages.top_url])
        self.assertEqual(self.pages.report("frame", n=1)["probe"], [f"{frame}/frame?n=1"])
        self.assertEqual(self.pages.report("frame", n=2)["probe"], [f"{frame}/frame?n=2"])

    def test_new_windows_open_nothing_and_the_title_stays(self):
        app = self.launch()
        done = self.pages.wait_for(lambda reports, _: self.pages.report("top-done"),
                                   what="the top page to finish")
        self.assertEqual(done, {"opened": None, "href": self.pages.top_url,
                                "title": "Changed by the page"})
        paths = [path for _, path, _ in self.pages.requests]
        self.assertNotIn("/popup-target", paths)
        self.assertNotIn("/blank-target", paths)
        self.assertEqual(self.desktop.visible_windows(pid=app.pid), [self.window])
        self.assertEqual(self.desktop.window_title(self.window), "Zelvora")

    def test_permission_requests_are_refused(self):
        # WebKit's own default refuses too; this guards against ever granting one.
        self.launch(self.pages.permissions_url)
        seen = self.pages.wait_for(lambda reports, _: self.pages.report("permissions"),
                                   what="the permissions page's report")
        self.assertEqual(seen, {"notification": "denied", "position": 1})  # PERMISSION_DENIED

    def test_a_cross_site_frame_cookie_is_stored_sent_back_and_kept_across_restarts(self):
        app = self.launch()
        cookie = "zelvora_probe=42"

        def frame_sent_cookie(_, requests):
            return any(o == "frame" and p == "/frame" and cookie in c for o, p, c in requests)

        self.pages.wait_for(frame_sent_cookie, what="the frame to send its cookie back")
        cookies_file = os.path.join(self.desktop.env["XDG_DATA_HOME"], DATA_DIR_NAME, "cookies")

        def stored():
            with open(cookies_file) as f:
                return "zelvora_probe" in f.read()

        harness.wait_until(lambda: os.path.exists(cookies_file) and stored(),
                           what="the cookie in the cookies file")

        app.kill()
        self.pages.requests.clear()
        self.launch()
        first_frame_request = self.pages.wait_for(
            lambda _, requests: next((c for o, p, c in requests if o == "frame" and p == "/frame"),
                                     None) is not None and requests,
            what="the frame's first request after a restart")
        first = next(c for o, p, c in first_frame_request if o == "frame" and p == "/frame")
        self.assertIn(cookie, first)


if __name__ == "__main__":
    unittest.main()
