#!/usr/bin/env bash
# Load benchmark: our server against h2o and nginx serving the same bytes, each pinned to
# one half of the cores, wrk on the other half. Prints requests per second and p99 latency,
# the median over interleaved rounds, and the ratio ours / best peer.
#
#   bench/load/run.sh [ROUNDS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-3}
seconds=${2:-8}

source bench/peers.sh
for tool in wrk h2o nginx curl taskset; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (apt-get install wrk h2o nginx-light curl)"; exit 1; }
done

prepare_run

start_ours
# The peers serve our rendered pages as files, and our static tree.
write_peer_configs
curl -fso "$work/root/index.html" http://127.0.0.1:$ours_port/
curl -fso "$work/root/plot" http://127.0.0.1:$ours_port/plot
start_nginx
start_h2o

# One wrk run: prints "requests_per_second p99_milliseconds".
measure() { # port path connections [script]
  local script=()
  [ -n "${4:-}" ] && script=(-s "$4")
  taskset -c "$client_cpus" wrk -t "$threads" -c "$3" -d "${seconds}s" --latency "${script[@]}" "http://127.0.0.1:$1$2" |
    awk '/^Requests\/sec/ { rps = $2 }
         $1 == "99%" { v = $2; unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-z]+$/, "", v);
                       ms = unit == "us" ? v / 1000 : unit == "s" ? v * 1000 : v }
         END { printf "%.0f %.3f\n", rps, ms }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

rows=(
  "/ 64" "/ 256" "/plot 64" "/plot 256"
  "/static/css/main.css 64" "/static/css/main.css 256"
  "/static/js/jquery.flot.logaxis.js 64" "/static/js/jquery.flot.logaxis.js 256"
  "/static/js/jquery.flot.js 64" "/static/js/jquery.flot.js 256"
  "/static/css/main.css 64 pipelined"
)
peer_path() { [ "$1" = / ] && echo /index.html || echo "$1"; }

declare -A rps p99
for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  for row in "${rows[@]}"; do
    read -r path conns mode <<<"$row"
    script=""
    [ "${mode:-}" = pipelined ] && script=bench/load/pipeline.lua
    for server in ours nginx h2o; do
      case $server in
        ours) port=$ours_port p=$path ;;
        nginx) port=$nginx_port p=$(peer_path "$path") ;;
        h2o) port=$h2o_port p=$(peer_path "$path") ;;
      esac
      read -r r l <<<"$(measure "$port" "$p" "$conns" "$script")"
      rps[$row/$server]+="$r "
      p99[$row/$server]+="$l "
    done
  done
done

printf '\n%-44s %10s %8s %10s %8s %10s %8s %7s\n' "request (connections)" "ours r/s" "p99 ms" "nginx r/s" "p99 ms" "h2o r/s" "p99 ms" "ratio"
for row in "${rows[@]}"; do
  read -r path conns mode <<<"$row"
  line=$(printf '%-44s' "$path ($conns${mode:+, $mode})")
  for server in ours nginx h2o; do
    r=$(tr ' ' '\n' <<<"${rps[$row/$server]}" | grep . | median)
    l=$(tr ' ' '\n' <<<"${p99[$row/$server]}" | grep . | median)
    line+=$(printf ' %10.0f %8.3f' "$r" "$l")
  done
  # The ratio is the median of the per-round ratios ours / best peer.
  ratio=$(paste -d' ' <(tr ' ' '\n' <<<"${rps[$row/ours]}" | grep .) \
                      <(tr ' ' '\n' <<<"${rps[$row/nginx]}" | grep .) \
                      <(tr ' ' '\n' <<<"${rps[$row/h2o]}" | grep .) |
          awk '{ best = $2 > $3 ? $2 : $3; print $1 / best }' | median)
  printf '%s %7.2f\n' "$line" "$ratio"
done

# The render's cost: our home page against our own static file of about its size.
home=$(tr ' ' '\n' <<<"${rps[/ 64/ours]}" | grep . | median)
logaxis=$(tr ' ' '\n' <<<"${rps[/static/js/jquery.flot.logaxis.js 64/ours]}" | grep . | median)
awk -v a="$home" -v b="$logaxis" 'BEGIN { printf "\nours: GET / against GET jquery.flot.logaxis.js (64 connections): %.2f\n", a / b }'
