#pragma once
// The columns and rows of the brand and supplier grids: each kind's column definitions (title
// key, alignment, widths, editing, sorting, how the cell is drawn), its default order and
// widths, which fields carry a language, and the rows built from the entities for a display
// language. Pure functions, shared by the two pages and their benchmark.
//
//     const QList<LigneGrille> lignes = ColonnesMarquesFournisseurs::convertirMarquesEnRows(marques, 1);
#include "entites/fournisseur.h"
#include "entites/marque.h"
#include "entites/pays.h"
#include "presentation/widgets/grille/ligne_grille.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

enum class GenreCatalogue { marques, fournisseurs };

// How a column's cells are drawn.
enum class DessinColonne { id, logo, nom, description, petitTexte, actif, date, boutiques, pays, texteCentre };

struct DefinitionColonneCatalogue {
    QString champ;
    const char* cleTitre;
    bool centree;
    int largeurMinimale;
    int largeur;
    bool editable;
    bool triable;
    DessinColonne dessin;
};

namespace ColonnesMarquesFournisseurs {

const QList<DefinitionColonneCatalogue>& definitions(GenreCatalogue genre);
// Nullptr for a field the kind has no column for.
const DefinitionColonneCatalogue* definition(GenreCatalogue genre, const QString& champ);
QStringList ordreParDefaut(GenreCatalogue genre);
QHash<QString, int> largeursParDefaut(GenreCatalogue genre);
// Every column shown.
QHash<QString, bool> visibiliteParDefaut(GenreCatalogue genre);
// The translated title; a field without column comes back unchanged.
QString obtenirNomColonne(GenreCatalogue genre, const QString& champ);
// The fields whose change carries the selected language.
bool estChampLangue(GenreCatalogue genre, const QString& champ);

// "2025-03-14 10:22:33.123": the date's standard form.
QString texteDate(const DateHeure& date);

QList<LigneGrille> convertirMarquesEnRows(const QList<Marque>& marques, qint64 idLangue);
// `pays`: the country names of the "pays" cells; "" for a country not among them.
QList<LigneGrille> convertirFournisseursEnRows(const QList<Fournisseur>& fournisseurs, qint64 idLangue,
                                               const QList<Pays>& pays);

} // namespace ColonnesMarquesFournisseurs
