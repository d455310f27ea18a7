#pragma once
// One import file read: its headers in file order and its data rows as header → text maps.
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>
#include <QStringList>

// A data row of the file, keyed by the headers in their file order; a missing cell reads "".
using LigneFichierImport = MapOrdonnee<QString, QString>;

struct ResultatParsingImport {
    QStringList colonnes;        // trimmed, numbered when repeated
    QList<LigneFichierImport> lignes;
    QString nomFichier;
    QString format;              // "csv" or "xlsx" (also for a legacy .xls)
    qsizetype nombreLignes = 0;
    QString dossier;             // the folder holding the file
};
