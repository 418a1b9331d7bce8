"""Memory cost of zelvora's parts: the tray (indicator and menu libraries), the single-instance bus
connection and the integration script, each measured apart.

Runs build/bench/zelvora_parts, the program linked in one piece, whole and with one part left out
at a time, in the same desktop, against the same stand and in the same way as bench/system.py
(memory 3 s after the agent frame's report, fresh signed-in data directory per run); a part's
cost is the whole program's median less the median without it. The floor (bench/floor) and the
shipped zelvora (executable plus program library) run beside them. As in bench/system.py no tray service runs, so the
tray icon is never made: the tray's cost here is its watch of the desktop and the check, two
seconds after start, that the indicator library loads. Nothing here asserts.

  /usr/bin/python3 bench/parts.py --build BUILD_DIR [--runs N] [--out OUT_DIR]
Hold /tmp/zelvora-ports.lock while it runs (bench/run.sh does).
"""
import argparse
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from system import (REPO, HeadlessDesktop, Program, StandLog, make_templates,  # noqa: E402
                    measure_rounds, sign_in)

PARTS = [("tray", "tray (indicator and menu libraries)"),
         ("bus", "single-instance bus connection"),
         ("script", "integration script")]


def variants(build):
    parts = os.path.join(build, "bench", "zelvora_parts")
    chosen = [Program("floor", os.path.join(build, "bench", "zelvora_floor"),
                      env=lambda data: {"XDG_DATA_HOME": data}),
              Program("zelvora", os.path.join(build, "zelvora"),
                      env=lambda data: {"XDG_DATA_HOME": data}),
              Program("whole", parts, env=lambda data: {"XDG_DATA_HOME": data})]
    for part, _ in PARTS:
        chosen.append(Program(f"without {part}", parts, args=lambda data, part=part: [part],
                              env=lambda data: {"XDG_DATA_HOME": data}))
    return chosen


def medians(results):
    good = [r for r in results if "error" not in r]
    if not good:
        return None
    return {key: statistics.median(r[key] for r in good) for key in ("pss_mib", "private_mib")}


def report(measured, runs):
    lines = [f"memory 3 s after the agent frame, medians of {runs} runs", f"{'program':<16}"
             f" {'runs':>5} {'PSS, MiB':>10} {'private, MiB':>13}"]
    figures = {name: medians(results) for name, results in measured.items()}
    for name, results in measured.items():
        good = len([r for r in results if "error" not in r])
        row = figures[name]
        cells = (f" {row['pss_mib']:>10.1f} {row['private_mib']:>13.1f}" if row
                 else f" {'n/a':>10} {'n/a':>13}")
        lines.append(f"{name:<16} {good:>5}{cells}")
    lines.append("cost of each part (the whole less the whole without it):")
    whole = figures["whole"]
    for part, title in PARTS:
        without = figures[f"without {part}"]
        if not whole or not without:
            lines.append(f"  {title}: n/a")
            continue
        lines.append(f"  {title}: PSS {whole['pss_mib'] - without['pss_mib']:+.1f} MiB, private "
                     f"{whole['private_mib'] - without['private_mib']:+.1f} MiB")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--out", help="folder for parts.json, every run's figures by process")
    options = parser.parse_args()
    build = os.path.abspath(options.build)

    chosen = variants(build)
    measured = {program.name: [] for program in chosen}
    with HeadlessDesktop() as desktop:
        stand = StandLog(os.path.join(desktop.root, "stand"))
        try:
            template = make_templates(desktop, build, sign_in(), desktop.root, ["zelvora"])["zelvora"]
            measure_rounds(desktop, stand, chosen, {p.name: template for p in chosen}, measured,
                           options.runs, warmup=1)
        finally:
            stand.stop()
    if options.out:
        os.makedirs(options.out, exist_ok=True)
        with open(os.path.join(options.out, "parts.json"), "w", encoding="utf-8") as f:
            json.dump(measured, f, indent=2)
    print(report(measured, options.runs))
    return 0 if all(medians(results) for results in measured.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
