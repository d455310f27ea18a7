// Saved servers and load markers on the local database, with the secrets kept in a credential
// store (here in memory) and never in the table.
#include "config/exceptions.h"
#include "fixture_worker_sqlite.h"
#include "plateforme/traductions.h"

#include <QSet>

namespace {

using tests::attendre;
using tests::BaseTemporaire;

// The tests follow a server profile through its two homes: the row in the serveurs table and up to
// four entries in the credential store, filed under this service and a key made of the identifier
// and the field. A save has to succeed in both places or leave both as they were, and a read joins
// them again. Other tests cover the current server and its connection state, older rows with
// secrets in clear, and the load markers. The last one runs the operations on a base that was not
// opened, where some do nothing and others throw.
const QString service = "Quorbelin";

// The secrets are made from the identifier, so a test can tell whose value it found: "a1" gives
// mdp-a1, CLE-a1, secret-a1 and jeton-a1. The state is disconnected, which lets the same function
// stand for a stale profile of a connected server.
Serveur serveur(const QString& identifiant, const QString& nom)
{
    Serveur s;
    s.identifiant = identifiant;
    s.nom = nom;
    s.adresse = "db.exemple.fr";
    s.portMysql = 3307;
    s.nomBaseDonnees = "boutique";
    s.utilisateurMysql = "admin";
    s.motDePasseMysql = "mdp-" + identifiant;
    s.prefixeTable = "shop_";
    s.urlApi = "https://exemple.fr/api";
    s.cleApi = "CLE-" + identifiant;
    s.typeApi = TypeApi::adminApi;
    s.clientId = "client";
    s.clientSecret = "secret-" + identifiant;
    s.accessToken = "jeton-" + identifiant;
    s.tokenExpiration = DateHeure::local(2025, 3, 14, 11, 0, 0);
    s.modeConnexion = ModeConnexion::bddSeul;
    s.etatConnexion = EtatConnexion::deconnecte;
    // The milliseconds are there so that a date cut to the second would not read back equal.
    s.dateCreation = DateHeure::local(2025, 3, 14, 10, 22, 33, 123);
    s.dateDerniereModification = DateHeure::local(2025, 3, 14, 10, 22, 33, 123);
    s.modeRecuperation = ModeRecuperationDonnees::full;
    return s;
}

class ServeursSqlite : public ::testing::Test {
protected:
    void SetUp() override { _b.ouvrir(); }

    // Asks for the worker at each call because some tests close and reopen the base, which
    // replaces it; a reference kept across that would point to a destroyed worker.
    WorkerSqlite& worker() { return *_b.worker; }

    // A missing row gives an empty Ligne, so estVide() on the result means that the server is not
    // in the table.
    Ligne ligne(const QString& identifiant)
    {
        const auto lignes = _b.requete("SELECT * FROM serveurs WHERE identifiant = ?", {identifiant});
        return lignes.isEmpty() ? Ligne() : lignes.first();
    }

    // "identifiant:est_actuel:etat_connexion" for every row, by identifier.
    QStringList etats()
    {
        QStringList resultat;
        for (const Ligne& l : _b.requete("SELECT * FROM serveurs ORDER BY identifiant"))
            resultat << QStringLiteral("%1:%2:%3").arg(l.valeur("identifiant").toString(), l.valeur("est_actuel").toString(),
                                                      l.valeur("etat_connexion").toString());
        return resultat;
    }

