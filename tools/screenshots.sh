#!/usr/bin/env bash
# Makes the README's screenshots and the levels' contact sheet with the game's own --screenshot and
# --contact-sheet commands, under Xvfb when there is no display. Run from anywhere after a build:
# tools/screenshots.sh [path/to/sinkhole]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="${1:-$root/build/release/src/app/sinkhole}"
out="$root/docs/screenshots"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1280x1024x24")

shot() {  # name frame [more options]
    local name="$1" frame="$2"
    shift 2
    rm -rf "$work/data"
    # A player who answered the privacy question on an earlier run: the shots show the game, not the dialog.
    "$game" --data-dir "$work/data" prefs set consent_plugin_answers text "ads=false,analytics=false" >/dev/null
    "${display[@]}" "$game" --data-dir "$work/data" --seed 3 --screenshot "$out/$name.png" \
        --screenshot-frame "$frame" "$@" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
    echo "$out/$name.png"
}

shot menu 30
shot first-stage 300 --autoplay
shot second-stage 700 --autoplay
shot level-completed 960 --autoplay

# The game-over panel needs an obstacle swallowed; this content puts one right beside the hole's start.
cp -r "$root/content" "$work/content"
cp "$root/tools/screenshots/gameover/levels.json" "$work/content/levels.json"
shot game-over 150 --content "$work/content"

# The level editor, each picture the last frame of an input script, on a copy of the content.
for script in "$root"/tools/screenshots/editor/*.jsonl; do
    name="editor-$(basename "$script" .jsonl)"
    rm -rf "$work/content" && cp -r "$root/content" "$work/content"
    "${display[@]}" "$game" edit --content "$work/content" --replay "$script" --screenshot "$out/$name.png" \
        >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
    echo "$out/$name.png"
done

# Every level's two playgrounds from above, for the levels section.
"${display[@]}" "$game" --data-dir "$work/data" --contact-sheet "$out/levels.png" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
echo "$out/levels.png"
