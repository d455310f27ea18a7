#!/usr/bin/env bash
# Cold build of everything CI builds (library, tests, benchmarks) in a temporary folder, without
# ccache, on N cores (the first N this shell may use) with -jN; prints the wall time and the CPU
# time (user + system, every process of the build).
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
# The cores this shell may use ("0-3,6"), expanded, of which the first N.
permis=()
IFS=, read -ra plages <<<"$(taskset -pc $$ | sed 's/.*: //')"
for plage in "${plages[@]}"; do
  for ((c = ${plage%-*}; c <= ${plage#*-}; c++)); do permis+=("$c"); done
done
if [ "$coeurs" -gt "${#permis[@]}" ]; then
  echo "only ${#permis[@]} cores available" >&2
  exit 2
fi
cpus="$(IFS=,; echo "${permis[*]:0:$coeurs}")"

echo "cores: $cpus; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
exec 3>&2
TIMEFORMAT='%R %U %S'
mesure="$( { time {
  taskset -c "$cpus" cmake -S "$racine" -B "$dossier" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" \
    >"$dossier/configuration.log" 2>&1 \
    || { cat "$dossier/configuration.log" >&3; exit 1; }
  taskset -c "$cpus" cmake --build "$dossier" -j "$coeurs" >"$dossier/compilation.log" 2>&1 \
    || { tail -n 50 "$dossier/compilation.log" >&3; exit 1; }
} } 2>&1 )"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
read -r mur utilisateur systeme <<<"$mesure"
awk -v m="$mur" -v u="$utilisateur" -v s="$systeme" \
  'BEGIN { printf "wall: %.0f s\ncpu:  %.0f s (user %.0f s + sys %.0f s)\n", m, u + s, u, s }'
