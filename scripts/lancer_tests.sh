#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (CI calls this).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
bash scripts/installer_dependances.sh
# No include may point up the order of folders; checked before anything is built.
bash scripts/verifier_couches.sh
# File dialogs and URL opening go through their one shared service each.
bash scripts/verifier_facilites.sh

export CCACHE_BASEDIR="$racine"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
build="${QUORBELIN_BUILD_DIR:-$racine/build-tests}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j "$(nproc)"

# The tests run in a private D-Bus session with a real, unlocked keyring (the secure
# credential store of saved servers), on Qt's offscreen platform.
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- bash scripts/executer_ctest.sh "$build"
