#!/usr/bin/env bash
# Starts the local stand (gateway on 127.0.0.1:4000, demo agent page on 127.0.0.1:3080) and
# the Zelvora client, and stops everything when the client exits or on Ctrl+C.
#
#   ./start.sh               install what is missing, build, start the stand, then build/zelvora
#   ./start.sh --stand-only  only the stand, in the foreground, until Ctrl+C or SIGTERM
#
# STAND_DATA_DIR chooses the stand's data directory (default: ~/.local/share/zelvora-stand);
# see `node stand/main.mjs --help` for the other settings. ZELVORA_SKIP_BUILD=1 skips the
# install and build steps; ZELVORA_CLIENT names another client command.
set -uo pipefail
cd "$(dirname "$0")"

usage() { sed -n '5,6p' "$0" | sed 's/^# *//'; }

ensure_stand_modules() {
  if [ ! -d stand/node_modules/better-sqlite3 ]; then
    echo "start: installing the stand's packages (npm ci in stand/)"
    (cd stand && npm ci --no-audit --no-fund --loglevel=error) || exit 1
  fi
}

case "${1:-}" in
  --stand-only)
    ensure_stand_modules
    exec node stand/main.mjs ;;
  -h | --help) usage; exit 0 ;;
  "") ;;
  *) usage >&2; exit 2 ;;
esac

if [ "${ZELVORA_SKIP_BUILD:-}" != 1 ]; then
  tools/deps.sh || exit 1
  tools/build.sh zelvora || echo "start: the build failed; going on with what is built already" >&2
fi
ensure_stand_modules

stand_pid=""
client_pid=""
ready_log=$(mktemp)
cleanup() {
  trap - EXIT INT TERM
  [ -n "$client_pid" ] && kill -TERM "$client_pid" 2>/dev/null
  [ -n "$stand_pid" ] && kill -TERM "$stand_pid" 2>/dev/null
  wait 2>/dev/null
  rm -f "$ready_log"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

node stand/main.mjs >"$ready_log" &
stand_pid=$!
until grep -q '^stand ready' "$ready_log"; do
  if ! kill -0 "$stand_pid" 2>/dev/null; then
    stand_pid=""
    echo "start: the stand did not start" >&2
    exit 1
  fi
  sleep 0.2
done
cat "$ready_log"

client=${ZELVORA_CLIENT:-build/zelvora}
if [ -z "${ZELVORA_CLIENT:-}" ] && [ ! -x "$client" ]; then
  echo "start: $client is not built yet; the stand keeps running, Ctrl+C stops it"
  wait "$stand_pid"
  exit $?
fi
$client &
client_pid=$!
wait "$client_pid"
status=$?
client_pid=""
echo "start: the client exited ($status); stopping the stand"
exit "$status"
