"""Start-up time and memory of zelvora beside the floor and Chromium in app mode.

zelvora and the floor run as shipped, in WebKit's web sandbox, and once more each with the sandbox
turned off by its switch ("-nosandbox"), so the table shows what the sandbox costs; the floor runs
once more with the product's two spell-checking dictionaries ("floor-spelling"), whose private
memory beside the plain floor's is what the dictionaries cost.

Each program starts in one shared headless desktop (tests/desktop/harness.py) against the stand
on 127.0.0.1:4000 and :3080 (bench/system-stand.mjs, which logs every request it receives), with
a fresh copy of a data directory that already holds a session token, so the shell page signs in
by itself and opens the agent frame. Per run it records:
  shell page   exec -> the gateway receives the page's first call (GET /me), which the page
               makes once it has loaded and run its script;
  agent frame  exec -> the agent server receives the agent page's first report, which the page
               sends once loaded (and, in zelvora and the floor, patched by the integration
               script) and quiet for 150 ms;
  memory       total proportional set size (PSS) of the program and every process it started,
               3 s after the agent frame's report; beside it their private (unshared) memory.
               PSS splits a shared library page among every process that maps it, other
               programs on the machine included, so it drops while other WebKit processes run:
               compare PSS only within one run, on a quiet machine; private memory does not move.
Programs take turns, a warm-up round first; medians of the measured rounds. Prints a table and
writes system.json and system.svg into the output folder. Nothing here asserts a time.

  /usr/bin/python3 bench/system.py --build BUILD_DIR --out OUT_DIR [--runs N] [--only A,B]
Hold /tmp/zelvora-ports.lock while it runs (bench/run.sh does).
"""
import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
import urllib.request
import uuid

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "desktop"))
from harness import HeadlessDesktop, wait_until  # noqa: E402
from processes import environment_entries, process, processes  # noqa: E402
from processes import alive as process_alive  # noqa: E402

GATEWAY = "http://127.0.0.1:4000"
START_ADDRESS = GATEWAY + "/app/"
RUN_MARKER = "ZELVORA_BENCH_RUN"
SANDBOX_SWITCH = "ZELVORA_DISABLE_WEB_SANDBOX"
RUN_TIMEOUT = 60.0
MEMORY_DELAY = 3.0
# Caches are not part of a user's state: a fresh data directory starts without them.
CACHE_FOLDERS = shutil.ignore_patterns("*Cache*", "*cache*", "Crashpad", "Singleton*")


def chromium_args():
    """The flags the browser tests give Chromium, read from the one place that lists them."""
    with open(os.path.join(REPO, "tests", "browser", "lib", "browser.mjs"), encoding="utf-8") as f:
        listed = re.search(r"CHROMIUM_ARGS = \[(.*?)\]", f.read(), re.S).group(1)
    return re.findall(r"'([^']+)'", listed)


