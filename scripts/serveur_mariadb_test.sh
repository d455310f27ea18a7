#!/usr/bin/env bash
# A private MariaDB server for the tests: its own data folder, a socket in that folder and a
# loopback port, never the system service.
#
#   eval "$(bash scripts/serveur_mariadb_test.sh start)"   # prints the QUORBELIN_MYSQL_* exports
#   bash scripts/serveur_mariadb_test.sh stop               # uses QUORBELIN_MYSQL_DOSSIER
#
# The tests connect over TCP to 127.0.0.1 as the test user; their fixture loads the shop's
# schema (QUORBELIN_MYSQL_SCHEMA, prefix ps_) into a database of each suite through the root
# client on the socket.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
schema_peer="$racine/../shared/peer/prestashop-9.1-db_structure.sql"
marqueur=".serveur_mariadb_test_quorbelin"

# MySQL 8.0's default sql_mode, stricter than MariaDB's: the client's sessions must cope with it.
# The fixture's own sessions (schema load, seeded rows) use the shop installer's mode instead.
mode_sql_strict="ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION"

# The bounded wait for the server to answer, in tenths of a second.
attente_max=600

erreur() { echo "serveur_mariadb_test.sh: $*" >&2; }

# Shuts the server of a folder down: a clean shutdown through the socket, a wait for the
# recorded pid, and a kill of that pid only when it lingers; then removes the folder.
arreter_dossier() {
  local dossier="$1"
  [ -n "$dossier" ] && [ -d "$dossier" ] || return 0
  if [ ! -f "$dossier/$marqueur" ]; then
    erreur "$dossier is not a folder of this script; left alone"
    return 1
  fi
  local pid=""
  [ -f "$dossier/mysqld.pid" ] && pid="$(cat "$dossier/mysqld.pid" 2>/dev/null || true)"
  [ -z "$pid" ] && [ -f "$dossier/lance.pid" ] && pid="$(cat "$dossier/lance.pid" 2>/dev/null || true)"
  if [ -S "$dossier/mysqld.sock" ]; then
    mariadb-admin --no-defaults --socket="$dossier/mysqld.sock" -uroot --connect-timeout=5 shutdown \
      >/dev/null 2>&1 || true
  fi
  if [ -n "$pid" ]; then
    local i
    for i in $(seq 1 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      erreur "server $pid did not stop in 30 s; killed"
      kill -9 "$pid" 2>/dev/null || true
      for i in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
  fi
  rm -rf "$dossier"
}

# A tmpfs folder when /dev/shm has 1 GiB free (a schema loads in about 1 s there, 14 s on disk).
nouveau_dossier() {
  local libre
  libre="$(df --output=avail -B1 /dev/shm 2>/dev/null | tail -n 1 | tr -d ' ' || true)"
  if [ -n "$libre" ] && [ "$libre" -ge $((1024 * 1024 * 1024)) ] 2>/dev/null && [ -w /dev/shm ]; then
    mktemp -d /dev/shm/quorbelin-mariadb.XXXXXX
  else
    mktemp -d "${TMPDIR:-/tmp}/quorbelin-mariadb.XXXXXX"
  fi
}

# True when nothing listens on the loopback port.
port_libre() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

demarrer() {
  if [ ! -r "$schema_peer" ]; then
    erreur "the shop schema is missing: $schema_peer (../shared/peer beside the clone)"
    exit 1
  fi
  for outil in mariadb-install-db mariadbd mariadb mariadb-admin; do
    if ! command -v "$outil" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$outil" ]; then
      erreur "$outil is missing: run scripts/installer_dependances.sh"
      exit 1
    fi
  done
  local serveur
  serveur="$(command -v mariadbd || echo /usr/sbin/mariadbd)"

  local dossier
  dossier="$(nouveau_dossier)"
  touch "$dossier/$marqueur"
  mkdir -p "$dossier/tmp"
  # Whatever fails from here on leaves no server and no folder behind.
  trap 'arreter_dossier "$dossier" || true' EXIT

  local utilisateur_systeme
  utilisateur_systeme="$(id -un)"
  mariadb-install-db --no-defaults --user="$utilisateur_systeme" --datadir="$dossier/data" \
    --auth-root-authentication-method=normal --skip-test-db >"$dossier/install.log" 2>&1 || {
    erreur "mariadb-install-db failed:"; cat "$dossier/install.log" >&2; exit 1; }

  local port="" essai lance
  for essai in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    port_libre "$port" || continue
    # --user is needed (and only honoured) when running as root. The server's temporary
    # tables live in its own folder: a shared /tmp may be cleaned under it.
    "$serveur" --no-defaults --user="$utilisateur_systeme" --datadir="$dossier/data" --tmpdir="$dossier/tmp" \
      --socket="$dossier/mysqld.sock" --port="$port" --bind-address=127.0.0.1 \
      --pid-file="$dossier/mysqld.pid" --log-error="$dossier/mysqld.err" \
      --skip-log-bin --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 \
      --innodb-flush-method=nosync --skip-name-resolve --sql-mode="$mode_sql_strict" \
      </dev/null >/dev/null 2>&1 &
    lance=$!
    echo "$lance" >"$dossier/lance.pid"
    local i pret=0
    for i in $(seq 1 "$attente_max"); do
      if mariadb-admin --no-defaults --socket="$dossier/mysqld.sock" -uroot --connect-timeout=2 ping \
        >/dev/null 2>&1; then
        pret=1
        break
      fi
      kill -0 "$lance" 2>/dev/null || break
      sleep 0.1
    done
    if [ "$pret" -eq 1 ]; then
      break
    fi
    if kill -0 "$lance" 2>/dev/null; then
      erreur "the server did not answer within $((attente_max / 10)) s:"
      tail -n 30 "$dossier/mysqld.err" >&2 || true
      exit 1
    fi
    # The port was taken between the check and the bind: try another one.
    if grep -q "Address already in use" "$dossier/mysqld.err" 2>/dev/null; then
      port=""
      continue
    fi
    erreur "the server did not start:"
    tail -n 30 "$dossier/mysqld.err" >&2 || true
    exit 1
  done
  if [ -z "$port" ]; then
    erreur "no free loopback port found"
    exit 1
  fi

  local utilisateur="quorbelin_test" mot_de_passe
  mot_de_passe="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)"
  mariadb --no-defaults --socket="$dossier/mysqld.sock" -uroot <<SQL
CREATE USER '$utilisateur'@'127.0.0.1' IDENTIFIED VIA mysql_native_password USING PASSWORD('$mot_de_passe');
GRANT ALL PRIVILEGES ON *.* TO '$utilisateur'@'127.0.0.1';
SQL

  sed -e 's/PREFIX_/ps_/g; s/ENGINE_TYPE/InnoDB/g; s/COLLATION/COLLATE utf8mb4_general_ci/g' \
    "$schema_peer" >"$dossier/schema_ps.sql"

  trap - EXIT
  printf 'export QUORBELIN_MYSQL_DOSSIER=%q\n' "$dossier"
  printf 'export QUORBELIN_MYSQL_SOCKET=%q\n' "$dossier/mysqld.sock"
  printf 'export QUORBELIN_MYSQL_PORT=%q\n' "$port"
  printf 'export QUORBELIN_MYSQL_UTILISATEUR=%q\n' "$utilisateur"
  printf 'export QUORBELIN_MYSQL_MOT_DE_PASSE=%q\n' "$mot_de_passe"
  printf 'export QUORBELIN_MYSQL_SCHEMA=%q\n' "$dossier/schema_ps.sql"
}

case "${1:-}" in
  start) demarrer ;;
  stop) arreter_dossier "${QUORBELIN_MYSQL_DOSSIER:-}" ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
