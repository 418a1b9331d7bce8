"""A fault-injecting proxy for the gateway: it takes the gateway's port and passes every request on
to the real gateway on another port, except the requests a test told it to spoil.

    with FaultyStand() as stand:                     # the stand, its gateway behind the proxy
        stand.proxy.fail("/app/", Status(500))       # every GET of /app/ answers 500
        stand.proxy.fail("/me", Cut(), times=1)      # the next /me loses its connection once
        stand.proxy.heal()                           # everything passes again

Faults: Status (an error status), Cut (the connection closes without an answer), RedirectLoop
(a redirect to the same address, for ever), Silent (no answer until healed or closed), Huge (a
200 answer of any size, streamed), Body (any fixed answer, an unparsable 200 say).

As a command, for tests outside Python:
    python3 fault_proxy.py --upstream PORT [--port 4000] [--fault PATH=500|cut|loop|silent|huge:N]
"""
import argparse
import contextlib
import http.client
import signal
import socket
import struct
import sys
import threading
from dataclasses import dataclass
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from local_stand import LocalStand

# Headers about one hop of a connection, never passed on.
HOP_HEADERS = {"connection", "keep-alive", "transfer-encoding", "content-length",
               "proxy-connection", "te", "trailer", "upgrade"}


@dataclass(frozen=True)
class Status:
    code: int = 500
    body: bytes = b"Internal Server Error"
    name = "status"

    def apply(self, handler, proxy):
        handler.answer(self.code, [("Content-Type", "text/plain")], self.body)


@dataclass(frozen=True)
class Body:
    content: bytes
    code: int = 200
    content_type: str = "application/json"
    name = "body"

    def apply(self, handler, proxy):
        handler.answer(self.code, [("Content-Type", self.content_type)], self.content)


@dataclass(frozen=True)
class Cut:
    """Reads the request and hangs up without a byte; with `reset`, with a TCP reset."""
    reset: bool = False
    name = "cut"

    def apply(self, handler, proxy):
        if self.reset:
            handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                          struct.pack("ii", 1, 0))
        handler.close_connection = True
        with contextlib.suppress(OSError):
            handler.connection.shutdown(socket.SHUT_RDWR)


@dataclass(frozen=True)
class RedirectLoop:
    """A redirect to the very address asked for: a client follows it until it gives up."""
    code: int = 302
    name = "redirect-loop"

    def apply(self, handler, proxy):
        handler.answer(self.code, [("Location", handler.path)], b"")


@dataclass(frozen=True)
class Silent:
    """Holds the request without a byte of answer; once the fault is healed, the request goes on
    to the gateway as if it had been slow."""
    name = "silent"

    def apply(self, handler, proxy):
        if proxy.hold_until_healed(handler.path):
            handler.forward()
        else:
            handler.close_connection = True


