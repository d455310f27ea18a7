#pragma once
// One hit of the global search: a product or a category of the local store.
#include "config/enumerations.h"
#include "plateforme/map_ordonnee.h"

#include <QString>
#include <QtGlobal>
#include <optional>

struct ResultatRecherche {
    TypeResultatRecherche type = TypeResultatRecherche::produit;
    qint64 id = 0;
    QString nom;
    std::optional<QString> reference;
    std::optional<qint64> idCategorieDefaut;
    std::optional<QString> nomCategorieDefaut;
    std::optional<qint64> idImage;

    // From a row of the local product search (id_product, nom, reference, id_category_default,
    // nom_categorie, id_image); a missing name becomes an empty text.
    static ResultatRecherche fromMapProduit(const Ligne& ligne);
    // From a row of the local category search (id_category, nom).
    static ResultatRecherche fromMapCategorie(const Ligne& ligne);

    friend bool operator==(const ResultatRecherche&, const ResultatRecherche&) = default;
};
