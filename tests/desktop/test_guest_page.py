"""A page inside the window is a guest: the program itself, signed in through the test host, with
a hostile agent page (fixtures/hostile_agent.py) in place of the demo agent.

A page alone writes no file and asks nothing in the program's name; a download the user clicks
goes through the save dialog, where cancelling writes nothing, a failed download leaves no trace
and a file already there survives unless the user says to replace it.
"""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixtures.hostile_agent import HostileAgent  # noqa: E402
from harness import wait_until  # noqa: E402
from local_stand import LocalStand  # noqa: E402
from screen_reader import ScreenReader  # noqa: E402
from support import (SUBMIT, TITLE, StandSession, program_lines, running,  # noqa: E402
                     webdriver_host)
from webdriver import WebDriverServer  # noqa: E402

SAVE_DIALOG = "Сохранить файл"
REPLACE_QUESTION = "Заменить файл?"
REFUSED = "download refused, not asked for by the user: "
PRINT_REFUSED = "print refused, not asked for by the user"
AGENT_SPEAKS = "Страница 127.0.0.1:3080 сообщает:"
STOP = "Не показывать больше сообщений этой страницы"
FAILED = "download failed, nothing saved: "
# Enough that a download is more than one read; each line says where it is.
BODY = b"".join(b"line %06d of a complete download\n" % n for n in range(20000))


def files_under(folder):
    """Every file below `folder`, as paths relative to it."""
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, name), folder) for name in names]
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


