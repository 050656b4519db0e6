#!/usr/bin/env bash
# Load benchmark: our server against nginx, h2o and lighttpd serving the same bytes, each
# pinned to one half of the cores, wrk on the other half. Prints requests per second and p99
# latency, the median over interleaved rounds, and the ratio ours / best peer.
#
#   bench/load/run.sh [ROUNDS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-3}
seconds=${2:-8}

source bench/peers.sh
for tool in wrk h2o nginx lighttpd curl taskset; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (apt-get install wrk h2o nginx-light lighttpd curl)"; exit 1; }
done

prepare_run

start_ours
# The peers serve our rendered pages as files, and our static tree.
write_peer_configs
curl -fso "$work/root/index.html" http://127.0.0.1:$ours_port/
curl -fso "$work/root/plot" http://127.0.0.1:$ours_port/plot
for peer in "${peers[@]}"; do "start_$peer"; done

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
    for server in "${servers[@]}"; do
      port_name=${server}_port
      port=${!port_name}
      p=$path
      [ $server = ours ] || p=$(peer_path "$path")
      read -r r l <<<"$(measure "$port" "$p" "$conns" "$script")"
      rps[$row/$server]+="$r "
      p99[$row/$server]+="$l "
    done
  done
done

printf '\n%-44s' "request (connections)"
for server in "${servers[@]}"; do printf ' %12s %8s' "$server r/s" "p99 ms"; done
printf ' %7s\n' ratio
for row in "${rows[@]}"; do
  read -r path conns mode <<<"$row"
  line=$(printf '%-44s' "$path ($conns${mode:+, $mode})")
  for server in "${servers[@]}"; do
    r=$(tr ' ' '\n' <<<"${rps[$row/$server]}" | grep . | median)
    l=$(tr ' ' '\n' <<<"${p99[$row/$server]}" | grep . | median)
    line+=$(printf ' %12.0f %8.3f' "$r" "$l")
  done
  # The ratio is the median of the per-round ratios ours / best peer.
  # One line per server (ours first), one field per round.
  ratio=$(for server in "${servers[@]}"; do echo "${rps[$row/$server]}"; done |
          awk '{ for (i = 1; i <= NF; i++) v[NR, i] = $i }
               END { for (i = 1; i <= NF; i++) { best = 0; for (s = 2; s <= NR; s++) if (v[s, i] > best) best = v[s, i]
                                                 print v[1, i] / best } }' | median)
  printf '%s %7.2f\n' "$line" "$ratio"
done

# The render's cost: our home page against our own static file of about its size.
home=$(tr ' ' '\n' <<<"${rps[/ 64/ours]}" | grep . | median)
logaxis=$(tr ' ' '\n' <<<"${rps[/static/js/jquery.flot.logaxis.js 64/ours]}" | grep . | median)
awk -v a="$home" -v b="$logaxis" 'BEGIN { printf "\nours: GET / against GET jquery.flot.logaxis.js (64 connections): %.2f\n", a / b }'
