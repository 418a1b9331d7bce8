"""A whole session in the program's own web view, driven through WebKit's WebDriver.

The Chromium tests prove the web content; these prove it inside WebKitGTK, as the program sets it
up. WebKitWebDriver drives tests/hosts/zelvora_webdriver_host, which builds its window with the
program's own setup step against the real stand on 127.0.0.1:4000 and :3080. One long scenario
keeps the number of slow starts down.
"""
import json
import math
import os
import queue
import signal
import threading
import unittest
import urllib.request

from harness import HeadlessDesktop, fixed_ports, program_path, wait_until
from local_stand import GATEWAY, LocalStand, shared_config
from processes import environment_entries
from support import SUBMIT, running, webdriver_host
from webdriver import CONTROL, SHIFT, WebDriverError, WebDriverServer, poll

LOGO = f"{GATEWAY}/static/logo.png"
ROW = "[data-zelvora-account]"
PANEL = ".limits-panel"
def gateway_call(path, token):
    """The gateway's answer status and JSON for a GET with the session token."""
    req = urllib.request.Request(GATEWAY + path, headers={"Authorization": f"Bearer {token}"})
    try:
        with urllib.request.urlopen(req, timeout=5) as answer:
            return answer.status, json.load(answer)
    except urllib.error.HTTPError as refused:
        return refused.code, None


# What the frame shows of the agent's brand slots: how each is shown, and what follows it.
BRAND_FACTS = """
return ['sidebar.brand.mark', 'sidebar.brand.name', 'conversation.hero.brand.mark'].map((slot) => {
  const el = document.querySelector(`[data-slot="${slot}"]`);
  const next = el.nextElementSibling;
  const img = next && next.querySelector('img');
  return [slot, getComputedStyle(el).display, next && next.getAttribute('data-zelvora'),
          img ? img.getAttribute('src') : next && next.textContent];
});
"""


