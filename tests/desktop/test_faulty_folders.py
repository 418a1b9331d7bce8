"""Folders the program starts with that cannot serve it: a web data folder that cannot keep the
session (read-only, another user's, full), and what WebKit's sandbox is started with (a full
runtime folder, a web data folder of another user, a display socket without its file). The
program says why in one line and opens its window all the same; it never dies of it, and leaves
no helper process behind.

Mounts change for the program alone, in a mount namespace of its own, so these tests need root.
"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from processes import environment_entries, processes  # noqa: E402
from support import TITLE, web_processes  # noqa: E402

DATA_DIR_NAME = "ru.zelvora.desktop"
KEPT = "web data will not be kept: "
SANDBOX = "web sandbox unavailable: "
# The user the sandbox cases run as: WebKit's sandbox needs a user namespace for anyone else
# than root, which is where it fails.
USER = 1000
# A tmpfs this small holds a few files at most; filling it leaves no room.
FILL = '{{ cat /dev/zero > "{0}/fill" 2>/dev/null || true; }}'


def can_change_mounts():
    return os.geteuid() == 0 and subprocess.run(
        ["unshare", "--mount", "true"], capture_output=True).returncode == 0


def with_own_mounts(script, then=()):
    """A command prefix: the program starts in a mount namespace of its own after `script`,
    through `then` (another command prefix) if given."""
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            f'{script} && exec {" ".join(then)} "$0" "$@"']


def full_tmpfs_over(folder, mode="700", owner=0):
    return (f'mount -t tmpfs -o size=64k,mode={mode},uid={owner},gid={owner} tmpfs "{folder}" '
            f'&& {FILL.format(folder)}')


def lines_starting(stderr, prefix):
    return [line for line in stderr.splitlines() if line.startswith(prefix)]


def sandbox_helpers(desktop):
    """bubblewrap and D-Bus proxy processes of this desktop's run still alive."""
    marker = f"{harness.MARKER}={desktop.run_id}".encode()
    found = []
    for candidate in processes():
        if candidate.name in ("bwrap", "xdg-dbus-proxy") and candidate.state != "Z":
            with contextlib.suppress(OSError):
                if marker in environment_entries(candidate.pid):
                    found.append(candidate.pid)
    return found


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


@unittest.skipUnless(can_change_mounts(), "needs root and mount namespaces")
class FaultyFoldersTest(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(harness.HeadlessDesktop())
        self.data_dir = os.path.join(self.desktop.env["XDG_DATA_HOME"], DATA_DIR_NAME)
        os.makedirs(self.data_dir, mode=0o700)

    def launch(self, wrapper=()):
        command = [*wrapper, harness.program_path()]
        app = self.desktop.launch(command[1:], program=command[0])
        self.desktop.wait_for_window(TITLE, app=app)
        # The window is made after the web context, which is where the folders are looked at;
        # a web process shows the page's load has started past them.
        harness.wait_until(lambda: web_processes(app.pid), what="a web process")
        return app

    def end(self, app):
        app.process.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.stderr())

    def test_a_data_folder_that_cannot_keep_the_session_is_said_once_and_the_program_goes_on(self):
        data = self.data_dir
        cases = [
            ("read-only", with_own_mounts(
                f'mount --bind "{data}" "{data}" && mount -o remount,bind,ro "{data}"'),
             "is read-only"),
            ("full", with_own_mounts(full_tmpfs_over(data)), "is full"),
            ("another user's", (), f"belongs to another user (uid {USER})"),
        ]
        for name, wrapper, why in cases:
            with self.subTest(name):
                if name == "another user's":
                    os.chown(data, USER, USER)
                    os.chmod(data, 0o755)
                app = self.launch(wrapper)
                self.assertTrue(app.running())
                self.end(app)
                self.assertEqual(lines_starting(app.stderr(), KEPT),
                                 [f"{KEPT}the folder {data} {why}"], app.stderr())


