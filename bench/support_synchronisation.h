#pragma once
// What the benchmarks of the catalogue synchronisation share: the shop double's catalogue and the
// application's services around a fresh local database, the double as the current server.
#include "support_bench.h"

#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_shop_tables.h"
#include "services/utils/service_test_connexion.h"
#include "support/double_en_fil.h"
#include "support/double_boutique.h"
#include "support/double_boutique_catalogue.h"
#include "support/double_boutique_produits.h"
#include "services/core/contexte_serveur_api_services.h"
#include "services/core/travaux_connexion_serveur.h"


namespace bench {

// A language field as the shop lists it: [{"id": 1, "value": "…"}, …].
inline QVariantList languesSynchronisation(const QList<QPair<qint64, QString>>& textes)
{
    QVariantList liste;
    for (const auto& [id, texte] : textes)
        liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), id}, {QStringLiteral("value"), texte}}));
    return liste;
}

// The double's catalogue: products with two combinations each, their stock rows. A long text,
// when given, is the products' long description in both languages (each product its own copy).
inline void remplirDoubleSynchronisation(tests::DoubleBoutique& boutique, int nombre, const QString& texteLong = QString())
{
    boutique.ajouterElement(QStringLiteral("categories"), Ligne{{"id", 2}});
    qint64 idStock = 0;
    for (qint64 id = 1; id <= nombre; ++id) {
        const QVariantList declinaisons{QVariant::fromValue(Ligne{{"id", id * 10 + 1}}),
                                        QVariant::fromValue(Ligne{{"id", id * 10 + 2}})};
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}},
                                 {"combinations", declinaisons}};
        const QString nom = QStringLiteral("Produit %1").arg(id);
        boutique.ajouterElement(
            QStringLiteral("products"),
            Ligne{{"id", id}, {"id_category_default", 2}, {"price", QStringLiteral("%1.500000").arg(10 + id % 90)},
                  {"wholesale_price", "4.000000"}, {"active", "1"}, {"state", 1}, {"id_shop_default", 1},
                  {"visibility", "both"}, {"condition", "new"}, {"minimal_quantity", 1},
                  {"reference", QStringLiteral("REF-%1").arg(id)}, {"ean13", QStringLiteral("370000%1").arg(id, 7, 10, QLatin1Char('0'))},
                  {"name", languesSynchronisation({{1, nom}, {2, nom + " (en)"}})},
                  {"link_rewrite", languesSynchronisation({{1, "produit-" + QString::number(id)}})},
                  {"description_short", languesSynchronisation({{1, "<p>Une description courte.</p>"},
                                                              {2, "<p>A short description.</p>"}})},
                  {"description",
                   texteLong.isEmpty()
                       ? languesSynchronisation({{1, "<p>Une longue description du produit, avec plusieurs "
                                                     "phrases qui tiennent la place d'un vrai texte.</p>"},
                                                 {2, "<p>A long description of the product.</p>"}})
                       : languesSynchronisation({{1, QString::number(id) + texteLong}, {2, texteLong + QString::number(id)}})},
                  {"associations", QVariant::fromValue(associations)}});
        for (qint64 n : {1, 2}) {
            const qint64 idDeclinaison = id * 10 + n;
            boutique.ajouterElement(
                QStringLiteral("combinations"),
                Ligne{{"id", idDeclinaison}, {"id_product", id}, {"reference", QStringLiteral("REF-%1-%2").arg(id).arg(n)},
                      {"price", "1.500000"}, {"minimal_quantity", 1}, {"default_on", n == 1 ? "1" : "0"},
                      {"associations", QVariant::fromValue(Ligne{{"product_option_values",
                                                                  QVariantList{QVariant::fromValue(Ligne{{"id", n}})}}})}});
            boutique.ajouterElement(QStringLiteral("stock_availables"),
                                    Ligne{{"id", ++idStock}, {"id_product", id}, {"id_product_attribute", idDeclinaison},
                                          {"id_shop", 1}, {"id_shop_group", 0}, {"quantity", (id + n) % 40},
                                          {"depends_on_stock", "0"}, {"out_of_stock", 2}, {"location", ""}});
        }
    }
}

// The application's services on a fresh local database, with the double as the current,
// connected server, every operation through the web service and the products mode full.
// The application set-up every benchmark shares, with the product service, every operation
// through the web service in the full retrieval mode.
struct Application : ApplicationBench {
    std::shared_ptr<ServiceProduits> service;

    explicit Application(Serveur serveur)
    {
        // Reads lay the values still waiting in the journal over the rows they save.
        LocalisateurServices::instance().enregistrerSingleton<WorkerJournalSqlite>(
            std::make_shared<WorkerJournalSqlite>(base.base));
        service = std::make_shared<ServiceProduits>(base.debug, produits);
        connecter(std::move(serveur));
        attendre(methodes->definirModeRecuperationGlobal(ModeRecuperationDonnees::full));
    }
};

} // namespace bench
