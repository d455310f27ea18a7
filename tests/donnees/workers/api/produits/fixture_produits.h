/*
 * Prepares a shop double that knows products, combinations and stock rows, and gives tests one
 * product worker talking to it. SetUp registers the resources, a test then fills them with rows
 * made by the static builders, and calls through worker() read or change them. The builders only
 * return a Ligne: nothing reaches the double until the test adds it, so fields can be replaced
 * before that.
 */
#pragma once
// What the product worker's tests share: the catalogue fixture with the product resources on
// the shop double, the worker, and builders of seeded products, combinations and stock rows.
#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/api/worker_produit_api.h"
#include "entites/lecture_valeurs.h"
#include "support/double_boutique_produits.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace tests {

class ProduitsApiTest : public CatalogueApiTest {
protected:
    void SetUp() override
    {
        // The resources are added on top of what the base fixture sets up, so a derived SetUp
        // calls this one before seeding products.
        CatalogueApiTest::SetUp();
        boutique.ajouterRessource(ressourceProduits());
        boutique.ajouterRessource(ressourceDeclinaisons());
        boutique.ajouterRessource(ressourceStocks());
    }

    // Built on the first call and kept, so the calls of a test share one worker and whatever state
    // it holds. GoogleTest makes a new fixture for each test, hence a new worker.
    WorkerProduitApi& worker()
    {
        if (!_worker)
            _worker = std::make_unique<WorkerProduitApi>(debug, serveur);
        return *_worker;
    }

    // A product as the shop lists it, with what a write requires.
    static Ligne produitDouble(qint64 id, const QString& nom, const QList<qint64>& declinaisons = {},
                               const QList<qint64>& categories = {2})
    {
        QVariantList liensDeclinaisons;
        for (const qint64 d : declinaisons)
            liensDeclinaisons.append(QVariant::fromValue(Ligne{{"id", d}}));
        QVariantList liensCategories;
        for (const qint64 c : categories)
            liensCategories.append(QVariant::fromValue(Ligne{{"id", c}}));
        Ligne associations{{"categories", liensCategories}};
        // A product without combinations has no such key at all, rather than an empty list.
        if (!liensDeclinaisons.isEmpty())
            associations.inserer("combinations", liensDeclinaisons);
        // The default category is the first one given, or 2 for an empty list: {5} gives 5, {}
        // gives 2.
        return Ligne{{"id", id},
                     {"id_category_default", categories.value(0, 2)},
                     {"price", "10.000000"},
                     {"active", "1"},
                     {"state", 1},
                     {"id_shop_default", 1},
                     {"visibility", "both"},
                     {"condition", "new"},
                     {"minimal_quantity", 1},
                     {"name", languesDouble({{1, nom}, {2, nom + " (2)"}})},
                     {"link_rewrite", languesDouble({{1, "produit-" + QString::number(id)}, {2, "produit-" + QString::number(id)}})},
                     {"associations", QVariant::fromValue(associations)}};
    }

    // Starts as a non-default combination; a test that wants the default one replaces default_on.
    // Unlike a product's combinations, the option values key is present even when the list is
    // empty.
    static Ligne declinaisonDouble(qint64 id, qint64 idProduit, const QList<qint64>& valeurs = {})
    {
        QVariantList liens;
        for (const qint64 v : valeurs)
            liens.append(QVariant::fromValue(Ligne{{"id", v}}));
        return Ligne{{"id", id},
                     {"id_product", idProduit},
                     {"reference", "REF-" + QString::number(id)},
                     {"price", "1.500000"},
                     {"weight", "0.250000"},
                     {"minimal_quantity", 1},
                     {"default_on", "0"},
                     {"associations", QVariant::fromValue(Ligne{{"product_option_values", liens}})}};
    }

    // An idDeclinaison of 0 makes the product's own row, any other value a combination's row. The
    // shop is 1 unless the test replaces id_shop.
    static Ligne stockDouble(qint64 id, qint64 idProduit, qint64 idDeclinaison, qint64 quantite,
                             const QString& location = QString())
    {
        return Ligne{{"id", id},
                     {"id_product", idProduit},
                     {"id_product_attribute", idDeclinaison},
                     {"id_shop", 1},
                     {"id_shop_group", 0},
                     {"quantity", quantite},
                     {"depends_on_stock", "0"},
                     {"out_of_stock", 2},
                     {"location", location}};
    }

private:
    std::unique_ptr<WorkerProduitApi> _worker;
};

} // namespace tests
