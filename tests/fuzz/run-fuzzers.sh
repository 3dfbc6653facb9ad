#!/bin/sh
# Runs every content fuzzer for SECONDS (default 600) each, PARALLEL (default 4) at a time, one
# core each, from the seeds in tests/fuzz/seeds. Crashes land in OUT/<kind>/crash-*; copy each one
# to tests/fuzz/regressions/<kind>/ once fixed.
#   tests/fuzz/run-fuzzers.sh build/fuzz /tmp/qorm-fuzz [SECONDS] [PARALLEL]
# KINDS="map scenario" limits the run to those kinds.
set -eu
build=${1:?build dir (cmake -DQORM_FUZZ=ON)}
out=${2:?output dir}
seconds=${3:-600}
parallel=${4:-4}
here=$(cd "$(dirname "$0")" && pwd)
kinds=${KINDS:-materials blocks armoury map bundle terrains texts scenario}
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null LSAN_OPTIONS=suppressions=$here/lsan.supp
mkdir -p "$out"
for kind in $kinds; do
  echo "$kind"
done | xargs -P "$parallel" -I{} sh -c '
  kind={}; dir="'"$out"'/$kind"; mkdir -p "$dir/corpus"
  cp "'"$here"'/seeds/$kind/"* "$dir/corpus/"
  "'"$build"'/tests/fuzz/fuzz_$kind" "$dir/corpus" -max_total_time='"$seconds"' -timeout=30 \
      -rss_limit_mb=1500 -max_len=16384 -print_final_stats=1 -artifact_prefix="$dir/" \
      > "$dir/log.txt" 2>&1 || echo "$kind: stopped with a finding (see $dir/log.txt)"
'
for kind in $kinds; do
  printf "%s: " "$kind"; grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$out/$kind/log.txt" | tail -1
  ls "$out/$kind" | grep -E "^(crash|leak|timeout|oom)-" || true
done
