#!/usr/bin/env bash
# Installs what is needed, builds the application and starts it.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
bash scripts/installer_dependances.sh
export CCACHE_BASEDIR="$racine"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORBELIN_TESTS=OFF
cmake --build build -j "$(nproc)"
exec ./build/src/quorbelin
