#!/usr/bin/env bash
# Installs what is missing, and nothing when it is all there already.
#
#   tools/deps.sh             what building and running need (tools/packages/run.txt)
#   tools/deps.sh --test      that, and what testing adds (tools/packages/test.txt)
#   tools/deps.sh --dry-run   (with or without --test) says what it would install, installs nothing
#
# Debian packages go in with apt-get: directly when run as root, else through sudo (the command is
# shown first); without sudo the script prints the apt-get line to run as root and stops. Nothing
# else runs as root. Node.js 20 or newer with npm must be there already: Debian 12 ships 18.
# npm packages: one `npm ci` per folder with a lock file, skipped while node_modules matches it.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '4,6p' "$0" | sed 's/^# *//'; }

with_tests=0
dry_run=0
for arg in "$@"; do
  case "$arg" in
    --test) with_tests=1 ;;
    --dry-run) dry_run=1 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

# Node.js first: without it nothing else is worth installing.
node_version=$(node --version 2>/dev/null || true)
node_major=$(sed -nE 's/^v([0-9]+)\..*/\1/p' <<<"$node_version")
npm_found=$(command -v npm || true)
if [ -z "$node_major" ] || [ "$node_major" -lt 20 ] || [ -z "$npm_found" ]; then
  echo "deps: Node.js 20 or newer with npm is needed; found: node ${node_version:-missing}," \
    "npm ${npm_found:-missing}." >&2
  echo "deps: Debian 12's own nodejs is version 18: install Node.js 20 or newer with npm from" \
    "a source you trust, then run this again." >&2
  exit 1
fi

# Folders that an earlier run as root left behind cannot be rebuilt by a normal user.
not_ours=()
for path in build dist stand/node_modules web/node_modules tests/browser/node_modules; do
  if [ -e "$path" ] && [ ! -w "$path" ]; then not_ours+=("$path"); fi
done
if [ "${#not_ours[@]}" -gt 0 ]; then
  echo "deps: not writable for $(id -un), left by an earlier run as another user (root?):" \
    "${not_ours[*]}" >&2
  echo "deps: take them back with: sudo chown -R $(id -un): ${not_ours[*]}" >&2
  exit 1
fi

# Package names of a list: one a line, "#" starts a comment.
packages_in() { sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$1"; }
installed() { [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == *"install ok installed"* ]]; }
missing_in() {
  local package
  for package in $(packages_in "$1"); do
    installed "$package" || echo "$package"
  done
}

mapfile -t missing_run < <(missing_in tools/packages/run.txt)
missing_test=()
if [ "$with_tests" = 1 ]; then
  mapfile -t missing_test < <(missing_in tools/packages/test.txt)
fi
missing=("${missing_run[@]}" "${missing_test[@]}")

npm_folders=(stand web)
if [ "$with_tests" = 1 ]; then npm_folders+=(tests/browser); fi
stale_npm=()
for dir in "${npm_folders[@]}"; do
  [ -f "$dir/package-lock.json" ] || continue
  if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.lock-stamp"; then stale_npm+=("$dir"); fi
done

if [ "$dry_run" = 1 ]; then
  echo "deps: would install for building and running: ${missing_run[*]:-nothing}"
  if [ "$with_tests" = 1 ]; then
    echo "deps: would install for testing: ${missing_test[*]:-nothing}"
  fi
  echo "deps: would run npm ci in: ${stale_npm[*]:-nothing}"
  exit 0
fi

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "${#missing_run[@]}" -gt 0 ]; then
    echo "deps: installing for building and running: ${missing_run[*]}"
  fi
  if [ "${#missing_test[@]}" -gt 0 ]; then
    echo "deps: installing for testing: ${missing_test[*]}"
  fi
  apt_options=(-o DPkg::Lock::Timeout=600)
  install=(apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get "${apt_options[@]}" update -qq
    "${install[@]}"
  elif command -v sudo >/dev/null; then
    echo "deps: running: sudo apt-get ${apt_options[*]} update -qq"
    echo "deps: running: sudo ${install[*]}"
    if ! { sudo apt-get "${apt_options[@]}" update -qq && sudo "${install[@]}"; }; then
      echo "deps: sudo apt-get failed; as root, run:" >&2
      echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
  else
    echo "deps: missing Debian packages and no sudo here; as root, run:" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "deps: then run this again." >&2
    exit 1
  fi
fi

for dir in ${stale_npm[@]+"${stale_npm[@]}"}; do
  echo "deps: npm ci in $dir"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$dir/package-lock.json" "$dir/node_modules/.lock-stamp"
done
