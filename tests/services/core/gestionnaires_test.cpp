// The current server kept in memory and the change of a saved profile; the selected shop
// read from the settings.
#include <QThread>

#include "config/exceptions.h"
#include "donnees/workers/base_sqlite.h"
#include "donnees/sqlite/fixture_worker_sqlite.h"
#include "donnees/workers/worker_config_sqlite.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"

namespace {

using tests::attendre;
using tests::BaseTemporaire;

// Removes every exact copy of the "info" line about emptied messages, so a test can clear the log
// and then compare what remains as a whole. The list is taken by value, so the caller's copy is
// untouched.
QStringList sansEffacement(QStringList journal)
{
    journal.removeAll("info|" + traduire("debug.messages_vides"));
    return journal;
}

// Builds a profile with both the database and the API side filled in, so a test can blank one
// field and know which rule reacts. The API key follows the identifier: "a" gives "CLE-a".
Serveur profil(const QString& identifiant, const QString& nom)
{
    Serveur s;
    s.identifiant = identifiant;
    s.nom = nom;
    s.adresse = QStringLiteral("db.exemple.fr");
    s.nomBaseDonnees = QStringLiteral("boutique");
    s.utilisateurMysql = QStringLiteral("admin");
    s.urlApi = QStringLiteral("https://exemple.fr/api");
    s.cleApi = QStringLiteral("CLE-") + identifiant;
    s.modeConnexion = ModeConnexion::apiEtBdd;
    return s;
}

class GestionnaireServeursTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _b.ouvrir();
        // The deleter does nothing because _b.worker keeps ownership; a normal shared_ptr would
        // delete the same object twice.
        worker = std::shared_ptr<WorkerSqlite>(_b.worker.get(), [](WorkerSqlite*) {});
        gestionnaire = std::make_unique<GestionnaireServeurs>(worker, _b.debug);
    }

    // Stores a profile directly through the worker, so the manager under test hears nothing of it.
    // The log is emptied last, which keeps the setup out of the lines a test counts.
    void enregistrer(const Serveur& serveur, bool actuel)
    {
        attendre(worker->insererServeur(serveur));
        if (actuel)
            attendre(worker->definirServeurActuel(serveur.identifiant));
        _b.debug->viderMessages();
    }

    // The log since the last clearing.
    QStringList journal() const { return sansEffacement(_b.journal()); }

    // Declared first so that it is destroyed last: the manager and the non-owning pointer below
    // must go before the worker they use.
    BaseTemporaire _b;
    std::shared_ptr<WorkerSqlite> worker;
    std::unique_ptr<GestionnaireServeurs> gestionnaire;
};

TEST_F(GestionnaireServeursTest, SansServeurActuelChaqueAppelRelitLaBase)
{
    // A profile exists but none is current. The two identical warnings show that an empty answer
    // is not remembered and the second call looks again.
    enregistrer(profil("a", "Alpha"), false);
    EXPECT_FALSE(attendre(gestionnaire->lireServeurActuel()).has_value());
    EXPECT_FALSE(attendre(gestionnaire->lireServeurActuel()).has_value());
    const QString absent = "avertissement|" + traduire("erreurs.aucun_serveur_actuel_defini");
    EXPECT_EQ(journal(), (QStringList{absent, absent}));
}

TEST_F(GestionnaireServeursTest, LeServeurActuelEstLuUneFoisPourTousLesAppelants)
{
    enregistrer(profil("a", "Alpha"), true);
    // Both calls are made before either is awaited, so the second cannot rely on a result the test
    // has already collected. A single success line in the log shows that one read served both.
    auto premier = gestionnaire->lireServeurActuel();
    auto second = gestionnaire->lireServeurActuel();
    EXPECT_EQ(attendre(std::move(premier))->nom, "Alpha");
    EXPECT_EQ(attendre(std::move(second))->nom, "Alpha");
    EXPECT_EQ(journal(), QStringList{"succes|" + traduire("cache.serveur_actuel_trouve_cache", {{"nom", "Alpha"}})});

    // Kept in memory, read after read: a change made behind the manager's back is not seen.
    _b.requete("UPDATE serveurs SET nom = 'Beta'");
    for (int lecture = 0; lecture < 2; ++lecture)
        EXPECT_EQ(attendre(gestionnaire->lireServeurActuel())->nom, "Alpha");
}

