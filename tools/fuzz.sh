#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) under libFuzzer for SECONDS each, all at once.
#   tools/fuzz.sh SECONDS [TARGET...]        e.g. tools/fuzz.sh 600, tools/fuzz.sh 60 LevelsFile
# SINKHOLE_FUZZ_SEED=N fixes libFuzzer's seed, so that a short run (CI's) makes the same inputs every time.
# Builds the fuzz preset (clang with ASan and UBSan). Each target's corpus grows in build/fuzz/corpus/NAME,
# seeded from the shipped content and the kept inputs in fuzz/corpus/NAME; logs go to build/fuzz/logs.
# A crashing input is written to build/fuzz/crashes/NAME/: once fixed, copy it into fuzz/corpus/NAME/ so
# the normal suite replays it (ctest -R Fuzz). Exits 1 when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: tools/fuzz.sh SECONDS [TARGET...]" >&2
    exit 2
fi
shift
source tools/deps.sh
sinkhole_require_packages "${SINKHOLE_BUILD_PACKAGES[@]}" "${SINKHOLE_FUZZ_PACKAGES[@]}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for program in "$out"/fuzz/sinkhole_fuzz_*; do targets+=("${program##*/sinkhole_fuzz_}"); done
fi
mkdir -p "$out/logs" "$out/tmp"
export TMPDIR="$PWD/$out/tmp"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
declare -A pids
for name in "${targets[@]}"; do
    program="$out/fuzz/sinkhole_fuzz_$name"
    [ -x "$program" ] || { echo "no fuzz target $name" >&2; exit 2; }
    corpus="$out/corpus/$name"
    mkdir -p "$corpus" "$out/crashes/$name"
    while read -r seed; do [ -z "$seed" ] || cp "$seed" "$corpus/"; done < "$out/fuzz/$name.seeds"
    [ -d "fuzz/corpus/$name" ] && cp fuzz/corpus/"$name"/* "$corpus/" 2>/dev/null || true
    dict=()
    [ "$name" = StoreValues ] || dict=(-dict=fuzz/json.dict)
    "$program" "$corpus" "${dict[@]}" ${SINKHOLE_FUZZ_SEED:+-seed="$SINKHOLE_FUZZ_SEED"} -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/crashes/$name/" >"$out/logs/$name.log" 2>&1 &
    pids[$name]=$!
done

failed=0
for name in "${targets[@]}"; do
    status=0
    wait "${pids[$name]}" || status=$?
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$out/logs/$name.log" | grep -o '[0-9]*$' || echo "?")
    if [ "$status" -eq 0 ]; then
        echo "$name: ${runs} runs in ${seconds}s, no crash"
    else
        failed=1
        echo "$name: FAILED (exit $status) after ${runs} runs; see $out/logs/$name.log and $out/crashes/$name/"
    fi
done
exit $failed
