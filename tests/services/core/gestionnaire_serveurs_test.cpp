// The saved profiles: which one holds the local data, validation, add, change (and the method
// table it keeps), delete; the detection of a lost connection and the automatic connection
// that needs no network; the connection-error markers of both network layers.
#include "config/exceptions.h"
#include "config/limites_longueur_champs.h"
#include "donnees/workers/commun/echec_reseau.h"
#include "plateforme/traductions.h"
#include "services/core/environnement_serveurs.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using tests::attendre;
using tests::profilServeur;

// Works on its own copy and returns it, so a case can wrap a fresh profile in place. An empty date
// stands for a profile that never connected.
Serveur avecEtat(Serveur s, EtatConnexion etat, std::optional<DateHeure> derniere, bool actuel = false)
{
    s.etatConnexion = etat;
    s.dateDerniereConnexion = derniere;
    s.estActuel = actuel;
    return s;
}

// Each test gets a fresh environment, and the profiles are mostly stored through it directly,
// without passing through the manager's validation.
class ServeursTest : public ::testing::Test {
protected:
    void SetUp() override { env.installer(); }
    void TearDown() override { env.retirer(); }

    GestionnaireServeurs& serveurs() { return *env.serveurs; }

    // The text of the error the task raised; empty when it succeeded.
    template <typename T>
    static QString erreurDe(QCoro::Task<T> tache)
    {
        // The task is moved in because it can have only one owner, and its result is dropped. A
        // type that does not derive from std::exception is not caught here and would fail the
        // test.
        try {
            attendre(std::move(tache));
        } catch (const std::exception& erreur) {
            return texteErreur(erreur);
        }
        return {};
    }

    tests::EnvironnementServeurs env;
};

TEST_F(ServeursTest, SansServeurActuelChaqueAppelRelitLaBase)
{
    // The profile exists but is not the current one, so both reads find a table with a row in it
    // and still no current server.
    env.enregistrer(profilServeur("a", "Alpha"));
    EXPECT_FALSE(attendre(serveurs().lireServeurActuel()).has_value());
    EXPECT_FALSE(attendre(serveurs().lireServeurActuel()).has_value());
    const QString absent = "avertissement|" + traduire("erreurs.aucun_serveur_actuel_defini");
    // The whole journal is compared, each entry being "level|message". Two identical warnings mean
    // that the first empty answer was not remembered.
    EXPECT_EQ(env.journal(), (QStringList{absent, absent}));
}

TEST_F(ServeursTest, LeServeurActuelEstLuUneFoisPourTousLesAppelants)
{
    env.enregistrer(profilServeur("a", "Alpha"), true);
    // Both reads are started before either is awaited, so the second caller arrives while nothing
    // has been taken from the first.
    auto premier = serveurs().lireServeurActuel();
    auto second = serveurs().lireServeurActuel();
    EXPECT_EQ(attendre(std::move(premier))->nom, "Alpha");
    EXPECT_EQ(attendre(std::move(second))->nom, "Alpha");
    // One success entry for two callers: they shared a single read.
    EXPECT_EQ(env.journal(), QStringList{"succes|" + traduire("cache.serveur_actuel_trouve_cache", {{"nom", "Alpha"}})});

    // Kept in memory, read after read: a change made behind the manager's back is not seen.
    env.base.requete("UPDATE serveurs SET nom = 'Beta'");
    // The stored name is now Beta, so getting Alpha twice shows that neither call went back to the
    // database.
    for (int lecture = 0; lecture < 2; ++lecture)
        EXPECT_EQ(attendre(serveurs().lireServeurActuel())->nom, "Alpha");
}

TEST_F(ServeursTest, UneLectureEchoueePourTousEstJournaliseeUneFois)
{
    env.enregistrer(profilServeur("a", "Alpha"), true);
    // Dropped after the profile has been saved, so the read of the current server fails in the
    // database instead of finding nothing.
    env.base.requete("DROP TABLE serveurs");
    // A slow statement ahead on the database thread keeps the first read pending while the
    // second caller arrives (a read that is already over has nothing to share).
    const QString lente = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 500000) "
                          "SELECT count(*) FROM n";
    // Must be queued before the two reads: it counts through 500000 rows, and they have to wait
    // behind it on the same thread.
    auto occupation = env.worker->database()->requete(lente);
    auto premier = serveurs().lireServeurActuel();
    auto second = serveurs().lireServeurActuel();
    // The failure is shared like a result would be: each caller gets the exception, not just the
    // one who started the read.
    EXPECT_ANY_THROW(attendre(std::move(premier)));
    EXPECT_ANY_THROW(attendre(std::move(second)));
    // Awaited so that the slow statement has finished before the environment is taken down.
    attendre(std::move(occupation));
    // The two messages come from two levels, the search for the current server and the loading
    // above it. Each appears once although two callers failed.
    EXPECT_EQ(env.journal(NiveauDebug::erreur).count(traduire("workers.erreur_recherche_serveur_actuel")), 1);
    EXPECT_EQ(env.journal(NiveauDebug::erreur).count(traduire("erreurs.erreur_chargement_serveurs")), 1);
}

