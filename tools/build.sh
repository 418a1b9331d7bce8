#!/usr/bin/env bash
# Builds the shell page (when it exists) into dist/, then the native shell into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f web/package.json ]; then
  (cd web && npm run --silent build)
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build -j"$(nproc)"
