/*
 * Converts rows of the local searches into hits, reading columns by name and keeping an absent
 * optional value distinct from an empty text or a zero.
 */
#include "presentation/widgets/recherche/resultat_recherche.h"

namespace {

std::optional<QString> texteOptionnelRecherche(const Ligne& ligne, const QString& cle)
{
    const QVariant valeur = ligne.valeur(cle);
    if (!valeur.isValid() || valeur.isNull())
        return std::nullopt;
    return valeur.toString();
}

std::optional<qint64> entierOptionnelRecherche(const Ligne& ligne, const QString& cle)
{
    const QVariant valeur = ligne.valeur(cle);
    bool ok = false;
    // The flag separates a real 0 from a failed conversion, which also returns 0: "12" gives 12,
    // "abc" gives nullopt.
    const qint64 entier = valeur.toLongLong(&ok);
    if (!valeur.isValid() || valeur.isNull() || !ok)
        return std::nullopt;
    return entier;
}

} // namespace

ResultatRecherche ResultatRecherche::fromMapProduit(const Ligne& ligne)
{
    // The id has no such check, so a value that does not convert becomes 0. Designated
    // initialisers must follow the order in which the struct declares its members.
    return {.type = TypeResultatRecherche::produit,
            .id = ligne.valeur(QStringLiteral("id_product")).toLongLong(),
            .nom = texteOptionnelRecherche(ligne, QStringLiteral("nom")).value_or(QString()),
            .reference = texteOptionnelRecherche(ligne, QStringLiteral("reference")),
            .idCategorieDefaut = entierOptionnelRecherche(ligne, QStringLiteral("id_category_default")),
            .nomCategorieDefaut = texteOptionnelRecherche(ligne, QStringLiteral("nom_categorie")),
            .idImage = entierOptionnelRecherche(ligne, QStringLiteral("id_image"))};
}

ResultatRecherche ResultatRecherche::fromMapCategorie(const Ligne& ligne)
{
    // The members left out keep their defaults, so a category's reference, default category and
    // image are all nullopt.
    return {.type = TypeResultatRecherche::categorie,
            .id = ligne.valeur(QStringLiteral("id_category")).toLongLong(),
            .nom = texteOptionnelRecherche(ligne, QStringLiteral("nom")).value_or(QString())};
}
