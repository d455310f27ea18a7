#!/usr/bin/env bash
# Inside the private D-Bus session: unlock a fresh keyring, check that it answers, start the
# private MariaDB server of the shop database tests, then run ctest. Arguments after the build
# folder go to ctest (for example -R tests_services_produits to run one program).
set -euo pipefail
build="$1"
shift
scripts="$(cd "$(dirname "$0")" && pwd)"
trousseau="$(mktemp -d)"
export XDG_DATA_HOME="$trousseau/data"
export XDG_RUNTIME_DIR="$trousseau/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The daemon belongs to this session's bus and ends with it; recent versions print nothing here.
eval "$(printf 'quorbelin-tests' | gnome-keyring-daemon --unlock --components=secrets)"
if [ -n "${GNOME_KEYRING_CONTROL:-}" ]; then export GNOME_KEYRING_CONTROL; fi
mariadb_demarre=0
nettoyer() {
  if [ "$mariadb_demarre" -eq 1 ]; then bash "$scripts/serveur_mariadb_test.sh" stop || true; fi
  if [ -n "${GNOME_KEYRING_PID:-}" ]; then kill "$GNOME_KEYRING_PID" 2>/dev/null || true; fi
  rm -rf "$trousseau"
}
trap nettoyer EXIT
trap 'exit 130' INT TERM HUP

# The daemon started above claims the secrets service on the bus a moment after it returns; a
# request sent before that makes the bus start a second, locked daemon that can only prompt.
for _ in $(seq 1 150); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
    break
  fi
  sleep 0.1
done

# The keyring tests fail rather than skip when the bus is there: make sure the keyring serves
# (a loaded machine can take several seconds to start it).
pret=0
for _ in $(seq 1 150); do
  if printf 'sonde' | secret-tool store --label=quorbelin-sonde quorbelin-sonde 1 2>/dev/null \
     && [ "$(secret-tool lookup quorbelin-sonde 1 2>/dev/null)" = "sonde" ]; then
    secret-tool clear quorbelin-sonde 1 2>/dev/null || true
    pret=1
    break
  fi
  sleep 0.1
done
if [ "$pret" -ne 1 ]; then
  echo "The test keyring does not answer on the private D-Bus session" >&2
  exit 1
fi

# The shop database tests meet the real schema on a server of their own (QUORBELIN_MYSQL_*).
environnement_mariadb="$(bash "$scripts/serveur_mariadb_test.sh" start)"
eval "$environnement_mariadb"
mariadb_demarre=1

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
