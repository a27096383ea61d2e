# Sourced by the tests and the load run: start_local_nginx WORK PORT CONF ROOT
# runs nginx in the foreground of a background job with CONF, a server
# block of deploy/nginx, made to listen on 127.0.0.1:PORT and serve ROOT.
# Everything nginx writes stays in WORK. Sets nginx_pid; the caller stops
# it with `kill "$nginx_pid"`.
start_local_nginx() {
  local work=$1 port=$2 conf=$3 root=$4
  sed -e "s|^\( *\)listen 80;|\1listen 127.0.0.1:$port;|" -e '/listen \[::\]:80;/d' \
      -e "s|^\( *\)root .*;|\1root $root;|" "$conf" >"$work/site.conf"
  cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  access_log $work/access.log;
  client_body_temp_path $work/tmp-body;
  proxy_temp_path $work/tmp-proxy;
  fastcgi_temp_path $work/tmp-fastcgi;
  uwsgi_temp_path $work/tmp-uwsgi;
  scgi_temp_path $work/tmp-scgi;
  include $work/site.conf;
}
CONF
  if ! nginx -t -p "$work" -c "$work/nginx.conf" 2>"$work/nginx-test.log"; then
    cat "$work/nginx-test.log" >&2
    return 1
  fi
  nginx -p "$work" -c "$work/nginx.conf" &
  nginx_pid=$!
  local _
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "nginx did not start listening on 127.0.0.1:$port" >&2
  return 1
}

# A free port on 127.0.0.1.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
