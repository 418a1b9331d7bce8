"""The tray icon in a real tray host that nobody here wrote: Debian's xfce4-panel with its
status-tray plugin, under X11 (harness.py, panel=True).

The panel draws the menu itself from what the program exports, in a popup of its own just below
the icon; the test clicks where the panel shows things, as a user would. The menu's two texts were
checked by eye on a screenshot once; the stand-in watcher tests read them over the bus.
"""
import os
import subprocess
import tempfile
import unittest

from harness import HeadlessDesktop, wait_until
from support import TITLE, wait_for_state

# The panel's menus in its default theme, measured: items 24 px tall, 10 px of border and padding.
MENU_ITEM_HEIGHT = 24
MENU_FRAME = 10


class XfcePanelTest(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(HeadlessDesktop(panel=True))
        self.tray = self.desktop.visible_windows_of_class("wrapper")[0]
        self.empty_tray = self.tray_pixels()

    def tray_pixels(self):
        """The tray plugin's area of the screen, as raw pixels."""
        x, y, width, height = self.desktop.window_geometry(self.tray)
        with tempfile.TemporaryDirectory() as folder:
            shot = os.path.join(folder, "screen.png")
            self.desktop.screenshot(shot)
            return subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}",
                                   "rgb:-"], capture_output=True, check=True).stdout

    def panel_items(self):
        """What the panel's own StatusNotifierWatcher lists as registered."""
        out = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
             "--object-path", "/StatusNotifierWatcher", "--method",
             "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
             "RegisteredStatusNotifierItems"], env=self.desktop.env, capture_output=True,
            text=True, check=True).stdout
        return out.strip() not in ("(<@as []>,)", "(<[]>,)")

    def menu_popup(self):
        """The panel's popup menu below the tray, once it shows; its geometry."""
        _, tray_y, _, tray_height = self.desktop.window_geometry(self.tray)
        def find():
            for window in self.desktop.visible_windows_of_class("wrapper"):
                geometry = self.desktop.window_geometry(window)
                if geometry[1] >= tray_y + tray_height and geometry[3] > 10:
                    return geometry
            return None
        return wait_until(find, what="the tray menu")

    def choose(self, item_index):
        """Opens the menu with a click on the icon and clicks item `item_index` (0 first)."""
        x, y, _, height = self.desktop.window_geometry(self.tray)
        self.desktop.click_at(x + 8, y + height // 2)
        menu_x, menu_y, menu_width, menu_height = self.menu_popup()
        self.assertEqual(round((menu_height - MENU_FRAME) / MENU_ITEM_HEIGHT), 2,
                         f"a menu {menu_height} px tall holds other than two items")
        self.desktop.click_at(menu_x + menu_width // 2,
                              menu_y + menu_height * (2 * item_index + 1) // 4)

    def test_the_icon_shows_in_the_panel_and_its_menu_opens_and_quits(self):
        app = self.desktop.launch()
        window = self.desktop.wait_for_window(TITLE, app=app)
        try:
            wait_until(self.panel_items, timeout=60, what="the item registered with the panel")
        except AssertionError as error:
            state = "running" if app.running() else f"ended with {app.process.returncode}"
            raise AssertionError(f"{error}; the program is {state}, the panel is "
                                 f"{self.desktop.service_state('xfce4-panel')}; stderr:\n"
                                 f"{app.stderr()}") from None
        wait_until(lambda: self.tray_pixels() != self.empty_tray, what="the icon in the panel")
        folders = [name for name in os.listdir(self.desktop.env["XDG_RUNTIME_DIR"])
                   if name.startswith("zelvora-tray-")]
        self.assertEqual(len(folders), 1)

        # With the panel drawing the icon, closing hides; "Открыть Zelvora" brings it back.
        self.desktop.close_window(TITLE)
        wait_for_state(self.desktop, window, "hidden", app)
        self.choose(0)
        wait_for_state(self.desktop, window, "shown", app)

        # "Выход" ends the program; its icon and icon folder go with it.
        self.choose(1)
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())
        self.assertFalse(os.path.exists(os.path.join(self.desktop.env["XDG_RUNTIME_DIR"],
                                                     folders[0])))
        wait_until(lambda: not self.panel_items(), what="the item to leave the panel")


if __name__ == "__main__":
    unittest.main()
