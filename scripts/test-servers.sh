#!/usr/bin/env bash
# Starts or stops the private database servers the tests use, on 127.0.0.1 only:
#   MariaDB on port 3306 (database kvarta_test, user kvarta) and a Firebird server on port 3050
#   (SYSDBA with the default password). Their data lives under $KVARTA_SERVER_DIR; the ports can
#   be moved with KVARTA_TEST_MYSQL_PORT and KVARTA_TEST_FB_PORT, to try the start-up beside the
#   usual instance (the remote Firebird test case expects the usual port).
#   test-servers.sh start | stop | env      ("env" prints the variables the tests read)
#   test-servers.sh private firebird|mariadb DIR
#     starts one more server of that kind, of its own, in DIR on a free port, for a test that
#     stops it; prints "PID PORT". The shared servers above are never touched by it.
#
# The Firebird server has a security database of its own (a copy of the system's, with our SYSDBA
# password) and checks it from its own lock folder. Left to Debian's compiled-in default it would
# use the system's security3.fdb, which every embedded engine on the machine - each test process -
# also opens, from another lock folder: two engines on one file without a common lock table, so the
# server could read a stale page and refuse SYSDBA ("Your user name and password are not defined")
# while the tests hammer the embedded engine. Start-up ends only once SYSDBA can log in: an open
# port alone may belong to another server.
set -euo pipefail
D=${KVARTA_SERVER_DIR:-/tmp/kvarta-test-servers}
FBLIB=$(dirname "$(dpkg -L firebird3.0-server-core 2>/dev/null | grep '/plugins/libEngine12.so$' | head -1)")/..
FBLIB=$(cd "$FBLIB" 2>/dev/null && pwd || echo /usr/lib/x86_64-linux-gnu/firebird/3.0)
FB_PASSWORD=${KVARTA_DEFAULT_PASSWORD:-quillmark}
MY_USER=kvarta MY_PASSWORD=kvarta-test MY_DB=kvarta_test
MY_PORT=${KVARTA_TEST_MYSQL_PORT:-3306}
FB_PORT=${KVARTA_TEST_FB_PORT:-3050}

print_env() {
  cat <<ENV
export KVARTA_TEST_MYSQL_HOST=127.0.0.1
export KVARTA_TEST_MYSQL_PORT=$MY_PORT
export KVARTA_TEST_MYSQL_USER=$MY_USER
export KVARTA_TEST_MYSQL_PASSWORD=$MY_PASSWORD
export KVARTA_TEST_MYSQL_DATABASE=$MY_DB
export KVARTA_TEST_FB_SERVER=127.0.0.1$([ "$FB_PORT" = 3050 ] || echo "/$FB_PORT")
export KVARTA_TEST_FB_DIR=$D/fbdata
ENV
}

