// Saved servers against the real desktop keyring (a private, unlocked one started by the test
// script): the four secrets are found again in the keyring and never in the table.
#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/coffre_identifiants_trousseau.h"
#include "plateforme/traductions.h"
#include "plateforme/uuid.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"

#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using tests::attendre;

// Must equal the service name the worker stores under, otherwise the direct keyring lookups below
// find nothing.
const QString service = "Quorbelin";
// These column names are also the last part of the keyring keys, written as identifiant/colonne.
const QStringList colonnesSecretes = {"mot_de_passe", "cle_api", "client_secret", "access_token"};

bool busSessionPresent()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// GTEST_SKIP returns from the function it is expanded in, so this has to stay a macro used
// directly in SetUp or in a test body. Inside a helper function it would leave the helper alone
// and the test would go on.
#define EXIGER_BUS_SESSION()                                                                                         \
    if (!busSessionPresent())                                                                                        \
    GTEST_SKIP() << "No D-Bus session bus: the keyring tests run through scripts/lancer_tests.sh, which starts one " \
                    "with an unlocked keyring"

// Each secret contains the identifier, so a value read from another server's entry cannot pass for
// the right one. The password also has spaces and an accent, to take non-ASCII text through the
// keyring.
Serveur serveur(const QString& identifiant)
{
    Serveur s;
    s.identifiant = identifiant;
    s.nom = "Boutique " + identifiant.left(8);
    s.adresse = "db.exemple.fr";
    s.nomBaseDonnees = "boutique";
    s.utilisateurMysql = "admin";
    s.motDePasseMysql = "mdp é " + identifiant;
    s.urlApi = "https://exemple.fr/api";
    s.cleApi = "CLE" + identifiant;
    s.typeApi = TypeApi::adminApi;
    s.clientId = "client";
    s.clientSecret = "secret-" + identifiant;
    s.accessToken = "jeton-" + identifiant;
    s.dateCreation = DateHeure::local(2025, 3, 14, 10, 22, 33, 123);
    s.dateDerniereModification = s.dateCreation;
    return s;
}

// Gives each test its own database file in a temporary directory. The keyring is outside that
// directory, which is why the tests use fresh UUIDs as identifiers and end by deleting their
// server.
class Trousseau : public ::testing::Test {
protected:
    void SetUp() override
    {
        EXIGER_BUS_SESSION();
        // Not reached when the session bus is absent: the skip above has already returned, _worker
        // stays null and the test body is not run.
        ouvrir();
    }

    // Builds a worker on a fixed file name in the temporary directory, so a second call finds the
    // rows written through the first worker.
    void ouvrir()
    {
        _worker = std::make_unique<WorkerSqlite>(_debug);
        _worker->definirCheminBaseDonnees(_dossier.filePath("Quorbelin-DATA.db"));
        attendre(_worker->initialiserBaseSQLite());
    }

    // Closes the database before a new worker opens the same file. Reads made after this go
    // through a worker that did not do the writing.
    void rouvrir()
    {
        _worker->database()->fermer();
        ouvrir();
    }

    Ligne ligne(const QString& identifiant)
    {
        // value(0) gives a default row when nothing matches, so callers check for an empty row
        // instead of risking an index error.
        return attendre(_worker->database()->requete("SELECT * FROM serveurs WHERE identifiant = ?", {identifiant})).value(0);
    }

    // The password column is compared as text and has to be empty, whereas the other three must be
    // NULL. The row is asserted first, since a missing row would otherwise look like cleared
    // columns.
    void verifierColonnesVides(const QString& identifiant)
    {
        const Ligne l = ligne(identifiant);
        ASSERT_FALSE(l.estVide());
        EXPECT_EQ(l.valeur("mot_de_passe").toString(), "");
        for (const char* colonne : {"cle_api", "client_secret", "access_token"})
            EXPECT_TRUE(l.valeur(colonne).isNull()) << colonne;
    }

    // Asks the keyring through a store of the test's own, not through the worker, so it sees what
    // was really saved. No value means there is no entry under that key.
    std::optional<QString> entree(const QString& identifiant, const QString& colonne)
    {
        return attendre(_coffre.lire(service, identifiant + "/" + colonne));
    }

