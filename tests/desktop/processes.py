"""Processes as /proc shows them: the one place the tests and benchmarks read it; and the
ending of a child process.

A process may end between listing and reading; the readers then raise OSError (or, for
processes(), leave it out), and callers treat it as gone.
"""
import os
import subprocess
from typing import NamedTuple


class Process(NamedTuple):
    pid: int
    parent: int
    state: str  # "R", "S", ...; "Z" for a zombie, which has ended and only waits for its parent
    name: str  # the kernel's short name, at most 15 characters


def process(pid):
    """The process's entry from /proc/PID/stat."""
    with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as f:
        text = f.read()
    # The name sits in parentheses and may itself hold spaces or parentheses.
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 1:].split()
    return Process(pid, int(fields[1]), fields[0], name)


def processes():
    """Every process now running, zombies included."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                yield process(int(entry))
            except (OSError, ValueError):
                continue


def environment_entries(pid):
    """The process's environment as the b"NAME=value" entries it started with."""
    with open(f"/proc/{pid}/environ", "rb") as f:
        return f.read().split(b"\0")


def alive(pid):
    try:
        return process(pid).state != "Z"
    except (OSError, ValueError):
        return False


def end_process(child, timeout=10):
    """Ends a child process of ours: SIGTERM, then SIGKILL if it is still there after `timeout`."""
    if child.poll() is not None:
        return
    child.terminate()
    try:
        child.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
