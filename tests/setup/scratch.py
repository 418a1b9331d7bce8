"""Scratch copies of the repository's set-up scripts, with stand-ins for the machine's tools.

The scripts find everything relative to their own folder, so a copy in a temporary folder acts on
that folder only. Stand-ins for apt-get, sudo, dpkg-query, node and npm record how they were called
instead of changing the machine. When the tests run as root, `run_as_user` runs a script as the
unprivileged user "nobody", as a person without root would."""
import os
import shutil
import subprocess
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NOBODY = 65534

# Real tools the scripts use besides the stand-ins; nothing else of the machine is on PATH.
REAL_TOOLS = ["bash", "dirname", "sed", "grep", "cmp", "cp", "id", "mkdir", "cat", "sleep",
              "timeout", "tail", "tee", "date", "basename", "flock", "realpath", "readlink", "env",
              "setpriv", "setsid"]

STUBS = {
    # Installed when named in STUB_INSTALLED (space-separated).
    "dpkg-query": 'for p in $STUB_INSTALLED; do [ "$p" = "${@: -1}" ] && '
                  '{ printf "install ok installed"; exit 0; }; done; exit 1',
    "apt-get": 'echo "apt-get $*" >>"$STUB_LOG"',
    "sudo": 'echo "sudo $*" >>"$STUB_LOG"; [ -z "${STUB_SUDO_FAILS:-}" ] || exit 1; exec "$@"',
    "node": '[ -n "${STUB_NODE_VERSION:-}" ] || exit 127; echo "$STUB_NODE_VERSION"',
    "npm": 'echo "npm $* in ${PWD##*/}" >>"$STUB_LOG"; mkdir -p node_modules',
}


class Scratch:
    """A temporary folder holding copies of repository files, a bin folder and a call log."""

    def __init__(self, files, stubs=tuple(STUBS)):
        self.root = tempfile.mkdtemp(prefix="zelvora-setup-")
        os.chmod(self.root, 0o755)
        self.repo = os.path.join(self.root, "repo")
        for relative in files:
            target = os.path.join(self.repo, relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(os.path.join(REPO, relative), target)
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        for tool in REAL_TOOLS:
            os.symlink(shutil.which(tool), os.path.join(self.bin, tool))
        for name in stubs:
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write("#!/bin/bash\n" + STUBS[name] + "\n")
            os.chmod(path, 0o755)
        self.log = os.path.join(self.root, "calls.log")
        open(self.log, "w").close()
        os.chmod(self.log, 0o666)

    def write(self, relative, text):
        path = os.path.join(self.repo, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def give_to_user(self):
        """Hands the copy to "nobody" when running as root, as a user's own clone would be."""
        if os.getuid() == 0:
            for folder, dirs, files in os.walk(self.repo):
                for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                    os.lchown(name, NOBODY, NOBODY)

    def run(self, args, env=None, as_user=True, timeout=60):
        full_env = {"PATH": self.bin, "STUB_LOG": self.log, "LANG": "C.UTF-8", **(env or {})}
        command = ["/bin/bash", *args]
        if as_user and os.getuid() == 0:
            command = [shutil.which("setpriv"), f"--reuid={NOBODY}", f"--regid={NOBODY}",
                       "--clear-groups", *command]
        return subprocess.run(command, cwd=self.repo, env=full_env, capture_output=True,
                              text=True, timeout=timeout)

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)
