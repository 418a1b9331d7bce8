#!/usr/bin/env bash
# Installs what building and testing need, and nothing when it is all there already.
# Debian packages go in with apt-get (root only); npm packages with `npm ci` per lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
  build-essential cmake pkg-config clang
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libbrotli-dev brotli
  libx11-dev libxfixes-dev
  libgtest-dev googletest
  xvfb xauth dbus dbus-x11 openbox wmctrl xdotool x11-utils imagemagick
  python3-gi gir1.2-glib-2.0 gir1.2-gtk-3.0 chromium webkit2gtk-driver
  bubblewrap xdg-dbus-proxy
  xfce4-panel xfconf weston libglib2.0-bin
  desktop-file-utils appstream
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "deps: missing Debian packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages: one `npm ci` per folder with a lock file, skipped while node_modules matches the lock.
for dir in stand web tests/browser; do
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.lock-stamp"
  if [ -f "$stamp" ] && cmp -s "$dir/package-lock.json" "$stamp"; then continue; fi
  echo "deps: npm ci in $dir"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$dir/package-lock.json" "$stamp"
done
