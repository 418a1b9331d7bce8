#!/usr/bin/env bash
# The real program on Wayland: a headless weston per test, no X server, a private session bus and
# the real stand (tests/desktop/wayland_*.py). Run alone: bash tests/layers/55-wayland.sh
# ZELVORA_BUILD_DIR picks another build folder than build/.
set -uo pipefail
cd "$(dirname "$0")/../desktop"
/usr/bin/python3 - <<'PY'
import sys
import unittest

suite = unittest.defaultTestLoader.discover(".", pattern="wayland_*.py")
result = unittest.TextTestRunner(verbosity=2).run(suite)
failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
passed = result.testsRun - failed - len(result.skipped)
print(f"wayland: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
PY
