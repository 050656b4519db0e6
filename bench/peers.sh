# Our server's peers in the benchmarks, nginx, h2o and lighttpd, and how each of the four
# starts: sourced by the scripts in bench/, which call prepare_run first and collect in
# pids what they start.

command -v nginx >/dev/null || PATH=$PATH:/usr/sbin

peers=(nginx h2o lighttpd)
servers=(ours "${peers[@]}")  # the order of the tables' columns
ours_port=8000
nginx_port=8081
h2o_port=8082
lighttpd_port=8083
ours_command=(build-release/tellavinade)

# Installs what is missing and builds the release executable; splits the cores, one half
# for the servers (server_cpus, threads workers each) and one for the clients
# (client_cpus); makes work, a directory the peers' workers can read. On exit, whatever
# was started stops and work is removed.
prepare_run() {
  tools/setup.sh
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-release >/dev/null

  local cores
  cores=$(nproc)
  threads=$((cores / 2))
  server_cpus="0-$((threads - 1))"
  client_cpus="$threads-$((cores - 1))"
  work=$(mktemp -d)
  chmod 755 "$work"  # the peers' workers drop root and must read their files
  pids=()
  trap stop_all EXIT
}

stop_all() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }

wait_port() {
  for _ in $(seq 100); do curl -fso /dev/null "http://127.0.0.1:$1/static/css/main.css" && return 0; sleep 0.05; done
  echo "$(basename "$0"): nothing answers on port $1"; exit 1
}

# The peers serve $work/root: our static tree, and whatever pages the caller adds.
write_peer_configs() {
  mkdir -p "$work/root"
  cp -r static "$work/root/static"

  cat >"$work/nginx.conf" <<CONF
worker_processes $threads;
daemon off;
pid $work/nginx.pid;
error_log /dev/null;
events { worker_connections 4096; }
http {
  access_log /dev/null;
  keepalive_requests 100000000;
  types { "text/html; charset=utf-8" html; text/css css; text/javascript js; }
  default_type text/html;
  server {
    listen 127.0.0.1:$nginx_port reuseport;
    root $work/root;
    location = /plot { default_type "text/html; charset=utf-8"; }
  }
}
CONF

  # As many connections as nginx's workers take together (h2o's default is 1024).
  cat >"$work/h2o.conf" <<CONF
num-threads: $threads
max-connections: $((threads * 4096))
listen:
  host: 127.0.0.1
  port: $h2o_port
access-log: /dev/null
error-log: /dev/null
file.mime.addtypes:
  "text/html; charset=utf-8": [".html"]
  "text/javascript": [".js"]
hosts:
  default:
    paths:
      /plot:
        file.file: $work/root/plot
        file.mime.setdefaulttype: "text/html; charset=utf-8"
      /:
        file.dir: $work/root
CONF

  # As many connections per worker as nginx's (lighttpd gives connections at most half of
  # its fds); idle connections kept as long as nginx keeps them (75 s), not 5 s, so that
  # the idle-memory count holds them all.
  cat >"$work/lighttpd.conf" <<CONF
server.modules = ("mod_accesslog")
server.document-root = "$work/root"
server.bind = "127.0.0.1"
server.port = $lighttpd_port
server.username = "nobody"
server.groupname = "nogroup"
server.max-worker = $threads
server.max-connections = 4096
server.max-fds = 8192
server.max-keep-alive-requests = 100000000
server.max-keep-alive-idle = 75
server.errorlog = "/dev/null"
accesslog.filename = "/dev/null"
mimetype.assign = (".html" => "text/html; charset=utf-8", ".css" => "text/css", ".js" => "text/javascript",
                   "" => "text/html; charset=utf-8")
CONF

  nginx_command=(nginx -c "$work/nginx.conf" -p "$work")
  h2o_command=(h2o -c "$work/h2o.conf")
  lighttpd_command=(lighttpd -D -f "$work/lighttpd.conf")
}

# Each starts its server on the servers' cores and returns once it answers.
# Ours, with its request log (on standard output) sent to /dev/null like the peers' logs.
start_ours() {
  taskset -c "$server_cpus" "${ours_command[@]}" >/dev/null &
  pids+=($!)
  wait_port $ours_port
  kill -0 "${pids[-1]}" 2>/dev/null || { echo "$(basename "$0"): our server did not start (is port $ours_port taken?)"; exit 1; }
}
start_nginx() {
  taskset -c "$server_cpus" "${nginx_command[@]}" &
  pids+=($!)
  wait_port $nginx_port
}
start_h2o() {
  taskset -c "$server_cpus" "${h2o_command[@]}" >/dev/null 2>&1 &
  pids+=($!)
  wait_port $h2o_port
}
start_lighttpd() {
  taskset -c "$server_cpus" "${lighttpd_command[@]}" >/dev/null 2>&1 &
  pids+=($!)
  wait_port $lighttpd_port
}
