"""The real screen reader: Debian's Orca on a desktop's accessibility bus, speaking through
speech-dispatcher's dummy module, with its debug log as the record of what it said.

Orca writes a line `SPEECH OUTPUT: '<words>'` to its debug log for every utterance it hands to
the speech server; `Orca.spoken()` reads them back in order. Keys go to the focused window with
xdotool, through the toolkit to Orca as a user's keyboard does.

Orca is a guest on the machine: it runs in a PID namespace of its own, where it sees no other
process, and never with `--replace`. Orca refuses to start while any process named `orca` of the
same user runs anywhere it can see, and `--replace` would kill them all, the user's own screen
reader included. Whatever it starts (speech-dispatcher) lives in the namespace and ends with it.
Orca's own output goes to the test's standard error, which is the layer's log.
"""
import os
import re
import shutil
import subprocess
import sys
import unittest

from harness import wait_until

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
AudioOutputMethod "alsa"
Timeout 0
"""
ASOUNDRC = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"
ORCA = "/usr/bin/orca"
# Orca takes a few seconds to start on a quiet machine, much longer beside a build.
START_LIMIT_S = 90
# Orca's last line before it takes events: its listeners are in place.
READY_LINE = "ORCA: Starting registry"


def own_pid_namespace():
    """The unshare command that runs a program as the first process of a PID namespace with its
    own /proc, the namespace ending with unshare. Only root may make those namespaces directly;
    a normal user makes them inside a user namespace of its own, where it keeps its own user id
    (the buses check it)."""
    command = ["unshare", "--pid", "--fork", "--kill-child", "--mount-proc"]
    if os.geteuid() != 0:
        command.insert(1, "--map-current-user")
    return command


def namespace_refusal():
    """Why this machine cannot give a process its own PID namespace, or None when it can."""
    try:
        tried = subprocess.run([*own_pid_namespace(), "true"], capture_output=True, text=True,
                               timeout=30)
    except (OSError, subprocess.TimeoutExpired) as error:
        return str(error)
    return None if tried.returncode == 0 else (tried.stderr.strip() or f"status {tried.returncode}")


class Orca:
    """Orca as a process of `desktop`; ends with the block."""

    def __init__(self, desktop, program=ORCA, start_limit=START_LIMIT_S):
        self.desktop = desktop
        self.program = program
        self.start_limit = start_limit
        self.folder = os.path.join(desktop.root, "orca")
        self.log = os.path.join(self.folder, "debug.out")
        self.output = os.path.join(self.folder, "output.txt")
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
        """Starts Orca and returns once it is ready to speak. A start that fails raises with
        Orca's own output and leaves nothing running."""
        refusal = namespace_refusal()
        if refusal:
            raise unittest.SkipTest(f"Orca runs only in a PID namespace of its own, and this "
                                    f"machine gives none to uid {os.geteuid()}: {refusal}")
        self._prepare()
        for old in (self.log, self.output):
            if os.path.exists(old):
                os.remove(old)
        with open(self.output, "wb") as output:
            self.process = subprocess.Popen(
                [*own_pid_namespace(), "/usr/bin/python3", LAUNCHER, self.log, self.program,
                 "-u", os.path.join(self.folder, "prefs")], env=self.desktop.env,
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        try:
            wait_until(self._ready, timeout=self.start_limit, what="Orca to start")
        except AssertionError as failure:
            said = self._own_output() or "(nothing)"
            self._end()
            raise AssertionError(f"{failure}; Orca's own output:\n{said}") from None

    def _ready(self):
        if self.process.poll() is not None:
            raise AssertionError(f"Orca ended with status {self.process.returncode} before it "
                                 f"was ready")
        return READY_LINE in self._log_text()

    def stop(self):
        """Ends Orca and everything in its namespace, and copies its own output to the layer's
        log."""
        # Kept for a look after a failure: the desktop's folder goes with the test.
        keep = os.environ.get("ZELVORA_ORCA_LOG")
        if keep and os.path.exists(self.log):
            shutil.copyfile(self.log, keep)
        if self.process:
            self._end()
            output = self._own_output()
            if output:
                print(f"Orca's own output:\n{output}", file=sys.stderr, flush=True)

    def _end(self):
        # unshare ignores SIGTERM while its child runs; its end takes the whole namespace.
        self.process.kill()
        self.process.wait()
        self.process = None

    def _own_output(self):
        try:
            with open(self.output, encoding="utf-8", errors="replace") as f:
                return f.read().rstrip()
        except FileNotFoundError:
            return ""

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
