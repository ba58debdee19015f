#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds, in the libFuzzer build (clang, with the
# address and undefined-behaviour sanitizers):
#
#   scripts/fuzz.sh load|save|decode SECONDS [libFuzzer flags...]
#
# The corpus grows in fuzz-corpus/TARGET (not committed); findings are written as
# fuzz-findings/TARGET-crash-*, -leak-*, -timeout-* or -oom-*. A finding becomes a
# regression test by copying its file into fuzz/regressions/TARGET/. Extra flags go to
# libFuzzer, e.g. -jobs=4 -workers=4 -runs=2500000 for a long run on four cores.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$#" -lt 2 ] || [ "$1" = "--help" ] || [ "$1" = "-h" ]; then
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    [ "$#" -ge 1 ] && { [ "$1" = "--help" ] || [ "$1" = "-h" ]; } && exit 0
    exit 2
fi
target=$1
seconds=$2
shift 2
case "$target" in
    load | save | decode) ;;
    *) echo "unknown target: $target (load, save or decode)" >&2; exit 2 ;;
esac

build=${FUZZ_BUILD:-build-fuzz}
jobs=${JOBS:-4}
scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DAQ_FUZZ=ON -DAQ_SANITIZE=ON -DAQ_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "aq_fuzz_$target" aq_fuzz_seeds >/dev/null

seeds="$build/fuzz/seeds"
rm -rf "$seeds"
"$build/fuzz/aq_fuzz_seeds" "$seeds" >/dev/null
mkdir -p "fuzz-corpus/$target" fuzz-findings

# Limits of the issue: 1 s per input, 512 MB of memory; leaks are findings too.
# ASan holds freed blocks back to catch their later use (256 MB by default), memory of
# the tool that the limit would count; 32 MB of it is plenty for blocks this small.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec "$build/fuzz/aq_fuzz_$target" "fuzz-corpus/$target" "$seeds" \
    -dict=fuzz/qgf.dict -max_total_time="$seconds" -timeout=1 -rss_limit_mb=512 \
    -max_len=16384 -artifact_prefix="fuzz-findings/$target-" -print_final_stats=1 "$@"