TEST_F(GestionnaireServeursTest, UneLectureEchoueePourTousEstJournalisee)
{
    enregistrer(profil("a", "Alpha"), true);
    _b.requete("DROP TABLE serveurs");
    // The database thread is kept busy until both calls are made: a read finished before the
    // second call would rightly be a second read, logged on its own.
    const std::function<QVariant(ConnexionSqlite&)> patienter = [](ConnexionSqlite&) {
        QThread::msleep(300);
        return QVariant();
    };
    auto occupation = worker->database()->sansTransaction(patienter);
    auto premier = gestionnaire->lireServeurActuel();
    auto second = gestionnaire->lireServeurActuel();
    attendre(std::move(occupation));
    EXPECT_ANY_THROW(attendre(std::move(premier)));
    EXPECT_ANY_THROW(attendre(std::move(second)));
    const QString erreur = "erreur|" + traduire("erreurs.erreur_chargement_serveurs");
    // Both callers get the exception, yet the failure is logged once. The filter matches on part
    // of a line, so details following the text do not matter.
    EXPECT_EQ(journal().filter(erreur).size(), 1);
}

TEST_F(GestionnaireServeursTest, UnProfilModifieEstValideEtEnregistre)
{
    enregistrer(profil("a", "Alpha"), true);
    enregistrer(profil("b", "Bravo"), false);
    EXPECT_EQ(attendre(gestionnaire->lireServeurActuel())->nom, "Alpha");

    // Works on a copy, so each row starts from a complete profile and differs only by its own
    // change.
    const auto avec = [](Serveur s, auto changer) {
        changer(s);
        return s;
    };
    struct Cas {
        const char* nom;
        Serveur serveur;
        QString erreur; // "" when saved
    };
    // Which fields are required depends on the connection mode: database only needs a host but no
    // API address, API only the reverse. Values made only of blanks count as empty. The last row
    // is a complete profile whose identifier was never stored.
    const std::vector<Cas> cas = {
        {"nom de blancs", avec(profil("b", "   "), [](Serveur&) {}), traduire("erreurs.nom_serveur_vide")},
        {"base sans hote", avec(profil("b", "B"), [](Serveur& s) { s.modeConnexion = ModeConnexion::bddSeul; s.adresse = " "; }),
         traduire("erreurs.adresse_serveur_vide")},
        {"api sans adresse", avec(profil("b", "B"), [](Serveur& s) { s.modeConnexion = ModeConnexion::apiSeul; s.urlApi = ""; }),
         traduire("erreurs.url_api_vide")},
        {"api seule sans hote", avec(profil("b", "B"), [](Serveur& s) { s.modeConnexion = ModeConnexion::apiSeul; s.adresse = ""; }),
         ""},
        {"base seule sans api", avec(profil("b", "B"), [](Serveur& s) { s.modeConnexion = ModeConnexion::bddSeul; s.urlApi = ""; }),
         ""},
        {"inconnu", profil("z", "Zoulou"), traduire("erreurs.serveur_inexistant_modifier", {{"identifiant", "z"}})},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Emptied for each row, so a line left by the previous one cannot satisfy the checks on
        // the log.
        _b.debug->viderMessages();
        try {
            attendre(gestionnaire->modifierServeur(c.serveur));
            // Reached only when saving did not throw, so a row that expects an error fails here. A
            // row with an empty error that throws fails in the catch instead, where the messages
            // are compared.
            EXPECT_TRUE(c.erreur.isEmpty());
            EXPECT_EQ(attendre(worker->lireServeurParId("b"))->nom, c.serveur.nom);
            EXPECT_TRUE(journal().contains("succes|" + traduire("serveurs.modification_serveur_succes", {{"nom", c.serveur.nom}})));
        } catch (const ErreurSimple& erreur) {
            EXPECT_EQ(erreur.message(), c.erreur);
            EXPECT_EQ(journal().last(),
                      "erreur|" + traduire("erreurs.erreur_modification_donnees", {{"details", c.erreur}}));
        }
    }
    // The current server is still Alpha, held in memory.
    EXPECT_EQ(attendre(gestionnaire->lireServeurActuel())->identifiant, "a");

    // Saving the current server drops the memory copy; which server is current stays.
    Serveur alpha = *attendre(gestionnaire->lireServeurActuel());
    alpha.nom = QStringLiteral("Alpha 2");
    // Cleared on purpose: the save must not take the current mark from the profile it is given, as
    // the check on estActuel below confirms.
    alpha.estActuel = false;
    attendre(gestionnaire->modifierServeur(alpha));
    const auto actuel = attendre(gestionnaire->lireServeurActuel());
    EXPECT_EQ(actuel->nom, "Alpha 2");
    EXPECT_TRUE(actuel->estActuel);
    EXPECT_EQ(actuel->etatConnexion, EtatConnexion::connecte);
}

