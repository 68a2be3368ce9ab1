#!/usr/bin/env bash
# Installs the release build into a staging folder outside the source and build trees, and plays one level
# with the installed game from another folder: an install rule that is missing shows here, as the installed
# game never reads the source tree's content. Then checks the installed desktop entry and AppStream file.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
sinkhole_require_packages "${SINKHOLE_BUILD_PACKAGES[@]}" appstream desktop-file-utils
log="$(mktemp)"
{ cmake --preset release && cmake --build --preset release; } >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
rm -f "$log"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install build/release --prefix /usr >/dev/null
game="$stage/root/usr/games/sinkhole"
mkdir "$stage/elsewhere"
(cd "$stage/elsewhere" &&
    "$game" --headless --autoplay --levels 1 --data-dir "$stage/data" --log "$stage/run.log" \
        >"$stage/output" 2>&1) || {
    tail -n 20 "$stage/output" >&2
    echo "install check: the installed game failed" >&2
    exit 1
}
grep -q "content $stage/root/usr/share/sinkhole/content" "$stage/run.log" || {
    cat "$stage/run.log" >&2
    echo "install check: the installed game did not read the installed content" >&2
    exit 1
}
desktop-file-validate "$stage/root/usr/share/applications/com.sinkhole.game.desktop"
appstreamcli validate --no-net --pedantic "$stage/root/usr/share/metainfo/com.sinkhole.game.metainfo.xml"
echo "install check: the staged install played a level and its desktop files are valid"
