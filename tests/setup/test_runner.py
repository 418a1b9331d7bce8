"""The test runner's own safety: a time limit per layer, the fixed-ports lock that never waits
for itself, and the style layer working from a copy without git."""
import os
import signal
import subprocess
import sys
import time
import unittest

from scratch import REPO, Scratch

sys.path.insert(0, os.path.join(REPO, "tests", "desktop"))


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_until(predicate, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


def read_pids(*paths):
    pids = []
    for path in paths:
        with open(path) as f:
            pids.append(int(f.read()))
    return pids


# A layer that hangs with a child of its own and a daemon that leaves its process group, as
# `dbus-daemon --fork` does; it writes the three process ids into DIR.
HANGING_LAYER = ('echo $$ >{dir}/layer.pid; sleep 300 & echo $! >{dir}/child.pid\n'
                 'setsid sleep 300 & echo $! >{dir}/daemon.pid\n'
                 'echo started; wait\n')


class RunnerTest(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch(["tools/run-layers.sh"], stubs=())
        self.addCleanup(self.scratch.remove)
        self.logs = os.path.join(self.scratch.root, "logs")
        self.pid_files = [os.path.join(self.scratch.root, n)
                          for n in ("layer.pid", "child.pid", "daemon.pid")]

    def layer(self, name, text):
        self.scratch.write(f"layers/{name}.sh", text)
        return os.path.join(self.scratch.repo, "layers", f"{name}.sh")

    def env(self, limit=60):
        return {"ZELVORA_LAYER_TIME_LIMIT": str(limit), "ZELVORA_TEST_LOG_DIR": self.logs}

    def assert_all_ended(self):
        pids = read_pids(*self.pid_files)
        self.assertTrue(wait_until(lambda: not any(alive(p) for p in pids)),
                        "the layer, its child or its daemon outlived it")

    def test_a_hung_layer_fails_by_name_with_what_it_started_and_the_run_goes_on(self):
        layers = [self.layer("10-hangs", HANGING_LAYER.format(dir=self.scratch.root)),
                  self.layer("20-counts", 'echo "counts: 3 passed, 0 failed"\n'),
                  self.layer("30-fails-silently", "exit 3\n"),
                  self.layer("40-killed", "kill -KILL $$\n")]
        result = self.scratch.run(["tools/run-layers.sh", *layers], as_user=False,
                                  env=self.env(limit=2))
        out = result.stdout
        self.assertEqual(result.returncode, 1, out)
        self.assertIn("=== 10-hangs: stopped after the time limit of 2 s\n", out)
        self.assertRegex(out, r"=== 10-hangs: 0 passed, 1 failed \(\d+ s\)\n")
        self.assertRegex(out, r"=== 20-counts: 3 passed, 0 failed")
        self.assertRegex(out, r"=== 30-fails-silently: 0 passed, 1 failed")
        self.assertRegex(out, r"=== 40-killed: 0 passed, 1 failed")
        self.assertNotIn("40-killed: stopped after the time limit", out)
        self.assertTrue(out.endswith("\n3 passed, 3 failed\n"), out)
        self.assert_all_ended()
        with open(os.path.join(self.logs, "10-hangs.log")) as f:
            self.assertEqual(f.read(), "started\n")

    def test_the_live_output_is_the_layers_own_every_time(self):
        layer = self.layer("10-says", "echo fresh output\n")
        os.makedirs(self.logs)
        for attempt in range(5):
            with self.subTest(attempt=attempt):
                with open(os.path.join(self.logs, "10-says.log"), "w") as f:
                    f.write("stale output of an earlier run\n" * 5000)
                result = self.scratch.run(["tools/run-layers.sh", layer], as_user=False,
                                          env=self.env())
                self.assertNotIn("stale", result.stdout)
                self.assertIn("=== 10-says\nfresh output\n", result.stdout)

    def test_stopping_the_runner_stops_the_layer_and_all_it_started(self):
        cases = [("Ctrl+C", signal.SIGINT, 130), ("closed terminal", signal.SIGHUP, 129),
                 ("SIGTERM", signal.SIGTERM, 143), ("SIGKILL", signal.SIGKILL, -9)]
        hangs = self.layer("10-hangs", HANGING_LAYER.format(dir=self.scratch.root))
        never = self.layer("20-never", f"touch {self.scratch.root}/ran\n")
        for name, signum, status in cases:
            with self.subTest(name):
                for path in self.pid_files:
                    if os.path.exists(path):
                        os.remove(path)
                runner = subprocess.Popen(
                    ["/bin/bash", "tools/run-layers.sh", hangs, never], cwd=self.scratch.repo,
                    env={"PATH": self.scratch.bin, **self.env()}, stdout=subprocess.PIPE,
                    text=True, start_new_session=True)
                self.addCleanup(runner.stdout.close)
                self.assertEqual(runner.stdout.readline(), "=== 10-hangs\n")
                self.assertEqual(runner.stdout.readline(), "started\n")
                runner.send_signal(signum)
                self.assertEqual(runner.wait(timeout=15), status)
                if signum != signal.SIGKILL:
                    self.assertIn("=== 10-hangs: interrupted\n", runner.stdout.read())
                self.assert_all_ended()
                self.assertFalse(os.path.exists(os.path.join(self.scratch.root, "ran")))


class PortsLockTest(unittest.TestCase):
    """The lock file is a scratch one here, so real users of the fixed ports are not held up."""

    def setUp(self):
        self.scratch = Scratch(["tools/with-fixed-ports.sh"], stubs=())
        self.addCleanup(self.scratch.remove)
        self.lock = os.path.join(self.scratch.root, "ports.lock")
        self.env = {"ZELVORA_PORTS_LOCK": self.lock, "PATH": self.scratch.bin + ":/usr/bin"}

    def hold_lock(self):
        """Another user of the ports: a process holding the lock until it is killed."""
        holder = subprocess.Popen(
            ["/usr/bin/python3", "-c", "import fcntl, sys, time\n"
             "lock = open(sys.argv[1], 'a')\nfcntl.flock(lock, fcntl.LOCK_EX)\n"
             "print('held', flush=True)\ntime.sleep(60)\n", self.lock],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), "held\n")
        return holder

    def run_locked(self, inner, outer_flock=False, timeout=10):
        command = ["timeout", str(timeout), *inner]
        if outer_flock:
            command = ["flock", self.lock, *command]
        return subprocess.run(command, cwd=self.scratch.repo, env=self.env, capture_output=True,
                              text=True)

    def test_the_helper_waits_for_another_holder_then_runs(self):
        holder = self.hold_lock()
        waiting = self.run_locked(["tools/with-fixed-ports.sh", "echo", "ran"], timeout=1)
        self.assertEqual((waiting.returncode, waiting.stdout), (124, ""))
        holder.kill()
        holder.wait()
        done = self.run_locked(["tools/with-fixed-ports.sh", "echo", "ran"])
        self.assertEqual((done.returncode, done.stdout), (0, "ran\n"), done.stderr)

    def test_under_an_outer_flock_nothing_waits_for_itself(self):
        harness_block = ("import harness\nwith harness.fixed_ports(): print('ran')\n")
        cases = {
            "the helper": ["tools/with-fixed-ports.sh", "echo", "ran"],
            "the desktop harness": ["/usr/bin/python3", "-c", harness_block],
        }
        for name, inner in cases.items():
            with self.subTest(name):
                self.env["PYTHONPATH"] = os.path.join(REPO, "tests", "desktop")
                result = self.run_locked(inner, outer_flock=True)
                self.assertEqual((result.returncode, result.stdout), (0, "ran\n"), result.stderr)

    def test_the_desktop_harness_waits_for_another_holder(self):
        self.hold_lock()
        self.env["PYTHONPATH"] = os.path.join(REPO, "tests", "desktop")
        waiting = self.run_locked(["/usr/bin/python3", "-c",
                                   "import harness\nwith harness.fixed_ports(): print('ran')\n"],
                                  timeout=1)
        self.assertEqual((waiting.returncode, waiting.stdout), (124, ""))


class StyleWithoutGitTest(unittest.TestCase):
    def style(self, sources):
        scratch = Scratch([".clang-format", "tests/layers/05-style.sh"], stubs=())
        self.addCleanup(scratch.remove)
        for name, text in sources.items():
            scratch.write(name, text)
        return scratch.run(["tests/layers/05-style.sh"], as_user=False,
                           env={"PATH": "/usr/bin:/bin"})

    def test_files_are_found_and_checked_in_a_copy_without_git(self):
        cases = [
            ("formatted", {"src/a.h": "int a();\n", "tests/unit/b_test.cpp": "int b();\n"},
             0, "style: 2 passed, 0 failed"),
            ("one not formatted", {"src/a.cpp": "int   a( ){return 1;}\n", "src/b.h": "int b();\n"},
             1, "style: 1 passed, 1 failed"),
            ("node_modules and build left out", {"src/a.h": "int a();\n",
                                                 "tests/browser/node_modules/x.h": "int   x;\n",
                                                 "tests/build-x/y.cpp": "int   y;\n"},
             0, "style: 1 passed, 0 failed"),
            ("nothing to check", {"src/readme.txt": "no sources\n"},
             1, "style: 0 passed, 1 failed"),
        ]
        for name, sources, status, summary in cases:
            with self.subTest(name):
                result = self.style(sources)
                self.assertEqual(result.returncode, status, result.stdout)
                self.assertIn(summary, result.stdout)


if __name__ == "__main__":
    unittest.main()
