"""The benchmark programs of bench/ still run: each once, as briefly as it goes, so that a change
to the program cannot break a benchmark without a test saying so. Only that they run and report
figures is checked; no time is.

The benchmarks that start the whole program signed in need the bench programs (a build folder
configured with -DZELVORA_BENCH=ON, as bench/run.sh leaves it); without them they are skipped,
saying so.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import REPO, build_dir, fixed_ports  # noqa: E402

LIMIT_SECONDS = 600


def run_bench(*command):
    done = subprocess.run(command, cwd=REPO, capture_output=True, text=True, timeout=LIMIT_SECONDS,
                          env={**os.environ, "ZELVORA_BUILD_DIR": build_dir()})
    return done.returncode, done.stdout, done.stderr


def bench_programs_built():
    return all(os.access(os.path.join(build_dir(), "bench", name), os.X_OK)
               for name in ("zelvora_floor", "zelvora_seed_token"))


class BenchmarksRun(unittest.TestCase):
    def test_integration_bench_measures_both_engines(self):
        status, out, err = run_bench("node", "bench/integration-bench.mjs", "20", "1", "1")
        self.assertEqual(status, 0, err[-2000:])
        for engine in ("Chromium", "WebKitGTK"):
            self.assertRegex(out, rf"{engine} [^\n]*, 20 entries: pass with everything in place: ")
        self.assertNotIn("not available", out)

    @unittest.skipUnless(bench_programs_built(), "bench programs not built (-DZELVORA_BENCH=ON)")
    def test_long_page_bench_sees_the_row_in_both_clients(self):
        with fixed_ports():
            status, out, err = run_bench("/usr/bin/python3", "bench/long_page.py", "--build",
                                         build_dir(), "--runs", "1", "--warmup", "0",
                                         "--sizes", "20")
        self.assertEqual(status, 0, err[-2000:])
        self.assertRegex(out, r"zelvora / chromium, medians: row-painted \d")

    @unittest.skipUnless(bench_programs_built(), "bench programs not built (-DZELVORA_BENCH=ON)")
    def test_hidden_idle_bench_reports_every_client(self):
        with fixed_ports():
            status, out, err = run_bench("/usr/bin/python3", "bench/hidden_idle.py", "--build",
                                         build_dir(), "--seconds", "2")
        self.assertEqual(status, 0, err[-2000:])
        for name in ("zelvora", "floor", "chromium"):
            self.assertRegex(out, rf"(?m)^{name} +hidden 2 s: [\d.]+ context switches/s")


if __name__ == "__main__":
    unittest.main()
