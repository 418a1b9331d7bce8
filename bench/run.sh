#!/usr/bin/env bash
# Every benchmark in one command, gathered into one report. Prints figures; asserts nothing.
#   bash bench/run.sh
# Environment: ZELVORA_BUILD_DIR (default build/), BENCH_RUNS (start-up rounds, default 10),
# BENCH_REST_SECONDS (integration script at rest, default 60), BENCH_STREAM_SECONDS (integration
# script while a reply streams, default 10), BENCH_HANDOFF_RUNS (default 25),
# BENCH_PARTS_RUNS (memory of each part, default 5), BENCH_SPEECH_RUNS (Escape to speech under
# Orca, default 5), BENCH_LONG_PAGE_RUNS (the row on a padded agent page, default 5),
# BENCH_HIDDEN_SECONDS (hidden idle, default 60).
# Needs the stand's ports 127.0.0.1:4000 and :3080 for the start-up part (it waits for
# /tmp/zelvora-ports.lock). The report, its JSON and the chart go to BUILD/bench-report/.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath -m "${ZELVORA_BUILD_DIR:-build}")
OUT=$BUILD/bench-report
REPORT=$OUT/report.md
RUNS=${BENCH_RUNS:-10}
REST_SECONDS=${BENCH_REST_SECONDS:-60}
STREAM_SECONDS=${BENCH_STREAM_SECONDS:-10}
HANDOFF_RUNS=${BENCH_HANDOFF_RUNS:-25}

# The benchmark programs are built only when asked for: ZELVORA_BENCH stays on in this folder.
configure=(-DZELVORA_BENCH=ON)
[ -f "$BUILD/CMakeCache.txt" ] || configure+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B "$BUILD" "${configure[@]}" >/dev/null || exit 1
cmake --build "$BUILD" -j2 --target zelvora zelvora_floor zelvora_seed_token assets_bench \
  zelvora_webdriver_host >/dev/null || { echo "bench: the build failed" >&2; exit 1; }
mkdir -p "$OUT"
: >"$REPORT"

# Runs one benchmark under a heading; its output goes to the screen and into the report, its
# progress (standard error) to the screen only.
section() {
  local title=$1
  shift
  printf '\n## %s\n\n```\n' "$title" | tee -a "$REPORT"
  "$@" 2> >(tee "$OUT/stderr.txt" >&2) | tee -a "$REPORT"
  local status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] || { echo "(ended with status $status)"; tail -n 5 "$OUT/stderr.txt"; } |
    tee -a "$REPORT"
  printf '```\n' | tee -a "$REPORT"
}

not_available() {
  printf '\n## %s\n\nnot available\n' "$1" | tee -a "$REPORT"
}

{
  echo "# Zelvora benchmarks"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD), $(nproc) CPUs," \
    "WebKitGTK $(pkg-config --modversion webkit2gtk-4.1), $(/usr/bin/chromium --version 2>/dev/null)"
} | tee "$REPORT"

section "Start-up and memory: zelvora, the floor, Chromium (--app)" \
  flock /tmp/zelvora-ports.lock /usr/bin/python3 bench/system.py --build "$BUILD" --out "$OUT" \
  --runs "$RUNS"

if [ -f bench/parts.py ] && cmake --build "$BUILD" -j2 --target zelvora_parts >/dev/null; then
  section "Memory of each part: tray, bus connection, script" \
    flock /tmp/zelvora-ports.lock /usr/bin/python3 bench/parts.py --build "$BUILD" --out "$OUT" \
    --runs "${BENCH_PARTS_RUNS:-5}"
else
  not_available "Memory of each part: tray, bus connection, script"
fi

if [ -f bench/handoff.py ]; then
  section "Second-launch handoff" env ZELVORA_BUILD_DIR="$BUILD" /usr/bin/python3 bench/handoff.py \
    "$HANDOFF_RUNS"
else
  not_available "Second-launch handoff"
fi

section "Account row on a long agent page (50, 500, 5,000 entries): zelvora, Chromium (--app, same script)" \
  flock /tmp/zelvora-ports.lock /usr/bin/python3 bench/long_page.py --build "$BUILD" \
  --runs "${BENCH_LONG_PAGE_RUNS:-5}"

section "Hidden idle: zelvora in the tray, the floor and Chromium (--app) minimized" \
  flock /tmp/zelvora-ports.lock /usr/bin/python3 bench/hidden_idle.py --build "$BUILD" \
  --seconds "${BENCH_HIDDEN_SECONDS:-60}"

INTEGRATION_TITLE="Integration script: pass cost in Chromium and WebKitGTK, streaming, rest state"
if [ -f bench/integration-bench.mjs ]; then
  section "$INTEGRATION_TITLE" env ZELVORA_BUILD_DIR="$BUILD" node bench/integration-bench.mjs \
    50,500,5000 "$REST_SECONDS" "$STREAM_SECONDS"
else
  not_available "$INTEGRATION_TITLE"
fi

SPEECH_TITLE="Escape to speech under Orca: zelvora, Chromium (--app)"
if command -v orca >/dev/null && [ -f bench/speech.py ]; then
  section "$SPEECH_TITLE" env ZELVORA_BUILD_DIR="$BUILD" /usr/bin/python3 bench/speech.py \
    "${BENCH_SPEECH_RUNS:-5}"
else
  not_available "$SPEECH_TITLE"
fi

if [ -x "$BUILD/assets_bench" ]; then
  section "Embedded assets: serving time" "$BUILD/assets_bench"
else
  not_available "Embedded assets: serving time"
fi

printf '\nChart of start-up and memory: system.svg\n' >>"$REPORT"
printf '\nreport: %s\nchart: %s\n' "$REPORT" "$OUT/system.svg"
