#!/usr/bin/env bash
# Idle-connection memory and start-up time of our server, nginx, h2o and lighttpd, in one
# run: each server on one half of the cores, the probes on the other half. Prints a table
# of the resident bytes per idle keep-alive connection (summed over the server's
# processes), whether it still answers a fresh request then, and the median and p90
# start-up time from exec to its first answer.
#
#   bench/memory_and_startup.sh [CONNECTIONS] [STARTS]
set -euo pipefail
cd "$(dirname "$0")/.."
connections=${1:-10000}
starts=${2:-50}

source bench/peers.sh
for tool in h2o nginx lighttpd curl taskset pgrep; do
  command -v "$tool" >/dev/null || { echo "memory_and_startup.sh: $tool is missing (apt-get install h2o nginx-light lighttpd curl)"; exit 1; }
done

prepare_run
ulimit -n "$(ulimit -Hn)"  # each server holds all the idle connections at once
write_peer_configs

# A server's processes: the one started and its children (nginx's and lighttpd's workers,
# h2o's helper).
processes() { echo "$1" $(pgrep -P "$1" || true); }
stop_last() { kill "${pids[-1]}"; wait "${pids[-1]}" || true; unset 'pids[-1]'; }

declare -A median p90 bytes answers
# Start-ups first: the idle connections leave many sockets behind for the kernel to clear.
for server in "${servers[@]}"; do
  echo "$server: $starts starts" >&2
  port_name=${server}_port
  port=${!port_name}
  command_name=${server}_command[@]
  if report=$(taskset -c "$client_cpus" build-release/startup_time --cpus "$server_cpus" "$port" "$starts" \
                "${!command_name}"); then
    read -r median[$server] p90[$server] < <(awk '{ print $4, $7 }' <<<"$report")
  fi
done

for server in "${servers[@]}"; do
  echo "$server: $connections idle connections" >&2
  port_name=${server}_port
  port=${!port_name}
  "start_$server"
  if report=$(taskset -c "$client_cpus" build-release/idle_connections "$port" /static/css/main.css "$connections" \
                $(processes "${pids[-1]}")); then
    answers[$server]=yes
  else
    answers[$server]=no
  fi
  bytes[$server]=$(sed -n 's/.*, \(-\?[0-9]*\) bytes per connection.*/\1/p' <<<"$report")
  stop_last
done

printf '\n%-14s %22s %14s %18s %8s\n' server "bytes per idle conn" "answers after" "start-up median ms" "p90 ms"
for server in "${servers[@]}"; do
  printf '%-14s %22s %14s %18s %8s\n' "$server" "${bytes[$server]:--}" "${answers[$server]}" \
    "${median[$server]:--}" "${p90[$server]:--}"
done
printf '%-14s %22s %14s %18s %8s\n' "target (ours)" "<= 2048" "" "<= 10" ""
