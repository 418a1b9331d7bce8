#!/usr/bin/env bash
# Runs a command while holding the lock that everything using the fixed ports 127.0.0.1:4000
# and :3080 takes (ZELVORA_PORTS_LOCK, default /tmp/zelvora-ports.lock), so two stands never
# meet on them. Under an outer `flock` of the same file, whose locked descriptor the command
# inherits, the lock is held already: the command runs at once instead of waiting for itself.
#   tools/with-fixed-ports.sh CMD [ARGS...]
set -euo pipefail
lock=$(realpath -m "${ZELVORA_PORTS_LOCK:-/tmp/zelvora-ports.lock}")
for fd in /proc/$$/fd/*; do
  if [ "$(readlink "$fd")" = "$lock" ]; then exec "$@"; fi
done
exec flock "$lock" "$@"
