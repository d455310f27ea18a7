// Server profile files: what an export writes (member order, nulls, no Admin API secrets,
// owner-only mode, nothing secret in the log), what an import accepts, refuses and leaves out,
// the shipped demonstration list, and cancelled dialogs.
#include "config/exceptions.h"
#include "plateforme/journal_console.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_import_export_serveurs.h"
#include "support/attente.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using tests::attendre;

// Answers the dialogs with the paths set here; none is a cancelled dialog.
class SelecteurFichiersEssai : public SelecteurFichiers {
public:
    // Records what the service asked for, then answers with the path held in enregistrement. The
    // arguments are taken by value, so the coroutine owns its copies whenever it runs.
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString titre, QString nomPropose,
                                                                     QStringList extensions) override
    {
        titreEnregistrement = titre;
        nomEnregistrement = nomPropose;
        extensionsEnregistrement = extensions;
        co_return std::optional<QString>(enregistrement);
    }
    // Records only the extensions. The second parameter is left unnamed because no test looks at
    // it.
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList extensions, std::optional<QString>) override
    {
        extensionsOuverture = extensions;
        co_return std::optional<QString>(ouverture);
    }

    // Both paths start empty, so a test that forgets to set one gets the behaviour of a cancelled
    // dialog rather than an error.
    std::optional<QString> enregistrement;
    std::optional<QString> ouverture;
    // What the last dialog call received, kept so that a test can check the title, the proposed
    // name and the extensions after the service has returned.
    QString titreEnregistrement;
    QString nomEnregistrement;
    QStringList extensionsEnregistrement;
    QStringList extensionsOuverture;
};

// Each test gets a fresh fixture, hence its own temporary folder, log and selector. A test sets
// the selector's paths, calls the service through attendre, then reads the result, the file on
// disk or journal().
class ImportExportServeursTest : public ::testing::Test {
protected:
    // A profile with its optional parts filled in. The secrets are distinct strings, so a search
    // through the file or the log can tell which one leaked.
    Serveur serveurComplet() const
    {
        Serveur s;
        s.identifiant = QStringLiteral("id-complet");
        s.nom = QStringLiteral("Boutique principale");
        s.adresse = QStringLiteral("db.boutique.test");
        // The port, the prefix and, further down, the retrieval mode differ from what an import
        // fills in by default (3306, "ps_", lazy), so a member lost on the way shows up as a
        // difference.
        s.portMysql = 3307;
        s.nomBaseDonnees = QStringLiteral("boutique");
        s.utilisateurMysql = QStringLiteral("gerant");
        s.motDePasseMysql = QStringLiteral("secret-mysql-4411");
        s.prefixeTable = QStringLiteral("shop_");
        s.urlApi = QStringLiteral("https://boutique.test/api/");
        s.cleApi = QStringLiteral("CLEWEBSERVICE4411");
        // The file has no member for this type, so the value cannot survive a round trip: the
        // server comes back as webservice.
        s.typeApi = TypeApi::adminApi;
        s.clientId = QStringLiteral("client-4411");
        s.clientSecret = QStringLiteral("secret-oauth-4411");
        s.accessToken = QStringLiteral("jeton-4411");
        s.tokenExpiration = DateHeure::local(2026, 12, 31, 12);
        s.modeConnexion = ModeConnexion::apiEtBdd;
        s.modeRecuperation = ModeRecuperationDonnees::full;
        s.estActuel = true;
        s.etatConnexion = EtatConnexion::connecte;
        // Milliseconds and microseconds are both set: 123 and 456 must be written as ".123456",
        // while the 5 ms with no microseconds of the next date must be written as ".005".
        s.dateCreation = DateHeure::local(2025, 3, 14, 10, 22, 33, 123, 456);
        s.dateDerniereModification = DateHeure::local(2025, 4, 1, 8, 0, 0, 5);
        s.dateDerniereConnexion = DateHeure::local(2025, 4, 2);
        return s;
    }
    // A database-only profile. The API address and key stay unset and must be exported as null. It
    // holds nothing that the file leaves out, so it must come back from an import unchanged.
    Serveur serveurBaseSeule() const
    {
        Serveur s;
        s.identifiant = QStringLiteral("id-base");
        s.nom = QStringLiteral("Base seule");
        s.adresse = QStringLiteral("127.0.0.1");
        s.portMysql = 3306;
        s.nomBaseDonnees = QStringLiteral("boutique2");
        s.utilisateurMysql = QStringLiteral("lecteur");
        s.motDePasseMysql = QStringLiteral("secret-base-9932");
        s.prefixeTable = QStringLiteral("ps_");
        // Differs from the apiEtBdd that an import assumes when the member is absent, so this
        // profile proves that the mode is really read from the file.
        s.modeConnexion = ModeConnexion::bddSeul;
        s.etatConnexion = EtatConnexion::deconnecte;
        s.dateCreation = DateHeure::local(2025, 1, 1);
        s.dateDerniereModification = DateHeure::local(2025, 1, 2);
        return s;
    }

