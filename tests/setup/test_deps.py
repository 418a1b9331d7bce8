"""tools/deps.sh: the two install sets, and how a normal user, root and a machine without sudo
or Node.js 20 get what is missing. Everything runs against stand-ins: nothing is installed."""
import os
import re
import unittest

from scratch import REPO, Scratch

FILES = ["tools/deps.sh", "tools/packages/run.txt", "tools/packages/test.txt"]
NPM_FOLDERS = ["stand", "web", "tests/browser"]


def listed(name):
    """Package names of a list file, read the way a person would read it."""
    with open(os.path.join(REPO, "tools/packages", name)) as f:
        return [line.split("#")[0].strip() for line in f if line.split("#")[0].strip()]


RUN = listed("run.txt")
TEST = listed("test.txt")


class Machine:
    """A scratch checkout with every npm folder's lock file and no node_modules yet."""

    def __init__(self, stubs=None):
        self.scratch = Scratch(FILES, **({"stubs": stubs} if stubs is not None else {}))
        for folder in NPM_FOLDERS:
            self.scratch.write(f"{folder}/package-lock.json", "{}\n")
        self.scratch.give_to_user()

    def deps(self, *args, installed=(), node="v20.11.1", as_user=True, **env):
        env = {"STUB_INSTALLED": " ".join(installed), "STUB_NODE_VERSION": node, **env}
        return self.scratch.run(["tools/deps.sh", *args], env=env, as_user=as_user)


