#pragma once
// One row of the import file prepared for the run: its place in the file, its cells as read,
// whether it updates an existing entity, and what its import gave.
#include "config/enumerations.h"
#include "services/utils/resultat_parsing_import.h"

#include <QString>
#include <optional>

struct LigneImport {
    int index = 0;                 // among the file's data rows, from 0 (shown as index + 1)
    LigneFichierImport donnees;
    StatutImportLigne statut = StatutImportLigne::enAttente;
    std::optional<QString> erreur;
    std::optional<QString> avertissement;
    bool estMiseAJour = false;
};
