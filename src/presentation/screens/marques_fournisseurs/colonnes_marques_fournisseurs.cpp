/*
 * Describes the grid columns of brands and suppliers and turns both kinds of entity into grid
 * rows. One static table per kind is the source for the default order, widths, visibility and
 * titles. The row converters fill cells under the same field names, so a field name ties a column
 * to its cell and has to be spelled alike in the table, in the converter's name list and in its
 * insert call. Text that depends on the language is resolved while the rows are built, so rows
 * hold one language and have to be built again for another.
 */
#include "presentation/screens/marques_fournisseurs/colonnes_marques_fournisseurs.h"

#include "plateforme/traductions.h"

namespace {

using D = DessinColonne;

// Gives the ids in list order, without spaces or sorting: 3, 1, 7 becomes "3,1,7", and an empty
// list gives an empty text.
QString joindreIds(const QList<qint64>& ids)
{
    QStringList textes;
    textes.reserve(ids.size());
    for (const qint64 id : ids)
        textes.append(QString::number(id));
    return textes.join(QLatin1Char(','));
}

} // namespace

namespace ColonnesMarquesFournisseurs {

// The returned reference points to a function-local static, so it stays valid while the program
// runs and callers may keep pointers into it. Both tables are built on the first call, whichever
// kind is asked for.
const QList<DefinitionColonneCatalogue>& definitions(GenreCatalogue genre)
{
    // Entry order matters, since ordreParDefaut copies it as it stands. Values are matched to
    // members by position, so two swapped flags or two swapped numbers would still compile. Titles
    // are kept as translation keys, not as translated text.
    static const QList<DefinitionColonneCatalogue> marques{
        {QStringLiteral("id"), "commun.colonnes.id", true, 60, 100, false, true, D::id},
        {QStringLiteral("logo"), "commun.colonnes.logo", true, 80, 100, false, true, D::logo},
        {QStringLiteral("name"), "commun.colonnes.nom", false, 150, 150, true, true, D::nom},
        {QStringLiteral("description"), "commun.colonnes.description", false, 200, 220, true, true, D::description},
        {QStringLiteral("descriptionCourte"), "commun.colonnes.description_courte", false, 150, 220, true, true, D::petitTexte},
        {QStringLiteral("metaTitre"), "commun.colonnes.meta_titre", false, 150, 200, true, true, D::petitTexte},
        {QStringLiteral("metaMotsCles"), "commun.colonnes.meta_mots_cles", false, 150, 200, true, true, D::petitTexte},
        {QStringLiteral("metaDescription"), "commun.colonnes.meta_description", false, 200, 200, true, true, D::petitTexte},
        {QStringLiteral("active"), "commun.actif", true, 80, 120, false, true, D::actif},
        {QStringLiteral("dateCreation"), "commun.colonnes.date_add", true, 120, 220, false, true, D::date},
        {QStringLiteral("dateModification"), "commun.colonnes.date_modification", true, 120, 220, false, true, D::date},
        {QStringLiteral("boutiques"), "commun.colonnes.boutiques", true, 100, 120, false, false, D::boutiques},
    };
    // Differs from the brands: there is no logo or short description, contact and address columns
    // are added, and some shared fields have other widths, such as 170 instead of 150 for the last
    // number of "name".
    static const QList<DefinitionColonneCatalogue> fournisseurs{
        {QStringLiteral("id"), "commun.colonnes.id", true, 60, 100, false, true, D::id},
        {QStringLiteral("name"), "commun.colonnes.nom", false, 100, 170, true, true, D::nom},
        {QStringLiteral("description"), "commun.colonnes.description", false, 150, 200, true, true, D::description},
        {QStringLiteral("telephone"), "commun.colonnes.telephone", true, 100, 130, true, true, D::texteCentre},
        {QStringLiteral("adresse"), "commun.adresse", false, 150, 200, true, true, D::nom},
        {QStringLiteral("ville"), "commun.colonnes.ville", true, 100, 120, true, true, D::texteCentre},
        {QStringLiteral("codePostal"), "commun.colonnes.code_postal", true, 80, 100, true, true, D::texteCentre},
        {QStringLiteral("pays"), "fournisseurs.colonne_pays", true, 100, 120, true, true, D::pays},
        {QStringLiteral("metaTitre"), "commun.colonnes.meta_titre", false, 150, 200, true, true, D::petitTexte},
        {QStringLiteral("metaMotsCles"), "commun.colonnes.meta_mots_cles", false, 150, 200, true, true, D::petitTexte},
        {QStringLiteral("metaDescription"), "commun.colonnes.meta_description", false, 150, 200, true, true, D::petitTexte},
        {QStringLiteral("active"), "commun.actif", true, 70, 130, false, true, D::actif},
        {QStringLiteral("dateCreation"), "commun.colonnes.date_add", true, 120, 220, false, true, D::date},
        {QStringLiteral("dateModification"), "commun.colonnes.date_modification", true, 120, 220, false, true, D::date},
        {QStringLiteral("boutiques"), "commun.colonnes.boutiques", true, 100, 120, false, false, D::boutiques},
    };
    // Any kind other than marques gets the supplier table, so a new value in the enumeration would
    // need its own branch here.
    return genre == GenreCatalogue::marques ? marques : fournisseurs;
}

// Searches the table of that kind from the start and compares names exactly, case included. Gives
// null for an unknown field, such as "logo" asked for suppliers, so callers have to test the
// result.
const DefinitionColonneCatalogue* definition(GenreCatalogue genre, const QString& champ)
{
    // The loop variable has to stay a reference: the address returned below is that of the table's
    // own entry, while a copy would be gone once the function returns.
    for (const DefinitionColonneCatalogue& d : definitions(genre)) {
        if (d.champ == champ)
            return &d;
    }
    return nullptr;
}

// The table's own sequence, so moving an entry there changes the default display order.
QStringList ordreParDefaut(GenreCatalogue genre)
{
    QStringList ordre;
    for (const DefinitionColonneCatalogue& d : definitions(genre))
        ordre.append(d.champ);
    return ordre;
}

QHash<QString, int> largeursParDefaut(GenreCatalogue genre)
{
    QHash<QString, int> largeurs;
    for (const DefinitionColonneCatalogue& d : definitions(genre))
        largeurs.insert(d.champ, d.largeur);
    return largeurs;
}

// Every column of the table starts visible; the hash has an entry for each one, so a lookup by a
// known field finds an explicit value.
QHash<QString, bool> visibiliteParDefaut(GenreCatalogue genre)
{
    QHash<QString, bool> visibles;
    for (const DefinitionColonneCatalogue& d : definitions(genre))
        visibles.insert(d.champ, true);
    return visibles;
}

// The key is translated at each call, so the title is not frozen when the static table is built. A
// field without a definition comes back unchanged as its own title.
QString obtenirNomColonne(GenreCatalogue genre, const QString& champ)
{
    const DefinitionColonneCatalogue* d = definition(genre, champ);
    return d ? traduire(QString::fromLatin1(d->cleTitre)) : champ;
}

// These are the fields the converters below read with idLangue, and the two have to stay in step.
// "descriptionCourte" gives true for brands and false for suppliers; "name" gives false for both.
bool estChampLangue(GenreCatalogue genre, const QString& champ)
{
    static const QStringList marques{QStringLiteral("description"), QStringLiteral("descriptionCourte"),
                                     QStringLiteral("metaTitre"), QStringLiteral("metaMotsCles"),
                                     QStringLiteral("metaDescription")};
    static const QStringList fournisseurs{QStringLiteral("description"), QStringLiteral("metaTitre"),
                                          QStringLiteral("metaDescription"), QStringLiteral("metaMotsCles")};
    return (genre == GenreCatalogue::marques ? marques : fournisseurs).contains(champ);
}

// Zero padding gives each part a fixed width, so for four-digit years sorting the texts also sorts
// the dates. 5 March 2024 at 7:08:09 and 45 ms gives "2024-03-05 07:08:09.045".
QString texteDate(const DateHeure& date)
{
    // Each arg call fills the lowest-numbered marker still left, so the calls have to keep the
    // order of the markers.
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(date.annee(), 4, 10, QLatin1Char('0'))
        .arg(date.mois(), 2, 10, QLatin1Char('0'))
        .arg(date.jour(), 2, 10, QLatin1Char('0'))
        .arg(date.heure(), 2, 10, QLatin1Char('0'))
        .arg(date.minute(), 2, 10, QLatin1Char('0'))
        .arg(date.seconde(), 2, 10, QLatin1Char('0'))
        .arg(date.milliseconde(), 3, 10, QLatin1Char('0'));
}

QList<LigneGrille> convertirMarquesEnRows(const QList<Marque>& marques, qint64 idLangue)
{
    // The rows of one build share their field names.
    const auto champs = ChampsLigne::creer({
        QStringLiteral("id"), QStringLiteral("logo"), QStringLiteral("name"), QStringLiteral("description"),
        QStringLiteral("descriptionCourte"), QStringLiteral("metaTitre"), QStringLiteral("metaMotsCles"),
        QStringLiteral("metaDescription"), QStringLiteral("active"), QStringLiteral("dateCreation"),
        QStringLiteral("dateModification"), QStringLiteral("boutiques")});
    QList<LigneGrille> lignes;
    lignes.reserve(marques.size());
    for (const Marque& m : marques) {
        LigneGrille ligne(champs);
        ligne.insert(QStringLiteral("id"), m.idMarque);
        // The logo cell carries the brand's id, not an image or a path.
        ligne.insert(QStringLiteral("logo"), m.idMarque);
        ligne.insert(QStringLiteral("name"), m.nom);
        ligne.insert(QStringLiteral("description"), m.lireDescription(idLangue));
        ligne.insert(QStringLiteral("descriptionCourte"), m.lireDescriptionCourte(idLangue));
        ligne.insert(QStringLiteral("metaTitre"), m.lireMetaTitre(idLangue));
        ligne.insert(QStringLiteral("metaMotsCles"), m.lireMetaMotsCles(idLangue));
        ligne.insert(QStringLiteral("metaDescription"), m.lireMetaDescription(idLangue));
        ligne.insert(QStringLiteral("active"), m.active);
        ligne.insert(QStringLiteral("dateCreation"), texteDate(m.dateCreation));
        // The modification date is optional and is read only when present; otherwise the cell
        // holds an empty text.
        ligne.insert(QStringLiteral("dateModification"), m.dateModification ? texteDate(*m.dateModification) : QString());
        ligne.insert(QStringLiteral("boutiques"), joindreIds(m.shopIds));
        lignes.append(std::move(ligne));
    }
    return lignes;
}

QList<LigneGrille> convertirFournisseursEnRows(const QList<Fournisseur>& fournisseurs, qint64 idLangue,
                                               const QList<Pays>& pays)
{
    // Built once, so each supplier needs only a hash lookup. Since insert replaces an existing
    // value, the list is walked backwards: with id 8 named "A" and later "B", "B" is written first
    // and "A" then replaces it.
    QHash<qint64, QString> nomsPays;
    // The first country of an id gives its name.
    for (auto it = pays.crbegin(); it != pays.crend(); ++it)
        nomsPays.insert(it->idPays, it->nom);
    // The rows of one build share their field names.
    const auto champs = ChampsLigne::creer({
        QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("description"),
        QStringLiteral("telephone"), QStringLiteral("adresse"), QStringLiteral("ville"),
        QStringLiteral("codePostal"), QStringLiteral("pays"), QStringLiteral("metaTitre"),
        QStringLiteral("metaMotsCles"), QStringLiteral("metaDescription"), QStringLiteral("active"),
        QStringLiteral("dateCreation"), QStringLiteral("dateModification"), QStringLiteral("boutiques")});
    QList<LigneGrille> lignes;
    lignes.reserve(fournisseurs.size());
    for (const Fournisseur& f : fournisseurs) {
        LigneGrille ligne(champs);
        ligne.insert(QStringLiteral("id"), f.idFournisseur);
        ligne.insert(QStringLiteral("name"), f.nom);
        ligne.insert(QStringLiteral("description"), f.lireDescription(idLangue));
        // This and the next three contact fields are optional; a missing one becomes an empty
        // text, so the cell is still filled.
        ligne.insert(QStringLiteral("telephone"), f.telephone().value_or(QString()));
        ligne.insert(QStringLiteral("adresse"), f.adresse().value_or(QString()));
        ligne.insert(QStringLiteral("ville"), f.ville().value_or(QString()));
        ligne.insert(QStringLiteral("codePostal"), f.codePostal().value_or(QString()));
        const std::optional<Adresse> principale = f.lireAdressePrincipale();
        // Two cases end in an empty cell: a supplier without a main address, and a country id not
        // found in the given list, for which the hash returns a default text.
        ligne.insert(QStringLiteral("pays"), principale ? nomsPays.value(principale->idCountry) : QString());
        ligne.insert(QStringLiteral("metaTitre"), f.lireMetaTitre(idLangue));
        ligne.insert(QStringLiteral("metaMotsCles"), f.lireMetaMotsCles(idLangue));
        ligne.insert(QStringLiteral("metaDescription"), f.lireMetaDescription(idLangue));
        ligne.insert(QStringLiteral("active"), f.active);
        ligne.insert(QStringLiteral("dateCreation"), texteDate(f.dateCreation));
        ligne.insert(QStringLiteral("dateModification"), f.dateModification ? texteDate(*f.dateModification) : QString());
        ligne.insert(QStringLiteral("boutiques"), joindreIds(f.shopIds));
        // The row is moved into the list, so nothing may read it after this point; the next turn
        // of the loop makes a new one.
        lignes.append(std::move(ligne));
    }
    return lignes;
}

} // namespace ColonnesMarquesFournisseurs
