#!/usr/bin/env bash
# The real program in real windows: a headless X server, openbox and a private session bus per
# test (tests/desktop/harness.py). Run alone: bash tests/layers/50-desktop.sh
# ZELVORA_BUILD_DIR picks another build folder than build/.
set -uo pipefail
cd "$(dirname "$0")/../desktop"
/usr/bin/python3 - <<'PY'
import sys
import unittest

suite = unittest.defaultTestLoader.discover(".", pattern="test_*.py")
result = unittest.TextTestRunner(verbosity=2).run(suite)
failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
passed = result.testsRun - failed - len(result.skipped)
print(f"desktop: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
PY
