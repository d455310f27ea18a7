#include "entites/marque.h"

#include "entites/lecture_valeurs.h"
#include "entites/recherche_langue.h"

using rechercheLangue::texteLangueOuPremier;

MarqueLangue MarqueLangue::depuisMap(const Ligne& ligne)
{
    using namespace lecture;
    return MarqueLangue{
        .idMarque = colonneEntier(ligne, QStringLiteral("id_manufacturer"), 0),
        .idLangue = colonneEntier(ligne, QStringLiteral("id_lang"), 1),
        .description = colonneTexteOptionnel(ligne, QStringLiteral("description")),
        .descriptionCourte = colonneTexteOptionnel(ligne, QStringLiteral("short_description")),
        .metaTitre = colonneTexteOptionnel(ligne, QStringLiteral("meta_title")),
        .metaMotsCles = colonneTexteOptionnel(ligne, QStringLiteral("meta_keywords")),
        .metaDescription = colonneTexteOptionnel(ligne, QStringLiteral("meta_description")),
    };
}

QString MarqueLangue::toString() const
{
    return QStringLiteral("MarqueLangue(idMarque: %1, idLangue: %2, description: %3)")
        .arg(QString::number(idMarque), QString::number(idLangue), lecture::texteOuNull(description));
}

Marque Marque::copyWith(const Changements& c) const
{
    using lecture::remplacer;
    Marque r = *this;
    remplacer(r.idMarque, c.idMarque);
    remplacer(r.nom, c.nom);
    remplacer(r.description, c.description);
    remplacer(r.active, c.active);
    remplacer(r.dateCreation, c.dateCreation);
    remplacer(r.dateModification, c.dateModification);
    remplacer(r.langues, c.langues);
    remplacer(r.shopIds, c.shopIds);
    return r;
}

Marque Marque::depuisMap(const Ligne& ligne)
{
    using namespace lecture;
    return Marque{
        .idMarque = colonneEntier(ligne, QStringLiteral("id_manufacturer"), 0),
        .nom = colonneTexte(ligne, QStringLiteral("name")),
        .description = colonneTexteOptionnel(ligne, QStringLiteral("description")),
        .active = booleenShop(ligne.valeur(QStringLiteral("active")), false),
        .dateCreation = colonneDateOuMaintenant(ligne, QStringLiteral("date_add")),
        .dateModification = colonneDate(ligne, QStringLiteral("date_upd")),
        .langues = {},
        .shopIds = {},
    };
}

Ligne Marque::versMap() const
{
    using lecture::ecrire;
    return Ligne{
        {QStringLiteral("id_manufacturer"), idMarque},
        {QStringLiteral("name"), nom},
        {QStringLiteral("active"), ecrire(active)},
        {QStringLiteral("date_add"), dateCreation.versIso8601()},
        {QStringLiteral("date_upd"), ecrire(dateModification)},
    };
}

QString Marque::lireDescription(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::description).value_or(description.value_or(QString()));
}

QString Marque::lireDescriptionCourte(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::descriptionCourte).value_or(QString());
}

QString Marque::lireMetaTitre(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::metaTitre).value_or(QString());
}

QString Marque::lireMetaMotsCles(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::metaMotsCles).value_or(QString());
}

QString Marque::lireMetaDescription(qint64 idLangue) const
{
    return texteLangueOuPremier(langues, idLangue, &MarqueLangue::metaDescription).value_or(QString());
}

QString Marque::toString() const
{
    return QStringLiteral("Marque(id: %1, nom: %2, active: %3)")
        .arg(QString::number(idMarque), nom, lecture::texteBooleen(active));
}
