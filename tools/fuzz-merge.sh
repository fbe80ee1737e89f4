#!/usr/bin/env bash
# Folds what tools/fuzz.sh grew in build-fuzz/corpus into the seeds kept in
# fuzz/corpus: only inputs that reach code the seeds do not are added, so the
# kept corpus stays small and the test suite's replay stays quick.
#
#   tools/fuzz-merge.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@")
# Every target by default: fuzz/targets.txt is the one list, the build reads it too.
((${#targets[@]})) || mapfile -t targets <fuzz/targets.txt
for t in "${targets[@]}"; do
  [[ -x build-fuzz/fuzz/$t && -d build-fuzz/corpus/$t ]] || { echo "$t: run tools/fuzz.sh first"; exit 1; }
  before=$(ls "fuzz/corpus/$t" | wc -l)
  build-fuzz/fuzz/"$t" -merge=1 -timeout=20 -rss_limit_mb=2048 "fuzz/corpus/$t" "build-fuzz/corpus/$t" \
    >"build-fuzz/$t.merge.log" 2>&1
  echo "$t: $before -> $(ls "fuzz/corpus/$t" | wc -l) inputs"
done
