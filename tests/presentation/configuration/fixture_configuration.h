/*
 * Extends the general services fixture with what the settings need. SetUp() first completes the
 * data of the shop double, then builds the services on a single local database and registers them
 * in the locator, where the screens and state holders find them. The tests reach the same
 * configuration service through a field, so what they load is what the screen sees. Derived
 * fixtures must call this SetUp() before adding their own services and this TearDown() after
 * destroying their widgets.
 */
#pragma once
// The settings against real peers: the configuration manager and local store in a temporary
// folder, the shop double (three languages, two tax groups of which one has no rate, image
// types, three active shops, countries, supplier addresses) behind a current web-service
// profile, the suite's MariaDB database, and the services the settings state holder asks.
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_pays_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "presentation/blocs/configuration_bloc.h"
#include "services/data_management/fixture_services.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_configuration.h"
#include "services/data_management/service_pays.h"

namespace tests {

class ConfigurationTest : public ServicesTest {
protected:
    void SetUp() override
    {
        // Creates env and the double that the lines below modify, so it has to come first.
        ServicesTest::SetUp();
        // Shop 2 is made active so that, with shop 3 added just below, the tests can count on
        // three active shops with ids 1 to 3.
        boutique.modifierChamp(QStringLiteral("shops"), 2, QStringLiteral("active"), QStringLiteral("1"));
        boutique.ajouterElement(QStringLiteral("shops"),
                                Ligne{{QStringLiteral("id"), 3}, {QStringLiteral("id_shop_group"), 1},
                                      {QStringLiteral("id_category"), 2}, {QStringLiteral("active"), QStringLiteral("1")},
                                      {QStringLiteral("deleted"), QStringLiteral("0")},
                                      {QStringLiteral("name"), QStringLiteral("Atelier")},
                                      {QStringLiteral("theme_name"), QStringLiteral("classic")}});
        // Third language of the double. Tests rely on both the count of 3 and the id: choosing the
        // third row must give language 3.
        boutique.ajouterElement(QStringLiteral("languages"),
                                Ligne{{QStringLiteral("id"), 3}, {QStringLiteral("name"), QStringLiteral("Español (Spanish)")},
                                      {QStringLiteral("iso_code"), QStringLiteral("es")},
                                      {QStringLiteral("locale"), QStringLiteral("es-ES")},
                                      {QStringLiteral("language_code"), QStringLiteral("es")},
                                      {QStringLiteral("active"), QStringLiteral("1")}, {QStringLiteral("is_rtl"), QStringLiteral("0")},
                                      {QStringLiteral("date_format_lite"), QStringLiteral("d/m/Y")},
                                      {QStringLiteral("date_format_full"), QStringLiteral("d/m/Y H:i:s")}});
        // The resource has to exist in the double before an address can be added to it.
        boutique.ajouterRessource(ressourceAdresses());
        // Tied to supplier 1 by id_supplier and to country 8 by id_country, and not marked as
        // deleted.
        boutique.ajouterElement(QStringLiteral("addresses"),
                                Ligne{{QStringLiteral("id"), 5}, {QStringLiteral("id_supplier"), 1},
                                      {QStringLiteral("id_country"), 8}, {QStringLiteral("alias"), QStringLiteral("Entrepôt")},
                                      {QStringLiteral("lastname"), QStringLiteral("Durand")},
                                      {QStringLiteral("firstname"), QStringLiteral("Lise")},
                                      {QStringLiteral("address1"), QStringLiteral("3 rue des Tilleuls")},
                                      {QStringLiteral("postcode"), QStringLiteral("69001")},
                                      {QStringLiteral("city"), QStringLiteral("Lyon")}, {QStringLiteral("deleted"), QStringLiteral("0")},
                                      {QStringLiteral("date_add"), QStringLiteral("2024-03-04 09:10:11")},
                                      {QStringLiteral("date_upd"), QStringLiteral("2024-03-05 12:13:14")}});
        // Every worker below shares this one database, so what a test saves through a worker of
        // its own is read by the services too.
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        // Kept in the field and registered as the same object, not as a second instance.
        service = std::make_shared<ServiceConfiguration>(env.debug, std::make_shared<WorkerLangueSqlite>(base),
                                                         std::make_shared<WorkerImageTypeSqlite>(base),
                                                         std::make_shared<WorkerTaxeSqlite>(base),
                                                         std::make_shared<WorkerBoutiqueSqlite>(base));
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<ServiceConfiguration>(service);
        localisateur.enregistrerSingleton<ServicePays>(
            std::make_shared<ServicePays>(env.debug, std::make_shared<WorkerPaysSqlite>(base)));
        localisateur.enregistrerSingleton<ServiceAdresses>(
            std::make_shared<ServiceAdresses>(env.debug, std::make_shared<WorkerAdresseSqlite>(base)));
        // A factory and not a single object: each call of the lambda builds a new state holder, so
        // one screen's state is not carried into the next.
        localisateur.enregistrerFabrique<ConfigurationBloc>([] { return std::make_shared<ConfigurationBloc>(); });
    }

    void TearDown() override
    {
        // Gives up the fixture's own reference before the base takes down the environment the
        // service was built on.
        service.reset();
        ServicesTest::TearDown();
    }

    // The paths of the configuration reads the double received, in order.
    QStringList lecturesConfiguration() const
    {
        // Reads are matched by the start of their path, so an address with an id or parameters
        // after the family name still counts. Requests outside these four families are ignored.
        static const QStringList familles{QStringLiteral("/api/languages"), QStringLiteral("/api/image_types"),
                                          QStringLiteral("/api/tax_rule_groups"), QStringLiteral("/api/shops")};
        // A family is added only when it differs from the last one noted. Reads of languages,
        // languages, shops, languages therefore give languages, shops, languages: the order is
        // kept and only repeats in a row are merged.
        QStringList chemins;
        for (const RequeteRecue& r : boutique.requetes())
            for (const QString& f : familles)
                if (r.chemin.startsWith(f) && (chemins.isEmpty() || chemins.last() != f))
                    chemins.append(f);
        return chemins;
    }

    // Shared with the locator. Tests use it to load data directly, for example the languages a
    // connection would have read before the page opens.
    std::shared_ptr<ServiceConfiguration> service;
};

} // namespace tests
