#!/usr/bin/env bash
# The shell page's unit layer: Vitest with jsdom and Testing Library against a stubbed
# gateway. Run alone: bash tests/layers/30-web-unit.sh
set -uo pipefail
cd "$(dirname "$0")/../../web"
if [ ! -d node_modules ]; then
  echo "web: node_modules missing (run tools/deps.sh)"
  echo "web: 0 passed, 1 failed"
  exit 1
fi
node node_modules/vitest/vitest.mjs run --reporter=default --reporter=./test/count-reporter.js