    // Opening with WriteOnly truncates, so one name can be reused from case to case. The file is
    // closed when f goes out of scope, which puts the bytes on disk before the caller uses the
    // returned path.
    QString ecrireFichier(const QString& nom, const QByteArray& contenu)
    {
        const QString chemin = dossier.filePath(nom);
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
        return chemin;
    }

    // Flattens the log into one line per message, "level|message", followed by a space and the
    // JSON when the message carries data. Searching these lines for a secret therefore covers the
    // attached data too.
    QStringList journal() const
    {
        QStringList lignes;
        for (const MessageDebug& m : debug->messages()) {
            // The notice of an emptied log is dropped; otherwise a test that clears the log first
            // could not expect exactly one line, or none.
            if (m.message == traduire(QStringLiteral("debug.messages_vides")))
                continue;
            lignes.append(nomValeur(m.niveau) + u'|' + m.message
                          + (m.donnees ? u' ' + QString::fromUtf8(ecrireJson(QVariant::fromValue(*m.donnees))) : QString()));
        }
        return lignes;
    }

    // The import's failure text; fails the test when it succeeded.
    QString echecImport()
    {
        // The path to open must be set beforehand. No saved server is passed, so name conflicts
        // play no part in these failures.
        try {
            attendre(service.importerServeurs({}));
        } catch (const std::exception& erreur) {
            return texteErreur(erreur);
        }
        // ADD_FAILURE does not stop the test, so an empty text is still returned and the caller's
        // comparison goes on.
        ADD_FAILURE() << "imported";
        return {};
    }

    // The folder and the files written in it are removed when the fixture is destroyed.
    QTemporaryDir dossier;
    std::shared_ptr<ServiceDebug> debug = std::make_shared<ServiceDebug>(std::make_shared<JournalConsole>());
    std::shared_ptr<SelecteurFichiersEssai> selecteur = std::make_shared<SelecteurFichiersEssai>();
    // Must stay declared after debug and selecteur: members are initialised in declaration order,
    // and the service is built from those two pointers.
    ServiceImportExportServeurs service{debug, selecteur};
};

