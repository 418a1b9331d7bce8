#!/usr/bin/env bash
# The local stand (gateway and demo agent page) against real servers on free ports with
# temporary data directories. Run alone: bash tests/layers/20-stand.sh
set -uo pipefail
cd "$(dirname "$0")/../../stand"
if [ ! -d node_modules/better-sqlite3 ]; then
  echo "stand: node_modules missing, run tools/deps.sh (npm ci in stand/)"
  echo "stand: 0 passed, 1 failed"
  exit 1
fi
shopt -s nullglob
files=(test/*.test.mjs)
if [ "${#files[@]}" -eq 0 ]; then echo "stand: 0 passed, 0 failed"; exit 0; fi
tap=$(mktemp)
node --test --test-reporter=tap "${files[@]}" | tee "$tap"
status=${PIPESTATUS[0]}
pass=$(grep -E '^# pass [0-9]+' "$tap" | tail -1 | awk '{print $3}')
fail=$(grep -E '^# fail [0-9]+' "$tap" | tail -1 | awk '{print $3}')
rm -f "$tap"
echo "stand: ${pass:-0} passed, ${fail:-0} failed"
exit "$status"
