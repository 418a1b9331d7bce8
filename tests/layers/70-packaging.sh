#!/usr/bin/env bash
# The desktop package: validates the desktop entry and the AppStream metainfo, builds the Debian
# package with cpack from the build folder, runs Debian's checks on it (lintian, apt-get
# --simulate), unpacks it into a scratch root (dpkg -x) and starts the installed program in a
# headless desktop, directly and through its desktop entry (tests/desktop/test_packaging.py).
# Run alone: bash tests/layers/70-packaging.sh   (ZELVORA_BUILD_DIR picks another build folder)
set -uo pipefail
cd "$(dirname "$0")/../.."
REPO=$PWD
BUILD=$(realpath "${ZELVORA_BUILD_DIR:-build}")
SCRATCH=$(mktemp -d /tmp/zelvora-packaging-XXXXXX)
trap 'rm -rf "$SCRATCH"' EXIT
passed=0
failed=0

check() {
  local name=$1
  shift
  if "$@" >"$SCRATCH/out" 2>&1; then
    echo "ok: $name"
    passed=$((passed + 1))
  else
    echo "FAILED: $name"
    sed 's/^/  /' "$SCRATCH/out"
    failed=$((failed + 1))
  fi
}

build_package() {
  (cd "$BUILD" && cpack -G DEB -B "$SCRATCH/package") || return 1
  ls "$SCRATCH"/package/zelvora_*.deb >/dev/null
}

# dpkg-shlibdeps fills in the libraries the program links; the sandbox's programs are listed.
package_depends_on_its_libraries() {
  local depends
  depends=$(dpkg-deb -f "$SCRATCH"/package/zelvora_*.deb Depends) || return 1
  echo "Depends: $depends"
  for library in libwebkit2gtk-4.1-0 libgtk-3-0 libglib2.0-0 libbrotli1 libc6 bubblewrap \
    xdg-dbus-proxy; do
    grep -q "$library" <<<"$depends" || { echo "missing $library"; return 1; }
  done
}

# What the program opens at run time, which dpkg-shlibdeps cannot see: the tray library and the
# spelling dictionaries.
package_recommends_what_it_opens_at_run_time() {
  local recommends
  recommends=$(dpkg-deb -f "$SCRATCH"/package/zelvora_*.deb Recommends) || return 1
  echo "Recommends: $recommends"
  for package in libayatana-appindicator3-1 hunspell-ru hunspell-en-us; do
    grep -q "$package" <<<"$recommends" || { echo "missing $package"; return 1; }
  done
}

# Debian's own checks: no lintian error or warning (the info-level notes are shown, not failed)...
lintian_is_content() {
  lintian --fail-on error,warning --display-info "$SCRATCH"/package/zelvora_*.deb
}

# ...and apt resolves every dependency of the package on this machine.
apt_would_install_it() {
  local deb
  deb=$(realpath "$SCRATCH"/package/zelvora_*.deb)
  apt-get install --simulate "$deb" 2>&1 | tee "$SCRATCH/apt"
  grep -q '^Inst zelvora ' "$SCRATCH/apt"
}

unpack_and_start() {
  dpkg -x "$SCRATCH"/package/zelvora_*.deb "$SCRATCH/root" || return 1
  cd "$REPO/tests/desktop" &&
    ZELVORA_INSTALLED_ROOT="$SCRATCH/root" /usr/bin/python3 -m unittest -v test_packaging
}

check "desktop entry validates" desktop-file-validate packaging/ru.zelvora.desktop.desktop
check "metainfo validates" appstreamcli validate --no-net packaging/ru.zelvora.desktop.metainfo.xml
check "cpack builds the Debian package" build_package
if [ -e "$SCRATCH"/package/zelvora_*.deb ]; then
  check "package depends on the libraries the program links" package_depends_on_its_libraries
  check "package recommends what the program opens at run time" \
    package_recommends_what_it_opens_at_run_time
  check "lintian reports no error or warning" lintian_is_content
  check "apt-get --simulate resolves the package" apt_would_install_it
  check "unpacked package: files in place, installed program starts, also from its entry" \
    unpack_and_start
else
  echo "FAILED: no package to inspect"
  failed=$((failed + 1))
fi

echo "packaging: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
