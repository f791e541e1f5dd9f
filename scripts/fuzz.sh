#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (the program's libraries they link built with the
# fuzzer's coverage and the sanitizers, in build-fuzz/) and runs each in turn.
#   scripts/fuzz.sh [seconds per target] [target ...]
# Findings (crash-*, leak-*, timeout-*, oom-*) are left in fuzz-out/<target>/; only those count.
# fuzz_sheetstream's .xls files are read by FreeXL in kvarta-xlsreader, a process of its own: a sanitizer report printed by
# such a reader is FreeXL's known fault, contained (the reader reports the file as unreadable). the new inputs a run
# discovers go to fuzz-out/<target>/corpus, the committed seeds in fuzz/corpus/<target> stay as
# they are.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${KVARTA_FUZZ_BUILD_DIR:-$top/build-fuzz}
out=${KVARTA_FUZZ_OUT:-$top/fuzz-out}

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
    # Debian 12: libFuzzer and the sanitizer runtimes of clang 14 come with libclang-rt-14-dev.
    $sudo apt-get install -y clang libclang-rt-14-dev
fi
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DKVARTA_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_sqlscript fuzz_structurescript fuzz_belep fuzz_sheetstream)
cmake --build "$build" -j"${KVARTA_JOBS:-2}" --target "${targets[@]}"
status=0
for t in "${targets[@]}"; do
    name=${t#fuzz_}
    mkdir -p "$out/$t/corpus"
    echo "== $t: $seconds s"
    # Leaks are reported too, except Qt's and libsodium's process-wide state (see suppressions).
    ( cd "$out/$t" && LSAN_OPTIONS=suppressions=$top/fuzz/lsan.supp \
        "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 "$out/$t/corpus" "$top/fuzz/corpus/$name" ) 2>&1 | tee "$out/$t/log.txt" | grep -E "^(#[0-9]+ *(DONE|INITED)|stat::number_of_executed_units|SUMMARY|==[0-9]+==ERROR)" || true
    if ls "$out/$t"/crash-* "$out/$t"/leak-* "$out/$t"/timeout-* "$out/$t"/oom-* >/dev/null 2>&1; then
        echo "   findings in $out/$t"; status=1
    fi
done
exit $status
