"""The window's everyday tools on the real program in a real window: its keys (find, zoom,
reload, back, print, full screen, close, quit), the find bar, spell checking, the context menu,
links opened in the desktop's browser, the window's notices and its size on a small screen.

The program opens a fixture page (fixtures/window_pages.py) through the start-page host; the page
and its cross-origin frame report every load, and the frame its width, to their own server. Keys
are pressed with xdotool into the focused window. The context menus are read through
zelvora_menu_probe_host, the same program printing each menu it would show.
"""
import contextlib
import os
import re
import subprocess
import tempfile
import unittest

from fixtures.window_pages import (AWAY_PATH, DOWNLOAD_NAME, FRAME_PATH, SPOTS, TOP_PATH, WORD,
                                  window_pages)
from harness import HeadlessDesktop, build_dir, wait_until
from screen_reader import ScreenReader
from sni_watcher import StandInWatcher
from support import OPEN, TITLE, start_page_host, wait_for_state, wait_until_shown_and_focused

ZOOM_FILE = os.path.join("ru.zelvora.desktop", "zoom-level")
# The key the integration script keeps for its panel: the program leaves it to the page.
PAGE_KEY = "ctrl+shift+l"
PRINT_DIALOG = "Печать"
SAVE_DIALOG = "Сохранить файл"


def russian_session(desktop):
    """The environment of a Russian session, its locale built into the desktop's own folder."""
    folder = os.path.join(desktop.root, "locale")
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(folder, "ru_RU.UTF-8")],
                   capture_output=True)
    if not os.path.isdir(os.path.join(folder, "ru_RU.UTF-8")):
        raise AssertionError("localedef could not build ru_RU.UTF-8")
    return {"LANG": "ru_RU.UTF-8", "LC_ALL": None, "LOCPATH": folder}


class StandInBrowser:
    """The desktop's default browser for web addresses (a desktop entry named in mimeapps.list),
    which writes down each address it is given and ends."""

    def __init__(self, desktop):
        self.record = os.path.join(desktop.root, "browser-record")
        program = os.path.join(desktop.root, "stand-in-browser")
        with open(program, "w") as script:
            script.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.record}"\n')
        os.chmod(program, 0o755)
        applications = os.path.join(desktop.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "stand-in-browser.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Stand-in browser\n"
                        f"Exec={program} %u\n"
                        "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
        os.makedirs(desktop.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(desktop.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\n"
                           "x-scheme-handler/http=stand-in-browser.desktop\n"
                           "x-scheme-handler/https=stand-in-browser.desktop\n")

    def addresses(self):
        try:
            with open(self.record) as record:
                return record.read().splitlines()
        except FileNotFoundError:
            return []


class WindowToolsCase(unittest.TestCase):
    desktop_options = {}

    def setUp(self):
        self.pages = window_pages()
        self.addCleanup(self.pages.close)
        self.desktop = self.enterContext(HeadlessDesktop(**self.desktop_options))
        script = tempfile.NamedTemporaryFile("w", suffix=".js", delete=False)
        script.write("'use strict';\n")
        script.close()
        self.script = script.name
        self.addCleanup(os.unlink, script.name)
        self.top_url = f"http://127.0.0.1:{self.pages.top.server_port}{TOP_PATH}"

    def launch(self, program=None, env=None):
        """Starts the program on the fixture page; returns it once the frame has loaded."""
        frames = self.frame_reports()
        app = self.desktop.launch([self.top_url, self.script], program=program or start_page_host(),
                                  env=env)
        self.window = self.desktop.wait_for_window(TITLE, app=app)
        self.pages.wait_for(lambda reports, _: self.frame_reports() > frames,
                            what="the frame's report")
        return app

    def frame_reports(self):
        return sum(1 for what, _ in self.pages.reports if what == "frame")

    def loads(self, path):
        return sum(1 for _, requested, _ in self.pages.requests if requested == path)

    def wait_for_loads(self, path, count):
        self.pages.wait_for(lambda reports, requests: self.loads(path) >= count,
                            what=f"{count} loads of {path}")

    def press(self, *keys):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(self.window)],
                       env=self.desktop.env, check=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=self.desktop.env,
                       check=True)

    def frame_widths(self):
        return [data["width"] for what, data in self.pages.reports
                if what in ("frame", "frame-width")]

    def wait_for_frame_width(self, accept, what):
        return self.pages.wait_for(
            lambda reports, _: accept(self.frame_widths()[-1]) and self.frame_widths()[-1],
            what=what)

    def page_keys(self):
        return [data["key"] for what, data in self.pages.reports if what == "key"]

    def click(self, spot, *buttons, repeat=1):
        """Clicks at a spot of the page (SPOTS) with each button given, in turn, `repeat`
        times each (2: a double click)."""
        x, y = SPOTS[spot]
        clicks = [arg for button in buttons for arg in ("click", "--repeat", str(repeat), button)]
        subprocess.run(["xdotool", "mousemove", "--window", str(self.window), str(x), str(y),
                        *clicks], env=self.desktop.env, check=True)

    def count(self, what):
        return sum(1 for name, _ in self.pages.reports if name == what)

    def wait_for_count(self, what, count):
        self.pages.wait_for(lambda reports, _: self.count(what) >= count,
                            what=f"{count} reports {what}")

    def full_screen(self):
        state = subprocess.run(["xprop", "-id", str(self.window), "_NET_WM_STATE"],
                               env=self.desktop.env, capture_output=True, text=True).stdout
        return "_NET_WM_STATE_FULLSCREEN" in state


