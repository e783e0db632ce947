#!/usr/bin/env bash
# Throwaway database servers for the tests, on 127.0.0.1, in one temp folder.
#   test-servers.sh start   starts PostgreSQL, MariaDB, Firebird and the ODBC
#                           set-up, and prints the path of an env file to source
#   test-servers.sh stop    stops them and removes the folder
# The folder is named by $VELQ_TEST_DIR (default: a new temp folder, whose path
# is kept in /tmp/velq-test-servers.current for `stop`).
set -euo pipefail

current=/tmp/velq-test-servers.current
password=velqtest   # throwaway servers on loopback only

die() { echo "test-servers: $*" >&2; exit 1; }

need() { # need <command> <debian package>
    command -v "$1" >/dev/null 2>&1 || [ -x "$1" ] || die "missing $1: install the Debian package '$2'"
}

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() { # free_port <first>: the first free port from there on
    local p=$1
    while ! port_free "$p"; do p=$((p + 1)); done
    echo "$p"
}

wait_for() { # wait_for <seconds> <what> <log> <command...>
    local secs=$1 what=$2 log=$3; shift 3
    for _ in $(seq 1 $((secs * 5))); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.2
    done
    echo "test-servers: $what did not start; the end of its log ($log):" >&2
    tail -n 30 "$log" >&2 || true
    return 1
}