@dataclass(frozen=True)
class Huge:
    """A 200 answer of `size` bytes of `filler`, streamed; with `declared`, announced by its
    Content-Length, else ended by closing the connection."""
    size: int = 50 * 1024 * 1024
    filler: bytes = b"["
    content_type: str = "application/json"
    declared: bool = True
    name = "huge"

    def apply(self, handler, proxy):
        handler.send_response(200)
        handler.send_header("Content-Type", self.content_type)
        if self.declared:
            handler.send_header("Content-Length", str(self.size))
        handler.end_headers()
        chunk = self.filler * (65536 // len(self.filler))
        left = self.size
        with contextlib.suppress(OSError):
            while left > 0 and not proxy.closing.is_set():
                piece = chunk[:left]
                handler.wfile.write(piece)
                left -= len(piece)
        handler.close_connection = True


@dataclass
class Rule:
    path: str
    fault: object
    times: object  # None for ever, else how many more requests it spoils
    method: object  # None for any


@dataclass(frozen=True)
class Seen:
    method: str
    path: str
    fault: str  # the fault's name, or "passed"


class _Server(ThreadingHTTPServer):
    allow_reuse_address = True
    daemon_threads = True
    block_on_close = False


class FaultProxy:
    def __init__(self, upstream_port, port=4000):
        self.upstream_port = upstream_port
        self.closing = threading.Event()
        self.seen = []
        self._rules = []
        self._heals = []  # the path of each heal, None for all
        self._changed = threading.Condition()
        proxy = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def handle_one(self):
                body_length = int(self.headers.get("Content-Length") or 0)
                self.request_body = self.rfile.read(body_length) if body_length else None
                fault = proxy._take_fault(self.command, self.path)
                if fault is None:
                    self.forward()
                else:
                    fault.apply(self, proxy)

            do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_one

            def forward(self):
                upstream = http.client.HTTPConnection("127.0.0.1", proxy.upstream_port,
                                                      timeout=30)
                try:
                    upstream.request(self.command, self.path, self.request_body,
                                     dict(self.headers))
                    answer = upstream.getresponse()
                    content = answer.read()
                    headers = [(k, v) for k, v in answer.getheaders()
                               if k.lower() not in HOP_HEADERS]
                    self.answer(answer.status, headers, content)
                except OSError:
                    self.close_connection = True
                finally:
                    upstream.close()

            def answer(self, status, headers, content):
                # The client may have given up already (a page that went elsewhere).
                with contextlib.suppress(OSError):
                    self.send_response(status)
                    for key, value in headers:
                        self.send_header(key, value)
                    self.send_header("Content-Length", str(len(content)))
                    self.end_headers()
                    if self.command != "HEAD":
                        self.wfile.write(content)

        self.server = _Server(("127.0.0.1", port), Handler)
        self.port = self.server.server_port
        self.origin = f"http://127.0.0.1:{self.port}"
        self._thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self._thread.start()

    # -- what a test says ---------------------------------------------------------------------

    def fail(self, path, fault, times=None, method=None):
        """Spoils requests for `path` (without its query; a path ending in "*" is a prefix),
        the next `times` ones or all of them, of `method` or any. The newest rule wins."""
        with self._changed:
            self._rules.insert(0, Rule(path, fault, times, method))
            self._changed.notify_all()

    def heal(self, path=None):
        """Lets requests for `path`, or every request, pass again; held requests go on."""
        with self._changed:
            self._rules = [r for r in self._rules if path is not None and r.path != path]
            self._heals.append(path)
            self._changed.notify_all()

    def count(self, path, fault=None):
        """How many requests for `path` came, or only those spoiled by the fault named so."""
        with self._changed:
            return sum(1 for s in self.seen
                       if s.path == path and (fault is None or s.fault == fault))

    def wait_for(self, predicate, timeout=30.0, what="a request"):
        """Waits until predicate(seen) holds; returns its value."""
        with self._changed:
            if not self._changed.wait_for(lambda: predicate(self.seen), timeout):
                raise AssertionError(f"timed out after {timeout} s waiting for {what}; "
                                     f"seen: {self.seen[-20:]}")
            return predicate(self.seen)

    def wait_for_requests(self, path, count=1, fault=None, timeout=30.0):
        return self.wait_for(lambda seen: self.count(path, fault) >= count, timeout,
                             f"{count} request(s) for {path}" + (f" ({fault})" if fault else ""))

    def close(self):
        self.closing.set()
        with self._changed:
            self._changed.notify_all()
        self.server.shutdown()
        self.server.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # -- inside --------------------------------------------------------------------------------

    @staticmethod
    def _matches(rule, method, path):
        if rule.method is not None and rule.method != method:
            return False
        if rule.path.endswith("*"):
            return path.startswith(rule.path[:-1])
        return path == rule.path

    def _rule_for(self, method, path):
        return next((r for r in self._rules if self._matches(r, method, path)), None)

    def _take_fault(self, method, full_path):
        path = full_path.partition("?")[0]
        with self._changed:
            rule = self._rule_for(method, path)
            if rule is not None and rule.times is not None:
                rule.times -= 1
                if rule.times <= 0:
                    self._rules.remove(rule)
            self.seen.append(Seen(method, path, rule.fault.name if rule else "passed"))
            self._changed.notify_all()
            return rule.fault if rule else None

    def hold_until_healed(self, full_path):
        """Waits for a heal of the path or of everything; False when the proxy closes first."""
        path = full_path.partition("?")[0]
        with self._changed:
            start = len(self._heals)
            self._changed.wait_for(lambda: self.closing.is_set() or any(
                healed in (None, path) for healed in self._heals[start:]))
            return not self.closing.is_set()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class FaultyStand:
    """The local stand with its gateway on a free port, behind a FaultProxy on the gateway's
    fixed port. Hold harness.fixed_ports() around it."""

    def __init__(self, port=4000):
        self.port = port

    def __enter__(self):
        self.gateway_port = free_port()
        self.stand = LocalStand(gateway_port=self.gateway_port).__enter__()
        try:
            self.proxy = FaultProxy(self.gateway_port, self.port)
        except BaseException:
            self.stand.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self.proxy.close()
        self.stand.__exit__(*exc)
        return False

    def __getattr__(self, name):
        # The stand's own helpers (agent reports, say) work as on a plain LocalStand.
        return getattr(self.__dict__["stand"], name)


def _fault_from_text(text):
    kind, _, argument = text.partition(":")
    if kind.isdigit():
        return Status(int(kind))
    if kind == "huge":
        return Huge(int(argument)) if argument else Huge()
    return {"cut": Cut(), "reset": Cut(reset=True), "loop": RedirectLoop(),
            "silent": Silent()}[kind]


def main(argv):
    parser = argparse.ArgumentParser(description="A fault-injecting proxy for the gateway.")
    parser.add_argument("--upstream", type=int, required=True, help="the real gateway's port")
    parser.add_argument("--port", type=int, default=4000)
    parser.add_argument("--fault", action="append", default=[],
                        help="PATH=FAULT: 500 (any status), cut, reset, loop, silent, huge[:BYTES]")
    options = parser.parse_args(argv)
    proxy = FaultProxy(options.upstream, options.port)
    for rule in options.fault:
        path, _, fault = rule.partition("=")
        proxy.fail(path, _fault_from_text(fault))
    print(f"fault proxy ready: {proxy.origin} -> 127.0.0.1:{options.upstream}", flush=True)
    stopped = threading.Event()
    for number in (signal.SIGINT, signal.SIGTERM):
        signal.signal(number, lambda *_: stopped.set())
    while not stopped.wait(0.5):
        pass
    proxy.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