TEST_F(ImportExportServeursTest, LExportEcritLesMembresDansLOrdreSansSecretOAuthEnModeProprietaire)
{
    // An earlier file readable by everyone: the export replaces it, owner-only.
    const QString chemin = ecrireFichier(QStringLiteral("serveurs.ostrel"), "ancien");
    QFile::setPermissions(chemin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther);
    selecteur->enregistrement = chemin;
    // Empties the log just before the export, so that the single line expected later can only come
    // from it.
    debug->viderMessages();

    EXPECT_TRUE(attendre(service.exporterServeurs({serveurComplet(), serveurBaseSeule()})));
    EXPECT_EQ(selecteur->titreEnregistrement, QStringLiteral("Exporter la configuration des serveurs"));
    EXPECT_EQ(selecteur->nomEnregistrement, QStringLiteral("Quorbelin-SERVERS"));
    EXPECT_EQ(selecteur->extensionsEnregistrement, QStringList{QStringLiteral("ostrel")});
    // An exact comparison, so any group or other bit left from the earlier file fails. Qt reports
    // the current user's rights as the User flags beside the Owner flags, which is why both pairs
    // are listed.
    EXPECT_EQ(QFile::permissions(chemin), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                              | QFileDevice::WriteUser);

    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texte = f.readAll();
    // Checked on the raw bytes, because the two-space indentation and the line breaks are lost
    // once the text is parsed.
    EXPECT_TRUE(texte.startsWith("{\n  \"version\": \"1.0\",\n  \"dateExport\": \"")) << texte.left(80).toStdString();
    const Ligne fichier = lireJson(texte).value<Ligne>();
    // Ligne keeps the members in file order, so comparing the key lists checks their order as well
    // as their presence.
    EXPECT_EQ(fichier.cles(), (QList<QString>{"version", "dateExport", "nombreServeurs", "serveurs"}));
    // The fraction has three digits, or six when there are microseconds; four or five would be
    // refused.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?$"))
                    .match(fichier.valeur("dateExport").toString())
                    .hasMatch())
        << fichier.valeur("dateExport").toString().toStdString();
    EXPECT_EQ(fichier.valeur("nombreServeurs").toLongLong(), 2);
    const QVariantList serveurs = fichier.valeur("serveurs").toList();
    // ASSERT rather than EXPECT: the two lines that follow index the list and must not run on a
    // shorter one.
    ASSERT_EQ(serveurs.size(), 2);
    const Ligne complet = serveurs[0].value<Ligne>();
    const Ligne baseSeule = serveurs[1].value<Ligne>();
    EXPECT_EQ(complet.cles(),
              (QList<QString>{"identifiant", "nom", "hote", "port", "nomBaseDonnees", "nomUtilisateur", "motDePasse",
                              "prefixeTables", "utiliseSsl", "timeoutConnexion", "versionPrestashop", "urlApi", "cleApi",
                              "modeConnexion", "modeRecuperation", "dateCreation", "dateModification", "notes"}));
    EXPECT_EQ(complet.valeur("identifiant").toString(), QStringLiteral("id-complet"));
    EXPECT_EQ(complet.valeur("motDePasse").toString(), QStringLiteral("secret-mysql-4411"));
    EXPECT_EQ(complet.valeur("dateCreation").toString(), QStringLiteral("2025-03-14T10:22:33.123456"));
    EXPECT_EQ(complet.valeur("dateModification").toString(), QStringLiteral("2025-04-01T08:00:00.005"));
    EXPECT_EQ(baseSeule.valeur("identifiant").toString(), QStringLiteral("id-base"));
    EXPECT_TRUE(baseSeule.valeur("urlApi").isNull());
    EXPECT_TRUE(baseSeule.valeur("cleApi").isNull());
    // Searches the whole text for values and for member names, so a secret written under an
    // unexpected key or at the top level is caught too.
    for (const char* absent : {"secret-oauth-4411", "client-4411", "jeton-4411", "adminApi", "typeApi", "estActuel"})
        EXPECT_FALSE(texte.contains(absent)) << absent;

    // The log names the file, never what it holds.
    const QStringList lignes = journal();
    // Exactly one line, compared in full below: attached data would add JSON after the message and
    // break the equality.
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0], QStringLiteral("succes|")
                             + traduire(QStringLiteral("serveurs.debug_export_succes"), {{QStringLiteral("fichier"), chemin}}));
    for (const char* secret : {"secret-mysql-4411", "CLEWEBSERVICE4411", "secret-base-9932"})
        EXPECT_FALSE(lignes.join(u'\n').contains(QLatin1String(secret))) << secret;

    // Read back: web-service profiles with the file's settings, no OAuth, never connected.
    selecteur->ouverture = chemin;
    const QList<Serveur> relus = attendre(service.importerServeurs({})).serveurs;
    EXPECT_EQ(selecteur->extensionsOuverture, (QStringList{QStringLiteral("ostrel"), QStringLiteral("json")}));
    ASSERT_EQ(relus.size(), 2);
    // The expected server is the original minus what the file does not carry: the API type, the
    // OAuth client, the current flag, the connection state and the last connection date.
    Serveur attendu = serveurComplet();
    attendu.typeApi = TypeApi::webservice;
    attendu.clientId.reset();
    attendu.clientSecret.reset();
    attendu.estActuel = false;
    attendu.etatConnexion = EtatConnexion::deconnecte;
    attendu.dateDerniereConnexion.reset();
    EXPECT_EQ(relus[0], attendu);
    // attendu still holds its token and expiry, yet must equal the server read. Equality therefore
    // does not cover these two fields, and they need checks of their own.
    EXPECT_FALSE(relus[0].accessToken.has_value());
    EXPECT_FALSE(relus[0].tokenExpiration.has_value());
    EXPECT_EQ(relus[1], serveurBaseSeule());
}