class KeysTest(WindowToolsCase):
    def test_zoom_keys_and_the_wheel_zoom_the_frame_and_the_level_survives_a_restart(self):
        app = self.launch()
        normal = self.frame_widths()[-1]
        self.press("ctrl+equal")
        larger = self.wait_for_frame_width(lambda width: width < normal, "the frame zoomed in")
        self.press("ctrl+0")
        self.wait_for_frame_width(lambda width: width == normal, "the zoom reset")
        self.press("ctrl+plus")
        self.assertEqual(self.wait_for_frame_width(lambda width: width < normal, "zoomed in"),
                         larger)
        self.press("ctrl+minus", "ctrl+minus")
        smaller = self.wait_for_frame_width(lambda width: width > normal, "the frame zoomed out")
        # Ctrl and the wheel: one notch up is one step in.
        subprocess.run(["xdotool", "keydown", "ctrl", "click", "4", "keyup", "ctrl"],
                       env=self.desktop.env, check=True)
        self.wait_for_frame_width(lambda width: width == normal, "the wheel's zoom step")
        self.press("ctrl+minus")
        self.wait_for_frame_width(lambda width: width == smaller, "zoomed out again")

        # Ctrl+Q quits at once, and the next start opens at the level left.
        self.press("ctrl+q")
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())
        with open(os.path.join(self.desktop.env["XDG_DATA_HOME"], ZOOM_FILE)) as state:
            self.assertEqual(state.read(), "0.90")
        app = self.launch()
        self.assertEqual(self.frame_widths()[-1], smaller)
        self.press("ctrl+q")
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())

    def test_a_bad_zoom_state_opens_at_the_normal_size(self):
        app = self.launch()
        normal = self.frame_widths()[-1]
        self.press("ctrl+q")
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())
        with open(os.path.join(self.desktop.env["XDG_DATA_HOME"], ZOOM_FILE), "w") as state:
            state.write("12 parsecs")
        app = self.launch()
        self.assertEqual(self.frame_widths()[-1], normal)
        app.kill()

    def test_reload_keys_reload_the_page_and_its_frame_and_no_taken_key_reaches_the_page(self):
        app = self.launch()
        for count, key in enumerate(("F5", "ctrl+r", "ctrl+shift+r"), start=2):
            with self.subTest(key):
                self.press(key)
                self.wait_for_loads(TOP_PATH, count)
                self.wait_for_loads(FRAME_PATH, count)
        # Keys the program takes without reloading, then one it leaves to the page: once that
        # one has arrived, none of the others came before it.
        self.press("ctrl+equal", "ctrl+0", PAGE_KEY)
        self.pages.wait_for(lambda reports, _: self.page_keys(), what="the page's own key")
        self.assertEqual(self.page_keys(), ["L"])
        app.kill()


class CloseKeysTest(WindowToolsCase):
    def test_ctrl_w_hides_the_window_while_the_tray_shows_it(self):
        watcher = self.enterContext(StandInWatcher(self.desktop))
        app = self.launch()
        item = watcher.registered_item(app)
        self.addCleanup(item.close)
        self.press("ctrl+w")
        wait_for_state(self.desktop, self.window, "hidden", app)
        self.assertTrue(app.running())
        item.click(OPEN)
        wait_until_shown_and_focused(self.desktop, self.window)
        self.press("ctrl+q")
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())

    def test_ctrl_w_ends_the_program_without_a_tray(self):
        app = self.desktop.launch(program=os.path.join(build_dir(), "tests",
                                                       "zelvora_without_tray"))
        self.window = self.desktop.wait_for_window(TITLE, app=app)
        self.press("ctrl+w")
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())


