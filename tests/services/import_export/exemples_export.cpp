/*
 * Builds the sample entities that the export tests write out and compare with literal text. Their
 * ids tie them together: the combination belongs to product 7, the product's default category is
 * 3, and attribute value 11 sits in group 1. The group map is built from the sample group, which
 * itself holds the sample value, so a change to the value reaches both. Changing an id, a position
 * or a text here also means changing the expected strings in the tests.
 */
#include "exemples_export.h"

namespace tests {

Langue langueExport(qint64 id, const QString& iso)
{
    Langue l;
    l.idLangue = id;
    l.isoCode = iso;
    l.nom = iso;
    l.active = true;
    return l;
}

Produit produitExemple()
{
    Produit p;
    p.idProduit = 7;
    p.active = true;
    p.nom = QStringLiteral("Tasse");
    p.idCategorieDefaut = 3;
    // Exported with six decimals, as "12.500000".
    p.prix = 12.5;
    p.prixAchat = 4;
    p.reference = QStringLiteral("REF-\"7\"");
    p.stock = 12;
    p.poids = 0.25;
    // The comma inside "Bleu, nuit" must be escaped in the features column, which uses commas
    // between items: "Couleur:Bleu\, nuit:2".
    p.caracteristiques = {{1, QStringLiteral("Matière"), 4, QStringLiteral("Grès")},
                          {2, QStringLiteral("Couleur"), 5, QStringLiteral("Bleu, nuit")}};
    // The digits of an id become folders, so "42" gives img/p/4/2/42.jpg. "x9" is not a number and
    // adds no address to the expected column.
    p.idsImages = {QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("x9")};
    // French stays first: tests change langues[0] and expect to find the change in the columns of
    // language 1. The comma, line feed and quotes in the descriptions each force CSV quoting.
    for (const auto& [langue, nom, description] :
         QList<std::tuple<qint64, QString, QString>>{{1, QStringLiteral("Tasse"), QStringLiteral("Une tasse, en grès\nsolide")},
                                                     {2, QStringLiteral("Mug"), QStringLiteral("A \"sturdy\" mug")},
                                                     {3, QStringLiteral("Taza"), QStringLiteral("Una taza")}}) {
        ProduitLangue texte;
        texte.idProduit = 7;
        texte.idLangue = langue;
        texte.nom = nom;
        texte.description = description;
        texte.urlReecrite = nom.toLower();
        p.langues.append(texte);
    }
    return p;
}

DeclinaisonProduit declinaisonExemple()
{
    DeclinaisonProduit d;
    d.idDeclinaison = 70;
    d.idProduit = 7;
    d.reference = QStringLiteral("REF-7-M");
    d.prixAjout = 1.5;
    d.stock = 3;
    d.estParDefaut = true;
    // A one-digit month and day show the zero padding of the exported "2024-03-09".
    d.dateDisponibilite = DateHeure::local(2024, 3, 9);
    d.idsImages = {QStringLiteral("123")};
    // Ids 1 and 11 are found in groupesExemple(), which supplies the type and positions:
    // "Taille:radio:2" and "M:3".
    AttributProduit taille;
    taille.idAttribut = 11;
    taille.idGroupeAttribut = 1;
    taille.nomGroupeAttribut = QStringLiteral("Taille");
    taille.nomAttribut = QStringLiteral("M");
    // Group 404 is absent from that map, so the export falls back to "Motif:select:0" and
    // "Rayé:0".
    AttributProduit inconnu;
    inconnu.idAttribut = 99;
    inconnu.idGroupeAttribut = 404;
    inconnu.nomGroupeAttribut = QStringLiteral("Motif");
    inconnu.nomAttribut = QStringLiteral("Rayé");
    d.attributs = {taille, inconnu};
    return d;
}

QMap<qint64, GroupeAttribut> groupesExemple()
{
    GroupeAttribut g = groupeAttributExemple();
    // The key is the group's own id, which the attributes of a combination refer to.
    return {{g.idGroupeAttribut, g}};
}

Categorie categorieExemple()
{
    Categorie c;
    c.idCategorie = 3;
    c.idParent = 2;
    c.active = true;
    c.position = 4;
    for (const auto& [langue, nom] : QList<std::pair<qint64, QString>>{{1, QStringLiteral("Maison")},
                                                                      {2, QStringLiteral("Home")},
                                                                      {3, QStringLiteral("Casa")}}) {
        CategorieLang texte;
        texte.idCategorie = 3;
        texte.idLangue = langue;
        texte.nom = nom;
        // Filed under the language id, which the text also carries.
        c.traductions.inserer(langue, texte);
    }
    return c;
}

Marque marqueExemple()
{
    Marque m;
    m.idMarque = 5;
    // The comma needs quoting in CSV, and the "&" needs escaping in a workbook's XML.
    m.nom = QStringLiteral("Faïencerie, Frères & Cie");
    m.active = true;
    return m;
}

Fournisseur fournisseurExemple()
{
    Fournisseur f;
    f.idFournisseur = 2;
    f.nom = QStringLiteral("Argiles du Sud");
    f.active = false;
    Adresse a;
    a.address1 = QStringLiteral("3 rue des Potiers");
    a.city = QStringLiteral("Vallauris");
    // Held as text, since a number would lose the leading zero.
    a.postcode = QStringLiteral("06220");
    a.phone = QStringLiteral("+33 4 00 00 00 00");
    a.idCountry = 8;
    f.adresses = {a};
    return f;
}

GroupeAttribut groupeAttributExemple()
{
    GroupeAttribut g;
    g.idGroupeAttribut = 1;
    g.nomGroupe = QStringLiteral("Taille");
    g.nomPublicGroupe = QStringLiteral("Taille");
    g.typeGroupe = QStringLiteral("radio");
    g.positionGroupe = 2;
    // Each row starts with the group's id, then the language's; the group id repeats
    // idGroupeAttribut above.
    g.languesGroupe = {{1, 1, QStringLiteral("Taille"), QStringLiteral("Taille")},
                       {1, 2, QStringLiteral("Size"), QStringLiteral("Size")},
                       {1, 3, QStringLiteral("Talla"), QStringLiteral("Talla")}};
    ValeurAttribut m = valeurAttributExemple();
    g.valeurs = {m};
    return g;
}

ValeurAttribut valeurAttributExemple()
{
    ValeurAttribut v;
    v.idValeurAttribut = 11;
    v.idGroupe = 1;
    v.nom = QStringLiteral("M");
    v.position = 3;
    v.couleur = QStringLiteral("#112233");
    return v;
}

GroupeCaracteristique caracteristiqueExemple()
{
    GroupeCaracteristique g;
    g.idCaracteristique = 4;
    g.nomCaracteristique = QStringLiteral("Matière");
    g.position = 1;
    return g;
}

ValeurCaracteristique valeurCaracteristiqueExemple()
{
    ValeurCaracteristique v;
    // Feature 4 is the one caracteristiqueExemple() builds.
    v.idValeurCaracteristique = 9;
    v.idCaracteristique = 4;
    // In CSV the inner quotes are doubled and the whole field is quoted.
    v.valeur = QStringLiteral("Grès \"émaillé\"");
    v.estPersonnalisee = true;
    return v;
}

} // namespace tests
