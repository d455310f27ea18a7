#pragma once
// The combinations grid's column vocabulary: the 22 keys in their default order, their
// titles, widths, alignment, the combination field each edits (the last part of its cell
// key), the four preset views and the stored default view ("declinaisons_vue_defaut",
// {"colonnes":[…]} in a fixed order); and the grid columns built from the page's column model,
// cell drawings left to the caller.
//
//     ModeleColonnesDeclinaisons modele = ModeleColonnesDeclinaisons::initial();
//     const auto colonnes = ColonnesDeclinaisons::construireColonnes(modele, estModeApi, habiller);
#include "presentation/widgets/grille/colonne_grille.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// How a column's cells look and react.
enum class GenreCelluleDeclinaison {
    identifiant,   // the id, drawn by the grid
    etoile,        // the default combination's star
    attributs,     // the labels, clickable
    texte,
    montant,       // two decimals and " €"
    nombre,        // the number as text
    montantFinal,  // the product's price plus the impact
    poidsFinal,    // the product's weight plus the impact, two decimals and " kg"
    interrupteur,  // the two-click switch
    date,          // "dd/MM/yyyy" or "-", clickable
};

struct DefinitionColonneDeclinaison {
    QString cle;
    QString cleTitre;      // translation key; "ID" and "★" are shown as they stand
    int largeur = 100;
    bool editee = false;   // edited in the grid
    GenreCelluleDeclinaison genre = GenreCelluleDeclinaison::texte;
    QString champ;         // the combination field of its cell key; empty for none
};

// The page's column model: the display order and the shown flags by key.
struct ModeleColonnesDeclinaisons {
    QStringList ordreColonnes;
    QHash<QString, bool> colonnesVisibles;

    // The 22 keys in default order, all shown.
    static ModeleColonnesDeclinaisons initial();
    // A fixed key always; another one when its flag is set.
    bool estAffichee(const QString& cle) const;
    // Each key shown exactly when fixed or listed; the order is untouched.
    void montrerSeulement(const QStringList& colonnes);
};

namespace ColonnesDeclinaisons {

inline const QString cleVueDefaut = QStringLiteral("declinaisons_vue_defaut");

// The 22 definitions in default order.
const QList<DefinitionColonneDeclinaison>& definitions();
// nullptr for a key that is not a column.
const DefinitionColonneDeclinaison* definition(const QString& cle);
QStringList ordreInitial();
// "id_declinaison", "default_on", "attributs": always shown.
bool estFixe(const QString& cle);
// The combination field of a column key ("price" → "prixAjout"); empty for none.
QString champDeCle(const QString& cle);

// The grid title, translated now.
QString titreColonne(const QString& cle);
// The name in lists (the organisation dialog): the title, but "Défaut" for the star; a key
// outside the table is its own name.
QString libelleColonne(const QString& cle);
Qt::Alignment alignement(const QString& cle);

// The four preset views in the menu's order, their menu texts and their columns (besides the
// fixed ones); empty for a value that is no view.
const QStringList& vues();
QString cleLibelleVue(const QString& vue);
QStringList colonnesDeVue(const QString& vue);

// The stored default view: the shown keys, without the fixed ones, in the storage order.
QByteArray jsonVueDefaut(const ModeleColonnesDeclinaisons& modele);
// The keys a stored view lists; none when it is not an object whose "colonnes" (absent: empty)
// is an array of texts.
std::optional<QStringList> lireVueDefaut(const QByteArray& json);

// The grid columns in the model's order. `habiller` gives each column its cell drawing, marks
// and sort key.
QList<ColonneGrille> construireColonnes(
    const ModeleColonnesDeclinaisons& modele, bool estModeApi,
    const std::function<OptionsColonne(const DefinitionColonneDeclinaison&, OptionsColonne)>& habiller = {});

} // namespace ColonnesDeclinaisons
