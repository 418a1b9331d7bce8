"""The local stand for end-to-end tests: the gateway on 127.0.0.1:4000 and the agent on :3080.

The program's addresses are fixed, so the stand takes the fixed ports: hold harness.fixed_ports()
around its whole use. It runs as `node stand/main.mjs` with a scratch data folder, ends with the
block, and ends by itself when the test process dies (its standard input is a pipe from us).
"""
import json
import os
import shutil
import subprocess
import tempfile
import threading
import urllib.error
import urllib.request

from harness import REPO, wait_until
from processes import end_process

GATEWAY = "http://127.0.0.1:4000"
AGENT = "http://127.0.0.1:3080"


def shared_config():
    with open(os.path.join(REPO, "config", "stand.json"), encoding="utf-8") as f:
        return json.load(f)


def get_json(url, timeout=5):
    """The answer's JSON, or None for a 404."""
    try:
        with urllib.request.urlopen(url, timeout=timeout) as answer:
            return json.load(answer)
    except urllib.error.HTTPError as refused:
        if refused.code == 404:
            return None
        raise


class LocalStand:
    def __init__(self, gateway_port=None, args=(), env=None, only=None):
        # Another port puts the gateway behind something of the test's own on the fixed one;
        # `args` and `env` reach the stand as they are.
        self.gateway_port = gateway_port
        self.args = list(args)
        self.env = dict(env or {})
        if only:
            # "gateway" leaves the agent's port to a page of the test's own. One server alone
            # needs the key the two would share; nothing uses it here.
            self.args += ["--only", only]
            self.env.setdefault("STAND_AGENT_KEY", os.urandom(16).hex())

    def __enter__(self):
        self.data_dir = tempfile.mkdtemp(prefix="zelvora-e2e-stand-")
        env = dict(os.environ, STAND_EXIT_WITH_STDIN="1", **self.env)
        ports = ["--gateway-port", str(self.gateway_port)] if self.gateway_port else []
        self.process = subprocess.Popen(
            ["node", os.path.join(REPO, "stand", "main.mjs"), "--data-dir", self.data_dir,
             *ports, *self.args],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True)
        self.output = []
        ready = threading.Event()
        threading.Thread(target=self._read, args=(ready,), daemon=True).start()
        if not ready.wait(30) or self.process.poll() is not None:
            self.__exit__(None, None, None)
            raise AssertionError("the stand did not start:\n" + "".join(self.output))
        return self

    def _read(self, ready):
        for line in self.process.stdout:
            self.output.append(line)
            if line.startswith("stand ready: "):
                ready.set()
        ready.set()

    def __exit__(self, *exc):
        self.stop()
        shutil.rmtree(self.data_dir, ignore_errors=True)
        return False

    def stop(self):
        """Ends both servers; the fixed ports are free when this returns."""
        end_process(self.process)
        self.process.stdin.close()
        self.process.stdout.close()

    def agent_report(self):
        """What the agent page last said it shows (stand/agent/page/report.js), or None."""
        return get_json(f"{AGENT}/__report")

    def wait_for_report(self, condition, timeout=30.0, what="an agent page report"):
        """The first report for which condition(facts) holds; returns the whole report."""
        def matching():
            report = self.agent_report()
            return report if report and condition(report["facts"]) else None
        return wait_until(matching, timeout, what)