TEST_F(ImportExportServeursTest, LImportValideLaStructureEtLaisseDeCoteLesEntreesIllisibles)
{
    // Built from the profile's own JSON form, so this entry follows the format if it changes. The
    // next three are written by hand to control exactly which members are there.
    const QByteArray valide = ecrireJson(QVariant::fromValue(serveurBaseSeule().versJson()));
    const QByteArray sansNom = R"({"identifiant": "x", "dateCreation": "2025-01-01T00:00:00.000", "dateModification": "2025-01-01T00:00:00.000"})";
    // Complete apart from its table prefix, which holds a semicolon and SQL text; the prefix alone
    // must get the entry left out.
    const QByteArray prefixeDangereux = R"({"identifiant": "p", "nom": "P", "prefixeTables": "ps_; DROP TABLE x", "dateCreation": "2025-01-01T00:00:00.000", "dateModification": "2025-01-01T00:00:00.000"})";
    const QByteArray minimal = R"({"identifiant": "m", "nom": "Minimal", "dateCreation": "2025-01-01T00:00:00.000", "dateModification": "2025-01-01T00:00:00.000"})";
    const QString manquant = traduire(QStringLiteral("erreurs.fichier_invalide_serveurs_manquant"));
    const QString pasUneListe = traduire(QStringLiteral("erreurs.fichier_invalide_serveurs_liste"));
    const auto incompatible = [](const QString& version) {
        return traduire(QStringLiteral("erreurs.fichier_version_incompatible"), {{QStringLiteral("version"), version}});
    };

    // One file and its expected outcome. A row gives either an error or the identifiers read;
    // identifiants has a default so that error rows can omit it.
    struct Cas {
        const char* nom;
        QByteArray contenu;
        QString erreur;                 // inside "erreurs.erreur_import"; empty: accepted
        QStringList identifiants = {};  // the servers read, in order
    };
    // A major version other than 1 is refused and "1.5" passes, as does a missing or null version.
    // The number 1.0 is refused and reported as "1": the version must be text. A list at the top
    // level gives the same error as a missing "serveurs". Of the four entries in "entrées
    // illisibles", the nameless one, the 42 and the one with the bad prefix are dropped without
    // failing the import, leaving "id-base".
    const std::vector<Cas> cas = {
        {"version 2.0", R"({"version": "2.0", "serveurs": []})", incompatible("2.0")},
        {"version en nombre", R"({"version": 1.0, "serveurs": []})", incompatible("1")},
        {"version 1.5", "{\"version\": \"1.5\", \"serveurs\": [" + valide + "]}", {}, {"id-base"}},
        {"sans version", "{\"serveurs\": [" + valide + "]}", {}, {"id-base"}},
        {"version nulle", "{\"version\": null, \"serveurs\": []}", {}, {}},
        {"sans serveurs", R"({"version": "1.0"})", manquant},
        {"serveurs en objet", R"({"version": "1.0", "serveurs": {}})", pasUneListe},
        {"une liste au sommet", "[" + valide + "]", manquant},
        {"entrées illisibles", "{\"serveurs\": [" + valide + ", " + sansNom + ", 42, " + prefixeDangereux + "]}", {}, {"id-base"}},
        {"entrée minimale", "{\"serveurs\": [" + minimal + "]}", {}, {"m"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        selecteur->ouverture = ecrireFichier(QStringLiteral("import.json"), c.contenu);
        debug->viderMessages();
        if (!c.erreur.isEmpty()) {
            // Compared in full: the precise reason must sit inside the general import error.
            EXPECT_EQ(echecImport(), traduire(QStringLiteral("erreurs.erreur_import"), {{QStringLiteral("details"), c.erreur}}));
            continue;
        }
        const QList<Serveur> lus = attendre(service.importerServeurs({})).serveurs;
        QStringList identifiants;
        for (const Serveur& s : lus)
            identifiants.append(s.identifiant);
        EXPECT_EQ(identifiants, c.identifiants);
        // Only the servers read are counted.
        EXPECT_TRUE(journal().contains(
            QStringLiteral("succes|")
            + traduire(QStringLiteral("serveurs.debug_import_succes"),
                       {{QStringLiteral("count"), lus.size()}, {QStringLiteral("nombre"), lus.size()}})));
    }

    // Defaults of an entry that gives neither port nor prefix.
    selecteur->ouverture = ecrireFichier(QStringLiteral("import.json"), "{\"serveurs\": [" + minimal + "]}");
    // value(0) gives a default Serveur on an empty list instead of reading out of bounds. The
    // "entrée minimale" row has already shown that this entry is read.
    const Serveur lu = attendre(service.importerServeurs({})).serveurs.value(0);
    EXPECT_EQ(lu.portMysql, 3306);
    EXPECT_EQ(lu.prefixeTable, QStringLiteral("ps_"));
    EXPECT_EQ(lu.modeConnexion, ModeConnexion::apiEtBdd);
    EXPECT_EQ(lu.modeRecuperation, ModeRecuperationDonnees::lazy);

    // Text that is no JSON, and a file that cannot be read.
    selecteur->ouverture = ecrireFichier(QStringLiteral("import.json"), "{\"serveurs\": [");
    // With empty details only the fixed start of the message is compared, so the parser's own
    // wording is free to vary. This relies on the details coming last in the translated sentence.
    EXPECT_TRUE(echecImport().startsWith(traduire(QStringLiteral("erreurs.erreur_import"), {{QStringLiteral("details"), QString()}})));
    selecteur->ouverture = dossier.filePath(QStringLiteral("absent.ostrel"));
    EXPECT_TRUE(echecImport().startsWith(traduire(QStringLiteral("erreurs.erreur_import"), {{QStringLiteral("details"), QString()}})));
}

// Changes are sent by server name: a new server never takes a saved name or one taken earlier
// in the file (trimmed, case-blind); a server already saved keeps its own, and the count is
// that of the servers read.
TEST_F(ImportExportServeursTest, UnNomDejaPrisDevientLePremierNomLibreEtLeJournalLeDit)
{
    // Pastes both values into the JSON without escaping, so they must contain no quote or
    // backslash.
    const auto entree = [](const char* identifiant, const char* nom) {
        return QByteArray(R"({"identifiant": ")") + identifiant + R"(", "nom": ")" + nom
               + R"(", "dateCreation": "2025-01-01T00:00:00.000", "dateModification": "2025-01-01T00:00:00.000"})";
    };
    const QByteArray contenu = "{\"serveurs\": [" + entree("n1", "Base seule") + ", " + entree("id-base", "Base seule")
                               + ", " + entree("n2", " base SEULE ") + ", " + entree("n3", "Base seule (2)") + ", "
                               + entree("n4", "Autre") + ", " + entree("n5", "autre") + "]}";
    Serveur existant = serveurBaseSeule();
    Serveur deuxieme = serveurComplet();
    // Occupies "(3)" among the saved names, so that the search for a free number has to step over
    // it.
    deuxieme.nom = QStringLiteral("Base seule (3)");
    selecteur->ouverture = ecrireFichier(QStringLiteral("import.ostrel"), contenu);
    debug->viderMessages();

    const QList<Serveur> lus = attendre(service.importerServeurs({existant, deuxieme})).serveurs;
    QStringList noms;
    for (const Serveur& s : lus)
        noms.append(s.identifiant + u'=' + s.nom);
    // n1 clashes with a saved name and takes (2). id-base is already saved and keeps its name. n2
    // is trimmed, finds (2) taken by n1 and (3) by a saved server, and gets (4). n3 asks for the
    // name n1 has just received, and the suffix is added to the whole name, giving "(2) (2)". n5
    // differs from n4 only by case, so it becomes "autre (2)".
    EXPECT_EQ(noms, (QStringList{"n1=Base seule (2)", "id-base=Base seule", "n2=base SEULE (4)", "n3=Base seule (2) (2)",
                                 "n4=Autre", "n5=autre (2)"}));
    const QStringList lignes = journal();
    // All six entries count, renamed or not.
    EXPECT_TRUE(lignes.contains(QStringLiteral("succes|")
                                + traduire(QStringLiteral("serveurs.debug_import_succes"),
                                           {{QStringLiteral("count"), 6}, {QStringLiteral("nombre"), 6}})));
    // The log quotes the old name as it stands in the file, spaces included, and the new one
    // trimmed, as " base SEULE " below shows.
    const auto renomme = [](const QString& nom, const QString& nouveau) {
        return QStringLiteral("info|")
               + traduire(QStringLiteral("serveurs.import_nom_renomme"),
                          {{QStringLiteral("nom"), nom}, {QStringLiteral("nouveau_nom"), nouveau}});
    };
    EXPECT_TRUE(lignes.contains(renomme(QStringLiteral("Base seule"), QStringLiteral("Base seule (2)"))));
    EXPECT_TRUE(lignes.contains(renomme(QStringLiteral(" base SEULE "), QStringLiteral("base SEULE (4)"))));
    EXPECT_TRUE(lignes.contains(renomme(QStringLiteral("autre"), QStringLiteral("autre (2)"))));

    // The demonstration list, loaded a second time under other identifiers' profiles.
    const QList<Serveur> premiers = attendre(service.chargerServeursDemoDepuisAssets({})).serveurs;
    QList<Serveur> autres;
    for (Serveur s : premiers) {
        // With another identifier, the saved profile is no longer the same server as the
        // demonstration one. Its name then counts as taken, instead of being kept as the server's
        // own.
        s.identifiant += QStringLiteral("-autre");
        autres.append(s);
    }
    const QList<Serveur> demo = attendre(service.chargerServeursDemoDepuisAssets(autres)).serveurs;
    // Must stop here on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(demo.size(), premiers.size());
    for (qsizetype i = 0; i < demo.size(); ++i)
        EXPECT_EQ(demo[i].nom, premiers[i].nom + QStringLiteral(" (2)"));
}

