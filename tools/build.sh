#!/usr/bin/env bash
# Builds the shell page into dist/, then the native shell into build/.
#   tools/build.sh            everything: the program, the tests and the test hosts
#   tools/build.sh TARGET...  only these CMake targets (./start.sh builds just `zelvora`)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f web/package.json ]; then
  (cd web && npm run --silent build)
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j"$(nproc)" ${targets[@]+"${targets[@]}"}
