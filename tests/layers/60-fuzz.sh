#!/usr/bin/env bash
# Fuzzes the embedded-content scheme's request handling with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer for a bounded time (FUZZ_SECONDS, default 30).
# Run alone: bash tests/layers/60-fuzz.sh
set -uo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-30}"
out=build/fuzz
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
report() { echo "fuzz: $passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }

# shellcheck disable=SC2046
if ! clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Isrc tests/fuzz/app_request_fuzz.cpp src/rules/request_path.cpp src/rules/assets.cpp \
    src/rules/app_scheme_answer.cpp src/base/utf8.cpp $(pkg-config --cflags --libs glib-2.0 gio-2.0 libbrotlidec) \
    -o "$out/app_request_fuzz"; then
  echo "fuzz: the target did not build"
  failed=1
  report
fi

# The seeds are copied so the committed ones stay as they are; findings land in $work.

mkdir -p "$work/corpus"
cp tests/fuzz/seeds/* "$work/corpus/"
if "$out/app_request_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" 2>"$work/log"; then
  passed=1
  grep -E '^(Done|stat::number_of_executed_units)' "$work/log"
else
  tail -n 40 "$work/log"
  for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$artifact" ] && echo "failing input ($(basename "$artifact")): $(od -An -c "$artifact" | head -5)"
  done
  failed=1
fi
report