    BaseTemporaire _b;
};

TEST_F(ServeursSqlite, ASavedServerReadsBackEqualWhileTheTableHoldsNoSecret)
{
    const Serveur original = serveur("a1", "Alpha");
    attendre(worker().insererServeur(original));

    const Ligne l = ligne("a1");
    // The password column holds an empty text while the three other secret columns hold NULL. The
    // clean-up of older rows further down must end in the same state.
    EXPECT_EQ(l.valeur("mot_de_passe").toString(), "");
    EXPECT_FALSE(l.valeur("mot_de_passe").isNull());
    for (const char* colonne : {"cle_api", "client_secret", "access_token"})
        EXPECT_TRUE(l.valeur(colonne).isNull()) << colonne;
    // Entries are found by a pair, the service and then "identifier/field".
    EXPECT_EQ(_b.coffre->entrees().value({service, "a1/mot_de_passe"}), "mdp-a1");
    EXPECT_EQ(_b.coffre->entrees().value({service, "a1/cle_api"}), "CLE-a1");
    EXPECT_EQ(_b.coffre->entrees().value({service, "a1/client_secret"}), "secret-a1");
    EXPECT_EQ(_b.coffre->entrees().value({service, "a1/access_token"}), "jeton-a1");
    // The keyring manager shows each entry under the server's name and its field.
    QSet<QString> libelles;
    for (const char* champ : {"mot_de_passe", "cle_api", "client_secret", "access_token"}) {
        const QString libelle = _b.coffre->libelles().value({service, QStringLiteral("a1/") + champ});
        EXPECT_TRUE(libelle.contains("Alpha")) << libelle.toStdString();
        EXPECT_TRUE(libelle.contains(traduire(QStringLiteral("coffre.champs.") + champ))) << libelle.toStdString();
        libelles.insert(libelle);
    }
    // Four different labels: two fields with the same label would make the set smaller.
    EXPECT_EQ(libelles.size(), 4);

    const auto lu = attendre(worker().lireServeurParId("a1"));
    ASSERT_TRUE(lu);
    // The modification date is taken from the row read, so it does not count in the comparison;
    // the other compared fields must match what was saved.
    EXPECT_EQ(*lu, original.copyWith({.dateDerniereModification = lu->dateDerniereModification}));
    EXPECT_EQ(lu->accessToken, original.accessToken);
    EXPECT_EQ(lu->tokenExpiration, original.tokenExpiration);
    EXPECT_FALSE(attendre(worker().lireServeurParId("absent")));

    // Clearing a secret removes its entry rather than storing an empty one.
    Serveur sansCle = original;
    // Two ways of having no secret: an empty text for the key and no value for the token. Both
    // must remove the entry.
    sansCle.cleApi = "";
    sansCle.accessToken.reset();
    attendre(worker().insererServeur(sansCle));
    // contains() is needed here, as value() would give an empty text for a missing entry and for
    // an empty one alike.
    EXPECT_FALSE(_b.coffre->entrees().contains({service, "a1/cle_api"}));
    EXPECT_FALSE(_b.coffre->entrees().contains({service, "a1/access_token"}));
    const auto relu = attendre(worker().lireServeurParId("a1"));
    ASSERT_TRUE(relu);
    // The two cleared secrets come back in the form they were saved in, and the password, which
    // was not cleared, is still there.
    EXPECT_EQ(relu->cleApi, "");
    EXPECT_FALSE(relu->accessToken);
    EXPECT_EQ(relu->motDePasseMysql, "mdp-a1");
}

TEST_F(ServeursSqlite, ServersAreListedByNameInByteOrder)
{
    for (const auto& [id, nom] : QList<QPair<QString, QString>>{{"1", "beta"}, {"2", "Zeta"}, {"3", "alpha"}, {"4", "Alpha"}})
        attendre(worker().insererServeur(serveur(id, nom)));
    QStringList noms;
    for (const Serveur& s : attendre(worker().lireServeurs()))
        noms << s.nom;
    // Capitals come before small letters in byte order (Z is 90, a is 97), so Zeta stands before
    // alpha. A sort that ignores case would put it last.
    EXPECT_EQ(noms, (QStringList{"Alpha", "Zeta", "alpha", "beta"}));
}

TEST_F(ServeursSqlite, CurrentServerAndConnectionStates)
{
    for (const QString& id : {"a", "b", "c"})
        attendre(worker().insererServeur(serveur(id, id.toUpper())));
    // Having no current server is an answer, not an error: the read gives nothing and leaves a
    // warning in the log.
    EXPECT_FALSE(attendre(worker().lireServeurActuel()));
    EXPECT_EQ(_b.journal().last(), "avertissement|" + traduire("erreurs.aucun_serveur_actuel_defini"));

    attendre(worker().definirServeurActuel("b"));
    // Making a server current also marks it as connected and writes its connection time; the
    // others get neither.
    EXPECT_EQ(etats(), (QStringList{"a:0:deconnecte", "b:1:connecte", "c:0:deconnecte"}));
    EXPECT_FALSE(ligne("b").valeur("derniere_connexion").isNull());
    EXPECT_TRUE(ligne("a").valeur("derniere_connexion").isNull());

    // Saving the current, connected server from a stale profile keeps its flag and state.
    attendre(worker().insererServeur(serveur("b", "B renamed")));
    // The saved profile says disconnected, yet the row stays current and connected: on an existing
    // row a save changes the name but leaves these two columns alone.
    EXPECT_EQ(etats(), (QStringList{"a:0:deconnecte", "b:1:connecte", "c:0:deconnecte"}));
    EXPECT_EQ(ligne("b").valeur("nom").toString(), "B renamed");

    // A restart disconnects everyone and keeps the current server.
    attendre(worker().deconnecterTousLesServeurs());
    // The state changes but the flag stays, so the current server can still be found after a
    // restart.
    EXPECT_EQ(etats(), (QStringList{"a:0:deconnecte", "b:1:deconnecte", "c:0:deconnecte"}));
    const auto actuel = attendre(worker().lireServeurActuel());
    ASSERT_TRUE(actuel);
    EXPECT_EQ(actuel->identifiant, "b");
    EXPECT_EQ(actuel->etatConnexion, EtatConnexion::deconnecte);

    // Only a connection writes the time of the last connection.
    const QVariant derniere = ligne("b").valeur("derniere_connexion");
    // These three states are written without touching the time; the connected state, tried next on
    // server a, sets it.
    for (EtatConnexion etat : {EtatConnexion::connexionEnCours, EtatConnexion::erreurConnexion, EtatConnexion::connexionPerdue}) {
        attendre(worker().mettreAJourEtatConnexionServeur("b", etat));
        EXPECT_EQ(ligne("b").valeur("etat_connexion").toString(), nomValeur(etat));
        EXPECT_EQ(ligne("b").valeur("derniere_connexion"), derniere);
    }
    attendre(worker().mettreAJourEtatConnexionServeur("a", EtatConnexion::connecte));
    EXPECT_FALSE(ligne("a").valeur("derniere_connexion").isNull());

    // An unknown identifier leaves no server current.
    attendre(worker().definirServeurActuel("inconnu"));
    // Server a was connected just before and b was current with a lost connection. Both end as 0
    // and disconnected, because the reset of the rows happens even when no row matches the new
    // identifier.
    EXPECT_EQ(etats(), (QStringList{"a:0:deconnecte", "b:0:deconnecte", "c:0:deconnecte"}));
}

TEST_F(ServeursSqlite, ChangingTheCurrentServerIsAtomic)
{
    attendre(worker().insererServeur(serveur("a", "A")));
    attendre(worker().definirServeurActuel("a"));
    // A trigger makes the second statement fail: the first must not stay applied.
    attendre(worker().database()->executer(
        "CREATE TRIGGER refus BEFORE UPDATE OF est_actuel ON serveurs WHEN NEW.est_actuel = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refus'); END"));
    // The trigger lets est_actuel go to 0 and refuses 1, so clearing the flag works and setting it
    // again fails.
    EXPECT_THROW(attendre(worker().definirServeurActuel("a")), ErreurSimple);
    // Without a transaction the row would be left at 0, with no current server at all.
    EXPECT_EQ(etats(), (QStringList{"a:1:connecte"}));
    EXPECT_TRUE(_b.journal().last().startsWith("erreur|"));
}

TEST_F(ServeursSqlite, DeletingAServerRemovesItsSecretsAndAnUnknownOneFails)
{
    attendre(worker().insererServeur(serveur("a", "A")));
    attendre(worker().insererServeur(serveur("b", "B")));
    attendre(worker().supprimerServeur("a"));
    EXPECT_TRUE(ligne("a").estVide());
    // The second part of the key starts with the identifier, so what remains must belong to b.
    for (const auto& [cle, valeur] : _b.coffre->entrees().asKeyValueRange())
        EXPECT_TRUE(cle.second.startsWith("b/")) << cle.second.toStdString();
    // Exactly b's four secrets: the deletion removed those of a and took nothing else.
    EXPECT_EQ(_b.coffre->entrees().size(), 4);

    try {
        attendre(worker().supprimerServeur("zz-inconnu"));
        ADD_FAILURE() << "deleting an unknown server should fail";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), traduire("erreurs.serveur_identifiant_introuvable", {{"identifiant", "zz-inconnu"}}));
        const MessageDebug dernier = _b.debug->messages().last();
        EXPECT_EQ(dernier.niveau, NiveauDebug::erreur);
        // The log message wraps the text of the exception, so the unknown identifier appears there
        // as well.
        EXPECT_EQ(dernier.message, traduire("erreurs.erreur_suppression_donnees", {{"details", e.message()}}));
    }
}

