// The connection manager against the test server: one shared creation, the probe and the
// reconnection, the classification of failures, the current server's state and changes.
#include "support/port_ferme.h"
#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs GestionnaireConnexionMysql against a real test database and checks both the connections it
// hands out and the lines it logs. The manager asks a callback for the current server, and that
// callback reads the holder shared with the fixture, so a test changes server between two calls by
// replacing the held value. Tests start a task, wait for it with tests::attendre, then compare the
// connection pointer, its open state and the journal. Many checks compare the journal exactly, so
// it is emptied after any setup whose lines would disturb them.
class GestionnaireConnexionMysqlTest : public tests::TestMysql {
protected:
    // A manager whose current server is whatever _actuel holds when it asks.
    std::shared_ptr<GestionnaireConnexionMysql> creerGestionnaire(OptionsConnexionMysql options = {})
    {
        // The lambda captures a copy of the shared pointer, not the fixture, so the holder lives
        // as long as the manager's callback. It dereferences the pointer at each call, which is
        // why a later definirActuel is seen by a manager that already exists.
        auto actuel = _actuel;
        return std::make_shared<GestionnaireConnexionMysql>(
            debug(), [actuel]() -> QCoro::Task<std::optional<Serveur>> { co_return std::optional<Serveur>(*actuel); }, options);
    }

    // Passing std::nullopt stands for no current server at all, which is different from a server
    // that is present but not connected.
    void definirActuel(std::optional<Serveur> serveur) { *_actuel = std::move(serveur); }

    // Starts from the test server and changes the given fields only, so a case differs from a
    // working server by exactly what it names. Empty changes give the test server's own values.
    Serveur serveurAvec(const Serveur::Changements& changements) const { return serveur().copyWith(changements); }

    // MySQL numbers its sessions, so two different results prove two server sessions, which
    // comparing client pointers alone would not. It runs a statement, so the connection must be
    // open.
    qint64 idConnexion(const std::shared_ptr<ConnexionMysql>& connexion)
    {
        const ResultatMysql r = tests::attendre(connexion->executer(QStringLiteral("SELECT CONNECTION_ID() AS id")));
        return r.premiere().valeur(QStringLiteral("id")).toLongLong();
    }

    // Keeps the order of logging and drops the level and the attached data, so a test can compare
    // one level exactly while ignoring lines of the others.
    QStringList lignesDeNiveau(NiveauDebug niveau) const
    {
        QStringList lignes;
        for (const MessageDebug& m : messages()) {
            if (m.niveau == niveau)
                lignes.append(m.message);
        }
        return lignes;
    }

    // Builds the expected line from the server's name alone, so a test that must tell two servers
    // apart has to give them different names.
    static QString succes(const Serveur& s)
    {
        return traduire(QStringLiteral("messages_debug.connexion_mysql_etablie_succes"), {{QStringLiteral("serveur"), s.nom}});
    }

    // The optional starts empty: until a test calls definirActuel, the manager is told there is no
    // current server.
    std::shared_ptr<std::optional<Serveur>> _actuel = std::make_shared<std::optional<Serveur>>();
};

TEST_F(GestionnaireConnexionMysqlTest, SansServeurActuelConnecteRienNEstOuvert)
{
    struct Cas {
        const char* nom;
        std::optional<Serveur> actuel;
    };
    // The last four cases keep the working address and credentials and change only the state, so a
    // refusal can come from nothing but that state.
    const std::vector<Cas> cas = {
        {"aucun serveur actuel", std::nullopt},
        {"déconnecté", serveurAvec({.etatConnexion = EtatConnexion::deconnecte})},
        {"connexion en cours", serveurAvec({.etatConnexion = EtatConnexion::connexionEnCours})},
        {"erreur de connexion", serveurAvec({.etatConnexion = EtatConnexion::erreurConnexion})},
        {"connexion perdue", serveurAvec({.etatConnexion = EtatConnexion::connexionPerdue})},
    };
    // The same text is expected twice: as the message of the thrown error and as the details
    // inside the logged line.
    const QString nonDisponible = traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible"));
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share one fixture, so the journal is emptied and a new manager made each time;
        // otherwise the exact comparison below would also see the lines of earlier cases.
        viderJournal();
        definirActuel(c.actuel);
        auto gestionnaire = creerGestionnaire();
        try {
            tests::attendre(gestionnaire->lireConnexion());
            ADD_FAILURE() << "a connection was handed out";
        } catch (const ErreurSimple& erreur) {
            EXPECT_EQ(erreur.message(), nonDisponible);
        }
        // One error line, and no attempt to open anything.
        EXPECT_EQ(journal(), QStringList({QStringLiteral("erreur|") + traduire(QStringLiteral("erreurs.erreur_obtention_worker_mysql"),
                                                                              {{QStringLiteral("details"), nonDisponible}})}));
    }
}

