"""Second-launch handoff: how long a second copy takes from exec to exit while a first copy runs.

Printed beside the floor, a bare `gdbus call` of the same method on the same object and bus
(also exec to exit), so the figure shows what the program adds to one D-Bus round trip.

Run: /usr/bin/python3 bench/handoff.py [RUNS]   (ZELVORA_BUILD_DIR picks the build, default build/)
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))
from harness import HeadlessDesktop, program_path  # noqa: E402


def exec_to_exit(args, env):
    """Wall time in ms of one run of `args`; fails when it does not exit with status 0."""
    start = time.perf_counter()
    completed = subprocess.run(args, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = (time.perf_counter() - start) * 1000
    if completed.returncode != 0:
        raise RuntimeError(f"{args[0]} exited with {completed.returncode}: "
                           f"{completed.stderr.decode(errors='replace')}")
    return elapsed


def describe(name, samples):
    ordered = sorted(samples)
    p90 = ordered[min(len(ordered) - 1, int(len(ordered) * 0.9))]
    return (f"{name:<28} median {statistics.median(ordered):7.1f} ms   "
            f"min {ordered[0]:7.1f} ms   p90 {p90:7.1f} ms   ({len(ordered)} runs)")


def main(argv):
    runs = int(argv[1]) if len(argv) > 1 else 25
    floor_call = ["gdbus", "call", "--session", "--dest", "ru.zelvora.desktop.SingleInstance",
                  "--object-path", "/ru/zelvora/desktop/SingleInstance", "--method",
                  "org.SingleInstance.DBus.ExecuteCallback", "['zelvora']", "/"]
    with HeadlessDesktop() as desktop:
        owner = desktop.launch()
        desktop.wait_for_window("Zelvora", app=owner)
        second = [exec_to_exit([program_path(), "--bench"], desktop.env) for _ in range(runs)]
        floor = [exec_to_exit(floor_call, desktop.env) for _ in range(runs)]
        owner.process.terminate()
        owner.wait(timeout=30)
    print(describe("second copy, exec to exit", second))
    print(describe("floor: bare gdbus call", floor))
    print(f"handoff over floor: {statistics.median(second) - statistics.median(floor):+.1f} ms")
    print(f"handoff / floor: {statistics.median(second) / statistics.median(floor):.2f}x "
          "(medians)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
