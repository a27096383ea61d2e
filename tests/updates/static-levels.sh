#!/usr/bin/env bash
# The published way end to end: levels exported as static files, served by
# nginx with the shipped configuration on 127.0.0.1, fetched by the game's
# own update check (drive). Checks that changed levels arrive byte for byte,
# that a body altered after the export is refused by its hash, that only
# the game's two kinds of address are answered, and that a second check
# downloads nothing.
# Usage: static-levels.sh LEVEL_SERVICE DRIVE NGINX_CONF ASSETS
set -euo pipefail
service=$1 drive=$2 conf=$3 assets=$4

if ! command -v nginx >/dev/null; then
  echo "static-levels: nginx is not installed (scripts/setup installs it)" >&2
  exit 1
fi

work=$(mktemp -d)
chmod 755 "$work"  # nginx's workers read the exported folder as another user
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "static-levels: $*" >&2; [ -f "$work/error.log" ] && cat "$work/error.log" >&2; exit 1; }

source "$(dirname "$conf")/run-local.sh"
port=$(free_port)
base="http://127.0.0.1:$port/"

# Two changed levels of section 1: shipped documents under other numbers.
mkdir -p "$work/in/1"
cp "$assets/Level/lv1_7" "$work/in/1/lv1_1.txt"
cp "$assets/Level/lv1_8" "$work/in/1/lv1_2.txt"
printf '1 3\n2 2\n' >"$work/in/1/versions.txt"
"$service" export --dir "$work/in" --out "$work/out" --base "$base" >/dev/null

start_local_nginx "$work" "$port" "$conf" "$work/out" || fail "nginx did not start with the shipped configuration"

status() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
list="${base}kelpservices?method=getTarnwellMap&section=1"

[ "$(status "$list")" = 200 ] || fail "the list of section 1 is not served"
headers=$(curl -s -D - -o /dev/null -H 'Accept-Encoding: gzip' "$list")
grep -qi '^Cache-Control: public, max-age=60' <<<"$headers" || fail "the list is not cached for a minute: $headers"
grep -qi '^Access-Control-Allow-Origin: \*' <<<"$headers" || fail "the list has no CORS header"
grep -qi '^Content-Encoding: gzip' <<<"$headers" || fail "the list is not gzipped"
body_headers=$(curl -s -D - -o /dev/null "${base}levels/1/lv1_1.v3.txt")
grep -qi '^Cache-Control: public, max-age=31536000, immutable' <<<"$body_headers" || fail "bodies are not cached for good"
for path in "kelpservices?method=getTarnwellMap&section=5" "kelpservices?method=getTarnwellMap&section=0" \
            "kelpservices?method=getTarnwellMap&section=1/../../x" "kelpservices?method=other&section=1" \
            "kelpservices" "lists/1.json" "levels/1/../../levels.conf" "levels/1/%2e%2e/%2e%2e/nginx.conf" \
            "levels/1/lv2_1.v3.txt" "levels/1/lv1_1.txt" "levels/" "nginx.conf" ""; do
  [ "$(status --path-as-is "$base$path")" = 404 ] || fail "/$path is answered"
done

drive_check() {
  printf 'wait 3\n' >"$work/check.drive"
  "$drive" --data-dir "$work/data" --service "$base" --size 360x640 --scene LevelScene --section 1 \
    "$work/check.drive" 2>"$work/drive.log" || { cat "$work/drive.log" >&2; fail "drive failed"; }
}
fetched() { grep -c 'GET /levels/.*"Tarnwell"$' "$work/access.log" || true; }

drive_check
cmp "$work/in/1/lv1_1.txt" "$work/data/lv1_1.txt" || fail "level 1 did not arrive byte for byte"
cmp "$work/in/1/lv1_2.txt" "$work/data/lv1_2.txt" || fail "level 2 did not arrive byte for byte"
[ "$(fetched)" = 2 ] || fail "expected 2 level downloads, saw $(fetched)"

# Nothing new: the second check fetches no body.
drive_check
[ "$(fetched)" = 2 ] || fail "the second check downloaded again"

# A new version whose body was changed on the server after the export.
printf '1 4\n2 2\n' >"$work/in/1/versions.txt"
cp "$assets/Level/lv1_9" "$work/in/1/lv1_1.txt"
"$service" export --dir "$work/in" --out "$work/out" --base "$base" >/dev/null
printf ' ' >>"$work/out/levels/1/lv1_1.v4.txt"
drive_check
cmp "$assets/Level/lv1_7" "$work/data/lv1_1.txt" || fail "a body unlike its hash replaced the level"
grep -q 'SHA-256' "$work/drive.log" || fail "the refusal was not logged: $(cat "$work/drive.log")"

echo "static-levels: exported, served by nginx and fetched: all checks passed"
