#!/usr/bin/env bash
# Runs test layers in order, even when an earlier one fails, and totals them.
#   tools/run-layers.sh              every tests/layers/*.sh
#   tools/run-layers.sh LAYER.sh...  only these
# Each layer ends its output with a line "N passed, N failed"; a layer that fails without such a
# line counts as one failure. A layer still running after ZELVORA_LAYER_TIME_LIMIT seconds
# (default 1800) is stopped with everything it started and counts as failed; the run goes on.
# Logs go to ZELVORA_TEST_LOG_DIR (default build/test-logs).
set -uo pipefail
cd "$(dirname "$0")/.."

limit="${ZELVORA_LAYER_TIME_LIMIT:-1800}"
logs="${ZELVORA_TEST_LOG_DIR:-build/test-logs}"
layers=("$@")
if [ "${#layers[@]}" -eq 0 ]; then layers=(tests/layers/*.sh); fi

mkdir -p "$logs"
total_passed=0
total_failed=0
interrupted=0
for layer in "${layers[@]}"; do
  name=$(basename "$layer" .sh)
  log="$logs/$name.log"
  echo "=== $name"
  start=$(date +%s)
  # timeout runs the layer in a process group of its own and signals the whole group, so what
  # the layer started (servers, browsers, X servers) ends with it. Being in its own group, the
  # layer does not see a Ctrl+C at the terminal: the trap passes it on.
  timeout --kill-after=30 "$limit" bash "$layer" </dev/null >"$log" 2>&1 &
  layer_pid=$!
  tail -n +1 -f --pid="$layer_pid" "$log" &
  tail_pid=$!
  trap 'interrupted=1; kill -TERM "$layer_pid" 2>/dev/null' INT TERM
  wait "$layer_pid"
  status=$?
  if [ "$interrupted" = 1 ]; then
    wait "$layer_pid" 2>/dev/null
    wait "$tail_pid" 2>/dev/null
    echo "=== $name: interrupted"
    exit 130
  fi
  wait "$tail_pid"
  summary=$(grep -E '^([A-Za-z-]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    passed=$(sed -E 's/^([A-Za-z-]+: )?([0-9]+) passed.*/\2/' <<<"$summary")
    failed=$(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$summary")
  else
    passed=0
    failed=0
  fi
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "=== $name: stopped after the time limit of $limit s"
  fi
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  echo "=== $name: $passed passed, $failed failed ($(($(date +%s) - start)) s)"
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
done

echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