class LinksTest(WindowToolsCase):
    def test_links_go_to_the_browser_on_the_users_word_and_back_leads_out_of_another_site(self):
        browser = StandInBrowser(self.desktop)
        app = self.launch(env=russian_session(self.desktop))
        away = f"{self.pages.top_origin}{AWAY_PATH}"
        frames = self.count("frame")
        # The program's own link with a token stays in the program; a middle click, a Ctrl+click
        # and the link menu's first item, "Открыть в браузере", hand the frame's link over.
        self.click("token link", "2")
        self.click("link in the frame", "2")
        wait_until(lambda: browser.addresses() == [away], what="the middle click handed over")
        x, y = SPOTS["link in the frame"]
        subprocess.run(["xdotool", "mousemove", "--window", str(self.window), str(x), str(y),
                        "keydown", "ctrl", "click", "1", "keyup", "ctrl"], env=self.desktop.env,
                       check=True)
        wait_until(lambda: browser.addresses() == [away] * 2, what="the Ctrl+click handed over")
        self.click("link in the frame", "3")
        self.press("Down", "Return")
        wait_until(lambda: browser.addresses() == [away] * 3, what="the menu's item handed over")
        # Meanwhile the agent's page stayed where it was.
        self.assertEqual(self.loads(AWAY_PATH), 0)
        self.assertEqual(self.count("frame"), frames)

        # A plain click takes the frame to the other site; Alt+Left brings the agent back.
        shown = self.count("frame-shown")
        self.click("link in the frame", "1")
        self.wait_for_count("away", 1)
        self.press("alt+Left")
        self.wait_for_count("frame-shown", shown + 1)
        self.assertEqual(browser.addresses(), [away] * 3)
        app.kill()


class PrintAndFullScreenTest(WindowToolsCase):
    def test_ctrl_p_opens_the_print_dialog_and_f11_toggles_full_screen(self):
        app = self.launch(env=russian_session(self.desktop))
        self.press("F11")
        wait_until(self.full_screen, what="full screen")
        self.press("Escape")
        wait_until(lambda: not self.full_screen(), what="full screen left")
        self.press("ctrl+p")
        dialog = wait_until(lambda: self.desktop.visible_windows(f"^{PRINT_DIALOG}$"),
                            timeout=30, what="the print dialog")[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "Escape"],
                       env=self.desktop.env, check=True)
        wait_until(lambda: not self.desktop.visible_windows(f"^{PRINT_DIALOG}$"),
                   what="the print dialog closed")
        app.kill()


