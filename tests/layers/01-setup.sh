#!/usr/bin/env bash
# The set-up scripts themselves: the two install sets of tools/deps.sh and how a normal user,
# root or a machine without sudo or Node.js 20 fare (against stand-ins; nothing is installed),
# the per-layer time limit, the fixed-ports lock and the style layer without git.
# Run alone: bash tests/layers/01-setup.sh
set -uo pipefail
cd "$(dirname "$0")/../setup"
/usr/bin/python3 ../unittest_layer.py setup
