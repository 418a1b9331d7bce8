"""The installed package: its files where a desktop looks for them, and the installed program
starting in a desktop session. Run by tests/layers/70-packaging.sh, which builds the package and
unpacks it into a scratch root given as ZELVORA_INSTALLED_ROOT; skipped without it."""
import configparser
import os
import subprocess
import unittest

from harness import HeadlessDesktop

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


if __name__ == "__main__":
    unittest.main()