// The mark goes to the profile with the latest connection date, ties being settled by name. A
// profile that never connected or whose connection was lost cannot have it, and nobody has it
// while the current server is connected.
TEST_F(ServeursTest, LeServeurDontLeCacheTientLesDonneesEstMarque)
{
    const DateHeure mars = DateHeure::local(2025, 3, 1);
    const DateHeure avril = DateHeure::local(2025, 4, 1);
    struct Cas {
        const char* nom;
        QList<Serveur> serveurs;
        QString marque; // "" for none
    };
    // In the tie, Bravo is stored first and Alpha still wins, so insertion order plays no part. In
    // the second case Bravo has the later date, April against March, and gets nothing because
    // Alpha is current and connected. In the lost-connection case the later date is passed over
    // and the mark falls back to March.
    const std::vector<Cas> cas = {
        {"aucun serveur", {}, ""},
        {"dates egales: le premier par nom",
         {avecEtat(profilServeur("z", "Bravo"), EtatConnexion::deconnecte, mars),
          avecEtat(profilServeur("y", "Alpha"), EtatConnexion::deconnecte, mars)},
         "y"},
        {"un actuel connecte: personne",
         {avecEtat(profilServeur("a", "Alpha"), EtatConnexion::connecte, mars, true),
          avecEtat(profilServeur("b", "Bravo"), EtatConnexion::deconnecte, avril)},
         ""},
        {"en erreur, le plus recent, garde la marque",
         {avecEtat(profilServeur("a", "Alpha"), EtatConnexion::deconnecte, mars),
          avecEtat(profilServeur("b", "Bravo"), EtatConnexion::erreurConnexion, avril)},
         "b"},
        {"connexion perdue: jamais",
         {avecEtat(profilServeur("a", "Alpha"), EtatConnexion::deconnecte, mars),
          avecEtat(profilServeur("b", "Bravo"), EtatConnexion::connexionPerdue, avril)},
         "a"},
        {"jamais connecte", {avecEtat(profilServeur("a", "Alpha"), EtatConnexion::deconnecte, std::nullopt)}, ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The rows of the previous case would otherwise compete for the mark.
        env.base.requete("DELETE FROM serveurs");
        for (const Serveur& s : c.serveurs)
            env.enregistrer(s);
        QStringList marques;
        QStringList noms;
        for (const Serveur& s : attendre(serveurs().lireServeurs())) {
            noms.append(s.nom);
            if (s.possedeDonneesLocales)
                marques.append(s.identifiant);
        }
        // The whole list of marked ids is compared, so a second marked profile would fail the case
        // as surely as a missing one.
        EXPECT_EQ(marques, c.marque.isEmpty() ? QStringList() : QStringList{c.marque});
        // Checks the order of the list as well: sorting a copy of the names must change nothing,
        // whatever order the case stored them in.
        QStringList tries = noms;
        tries.sort();
        EXPECT_EQ(noms, tries);
    }
}

TEST_F(ServeursTest, UnProfilEstValideAvantDEtreAjouteEtUnIdentifiantNeSertQuUneFois)
{
    // Changes a copy of a valid profile, so each case shows only the fields that differ from it.
    const auto avec = [](Serveur s, auto changer) {
        changer(s);
        return s;
    };
    struct Cas {
        const char* nom;
        Serveur serveur;
        QString erreur; // "" when saved
    };
    // The connection mode decides which fields are required. An empty API address is refused in
    // the default mode but accepted with the database alone, and an empty host is accepted with
    // the API alone. Blanks count as empty: three of them are no name, and one is no host.
    const std::vector<Cas> cas = {
        {"nom de trois blancs", profilServeur("n", "   "), traduire("erreurs.nom_serveur_vide")},
        {"base sans hote", avec(profilServeur("h", "H"), [](Serveur& s) { s.modeConnexion = ModeConnexion::bddSeul; s.adresse = " "; }),
         traduire("erreurs.adresse_serveur_vide")},
        {"api sans adresse", avec(profilServeur("u", "U"), [](Serveur& s) { s.urlApi = ""; }), traduire("erreurs.url_api_vide")},
        {"api seule sans hote", avec(profilServeur("as", "AS"), [](Serveur& s) { s.modeConnexion = ModeConnexion::apiSeul; s.adresse = ""; }),
         ""},
        {"base seule sans api", avec(profilServeur("bs", "BS"), [](Serveur& s) { s.modeConnexion = ModeConnexion::bddSeul; s.urlApi = ""; }),
         ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        env.debug->viderMessages();
        EXPECT_EQ(erreurDe(serveurs().ajouterServeur(c.serveur)), c.erreur);
        // A refused profile must not be left in the store, so it exists exactly when no error is
        // expected.
        EXPECT_EQ(attendre(serveurs().serveurExiste(c.serveur.identifiant)), c.erreur.isEmpty());
        // A refusal is journalled with the validation message wrapped in the general message for a
        // failed addition, while the caller receives the validation message alone.
        EXPECT_EQ(env.journal().last(),
                  c.erreur.isEmpty() ? "succes|" + traduire("serveurs.ajout_serveur_succes", {{"nom", c.serveur.nom}})
                                     : "erreur|" + traduire("erreurs.erreur_ajout_donnees", {{"details", c.erreur}}));
    }

    // The id "as" was saved by the "api seule" case above. The name is new, so it is the id alone
    // that causes the refusal.
    Serveur double_ = profilServeur("as", "Autre nom");
    EXPECT_EQ(erreurDe(serveurs().ajouterServeur(double_)),
              traduire("serveurs.erreur_serveur_existe_deja", {{"identifiant", "as"}}));
    // The profile already stored under that id is untouched by the refused one.
    EXPECT_EQ(env.lu("as").nom, "AS");
}

// Changes are sent to the profile of their server's name: two profiles never share one
// (trimmed, case-blind), and a clone starts with the first free copy name.
TEST_F(ServeursTest, UnNomPrisParUnAutreProfilEstRefuseEtUneCopiePrendLePremierNomLibre)
{
    env.enregistrer(profilServeur("a", "Alpha"));
    env.enregistrer(profilServeur("b", "Bravo"));

    // The message quotes the trimmed name, "alpha", although the profile below is given with
    // blanks around it.
    const QString pris = traduire("serveurs.erreur_nom_existe_deja", {{"nom", "alpha"}});
    env.debug->viderMessages();
    EXPECT_EQ(erreurDe(serveurs().ajouterServeur(profilServeur("c", " alpha "))), pris);
    EXPECT_FALSE(attendre(serveurs().serveurExiste("c")));
    EXPECT_EQ(env.journal().last(), "erreur|" + traduire("erreurs.erreur_ajout_donnees", {{"details", pris}}));

    Serveur bravo = env.lu("b");
    bravo.nom = QStringLiteral("ALPHA");
    EXPECT_EQ(erreurDe(serveurs().modifierServeur(bravo)), traduire("serveurs.erreur_nom_existe_deja", {{"nom", "ALPHA"}}));
    // The refused change was not written, even in part: the stored name is still the old one.
    EXPECT_EQ(env.lu("b").nom, "Bravo");

    // Its own name, in another case, is no conflict.
    Serveur alpha = env.lu("a");
    alpha.nom = QStringLiteral("ALPHA");
    EXPECT_EQ(erreurDe(serveurs().modifierServeur(alpha)), "");
    // The comparison ignores case but the name is stored as typed.
    EXPECT_EQ(env.lu("a").nom, "ALPHA");

    const QString copie = traduire("serveurs.copie_de", {{"nom", "Alpha"}});
    EXPECT_EQ(attendre(serveurs().nomCopieLibre("Alpha")), copie);
    // Saved in capitals, the first copy name must still count as taken.
    attendre(serveurs().ajouterServeur(profilServeur("c", copie.toUpper())));
    EXPECT_EQ(attendre(serveurs().nomCopieLibre("Alpha")), copie + " (2)");
    attendre(serveurs().ajouterServeur(profilServeur("d", copie + " (2)")));
    // The blanks around the name are dropped before the copy name is built. With the plain copy
    // and "(2)" both taken, the search moves on to "(3)".
    EXPECT_EQ(attendre(serveurs().nomCopieLibre(" Alpha ")), copie + " (3)");
}

TEST_F(ServeursTest, EnregistrerLeProfilActuelGardeLesMethodesSaufNouveauModeDeConnexion)
{
    env.enregistrer(profilServeur("a", "Alpha"), true);
    env.enregistrer(profilServeur("b", "Bravo"));
    // Set by hand on the table, not by a preset, so that its survival or loss shows what each save
    // does to the routing.
    attendre(env.methodes->definirMethode(TypeOperation::ajouterProduit, MethodeOperation::baseDonnees));

    // A rename and a new password: the routing the user set stays.
    Serveur alpha = *attendre(serveurs().lireServeurActuel());
    alpha.nom = QStringLiteral("Alpha 2");
    alpha.motDePasseMysql = QStringLiteral("nouveau");
    // The caller's copy says it is not current. The save must not believe it, and the check below
    // finds the profile still current.
    alpha.estActuel = false;
    attendre(serveurs().modifierServeur(alpha));
    // The current server is kept in memory, so finding the new name and password here shows that
    // the save renewed that copy too.
    const auto actuel = attendre(serveurs().lireServeurActuel());
    EXPECT_EQ(actuel->nom, "Alpha 2");
    EXPECT_EQ(actuel->motDePasseMysql, "nouveau");
    EXPECT_TRUE(actuel->estActuel);
    EXPECT_EQ(actuel->etatConnexion, EtatConnexion::connecte);
    EXPECT_EQ(env.methodes->lireMethode(TypeOperation::ajouterProduit), MethodeOperation::baseDonnees);

    // A new products mode: only the mode.
    alpha.modeRecuperation = ModeRecuperationDonnees::full;
    attendre(serveurs().modifierServeur(alpha));
    EXPECT_EQ(env.methodes->lireModeRecuperation(), ModeRecuperationDonnees::full);
    // The hand-set method is still there, so changing the way products are fetched does not reload
    // a preset.
    EXPECT_EQ(env.methodes->lireMethode(TypeOperation::ajouterProduit), MethodeOperation::baseDonnees);

    // Another server saved: the table does not move.
    Serveur bravo = env.lu("b");
    bravo.modeConnexion = ModeConnexion::apiSeul;
    attendre(serveurs().modifierServeur(bravo));
    // Bravo went to API only, but it is not the current server; had its preset been applied, this
    // operation would now go through the API.
    EXPECT_EQ(env.methodes->lireMethode(TypeOperation::recupererProduits), MethodeOperation::baseDonnees);

    // API only for the current server: its preset.
    alpha.modeConnexion = ModeConnexion::apiSeul;
    // This is the one save that changes the connection mode of the current server. It replaces the
    // whole routing checked here, including the method set by hand at the start, but leaves the
    // products mode at full.
    attendre(serveurs().modifierServeur(alpha));
    for (const TypeOperation operation : {TypeOperation::recupererProduits, TypeOperation::ajouterProduit,
                                          TypeOperation::modifierCommande})
        EXPECT_EQ(env.methodes->lireMethode(operation), MethodeOperation::api);
    EXPECT_EQ(env.methodes->lireModeRecuperation(), ModeRecuperationDonnees::full);

    EXPECT_EQ(erreurDe(serveurs().modifierServeur(profilServeur("z", "Zoulou"))),
              traduire("erreurs.serveur_inexistant_modifier", {{"identifiant", "z"}}));
}

TEST_F(ServeursTest, SupprimerUnProfilInconnuEchoueEtUnProfilConnecteEstDeconnecteAvant)
{
    // Both calls refuse an unknown id, each with its own message, before any profile has been
    // stored.
    EXPECT_EQ(erreurDe(serveurs().supprimerServeur("z")), traduire("erreurs.serveur_inexistant_supprimer", {{"identifiant", "z"}}));
    EXPECT_EQ(erreurDe(serveurs().deconnecterServeur("z")), traduire("erreurs.serveur_inexistant_deconnecter", {{"identifiant", "z"}}));

    env.enregistrer(profilServeur("a", "Alpha"), true);
    // A limit is set by hand to give the disconnection something to undo; otherwise finding the
    // defaults afterwards would prove nothing.
    LimitesLongueurChamps::definirLimitesLongueurChamps({{QStringLiteral("ean13"), 20}});
    // An empty list is still a filled cache, so the optional without a value below shows that it
    // was dropped and not merely emptied.
    env.configuration->categories = QList<Categorie>();
    attendre(serveurs().supprimerServeur("a"));
    EXPECT_FALSE(attendre(serveurs().serveurExiste("a")));
    EXPECT_FALSE(attendre(serveurs().lireServeurActuel()).has_value());
    // Deleting a connected profile also undoes what belonged to its connection: the field limits
    // return to their defaults and the category cache is dropped.
    EXPECT_EQ(LimitesLongueurChamps::lire(), LimitesLongueurChamps::parDefaut());
    EXPECT_FALSE(env.configuration->categories.has_value());
    EXPECT_EQ(env.journal(NiveauDebug::succes).last(), traduire("serveurs.suppression_serveur_succes"));
}

TEST_F(ServeursTest, UneErreurDeConnexionSignaleeMetLeServeurEnErreurUneFois)
{
    QSignalSpy publies(env.serveurs.get(), &GestionnaireServeurs::changementConnexionStream);
    // The text does carry a connection marker; it is ignored here only because there is no current
    // server to put in error.
    attendre(serveurs().signalerErreurConnexion("SocketException: Connection refused"));
    EXPECT_TRUE(publies.isEmpty()); // no current server

    env.enregistrer(profilServeur("a", "Alpha"), true);
    // An answer with an error code means the server was reached, so it is not a lost connection.
    // The next text fails for its case: the markers are matched exactly, and "connection refused"
    // in small letters is not one.
    attendre(serveurs().signalerErreurConnexion("ApiException [400]: Bad Request"));
    attendre(serveurs().signalerErreurConnexion("connection refused"));
    EXPECT_EQ(env.lu("a").etatConnexion, EtatConnexion::connecte);
    EXPECT_TRUE(publies.isEmpty());

    attendre(serveurs().signalerErreurConnexion("ReseauException: Connection refused"));
    // The same failure again, as happens when several calls fail together: the server is already
    // in error, so there is no second signal and no second warning.
    attendre(serveurs().signalerErreurConnexion("ReseauException: Connection refused"));
    EXPECT_EQ(env.lu("a").etatConnexion, EtatConnexion::erreurConnexion);
    ASSERT_EQ(publies.size(), 1);
    EXPECT_EQ(publies.at(0).at(0).value<Serveur>().etatConnexion, EtatConnexion::erreurConnexion);
    EXPECT_EQ(env.journal(NiveauDebug::avertissement).count(traduire("serveurs.connexion_perdue_auto", {{"nom", "Alpha"}})), 1);

    // Once disposed, nothing is published. (Disconnecting drops the memory copy, which holds
    // the error state.)
    attendre(serveurs().deconnecterServeur("a"));
    serveurs().dispose();
    attendre(serveurs().signalerErreurConnexion("TimeoutException"));
    // Disposal stops the signal, not the work: the disconnected profile is still the current one,
    // and its new state is written to the store.
    EXPECT_EQ(env.lu("a").etatConnexion, EtatConnexion::erreurConnexion);
    // Still the one signal from the first failure; neither the disconnection nor the report after
    // disposal added another.
    EXPECT_EQ(publies.size(), 1);
}

TEST_F(ServeursTest, LaConnexionAutomatiqueSansServeurOuDejaConnecteNeTouchePasAuReseau)
{
    // Having no current server is answered with false and a warning, not with an exception.
    EXPECT_FALSE(attendre(serveurs().assurerConnexion()));
    EXPECT_TRUE(env.journal(NiveauDebug::avertissement).contains(traduire("erreurs.aucun_serveur_actuel")));

    // A profile that would fail at once if anything were tried.
    Serveur injoignable = profilServeur("a", "Alpha");
    injoignable.adresse = QStringLiteral("0.0.0.0");
    injoignable.urlApi = QStringLiteral("http://0.0.0.0:1/api");
    env.enregistrer(injoignable, true);
    // The profile is stored as connected, and that is enough to answer true. Its address and port
    // could not have given a connection, so a real attempt would have shown as an error in the
    // journal.
    EXPECT_TRUE(attendre(serveurs().assurerConnexion()));
    EXPECT_EQ(env.journal(NiveauDebug::erreur), QStringList());

    EXPECT_EQ(erreurDe(serveurs().connecterServeur("z")), traduire("erreurs.serveur_inexistant_connecter", {{"identifiant", "z"}}));
    // The failed request for an unknown id leaves the connected server as it was.
    EXPECT_EQ(env.lu("a").etatConnexion, EtatConnexion::connecte);
}

// Failures of the web service and of the shop database to reach their peer carry a marker.
TEST(MarqueursErreurConnexion, LesEchecsReseauDesDeuxCouchesSontReconnus)
{
    // Each text is produced by the same code that words real failures, so a change of wording that
    // loses a marker fails here.
    struct Cas {
        const char* nom;
        QString texte;
        bool connexion;
    };
    // The last rows are the counter-examples: a wrong password, a failed TLS handshake and an HTTP
    // 500 all come from a peer that was reached. Markers written in small letters are not
    // recognised either.
    const std::vector<Cas> cas = {
        {"http refusee", EchecReseau(natureEchecReseau(QNetworkReply::ConnectionRefusedError), "x").texte(), true},
        {"http hote inconnu", EchecReseau(natureEchecReseau(QNetworkReply::HostNotFoundError), "x").texte(), true},
        {"http reseau", EchecReseau(natureEchecReseau(QNetworkReply::UnknownNetworkError), "x").texte(), true},
        {"http coupee", EchecReseau(natureEchecReseau(QNetworkReply::RemoteHostClosedError), "x").texte(), true},
        {"http delai", EchecReseau(natureEchecReseau(QNetworkReply::TimeoutError), "x").texte(), true},
        {"http apres trois essais", ReseauException("SocketException: Connection refused (x)", 3).texte(), true},
        {"mysql refusee", texteEchecReseau(natureEchecReseauMysql(2003, "Can't connect to server on 'h' (111)"), "x"), true},
        {"mysql injoignable", texteEchecReseau(natureEchecReseauMysql(2003, "Can't connect to server on 'h' (113)"), "x"), true},
        {"mysql reseau", texteEchecReseau(natureEchecReseauMysql(2002, "Can't connect (101 \"Network is unreachable\")"), "x"), true},
        {"mysql hote inconnu", texteEchecReseau(natureEchecReseauMysql(2005, "Unknown server host 'h' (-2)"), "x"), true},
        {"mysql perdue", texteEchecReseau(natureEchecReseauMysql(2013, "Lost connection to server during query"), "x"), true},
        {"mysql partie", texteEchecReseau(natureEchecReseauMysql(2006, "Server has gone away"), "x"), true},
        {"mysql delai", texteEchecReseau(natureEchecReseauMysql(2013, "Lost connection, system error: 110"), "x"), true},
        {"aucun serveur", "Exception: Aucun serveur connecté", true},
        {"mot de passe", MysqlException("Access denied for user 'u'@'h'", 1045).texte(), false},
        {"tls", EchecReseau(natureEchecReseau(QNetworkReply::SslHandshakeFailedError), "x").texte(), false},
        {"http 500", ApiException("Erreur 500", 500).texte(), false},
        {"casse", "connection refused, timeoutexception", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The text is added to the failure message, since most rows build it through functions and
        // the case name alone would not show it.
        EXPECT_EQ(GestionnaireServeurs::_estErreurConnexion(c.texte), c.connexion) << c.texte.toStdString();
    }
    // Each refused, unreachable, reset or timed-out MySQL connection is classified as such.
    EXPECT_EQ(natureEchecReseauMysql(2003, "Can't connect to server on 'h' (111)"), NatureEchecReseau::connexionRefusee);
    // Code 2003 only says that the connection failed; the system error in brackets decides the
    // kind. 111 is a refusal, 110 a timeout and 113 an unreachable host, so the same code gives
    // three different results.
    EXPECT_EQ(natureEchecReseauMysql(2003, "Can't connect to server on 'h' (110)"), NatureEchecReseau::delaiDepasse);
    EXPECT_EQ(natureEchecReseauMysql(2003, "Can't connect to server on 'h' (113)"), NatureEchecReseau::reseauInaccessible);
    EXPECT_EQ(natureEchecReseauMysql(2013, "Lost connection (104)"), NatureEchecReseau::connexionInterrompue);
    // 1045 is the server's own refusal of the login, so it is not counted among the network
    // failures.
    EXPECT_FALSE(estCodeEchecReseauMysql(1045));
}

} // namespace
