"""The installed package: its files where a desktop looks for them, and the installed program
starting in a desktop session. Run by tests/layers/70-packaging.sh, which builds the package and
unpacks it into a scratch root given as ZELVORA_INSTALLED_ROOT; skipped without it."""
import configparser
import os
import signal
import subprocess
import unittest

from harness import HeadlessDesktop, wait_until

ROOT = os.environ.get("ZELVORA_INSTALLED_ROOT")
APP_ID = "ru.zelvora.desktop"


def desktop_entry():
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(ROOT, "usr/share/applications", APP_ID + ".desktop"), encoding="utf-8")
    return entry["Desktop Entry"]


@unittest.skipUnless(ROOT, "needs an unpacked package (ZELVORA_INSTALLED_ROOT)")
class InstalledPackageTest(unittest.TestCase):
    def test_entry_points_at_installed_program_and_icons(self):
        entry = desktop_entry()
        self.assertTrue(os.access(os.path.join(ROOT, "usr/bin", entry["Exec"]), os.X_OK))
        self.assertTrue(os.path.isfile(os.path.join(ROOT, "usr/share/metainfo",
                                                    APP_ID + ".metainfo.xml")))
        for size in ("32x32", "128x128", "256x256"):
            icon = os.path.join(ROOT, "usr/share/icons/hicolor", size, "apps",
                                entry["Icon"] + ".png")
            with open(icon, "rb") as f:
                header = f.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n", icon)
            width = int.from_bytes(header[16:20], "big")
            self.assertEqual(f"{width}x{width}", size, icon)

    def test_installed_program_opens_its_window_with_the_entry_s_class(self):
        # No stand is running: the window still opens, titled "Zelvora".
        with HeadlessDesktop() as desktop:
            app = desktop.launch(program=os.path.join(ROOT, "usr/bin/zelvora"))
            window = desktop.wait_for_window("Zelvora", app=app)
            wm_class = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"], env=desktop.env,
                                      capture_output=True, text=True, check=True).stdout
            # WM_CLASS(STRING) = "instance", "class"
            window_class = wm_class.split("=", 1)[1].split(",")[1].strip().strip('"')
            self.assertEqual(window_class, desktop_entry()["StartupWMClass"])
            self.assertTrue(app.running(), app.stderr())
            app.kill()

    def test_the_desktop_s_launcher_starts_the_installed_program_from_its_entry(self):
        # As a desktop would: `gio launch` reads the installed entry and runs its Exec line, which
        # finds the program on PATH; the program then owns a window titled "Zelvora".
        entry = os.path.join(ROOT, "usr/share/applications", APP_ID + ".desktop")
        with HeadlessDesktop() as desktop:
            env = dict(desktop.env)
            env["PATH"] = os.path.join(ROOT, "usr/bin") + os.pathsep + env["PATH"]
            env["XDG_DATA_DIRS"] = os.path.join(ROOT, "usr/share") + os.pathsep + "/usr/share"
            # The program inherits the launcher's output: a file, not a pipe that stays open.
            errors = os.path.join(desktop.root, "gio-launch.err")
            with open(errors, "w") as err:
                launcher = subprocess.run(["gio", "launch", entry], env=env, timeout=60,
                                          stdin=subprocess.DEVNULL, stdout=err, stderr=err)
            with open(errors) as err:
                self.assertEqual(launcher.returncode, 0, err.read())
            window = desktop.wait_for_window("Zelvora")
            pid = int(subprocess.run(["xprop", "-id", str(window), "_NET_WM_PID"],
                                     env=desktop.env, capture_output=True, text=True,
                                     check=True).stdout.split("=")[1])
            self.assertEqual(os.readlink(f"/proc/{pid}/exe"),
                             os.path.realpath(os.path.join(ROOT, "usr/bin/zelvora")))
            # SIGTERM ends the program the orderly way; the desktop then finds nothing left.
            os.kill(pid, signal.SIGTERM)
            wait_until(lambda: not os.path.exists(f"/proc/{pid}/exe"), timeout=30,
                       what="the launched program to end")


if __name__ == "__main__":
    unittest.main()
