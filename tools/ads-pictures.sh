#!/usr/bin/env bash
# Makes the bundled house ads' pictures (content/ads/pictures) with the game's own --screenshot command:
# a square frame of a level early in its first stage, under Xvfb when there is no display. The frame is
# rendered a strip taller and the banner's strip at the bottom cut off (50 dp at 96 dpi: 30 pixels).
# Run from anywhere after a build: tools/ads-pictures.sh [path/to/sinkhole]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="${1:-$root/build/release/src/app/sinkhole}"
out="$root/content/ads/pictures"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1280x1024x24")

picture() {  # name level (the level's seed picks its colour scheme)
    local name="$1" level="$2"
    rm -rf "$work/data"
    "$game" --data-dir "$work/data" prefs set "settings_current level" text "$level" >/dev/null
    "${display[@]}" "$game" --data-dir "$work/data" --seed "$level" --width 480 --height 510 --dpi 96 \
        --autoplay --screenshot "$out/$name.png" --screenshot-frame 100 >"$work/log" 2>&1 ||
        { cat "$work/log"; exit 1; }
    python3 "$root/tools/png_crop.py" "$out/$name.png" 30
    echo "$out/$name.png"
}

picture level-4 4        # Lagoon
picture level-9 9        # Sunset, with obstacles
picture scheme-mint 12   # Mint
picture scheme-night 7   # Night
