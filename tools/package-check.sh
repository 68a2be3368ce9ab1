#!/usr/bin/env bash
# Builds the release, makes the .deb (build/release/sinkhole_<version>_amd64.deb and its -dbgsym package)
# and runs lintian over it; fails on any lintian error. lintian is a large install, so CI does not run this
# every time: run it after changing what is installed or how it is packaged.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
sinkhole_require_packages "${SINKHOLE_BUILD_PACKAGES[@]}" dpkg-dev file lintian
log="$(mktemp)"
{ cmake --preset release && cmake --build --preset release; } >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
rm -f "$log"
rm -f build/release/sinkhole*.deb build/release/sinkhole*.ddeb
(cd build/release && cpack -G DEB >/dev/null)
packages=(build/release/sinkhole*.deb build/release/sinkhole*.ddeb)
ls "${packages[@]}" 2>/dev/null || true
# --fail-on error: warnings and notes are printed and looked at, errors stop.
lintian --fail-on error --info --display-info $(ls build/release/sinkhole_*.deb)
echo "package check: lintian found no errors"