TEST_F(GestionnaireConnexionMysqlTest, DeuxAppelsSimultanesPartagentUneSeuleCreation)
{
    definirActuel(serveur());
    auto gestionnaire = creerGestionnaire();
    // Both tasks are started before either is awaited, so the second call arrives while the first
    // one's creation is under way. Awaiting the first before starting the second would only test
    // the reuse of an open connection.
    auto premier = gestionnaire->lireConnexion();
    auto second = gestionnaire->lireConnexion();
    const auto a = tests::attendre(std::move(premier));
    const auto b = tests::attendre(std::move(second));
    // Two null pointers would satisfy the equality below, and the pointer is dereferenced at the
    // end, so the test stops here on null.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // One success line for two calls shows that the second caller joined the creation instead of
    // opening a connection and discarding it.
    EXPECT_EQ(lignesDeNiveau(NiveauDebug::succes), QStringList({succes(serveur())}));

    // Later calls probe and hand out the same connection.
    EXPECT_EQ(tests::attendre(gestionnaire->lireConnexion()), a);
    // The count stays at one: a successful probe logs no new success line.
    EXPECT_EQ(lignesDeNiveau(NiveauDebug::succes).size(), 1);
    EXPECT_EQ(a->prefixeTable(), QStringLiteral("ps_"));
}