class SmallScreenTest(WindowToolsCase):
    desktop_options = {"screen": "1920x1080"}

    def test_at_scale_two_the_window_fits_a_full_hd_screen(self):
        app = self.launch(env={"GDK_SCALE": "2"})

        def fits():
            # xwininfo's absolute place of the window's inside, not xdotool's, which counts the
            # frame twice.
            info = subprocess.run(["xwininfo", "-id", str(self.window)], env=self.desktop.env,
                                  capture_output=True, text=True, check=True).stdout
            values = dict(line.strip().split(":", 1) for line in info.splitlines()
                          if ":" in line and "xwininfo" not in line)
            x, y, width, height = (int(values[key]) for key in (
                "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
            return x >= 0 and y >= 0 and x + width <= 1920 and y + height <= 1080
        wait_until(fits, what="the window within the screen")
        app.kill()


def labels(line):
    """The items of one printed menu: its context and its labels."""
    context, items = line[len("menu "):].split(": ", 1)
    return context, items.split(" | ")


class ContextMenuTest(WindowToolsCase):
    # Where the right click lands, the context the engine reports, and the menu after the
    # spelling suggestions (which are the dictionary's, so only checked for being there).
    MENUS = [
        ("link", "link", ["Открыть в браузере", "-", "Сохранить ссылку как…", "Копировать ссылку"]),
        ("image", "image",
         ["Сохранить изображение как…", "Копировать изображение", "Копировать адрес изображения"]),
        ("page", "document", ["Найти…", "Обновить"]),
        ("page in the frame", "document", ["Найти…", "Обновить"]),
        ("word in the frame", "selection", ["Копировать", "-", "Найти…"]),
        # A right click on a word in a field selects it, for the spelling items. Whether undo
        # and redo can act is known only after the menu is made.
        ("russian field", "editable,selection",
         ["Пропустить слово", "Добавить в словарь", "-", "[Отменить]", "[Повторить]", "-",
          "Вырезать", "Копировать", "Вставить", "Удалить", "-", "Выделить всё"]),
        ("english field", "editable,selection",
         ["Пропустить слово", "Добавить в словарь", "-", "[Отменить]", "[Повторить]", "-",
          "Вырезать", "Копировать", "Вставить", "Удалить", "-", "Выделить всё"]),
        # Nothing to cut, copy or delete in an empty field; paste is the engine's to judge.
        ("empty field", "editable",
         ["[Отменить]", "[Повторить]", "-", "[Вырезать]", "[Копировать]", "Вставить",
          "[Удалить]", "-", "Выделить всё"]),
    ]
    # The typo in each field is a word of that field's language, so its suggestions are too.
    SUGGESTION = {"russian field": re.compile(r"^[а-яё ]+$"),
                  "english field": re.compile(r"^[a-z ]+$")}

    def test_each_menu_holds_only_what_works_all_in_russian_with_spelling_in_both_languages(self):
        app = self.launch(os.path.join(build_dir(), "tests", "zelvora_menu_probe_host"))
        for count, (spot, context, expected) in enumerate(self.MENUS, start=1):
            with self.subTest(spot):
                x, y = SPOTS[spot]
                at = ["xdotool", "mousemove", "--window", str(self.window), str(x), str(y)]
                if context == "selection":  # a double click selects the word first
                    subprocess.run([*at, "click", "--repeat", "2", "1"], env=self.desktop.env,
                                   check=True)
                subprocess.run([*at, "click", "3"], env=self.desktop.env, check=True)
                lines = wait_until(lambda: [line for line in app.stdout().splitlines()
                                            if line.startswith("menu ")][count - 1:],
                                   what=f"the menu on the {spot}")
                seen_context, items = labels(lines[0])
                self.assertEqual(seen_context, context)
                if spot in self.SUGGESTION:
                    suggestions = items[:items.index("-")]
                    self.assertTrue(suggestions, items)
                    for suggestion in suggestions:
                        self.assertRegex(suggestion, self.SUGGESTION[spot])
                    items = items[len(suggestions) + 1:]
                self.assertEqual(items, expected)
        app.kill()


def named(nodes, role, name):
    return [node for node in nodes if node["role"] == role and node["name"] == name]


class FindBarTest(WindowToolsCase):
    desktop_options = {"accessibility": True}

    def tree(self):
        return self.reader.tree(self.app.pid)

    def wait_for_node(self, matches, what, timeout=60):
        return wait_until(lambda: [node for node in self.tree() if matches(node)], timeout=timeout,
                          what=what)

    def test_ctrl_f_counts_a_word_in_the_frame_and_escape_gives_the_page_its_keys_back(self):
        self.desktop.set_accessibility_status(True)
        self.reader = self.enterContext(ScreenReader(self.desktop))
        self.app = self.launch()
        # The user is typing in the page when the search starts.
        x, y = SPOTS["english field"]
        subprocess.run(["xdotool", "mousemove", "--window", str(self.window), str(x + 200),
                        str(y), "click", "1"], env=self.desktop.env, check=True)
        self.press("a")
        self.pages.wait_for(lambda reports, _: self.page_keys(), what="a key in the page")
        self.press("ctrl+f")
        field = self.wait_for_node(
            lambda node: node["role"] == "text" and node["name"] == "Найти на странице"
            and "focused" in node["states"], "the find field focused")
        nodes = self.tree()
        for name in ("Предыдущее совпадение", "Следующее совпадение", "Закрыть поиск"):
            self.assertEqual(len(named(nodes, "push button", name)), 1, name)

        # Case does not matter, and the word is found inside the cross-origin frame.
        subprocess.run(["xdotool", "type", WORD.upper()], env=self.desktop.env, check=True)
        self.wait_for_node(lambda node: node["name"] == "1 из 3", "the first of three matches")
        self.press("Return")
        self.wait_for_node(lambda node: node["name"] == "2 из 3", "the second match")
        self.press("shift+Return", "shift+Return")
        self.wait_for_node(lambda node: node["name"] == "3 из 3", "back past the first")
        self.press("ctrl+f")  # selects the text in the field, which the next one replaces
        subprocess.run(["xdotool", "type", "haystack"], env=self.desktop.env, check=True)
        self.wait_for_node(lambda node: node["name"] == "не найдено", "nothing found")

        subprocess.run(["xdotool", "key", "Escape"], env=self.desktop.env, check=True)
        self.wait_for_node(lambda node: node["path"] == field[0]["path"]
                           and "showing" not in node["states"], "the find bar closed")
        # The page has the keys again.
        subprocess.run(["xdotool", "type", "x"], env=self.desktop.env, check=True)
        self.pages.wait_for(lambda reports, _: "x" in self.page_keys(), what="the key in the page")
        self.assertEqual(self.page_keys(), ["a", "x"])
        self.app.kill()

    def start_reading(self, env=None):
        self.desktop.set_accessibility_status(True)
        self.reader = self.enterContext(ScreenReader(self.desktop))
        self.app = self.launch(env=env)

    def test_the_bar_starts_from_the_selection_and_gives_the_keys_back_when_it_came_first(self):
        self.start_reading()
        self.press("ctrl+f")  # the first key since the start
        self.wait_for_node(lambda node: node["name"] == "Найти на странице"
                           and "focused" in node["states"], "the find field focused")
        self.press("Escape")
        # The engine takes the first key after the focus came back to a page that has had none
        # yet; the keys after it are the page's.
        self.press("x", "y")
        self.pages.wait_for(lambda reports, _: "y" in self.page_keys(), what="the keys in the page")

        # A word selected in the frame is what the bar looks for; F3 and Ctrl+G step on.
        # A double click under load is now and then taken as two single ones, which select
        # nothing: the word is selected again until the bar opens on it.
        for attempt in range(3):
            self.click("word in the frame", "1", repeat=2)
            self.press("ctrl+f")
            try:
                self.wait_for_node(lambda node: node["name"] == "Найти на странице"
                                   and node["text"] == "Needle", "the selection in the field",
                                   timeout=15)
                break
            except AssertionError:
                if attempt == 2:
                    raise
                self.press("Escape")
        self.wait_for_node(lambda node: node["name"] == "1 из 3", "the selected match")
        self.press("F3")
        self.wait_for_node(lambda node: node["name"] == "2 из 3", "F3's step")
        self.press("ctrl+g")
        self.wait_for_node(lambda node: node["name"] == "3 из 3", "Ctrl+G's step")
        self.press("shift+F3")
        self.wait_for_node(lambda node: node["name"] == "2 из 3", "Shift+F3's step")
        self.app.kill()

    def test_the_window_tells_the_zoom_level_and_a_saved_download(self):
        self.start_reading()
        self.press("ctrl+equal")
        self.wait_for_node(lambda node: node["role"] == "notification"
                           and node["name"] == "110 %", "the zoom level told")
        self.press("ctrl+0")
        self.wait_for_node(lambda node: node["role"] == "notification"
                           and node["name"] == "100 %", "the zoom level told again")

        self.click("download link", "1")
        dialog = wait_until(lambda: self.desktop.visible_windows(f"^{SAVE_DIALOG}$"), timeout=30,
                            what="the save dialog")[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", str(dialog), "key", "Return"],
                       env=self.desktop.env, check=True)
        self.wait_for_node(lambda node: node["role"] == "notification"
                           and node["name"] == f"Файл «{DOWNLOAD_NAME}» сохранён", "the notice")
        nodes = self.tree()
        for name in ("Открыть", "Показать в папке"):
            self.assertEqual(len(named(nodes, "push button", name)), 1, name)
        self.app.kill()

    def test_a_word_added_to_the_dictionary_is_kept_and_the_engine_does_not_complain(self):
        self.start_reading(env=russian_session(self.desktop))
        self.click("russian field", "3")
        items = self.wait_for_node(lambda node: node["role"] == "menu item"
                                   and "showing" in node["states"], "the field's menu")
        names = [item["name"] for item in items if "sensitive" in item["states"]]
        self.assertIn("Добавить в словарь", names)
        self.press(*["Down"] * (names.index("Добавить в словарь") + 1), "Return")
        dictionary = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "enchant", "ru_RU.dic")

        def kept():
            with contextlib.suppress(FileNotFoundError), open(dictionary) as words:
                return "ашипка" in words.read().split()
        wait_until(kept, what="the word in the personal dictionary")
        self.assertNotIn("enchant_dict_add", self.app.stderr())
        self.app.kill()


if __name__ == "__main__":
    unittest.main()
