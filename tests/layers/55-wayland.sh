#!/usr/bin/env bash
# The real program on Wayland: a headless weston per test, no X server, a private session bus and
# the real stand (tests/desktop/wayland_*.py). Run alone: bash tests/layers/55-wayland.sh
# ZELVORA_BUILD_DIR picks another build folder than build/.
set -uo pipefail
cd "$(dirname "$0")/../desktop"
/usr/bin/python3 ../unittest_layer.py wayland "wayland_*.py"
