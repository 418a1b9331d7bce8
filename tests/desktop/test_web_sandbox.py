"""Web content in WebKit's sandbox: the web process lives in a mount namespace of its own that
does not hold the user's home folder, and where the sandbox cannot start the program says so in
one line and opens its page without it."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from fixtures.pages import PROBE_SCRIPT, Pages  # noqa: E402
from support import start_page_host, web_processes  # noqa: E402

UNAVAILABLE = "web sandbox unavailable: "
SECRET_NAME = "sandbox-secret.txt"


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


def can_make_mount_namespaces():
    return subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode == 0


class WebSandboxTest(unittest.TestCase):
    """The start-page host (the program with a test page) on a loopback fixture server."""

    def setUp(self):
        self.pages = Pages()
        self.addCleanup(self.pages.close)
        self.desktop = harness.HeadlessDesktop().__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.folder = tempfile.mkdtemp(prefix="zelvora-sandbox-test-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.folder])
        self.script = os.path.join(self.folder, "probe.js")
        with open(self.script, "w") as f:
            f.write(PROBE_SCRIPT)
        self.secret = os.path.join(self.desktop.env["HOME"], SECRET_NAME)
        with open(self.secret, "w") as f:
            f.write("only for the user\n")

    def start(self, wrapper=(), env=None):
        """Starts the host and waits until its page has loaded, with the script, in a web
        process; returns the program and that process."""
        command = [*wrapper, start_page_host(), self.pages.top_url, self.script]
        app = self.desktop.launch(command[1:], env=env, program=command[0])
        self.desktop.wait_for_window("Zelvora", app=app)
        top = self.pages.wait_for(lambda reports, _: self.pages.report("top"),
                                  what="the page to load")
        self.assertEqual(top["probe"], [self.pages.top_url])
        web = harness.wait_until(lambda: web_processes(app.pid), what="a web process")[0]
        return app, web

    def visible_from(self, pid):
        return os.path.exists(f"/proc/{pid}/root{self.secret}")

    def test_the_web_process_has_its_own_mounts_without_the_home_folder(self):
        app, web = self.start()
        self.assertNotEqual(mount_namespace(web), mount_namespace(app.pid))
        self.assertTrue(self.visible_from(app.pid))
        self.assertFalse(self.visible_from(web))
        self.assertNotIn(UNAVAILABLE, app.stderr())

    @unittest.skipUnless(can_make_mount_namespaces(), "needs mount namespaces (root)")
    def test_where_the_sandbox_cannot_start_one_line_says_why_and_the_page_loads(self):
        # bubblewrap made unusable for this program only: a file without execute rights over it,
        # in a mount namespace of the program's own.
        unusable = os.path.join(self.folder, "bwrap")
        with open(unusable, "w") as f:
            f.write("not a program\n")
        hide_bubblewrap = ["unshare", "--mount", "sh", "-c",
                           f'mount --bind "{unusable}" /usr/bin/bwrap && exec "$0" "$@"']
        cases = [
            ("bubblewrap unusable", hide_bubblewrap, None,
             "bubblewrap is missing (/usr/bin/bwrap)"),
            ("turned off on purpose", (), {"ZELVORA_DISABLE_WEB_SANDBOX": "1"},
             "turned off by ZELVORA_DISABLE_WEB_SANDBOX"),
        ]
        for name, wrapper, env, reason in cases:
            with self.subTest(name):
                self.pages.reports.clear()
                app, web = self.start(wrapper, env)
                self.assertEqual(mount_namespace(web), mount_namespace(app.pid))
                self.assertTrue(self.visible_from(web))
                lines = [line for line in app.stderr().splitlines() if UNAVAILABLE in line]
                self.assertEqual(lines, [UNAVAILABLE + reason])
                app.process.terminate()
                self.assertEqual(app.wait(), 0)


if __name__ == "__main__":
    unittest.main()