TEST_F(ServeursSqlite, AnUnreachableStoreFailsTheSaveAndNoSecretReachesTheTableOrTheLog)
{
    attendre(worker().insererServeur(serveur("a", "Alpha")));
    const Ligne avant = ligne("a");

    _b.coffre->definirInaccessible(true);
    Serveur modifie = serveur("a", "Alpha 2");
    modifie.motDePasseMysql = "nouveau-secret";
    try {
        attendre(worker().insererServeur(modifie));
        ADD_FAILURE() << "the save should fail";
    } catch (const ErreurSimple& e) {
        // The details in brackets depend on the store, so the comparison stops at the first
        // bracket: section() returns the text before it.
        EXPECT_TRUE(e.message().startsWith(traduire("erreurs.coffre_identifiants_inaccessible", {{"details", ""}}).section('(', 0, 0)))
            << e.message().toStdString();
    }
    // The whole row is compared: even the new name, which is no secret, must not be saved when the
    // store fails.
    EXPECT_EQ(ligne("a"), avant);
    EXPECT_THROW(attendre(worker().insererServeur(serveur("nouveau", "N"))), ErreurSimple);
    EXPECT_TRUE(ligne("nouveau").estVide());
    // Reading the list fails too, rather than returning servers with empty passwords.
    EXPECT_THROW(attendre(worker().lireServeurs()), ErreurSimple);

    const QString journal = _b.debug->exporterMessagesTexte();
    // Looks for the refused secrets and also for those saved earlier, since an error message could
    // quote either.
    for (const QString& secret : {"nouveau-secret", "mdp-a", "CLE-a", "secret-a", "jeton-a", "mdp-nouveau"})
        EXPECT_FALSE(journal.contains(secret)) << secret.toStdString();
}

