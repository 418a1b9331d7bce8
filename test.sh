#!/usr/bin/env bash
# Installs what building and testing need, builds, then runs every test layer in tests/layers/
# in order (tools/run-layers.sh: a time limit per layer, logs in build/test-logs/), and ends with
# one line "N passed, N failed" totalling all layers.
set -uo pipefail
cd "$(dirname "$0")"

tools/deps.sh --test || { echo "0 passed, 1 failed"; exit 1; }
if ! tools/build.sh; then
  echo "build failed"
  echo "0 passed, 1 failed"
  exit 1
fi
exec tools/run-layers.sh
