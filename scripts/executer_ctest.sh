#!/usr/bin/env bash
# Inside the private D-Bus session: unlock a fresh keyring, then run ctest.
set -euo pipefail
build="$1"
trousseau="$(mktemp -d)"
export XDG_DATA_HOME="$trousseau/data"
export XDG_RUNTIME_DIR="$trousseau/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'quorbelin-tests' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
trap 'kill "${GNOME_KEYRING_PID:-0}" 2>/dev/null || true; rm -rf "$trousseau"' EXIT
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