// A store that keeps every entry but refuses to write one field, after the fields before it.
class CoffreRefusantUnChamp : public CoffreIdentifiantsMemoire {
public:
    // The name of the field to refuse, without the slash that ecrire() puts before it.
    explicit CoffreRefusantUnChamp(QString champ) : _champ(std::move(champ)) {}

    // The texts are passed by value because a coroutine can outlive the caller's arguments once it
    // is suspended.
    QCoro::Task<> ecrire(QString service, QString cle, QString valeur) override
    {
        // The slash makes the whole field name count, so a longer name that merely ends the same
        // way is not refused.
        if (_refuser && cle.endsWith("/" + _champ))
            throw ErreurSimple("écriture refusée");
        // The class name in front calls the base version; without it the function would call
        // itself without end.
        co_await CoffreIdentifiantsMemoire::ecrire(service, cle, valeur);
    }
    void refuser() { _refuser = true; }

private:
    QString _champ;
    // Off at first, so a test can save a complete server before the refusals begin.
    bool _refuser = false;
};

TEST_F(ServeursSqlite, ASaveWhoseSecretsCannotBeStoredLeavesTheRowAndTheStoreAsTheyWere)
{
    // Kept under its own type, because the fixture holds it as the base class, which has no
    // refuser().
    auto coffre = std::make_shared<CoffreRefusantUnChamp>("client_secret");
    // The worker receives its store when it is built, so the base is closed, the store swapped and
    // a new worker opened.
    _b.fermer();
    _b.coffre = coffre;
    _b.ouvrir();
    attendre(worker().insererServeur(serveur("a", "Alpha")));
    const Ligne avant = ligne("a");
    // Copies of the entries and labels taken before the refusals, to compare with after each
    // failed save.
    const auto entrees = coffre->entrees();
    const auto libelles = coffre->libelles();
    coffre->refuser();

    Serveur modifie = serveur("a", "Alpha 2");
    // Three kinds of change at once: a new password, a key to remove and a client secret that will
    // be refused. The first two have to be undone when the third fails.
    modifie.motDePasseMysql = "nouveau-mdp";
    modifie.cleApi = "";
    modifie.clientSecret = "nouveau-secret";
    // The second case has no earlier state to return to, so undoing it means that no entry of n
    // may remain. It runs after the first, and both must leave the same picture.
    const QList<std::pair<const char*, Serveur>> cas{{"existing server", modifie}, {"new server", serveur("n", "Nouveau")}};
    for (const auto& [nom, s] : cas) {
        SCOPED_TRACE(nom);
        EXPECT_THROW(attendre(worker().insererServeur(s)), ErreurSimple);
        EXPECT_EQ(ligne("a"), avant);
        EXPECT_TRUE(ligne("n").estVide());
        EXPECT_EQ(coffre->entrees(), entrees);
        // The labels carry the server's name, so restoring the values alone would leave "Alpha 2"
        // on entries of a server still called Alpha.
        EXPECT_EQ(coffre->libelles(), libelles);
    }
    const auto lu = attendre(worker().lireServeurParId("a"));
    ASSERT_TRUE(lu);
    // Read through the worker as well: the row and the store still fit together.
    EXPECT_EQ(lu->motDePasseMysql, "mdp-a");
    EXPECT_EQ(lu->clientSecret, QString("secret-a"));
}