class EndToEndSessionTest(unittest.TestCase):
    def setUp(self):
        self.enterContext(fixed_ports())
        self.stand = self.enterContext(LocalStand())
        self.desktop = self.enterContext(HeadlessDesktop())
        self.driver = WebDriverServer(self.desktop)
        self.session = self.driver.new_session(webdriver_host())
        self.addCleanup(self._end_session_quietly)
        self.demo = shared_config()

    def _end_session_quietly(self):
        try:
            self.session.delete()
        except (OSError, WebDriverError):
            pass  # the scenario ended it already

    # -- steps --------------------------------------------------------------------------------

    def sign_in_with_the_prefilled_account(self):
        s = self.session
        submit = s.wait_for(SUBMIT)
        self.assertEqual(submit.text(), "Войти")
        self.assertEqual(s.find("input[type=email]").property("value"), self.demo["demoEmail"])
        self.assertEqual(s.find("input[type=password]").property("value"),
                         self.demo["demoPassword"])
        submit.click()
        s.wait_for("iframe.znt")
        # The cover stands over the frame until the agent page is up in it, then goes.
        self.assertTrue(s.find_all(".boot-cover"), "the frame came up without its boot cover")
        s.wait_until_gone(".boot-cover")
        # A frame whose page did not come up is replaced: the one to use is the one shown now.
        frame = s.find("iframe.znt")
        token = s.script("return localStorage.getItem('zel_token')")
        self.assertTrue(token)
        return frame, token

    def first(self, css, read):
        """`read`, an expression on `el`, for the first element matching `css`, in one call:
        the agent page re-renders, so a held element can go stale."""
        return self.session.script(
            f"const el = document.querySelector(arguments[0]); return el && {read}", css)

    def row(self, attribute):
        return self.first(ROW, f"el.getAttribute('{attribute}')")

    def panel_shown(self):
        # Asked by script, not through element handles: the panel may be going away meanwhile.
        self.session.switch_to_top()
        shown = self.session.script("return !!document.querySelector(arguments[0])", PANEL)
        self.session.switch_to_frame(self.frame)
        return shown

    def expect_panel(self, shown, what):
        wait_until(lambda: self.panel_shown() == shown, what=what)
        poll(lambda: self.row("data-open"), "1" if shown else "0", what=f"the row: {what}")

    def check_the_agent_page_is_rebranded(self):
        s = self.session
        poll(lambda: s.script("return document.title"), "Zelvora", what="the renamed title")
        for slot, display, marker, content in s.script(BRAND_FACTS):
            with self.subTest(slot=slot):
                self.assertEqual(display, "none")
                self.assertEqual(marker, "1")
                self.assertEqual(content, "Zelvora" if slot == "sidebar.brand.name" else LOGO)
        for hidden in ("#login", ".badge"):  # its sign-in button and preview label
            self.assertEqual(self.first(hidden, "getComputedStyle(el).display"), "none", hidden)

    def check_the_row_shows_the_account(self, token):
        status, limits = gateway_call("/me/limits", token)
        self.assertEqual(status, 200)
        lowest = min(window["left_pct"] for window in limits["windows"])
        row = self.session.wait_for(ROW)
        # WebDriver's own text leaves out the ellipsised e-mail as not shown: read innerText.
        poll(lambda: self.first(f"{ROW} .zel-email", "el.innerText"), self.demo["demoEmail"])
        self.assertEqual(self.first(f"{ROW} .zel-usage", "el.innerText"),
                         f"{math.floor(lowest + 0.5)}%")
        self.assertEqual(row.attribute("data-compact"), "0")
        return row

    def check_the_row_tone_follows_the_share(self):
        """15 and 15.4 both read "15%", in the red and the amber tone of the panel's bars."""
        s = self.session
        ring = f"{ROW} .zel-usage circle:nth-of-type(2)"
        for share, tone in ((15, "#cc7f7f"), (15.4, "#c39a63"), (15, "#cc7f7f")):
            def shown():
                # Posted as the shell page posts it; again on every look, since a tick of the
                # shell page's limits poll may put the real limits back meanwhile.
                s.switch_to_top()
                s.script("document.querySelector('iframe.znt').contentWindow.postMessage("
                         "{type: 'zelvora-limits', windows: [{id: '5h', left_pct: arguments[0]}]},"
                         " '*')", share)
                s.switch_to_frame(self.frame)
                return [self.first(f"{ROW} .zel-usage", "el.innerText"),
                        self.first(ring, "el.getAttribute('stroke')"),
                        self.first(f"{ROW} .zel-dot", "el.getAttribute('style')")]
            poll(shown, ["15%", tone, f"background:{tone}"], what=f"the row at {share} %")

    def watch_repaints(self):
        """Records the sidebar column's width at each repaint of the agent page."""
        self.session.script("""
          window.repaintWidths = [];
          const column = document.querySelector('[data-slot="sidebar"]').parentElement;
          new MutationObserver(() => {
            if (!document.documentElement.style.transform) return;
            window.repaintWidths.push(Math.round(column.getBoundingClientRect().width));
          }).observe(document.documentElement, {attributes: true, attributeFilter: ['style']});
        """)

    def last_repaint_width(self):
        widths = self.session.script("return window.repaintWidths")
        return widths[-1] if widths else None

    def open_the_panel_from_the_row(self, row):
        row_rect = row.rect()
        row.click()
        self.expect_panel(True, "the panel open after a click on the row")
        self.session.switch_to_top()
        panel = self.session.find(PANEL).rect()
        # The panel stands just above the row, its left edge on the row's.
        self.assertEqual(panel["x"], round(row_rect["x"]))
        gap = row_rect["y"] - (panel["y"] + panel["height"])
        self.assertTrue(0 <= gap <= 12, f"panel {panel} is not just above the row {row_rect}")

    def switch_the_free_day_on(self, token):
        s = self.session
        button = s.find(f"{PANEL} .free-day .lp-btn")
        self.assertEqual(button.text(), "Включить")
        self.assertTrue(button.enabled())
        button.click()
        poll(lambda: s.find(f"{PANEL} .free-day .lp-btn").text(), "Активен")
        self.assertFalse(s.find(f"{PANEL} .free-day .lp-btn").enabled())
        self.assertTrue(s.find(f"{PANEL} .free-day p").text().startswith("активен до "))
        self.assertTrue(gateway_call("/me/limits", token)[1]["free_day"]["active"])

    # -- the scenario -------------------------------------------------------------------------

    def test_sign_in_agent_frame_account_panel_and_sign_out(self):
        s = self.session
        self.frame, token = self.sign_in_with_the_prefilled_account()
        s.switch_to_frame(self.frame)
        self.check_the_agent_page_is_rebranded()
        self.check_the_row_shows_the_account(token)
        self.check_the_row_tone_follows_the_share()

        # A new share makes a new row element (screen readers learn a name only with its element).
        self.open_the_panel_from_the_row(s.find(ROW))
        self.switch_the_free_day_on(token)

        # A press elsewhere in the frame closes the panel.
        s.switch_to_frame(self.frame)
        s.press_at(s.find(".hero h1"))
        self.expect_panel(False, "the panel closed by a press in the frame")

        # The frame has the keyboard now: the hot key opens and closes the panel.
        self.assertTrue(s.script("return document.hasFocus()"))
        s.chord(CONTROL, SHIFT, "L")
        self.expect_panel(True, "the panel opened by Ctrl+Shift+L")
        s.chord(CONTROL, SHIFT, "L")
        self.expect_panel(False, "the panel closed by Ctrl+Shift+L")

        # Collapsing the agent's sidebar turns the row compact. The sidebar animates its width:
        # the repaint must still come, once the column has settled, at this first collapse too.
        self.watch_repaints()
        s.find("#collapse").click()
        poll(lambda: self.row("data-compact"), "1", what="a compact row")
        poll(self.last_repaint_width, 60, what="a repaint of the collapsed sidebar")
        self.assertEqual(len(s.find_all(ROW)), 1)
        rect = s.find(ROW).rect()
        self.assertEqual((rect["width"], rect["height"]), (36, 36))

        # Signing out from the panel returns to the sign-in screen and ends the session.
        s.chord(CONTROL, SHIFT, "L")
        self.expect_panel(True, "the panel opened for signing out")
        s.switch_to_top()
        sign_out = [b for b in s.find_all(f"{PANEL} button.lp-link") if b.text() == "Выйти"]
        self.assertEqual(len(sign_out), 1)
        sign_out[0].click()
        poll(lambda: [b.text() for b in s.find_all(SUBMIT)], ["Войти"],
             what="the sign-in screen")
        self.assertFalse(s.find_all("iframe.znt"))
        self.assertIsNone(s.script("return localStorage.getItem('zel_token')"))
        # The gateway hears of the sign-out after the page has ended it.
        poll(lambda: gateway_call("/me", token)[0], 401, what="the session ended at the gateway")

        # Signing in again starts as the first time did: a fresh frame behind the boot cover.
        frame, token = self.sign_in_with_the_prefilled_account()
        self.assertNotEqual(frame.id, self.frame.id)
        self.frame = frame
        s.switch_to_frame(frame)
        self.check_the_row_shows_the_account(token)

        # Closing the session closes the view, and with it the host.
        s.delete()
        wait_until(lambda: not running(self.desktop, webdriver_host()), what="the host to end")


