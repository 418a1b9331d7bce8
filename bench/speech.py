"""Escape to speech: how long Orca takes, from the Escape that closes the account panel, to say
the account row that has the focus again; Zelvora beside Chromium's app mode (the integration
script as a content script) on one desktop, under one Orca.

Both figures come from Orca's own debug log: the time it logs on taking the Escape key, and the
time it logs handing the row's words to the speech server.

Run: /usr/bin/python3 bench/speech.py [RUNS]   (ZELVORA_BUILD_DIR picks the build, default build/)
Needs the stand's ports (waits for /tmp/zelvora-ports.lock when run through bench/run.sh).
"""
import datetime
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "desktop"))
from harness import REPO, HeadlessDesktop, fixed_ports  # noqa: E402
from content_script import content_script_extension, extension_args  # noqa: E402
from local_stand import LocalStand  # noqa: E402
from orca_reader import Orca  # noqa: E402
from processes import end_process  # noqa: E402

START_ADDRESS = "http://127.0.0.1:4000/app/"
ROW_WORDS = "Аккаунт и лимиты"
STAMP = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - ")


def log_time(line):
    """Seconds since midnight of a timestamped line of Orca's log, or None."""
    match = STAMP.match(line)
    if not match:
        return None
    hours, minutes, seconds = match.groups()
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def escape_to_speech_ms(orca, since_line):
    """Milliseconds from Orca taking the first Escape after `since_line` to its first utterance
    naming the row, or None."""
    lines = orca.log_lines()[since_line:]
    taken = None
    for index, line in enumerate(lines):
        if taken is None:
            if "PROCESS ATSPI_KEY_PRESSED_EVENT: 'Escape'" in line:
                taken = next((log_time(after) for after in lines[index + 1:]
                              if log_time(after) is not None), None)
            continue
        if "SPEECH OUTPUT:" in line and ROW_WORDS in line:
            return (log_time(line) - taken) * 1000
    return None


class Client:
    def __init__(self, desktop, orca):
        self.desktop = desktop
        self.orca = orca

    def key(self, *keys):
        for key in keys:
            subprocess.run(["xdotool", "key", key], env=self.desktop.env, check=True)
            time.sleep(0.4)

    def say(self, words, keys=(), timeout=30):
        since = self.orca.mark()
        self.key(*keys)
        self.orca.wait_to_say(words, since, timeout=timeout)

    def activate(self, title):
        window = self.desktop.wait_for_window(title, timeout=60)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window)],
                       env=self.desktop.env, capture_output=True)

    def walk_to_the_row(self):
        """Signs the prefilled account in and puts the focus on the row."""
        time.sleep(3)
        for words in ("Вход", "Регистрация", "Email"):
            self.say(words, ("Tab",))
        # The cover, then the agent's page with its message box focused.
        self.key("Return")
        time.sleep(8)
        self.say(ROW_WORDS, ("shift+Tab",))

    def measure(self, runs):
        """Signs in in the window titled "Zelvora", then closes the panel `runs` times."""
        self.activate("Zelvora")
        self.walk_to_the_row()
        return self.rounds(runs)

    def rounds(self, runs):
        figures = []
        for _ in range(runs):
            self.say("ЛИМИТЫ", ("Return",))
            time.sleep(1)
            since_line = len(self.orca.log_lines())
            self.say(ROW_WORDS, ("Escape",))
            figure = escape_to_speech_ms(self.orca, since_line)
            if figure is not None:
                figures.append(figure)
            time.sleep(1)
        return figures


def zelvora(desktop, orca, runs):
    build = os.environ.get("ZELVORA_BUILD_DIR", os.path.join(REPO, "build"))
    app = desktop.launch(program=os.path.join(build, "zelvora"))
    try:
        return Client(desktop, orca).measure(runs)
    finally:
        end_process(app.process)


def chromium(desktop, orca, runs):
    scratch = tempfile.mkdtemp(prefix="zelvora-speech-")
    extension = content_script_extension(os.path.join(scratch, "extension"))
    browser = subprocess.Popen(
        ["/usr/bin/chromium", f"--app={START_ADDRESS}", f"--user-data-dir={scratch}/data",
         "--no-sandbox", "--no-first-run", "--disable-gpu", "--disable-sync",
         "--disable-component-update",
         "--force-renderer-accessibility", *extension_args(extension)],
        env=desktop.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    try:
        return Client(desktop, orca).measure(runs)
    finally:
        end_process(browser)
        shutil.rmtree(scratch, ignore_errors=True)


def line(name, figures, runs):
    if not figures:
        return f"{name:<10} no figure"
    return (f"{name:<10} median {statistics.median(figures):6.0f} ms   "
            f"min {min(figures):6.0f}   max {max(figures):6.0f}   ({len(figures)} of {runs})")


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    print(f"Escape closing the account panel -> Orca saying the row, {runs} rounds each "
          f"({datetime.date.today()})")
    with fixed_ports(), LocalStand(), HeadlessDesktop(accessibility=True) as desktop, \
            Orca(desktop) as orca:
        for name, run in (("zelvora", zelvora), ("chromium", chromium)):
            try:
                print(line(name, run(desktop, orca, runs), runs), flush=True)
            except Exception as failure:  # a figure missing is reported, the others still run
                print(f"{name:<10} not measured: {str(failure).splitlines()[0][:160]}", flush=True)


if __name__ == "__main__":
    main()
