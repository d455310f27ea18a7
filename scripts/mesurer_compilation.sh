#!/usr/bin/env bash
# Cold build of everything CI builds (library, tests, benchmarks) in a temporary folder, without
# ccache, pinned to the first N cores with -jN; prints the wall time and the CPU time.
# Usage: scripts/mesurer_compilation.sh [N=2] [extra cmake options...]
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
coeurs="${1:-2}"
shift || true
if ! [[ "$coeurs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [cores] [cmake options...]" >&2
  exit 2
fi
dossier="$(mktemp -d)"
trap 'rm -rf "$dossier"' EXIT
export CCACHE_DISABLE=1
cpus="0-$((coeurs - 1))"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
TIMEFORMAT=$'wall: %R s\ncpu:  %U s user + %S s sys'
time {
  taskset -c "$cpus" cmake -S "$racine" -B "$dossier" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" \
    >"$dossier/configuration.log" 2>&1 \
    || { cat "$dossier/configuration.log" >&2; exit 1; }
  taskset -c "$cpus" cmake --build "$dossier" -j "$coeurs" >"$dossier/compilation.log" 2>&1 \
    || { tail -n 50 "$dossier/compilation.log" >&2; exit 1; }
}
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