TEST_F(ServeursSqlite, AnUnsafeTablePrefixIsNeverSaved)
{
    // A statement separator, a backtick and a space: a prefix becomes part of table names, which
    // cannot be bound as parameters, so such characters would change the query itself.
    for (const QString& prefixe : {"ps_; DROP TABLE ps_orders; --", "ps`", "p s_"}) {
        Serveur s = serveur("p", "P");
        s.prefixeTable = prefixe;
        EXPECT_THROW(attendre(worker().insererServeur(s)), ErreurSimple) << prefixe.toStdString();
        EXPECT_TRUE(ligne("p").estVide());
        // The refusal must not leave secrets in the store for a server that has no row.
        EXPECT_TRUE(_b.coffre->entrees().isEmpty());
    }
}

TEST_F(ServeursSqlite, SecretsWrittenInClearAreUsedThenMovedToTheStore)
{
    attendre(worker().insererServeur(serveur("ancien", "Ancien")));
    attendre(worker().insererServeur(serveur("deja", "Deja")));
    // A row as an earlier build wrote it, secrets in clear and nothing in the store.
    for (const QString& colonne : {"mot_de_passe", "cle_api", "client_secret", "access_token"})
        attendre(_b.coffre->supprimer(service, "ancien/" + colonne));
    attendre(worker().database()->executer(
        "UPDATE serveurs SET mot_de_passe = 'clair-mdp', cle_api = 'clair-cle', client_secret = 'clair-secret', "
        "access_token = 'clair-jeton' WHERE identifiant = 'ancien'"));
    // A stale clear value next to an entry in the store: the store wins.
    attendre(worker().database()->executer("UPDATE serveurs SET mot_de_passe = 'perime' WHERE identifiant = 'deja'"));

    // With nothing in the store the read falls back on the columns, so an older profile works
    // before its secrets are moved.
    const auto lu = attendre(worker().lireServeurParId("ancien"));
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->motDePasseMysql, "clair-mdp");
    EXPECT_EQ(lu->cleApi, "clair-cle");
    EXPECT_EQ(lu->clientSecret, "clair-secret");
    EXPECT_EQ(lu->accessToken, "clair-jeton");

    // The open never touches the store; while the store is out of reach the columns stay
    // usable and a warning names the server.
    _b.fermer();
    // The next worker is given this same store object, so it is already out of reach when the base
    // is opened again.
    _b.coffre->definirInaccessible(true);
    _b.ouvrir();
    // An unreachable store is not an error here: the call ends normally and the clear values stay,
    // as deleting them would lose the one copy.
    attendre(worker().protegerIdentifiantsEnClair());
    EXPECT_EQ(ligne("ancien").valeur("mot_de_passe").toString(), "clair-mdp");
    const QStringList avertissements = _b.journal().filter("avertissement|");
    // One warning per server, not per secret: Ancien has four values in clear and is named once.
    EXPECT_EQ(avertissements.size(), 2);
    EXPECT_EQ(avertissements.filter("Ancien").size(), 1) << avertissements.join('\n').toStdString();
    EXPECT_EQ(avertissements.filter("Deja").size(), 1) << avertissements.join('\n').toStdString();

    _b.coffre->definirInaccessible(false);
    attendre(worker().protegerIdentifiantsEnClair());
    // Once moved, the columns hold what a normal save leaves: an empty password and NULL for the
    // rest.
    const Ligne l = ligne("ancien");
    EXPECT_EQ(l.valeur("mot_de_passe").toString(), "");
    for (const char* colonne : {"cle_api", "client_secret", "access_token"})
        EXPECT_TRUE(l.valeur(colonne).isNull()) << colonne;
    EXPECT_EQ(ligne("deja").valeur("mot_de_passe").toString(), "");
    EXPECT_EQ(_b.coffre->entrees().value({service, "ancien/mot_de_passe"}), "clair-mdp");
    EXPECT_TRUE(_b.coffre->libelles().value({service, "ancien/mot_de_passe"}).contains("Ancien"));
    // The stale value 'perime' was cleared from the table without being copied over the entry
    // already in the store.
    EXPECT_EQ(_b.coffre->entrees().value({service, "deja/mot_de_passe"}), "mdp-deja");

    // The profile reads the same as before the move, so callers notice no difference.
    const auto relu = attendre(worker().lireServeurParId("ancien"));
    ASSERT_TRUE(relu);
    EXPECT_EQ(relu->motDePasseMysql, "clair-mdp");
    EXPECT_EQ(relu->accessToken, "clair-jeton");
}

