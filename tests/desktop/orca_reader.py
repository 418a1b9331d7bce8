"""The real screen reader: Debian's Orca on a desktop's accessibility bus, speaking through
speech-dispatcher's dummy module, with its debug log as the record of what it said.

Orca writes a line `SPEECH OUTPUT: '<words>'` to its debug log for every utterance it hands to
the speech server; `Orca.spoken()` reads them back in order. Keys go to the focused window with
xdotool, through the toolkit to Orca as a user's keyboard does.
"""
import os
import re
import shutil
import subprocess

from harness import wait_until
from processes import end_process

# "12:00:00.000000 - SPEECH OUTPUT: 'words'{voice}": the voice's settings (or a list of them)
# follow the words; a key's echo has a space before them and is left out.
SPEECH_LINE = re.compile(r"SPEECH OUTPUT: '(.*?)'(\{[^{}]*\}|\[\{[^{}]*\}\])?\s*$")

# speech-dispatcher only with the dummy module, which says nothing aloud; ALSA's null device
# takes the sound it makes.
LAUNCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "orca_launch.py")

SPEECHD_CONF = """\
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
LanguageDefaultModule "ru" "dummy"
Timeout 0
"""
ASOUNDRC = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"


class Orca:
    """Orca as a process of `desktop`; ends with the block."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.folder = os.path.join(desktop.root, "orca")
        self.log = os.path.join(self.folder, "debug.out")
        self.process = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _prepare(self):
        home = self.desktop.env["HOME"]
        config = self.desktop.env["XDG_CONFIG_HOME"]
        os.makedirs(os.path.join(config, "speech-dispatcher"), exist_ok=True)
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write(ASOUNDRC)
        os.makedirs(os.path.join(self.folder, "prefs"), exist_ok=True)

    def start(self):
        """Starts Orca and returns once it is ready to speak."""
        self._prepare()
        if os.path.exists(self.log):
            os.remove(self.log)
        self.process = subprocess.Popen(
            ["/usr/bin/python3", LAUNCHER, self.log, "--replace", "-u",
             os.path.join(self.folder, "prefs")], env=self.desktop.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(self._ready, timeout=60, what="Orca to start")

    def _ready(self):
        return "SPEECH OUTPUT:" in self._log_text()

    def stop(self):
        # Kept for a look after a failure: the desktop's folder goes with the test.
        keep = os.environ.get("ZELVORA_ORCA_LOG")
        if keep and os.path.exists(self.log):
            shutil.copyfile(self.log, keep)
        if self.process:
            end_process(self.process)
        self.process = None

    def log_lines(self):
        """Orca's debug log so far, a line each."""
        return self._log_text().splitlines()

    def _log_text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def spoken(self):
        """Every utterance so far, in order."""
        said = []
        for line in self.log_lines():
            match = SPEECH_LINE.search(line)
            if match:
                said.append(match.group(1))
        return said

    def mark(self):
        """A point in the speech, for `said_since`."""
        return len(self.spoken())

    def said_since(self, mark):
        return self.spoken()[mark:]

    def wait_to_say(self, words, since, timeout=20.0):
        """Waits until an utterance after `since` contains `words`; returns what was said."""
        def heard():
            return any(words in said for said in self.said_since(since))
        try:
            wait_until(heard, timeout=timeout, what=f"Orca to say {words!r}")
        except AssertionError as missing:
            raise AssertionError(f"{missing}; it said {self.said_since(since)!r}") from None
        return self.said_since(since)
