#!/usr/bin/env bash
# Plays N levels by autoplay in the sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer), with
# revives accepted and their rewarded ads watched, and reports the interstitials, revives and rewarded ads the
# bot met and what went wrong: sanitizer reports (memory errors, undefined behaviour, leaks at exit), the
# log's error lines and the exit code. A run of 10 levels or more that met none of one kind fails: the ads
# are not reaching the player.
#   tools/soak.sh N [GAME OPTIONS...]        e.g. tools/soak.sh 100, tools/soak.sh 20 --seed 4
# The output and the log stay in build/sanitize/soak/. Exits 1 when anything went wrong.
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-}
if ! [[ "$levels" =~ ^[0-9]+$ ]] || [ "$levels" -eq 0 ]; then
    echo "usage: tools/soak.sh N [GAME OPTIONS...]" >&2
    exit 2
fi
shift
source tools/deps.sh
sinkhole_require_packages "${SINKHOLE_BUILD_PACKAGES[@]}" "${SINKHOLE_TEST_PACKAGES[@]}"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize --target sinkhole

out=build/sanitize/soak
rm -rf "$out"
mkdir -p "$out"
# The sanitize preset's settings, as ctest gets them.
export ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
started=$(date +%s)
status=0
build/sanitize/src/app/sinkhole --headless --autoplay --revive --levels "$levels" \
    --max-seconds $((levels * 300)) --data-dir "$out/data" --log "$out/soak.log" "$@" \
    >"$out/output.txt" 2>&1 || status=$?
took=$(($(date +%s) - started))

count() { grep -c -- "$1" "$out/output.txt" || true; }
memory=$(count "ERROR: AddressSanitizer")
leaks=$(count "ERROR: LeakSanitizer")
undefined=$(count "runtime error:")
errors=$(count "^\[Error\]")
summary=$(grep -o "Autoplay completed [0-9]* levels in [0-9.]* s; saw .*" "$out/output.txt" || true)
seen() { sed -n "s/.* \([0-9]*\) $1.*/\1/p" <<<"$summary"; }
interstitials=$(seen interstitials)
revives=$(seen revives)
rewarded=$(seen "rewarded ads")
echo "soak: $levels levels asked, ${took}s of wall time, exit code $status"
echo "  ${summary:-no autoplay summary}"
unmet=0
if [ "$levels" -ge 10 ]; then
    for kind in "interstitials:${interstitials:-0}" "revives:${revives:-0}" "rewarded ads:${rewarded:-0}"; do
        if [ "${kind#*:}" -eq 0 ]; then
            echo "  no ${kind%:*} in $levels levels"
            unmet=1
        fi
    done
fi
echo "  memory errors: $memory, leak reports: $leaks, undefined behaviour: $undefined, error lines: $errors"
[ "$errors" -eq 0 ] || grep -- "^\[Error\]" "$out/output.txt" | sort | uniq -c | sort -rn | head -20
[ $((memory + leaks + undefined)) -eq 0 ] || grep -A12 -- "ERROR: \|runtime error:" "$out/output.txt" | head -60
echo "  output: $out/output.txt, log: $out/soak.log"
[ "$status" -eq 0 ] && [ $((memory + leaks + undefined + errors + unmet)) -eq 0 ]
