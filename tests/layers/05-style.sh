#!/usr/bin/env bash
# C++ formatting follows .clang-format; a file that differs fails. Fix with clang-format -i FILE.
# Run alone: bash tests/layers/05-style.sh
set -uo pipefail
cd "$(dirname "$0")/../.."
passed=0
failed=0
while IFS= read -r file; do
  if clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    passed=$((passed + 1))
  else
    echo "not formatted: $file"
    failed=$((failed + 1))
  fi
done < <(git ls-files --cached --others --exclude-standard -- 'src/*.h' 'src/*.cpp' 'tests/*.h' \
           'tests/*.cpp' | grep -v node_modules)
echo "style: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
