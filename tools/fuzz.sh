#!/usr/bin/env bash
# Fuzzes every target with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), each for SECONDS (default 10), starting from
# the seed corpora in fuzz/corpus. New inputs collect in build-fuzz/corpus;
# a crash, leak or hang is saved in build-fuzz/findings and fails the run.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     e.g. tools/fuzz.sh 3600 fuzz_hex
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
targets=("$@")
# Every target by default: fuzz/targets.txt is the one list, the build reads it too.
((${#targets[@]})) || mapfile -t targets <fuzz/targets.txt

tools/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUENZIL_FUZZ=ON -DQUENZIL_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Absolute paths: a target may move its working folder as the program does.
top=$PWD
mkdir -p build-fuzz/findings
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  echo "== $t: ${seconds}s"
  # A run over the whole of a hang's budget is a finding too.
  if ! build-fuzz/fuzz/"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$top/build-fuzz/findings/$t-" "$top/build-fuzz/corpus/$t" "$top/fuzz/corpus/$t" \
    >"build-fuzz/$t.log" 2>&1; then
    status=1
    echo "$t FAILED: see build-fuzz/$t.log and build-fuzz/findings"
    tail -n 40 "build-fuzz/$t.log"
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb|new_units_added)|cov: ' "build-fuzz/$t.log" | tail -n 4
done
exit $status
