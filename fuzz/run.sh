#!/usr/bin/env bash
# Runs every fuzz target for SECONDS, at most as many at once as there are cores, each
# from its seed corpus (new inputs go to a scratch copy, the seeds stay as they are).
#
#   fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_one() {
  local name=$1
  mkdir -p "$scratch/$name"
  cp -r "fuzz/corpus/$name/." "$scratch/$name/"
  if "$build/fuzz/${name}_fuzz" -print_final_stats=1 -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$scratch/$name-" "$scratch/$name" >"$scratch/$name.log" 2>&1; then
    echo "fuzz $name: passed, $(grep -o 'stat::number_of_executed_units: [0-9]*' "$scratch/$name.log" | awk '{print $2}') runs"
  else
    echo "fuzz $name: FAILED (the input that failed is kept in the current folder)"
    tail -40 "$scratch/$name.log"
    cp "$scratch/$name"-* . 2>/dev/null || true
    touch "$scratch/failed"
  fi
}

for target in "$build"/fuzz/*_fuzz; do
  run_one "$(basename "$target" _fuzz)" &
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n; done
done
wait
[ ! -e "$scratch/failed" ]
