#!/usr/bin/env bash
# Throwaway database servers for the tests, on 127.0.0.1, in one temp folder.
#   test-servers.sh start   starts PostgreSQL, MariaDB, Firebird, the ODBC
#                           set-up and an SSH server for the tunnel tests, and
#                           prints the path of an env file to source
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

# A port the system hands out as free just now, for a port that nothing of
# this set holds while the tests run: a scan from a fixed start would give
# every server set started at the same time the same one.
system_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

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
    # A certificate of its own, so TLS sessions can be tested.
    openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
        -keyout "$d/server-key.pem" -out "$d/server-cert.pem" >/dev/null 2>&1 || die "openssl could not make a certificate"
    mariadbd --no-defaults --datadir="$d/data" "${user_opt[@]}" --port="$port" --bind-address=127.0.0.1 \
        --ssl-cert="$d/server-cert.pem" --ssl-key="$d/server-key.pem" --ssl-ca="$d/server-cert.pem" \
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
    echo "export VELQ_TEST_MYSQL='host=127.0.0.1 port=$port user=velq password=$password database=velq ssl_ca=$d/server-cert.pem'" >> "$env"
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

# The SSH keys take a few seconds to make, so they are made while the
# database servers start: host key, a plain client key, one with a pass
# phrase (all RSA 3072) and the plain one in PuTTY's format.
ssh_passphrase=velqsshpass   # of the throwaway client key only
make_ssh_keys() {
    need ssh-keygen openssh-client
    need puttygen putty-tools
    local c=$dir/ssh/client s=$dir/ssh/server
    mkdir -p "$c" "$s"
    chmod 755 "$dir/ssh" "$c"
    ssh-keygen -q -t rsa -b 3072 -N '' -C velq-test-host -f "$s/host_rsa" &
    ssh-keygen -q -t rsa -b 3072 -N '' -C velq-test -f "$c/id_rsa" &
    ssh-keygen -q -t rsa -b 3072 -N "$ssh_passphrase" -C velq-test-pass -f "$c/id_rsa_pass" &
    wait
    puttygen "$c/id_rsa" -O private -o "$c/id_rsa.ppk"
}

start_sshd() {
    need /usr/sbin/sshd openssh-server
    wait "$ssh_keys_pid" || die "making the SSH test keys failed"
    local d=$dir/ssh s=$dir/ssh/server c=$dir/ssh/client port user modulus
    # sshd serves only the account it runs as: nobody under root, as the
    # PostgreSQL server does; pluggable authentication lets it check that
    # account, which it would otherwise see as locked.
    user=$(id -un)
    [ "$(id -u)" -eq 0 ] && user=nobody
    cat "$c/id_rsa.pub" "$c/id_rsa_pass.pub" > "$s/authorized_keys"
    chmod 644 "$s/authorized_keys"
    port=$(free_port 24022)
    cat > "$s/sshd_config" <<CONF
ListenAddress 127.0.0.1:$port
HostKey $s/host_rsa
PidFile $s/sshd.pid
AuthorizedKeysFile $s/authorized_keys
StrictModes no
UsePAM yes
PasswordAuthentication yes
KbdInteractiveAuthentication no
AllowTcpForwarding local
PermitTTY no
X11Forwarding no
AllowAgentForwarding no
LogLevel VERBOSE
CONF
    [ "$(id -u)" -eq 0 ] && chown -R nobody "$s"
    as_runner /usr/sbin/sshd -f "$s/sshd_config" -E "$s/sshd.log" || { tail -n 30 "$s/sshd.log" >&2; die "sshd did not start"; }
    wait_for 30 sshd "$s/sshd.log" port_in_use "$port" || die "sshd did not start"
    # The server's host key as OpenSSH's and PuTTY's known-host lists write it.
    echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$s/host_rsa.pub")" > "$c/known_hosts"
    modulus=$(ssh-keygen -e -m PEM -f "$s/host_rsa.pub" | openssl rsa -RSAPublicKey_in -noout -modulus)
    modulus=${modulus#Modulus=}
    modulus=$(echo "$modulus" | tr 'A-F' 'a-f' | sed 's/^0*//')
    echo "rsa2@$port:127.0.0.1 0x10001,0x$modulus" > "$c/sshhostkeys"
    echo "export VELQ_TEST_SSH='host=127.0.0.1 port=$port user=$user key=$c/id_rsa pass_key=$c/id_rsa_pass passphrase=$ssh_passphrase ppk=$c/id_rsa.ppk host_key=$s/host_rsa.pub known_hosts=$c/known_hosts putty_host_keys=$c/sshhostkeys log=$s/sshd.log'" >> "$env"
}

setup_odbc() {
    for so in psqlodbcw.so libmaodbc.so libsqlite3odbc.so libtdsodbc.so; do
        [ -e "$odbc_lib/$so" ] || die "missing ODBC driver $so: install odbc-postgresql, odbc-mariadb, libsqliteodbc and tdsodbc"
    done
    need python3 python3
    local d=$dir/odbc pg_port my_port tds_closed tds_silent
    tds_closed=$(system_port)
    tds_silent=$(system_port)
    while [ "$tds_silent" = "$tds_closed" ]; do tds_silent=$(system_port); done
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
    if [ -f "$d/ssh/server/sshd.pid" ]; then
        kill "$(cat "$d/ssh/server/sshd.pid")" 2>/dev/null || true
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
    make_ssh_keys > "$dir/ssh-keys.log" 2>&1 &
    ssh_keys_pid=$!
    start_postgres
    start_mariadb
    start_firebird
    setup_odbc
    start_sshd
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