TEST_F(ServeursSqlite, LoadMarkers)
{
    EXPECT_FALSE(attendre(worker().estEntiteVerifiee("marques_minimales")));
    attendre(worker().marquerEntiteVerifiee("marques_minimales", "bdd"));
    attendre(worker().marquerEntiteVerifiee("marques_minimales"));
    attendre(worker().marquerEntiteVerifiee("produits_complets"));
    const auto lignes = _b.requete("SELECT * FROM ps_sync_check WHERE entity_type = 'marques_minimales'");
    // Marking again replaces the row: the first call wrote "bdd" and the second, without a mode,
    // leaves its default "api".
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().valeur("sync_mode").toString(), "api");
    // The time is in milliseconds, and 60000 leaves a minute for a slow machine.
    EXPECT_NEAR(lignes.first().valeur("last_check_timestamp").toDouble(),
                static_cast<double>(QDateTime::currentMSecsSinceEpoch()), 60000.0);

    // A marker never expires.
    attendre(worker().database()->executer("UPDATE ps_sync_check SET last_check_timestamp = ?",
                                           {QDateTime::currentMSecsSinceEpoch() - 366LL * 86400 * 1000}));
    // The update had no WHERE, so both markers are now 366 days old. That is 31,622,400,000 ms,
    // more than a 32-bit int can hold, hence the LL.
    EXPECT_TRUE(attendre(worker().estEntiteVerifiee("marques_minimales")));
    EXPECT_TRUE(attendre(worker().estEntiteVerifiee("produits_complets")));

    attendre(worker().resetTousFlagsSync());
    // The last key was not marked at all, so a removed marker and a missing one must give the same
    // answer.
    for (const QString& cle : {"marques_minimales", "produits_complets", "fournisseurs_minimaux"})
        EXPECT_FALSE(attendre(worker().estEntiteVerifiee(cle))) << cle.toStdString();
}

