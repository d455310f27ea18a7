#pragma once
// Small steps the row importers of HelperImportEntites share across their files: texts of a
// row's languages, the shop's length cuts, the merge of an imported text over a stored one,
// the image entry kinds and the method that serves an operation.
#include "config/enumerations.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>

struct DonneesImportLigne;

namespace OutilsImportLignes {

// The text of a language's key; none when absent.
std::optional<QString> texteLangue(const Ligne& textes, const QString& cle);
// Its first `longueur` characters when longer.
std::optional<QString> couper(const std::optional<QString>& texte, qsizetype longueur);
QString couper(const QString& texte, qsizetype longueur);
// The imported text when present and not empty, else the stored one ("" when absent).
QString fusionner(const std::optional<QString>& importe, const std::optional<QString>& existant);
// At least one text present and not empty.
bool aDuTexte(std::initializer_list<std::optional<QString>> textes);
// An entry to download rather than a file path ("http://…", "https://…").
bool estAdresseImage(const QString& entree);
// The operation goes through the shop's API (api or apiSeul).
bool methodeParApi(TypeOperation operation);
// "import.image_echec" with the entry and the reason.
QString echecImage(const QString& url, const QString& erreur);
// The shops the dialog chose ("boutiques_ids"), or none.
std::optional<QList<qint64>> idsBoutiques(const DonneesImportLigne& ligne);

} // namespace OutilsImportLignes
