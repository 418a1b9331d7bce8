#!/usr/bin/env bash
# Installs what is missing, builds, then runs every test layer in tests/layers/ in order.
# Each layer ends its output with a line "N passed, N failed"; this script totals them.
# A layer that fails without such a line counts as one failure. Logs go to build/test-logs/.
set -uo pipefail
cd "$(dirname "$0")"

tools/deps.sh || { echo "0 passed, 1 failed"; exit 1; }
if ! tools/build.sh; then
  echo "build failed"
  echo "0 passed, 1 failed"
  exit 1
fi

mkdir -p build/test-logs
total_passed=0
total_failed=0
for layer in tests/layers/*.sh; do
  name=$(basename "$layer" .sh)
  log="build/test-logs/$name.log"
  echo "=== $name"
  start=$(date +%s)
  bash "$layer" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  summary=$(grep -E '^([A-Za-z-]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    passed=$(sed -E 's/^([A-Za-z-]+: )?([0-9]+) passed.*/\2/' <<<"$summary")
    failed=$(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$summary")
  else
    passed=0; failed=0
  fi
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  echo "=== $name: $passed passed, $failed failed ($(( $(date +%s) - start )) s)"
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
done

echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
