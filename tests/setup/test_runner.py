"""The test runner's own safety: a time limit per layer, the fixed-ports lock that never waits
for itself, and the style layer working from a copy without git."""
import os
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


class LayerTimeLimitTest(unittest.TestCase):
    def test_a_hung_layer_fails_by_name_with_what_it_started_and_the_run_goes_on(self):
        scratch = Scratch(["tools/run-layers.sh"], stubs=())
        self.addCleanup(scratch.remove)
        pid_file = os.path.join(scratch.root, "child.pid")
        scratch.write("layers/10-hangs.sh",
                      f"echo started; sleep 300 & echo $! >{pid_file}; wait\n")
        scratch.write("layers/20-counts.sh", 'echo "counts: 3 passed, 0 failed"\n')
        scratch.write("layers/30-fails-silently.sh", "exit 3\n")
        layers = [os.path.join(scratch.repo, "layers", n)
                  for n in ("10-hangs.sh", "20-counts.sh", "30-fails-silently.sh")]
        result = scratch.run(["tools/run-layers.sh", *layers], as_user=False, env={
            "ZELVORA_LAYER_TIME_LIMIT": "2",
            "ZELVORA_TEST_LOG_DIR": os.path.join(scratch.root, "logs")})
        out = result.stdout
        self.assertEqual(result.returncode, 1, out)
        self.assertIn("=== 10-hangs: stopped after the time limit of 2 s\n", out)
        self.assertRegex(out, r"=== 10-hangs: 0 passed, 1 failed \(\d+ s\)\n")
        self.assertRegex(out, r"=== 20-counts: 3 passed, 0 failed")
        self.assertRegex(out, r"=== 30-fails-silently: 0 passed, 1 failed")
        self.assertTrue(out.endswith("\n3 passed, 2 failed\n"), out)
        with open(pid_file) as f:
            child = int(f.read())
        self.assertFalse(alive(child), "the hung layer's own child outlived it")
        with open(os.path.join(scratch.root, "logs", "10-hangs.log")) as f:
            self.assertEqual(f.read(), "started\n")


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