as_runner() { # PostgreSQL refuses to run as root: use an unprivileged user there
    if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

pg_bin=/usr/lib/postgresql/15/bin
fb_lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
odbc_lib=/usr/lib/x86_64-linux-gnu/odbc

start_postgres() {
    need "$pg_bin/initdb" postgresql-15
    local d=$dir/pg port
    mkdir -p "$d"
    [ "$(id -u)" -eq 0 ] && chown nobody "$d"
    echo "$password" > "$dir/pg.pw"
    chmod 644 "$dir/pg.pw"
    as_runner "$pg_bin/initdb" -D "$d/data" -U velq --pwfile="$dir/pg.pw" --auth=scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 > "$d/initdb.log" 2>&1 || { tail -n 30 "$d/initdb.log" >&2; die "PostgreSQL initdb failed"; }
    rm -f "$dir/pg.pw"
    port=$(free_port 25432)
    as_runner "$pg_bin/pg_ctl" -D "$d/data" -l "$d/server.log" -w -t 60 \
        -o "-p $port -k $d -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=60" start >/dev/null \
        || { tail -n 30 "$d/server.log" >&2; die "PostgreSQL did not start"; }
    PGPASSWORD=$password "$pg_bin/psql" -q -h 127.0.0.1 -p "$port" -U velq -d postgres \
        -c "CREATE DATABASE velq" >/dev/null
    echo "export VELQ_TEST_PG='host=127.0.0.1 port=$port user=velq password=$password database=velq'" >> "$env"
    echo "$port" > "$dir/pg.port"
}

start_mariadb() {
    need mariadbd mariadb-server
    need mariadb-install-db mariadb-server
    local d=$dir/mysql port user_opt=()
    mkdir -p "$d"
    [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)
    mariadb-install-db --no-defaults --datadir="$d/data" "${user_opt[@]}" \
        --auth-root-authentication-method=normal --skip-test-db > "$d/install.log" 2>&1 \
        || { tail -n 30 "$d/install.log" >&2; die "MariaDB install-db failed"; }
    port=$(free_port 23306)
    mariadbd --no-defaults --datadir="$d/data" "${user_opt[@]}" --port="$port" --bind-address=127.0.0.1 \
        --socket="$d/mysqld.sock" --pid-file="$d/mysqld.pid" --log-error="$d/error.log" \
        --innodb-buffer-pool-size=64M --innodb-log-file-size=16M --skip-name-resolve \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci >/dev/null 2>&1 &
    wait_for 60 MariaDB "$d/error.log" mariadb --no-defaults -S "$d/mysqld.sock" -uroot -e 'SELECT 1' \
        || die "MariaDB did not start"
    mariadb --no-defaults -S "$d/mysqld.sock" -uroot <<SQL
CREATE DATABASE velq CHARACTER SET utf8mb4;
CREATE USER 'velq'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER 'velq'@'localhost' IDENTIFIED BY '$password';
GRANT ALL ON *.* TO 'velq'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL ON *.* TO 'velq'@'localhost' WITH GRANT OPTION;
SQL
    echo "export VELQ_TEST_MYSQL='host=127.0.0.1 port=$port user=velq password=$password database=velq'" >> "$env"
}

start_firebird() {
    need /usr/sbin/firebird firebird3.0-server
    need isql-fb firebird3.0-utils
    local d=$dir/fb root port
    root=$d/root
    mkdir -p "$root" "$d/lock" "$d/tmp" "$d/db" "$d/embedded"
    for f in firebird.msg lib plugins UDF plugins.conf fbtrace.conf; do
        ln -s "$fb_lib/$f" "$root/$f"
    done
    # The engine refuses a character-set module that is reached through a
    # link leading out of its root, so the legacy character sets need a copy.
    mkdir -p "$root/intl"
    cp "$fb_lib/intl/libfbintl.so" "$root/intl/"
    cp /var/lib/firebird/3.0/system/security3.fdb "$d/security3.fdb"
    port=$(free_port 23050)
    cat > "$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
AuthServer = Srp, Legacy_Auth
AuthClient = Srp, Legacy_Auth
UserManager = Srp
WireCrypt = Enabled
UdfAccess = None
ServerMode = Super
SecurityDatabase = $d/security3.fdb
CONF
    export FIREBIRD=$root FIREBIRD_LOCK=$d/lock FIREBIRD_TMP=$d/tmp
    # The embedded engine sets the server's SYSDBA password in our own security database.
    isql-fb -q -user SYSDBA > "$d/setup.log" 2>&1 <<SQL || { cat "$d/setup.log" >&2; die "Firebird set-up failed"; }
CREATE DATABASE '$d/db/setup.fdb';
CREATE OR ALTER USER SYSDBA PASSWORD '$password' USING PLUGIN Srp;
COMMIT;
DROP DATABASE;
SQL
    /usr/sbin/firebird > "$d/server.log" 2>&1 &
    echo $! > "$d/server.pid"
    wait_for 30 Firebird "$d/server.log" port_in_use "$port" || die "Firebird server did not start"
    {
        echo "export FIREBIRD='$root' FIREBIRD_LOCK='$d/lock' FIREBIRD_TMP='$d/tmp'"
        echo "export VELQ_TEST_FB='host=127.0.0.1 port=$port user=SYSDBA password=$password dir=$d/db'"
        echo "export VELQ_TEST_FB_EMBEDDED='dir=$d/embedded'"
    } >> "$env"
}

port_in_use() { ! port_free "$1"; }

setup_odbc() {
    for so in psqlodbcw.so libmaodbc.so libsqlite3odbc.so libtdsodbc.so; do
        [ -e "$odbc_lib/$so" ] || die "missing ODBC driver $so: install odbc-postgresql, odbc-mariadb, libsqliteodbc and tdsodbc"
    done
    local d=$dir/odbc pg_port my_port tds_closed tds_silent
    tds_closed=$(free_port 14330)
    tds_silent=$(free_port $((tds_closed + 1)))
    mkdir -p "$d"
    pg_port=$(cat "$dir/pg.port")
    my_port=$(sed -n "s/.*VELQ_TEST_MYSQL='.*port=\([0-9]*\).*/\1/p" "$env")
    cat > "$d/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Driver = $odbc_lib/psqlodbcw.so

[MariaDB Unicode]
Driver = $odbc_lib/libmaodbc.so

[SQLite3]
Driver = $odbc_lib/libsqlite3odbc.so
# Kept loaded, so a sanitizer can name the driver in what it reports.
DontDLClose = 1

[FreeTDS]
Driver = $odbc_lib/libtdsodbc.so
INI
    cat > "$d/odbc.ini" <<INI
[velq_pg]
Driver = PostgreSQL Unicode
Servername = 127.0.0.1
Port = $pg_port
Database = velq

[velq_mysql]
Driver = MariaDB Unicode
Server = 127.0.0.1
Port = $my_port
Database = velq

[velq_sqlite]
Driver = SQLite3
Database = $d/velq.sqlite

# No SQL Server runs here: one port nobody listens on, one the test itself
# listens on without ever answering.
[velq_tds_closed]
Driver = FreeTDS
Server = 127.0.0.1
Port = $tds_closed
TDS_Version = 7.4

[velq_tds_silent]
Driver = FreeTDS
Server = 127.0.0.1
Port = $tds_silent
TDS_Version = 7.4
INI
    {
        echo "export ODBCSYSINI='$d' ODBCINI='$d/odbc.ini'"
        echo "export VELQ_TEST_ODBC_PG='dsn=velq_pg user=velq password=$password'"
        echo "export VELQ_TEST_ODBC_MYSQL='dsn=velq_mysql user=velq password=$password'"
        echo "export VELQ_TEST_ODBC_SQLITE='dsn=velq_sqlite'"
        echo "export VELQ_TEST_ODBC_TDS='dsn=velq_tds_closed silent_dsn=velq_tds_silent silent_port=$tds_silent'"
    } >> "$env"
}

stop_all() {
    local d=$1
    [ -d "$d" ] || return 0
    if [ -d "$d/pg/data" ]; then
        as_runner "$pg_bin/pg_ctl" -D "$d/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    if [ -f "$d/mysql/mysqld.pid" ]; then
        kill "$(cat "$d/mysql/mysqld.pid")" 2>/dev/null || true
        for _ in $(seq 1 50); do [ -f "$d/mysql/mysqld.pid" ] || break; sleep 0.2; done
    fi
    if [ -f "$d/fb/server.pid" ]; then
        kill "$(cat "$d/fb/server.pid")" 2>/dev/null || true
        sleep 0.5
    fi
    rm -rf "$d"
}

case "${1:-}" in
start)
    dir=${VELQ_TEST_DIR:-$(mktemp -d /tmp/velq-test-servers.XXXXXX)}
    mkdir -p "$dir"
    chmod 711 "$dir"
    echo "$dir" > "$current"
    env=$dir/env.sh
    : > "$env"
    # Whatever stops the start half-way (a failed command or die) stops the
    # servers already running too.
    started=0
    trap '[ "$started" = 1 ] || stop_all "$dir"' EXIT
    start_postgres
    start_mariadb
    start_firebird
    setup_odbc
    started=1
    echo "$env"
    ;;
stop)
    dir=${VELQ_TEST_DIR:-$(cat "$current" 2>/dev/null || true)}
    [ -n "$dir" ] && stop_all "$dir"
    [ "$(cat "$current" 2>/dev/null || true)" = "$dir" ] && rm -f "$current"
    true
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