class StandLog:
    """The stand for the bench, and the requests it reports, as they arrive."""

    def __init__(self, data_dir, entries=None):
        """With `entries`, the agent page is padded with that many chat entries and posts the
        account row's marks (see bench/system-stand.mjs)."""
        self.events = []
        self.changed = threading.Condition()
        padding = [] if entries is None else [str(entries)]
        self.process = subprocess.Popen(
            ["node", os.path.join(REPO, "bench", "system-stand.mjs"), data_dir, *padding],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        first = json.loads(self.process.stdout.readline() or "{}")
        if not first.get("ready"):
            self.stop()
            raise RuntimeError("the stand did not start (are ports 4000 and 3080 free?)")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            event = json.loads(line)
            with self.changed:
                self.events.append(event)
                self.changed.notify_all()

    def wait_for(self, server, method, path, after, timeout):
        """Epoch seconds of the first such request after `after`, or None on timeout."""
        def found():
            for event in self.events:
                if (event["t"] / 1000 >= after and event["server"] == server
                        and event["method"] == method and event["path"] == path):
                    return event["t"] / 1000
            return None
        with self.changed:
            self.changed.wait_for(found, timeout)
            return found()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


def sign_in():
    with open(os.path.join(REPO, "config", "stand.json"), encoding="utf-8") as f:
        config = json.load(f)
    body = json.dumps({"email": config["demoEmail"], "password": config["demoPassword"]}).encode()
    request = urllib.request.Request(GATEWAY + "/auth/login", data=body, method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)["token"]


def marked_pids(run_id):
    needle = f"{RUN_MARKER}={run_id}".encode()
    pids = []
    for found in processes():
        try:
            if needle in environment_entries(found.pid):
                pids.append(found.pid)
        except OSError:
            pass
    return pids


def parents():
    return {found.pid: found.parent for found in processes()}


def run_pids(app_pid, run_id):
    """The program and every process it started. Chromium rewrites its processes' environment
    block for their titles, so its helpers are found as descendants; daemons that left the tree
    (crash handlers) still carry the run's marker."""
    parent_of = parents()
    pids = {app_pid, *marked_pids(run_id)}
    grew = True
    while grew:
        children = {pid for pid, parent in parent_of.items() if parent in pids}
        grew = not children <= pids
        pids |= children
    return sorted(pid for pid in pids if pid in parent_of)


def alive(pids):
    """Those still running; a zombie has ended and only waits for its parent."""
    return [pid for pid in pids if process_alive(pid)]


def memory_kib_by_process(pids):
    """Per process, keyed "pid name": proportional set size, and private (unshared) memory."""
    sizes = {}
    for pid in pids:
        try:
            name = process(pid).name
            with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as f:
                fields = dict(line.split()[:2] for line in f if line.endswith("kB\n"))
        except (OSError, ValueError):
            continue  # ended between listing and reading
        sizes[f"{pid} {name}"] = {
            "pss": int(fields["Pss:"]),
            "private": int(fields["Private_Clean:"]) + int(fields["Private_Dirty:"]),
        }
    return sizes


class Program:
    def __init__(self, name, path, args=lambda data_dir: [], env=lambda data_dir: {}):
        self.name, self.path, self.args, self.env = name, path, args, env
        self.template = None


def webkit_env(sandbox):
    """zelvora and the floor follow one sandbox rule; its switch runs them without it."""
    switch = None if sandbox else "1"
    return lambda data: {"XDG_DATA_HOME": data, SANDBOX_SWITCH: switch}


def programs(build):
    chromium_flags = chromium_args()
    zelvora, floor = os.path.join(build, "zelvora"), os.path.join(build, "bench", "zelvora_floor")
    return [
        Program("zelvora", zelvora, env=webkit_env(sandbox=True)),
        Program("floor", floor, env=webkit_env(sandbox=True)),
        # The floor with the product's two spell-checking dictionaries.
        Program("floor-spelling", floor, args=lambda data_dir: ["spelling"],
                env=webkit_env(sandbox=True)),
        Program("zelvora-nosandbox", zelvora, env=webkit_env(sandbox=False)),
        Program("floor-nosandbox", floor, env=webkit_env(sandbox=False)),
        Program("chromium", "/usr/bin/chromium",
                args=lambda data: [f"--app={START_ADDRESS}", f"--user-data-dir={data}",
                                   *chromium_flags]),
    ]


def make_templates(desktop, build, token, folder, names):
    """Data directories signed in once, copied afresh for every run."""
    webkit = os.path.join(folder, "webkit-template")
    seeder = desktop.launch([token], program=os.path.join(build, "bench", "zelvora_seed_token"),
                            env={"XDG_DATA_HOME": webkit})
    if seeder.wait(timeout=60) != 0:
        raise RuntimeError("storing the token for WebKit failed: " + seeder.stderr())
    templates = {name: webkit for name in names if name != "chromium"}
    if "chromium" in names:
        chromium = os.path.join(folder, "chromium-template")
        subprocess.run(["node", os.path.join(REPO, "bench", "seed-chromium.mjs"), chromium, token],
                       env=desktop.env, check=True, timeout=120)
        templates["chromium"] = chromium
    return templates


def end_run(app, run_id, known_pids):
    if app.running():
        app.process.terminate()
        try:
            app.wait(timeout=5)
        except subprocess.TimeoutExpired:
            app.kill()
    leftovers = lambda: alive([*known_pids, *marked_pids(run_id)])  # noqa: E731
    try:
        wait_until(lambda: not leftovers(), timeout=10, what="the run's processes to end")
    except AssertionError:
        for pid in leftovers():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        wait_until(lambda: not leftovers(), timeout=10, what="killed processes to end")


def measure(desktop, stand, program, template, scratch):
    run_id = uuid.uuid4().hex
    data_dir = os.path.join(scratch, f"{program.name}-{run_id[:8]}")
    shutil.copytree(template, data_dir, ignore=CACHE_FOLDERS)
    env = {RUN_MARKER: run_id, **program.env(data_dir)}
    started = time.time()
    app = desktop.launch(program.args(data_dir), env=env, program=program.path)
    pids = []
    try:
        shell = stand.wait_for("gateway", "GET", "/me", started, RUN_TIMEOUT)
        agent = stand.wait_for("agent", "POST", "/__report", started, RUN_TIMEOUT)
        if shell is None or agent is None or not app.running():
            tail = app.stderr()[-600:]
            return {"error": f"no {'shell page' if shell is None else 'agent frame'} signal; "
                             f"stderr: {tail}"}
        time.sleep(max(0.0, agent + MEMORY_DELAY - time.time()))
        pids = run_pids(app.pid, run_id)
        sizes = memory_kib_by_process(pids)
        return {"shell_ms": (shell - started) * 1000, "agent_ms": (agent - started) * 1000,
                "pss_mib": sum(size["pss"] for size in sizes.values()) / 1024,
                "private_mib": sum(size["private"] for size in sizes.values()) / 1024,
                "processes": len(sizes), "memory_kib_by_process": sizes}
    finally:
        end_run(app, run_id, pids or run_pids(app.pid, run_id))
        shutil.rmtree(data_dir, ignore_errors=True)


def measure_rounds(desktop, stand, chosen, templates, measured, runs, warmup):
    """Programs take turns, `warmup` uncounted rounds first; results go into `measured`."""
    for round_number in range(warmup + runs):
        counted = round_number >= warmup
        for program in chosen:
            result = measure(desktop, stand, program, templates[program.name], desktop.root)
            if "error" in result:
                print(f"{program.name}: run {round_number + 1} failed: {result['error']}",
                      file=sys.stderr)
            if counted:
                measured[program.name].append(result)
        print(f"round {round_number + 1}/{warmup + runs}{'' if counted else ' (warm-up)'} done",
              file=sys.stderr)


def median(results, key):
    values = [r[key] for r in results if key in r]
    return statistics.median(values) if values else None


def summarise(measured):
    summary = {}
    for name, results in measured.items():
        good = [r for r in results if "error" not in r]
        summary[name] = {
            "runs": len(good),
            "failed": len(results) - len(good),
            **{key: median(good, key) for key in ("shell_ms", "agent_ms", "pss_mib", "private_mib",
                                                "processes")},
            **{f"{key}_range": [min(r[key] for r in good), max(r[key] for r in good)] if good
               else None for key in ("shell_ms", "agent_ms", "pss_mib", "private_mib")},
        }
    return summary


def ratio(summary, a, b, key):
    if a not in summary or b not in summary or summary[a][key] is None or not summary[b][key]:
        return None
    return summary[a][key] / summary[b][key]


def table(summary):
    columns = [("shell_ms", "shell page, ms", "{:.0f}"), ("agent_ms", "agent frame, ms", "{:.0f}"),
               ("pss_mib", "memory PSS, MiB", "{:.1f}"),
               ("private_mib", "private memory, MiB", "{:.1f}")]
    lines = [f"{'program':<18} {'runs':>5}" + "".join(f" {title:>22}" for _, title, _ in columns)
             + f" {'processes':>10}"]
    for name, row in summary.items():
        cells = []
        for key, _, form in columns:
            if row[key] is None:
                cells.append(f" {'n/a':>22}")
                continue
            low, high = row[f"{key}_range"]
            text = f"{form.format(row[key])} [{form.format(low)}-{form.format(high)}]"
            cells.append(f" {text:>22}")
        runs = f"{row['runs']}" + (f"+{row['failed']}x" if row["failed"] else "")
        processes = "n/a" if row["processes"] is None else f"{row['processes']:.0f}"
        lines.append(f"{name:<18} {runs:>5}" + "".join(cells) + f" {processes:>10}")
    pairs = [("zelvora", "floor"), ("zelvora", "floor-spelling"), ("floor-spelling", "floor"),
             ("zelvora", "chromium"),
             ("zelvora", "zelvora-nosandbox"), ("floor", "floor-nosandbox")]
    for one, other in pairs:
        if one not in summary or other not in summary:
            continue
        figures = []
        for key, title, _ in columns:
            value = ratio(summary, one, other, key)
            figures.append(f"{title.split(',')[0]} " + ("n/a" if value is None else f"{value:.3f}"))
        lines.append(f"{one}/{other}: " + ", ".join(figures))
    floor_ratios = [ratio(summary, "zelvora", "floor", key) for key in ("shell_ms", "agent_ms",
                                                                       "pss_mib")]
    if None not in floor_ratios:
        met = all(value <= 1.05 for value in floor_ratios)
        lines.append(f"aim, within 5 % of the floor in time and memory: {'met' if met else 'not met'}")
    spelling_ratio = ratio(summary, "zelvora", "floor-spelling", "private_mib")
    if spelling_ratio is not None:
        lines.append("aim, private memory within 2 % of the floor with the same dictionaries: "
                     f"{'met' if spelling_ratio <= 1.02 else 'not met'}")
    sandbox_ratios = [ratio(summary, "zelvora", "zelvora-nosandbox", key)
                      for key in ("shell_ms", "agent_ms", "pss_mib")]
    if None not in sandbox_ratios:
        met = max(sandbox_ratios[:2]) <= 1.05 and sandbox_ratios[2] <= 1.03
        lines.append("aim, the sandbox costs at most 5 % start-up and 3 % memory: "
                     f"{'met' if met else 'not met'}")
    return "\n".join(lines)


def chart(summary):
    """Two small bar charts side by side: time to the agent frame, and memory."""
    panels = [("agent_ms", "Start-up to agent frame, ms"), ("pss_mib", "Memory (PSS) after 3 s, MiB")]
    colours = {"zelvora": "#d4af37", "floor": "#6f93c8", "floor-spelling": "#8fb0dc",
               "chromium": "#cc7f7f",
               "zelvora-nosandbox": "#e8d39a", "floor-nosandbox": "#b4c7e3"}
    bar, gap, height, top, base = 60, 25, 235, 40, 180
    width = 40 + len(summary) * (bar + gap)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width * len(panels)}" '
             f'height="{height}" font-family="sans-serif" font-size="12">',
             f'<rect width="{width * len(panels)}" height="{height}" fill="white"/>']
    for index, (key, title) in enumerate(panels):
        left = index * width + 20
        values = [(name, row[key]) for name, row in summary.items() if row[key] is not None]
        peak = max((v for _, v in values), default=1) or 1
        parts.append(f'<text x="{left}" y="20" font-weight="bold">{title}</text>')
        for slot, (name, value) in enumerate(values):
            x = left + slot * (bar + gap)
            h = (base - top) * value / peak
            parts.append(f'<rect x="{x}" y="{base - h:.1f}" width="{bar}" height="{h:.1f}" '
                         f'fill="{colours.get(name, "#888")}"/>')
            parts.append(f'<text x="{x + bar / 2}" y="{base - h - 4:.1f}" '
                         f'text-anchor="middle">{value:.0f}</text>')
            # "zelvora-nosandbox" goes on two lines under its bar.
            for line, word in enumerate(name.replace("-", " -").split()):
                parts.append(f'<text x="{x + bar / 2}" y="{base + 16 + 14 * line}" '
                             f'text-anchor="middle">{word}</text>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--only", help="comma-separated program names, for a closer look "
                                       "at a few (say zelvora,zelvora-nosandbox)")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    os.makedirs(options.out, exist_ok=True)

    chosen = programs(build)
    if options.only:
        chosen = [program for program in chosen if program.name in options.only.split(",")]
    measured = {program.name: [] for program in chosen}
    with HeadlessDesktop() as desktop:
        stand = StandLog(os.path.join(desktop.root, "stand"))
        try:
            templates = make_templates(desktop, build, sign_in(), desktop.root,
                                       [program.name for program in chosen])
            measure_rounds(desktop, stand, chosen, templates, measured, options.runs,
                           options.warmup)
        finally:
            stand.stop()

    summary = summarise(measured)
    with open(os.path.join(options.out, "system.json"), "w", encoding="utf-8") as f:
        json.dump({"summary": summary, "runs": measured}, f, indent=2)
    with open(os.path.join(options.out, "system.svg"), "w", encoding="utf-8") as f:
        f.write(chart(summary))
    print(f"start-up and memory, medians of {options.runs} runs after {options.warmup} warm-up "
          f"[min-max]; {os.cpu_count()} CPUs")
    print(table(summary))
    return 0 if all(row["runs"] for row in summary.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