TEST_F(ImportExportServeursTest, DesDialoguesAnnulesNeRendentRienSansMessage)
{
    selecteur->enregistrement.reset();
    selecteur->ouverture.reset();
    debug->viderMessages();
    // A cancelled export returns false and a cancelled import an empty list; neither throws, so
    // callers need no error handling for a cancellation.
    EXPECT_FALSE(attendre(service.exporterServeurs({serveurBaseSeule()})));
    EXPECT_TRUE(attendre(service.importerServeurs({})).serveurs.isEmpty());
    EXPECT_TRUE(journal().isEmpty()) << journal().join(u'\n').toStdString();
}

TEST_F(ImportExportServeursTest, LesEchecsDExportArriventEnveloppes)
{
    // Returns the failure text, or an empty string when the export went through, which then fails
    // the comparisons below.
    const auto echecExport = [this](QList<Serveur> serveurs) {
        try {
            attendre(service.exporterServeurs(serveurs));
        } catch (const std::exception& erreur) {
            return texteErreur(erreur);
        }
        return QString();
    };
    // A valid path is set so that the refusal comes from the empty list and cannot be mistaken for
    // a cancelled dialog.
    selecteur->enregistrement = dossier.filePath(QStringLiteral("serveurs.ostrel"));
    EXPECT_EQ(echecExport({}), traduire(QStringLiteral("erreurs.erreur_export"),
                                        {{QStringLiteral("details"), traduire(QStringLiteral("erreurs.aucun_serveur_exporter"))}}));

    // A folder that does not exist: the failure is wrapped and no file is left behind.
    selecteur->enregistrement = dossier.filePath(QStringLiteral("absent/serveurs.ostrel"));
    const QString texte = echecExport({serveurBaseSeule()});
    EXPECT_TRUE(texte.startsWith(traduire(QStringLiteral("erreurs.erreur_export"), {{QStringLiteral("details"), QString()}})))
        << texte.toStdString();
    // The server being written holds this password, and the error text may end up on screen or in
    // a log.
    EXPECT_FALSE(texte.contains(QStringLiteral("secret-base-9932")));
    EXPECT_FALSE(QFile::exists(*selecteur->enregistrement));
}

TEST_F(ImportExportServeursTest, LaListeDeDemonstrationSeLitSansVraiSecret)
{
    const QList<Serveur> demo = attendre(service.chargerServeursDemoDepuisAssets({})).serveurs;
    // Guards the two indexed reads below.
    ASSERT_EQ(demo.size(), 2);
    EXPECT_EQ(demo[0].modeConnexion, ModeConnexion::apiEtBdd);
    EXPECT_EQ(demo[1].modeConnexion, ModeConnexion::bddSeul);
    EXPECT_TRUE(demo[1].urlApi.isEmpty());
    for (const Serveur& s : demo) {
        // The shipped passwords must be visible placeholders containing "remplacer"; a real
        // password put in the list by mistake would fail here.
        EXPECT_TRUE(s.motDePasseMysql.contains(QStringLiteral("remplacer"))) << s.motDePasseMysql.toStdString();
        // A server loaded from the list has never been reached, so it must not show as connected.
        EXPECT_EQ(s.etatConnexion, EtatConnexion::deconnecte);
    }
}

} // namespace