TEST(GestionnaireConfiguration, LaBoutiqueChoisieEstLueUneFoisDansLesReglages)
{
    BaseTemporaire b;
    // Points to a worker whose database is not open yet; as in the fixture, the empty deleter
    // leaves ownership with b.
    const std::shared_ptr<WorkerSqlite> worker(&b.nouveauWorker(), [](WorkerSqlite*) {});
    try {
        GestionnaireConfiguration sansBase(b.debug, worker);
        ADD_FAILURE() << "built without an open database";
    } catch (const ErreurSimple& erreur) {
        EXPECT_EQ(erreur.message(), traduire("erreurs.base_donnees_non_initialisee"));
    }

    b.ouvrir();
    const std::shared_ptr<WorkerSqlite> ouvert(b.worker.get(), [](WorkerSqlite*) {});
    GestionnaireConfiguration configuration(b.debug, ouvert);
    // Writes the setting through the same database but past the manager, which therefore gets no
    // chance to update its own copy.
    WorkerConfigSqlite reglages(b.worker->database());

    // Finding no shop is not remembered either: the same manager finds 3 once it has been saved.
    EXPECT_FALSE(attendre(configuration.lireIdBoutiqueSelectionnee()).has_value());
    EXPECT_FALSE(configuration.idBoutiqueSelectionnee.has_value());

    attendre(reglages.sauvegarderIdBoutiqueSelectionnee(3));
    EXPECT_EQ(attendre(configuration.lireIdBoutiqueSelectionnee()), 3);
    // The stored value becomes 4 while the manager still answers 3, which shows that the first
    // value found is kept.
    attendre(reglages.sauvegarderIdBoutiqueSelectionnee(4));
    EXPECT_EQ(attendre(configuration.lireIdBoutiqueSelectionnee()), 3);
    EXPECT_EQ(configuration.idBoutiqueSelectionnee, 3);

    // A failing read is logged and gives nothing.
    GestionnaireConfiguration autre(b.debug, ouvert);
    // The closed database can only be noticed by a manager with nothing in memory, hence the new
    // one; the earlier manager already holds 3.
    b.worker->database()->fermer();
    b.debug->viderMessages();
    EXPECT_FALSE(attendre(autre.lireIdBoutiqueSelectionnee()).has_value());
    const QStringList journal = sansEffacement(b.journal());
    // Stops the test here if the count is wrong, since the next line reads the first element.
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal[0].startsWith("erreur|"));
}

} // namespace
