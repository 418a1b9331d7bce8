"""Orca as a guest on the machine: the tests' screen reader runs beside any other Orca of the same
user without seeing or ending it, and a start that fails says why and leaves nothing running."""
import os
import subprocess
import tempfile
import textwrap
import unittest

from harness import HeadlessDesktop
from orca_reader import Orca
from processes import alive, end_process

# Stand-ins for Orca's own script: one that gives up at once, one that never gets ready and
# has started a helper of its own meanwhile, as Orca starts speech-dispatcher.
FAILING_STARTS = [
    ("gives up", """
        print("Cannot connect to the accessibility bus", flush=True)
        raise SystemExit(3)
     """, "ended with status 3", "Cannot connect to the accessibility bus"),
    ("hangs", """
        import subprocess, time
        subprocess.Popen(["sleep", "600"])
        print("waiting for the registry", flush=True)
        time.sleep(600)
     """, "timed out", "waiting for the registry"),
]


class OrcaReaderTest(unittest.TestCase):
    def setUp(self):
        self.scratch = self.enterContext(tempfile.TemporaryDirectory(prefix="zelvora-orca-"))

    def another_orca(self):
        """A process named `orca` of this user, outside every test desktop: the user's own
        screen reader, as far as Orca can tell."""
        program = os.path.join(self.scratch, "orca")
        os.symlink("/bin/sleep", program)
        other = subprocess.Popen([program, "infinity"], stdin=subprocess.DEVNULL)
        self.addCleanup(end_process, other)
        return other

    def test_it_starts_and_stops_beside_another_orca_and_leaves_that_one_running(self):
        other = self.another_orca()
        with HeadlessDesktop(accessibility=True) as desktop:
            with Orca(desktop) as orca:
                self.assertTrue(alive(other.pid))
                self.assertTrue(orca.spoken(), "Orca said nothing on starting")
            self.assertEqual(desktop.stop(), [], "left behind by Orca")
        self.assertTrue(alive(other.pid))

    def test_a_start_that_fails_says_why_and_leaves_nothing_running(self):
        for name, script, failure, output in FAILING_STARTS:
            with self.subTest(name), HeadlessDesktop(window_manager=False) as desktop:
                program = os.path.join(self.scratch, f"{name}.py")
                with open(program, "w") as f:
                    f.write(textwrap.dedent(script))
                with self.assertRaises(AssertionError) as raised:
                    Orca(desktop, program=program, start_limit=3).start()
                self.assertIn(failure, str(raised.exception))
                self.assertIn(output, str(raised.exception))
                self.assertEqual(desktop.stop(), [], "left behind by a failed start")


if __name__ == "__main__":
    unittest.main()
