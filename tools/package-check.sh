#!/usr/bin/env bash
# Builds the release and makes its Debian packages: sinkhole (the game) and sinkhole-live (the publisher's
# server), each stripped, with its debug symbols in a -dbgsym package beside it
# (build/release/<package>_<version>_amd64.deb and <package>-dbgsym_<version>_amd64.ddeb). Checks every
# program's symbols are there and runs lintian over the packages; fails on any lintian error. lintian is a
# large install, so CI does not run this every time: run it after changing what is installed or how it is
# packaged.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
sinkhole_require_packages "${SINKHOLE_BUILD_PACKAGES[@]}" dpkg-dev file lintian
log="$(mktemp)"
{ cmake --preset release && cmake --build --preset release; } >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
rm -f "$log"
rm -f build/release/sinkhole*.deb build/release/sinkhole*.ddeb
(cd build/release && cpack -G DEB >/dev/null)
shopt -s nullglob
packages=(build/release/sinkhole*.deb)
[ ${#packages[@]} -eq 2 ] || { echo "package check: expected sinkhole and sinkhole-live, made: ${packages[*]}" >&2; exit 1; }
for package in "${packages[@]}"; do
    name="$(dpkg-deb --field "$package" Package)"
    symbols=(build/release/"$name"-dbgsym_*.ddeb)
    # A program stripped without its symbols kept leaves the -dbgsym package empty or unmade.
    contents="$([ ${#symbols[@]} -eq 1 ] && dpkg-deb --contents "${symbols[0]}")" || contents=""
    grep -q '/usr/lib/debug/.build-id/.*\.debug$' <<<"$contents" || {
        echo "package check: no debug symbols for $name" >&2
        exit 1
    }
    echo "$package ($(dpkg-deb --field "$package" Section)), symbols in ${symbols[0]}"
done
# --fail-on error: warnings and notes are printed and looked at, errors stop.
lintian --fail-on error --info --display-info "${packages[@]}" build/release/sinkhole*-dbgsym_*.ddeb
echo "package check: lintian found no errors"