def inspector_port(pid):
    """The port WebKitWebDriver told the program to serve its inspector on."""
    for entry in environment_entries(pid):
        if entry.startswith(b"WEBKIT_INSPECTOR_SERVER="):
            return int(entry.rsplit(b":", 1)[1])
    return None


def connected_to(port):
    """Whether a TCP connection to 127.0.0.1:port is established."""
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            local, state = line.split()[1], line.split()[3]
            if int(local.split(":")[1], 16) == port and state == "01":
                return True
    return False


class ProductRefusesAutomationTest(unittest.TestCase):
    # The host gets its session about a second after it starts; this is several times that.
    REFUSAL_WINDOW = 8.0

    def test_webdriver_gets_no_session_from_the_program(self):
        with HeadlessDesktop() as desktop:
            driver = WebDriverServer(desktop)
            answer = queue.Queue()

            def ask():
                try:
                    answer.put(driver.new_session(program_path()))
                except (OSError, WebDriverError) as refused:
                    answer.put(refused)
            threading.Thread(target=ask, daemon=True).start()

            desktop.wait_for_window("Zelvora")
            pid = wait_until(lambda: running(desktop, program_path()), what="the program")[0]
            port = inspector_port(pid)
            self.assertIsNotNone(port, "WebKitWebDriver did not start the program itself")
            wait_until(lambda: connected_to(port), what="the driver to reach the program")
            # WebKit answers a refused session with silence, so only a wait can show it.
            with self.assertRaises(queue.Empty, msg="the program accepted a WebDriver session"):
                answer.get(timeout=self.REFUSAL_WINDOW)

            os.kill(pid, signal.SIGTERM)
            wait_until(lambda: not running(desktop, program_path()), what="the program to end")
            driver.stop()


if __name__ == "__main__":
    unittest.main()