TEST(ServeursSansBase, OperationsOnAnUnopenedDatabase)
{
    BaseTemporaire b;
    WorkerSqlite& w = b.nouveauWorker();
    const QString nonInitialisee = traduire("erreurs.base_donnees_non_initialisee");

    // The load markers and the read by identifier accept a closed base: writes do nothing and
    // reads answer false or nothing. The operations in the table below throw instead.
    EXPECT_NO_THROW(attendre(w.marquerEntiteVerifiee("marques_minimales")));
    EXPECT_FALSE(attendre(w.estEntiteVerifiee("marques_minimales")));
    EXPECT_NO_THROW(attendre(w.resetTousFlagsSync()));
    EXPECT_FALSE(attendre(w.lireServeurParId("a")));

    struct Cas {
        const char* nom;
        std::function<void()> appel;
        QString messageJournal;
    };
    // The exception is the same for each of them, but the log message belongs to the operation.
    // Two include the text of the error as their details, the others have a fixed text. The calls
    // run later, in the loop, so a failure is reported under the name of its case.
    const QList<Cas> cas = {
        {"lireServeurs", [&] { attendre(w.lireServeurs()); }, traduire("erreurs.erreur_chargement_serveurs")},
        {"lireServeurActuel", [&] { attendre(w.lireServeurActuel()); }, traduire("workers.erreur_recherche_serveur_actuel")},
        {"definirServeurActuel", [&] { attendre(w.definirServeurActuel("a")); },
         traduire("erreurs.erreur_chargement", {{"details", nonInitialisee}})},
        {"insererServeur", [&] { attendre(w.insererServeur(serveur("a", "A"))); },
         traduire("messages_debug.erreur_insertion_serveur")},
        {"mettreAJourEtatConnexionServeur", [&] { attendre(w.mettreAJourEtatConnexionServeur("a", EtatConnexion::connecte)); },
         traduire("erreurs.erreur_mise_a_jour_donnees", {{"details", QString::fromUtf8("état connexion")}})},
        {"deconnecterTousLesServeurs", [&] { attendre(w.deconnecterTousLesServeurs()); },
         traduire("workers.erreur_deconnexion_serveurs")},
        {"supprimerServeur", [&] { attendre(w.supprimerServeur("a")); },
         traduire("erreurs.erreur_suppression_donnees", {{"details", nonInitialisee}})},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            c.appel();
            ADD_FAILURE() << "should fail";
        } catch (const ErreurSimple& e) {
            EXPECT_EQ(e.message(), nonInitialisee);
        }
        // The last message is the one compared, so the operation's own error must be the final
        // thing it logs.
        const MessageDebug dernier = b.debug->messages().last();
        EXPECT_EQ(dernier.niveau, NiveauDebug::erreur);
        EXPECT_EQ(dernier.message, c.messageJournal);
        EXPECT_EQ(dernier.source, "WorkerSqlite");
    }
}

} // namespace
