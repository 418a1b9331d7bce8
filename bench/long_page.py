"""A long conversation list: how soon the account row is painted, and how soon it shows the
e-mail, with the agent page's sidebar padded to 50, 500 and 5,000 chat entries; zelvora beside
Chromium's app mode running the same integration script as a content script in every frame.

Each program starts signed in (as in bench/system.py) against the stand with the padded agent
page, whose own marks (bench/row-marks.js) post to the stand once the row has been painted and
once it shows the e-mail; the figures are the times from the program's start to those posts.
Programs take turns, a warm-up round first. Prints min and median per size, and the ratio of the
medians. Nothing here asserts a time.

  /usr/bin/python3 bench/long_page.py --build BUILD_DIR [--runs N] [--sizes 50,500,5000]
Hold /tmp/zelvora-ports.lock while it runs (bench/run.sh does).
"""
import argparse
import os
import statistics
import sys
import shutil
import time
import uuid

from content_script import content_script_extension, extension_args
from system import (REPO, RUN_TIMEOUT, START_ADDRESS, CACHE_FOLDERS, RUN_MARKER, Program,
                    StandLog, chromium_args, end_run, make_templates, run_pids, sign_in,
                    webkit_env)

sys.path.insert(0, os.path.join(REPO, "tests", "desktop"))
from harness import HeadlessDesktop  # noqa: E402

MARKS = ("row-painted", "row-email")


def programs(build, extension):
    return [
        Program("zelvora", os.path.join(build, "zelvora"), env=webkit_env(sandbox=True)),
        Program("chromium", "/usr/bin/chromium",
                args=lambda data: [f"--app={START_ADDRESS}", f"--user-data-dir={data}",
                                   *chromium_args(), *extension_args(extension)]),
    ]


def measure(desktop, stand, program, template, scratch):
    """Milliseconds from the start to each mark, or {"error": ...}."""
    run_id = uuid.uuid4().hex
    data_dir = os.path.join(scratch, f"{program.name}-{run_id[:8]}")
    shutil.copytree(template, data_dir, ignore=CACHE_FOLDERS)
    started = time.time()
    app = desktop.launch(program.args(data_dir), env={RUN_MARKER: run_id, **program.env(data_dir)},
                         program=program.path)
    try:
        figures = {}
        for mark in MARKS:
            at = stand.wait_for("agent", "POST", f"/__bench/{mark}", started, RUN_TIMEOUT)
            if at is None:
                return {"error": f"no {mark} mark; stderr: {app.stderr()[-400:]}"}
            figures[mark] = (at - started) * 1000
        return figures
    finally:
        end_run(app, run_id, run_pids(app.pid, run_id))
        shutil.rmtree(data_dir, ignore_errors=True)


def report(entries, measured):
    lines = []
    medians = {}
    for name, results in measured.items():
        good = [r for r in results if "error" not in r]
        cells = []
        for mark in MARKS:
            values = [r[mark] for r in good]
            if not values:
                cells.append(f"{mark} n/a")
                continue
            medians[(name, mark)] = statistics.median(values)
            cells.append(f"{mark} median {medians[(name, mark)]:.0f} ms, min {min(values):.0f}")
        failed = len(results) - len(good)
        lines.append(f"{entries:>5} entries  {name:<9} {len(good)} runs{f' +{failed} failed' if failed else ''}: "
                     + "; ".join(cells))
    ratios = [f"{mark} {medians[('zelvora', mark)] / medians[('chromium', mark)]:.2f}"
              for mark in MARKS if ("zelvora", mark) in medians and ("chromium", mark) in medians]
    if ratios:
        lines.append(f"{entries:>5} entries  zelvora / chromium, medians: " + ", ".join(ratios))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--sizes", default="50,500,5000")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    print(f"account row on a padded agent page, from the start: painted, showing the e-mail; "
          f"{options.runs} runs after {options.warmup} warm-up; {os.cpu_count()} CPUs", flush=True)
    complete = True
    with HeadlessDesktop() as desktop:
        chosen = programs(build, content_script_extension(os.path.join(desktop.root, "extension")))
        for entries in (int(size) for size in options.sizes.split(",")):
            stand = StandLog(os.path.join(desktop.root, f"stand-{entries}"), entries)
            measured = {program.name: [] for program in chosen}
            try:
                # Each stand has its own accounts: its own signed-in data directories.
                folder = os.path.join(desktop.root, f"templates-{entries}")
                os.makedirs(folder)
                templates = make_templates(desktop, build, sign_in(), folder,
                                           [program.name for program in chosen])
                for round_number in range(options.warmup + options.runs):
                    for program in chosen:
                        result = measure(desktop, stand, program, templates[program.name],
                                         desktop.root)
                        if "error" in result:
                            print(f"{program.name}, {entries} entries: {result['error']}",
                                  file=sys.stderr)
                        if round_number >= options.warmup:
                            measured[program.name].append(result)
            finally:
                stand.stop()
            print(report(entries, measured), flush=True)
            complete = complete and all(any("error" not in r for r in results)
                                        for results in measured.values())
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main())
