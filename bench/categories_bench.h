#pragma once
// The categories of the category benchmarks: `nombre` of them over several levels, each with its
// texts in two languages.
#include "entites/categorie.h"

#include <QHash>
#include <QList>
#include <algorithm>

namespace bench {

// Root 1 (depth 0), 20 categories of depth 1 under it, then each new category under one of the
// first fifth made before it, so that several levels below the first fill.
inline QList<Categorie> categoriesBench(int nombre)
{
    QList<Categorie> categories;
    categories.reserve(nombre);
    QHash<qint64, qint64> profondeurs{{1, 0}};
    QHash<qint64, qint64> enfants;
    for (qint64 id = 1; id <= nombre; ++id) {
        Categorie c;
        c.idCategorie = id;
        if (id == 1) {
            c.idParent = 0;
        } else if (id <= 21) {
            c.idParent = 1;
        } else {
            c.idParent = 2 + (id * 7919) % std::max<qint64>(20, std::min<qint64>(id - 2, nombre / 5));
        }
        c.niveauProfondeur = profondeurs.value(c.idParent, 0) + (id == 1 ? 0 : 1);
        profondeurs.insert(id, c.niveauProfondeur);
        c.position = enfants[c.idParent]++;
        c.active = id % 9 != 0;
        c.nombreProduits = id % 130;
        c.estCategorieRacine = id == 2;
        c.shopIds = {1};
        for (qint64 langue : {1, 2}) {
            CategorieLang t;
            t.idCategorie = id;
            t.idLangue = langue;
            t.nom = QStringLiteral("Catégorie %1 (%2)").arg(id).arg(langue);
            t.description = QStringLiteral("<p>Description de la catégorie <b>%1</b></p>").arg(id);
            t.urlReecrite = QStringLiteral("categorie-%1").arg(id);
            if (id % 3)
                t.metaTitre = QStringLiteral("Titre %1").arg(id);
            if (id % 4)
                t.metaDescription = QStringLiteral("Meta description de la catégorie %1").arg(id);
            if (id % 5)
                t.metaMotsCles = QStringLiteral("mot%1, autre").arg(id);
            c.traductions.inserer(langue, t);
        }
        categories.append(std::move(c));
    }
    return categories;
}

} // namespace bench
