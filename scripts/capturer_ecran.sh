#!/usr/bin/env bash
# Draws one screen of the application as a PNG, in a fresh home folder under a virtual display:
#
#   bash scripts/capturer_ecran.sh ECRAN LANGUE SORTIE.png    # ECRAN: accueil, elements, serveurs, debug, signaler_bug, recherche; LANGUE: fr, en, es
#
# Builds the capture program first when needed (in QUORBELIN_BUILD_DIR, build-tests by default).
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 ECRAN LANGUE SORTIE.png" >&2
  exit 2
fi
racine="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORBELIN_BUILD_DIR:-$racine/build-tests}"
sortie="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$racine" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" --target quorbelin_capture_ecran >/dev/null
maison="$(mktemp -d)"
trap 'rm -rf "$maison"' EXIT
mkdir -p "$maison/Documents"
HOME="$maison" XDG_CONFIG_HOME="$maison/.config" XDG_DATA_HOME="$maison/.local/share" \
  XDG_CACHE_HOME="$maison/.cache" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1400x1000x24" "$build/tests/quorbelin_capture_ecran" "$1" "$2" "$sortie"
echo "$sortie"