    QTemporaryDir _dossier;
    std::shared_ptr<ServiceDebug> _debug = std::make_shared<ServiceDebug>(nullptr);
    std::unique_ptr<WorkerSqlite> _worker;
    CoffreIdentifiantsTrousseau _coffre;
};

TEST_F(Trousseau, SecretsLiveInTheKeyringAndReadBackEqual)
{
    const Serveur original = serveur(genererUuidV4());
    attendre(_worker->insererServeur(original));
    verifierColonnesVides(original.identifiant);

    EXPECT_EQ(entree(original.identifiant, "mot_de_passe"), original.motDePasseMysql);
    EXPECT_EQ(entree(original.identifiant, "cle_api"), original.cleApi);
    EXPECT_EQ(entree(original.identifiant, "client_secret"), original.clientSecret);
    EXPECT_EQ(entree(original.identifiant, "access_token"), original.accessToken);

    rouvrir();
    const auto lu = attendre(_worker->lireServeurParId(original.identifiant));
    ASSERT_TRUE(lu);
    // The modification date is copied from the record read, so it is the one field this comparison
    // does not check. The four secrets are part of the equality.
    EXPECT_EQ(*lu, original.copyWith({.dateDerniereModification = lu->dateDerniereModification}));
    EXPECT_EQ(lu->accessToken, original.accessToken);

    // Deleting the server has to remove its keyring entries too, not just its row; the loop asks
    // for all four keys.
    attendre(_worker->supprimerServeur(original.identifiant));
    for (const QString& colonne : colonnesSecretes)
        EXPECT_FALSE(entree(original.identifiant, colonne)) << colonne.toStdString();
}

// What the desktop's keyring manager shows for an entry (secret-tool, the Secret Service's own
// command-line client).
QString libelleDansLeTrousseau(const QString& cle)
{
    QProcess outil;
    outil.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"),
                                                service, QStringLiteral("user"), cle});
    // False after ten seconds, and also when the program could not be started. The empty label
    // then makes the caller's expectations fail instead of hanging the test.
    if (!outil.waitForFinished(10000))
        return {};
    // secret-tool prints the attributes on stdout or stderr depending on its version.
    const QString sortie = QString::fromUtf8(outil.readAllStandardOutput() + outil.readAllStandardError());
    // Keeps the first label line. The prefix "label = " is 8 characters long, so mid(8) leaves the
    // label alone.
    for (const QString& ligne : sortie.split(QLatin1Char('\n'))) {
        if (ligne.startsWith(QStringLiteral("label = ")))
            return ligne.mid(8);
    }
    return {};
}

// A profile for the Admin API alone: no database host, name nor user.
TEST_F(Trousseau, AnAdminApiProfileWithoutDatabaseTextsSavesAndShowsNamedEntries)
{
    Serveur s;
    s.identifiant = genererUuidV4();
    s.nom = "Boutique API " + s.identifiant.left(8);
    s.urlApi = "https://exemple.fr";
    s.typeApi = TypeApi::adminApi;
    s.clientId = "client";
    s.clientSecret = "secret-" + s.identifiant;
    s.modeConnexion = ModeConnexion::apiSeul;
    s.dateCreation = DateHeure::local(2025, 3, 14, 10, 22, 33, 123);
    s.dateDerniereModification = s.dateCreation;
    // States the premise: these texts are null, not merely empty, and the insertion below still
    // has to succeed with them.
    ASSERT_TRUE(s.adresse.isNull() && s.nomBaseDonnees.isNull() && s.utilisateurMysql.isNull() && s.motDePasseMysql.isNull());

    attendre(_worker->insererServeur(s));
    const Ligne l = ligne(s.identifiant);
    // The null texts of the profile must reach these four columns as empty strings.
    for (const char* colonne : {"hote", "nom_base_donnees", "nom_utilisateur", "mot_de_passe"})
        EXPECT_EQ(l.valeur(colonne), QVariant(QString(""))) << colonne;
    rouvrir();
    const auto lu = attendre(_worker->lireServeurParId(s.identifiant));
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->nom, s.nom);
    EXPECT_EQ(lu->clientSecret, s.clientSecret);
    EXPECT_TRUE(lu->adresse.isEmpty());

    // The label is read by an outside program, which shows what a user would see: the profile's
    // name and the translated name of the field, not just the technical key.
    const QString libelle = libelleDansLeTrousseau(s.identifiant + "/client_secret");
    EXPECT_TRUE(libelle.contains(s.nom)) << libelle.toStdString();
    EXPECT_TRUE(libelle.contains(traduire("coffre.champs.client_secret"))) << libelle.toStdString();
    EXPECT_FALSE(entree(s.identifiant, "mot_de_passe")) << "an empty secret has no entry";
    attendre(_worker->supprimerServeur(s.identifiant));
}

