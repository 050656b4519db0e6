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

for tool in wrk h2o nginx curl taskset; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (apt-get install wrk h2o nginx-light curl)"; exit 1; }
done
command -v nginx >/dev/null || PATH=$PATH:/usr/sbin

tools/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release >/dev/null

cores=$(nproc)
half=$((cores / 2))
server_cpus="0-$((half - 1))"
client_cpus="$half-$((cores - 1))"
work=$(mktemp -d)
chmod 755 "$work"  # the peers' workers drop root and must read their files
pids=()
stop_all() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap stop_all EXIT

wait_port() {
  for _ in $(seq 100); do curl -fso /dev/null "http://127.0.0.1:$1/static/css/main.css" && return 0; sleep 0.05; done
  echo "run.sh: nothing answers on port $1"; exit 1
}

# Ours, with its request log (on standard output) sent to /dev/null like the peers' logs.
taskset -c "$server_cpus" build-release/tellavinade >/dev/null &
pids+=($!)
wait_port 8000
kill -0 "${pids[0]}" 2>/dev/null || { echo "run.sh: our server did not start (is port 8000 taken?)"; exit 1; }

# The peers serve our rendered pages as files, and our static tree.
mkdir -p "$work/root"
cp -r static "$work/root/static"
curl -fso "$work/root/index.html" http://127.0.0.1:8000/
curl -fso "$work/root/plot" http://127.0.0.1:8000/plot

cat >"$work/nginx.conf" <<CONF
worker_processes $half;
daemon off;
pid $work/nginx.pid;
error_log /dev/null;
events { worker_connections 4096; }
http {
  access_log /dev/null;
  keepalive_requests 100000000;
  types { text/html html; text/css css; text/javascript js; }
  default_type text/html;
  server {
    listen 127.0.0.1:8081 reuseport;
    root $work/root;
    location = /plot { default_type "text/html; charset=utf-8"; }
  }
}
CONF
taskset -c "$server_cpus" nginx -c "$work/nginx.conf" -p "$work" &
pids+=($!)
wait_port 8081

cat >"$work/h2o.conf" <<CONF
num-threads: $half
listen:
  host: 127.0.0.1
  port: 8082
access-log: /dev/null
error-log: /dev/null
file.mime.addtypes:
  "text/html; charset=utf-8": [".html"]
hosts:
  default:
    paths:
      /plot:
        file.file: $work/root/plot
      /:
        file.dir: $work/root
CONF
taskset -c "$server_cpus" h2o -c "$work/h2o.conf" >/dev/null 2>&1 &
pids+=($!)
wait_port 8082

# One wrk run: prints "requests_per_second p99_milliseconds".
measure() { # port path connections [script]
  local script=()
  [ -n "${4:-}" ] && script=(-s "$4")
  taskset -c "$client_cpus" wrk -t "$half" -c "$3" -d "${seconds}s" --latency "${script[@]}" "http://127.0.0.1:$1$2" |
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
        ours) port=8000 p=$path ;;
        nginx) port=8081 p=$(peer_path "$path") ;;
        h2o) port=8082 p=$(peer_path "$path") ;;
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
