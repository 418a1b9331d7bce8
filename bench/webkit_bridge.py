"""Runs scripts in WebKitGTK for the integration benchmark, inside the program's own web view.

Starts a throwaway headless desktop, WebKitWebDriver and the WebDriver test host (which builds its
window with the program's own setup step, integration script included), then answers one JSON
command per line on standard input with one JSON line on standard output:
  {"url": U}                       loads U and waits for the load
  {"script": S, "arg": A}          runs S as an asynchronous WebDriver script with the argument A
Answers are {"value": ...} or {"error": "..."}; the first line is {"ready": true}. Ends at the
end of its input. Environment: ZELVORA_BUILD_DIR (default build/).
  /usr/bin/python3 bench/webkit_bridge.py [START_URL]
START_URL opens in the window first, and its origin may then be the window's top document (the
program otherwise allows only the gateway's): the benchmark serves its page on such an address.
"""
import contextlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "desktop"))

from harness import HeadlessDesktop, build_dir  # noqa: E402
from webdriver import WebDriverError, WebDriverServer  # noqa: E402

SCRIPT_TIMEOUT_MS = 120_000


def answer(value):
    sys.stdout.write(json.dumps(value) + "\n")
    sys.stdout.flush()


def serve(session):
    session.call("POST", "/timeouts", {"script": SCRIPT_TIMEOUT_MS})
    answer({"ready": True})
    for line in sys.stdin:
        command = json.loads(line)
        try:
            if "url" in command:
                session.call("POST", "/url", {"url": command["url"]})
                answer({"value": None})
            else:
                answer({"value": session.call("POST", "/execute/async", {
                    "script": command["script"], "args": [command.get("arg")]})})
        except (OSError, WebDriverError) as failed:
            answer({"error": str(failed)})


def main():
    start = [f"--start-page={sys.argv[1]}"] if len(sys.argv) > 1 else []
    host = os.path.join(build_dir(), "tests", "zelvora_webdriver_host")
    if not os.access(host, os.X_OK):
        answer({"error": f"no test host at {host}: build the target zelvora_webdriver_host"})
        return 1
    with HeadlessDesktop() as desktop:
        driver = WebDriverServer(desktop)
        session = driver.new_session(host, start)
        try:
            serve(session)
        finally:
            with contextlib.suppress(OSError, WebDriverError):
                session.delete()
            driver.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
