#!/usr/bin/env bash
# A bounded load run on loopback: the list of a 30-level section asked
# REQUESTS times (default 20000) by CONCURRENCY clients (default 50), once
# from nginx serving an export with deploy/nginx/levels.conf and once from
# level-service itself. Prints requests per second and the 99th percentile.
# Needs nginx and apache2-utils (ab).
# Usage: tools/level-service/load.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
requests=${REQUESTS:-20000}
concurrency=${CONCURRENCY:-50}
command -v ab >/dev/null || { echo "load: needs ab (apt-get install apache2-utils)" >&2; exit 1; }
source deploy/nginx/run-local.sh

work=$(mktemp -d)
chmod 755 "$work"
nginx_pid="" service_pid=""
cleanup() {
  for pid in $nginx_pid $service_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/in/1"
: >"$work/in/1/versions.txt"
for n in $(seq 1 30); do
  cp "assets/Level/lv1_$n" "$work/in/1/lv1_$n.txt"
  echo "$n 2" >>"$work/in/1/versions.txt"
done

nginx_port=$(free_port)
"$build/tools/level-service" export --dir "$work/in" --out "$work/out" --base "http://127.0.0.1:$nginx_port/" >/dev/null
start_local_nginx "$work" "$nginx_port" deploy/nginx/levels.conf "$work/out"
# The load itself would fill the access log; this run measures serving.
sed -i 's|access_log .*;|access_log off;|' "$work/nginx.conf" && kill -HUP "$nginx_pid"

"$build/tools/level-service" --dir "$work/in" --port 0 >"$work/service.log" &
service_pid=$!
service_port=""
for _ in $(seq 1 100); do
  service_port=$(sed -n 's/^port //p' "$work/service.log")
  [ -n "$service_port" ] && break
  sleep 0.05
done
sleep 0.5

run() {
  local name=$1 url=$2
  ab -q -n "$requests" -c "$concurrency" "$url" >"$work/ab.txt" 2>&1 || { cat "$work/ab.txt" >&2; return 1; }
  local rps p99 failed
  rps=$(awk '/^Requests per second/ { print $4 }' "$work/ab.txt")
  p99=$(awk '$1 == "99%" { print $2 }' "$work/ab.txt")
  failed=$(awk '/^Failed requests/ { print $3 }' "$work/ab.txt")
  printf '%-14s %10s req/s   p99 %4s ms   failed %s\n' "$name" "$rps" "$p99" "$failed"
}
echo "$requests list requests at concurrency $concurrency, 30-level section, loopback"
run "nginx export" "http://127.0.0.1:$nginx_port/kelpservices?method=getTarnwellMap&section=1"
run "level-service" "http://127.0.0.1:$service_port/kelpservices?method=getTarnwellMap&section=1"
