#!/usr/bin/env bash
# Checks that the platform services stay one shared facility each: under src/, only
# plateforme/selecteur_fichiers.cpp opens a QFileDialog (the import picker starts in the folder
# last used, the export picker keeps its own rules) and only services/utils/service_navigation_web.cpp
# calls QDesktopServices::openUrl (it refuses what is not a web or mail address). A screen that
# needs either goes through them. Prints each other use as file:line and exits 1; exits 0 when
# none is found. Text after // on a line is a comment and is not read.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine/src"

echecs=0
verifier() {
  local motif="$1" autorise="$2" nom="$3"
  while IFS=: read -r fichier ligne texte; do
    fichier="${fichier#./}"
    [ "$fichier" = "$autorise" ] && continue
    # The same line without its comment still has the use.
    printf '%s\n' "${texte%%//*}" | grep -qE "$motif" || continue
    echo "src/$fichier:$ligne: uses $nom; go through src/$autorise" >&2
    echecs=1
  done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
             xargs -0 grep -nHE "$motif" || true)
}
verifier '\bQFileDialog\b' plateforme/selecteur_fichiers.cpp QFileDialog
verifier 'QDesktopServices[[:space:]]*::[[:space:]]*openUrl\b' services/utils/service_navigation_web.cpp \
  QDesktopServices::openUrl

if [ "$echecs" -ne 0 ]; then
  echo "platform facility check failed: a file bypasses a shared platform service (see scripts/verifier_facilites.sh)" >&2
  exit 1
fi
echo "platform facility check: file dialogs and URL opening each go through their one service"
