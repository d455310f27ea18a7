// The two registration phases: what the first one registers and how, and the second one's
// dependence on the open local database.
#include "support/port_ferme.h"
#include "config/exceptions.h"
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/journal_console.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/serveur_bloc.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_clients.h"
#include "services/data_management/service_commandes.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_navigation_web.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"
#include "services/utils/service_test_connexion.h"
#include "support/attente.h"

#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Empty types that only these tests register, so that a kind of registration can be tried without
// touching a service of the program.
struct ServiceEssai {};
struct BlocEssai {};
// Stands for a service built on the open database: its factory asks the worker for the connection
// and so fails as long as there is none.
struct ServiceSurBase {
    std::shared_ptr<BaseSqlite> base;
};

// Leaves each test after the first phase with the database closed. The tests that need the second
// phase open the database themselves, which lets them check both sides of that step.
class InjectionDependancesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalisateurServices::instance().reinitialiser();
        tests::attendre(configurerInjectionDependances());
    }
    void TearDown() override { LocalisateurServices::instance().reinitialiser(); }

    // Asks for T and turns the exception into its text. An empty string means that the instance
    // was handed out, so comparing with an expected message also fails when no error came.
    template <typename T>
    static QString erreurObtention()
    {
        try {
            obtenirInstance<T>();
        } catch (const std::exception& erreur) {
            return texteErreur(erreur);
        }
        return {};
    }
};

