"""The window's everyday tools on the real program in a real window: its keys (find, zoom,
reload, close, quit), the find bar, spell checking and the context menu.

The program opens a fixture page (fixtures/window_pages.py) through the start-page host; the page
and its cross-origin frame report every load, and the frame its width, to their own server. Keys
are pressed with xdotool into the focused window. The context menus are read through
zelvora_menu_probe_host, the same program printing each menu it would show.
"""
import os
import re
import subprocess
import tempfile
import unittest

from fixtures.window_pages import FRAME_PATH, SPOTS, TOP_PATH, WORD, window_pages
from harness import HeadlessDesktop, build_dir, wait_until
from screen_reader import ScreenReader
from sni_watcher import StandInWatcher
from support import OPEN, TITLE, start_page_host, wait_for_state, wait_until_shown_and_focused

ZOOM_FILE = os.path.join("ru.zelvora.desktop", "zoom-level")
# The key the integration script keeps for its panel: the program leaves it to the page.
PAGE_KEY = "ctrl+shift+l"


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

    def launch(self, program=None):
        """Starts the program on the fixture page; returns it once the frame has loaded."""
        frames = self.frame_reports()
        app = self.desktop.launch([self.top_url, self.script], program=program or start_page_host())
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


def labels(line):
    """The items of one printed menu: its context and its labels."""
    context, items = line[len("menu "):].split(": ", 1)
    return context, items.split(" | ")


class ContextMenuTest(WindowToolsCase):
    # Where the right click lands, the context the engine reports, and the menu after the
    # spelling suggestions (which are the dictionary's, so only checked for being there).
    MENUS = [
        ("link", "link", ["Сохранить ссылку как…", "Копировать ссылку"]),
        ("image", "image",
         ["Сохранить изображение как…", "Копировать изображение", "Копировать адрес изображения"]),
        ("page", "document", ["Найти…", "Обновить"]),
        ("page in the frame", "document", ["Найти…", "Обновить"]),
        ("word in the frame", "selection", ["Копировать", "-", "Найти…"]),
        ("russian field", "editable",
         ["Пропустить слово", "Добавить в словарь", "-", "Вырезать", "Копировать", "Вставить",
          "-", "Выделить всё"]),
        ("english field", "editable",
         ["Пропустить слово", "Добавить в словарь", "-", "Вырезать", "Копировать", "Вставить",
          "-", "Выделить всё"]),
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

    def wait_for_node(self, matches, what):
        return wait_until(lambda: [node for node in self.tree() if matches(node)], timeout=60,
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
        self.wait_for_node(lambda node: node["name"] == "совпадений: 3", "three matches")
        self.press("Return", "shift+Return")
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


if __name__ == "__main__":
    unittest.main()