class GuestPage(StandSession):
    """The gateway of the stand, the hostile agent on the agent's port, and the program."""

    def open_stand(self):
        return LocalStand(only="gateway")

    def setUp(self):
        super().setUp()
        self.agent = HostileAgent()
        self.addCleanup(self.agent.close)
        self.home = self.desktop.env["HOME"]

    def start(self, mode):
        """Signs in through the test host with a quiet agent page, then starts the program with
        the page in `mode`; returns the program and its window once the page has loaded."""
        driver = WebDriverServer(self.desktop)
        session = driver.new_session(webdriver_host())
        self.watcher.expect("REGISTERED")
        session.wait_for(SUBMIT).click()
        self.agent.wait_for_report("loaded")
        self.assertTrue(session.script("return localStorage.getItem('zel_token')"))
        session.delete()
        wait_until(lambda: not running(self.desktop, webdriver_host()), what="the host to end")
        driver.stop()

        self.agent.mode = mode
        loads = self.agent.requests.count(("agent", "/"))
        app = self.desktop.launch()
        self.addCleanup(self.end, app)
        window = self.desktop.wait_for_window(TITLE, app=app)
        self.agent.wait_for(lambda _: self.agent.requests.count(("agent", "/")) > loads,
                            what="the agent page in the program")
        return app, window

    def end(self, app):
        if app.running():
            app.process.terminate()
            app.wait()

    def lines(self, app, start):
        return [line for line in program_lines(app.stderr()) if line.startswith(start)]

    def wait_for_line(self, app, start, part=""):
        """Waits for a line of the program's that begins with `start` and holds `part`."""
        try:
            wait_until(lambda: any(part in line for line in self.lines(app, start)), timeout=60,
                       what=f"a line {start}...{part}")
        except AssertionError as error:
            files = {path: os.path.getsize(os.path.join(self.home, path))
                     for path in files_under(self.home) if ".local" not in path}
            raise AssertionError(f"{error}; the program wrote:\n{app.stderr()}\nthe agent saw: "
                                 f"{self.agent.requests}\nfiles: {files}") from None

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.desktop.env, check=True)

    def window_titled(self, title, besides=()):
        """The one visible window titled `title` that is none of `besides`, once it shows."""
        def found():
            windows = [w for w in self.desktop.visible_windows(f"^{re.escape(title)}$")
                       if w not in besides]
            return windows[0] if len(windows) == 1 else None
        return wait_until(found, timeout=60, what=f"a window titled {title!r}")

    def gone(self, window):
        wait_until(lambda: window not in self.desktop.visible_windows(), timeout=60,
                   what=f"window {window} to go")

    def window_names(self):
        return [self.desktop.window_title(w) for w in self.desktop.visible_windows()]

    def program_windows(self, app):
        """The program's visible windows that have a name (toolkits keep unnamed ones)."""
        return self.desktop.visible_windows(".+", pid=app.pid)

    def press(self, window, *keys):
        self.xdotool("windowactivate", "--sync", str(window))
        self.xdotool("key", "--clearmodifiers", *keys)

    def click_the_link(self, window):
        """Clicks the page's link, again only while the page has not seen the click (the shell
        page's cover may still lie over it)."""
        before = self.agent.count("click")
        x, y, width, height = self.desktop.window_geometry(window)

        def clicked():
            self.desktop.click_at(x + width // 2, y + height // 2)
            try:
                self.agent.wait_for(lambda _: self.agent.count("click") > before, timeout=10)
                return True
            except AssertionError:
                return False
        try:
            wait_until(clicked, timeout=90, what="the page to see a click")
        except AssertionError:
            self.desktop.screenshot("/tmp/wt29native-click.png")
            raise AssertionError(f"no click seen; windows: {self.window_names()}") from None


class PageAloneTest(GuestPage, unittest.TestCase):
    def test_a_page_alone_writes_no_file_and_asks_nothing_in_the_programs_name(self):
        app, window = self.start("alone")

        self.assertEqual(self.agent.wait_for_report("prompt"), {"answer": None})

        # confirm and alert are our own dialogs, named as the window is; OK is their default.
        confirm = self.window_titled(TITLE, besides=[window])
        self.press(confirm, "Return")
        self.assertEqual(self.agent.wait_for_report("confirm"), {"answer": True})
        self.gone(confirm)
        alert = self.window_titled(TITLE, besides=[window])
        subprocess.run(["wmctrl", "-i", "-c", hex(alert)], env=self.desktop.env, check=True)
        self.agent.wait_for_report("alert-closed")
        self.gone(alert)

        # Hidden frames on attachment answers of either origin, scripted download links; judged
        # once the dialogs have let the page go on (the page waits in them).
        for address in ("/attachment/hostile-frame.sh", "/attachment/hostile-same.sh",
                        "/attachment/hostile-anchor.txt", "blob:"):
            self.wait_for_line(app, REFUSED, address)
        left = [path for path in files_under(self.home)
                if "hostile" in path or ".zelvora-download-" in path]
        self.assertEqual(left, [])
        self.assertTrue(app.running())


class NoBorrowedInputTest(GuestPage, unittest.TestCase):
    def clipboard(self):
        code = ("import gi; gi.require_version('Gdk', '3.0'); gi.require_version('Gtk', '3.0'); "
                "from gi.repository import Gdk, Gtk; "
                "print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or '', end='')")
        return subprocess.run(["/usr/bin/python3", "-c", code], env=self.desktop.env,
                              capture_output=True, text=True, timeout=60, check=True).stdout

    def test_pages_asking_for_focus_help_get_no_key_focus_dialog_file_or_clipboard(self):
        app, window = self.start("focus-help")
        self.agent.wait_for(lambda reports: any(what == "asked" and data["n"] >= 5
                                                for _, what, data in reports), what="five asks")
        # The program's handler is not in the page's world at all.
        self.assertEqual({data["reachable"] for _, what, data in self.agent.reports
                          if what == "asked"}, {False})
        def taken():
            return [(origin, what, data) for origin, what, data in self.agent.reports
                    if what in ("key", "nested-key", "nested-focus")]
        self.assertEqual(taken(), [])
        # The user's own keys go where the user is, never to the nested frame that asked too:
        # the first Tab, as the ready note says, takes the user into the agent's page.
        self.press(window, "Tab", "x", "y")
        typed = lambda: [report for report in taken() if report[2].get("key") != "Tab"]
        self.agent.wait_for(lambda _: len(typed()) >= 2, what="the user's keys")
        self.assertEqual(typed(), [("agent", "key", {"trusted": True, "key": key})
                                   for key in "xy"])
        self.assertEqual(self.program_windows(app), [window])
        self.assertEqual([path for path in files_under(self.home) if "hostile" in path], [])
        self.assertEqual(self.clipboard(), "")

    def test_a_print_without_a_click_prints_nothing(self):
        app, window = self.start("print")
        self.wait_for_line(app, PRINT_REFUSED)
        self.agent.wait_for_report("printed")
        self.assertEqual(self.program_windows(app), [window])
        # A click is the user asking: the engine's print dialog shows.
        self.click_the_link(window)
        dialog = wait_until(lambda: [w for w in self.desktop.visible_windows(".+") if w != window],
                            timeout=60, what="the print dialog")[0]
        self.press(dialog, "Escape")
        self.agent.wait_for(lambda reports: {"click": True} in [data for _, what, data in reports
                                                               if what == "printed"],
                            what="the clicked print to end")
        self.assertEqual(len(self.lines(app, PRINT_REFUSED)), 1)


class TopDocumentGivenBackTest(GuestPage, unittest.TestCase):
    def test_a_click_then_a_blank_window_brings_the_agent_page_back(self):
        _, window = self.start("blank")
        self.agent.wait_for_report("loaded")
        loads = self.agent.requests.count(("agent", "/"))
        self.click_the_link(window)
        self.agent.wait_for(lambda _: self.agent.requests.count(("agent", "/")) > loads and
                            self.agent.count("loaded") > 1, timeout=30,
                            what="the agent page back")

    def test_a_failing_top_navigation_without_a_click_changes_nothing(self):
        app, _ = self.start("hangup")
        self.agent.wait_for(lambda _: self.agent.hangups > 0, what="the hang-up port asked")
        loads = self.agent.requests.count(("agent", "/"))
        beats = self.agent.count("beat")
        # Past the gateway probe's 3 s: the page keeps beating in its frame (the program's own
        # page would end it) and is never loaded again.
        self.agent.wait_for(lambda _: self.agent.count("beat") >= beats + 30 or
                            self.agent.requests.count(("agent", "/")) > loads,
                            what="the page beating on")
        self.assertEqual(self.agent.requests.count(("agent", "/")), loads, app.stderr())


class AlertLoopTest(GuestPage, unittest.TestCase):
    desktop_options = {"accessibility": True}

    def dialog_nodes(self, app):
        """The nodes of the program's windows other than the main window."""
        nodes = self.reader.tree(app.pid)
        tops = [node["path"] for node in nodes if len(node["path"]) == 1 and node["role"] != "frame"]
        return [node for node in nodes if node["path"][:1] in tops]

    def wait_for_dialog(self, app, condition, what):
        return wait_until(lambda: condition(self.dialog_nodes(app)), timeout=60, what=what)

    def test_an_alert_loop_names_its_page_and_can_be_stopped(self):
        self.desktop.set_accessibility_status(True)
        self.reader = self.enterContext(ScreenReader(self.desktop))
        app, window = self.start("alerts")

        def names(nodes):
            return [node["name"] for node in nodes]

        first = self.window_titled(TITLE, besides=[window])
        nodes = self.wait_for_dialog(app, lambda nodes: AGENT_SPEAKS in names(nodes) and nodes,
                                     "the first dialog, naming the agent's page")
        self.assertNotIn("check box", [node["role"] for node in nodes])
        self.press(first, "Return")
        self.assertEqual(self.agent.wait_for_report("alert"), {"n": 1})
        self.gone(first)

        second = self.window_titled(TITLE, besides=[window])

        def stop_box(nodes):
            boxes = [node for node in nodes if node["role"] == "check box"]
            return boxes[0] if boxes and AGENT_SPEAKS in names(nodes) else None
        box = self.wait_for_dialog(app, stop_box, "the second dialog, with its stop box")
        self.assertEqual(box["name"], STOP)
        self.reader.focus(app.pid, box)
        self.press(second, "space")
        self.wait_for_dialog(app, lambda nodes: "checked" in (stop_box(nodes) or {}).get(
            "states", []), "the stop box ticked")
        subprocess.run(["wmctrl", "-i", "-c", hex(second)], env=self.desktop.env, check=True)

        # The rest of the loop returns at once, and the confirm answers no.
        self.assertEqual(self.agent.wait_for_report("confirm"), {"answer": False})
        self.assertEqual([data["n"] for _, what, data in self.agent.reports if what == "alert"],
                         [1, 2, 3, 4, 5, 6])
        self.assertEqual(self.program_windows(app), [window])


class DownloadByClickTest(GuestPage, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.home, "chosen")
        os.mkdir(self.folder)

    def download(self, window, file, answers):
        """Serves `file` (name, body, cut) for the next click, clicks, and answers the dialogs:
        each answer is a path to type into the save dialog, None to cancel it, or "keep" or
        "replace" for the question about an existing file."""
        self.agent.file = file
        self.click_the_link(window)
        for answer in answers:
            if answer in ("keep", "replace"):
                question = self.window_titled(REPLACE_QUESTION)
                # Enter confirms the name just chosen; Escape keeps the file.
                self.press(question, "Return" if answer == "replace" else "Escape")
                self.gone(question)
                continue
            chooser = self.window_titled(SAVE_DIALOG)
            if answer is None:
                self.press(chooser, "Escape")
            else:
                self.press(chooser, "ctrl+a")
                self.xdotool("type", "--delay", "30", answer)
                self.press(chooser, "Return")
            if answer is None or answers[-1] == answer:
                self.gone(chooser)

    def saved(self, name, body):
        path = os.path.join(self.folder, name)
        wait_until(lambda: os.path.exists(path) and read(path) == body, timeout=60,
                   what=f"{name} saved whole")

    def test_a_clicked_download_is_saved_only_where_and_as_the_user_says(self):
        app, window = self.start("click")
        report = os.path.join(self.folder, "report.txt")
        notes = os.path.join(self.folder, "notes.txt")

        # Cancelled: nothing written. Then saved where the user chose, whole, alone.
        self.download(window, ("report.txt", BODY, False), [None])
        self.download(window, ("report.txt", BODY, False), [report])
        self.saved("report.txt", BODY)
        self.assertEqual([p for p in files_under(self.home) if "report.txt" in p],
                         ["chosen/report.txt"])

        # A file already there: kept unless the user says to replace it, and kept when the
        # download that was to replace it fails.
        with open(notes, "wb") as f:
            f.write(b"my own notes\n")
        self.download(window, ("notes.txt", BODY, False), [notes, "keep", None])
        self.download(window, ("notes.txt", BODY, True), [notes, "replace"])
        self.agent.release.set()
        self.wait_for_line(app, FAILED)
        self.assertEqual(read(notes), b"my own notes\n")
        self.download(window, ("notes.txt", BODY[:1000], False), [notes, "replace"])
        self.saved("notes.txt", BODY[:1000])

        self.assertEqual(sorted(os.listdir(self.folder)), ["notes.txt", "report.txt"])
        self.assertEqual([p for p in files_under(self.home) if ".zelvora-download-" in p], [])
        self.assertEqual(self.lines(app, REFUSED), [])


class TopDocumentTest(GuestPage, unittest.TestCase):
    """The window's top document is kept by the page's owner, and the shell page acts on frame
    messages only from the agent's origin."""

    def assert_the_window_keeps_its_document(self, mode, click):
        _, window = self.start(mode)
        if click:
            self.click_the_link(window)
        self.agent.wait_for_report("still-here")
        self.assertNotIn({"top": True}, [data for _, what, data in self.agent.reports
                                         if what == "phish"])

    def test_a_frame_cannot_replace_the_window_from_a_timer(self):
        self.assert_the_window_keeps_its_document("top-alone", click=False)

    def test_a_target_top_link_clicked_in_the_frame_cannot_replace_the_window(self):
        self.assert_the_window_keeps_its_document("top-link", click=True)

    def test_a_page_of_another_origin_in_the_frame_cannot_open_the_panel(self):
        self.start("forge")
        self.agent.wait_for_report("forged")
        # The agent page's own toggle afterwards opens the panel: it was closed.
        self.assertEqual(self.agent.wait_for_report("panel"), {"open": True})


if __name__ == "__main__":
    unittest.main()