TEST_F(InjectionDependancesTest, LesSingletonsDeLaPremierePhaseRendentToujoursLaMemeInstance)
{
    // Converting to shared_ptr<void> lets one table hold services of unrelated types, and two
    // pointers to the same object still compare equal.
    struct Cas {
        const char* type;
        std::function<std::shared_ptr<void>()> obtenir;
    };
    // These are all asked for while the database is closed, so none of them may need it to be
    // built.
    const std::vector<Cas> cas = {
        {"JournalConsole", [] { return obtenirInstance<JournalConsole>(); }},
        {"QSettings", [] { return obtenirInstance<QSettings>(); }},
        {"ServiceDebug", [] { return obtenirInstance<ServiceDebug>(); }},
        {"ServiceNavigationWeb", [] { return obtenirInstance<ServiceNavigationWeb>(); }},
        {"ServiceShopTables", [] { return obtenirInstance<ServiceShopTables>(); }},
        {"ServiceTestConnexion", [] { return obtenirInstance<ServiceTestConnexion>(); }},
        {"WorkerSqlite", [] { return obtenirInstance<WorkerSqlite>(); }},
        {"GestionnaireConnexionMysql", [] { return obtenirInstance<GestionnaireConnexionMysql>(); }},
        {"GestionnaireServeurs", [] { return obtenirInstance<GestionnaireServeurs>(); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.type);
        // Held during the second request: without it, an instance destroyed in between could leave
        // its address to a new one and make the two look equal.
        const auto premiere = c.obtenir();
        ASSERT_NE(premiere, nullptr);
        EXPECT_EQ(c.obtenir(), premiere);
    }
}

TEST_F(InjectionDependancesTest, UneFabriqueDonneUneNouvelleInstanceAChaqueDemande)
{
    LocalisateurServices::instance().enregistrerFabrique<BlocEssai>([] { return std::make_shared<BlocEssai>(); });
    // Both temporaries live until the comparison ends, so the second object cannot be given the
    // address of the first.
    EXPECT_NE(obtenirInstance<BlocEssai>(), obtenirInstance<BlocEssai>());
    // The server state holder is registered as one: the root view keeps the one it asked for.
    const auto serveurBloc = obtenirInstance<ServeurBloc>();
    ASSERT_NE(serveurBloc, nullptr);
    EXPECT_NE(obtenirInstance<ServeurBloc>(), serveurBloc);
}

TEST_F(InjectionDependancesTest, UneReservationEchoueEnNommantLeService)
{
    // The name differs from the type on purpose: the message must use the name given at
    // registration, not one derived from the type.
    LocalisateurServices::instance().enregistrerReservation<ServiceEssai>(QStringLiteral("ServiceCommandes"));
    // Asked twice, since a first failure must leave the placeholder in place and give the same
    // text again.
    for (int demande = 0; demande < 2; ++demande) {
        const QString texte = erreurObtention<ServiceEssai>();
        EXPECT_EQ(texte, traduire(QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd"),
                                  {{QStringLiteral("service"), QStringLiteral("ServiceCommandes")}}));
        // Both sides of the comparison above come from traduire(), so they would also agree on a
        // text that had lost its parameter. This check requires the name itself to be there.
        EXPECT_TRUE(texte.contains(QStringLiteral("ServiceCommandes"))) << texte.toStdString();
    }
}

// A construction built on the open database fails while none is open, stores nothing, and
// succeeds when asked again once the database is open; the second phase behaves alike.
TEST_F(InjectionDependancesTest, LesConstructionsSurLaBaseAttendentSonOuverture)
{
    // Registering succeeds although the database is closed, because the factory runs only on
    // request. The exception thrown by database() then comes out through obtenirInstance().
    LocalisateurServices::instance().enregistrerSingletonParesseux<ServiceSurBase>([] {
        return std::make_shared<ServiceSurBase>(ServiceSurBase{obtenirInstance<WorkerSqlite>()->database()});
    });
    const QString baseFermee = traduire(QStringLiteral("erreurs.base_donnees_non_initialisee"));

    // Two kinds of refusal are told apart here: a construction that was tried reports the closed
    // database, while GestionnaireConfiguration is still a placeholder and reports the name of the
    // service to wait for.
    EXPECT_EQ(erreurObtention<ServiceSurBase>(), baseFermee);
    EXPECT_EQ(erreurObtention<GestionnaireConfigurationMethodes>(), baseFermee);
    // The category service is registered from the first phase on, built once the base is open.
    EXPECT_EQ(erreurObtention<ServiceCategories>(), baseFermee);
    EXPECT_EQ(erreurObtention<GestionnaireConfiguration>(),
              traduire(QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd"),
                       {{QStringLiteral("service"), QStringLiteral("GestionnaireConfiguration")}}));
    // A try block rather than EXPECT_THROW, because the text of the error is compared too.
    // ADD_FAILURE() marks the case where nothing is thrown.
    try {
        tests::attendre(initialiserServices());
        ADD_FAILURE() << "the second phase ran without an open database";
    } catch (const std::exception& erreur) {
        EXPECT_EQ(texteErreur(erreur), baseFermee);
    }
    // The second phase logs its failure as well as passing it on to the caller: the entry is the
    // last of the journal, with the cause in its data under "erreur" and not in its message.
    const auto messages = obtenirInstance<ServiceDebug>()->messages();
    ASSERT_FALSE(messages.isEmpty());
    const MessageDebug& dernier = messages.last();
    EXPECT_EQ(dernier.niveau, NiveauDebug::erreur);
    EXPECT_EQ(dernier.source, QStringLiteral("injection_dependances"));
    EXPECT_EQ(dernier.message, traduire(QStringLiteral("erreurs.erreur_initialisation_service")));
    // The optional is dereferenced on the next line, so an empty one has to stop the test here.
    ASSERT_TRUE(dernier.donnees.has_value());
    EXPECT_EQ(dernier.donnees->valeur(QStringLiteral("erreur")).toString(), baseFermee);

    // The same two steps as at a normal start-up, after a failed attempt: that attempt must have
    // left nothing behind that prevents a second one.
    tests::attendre(obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite());
    EXPECT_NO_THROW(tests::attendre(initialiserServices()));
    // The factory that threw earlier runs again and succeeds this time. From then on its result is
    // stored, as the second lookup shows.
    const auto service = obtenirInstance<ServiceSurBase>();
    ASSERT_NE(service->base, nullptr);
    EXPECT_EQ(obtenirInstance<ServiceSurBase>(), service);

    // The shared cache workers of the second phase: one instance each for the whole process.
    const auto produits = obtenirInstance<WorkerProduitSqlite>();
    ASSERT_NE(produits, nullptr);
    EXPECT_EQ(obtenirInstance<WorkerProduitSqlite>(), produits);
    const auto categories = obtenirInstance<WorkerCategorieSqlite>();
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(obtenirInstance<WorkerCategorieSqlite>(), categories);
    const auto serviceCategories = obtenirInstance<ServiceCategories>();
    ASSERT_NE(serviceCategories, nullptr);
    EXPECT_EQ(obtenirInstance<ServiceCategories>(), serviceCategories);
    const auto configuration = obtenirInstance<GestionnaireConfiguration>();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(obtenirInstance<GestionnaireConfiguration>(), configuration);

    // The second phase preloaded the configuration and loaded the method table.
    EXPECT_NE(obtenirInstance<GestionnaireConfigurationMethodes>(), nullptr);
    // The success messages of the whole journal are gathered first, because neither their order
    // nor the other messages between them matter.
    QStringList succes;
    for (const MessageDebug& m : obtenirInstance<ServiceDebug>()->messages()) {
        if (m.niveau == NiveauDebug::succes)
            succes.append(m.message);
    }
    EXPECT_TRUE(succes.contains(traduire(QStringLiteral("messages_services_config.service_configuration_initialise"))));
    EXPECT_TRUE(succes.contains(traduire(QStringLiteral("messages_services_config.service_configuration_methodes_initialise"))));
}

// Start-up: a change a previous process left being sent is waiting again, its attempts kept;
// the product, attribute and feature services and the change queue are registered once the
// database is open.
TEST_F(InjectionDependancesTest, LaSecondePhaseRemetEnAttenteLesEnvoisInterrompus)
{
    tests::attendre(obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite());
    // Works on the same open database as the services, so an entry saved here is seen by the
    // second phase.
    WorkerJournalSqlite journal(obtenirInstance<WorkerSqlite>()->database());
    // Imitates what a process stopped during a send leaves behind: the status enCours. The count
    // of 2 attempts is neither zero nor one, so a reset or a restarted count would show.
    JournalModification interrompue;
    interrompue.typeEntite = TypeEntite::produit;
    interrompue.idEntite = 7;
    interrompue.champModifie = QStringLiteral("price");
    interrompue.nouvelleValeur = QStringLiteral("12");
    interrompue.dateModification = DateHeure::maintenant();
    interrompue.statut = StatutSynchronisation::enCours;
    interrompue.nombreTentatives = 2;
    tests::attendre(journal.sauvegarderModification(interrompue));

    // Has to run after the entry is saved, since the entry is put back in waiting during this
    // phase: enCours becomes enAttente and the 2 attempts stay 2.
    tests::attendre(initialiserServices());
    const QList<JournalModification> entrees = tests::attendre(journal.lireModifications());
    ASSERT_FALSE(entrees.isEmpty());
    EXPECT_EQ(entrees.first().statut, StatutSynchronisation::enAttente);
    EXPECT_EQ(entrees.first().nombreTentatives, 2);
    EXPECT_NE(obtenirInstance<ServiceProduits>(), nullptr);
    EXPECT_NE(obtenirInstance<ServiceAttributs>(), nullptr);
    EXPECT_NE(obtenirInstance<ServiceCaracteristiques>(), nullptr);
    const auto queue = obtenirInstance<GestionnaireQueueModifications>();
    EXPECT_EQ(obtenirInstance<GestionnaireQueueModifications>(), queue);
    queue->dispose();
    // The database is at its default location here, not in a temporary folder, so the entry would
    // otherwise still be there for whatever opens it next.
    tests::attendre(journal.viderTout());
}

// The shop database connection follows the current server of the server manager: with none
// it is not available; with one, it is opened to that server.
TEST_F(InjectionDependancesTest, LaConnexionMysqlSuitLeServeurActuelDuGestionnaire)
{
    // A new database of its own: no server is saved in it, so the first check really meets the
    // case with no current server.
    QTemporaryDir dossier;
    auto worker = std::make_shared<WorkerSqlite>(obtenirInstance<ServiceDebug>(),
                                                 std::make_shared<CoffreIdentifiantsMemoire>());
    // The path has to be set before the opening, or the worker would open the default database.
    worker->definirCheminBaseDonnees(dossier.filePath(QStringLiteral("base.db")));
    tests::attendre(worker->initialiserBaseSQLite());
    // From here on the locator must hand out this worker: the servers are written through it, and
    // the connection manager has to find them there. It is registered before the test first asks
    // for that manager.
    LocalisateurServices::instance().enregistrerSingleton<WorkerSqlite>(worker);

    const QString indisponible = traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible"));
    // Gives the text of the connection error, or an empty string if the connection succeeds. The
    // manager is asked for at each call, so both calls below go through the same lookup.
    const auto erreurConnexion = [] {
        try {
            tests::attendre(obtenirInstance<GestionnaireConnexionMysql>()->lireConnexion());
        } catch (const std::exception& erreur) {
            return texteErreur(erreur);
        }
        return QString();
    };
    EXPECT_EQ(erreurConnexion(), indisponible);

    // With nothing listening on this port of the local machine, the attempt fails without the test
    // needing a MySQL server.
    const quint16 portFerme = tests::portFerme();
    Serveur serveur;
    serveur.identifiant = QStringLiteral("actuel");
    serveur.nom = QStringLiteral("Boutique");
    serveur.adresse = QStringLiteral("127.0.0.1");
    serveur.portMysql = portFerme;
    serveur.nomBaseDonnees = QStringLiteral("boutique");
    serveur.utilisateurMysql = QStringLiteral("boutique");
    // Saved before it is made current, since definirServeurActuel() receives only its identifier.
    tests::attendre(worker->insererServeur(serveur));
    tests::attendre(worker->definirServeurActuel(serveur.identifiant));

    // Two checks instead of an exact text: not empty means that the connection failed, and
    // different from the "not available" message means that it was tried with the new current
    // server. The manager thus reads the current server at each request and does not keep the
    // earlier answer.
    const QString echec = erreurConnexion();
    EXPECT_FALSE(echec.isEmpty());
    EXPECT_NE(echec, indisponible);
}

// The specific-price, customer and order services wait for the second phase, then each is one
// instance for the whole process.
TEST_F(InjectionDependancesTest, LesServicesDeVenteAttendentLaSecondePhase)
{
    // Builds the expected message from the translation key and the service name, so each
    // placeholder must name its own service.
    const auto reservation = [](const char* service) {
        return traduire(QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd"),
                        {{QStringLiteral("service"), QString::fromLatin1(service)}});
    };
    EXPECT_EQ(erreurObtention<ServicePrixSpeciaux>(), reservation("ServicePrixSpeciaux"));
    EXPECT_EQ(erreurObtention<ServiceClients>(), reservation("ServiceClients"));
    EXPECT_EQ(erreurObtention<ServiceCommandes>(), reservation("ServiceCommandes"));

    // The refusals above are checked before this point because the second phase replaces the
    // placeholders.
    tests::attendre(obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite());
    tests::attendre(initialiserServices());
    // Kept for the comparison with a second request, which must return the same three objects.
    const auto prix = obtenirInstance<ServicePrixSpeciaux>();
    const auto clients = obtenirInstance<ServiceClients>();
    const auto commandes = obtenirInstance<ServiceCommandes>();
    ASSERT_NE(prix, nullptr);
    ASSERT_NE(clients, nullptr);
    ASSERT_NE(commandes, nullptr);
    EXPECT_EQ(obtenirInstance<ServicePrixSpeciaux>(), prix);
    EXPECT_EQ(obtenirInstance<ServiceClients>(), clients);
    EXPECT_EQ(obtenirInstance<ServiceCommandes>(), commandes);
    EXPECT_EQ(commandes->nomService(), QStringLiteral("ServiceCommandes"));
}

} // namespace