TEST_F(GestionnaireConnexionMysqlTest, LaVersionDeLaBoutiqueEstJournaliseeQuandElleEstConnue)
{
    base().inserer(QStringLiteral("configuration"), {{QStringLiteral("name"), QStringLiteral("PS_VERSION_DB")},
                                                     {QStringLiteral("value"), QStringLiteral("9.1.0")},
                                                     {QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                                                     {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});
    struct Cas {
        const char* nom;
        QString prefixe;
        bool sansLigne;
        QStringList lignesDebug;
        bool avertissement;
    };
    // The order matters. The first case needs the row inserted above, and the second deletes it
    // for good. The third uses a prefix for which no configuration table exists, so the read
    // itself fails and gives a warning, whereas a missing row gives no line at all.
    const std::vector<Cas> cas = {
        {"ligne PS_VERSION_DB", QStringLiteral("ps_"), false, {QStringLiteral("📊 Version PrestaShop détectée: 9.1.0")}, false},
        {"sans ligne", QStringLiteral("ps_"), true, {}, false},
        {"préfixe sans table de configuration", QStringLiteral("zz_"), false, {}, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.sansLigne)
            base().executer(QStringLiteral("DELETE FROM ps_configuration"));
        const Serveur s = serveurAvec({.prefixeTable = c.prefixe});
        definirActuel(s);
        viderJournal();
        // A new manager per case forces a new connection, since the version line is expected when
        // a connection is made.
        auto gestionnaire = creerGestionnaire();
        tests::attendre(gestionnaire->lireConnexion());
        EXPECT_EQ(lignesDeNiveau(NiveauDebug::debug), c.lignesDebug);
        const QStringList avertissements = lignesDeNiveau(NiveauDebug::avertissement);
        // This must stop the test when the size is wrong, because first() below may not be called
        // on an empty list.
        ASSERT_EQ(avertissements.size(), c.avertissement ? 1 : 0);
        if (c.avertissement) {
            // Only the start is compared, since what follows the colon is the detail of the
            // failure and is not fixed by this test.
            EXPECT_TRUE(avertissements.first().startsWith(QStringLiteral("⚠️ Impossible de détecter la version PrestaShop: ")))
                << avertissements.first().toStdString();
        }
        // The connection serves whatever the version read gave.
        EXPECT_EQ(journal().last(), QStringLiteral("succes|") + succes(s));
    }
}

// The shop writes its dates in its own time zone: the connection carries it from the shop's
// configuration, the shop-wide value before a shop's own. Kiritimati is fourteen hours ahead
// of UTC all year, so ahead of the test server and of any system zone but its own.
TEST_F(GestionnaireConnexionMysqlTest, LeFuseauDeLaBoutiqueEstLuALaConnexion)
{
    // One constant serves both date columns of every row inserted here; its value has no part in
    // the expected zone.
    const QString date = QStringLiteral("2024-01-01 00:00:00");
    // A null shop writes a value for the whole shop, and a number writes one for that shop alone.
    const auto configuration = [&](const QString& valeur, const QVariant& shop) {
        base().inserer(QStringLiteral("configuration"),
                       {{QStringLiteral("name"), QStringLiteral("PS_TIMEZONE")}, {QStringLiteral("value"), valeur},
                        {QStringLiteral("id_shop"), shop}, {QStringLiteral("date_add"), date},
                        {QStringLiteral("date_upd"), date}});
    };
    // The expected fallback is taken from a default HorlogeBoutique, not written out, so the test
    // holds whatever zone the machine is set to.
    const QByteArray systeme = HorlogeBoutique().fuseau().id();
    struct Cas {
        const char* nom;
        // Each case writes its own rows just before its connection is made, because the zone is
        // read at that moment. The lambdas capture locals by reference, which is sound as they run
        // inside this test.
        std::function<void()> preparer;
        QByteArray fuseau;
        QString ligne; // the debug or warning line about the zone, if any
        NiveauDebug niveau;
    };
    // In the first case the row of shop 2 is inserted before the shop-wide one, so taking the
    // first row written would give Europe/Paris and fail. The blanks around Pacific/Kiritimati
    // must be trimmed for the zone to be recognised. An unknown name falls back to the system zone
    // with a warning naming both.
    const std::vector<Cas> cas = {
        {"la valeur de toute la boutique avant celle d'une boutique",
         [&] {
             configuration(QStringLiteral("Europe/Paris"), 2);
             configuration(QStringLiteral(" Pacific/Kiritimati "), QVariant());
         },
         "Pacific/Kiritimati",
         traduire(QStringLiteral("messages_debug.fuseau_boutique"), {{QStringLiteral("fuseau"), QStringLiteral("Pacific/Kiritimati")}}),
         NiveauDebug::debug},
        {"un fuseau inconnu", [&] { configuration(QStringLiteral("Mars/Olympus"), QVariant()); }, systeme,
         traduire(QStringLiteral("messages_debug.fuseau_boutique_inconnu"),
                  {{QStringLiteral("fuseau"), QStringLiteral("Mars/Olympus")}, {QStringLiteral("systeme"), QString::fromUtf8(systeme)}}),
         NiveauDebug::avertissement},
        {"aucun fuseau", [] {}, systeme, QString(), NiveauDebug::debug},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        base().executer(QStringLiteral("DELETE FROM ps_configuration"));
        c.preparer();
        definirActuel(serveur());
        viderJournal();
        auto gestionnaire = creerGestionnaire();
        const std::shared_ptr<ConnexionMysql> connexion = tests::attendre(gestionnaire->lireConnexion());
        EXPECT_EQ(connexion->horlogeBoutique().fuseau().id(), c.fuseau);
        // For the case without a zone the expected line is empty, so the zone itself is checked
        // but not the journal.
        if (!c.ligne.isEmpty())
            EXPECT_TRUE(lignesDeNiveau(c.niveau).contains(c.ligne)) << journal().join('\n').toStdString();
    }

    // Its clock gives the shop's time: fourteen hours ahead of the server's UTC.
    base().executer(QStringLiteral("DELETE FROM ps_configuration"));
    configuration(QStringLiteral("Pacific/Kiritimati"), QVariant());
    // The current server is still the one set by the last turn of the loop, so only the
    // configuration row and the manager need renewing.
    auto gestionnaire = creerGestionnaire();
    const std::shared_ptr<ConnexionMysql> connexion = tests::attendre(gestionnaire->lireConnexion());
    const QString heure = connexion->horlogeBoutique().maintenant();
    // The database subtracts its own UTC time from the shop's time, so a positive result means the
    // shop is ahead. Fourteen hours are 50400 seconds, and the margin of 60 covers the time
    // between the two readings and small clock differences.
    const QList<Ligne> ecart = base().lire(
        QStringLiteral("SELECT TIMESTAMPDIFF(SECOND, UTC_TIMESTAMP(), ?) AS ecart"), {heure});
    EXPECT_NEAR(ecart.first().valeur(QStringLiteral("ecart")).toLongLong(), 14 * 3600, 60) << heure.toStdString();
}

TEST_F(GestionnaireConnexionMysqlTest, UneConnexionFermeeParLeServeurEstRouverteAuProchainAppel)
{
    definirActuel(serveur());
    auto gestionnaire = creerGestionnaire();
    const auto avant = tests::attendre(gestionnaire->lireConnexion());
    const qint64 idAvant = idConnexion(avant);
    // Marks a column as missing on the old connection, so that the empty list found later on the
    // new one proves that the list was not carried over.
    avant->colonnesAbsentes(QStringLiteral("WorkerMarqueMysql"))->ajouter(QStringLiteral("meta_keywords"));
    viderJournal();

    // The sessions are ended on the server's side, so the client object learns of it only when it
    // is next used; here that use is the manager's probe.
    base().tuerConnexions();
    const auto apres = tests::attendre(gestionnaire->lireConnexion());
    EXPECT_NE(apres, avant);
    EXPECT_FALSE(avant->estOuverte());
    // The changed session number confirms a real reconnection to the server, not just a new object
    // around the old session.
    EXPECT_NE(idConnexion(apres), idAvant);
    EXPECT_EQ(journal(), QStringList({QStringLiteral("avertissement|")
                                          + traduire(QStringLiteral("messages_debug.connexion_mysql_fermee_reconnexion")),
                                      QStringLiteral("succes|") + succes(serveur())}));

    // Missing columns are found again on a new connection.
    EXPECT_TRUE(apres->colonnesAbsentes(QStringLiteral("WorkerMarqueMysql"))->valeurs().isEmpty());

    // A statement on the dropped connection fails; the new one serves.
    EXPECT_THROW(tests::attendre(avant->executer(QStringLiteral("SELECT 1"))), ErreurSimple);
    // The failure on the old object must not disturb the manager: it still holds the new
    // connection and returns it.
    EXPECT_EQ(tests::attendre(gestionnaire->lireConnexion()), apres);

    // A statement on a connection the server dropped fails as a reset connection.
    base().tuerConnexions();
    // Here the statement goes straight to the connection without passing through lireConnexion, so
    // no probe replaces it first and the caller sees the loss itself. The old connection above had
    // already been closed by the manager, hence the different kind of error.
    try {
        tests::attendre(apres->executer(QStringLiteral("SELECT 1")));
        ADD_FAILURE() << "a killed connection answered";
    } catch (const ReseauException& erreur) {
        EXPECT_TRUE(erreur.message().startsWith(QStringLiteral("SocketException: Connection reset by peer (")))
            << erreur.what();
    }
}

TEST_F(GestionnaireConnexionMysqlTest, UnPortFermeDonneLaConnexionRefuseeAuxDeuxAppelsPuisOnReessaie)
{
    const quint16 port = tests::portFerme();
    const Serveur ferme = serveurAvec({.portMysql = port});
    definirActuel(ferme);
    auto gestionnaire = creerGestionnaire();
    auto premier = gestionnaire->lireConnexion();
    auto second = gestionnaire->lireConnexion();
    // The translated text behind the connection-error marker of its kind.
    const QString refusee = QStringLiteral("SocketException: Connection refused (%1)")
                                .arg(traduire(QStringLiteral("erreurs.connexion_mysql_refusee"),
                                              {{QStringLiteral("serveur"), QStringLiteral("127.0.0.1:%1").arg(port)}}));
    // The loop goes through pointers because a task can be moved but not copied, and an
    // initializer list would copy its elements. Both callers must receive the same failure, not
    // just the one that started the creation.
    for (auto* tache : {&premier, &second}) {
        try {
            tests::attendre(std::move(*tache));
            ADD_FAILURE() << "connected to a closed port";
        } catch (const ReseauException& erreur) {
            EXPECT_EQ(erreur.message(), refusee);
            EXPECT_EQ(erreur.tentatives(), 0);
        }
    }
    // The journal uses the text given by texte(), while the exception's message keeps the marker,
    // so the two are compared with different strings.
    const QString texte = ReseauException(refusee).texte();
    // Three lines for two calls: one for the single shared creation, then one for each caller that
    // failed to obtain a connection. Two creation lines would mean that the calls did not share
    // the attempt.
    EXPECT_EQ(lignesDeNiveau(NiveauDebug::erreur),
              QStringList({traduire(QStringLiteral("erreurs.erreur_creation_connexion_mysql"), {{QStringLiteral("details"), texte}}),
                           traduire(QStringLiteral("erreurs.erreur_obtention_worker_mysql"), {{QStringLiteral("details"), texte}}),
                           traduire(QStringLiteral("erreurs.erreur_obtention_worker_mysql"), {{QStringLiteral("details"), texte}})}));
    // The creation's line carries the failure.
    const QList<MessageDebug> lus = messages();
    // The first error line is the creation's, as the exact order checked above shows. The list is
    // held in a local so that both iterators belong to the same list.
    const auto creation = std::find_if(lus.cbegin(), lus.cend(),
                                       [](const MessageDebug& m) { return m.niveau == NiveauDebug::erreur; });
    // The iterator and then the optional data are dereferenced below, so each is asserted first.
    ASSERT_NE(creation, lus.cend());
    ASSERT_TRUE(creation->donnees.has_value());
    EXPECT_EQ(creation->donnees->valeur(QStringLiteral("erreur")).toString(), texte);

    // A failed creation leaves nothing behind: the next call tries again.
    definirActuel(serveur());
    EXPECT_NE(tests::attendre(gestionnaire->lireConnexion()), nullptr);
}

TEST_F(GestionnaireConnexionMysqlTest, UnServeurMuetDonneLeDelaiDepasseApresLaBorne)
{
    // The TCP connection succeeds, but a MySQL client then waits for the server to speak first.
    // This reaches the time limit, where a closed port would be refused at once.
    QTcpServer muet; // accepts, never greets
    ASSERT_TRUE(muet.listen(QHostAddress::LocalHost));
    definirActuel(serveurAvec({.portMysql = muet.serverPort()}));
    // A limit of one second keeps the test short while staying long enough to measure.
    auto gestionnaire = creerGestionnaire({.delaiConnexion = std::chrono::milliseconds(1000)});
    QElapsedTimer chrono;
    chrono.start();
    try {
        tests::attendre(gestionnaire->lireConnexion());
        ADD_FAILURE() << "connected to a silent listener";
    } catch (const ReseauException& erreur) {
        EXPECT_EQ(erreur.message(),
                  QStringLiteral("TimeoutException (%1)")
                      .arg(traduire(QStringLiteral("erreurs.timeout_connexion_mysql"),
                                    {{QStringLiteral("serveur"), QStringLiteral("127.0.0.1:%1").arg(muet.serverPort())}})));
    }
    // The lower bound leaves 100 ms for timer precision under the limit of 1000 ms and rules out
    // an immediate failure. The upper bound is wide, to allow for a slow machine while still
    // showing that the wait ends.
    EXPECT_GE(chrono.elapsed(), 900);
    EXPECT_LT(chrono.elapsed(), 10000);
}

TEST_F(GestionnaireConnexionMysqlTest, UnMauvaisMotDePasseDonneLEchecDuClientTelQuelSansLeJournaliser)
{
    // The value is distinctive, so finding it in a log line can only mean that the password was
    // written there.
    const QString mauvais = QStringLiteral("mauvais-mdp-7781");
    definirActuel(serveurAvec({.motDePasseMysql = mauvais}));
    auto gestionnaire = creerGestionnaire();
    try {
        tests::attendre(gestionnaire->lireConnexion());
        ADD_FAILURE() << "logged in with a wrong password";
    } catch (const ReseauException& erreur) {
        ADD_FAILURE() << "a refused log-in is not a network failure: " << erreur.what();
    } catch (const MysqlException& erreur) {
        // 1045 is MySQL's access-denied error. The client's code and message must arrive
        // unchanged, without the markers used for network failures.
        EXPECT_EQ(erreur.code(), 1045);
        EXPECT_EQ(erreur.message(), QStringLiteral("Access denied for user '%1'@'127.0.0.1' (using password: YES)")
                                        .arg(serveur().utilisateurMysql));
    }
    // A successful log-in follows on the same manager, so the journal covers both a failure and a
    // success and can be searched for both passwords.
    definirActuel(serveur());
    tests::attendre(gestionnaire->lireConnexion());
    // With an empty journal the loop below would check nothing and still pass.
    ASSERT_FALSE(journal().isEmpty());
    for (const MessageDebug& m : messages()) {
        // The message and the attached error text are searched together, since a password could
        // show up in either. Lines without data fall back to an empty row.
        const QString tout = m.message + m.donnees.value_or(Ligne()).valeur(QStringLiteral("erreur")).toString();
        EXPECT_FALSE(tout.contains(mauvais)) << tout.toStdString();
        EXPECT_FALSE(tout.contains(serveur().motDePasseMysql)) << tout.toStdString();
    }
}

TEST_F(GestionnaireConnexionMysqlTest, UnAutreServeurActuelRemplaceLaConnexionMemeOuverte)
{
    const Serveur a = serveurAvec({.nom = QStringLiteral("Boutique A")});
    // The second profile has the same address and credentials, so the change of connection comes
    // from the profile's identity and name, not from where it connects.
    Serveur b = serveurAvec({.nom = QStringLiteral("Boutique B")});
    b.identifiant = QStringLiteral("autre-profil");
    definirActuel(a);
    auto gestionnaire = creerGestionnaire();
    const auto premiere = tests::attendre(gestionnaire->lireConnexion());
    definirActuel(b);
    const auto seconde = tests::attendre(gestionnaire->lireConnexion());
    EXPECT_NE(seconde, premiere);
    // The first connection was still working; the manager closes it when it switches, so the old
    // server's connection does not stay open.
    EXPECT_FALSE(premiere->estOuverte());
    EXPECT_EQ(seconde->serveur().identifiant, QStringLiteral("autre-profil"));
    // The two names in order show one creation for each server and none repeated.
    EXPECT_EQ(lignesDeNiveau(NiveauDebug::succes), QStringList({succes(a), succes(b)}));
}

TEST_F(GestionnaireConnexionMysqlTest, FermerLaConnexion)
{
    definirActuel(serveur());
    auto gestionnaire = creerGestionnaire();
    tests::attendre(gestionnaire->fermerConnexion());
    EXPECT_EQ(journal(), QStringList()); // nothing open: nothing done, nothing logged

    const auto connexion = tests::attendre(gestionnaire->lireConnexion());
    // Emptied after the opening, so the later comparison shows that neither the closing nor the
    // refused statement logs a line.
    viderJournal();
    tests::attendre(gestionnaire->fermerConnexion());
    EXPECT_FALSE(connexion->estOuverte());
    try {
        tests::attendre(connexion->executer(QStringLiteral("SELECT 1")));
        ADD_FAILURE() << "a closed connection ran a statement";
    } catch (const ErreurSimple& erreur) {
        // The closed connection itself gives the same text as the manager gives when there is no
        // connected server.
        EXPECT_EQ(erreur.message(), traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
    }
    EXPECT_EQ(journal(), QStringList());
    // The next call opens a new one.
    EXPECT_NE(tests::attendre(gestionnaire->lireConnexion()), connexion);
}

TEST_F(GestionnaireConnexionMysqlTest, InitialiserConnexionOuvrePourUnServeurEnCoursDeConnexion)
{
    // The current server is deliberately left unset: initialiserConnexion works from the server it
    // is given, which lets it connect before that server counts as connected.
    const Serveur enCours = serveurAvec({.etatConnexion = EtatConnexion::connexionEnCours});
    auto gestionnaire = creerGestionnaire();
    const auto connexion = tests::attendre(gestionnaire->initialiserConnexion(enCours));
    // Running a statement shows that the connection is usable, not merely created.
    EXPECT_EQ(tests::attendre(connexion->executer(QStringLiteral("SELECT 1 AS un"))).premiere().valeur(QStringLiteral("un")),
              QVariant(qlonglong(1)));
    EXPECT_EQ(lignesDeNiveau(NiveauDebug::succes), QStringList({succes(enCours)}));

    // Ordinary callers still wait for the server to be connected.
    definirActuel(enCours);
    // The refusal is about the state alone and must leave the open connection in place, since the
    // last check expects that same object back.
    EXPECT_THROW(tests::attendre(gestionnaire->lireConnexion()), ErreurSimple);
    // Same profile, now in the test server's own connected state: a change of state alone does not
    // make the manager replace the connection.
    definirActuel(serveurAvec({}));
    EXPECT_EQ(tests::attendre(gestionnaire->lireConnexion()), connexion);
}

} // namespace
