#!/usr/bin/env bash
# GoogleTest binaries of tests/unit/ through CTest, inside a headless desktop because some of
# them open real windows. Run alone: bash tests/layers/10-native-unit.sh
# ZELVORA_BUILD_DIR picks another build folder than build/.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZELVORA_BUILD_DIR:-$root/build}"
log=$(mktemp)
/usr/bin/python3 "$root/tests/desktop/harness.py" run -- \
  ctest --test-dir "$build" --output-on-failure --timeout 120 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
total=$(sed -nE 's/.* tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\2/p' "$log" | tail -1)
failed=$(sed -nE 's/.* tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1/p' "$log" | tail -1)
rm -f "$log"
if [ -z "$total" ]; then total=1; failed=1; fi  # no ctest summary: one failure
echo "native-unit: $((total - failed)) passed, $failed failed"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