@unittest.skipUnless(can_change_mounts(), "needs root and mount namespaces")
class SandboxStartTest(unittest.TestCase):
    """The program as an ordinary user (through setpriv) in a desktop made over to that user."""

    def setUp(self):
        self.desktop = self.enterContext(harness.HeadlessDesktop())
        env = self.desktop.env
        os.chmod(self.desktop.root, 0o755)
        for top in (env["HOME"], env["XDG_RUNTIME_DIR"]):
            subprocess.run(["chown", "-R", f"{USER}:{USER}", top], check=True)
        self.data_dir = os.path.join(env["XDG_DATA_HOME"], DATA_DIR_NAME)
        os.makedirs(os.path.dirname(self.data_dir), exist_ok=True)
        subprocess.run(["chown", "-R", f"{USER}:{USER}", env["HOME"]], check=True)
        self.as_user = ["setpriv", f"--reuid={USER}", f"--regid={USER}", "--clear-groups"]

    def launch(self, wrapper):
        command = [*wrapper, harness.program_path()]
        app = self.desktop.launch(command[1:], program=command[0])
        self.desktop.wait_for_window(TITLE, app=app)
        return app

    def x_socket(self):
        return "/tmp/.X11-unix/X" + self.desktop.env["DISPLAY"].lstrip(":")

    def test_where_the_sandbox_cannot_start_one_line_says_why_and_the_page_loads(self):
        runtime = self.desktop.env["XDG_RUNTIME_DIR"]
        data = self.data_dir
        cases = [
            ("runtime folder full",
             with_own_mounts(full_tmpfs_over(runtime, owner=USER), self.as_user),
             f"the runtime folder {runtime} is full"),
            ("web data folder of another user",
             with_own_mounts(f'mkdir -p "{data}" && chown 0:0 "{data}" && chmod 700 "{data}"',
                             self.as_user),
             f"the web data folder {data} belongs to another user (uid 0)"),
            ("display socket without its file",
             with_own_mounts('mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix', self.as_user),
             f"the display's socket {self.x_socket()} is missing"),
        ]
        for name, wrapper, reason in cases:
            with self.subTest(name):
                app = self.launch(wrapper)
                web = harness.wait_until(lambda: web_processes(app.pid), what="a web process")
                # Without the sandbox the web process shares the program's mounts.
                self.assertEqual(mount_namespace(web[0]), mount_namespace(app.pid))
                self.assertEqual(lines_starting(app.stderr(), SANDBOX), [SANDBOX + reason],
                                 app.stderr())
                app.process.send_signal(signal.SIGTERM)
                self.assertEqual(app.wait(), 0, app.stderr())
                self.assertEqual(sandbox_helpers(self.desktop), [])
                shutil.rmtree(data, ignore_errors=True)

    def test_local_storage_that_cannot_keep_the_sign_in_is_said_once(self):
        data = self.data_dir
        storage = os.path.join(data, "localstorage")
        stored = os.path.join(storage, "http_127.0.0.1_4000.localstorage")
        # What a run as root, or a hand, left behind in the user's own folder.
        cases = [
            ("a file left by root", lambda: os.chown(stored, 0, 0),
             f"the file {stored} belongs to another user (uid 0)"),
            ("a file of mode 000", lambda: os.chmod(stored, 0),
             f"the file {stored} is not writable"),
            ("a folder left by root", lambda: os.chown(storage, 0, 0),
             f"the folder {storage} belongs to another user (uid 0)"),
        ]
        for name, spoil, says in cases:
            with self.subTest(name):
                os.makedirs(storage, exist_ok=True)
                with open(stored, "wb") as f:
                    f.write(b"")
                subprocess.run(["chown", "-R", f"{USER}:{USER}", data], check=True)
                spoil()
                app = self.launch(self.as_user)
                harness.wait_until(lambda: web_processes(app.pid), what="a web process")
                app.process.send_signal(signal.SIGTERM)
                self.assertEqual(app.wait(), 0, app.stderr())
                self.assertEqual(lines_starting(app.stderr(), KEPT), [KEPT + says], app.stderr())
                shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
