#!/usr/bin/env bash
# Runs test layers in order, even when an earlier one fails, and totals them.
#   tools/run-layers.sh              every tests/layers/*.sh
#   tools/run-layers.sh LAYER.sh...  only these
# Each layer ends its output with a line "N passed, N failed"; a layer that fails without such a
# line counts as one failure. A layer still running after ZELVORA_LAYER_TIME_LIMIT seconds
# (default 1800) is stopped with everything it started and counts as failed; the run goes on.
# Ctrl+C, SIGTERM or SIGHUP (a closed terminal) stop the running layer the same way, and so does
# the runner's own end by SIGKILL, within a second or two. Logs go to ZELVORA_TEST_LOG_DIR
# (default build/test-logs).
set -uo pipefail
cd "$(dirname "$0")/.."

limit="${ZELVORA_LAYER_TIME_LIMIT:-1800}"
logs="${ZELVORA_TEST_LOG_DIR:-build/test-logs}"
layers=("$@")
if [ "${#layers[@]}" -eq 0 ]; then layers=(tests/layers/*.sh); fi

# Every process a layer starts inherits this mark in its environment, including daemons that
# leave the layer's process group (dbus-daemon --fork), so they can be found and ended.
run_mark="ZELVORA_LAYER_RUN=$$-$(date +%s%N)"

marked_pids() {
  grep -lzx "$run_mark" /proc/[0-9]*/environ 2>/dev/null | sed -E 's|/proc/([0-9]+)/environ|\1|'
}

end_marked() {
  local pids
  pids=$(marked_pids)
  [ -z "$pids" ] && return
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.2
    pids=$(marked_pids)
    [ -z "$pids" ] && return
  done
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null
}

# A runner killed outright cannot clean up: a watcher outside the layers' reach, immune to the
# terminal's signals, ends what they left once the runner is gone, then goes itself.
(
  trap '' INT HUP TERM
  while kill -0 "$$" 2>/dev/null; do sleep 1; done
  end_marked
) </dev/null >/dev/null 2>&1 &

mkdir -p "$logs"
total_passed=0
total_failed=0
stop_signal=""
for signal in INT TERM HUP; do
  trap "stop_signal=$signal; kill -TERM \"\$layer_pid\" 2>/dev/null" "$signal"
done
for layer in "${layers[@]}"; do
  name=$(basename "$layer" .sh)
  log="$logs/$name.log"
  echo "=== $name"
  start=$(date +%s)
  # Emptied before the layer and the live view start, so the view never shows an old run.
  : >"$log"
  # timeout runs the layer in a process group of its own and signals the whole group, so what
  # the layer started ends with it; it is itself ended if the runner dies. Being in its own group,
  # the layer does not see a Ctrl+C at the terminal: the trap passes it on.
  env "$run_mark" setpriv --pdeathsig TERM \
    timeout --kill-after=30 "$limit" bash "$layer" </dev/null >>"$log" 2>&1 &
  layer_pid=$!
  tail -s 0.2 -n +1 -f --pid="$layer_pid" "$log" &
  tail_pid=$!
  wait "$layer_pid"
  status=$?
  elapsed=$(($(date +%s) - start))
  if [ -n "$stop_signal" ]; then
    wait "$layer_pid" 2>/dev/null
    end_marked
    wait "$tail_pid" 2>/dev/null
    echo "=== $name: interrupted"
    case "$stop_signal" in
      INT) exit 130 ;;
      HUP) exit 129 ;;
      *) exit 143 ;;
    esac
  fi
  end_marked
  wait "$tail_pid"
  summary=$(grep -E '^([A-Za-z-]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    passed=$(sed -E 's/^([A-Za-z-]+: )?([0-9]+) passed.*/\2/' <<<"$summary")
    failed=$(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$summary")
  else
    passed=0
    failed=0
  fi
  # 124 is timeout's own word for the limit; 137 also comes from any SIGKILL, so it counts only
  # once the limit has passed.
  if [ "$status" -eq 124 ] || { [ "$status" -eq 137 ] && [ "$elapsed" -ge "$limit" ]; }; then
    echo "=== $name: stopped after the time limit of $limit s"
  fi
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  echo "=== $name: $passed passed, $failed failed ($(($(date +%s) - start)) s)"
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
done

echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
