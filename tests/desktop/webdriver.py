"""A small W3C WebDriver client over HTTP, enough to drive WebKitWebDriver.

WebDriverServer starts WebKitWebDriver inside a HeadlessDesktop on a free loopback port, so the
browser program that it launches belongs to the desktop (display, bus, marker). Session speaks
the commands the end-to-end tests use: elements by CSS selector, clicks, typed keys, frames,
scripts, and key and pointer actions.
"""
import json
import socket
import urllib.error
import urllib.request

from harness import wait_until

DRIVER = "/usr/bin/WebKitWebDriver"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
# Key codes of the W3C key table.
CONTROL = "\ue009"
SHIFT = "\ue008"


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.error = error


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def request(url, method="GET", body=None, timeout=60):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method,
                                 headers={"Content-Type": "application/json; charset=utf-8"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as answer:
            return json.loads(answer.read() or b"{}").get("value")
    except urllib.error.HTTPError as refused:
        value = json.loads(refused.read() or b"{}").get("value") or {}
        raise WebDriverError(refused.code, value.get("error"), value.get("message")) from None


class WebDriverServer:
    """WebKitWebDriver as a process of `desktop`; ends with the desktop."""

    def __init__(self, desktop):
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.process = desktop.launch([f"--port={self.port}", "--host=local"], program=DRIVER)
        wait_until(self._ready, timeout=20, what="WebKitWebDriver to answer")

    def _ready(self):
        if not self.process.running():
            raise AssertionError(f"WebKitWebDriver ended: {self.process.stderr()}")
        try:
            return request(f"{self.url}/status", timeout=2).get("ready")
        except (OSError, WebDriverError):
            return False

    def new_session(self, binary, args=()):
        """Starts `binary` under automation; raises WebDriverError when no session can start."""
        options = {"binary": binary, "args": list(args)}
        value = request(f"{self.url}/session", "POST", {
            "capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}})
        return Session(f"{self.url}/session/{value['sessionId']}")

    def stop(self):
        self.process.kill()


class Element:
    def __init__(self, session, reference):
        self.session = session
        self.id = reference

    def _call(self, method, path, body=None):
        return self.session.call(method, f"/element/{self.id}{path}", body)

    def click(self):
        self._call("POST", "/click", {})

    def text(self):
        return self._call("GET", "/text")

    def attribute(self, name):
        return self._call("GET", f"/attribute/{name}")

    def property(self, name):
        return self._call("GET", f"/property/{name}")

    def enabled(self):
        return self._call("GET", "/enabled")

    def rect(self):
        return self._call("GET", "/rect")

    def as_json(self):
        return {ELEMENT: self.id}


class Session:
    def __init__(self, url):
        self.url = url

    def call(self, method, path, body=None):
        return request(self.url + path, method, body)

    def delete(self):
        self.call("DELETE", "")

    # -- documents and frames ---------------------------------------------------------------

    def switch_to_frame(self, element):
        self.call("POST", "/frame", {"id": element.as_json()})

    def switch_to_top(self):
        self.call("POST", "/frame", {"id": None})

    def script(self, source, *args):
        """Runs `source` as a function body in the current frame and returns its result."""
        wrapped = [a.as_json() if isinstance(a, Element) else a for a in args]
        return self.call("POST", "/execute/sync", {"script": source, "args": wrapped})

    # -- elements ---------------------------------------------------------------------------

    def find_all(self, css):
        found = self.call("POST", "/elements", {"using": "css selector", "value": css})
        return [Element(self, item[ELEMENT]) for item in found]

    def find(self, css):
        return Element(self, self.call("POST", "/element",
                                       {"using": "css selector", "value": css})[ELEMENT])

    def wait_for(self, css, timeout=30.0):
        """The first element matching `css` once one exists in the current frame."""
        def first():
            found = self.find_all(css)
            return found[0] if found else None
        return wait_until(first, timeout, f"an element {css!r}")

    def wait_until_gone(self, css, timeout=30.0):
        wait_until(lambda: not self.find_all(css), timeout, f"no element {css!r}")

    # -- input --------------------------------------------------------------------------------

    def chord(self, *modifiers_and_key):
        """Presses the keys in order and releases them in reverse, as one key chord."""
        down = [{"type": "keyDown", "value": k} for k in modifiers_and_key]
        up = [{"type": "keyUp", "value": k} for k in reversed(modifiers_and_key)]
        self.call("POST", "/actions", {"actions": [
            {"type": "key", "id": "keyboard", "actions": down + up}]})
        self.call("DELETE", "/actions")

    def press_at(self, element, x=0, y=0):
        """A pointer press and release at an offset from the element's centre."""
        self.call("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [
                {"type": "pointerMove", "origin": element.as_json(), "x": x, "y": y},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerUp", "button": 0},
            ]}]})
        self.call("DELETE", "/actions")


def poll(read, expected, timeout=20.0, what=None):
    """Waits until read() == expected; fails showing the last value read."""
    seen = []

    def matches():
        seen[:] = [read()]
        return seen[0] == expected
    try:
        wait_until(matches, timeout, what or f"{expected!r}")
    except AssertionError as late:
        raise AssertionError(f"{late}; last seen {seen[0]!r}") from None