class SetsTest(unittest.TestCase):
    def setUp(self):
        self.machine = Machine()
        self.addCleanup(self.machine.scratch.remove)

    def would_install(self, out, which):
        match = re.search(rf"^deps: would install for {which}: (.*)$", out, re.M)
        self.assertIsNotNone(match, out)
        return match.group(1).split()

    def test_a_bare_machine_gets_each_set_and_nothing_is_installed(self):
        run_only = self.machine.deps("--dry-run")
        self.assertEqual(run_only.returncode, 0, run_only.stderr)
        self.assertEqual(self.would_install(run_only.stdout, "building and running"), RUN)
        self.assertNotIn("for testing", run_only.stdout)
        self.assertIn("deps: would run npm ci in: stand web\n", run_only.stdout)

        with_tests = self.machine.deps("--dry-run", "--test")
        self.assertEqual(with_tests.returncode, 0, with_tests.stderr)
        self.assertEqual(self.would_install(with_tests.stdout, "building and running"), RUN)
        self.assertEqual(self.would_install(with_tests.stdout, "testing"), TEST)
        self.assertIn("deps: would run npm ci in: stand web tests/browser\n", with_tests.stdout)
        self.assertEqual(self.machine.scratch.calls(), [])

    def test_the_sets_hold_what_each_command_needs_and_nothing_twice(self):
        self.assertFalse(set(RUN) & set(TEST))
        for needed in ("libwebkit2gtk-4.1-dev", "libgtk-3-dev", "brotli", "cmake", "python3",
                       "libayatana-appindicator3-1"):
            self.assertIn(needed, RUN)
        for needed in ("clang-format", "libclang-rt-14-dev", "libgtest-dev", "chromium", "xvfb",
                       "lintian"):
            self.assertIn(needed, TEST)
        # Test tools never reach a user who only starts the program; unused packages are gone.
        for absent in ("chromium", "xvfb", "clang", "libgtest-dev", "imagemagick", "dbus-x11",
                       "xauth", "libayatana-appindicator3-dev"):
            self.assertNotIn(absent, RUN)
        for absent in ("dbus-x11", "xauth", "libayatana-appindicator3-dev"):
            self.assertNotIn(absent, TEST)

    def test_only_what_is_missing_is_named(self):
        out = self.machine.deps("--dry-run", "--test", installed=RUN[1:] + TEST[:-1]).stdout
        self.assertEqual(self.would_install(out, "building and running"), RUN[:1])
        self.assertEqual(self.would_install(out, "testing"), TEST[-1:])
        out = self.machine.deps("--dry-run", "--test", installed=RUN + TEST).stdout
        self.assertEqual(self.would_install(out, "building and running"), ["nothing"])
        self.assertEqual(self.would_install(out, "testing"), ["nothing"])


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.machine = Machine()
        self.addCleanup(self.machine.scratch.remove)

    def test_a_normal_user_with_sudo_sees_the_command_and_gets_the_packages(self):
        result = self.machine.deps(installed=RUN[2:])
        self.assertEqual(result.returncode, 0, result.stderr)
        install = f"apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends " \
                  f"{RUN[0]} {RUN[1]}"
        self.assertIn(f"deps: installing for building and running: {RUN[0]} {RUN[1]}\n",
                      result.stdout)
        self.assertIn(f"deps: running: sudo {install}\n", result.stdout)
        self.assertEqual(self.machine.scratch.calls(), [
            "sudo apt-get -o DPkg::Lock::Timeout=600 update -qq",
            "apt-get -o DPkg::Lock::Timeout=600 update -qq",
            f"sudo {install}",
            install,
            "npm ci --no-audit --no-fund --loglevel=error in stand",
            "npm ci --no-audit --no-fund --loglevel=error in web",
        ])
        # npm ran as the user; a second run finds everything in place and does nothing.
        again = self.machine.deps(installed=RUN)
        self.assertEqual((again.returncode, again.stdout), (0, ""), again.stderr)
        self.assertEqual(len(self.machine.scratch.calls()), 6)

    def test_test_packages_are_installed_only_for_testing(self):
        result = self.machine.deps("--test", installed=RUN + TEST[1:])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"deps: installing for testing: {TEST[0]}\n", result.stdout)
        self.assertNotIn("for building and running", result.stdout)
        self.assertIn(f"sudo apt-get -o DPkg::Lock::Timeout=600 install -y "
                      f"--no-install-recommends {TEST[0]}", self.machine.scratch.calls())
        self.assertIn("npm ci --no-audit --no-fund --loglevel=error in browser",
                      self.machine.scratch.calls())

    def test_without_sudo_or_when_sudo_fails_the_line_for_root_is_printed(self):
        cases = {
            "no sudo": Machine(stubs=["dpkg-query", "apt-get", "node", "npm"]),
            "sudo refused": self.machine,
        }
        for name, machine in cases.items():
            with self.subTest(name):
                if machine is not self.machine:
                    self.addCleanup(machine.scratch.remove)
                result = machine.deps(installed=RUN[1:], STUB_SUDO_FAILS="1")
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"\n  apt-get install --no-install-recommends {RUN[0]}\n",
                              result.stderr)
                calls = machine.scratch.calls()
                self.assertFalse([c for c in calls if c.startswith(("apt-get", "npm"))], calls)

    @unittest.skipUnless(os.getuid() == 0, "needs root")
    def test_root_installs_directly(self):
        result = self.machine.deps(installed=RUN[1:], as_user=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        calls = self.machine.scratch.calls()
        self.assertEqual(calls[:2], [
            "apt-get -o DPkg::Lock::Timeout=600 update -qq",
            f"apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends {RUN[0]}",
        ])
        self.assertFalse([c for c in calls if c.startswith("sudo")])

    @unittest.skipUnless(os.getuid() == 0, "needs a folder that belongs to another user")
    def test_folders_left_by_root_are_named_with_the_command_that_gives_them_back(self):
        os.makedirs(os.path.join(self.machine.scratch.repo, "build"))  # made by root
        result = self.machine.deps(installed=RUN)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("deps: take them back with: sudo chown -R nobody: build\n", result.stderr)
        self.assertEqual(self.machine.scratch.calls(), [])


class NodeTest(unittest.TestCase):
    def test_node_older_than_20_or_missing_or_without_npm_stops_with_what_to_install(self):
        cases = [
            ("missing", "", True, "found: node missing, npm"),
            ("Debian 12's", "v18.19.0", True, "found: node v18.19.0, npm"),
            ("no npm", "v20.11.1", False, "npm missing."),
        ]
        for name, version, with_npm, found in cases:
            with self.subTest(name):
                stubs = ["dpkg-query", "apt-get", "sudo", "node"] + (["npm"] if with_npm else [])
                machine = Machine(stubs=stubs)
                self.addCleanup(machine.scratch.remove)
                result = machine.deps("--test", node=version)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn("Node.js 20 or newer with npm is needed", result.stderr)
                self.assertIn(found, result.stderr)
                self.assertEqual(machine.scratch.calls(), [])

    def test_newer_node_passes(self):
        machine = Machine()
        self.addCleanup(machine.scratch.remove)
        result = machine.deps("--dry-run", node="v22.3.0")
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
