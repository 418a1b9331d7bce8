"""The executable loads the rest of the program (its library, linked against WebKit) only once it
owns the single-instance name: a second copy hands off without it, and a copy that goes on without
a loadable library ends with a clear message and status 101.
"""
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import HeadlessDesktop, build_dir, program_path
from sni_watcher import StandInWatcher
from support import TITLE, wait_for_state, wait_until_shown_and_focused

LIBRARY = "libzelvora-program.so"


def some_other_library():
    """A real shared library without the program's entry."""
    return sorted(glob.glob("/usr/lib/*/libz.so.1") + glob.glob("/lib/*/libz.so.1"))[0]


class ProgramLibraryTest(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(HeadlessDesktop())

    def executable_alone(self, library=None):
        """A copy of the executable in a folder of its own, with `library` (a path to copy or
        bytes to write) as its program library, or none."""
        folder = tempfile.mkdtemp(dir=self.desktop.root)
        executable = os.path.join(folder, "zelvora")
        shutil.copy(program_path(), executable)
        if isinstance(library, bytes):
            with open(os.path.join(folder, LIBRARY), "wb") as f:
                f.write(library)
        elif library:
            shutil.copy(library, os.path.join(folder, LIBRARY))
        return executable, os.path.join(folder, LIBRARY)

    def test_a_missing_or_broken_library_ends_start_up_with_a_message_and_101(self):
        cases = [
            ("missing", None, "the program library libzelvora-program.so is missing; "
                              "looked for it at {path}, "),
            ("not a library", b"\x7fELF but not really",
             "cannot load the program library {path}: "),
            ("without the entry", some_other_library(),
             "the program library {path} is broken or from another build: "),
        ]
        for name, library, message in cases:
            with self.subTest(name):
                executable, path = self.executable_alone(library)
                app = self.desktop.launch(program=executable)
                self.assertEqual(app.wait(timeout=30), 101, app.stderr())
                self.assertIn("zelvora: fatal: " + message.format(path=path), app.stderr())
                self.assertEqual(self.desktop.visible_windows(f"^{TITLE}$"), [])

    def test_a_gdk_without_its_calls_ends_start_up_before_the_display_with_101(self):
        folder = tempfile.mkdtemp(dir=self.desktop.root)
        shutil.copy(some_other_library(), os.path.join(folder, "libgdk-3.so.0"))
        app = self.desktop.launch(env={"LD_LIBRARY_PATH": folder})
        self.assertEqual(app.wait(timeout=30), 101, app.stderr())
        self.assertIn("zelvora: fatal: cannot load GDK (libgdk-3.so.0): its calls are missing",
                      app.stderr())

    def test_a_second_copy_hands_off_without_loading_the_library(self):
        # A tray host, so that closing the window hides it instead of ending the program.
        watcher = self.enterContext(StandInWatcher(self.desktop))
        owner = self.desktop.launch()
        self.addCleanup(watcher.registered_item(owner).close)
        window = self.desktop.wait_for_window(TITLE, app=owner)
        self.desktop.close_window(TITLE)
        wait_for_state(self.desktop, window, "hidden", owner)

        executable, _ = self.executable_alone(library=None)
        second = self.desktop.launch(["--extra"], program=executable)
        self.assertEqual(second.wait(timeout=30), 0, second.stderr())
        self.assertEqual(second.stderr(), "")
        wait_until_shown_and_focused(self.desktop, window)


class ProgramLibraryExportsTest(unittest.TestCase):
    def test_the_library_exports_its_entry_only(self):
        # Whatever else it held would be bound in place of the same names of libraries loaded
        # after it, since it is loaded into the global scope.
        listing = subprocess.run(["nm", "-D", "--defined-only", os.path.join(build_dir(), LIBRARY)],
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual([line.split()[-1] for line in listing.splitlines() if line.strip()],
                         ["zelvora_program_main_v1"])


if __name__ == "__main__":
    unittest.main()