wait_port() { # port seconds
  for _ in $(seq 1 $(( $2 * 5 ))); do
    (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0
    sleep 0.2
  done
  echo "port $1 did not open" >&2; return 1
}

start_mariadb() { # [dir port]
  local my=${1:-$D/mariadb} port=${2:-$MY_PORT}
  mkdir -p "$my"
  if [ ! -d "$my/data/mysql" ]; then
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$my/data" \
      --auth-root-authentication-method=socket --skip-test-db >"$my/install.log" 2>&1
  fi
  setsid mariadbd --no-defaults --user="$(id -un)" --datadir="$my/data" --socket="$my/mysql.sock" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$my/mariadb.pid" --log-error="$my/error.log" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci </dev/null >/dev/null 2>&1 &
  wait_port "$port" 60
  mariadb --no-defaults --socket="$my/mysql.sock" -uroot <<SQL
CREATE DATABASE IF NOT EXISTS $MY_DB CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS '$MY_USER'@'127.0.0.1' IDENTIFIED BY '$MY_PASSWORD';
CREATE USER IF NOT EXISTS '$MY_USER'@'localhost' IDENTIFIED BY '$MY_PASSWORD';
GRANT ALL ON $MY_DB.* TO '$MY_USER'@'127.0.0.1';
GRANT ALL ON $MY_DB.* TO '$MY_USER'@'localhost';
SQL
}

start_firebird() { # [dir port]
  local fb=${1:-$D/fb} port=${2:-$FB_PORT}
  mkdir -p "$fb" "$D/fbdata" "$fb/lock"
  if [ ! -f "$fb/security3.fdb" ] || ! grep -q '^SecurityDatabase' "$fb/firebird.conf" 2>/dev/null; then
    for f in plugins intl UDF firebird.msg; do ln -sfn "$FBLIB/$f" "$fb/$f"; done
    cp /etc/firebird/3.0/plugins.conf /etc/firebird/3.0/fbintl.conf "$fb/" 2>/dev/null || true
    cat >"$fb/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = Super
UdfAccess = None
SecurityDatabase = $fb/security3.fdb
CONF
    cat >"$fb/databases.conf" <<CONF
security.db = $fb/security3.fdb
{
	RemoteAccess = false
}
CONF
    cp /var/lib/firebird/3.0/system/security3.fdb "$fb/security3.fdb"
    chmod 600 "$fb/security3.fdb"
    # Through the same configuration and lock folder as the server: the user goes into our copy.
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$FB_PASSWORD" \
      | FIREBIRD=$fb FIREBIRD_LOCK=$fb/lock isql-fb -q -user SYSDBA "$fb/security3.fdb" >"$fb/setup.log" 2>&1
  fi
  FIREBIRD=$fb FIREBIRD_LOCK=$fb/lock setsid /usr/sbin/firebird </dev/null >"$fb/server.log" 2>&1 &
  echo $! >"$fb/firebird.pid"
  wait_port "$port" 30
  # The port is open; the server answers SYSDBA once it has read its security database.
  for _ in $(seq 1 50); do
    fbsvcmgr "127.0.0.1/$port:service_mgr" user SYSDBA password "$FB_PASSWORD" info_server_version \
      >"$fb/login.log" 2>&1 && return 0
    sleep 0.2
  done
  echo "the Firebird server on port $port refuses SYSDBA:" >&2
  cat "$fb/login.log" >&2
  return 1
}

port_open() { (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null; }

free_private_port() {
  local p
  for _ in $(seq 1 200); do
    p=$(( 20000 + RANDOM % 20000 ))
    port_open "$p" || { echo "$p"; return 0; }
  done
  echo "no free port found" >&2; return 1
}

start_private() { # kind dir
  local kind=$1 dir=$2 port
  port=$(free_private_port)
  case "$kind" in
    firebird) start_firebird "$dir" "$port" >&2; echo "$(cat "$dir/firebird.pid") $port" ;;
    mariadb) start_mariadb "$dir" "$port" >&2; echo "$(cat "$dir/mariadb.pid") $port" ;;
    *) echo "unknown server kind $kind" >&2; return 2 ;;
  esac
}

# Debian's packages may have started their own services on these ports at installation.
free_port() { # port service
  port_open "$1" || return 0
  service "$2" stop >/dev/null 2>&1 || invoke-rc.d "$2" stop >/dev/null 2>&1 || true
  for _ in $(seq 1 50); do port_open "$1" || return 0; sleep 0.2; done
  echo "port $1 is taken by another program; the tests need it" >&2
  return 1
}

stop_all() {
  if [ -f "$D/mariadb/mariadb.pid" ]; then
    kill "$(cat "$D/mariadb/mariadb.pid")" 2>/dev/null || true
    for _ in $(seq 1 100); do [ -f "$D/mariadb/mariadb.pid" ] || break; sleep 0.1; done
  fi
  if [ -f "$D/fb/firebird.pid" ]; then
    kill "$(cat "$D/fb/firebird.pid")" 2>/dev/null || true
    rm -f "$D/fb/firebird.pid"
  fi
}

case "${1:-}" in
  start) stop_all; free_port "$MY_PORT" mariadb; free_port "$FB_PORT" firebird3.0; start_mariadb; start_firebird; print_env ;;
  stop) stop_all ;;
  env) print_env ;;
  private) start_private "${2:?kind}" "${3:?dir}" ;;
  *) echo "usage: $0 start|stop|env|private KIND DIR" >&2; exit 2 ;;
esac
