"""Hidden idle: what each program does while nobody can see it, and whether the shell page asks
the gateway again once it is shown.

zelvora goes into the tray (its window closed, as its close button does; a stand-in tray watcher
holds its icon); the floor (a bare WebKitGTK window) and Chromium's app mode (running the
integration script as a content script) have no tray and are minimized instead. Each starts
signed in against the stand (as in bench/system.py), waits for its agent frame, is hidden, settles
and is then watched for SECONDS: context switches a second over all its processes and threads,
CPU time, and the gateway calls it makes (the shell page's limits poll runs every 15 s while
shown). zelvora is then shown again from the tray: it should ask for the limits once at once.

  /usr/bin/python3 bench/hidden_idle.py --build BUILD_DIR [--seconds 60]
Hold /tmp/zelvora-ports.lock while it runs (bench/run.sh does).
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import time
import uuid

from content_script import content_script_extension, extension_args
from system import (REPO, RUN_TIMEOUT, START_ADDRESS, CACHE_FOLDERS, RUN_MARKER, Program,
                    StandLog, chromium_args, end_run, make_templates, run_pids, sign_in,
                    webkit_env)

sys.path.insert(0, os.path.join(REPO, "tests", "desktop"))
from harness import HeadlessDesktop  # noqa: E402
from sni_watcher import StandInWatcher  # noqa: E402
from support import OPEN, TITLE, wait_for_state  # noqa: E402

SETTLE_SECONDS = 5
SHOWN_ASK_SECONDS = 10
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def switches_and_cpu(pids):
    """Context switches of every thread of `pids`, by thread, and their CPU time in seconds."""
    switches = {}
    ticks = 0
    for pid in pids:
        for status in glob.glob(f"/proc/{pid}/task/*/status"):
            try:
                with open(status, encoding="ascii") as f:
                    switches[status] = sum(int(line.split()[1]) for line in f if line.startswith(
                        ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
            except (OSError, ValueError):
                continue  # a thread that ended meanwhile
        try:
            with open(f"/proc/{pid}/stat", encoding="ascii") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            continue
    return switches, ticks / CLOCK_TICKS


def switches_between(before, after):
    """Context switches made meanwhile, by the threads that lived through it or began in it."""
    return sum(count - before.get(thread, 0) for thread, count in after.items())


def gateway_calls(stand, since, until):
    return [event["path"] for event in stand.events
            if event["server"] == "gateway" and since <= event["t"] / 1000 < until]


def watch(desktop, stand, program, template, scratch, seconds, hide, show=None):
    run_id = uuid.uuid4().hex
    data_dir = os.path.join(scratch, f"{program.name}-{run_id[:8]}")
    shutil.copytree(template, data_dir, ignore=CACHE_FOLDERS)
    started = time.time()
    app = desktop.launch(program.args(data_dir), env={RUN_MARKER: run_id, **program.env(data_dir)},
                         program=program.path)
    try:
        if stand.wait_for("agent", "POST", "/__report", started, RUN_TIMEOUT) is None:
            return f"no agent frame; stderr: {app.stderr()[-400:]}"
        hide(app)
        time.sleep(SETTLE_SECONDS)
        pids = run_pids(app.pid, run_id)
        switches, cpu = switches_and_cpu(pids)
        since = time.time()
        time.sleep(seconds)
        until = time.time()
        switches_after, cpu_after = switches_and_cpu(pids)
        calls = gateway_calls(stand, since, until)
        line = (f"{program.name:<9} hidden {seconds} s: {switches_between(switches, switches_after) / seconds:.1f} "
                f"context switches/s, CPU {1000 * (cpu_after - cpu) / seconds:.1f} ms/s, "
                f"{len(calls)} gateway calls ({', '.join(sorted(set(calls))) or 'none'})")
        if show:
            shown = time.time()
            show(app)
            asked = stand.wait_for("gateway", "GET", "/me/limits", shown, SHOWN_ASK_SECONDS)
            line += ("; shown again: asked for the limits after "
                     f"{(asked - shown) * 1000:.0f} ms" if asked else
                     f"; shown again: no limits call within {SHOWN_ASK_SECONDS} s")
        return line
    finally:
        end_run(app, run_id, run_pids(app.pid, run_id))
        shutil.rmtree(data_dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--seconds", type=int, default=60)
    options = parser.parse_args()
    build = os.path.abspath(options.build)

    with HeadlessDesktop() as desktop, StandInWatcher(desktop) as watcher:
        extension = content_script_extension(os.path.join(desktop.root, "extension"))
        chosen = [
            Program("zelvora", os.path.join(build, "zelvora"), env=webkit_env(sandbox=True)),
            Program("floor", os.path.join(build, "bench", "zelvora_floor"),
                    env=webkit_env(sandbox=True)),
            Program("chromium", "/usr/bin/chromium",
                    args=lambda data: [f"--app={START_ADDRESS}", f"--user-data-dir={data}",
                                       *chromium_args(), *extension_args(extension)]),
        ]
        stand = StandLog(os.path.join(desktop.root, "stand"))
        items = []

        def minimize(app):
            # "Zelvora floor", or Chromium's app window named by the shell page.
            window = desktop.wait_for_window(f"{TITLE}.*", app=app)
            subprocess.run(["xdotool", "windowminimize", str(window)], env=desktop.env, check=True)
            wait_for_state(desktop, window, "minimized", app)

        def into_tray(app):
            items.append(watcher.registered_item(app))
            window = desktop.wait_for_window(TITLE, app=app)
            desktop.close_window(TITLE)
            wait_for_state(desktop, window, "hidden", app)

        def from_tray(app):
            items[-1].click(OPEN)

        try:
            templates = make_templates(desktop, build, sign_in(), desktop.root,
                                       [program.name for program in chosen])
            print(f"hidden idle, {options.seconds} s after {SETTLE_SECONDS} s settling "
                  "(zelvora in the tray, the others minimized)", flush=True)
            for program in chosen:
                tray = program.name == "zelvora"
                try:
                    print(watch(desktop, stand, program, templates[program.name], desktop.root,
                                options.seconds, into_tray if tray else minimize,
                                from_tray if tray else None), flush=True)
                except AssertionError as failure:  # the others are still measured
                    print(f"{program.name:<9} not measured: {str(failure).splitlines()[0][:160]}",
                          flush=True)
        finally:
            for item in items:
                item.close()
            stand.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
