#!/usr/bin/env bash
# Checks that every #include "…" under src/ points down (or sideways) the order of folders:
# a file may include files of its own level or of a lower one, never of a higher one.
# Prints each offending include as file:line and exits 1; exits 0 when the layout holds.
# The order, bottom to top (docs/architecture.md says what each level holds):
#   0 config/ enumerations, exceptions, field length limits
#   1 plateforme/
#   2 config/constantes_interface (interface constants; dates read through the platform)
#   3 services/utils/ foundation: service_debug, helper_texte
#   4 entites/
#   5 donnees/workers/commun/ (what the web-service and database clients share)
#   6 donnees/workers/sqlite/, with services/utils/service_shop_tables (the local store's shop
#     link tables)
#   7 donnees/workers/api/, donnees/workers/mysql/ (both read and fill the local store's rows)
#   8 services/ (the rest)
#   9 presentation/
#  10 the wiring: config/injection_dependances.*, application.*
#  11 launcher/
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine/src"

niveau() {
  case "$1" in
    config/injection_dependances.* | application.*) echo 10 ;;
    launcher/*) echo 11 ;;
    config/constantes_interface.*) echo 2 ;;
    config/*) echo 0 ;;
    plateforme/*) echo 1 ;;
    services/utils/service_debug.* | services/utils/helper_texte.*) echo 3 ;;
    entites/*) echo 4 ;;
    donnees/workers/commun/*) echo 5 ;;
    donnees/workers/sqlite/* | services/utils/service_shop_tables.*) echo 6 ;;
    donnees/workers/api/* | donnees/workers/mysql/*) echo 7 ;;
    services/*) echo 8 ;;
    presentation/*) echo 9 ;;
    *) echo "?" ;;
  esac
}

echecs=0
inconnus=0
while IFS= read -r fichier; do
  fichier="${fichier#./}"
  source="$(niveau "$fichier")"
  if [ "$source" = "?" ]; then
    echo "$fichier: folder outside the declared order" >&2
    inconnus=1
    continue
  fi
  while IFS=: read -r ligne cible; do
    # Only the project's own headers (root-relative paths under src/).
    [ -f "$cible" ] || continue
    niveau_cible="$(niveau "$cible")"
    if [ "$niveau_cible" != "?" ] && [ "$niveau_cible" -gt "$source" ]; then
      echo "$fichier:$ligne: includes \"$cible\" (level $niveau_cible) from level $source" >&2
      echecs=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$fichier" |
             sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1:\2/')
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$echecs" -ne 0 ] || [ "$inconnus" -ne 0 ]; then
  echo "layout check failed: an include points up the order of folders (see scripts/verifier_couches.sh)" >&2
  exit 1
fi
echo "layout check: every include points down the order of folders"
