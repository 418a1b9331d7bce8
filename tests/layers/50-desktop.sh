#!/usr/bin/env bash
# The real program in real windows: a headless X server, openbox and a private session bus per
# test (tests/desktop/harness.py). Run alone: bash tests/layers/50-desktop.sh
# ZELVORA_BUILD_DIR picks another build folder than build/.
set -uo pipefail
cd "$(dirname "$0")/../desktop"
/usr/bin/python3 ../unittest_layer.py desktop
