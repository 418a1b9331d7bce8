#!/usr/bin/env bash
# Web content in real headless Chromium: the shell page against the real stand, and the
# frame integration script on fixture pages. Run alone: bash tests/layers/40-browser.sh
set -uo pipefail
cd "$(dirname "$0")/../browser"
shopt -s nullglob
files=(./*.test.mjs)
if [ "${#files[@]}" -eq 0 ]; then echo "0 passed, 0 failed"; exit 0; fi
# The stand's tests take 127.0.0.1:4000 and :3080: hold the shared lock for the layer.
../../tools/with-fixed-ports.sh node --test --test-concurrency=1 --test-reporter=tap "${files[@]}" |
  tee /tmp/zelvora-browser-$$.tap
status=${PIPESTATUS[0]}
pass=$(grep -E '^# pass [0-9]+' /tmp/zelvora-browser-$$.tap | tail -1 | awk '{print $3}')
fail=$(grep -E '^# fail [0-9]+' /tmp/zelvora-browser-$$.tap | tail -1 | awk '{print $3}')
rm -f /tmp/zelvora-browser-$$.tap
echo "browser: ${pass:-0} passed, ${fail:-0} failed"
exit "$status"
