#!/usr/bin/env bash
# C++ formatting follows .clang-format; a file that differs fails. Fix with clang-format -i FILE.
# The files are found on disk (no git needed), outside node_modules and build folders; finding
# none, or having no clang-format, fails rather than passing on nothing.
# Run alone: bash tests/layers/05-style.sh
set -uo pipefail
cd "$(dirname "$0")/../.."
if ! command -v clang-format >/dev/null; then
  echo "style: clang-format is missing (tools/deps.sh --test installs it)"
  echo "style: 0 passed, 1 failed"
  exit 1
fi
passed=0
failed=0
while IFS= read -r file; do
  if clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    passed=$((passed + 1))
  else
    echo "not formatted: $file"
    failed=$((failed + 1))
  fi
done < <(find src tests \( -name node_modules -o -name 'build*' \) -prune -o \
           -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort)
if [ "$passed" -eq 0 ] && [ "$failed" -eq 0 ]; then
  echo "style: no C++ sources found under src/ and tests/"
  failed=1
fi
echo "style: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