TEST_F(Trousseau, ClearTextSecretsOfAnOlderFileMoveIntoTheKeyring)
{
    const Serveur original = serveur(genererUuidV4());
    attendre(_worker->insererServeur(original));
    // Recreates an older file from a normal insertion. The entries are removed first, so that the
    // clear values found in the keyring later can come from nowhere but the columns updated below.
    for (const QString& colonne : colonnesSecretes)
        attendre(_coffre.supprimer(service, original.identifiant + "/" + colonne));
    attendre(_worker->database()->executer(
        "UPDATE serveurs SET mot_de_passe = ?, cle_api = ?, client_secret = ?, access_token = ? WHERE identifiant = ?",
        {"clair-mdp", "clair-cle", "clair-secret", "clair-jeton", original.identifiant}));

    rouvrir();
    // The move is checked from three sides: the columns are emptied, the keyring holds the former
    // clear texts, and a normal read returns them.
    attendre(_worker->protegerIdentifiantsEnClair());
    verifierColonnesVides(original.identifiant);
    EXPECT_EQ(entree(original.identifiant, "mot_de_passe"), QString("clair-mdp"));
    EXPECT_EQ(entree(original.identifiant, "access_token"), QString("clair-jeton"));
    const auto lu = attendre(_worker->lireServeurParId(original.identifiant));
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->motDePasseMysql, "clair-mdp");
    EXPECT_EQ(lu->cleApi, "clair-cle");
    EXPECT_EQ(lu->clientSecret, QString("clair-secret"));
    EXPECT_EQ(lu->accessToken, QString("clair-jeton"));

    attendre(_worker->supprimerServeur(original.identifiant));
}

// In a child process of its own (the keyring connection is made once per process), the store is
// pointed at a bus that does not exist: saving must fail, and write nothing in the table.
TEST(TrousseauInaccessible, SavingAServerFailsWithoutWritingTheSecretAnywhere)
{
    EXIGER_BUS_SESSION();
    // This style runs the test program again for the child instead of only forking, so the child
    // starts without a keyring connection already made by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code is the verdict: it starts at 1 and becomes 0 only once all the checks in the
    // handler pass. The pattern is empty, so what is printed on stderr does not affect the result
    // and just explains a failure. stderr is flushed before _Exit, which ends the process without
    // running destructors.
    EXPECT_EXIT(
        {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorbelin-bus");
            QTemporaryDir dossier;
            WorkerSqlite worker(std::make_shared<ServiceDebug>(nullptr));
            worker.definirCheminBaseDonnees(dossier.filePath("Quorbelin-DATA.db"));
            attendre(worker.initialiserBaseSQLite());
            const Serveur s = serveur("hors-ligne");
            int code = 1;
            try {
                // Expected to throw. If it returns, code keeps the value 1 and the child reports a
                // failure.
                attendre(worker.insererServeur(s));
                std::fprintf(stderr, "the save succeeded without a keyring\n");
            } catch (const ErreurSimple& e) {
                // The sign § takes the place of the details, and section() keeps what comes before
                // it. A translation shaped like "A: §" gives the prefix "A: ", so the check does
                // not depend on the keyring's own error text.
                const QString prefixe =
                    traduire("erreurs.coffre_identifiants_inaccessible", {{"details", "§"}}).section(QChar(u'§'), 0, 0);
                // The table is read after the failed save, to show that not even a row without its
                // secrets was left behind.
                const auto lignes = attendre(worker.database()->requete("SELECT * FROM serveurs"));
                if (!e.message().startsWith(prefixe))
                    std::fprintf(stderr, "unexpected error: %s\n", qPrintable(e.message()));
                else if (!lignes.isEmpty())
                    std::fprintf(stderr, "a row was written\n");
                else if (e.message().contains(s.motDePasseMysql))
                    std::fprintf(stderr, "the error shows the secret\n");
                else
                    code = 0;
            }
            std::fflush(stderr);
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
