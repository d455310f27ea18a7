// Opening the local database: creation of a new file, upgrade of a version-1 file, the open
// check, files that cannot be opened, and the schema's own rules.
#include "config/exceptions.h"
#include "donnees/workers/sqlite/schema_sqlite.h"
#include "fixture_worker_sqlite.h"
#include "plateforme/traductions.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>

namespace {

using tests::attendre;
using tests::BaseTemporaire;

// The tests put a database file in a known state, let the worker open it, then read the result
// from sqlite_master, user_version and the debug log. Older files are made by running the present
// creation statements, undoing what later versions added and writing the old version number, so
// they follow changes to the schema. Tests on damaged files also check that the worker stays
// closed and that its last message is an error. Three tests use the standard Documents location
// instead of a temporary folder; they share that path, so they clear it before they start and
// cannot run side by side.
int modeFichier(const QString& chemin)
{
    struct stat infos {};
    // The -1 equals no expected mode, so a missing file fails the comparison instead of passing as
    // mode 0.
    if (::stat(QFile::encodeName(chemin).constData(), &infos) != 0)
        return -1;
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600.
    return static_cast<int>(infos.st_mode & 0777);
}

// Names starting with sqlite_ are left out because SQLite adds them by itself, such as the
// automatic indexes behind UNIQUE constraints. The counts therefore cover what the schema asks for
// by name.
int compter(BaseTemporaire& b, const QString& type)
{
    return b.requete("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'", {type})
        .first()
        .valeur("n")
        .toInt();
}

// SQLite gives 0 here for a file whose version was not set, which is how a file whose creation was
// rolled back shows up below.
int versionUtilisateur(BaseTemporaire& b)
{
    return b.requete("PRAGMA user_version").first().valeur("user_version").toInt();
}

// The schema as SQLite keeps it, name by name, for before/after comparisons.
QMap<QString, QString> schema(BaseTemporaire& b)
{
    // A map sorted by name, so a table dropped and created again compares equal even though its
    // row has moved in sqlite_master.
    QMap<QString, QString> resultat;
    for (const Ligne& l : b.requete("SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"))
        resultat.insert(l.valeur("name").toString(), l.valeur("sql").toString());
    return resultat;
}

// Runs statements on a file outside any worker (fixtures of older or damaged files).
void preparerFichier(const QString& chemin, const QStringList& instructions)
{
    // With an empty list the file is still created by the open, which the permission test relies
    // on. The connection is closed at the end so that the worker later opens the file alone.
    auto base = attendre(BaseSqlite::ouvrir(chemin));
    for (const QString& sql : instructions)
        attendre(base->executer(sql));
    base->fermer();
}

// The file an earlier build left: every statement of the creation but, before version 2, the
// load markers, and before version 3 the journal's shop columns.
QStringList schemaAnterieur(int version)
{
    // Works backwards from the present schema. For version 1 it skips the load markers and drops
    // the journal and currency columns; for version 3 it drops the currency column alone. A new
    // schema version needs its own undo step here.
    QStringList instructions;
    for (const auto& etape : schema_sqlite::etapesCreation()) {
        // The step is found by its name, so renaming it in the schema would put the table back
        // into the version 1 file.
        if (version < 2 && etape.nom == "creerTableSyncCheck")
            continue;
        for (const auto& bloc : etape.blocs)
            instructions += bloc.instructions;
    }
    // The columns are dropped after the loop because the tables must exist first.
    if (version < 3)
        instructions << "ALTER TABLE journal_modifications DROP COLUMN libelle_boutique"
                     << "ALTER TABLE journal_modifications DROP COLUMN empreinte_boutique";
    if (version < 4)
        instructions << "ALTER TABLE ps_orders DROP COLUMN currency_iso_code";
    instructions << QStringLiteral("PRAGMA user_version = %1").arg(version);
    return instructions;
}

// table_info lists columns in table order, and ALTER TABLE adds new ones at the end. That is why
// the upgrade tests look at the last names. The table name goes into the text as it is, so pass
// plain names.
QStringList colonnes(BaseTemporaire& b, const QString& table)
{
    QStringList noms;
    for (const Ligne& l : b.requete(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        noms.append(l.valeur("name").toString());
    return noms;
}

TEST(OuvertureBase, FirstStartCreatesThePrivateFolderAndTheWholeSchema)
{
    const QString dossier = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath("Quorbelin");
    // The worker has to create the folder itself, otherwise the modes checked below would be those
    // of an older folder.
    QDir(dossier).removeRecursively();

    BaseTemporaire b;
    // Built by hand rather than with nouveauWorker(), which would set a path: here the default
    // path is under test.
    b.worker = std::make_unique<WorkerSqlite>(b.debug, b.coffre);
    const QString chemin = b.worker->obtenirCheminBaseDonnees();
    EXPECT_EQ(chemin, dossier + "/Quorbelin-DATA.db");
    attendre(b.worker->initialiserBaseSQLite());

    EXPECT_EQ(modeFichier(dossier), 0700);
    EXPECT_EQ(modeFichier(chemin), 0600);
    // These totals change with any table or index added to the schema or removed from it, and two
    // later tests compare with the same numbers.
    EXPECT_EQ(compter(b, "table"), 57);
    EXPECT_EQ(compter(b, "index"), 141);
    EXPECT_EQ(versionUtilisateur(b), 4);

    // The translation receives "%1" as its table list, which leaves a template that arg() fills
    // for each line below.
    const QString tables = "succes|" + traduire("workers.tables_created_success", {{"tables", "%1"}});
    // The whole log is compared, so the order of the creation steps and the exact table lists are
    // part of the test. One more message, or two steps swapped, makes it fail.
    EXPECT_EQ(b.journal(),
              (QStringList{
                  tables.arg("ps_product, ps_product_lang, ps_product_shop, ps_stock_available et toutes les tables associées"),
                  tables.arg("ps_category, ps_category_lang, ps_category_shop, ps_category_sync_status, ps_image_type"),
                  tables.arg("ps_lang"),
                  tables.arg("ps_shop"),
                  tables.arg("ps_tax_rules_group"),
                  tables.arg("ps_manufacturer, ps_manufacturer_lang, ps_manufacturer_shop"),
                  tables.arg("ps_supplier, ps_supplier_lang, ps_supplier_shop, ps_address, ps_country, ps_country_lang"),
                  tables.arg("ps_attribute, ps_attribute_group, ps_attribute_lang, ps_attribute_shop, "
                             "ps_attribute_group_shop, ps_attribute_group_sync_status"),
                  tables.arg("ps_feature, ps_feature_value, ps_feature_lang, ps_feature_shop, ps_feature_sync_status"),
                  tables.arg("journal_modifications"),
                  tables.arg("config"),
                  tables.arg("ps_image, ps_image_lang, ps_image_shop, ps_product_attribute_image"),
                  tables.arg("ps_specific_price, ps_specific_price_sync_status"),
                  tables.arg("ps_customer, ps_group, ps_group_lang, ps_customer_group"),
                  tables.arg("ps_orders, ps_order_detail, ps_order_state, ps_order_state_lang, ps_order_history"),
                  "succes|" + traduire("messages_workers.tables_creees_succes"),
                  "succes|" + traduire("messages_workers.base_donnees_sqlite_initialisee"),
              }));
    for (const MessageDebug& m : b.debug->messages())
        EXPECT_EQ(m.source, "WorkerSqlite");
}

// The group's and others' access is taken away; the owner's is never given back: a folder or
// file the user made read-only stays so.
TEST(OuvertureBase, TheFolderAndFileLoseOnlyTheAccessOfOthers)
{
    const QString dossier = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath("Quorbelin");
    const QString fichier = dossier + "/Quorbelin-DATA.db";
    struct Cas {
        int dossierAvant;
        int fichierAvant;
        int dossierApres;
        int fichierApres;
    };
    // Expected modes are the old ones without the bits of group and others: 0755 becomes 0700, and
    // 0550 becomes 0500 without gaining the owner's write bit. The last pair is already private
    // and must not change.
    for (const Cas& c : {Cas{0755, 0644, 0700, 0600}, Cas{0500, 0400, 0500, 0400}, Cas{0550, 0440, 0500, 0400},
                         Cas{0700, 0600, 0700, 0600}}) {
        SCOPED_TRACE(QString::number(c.dossierAvant, 8).toStdString() + " " + QString::number(c.fichierAvant, 8).toStdString());
        // The previous turn may have left the folder at 0500, and nothing can be deleted from a
        // folder without write access. On the first turn the folder may not exist; the result is
        // not looked at.
        QFile::setPermissions(dossier, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(dossier).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dossier));
        // The file is made while the folder can still be written to, before either mode is
        // lowered.
        preparerFichier(fichier, {});
        ASSERT_EQ(::chmod(QFile::encodeName(fichier).constData(), static_cast<mode_t>(c.fichierAvant)), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dossier).constData(), static_cast<mode_t>(c.dossierAvant)), 0);

        BaseTemporaire b;
        b.worker = std::make_unique<WorkerSqlite>(b.debug, b.coffre);
        try {
            // A read-only file may well refuse the open; the permissions are what this is about.
            attendre(b.worker->initialiserBaseSQLite());
        } catch (const std::exception&) {
        }
        // Checked whether or not the open succeeded: the modes must be right even when a read-only
        // file refused it.
        EXPECT_EQ(modeFichier(dossier), c.dossierApres);
        EXPECT_EQ(modeFichier(fichier), c.fichierApres);
        // Closed before the next turn deletes the file from under the connection.
        if (b.worker->estOuverte())
            b.worker->database()->fermer();
    }
    ::chmod(QFile::encodeName(dossier).constData(), 0700);
    // The folder was made writable again just above, so that it can be removed and the next test
    // starts without it.
    QDir(dossier).removeRecursively();
}

TEST(OuvertureBase, VersionOneIsUpgradedByAddingOnlyTheLoadMarkersAndTheJournalsShop)
{
    BaseTemporaire b;
    preparerFichier(b.chemin(), schemaAnterieur(1));
    QMap<QString, QString> avant;
    {
        // The snapshot uses a connection of its own, because opening through the worker would
        // already upgrade the file.
        auto base = attendre(BaseSqlite::ouvrir(b.chemin()));
        for (const Ligne& l : attendre(base->requete("SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")))
            avant.insert(l.valeur("name").toString(), l.valeur("sql").toString());
        base->fermer();
    }
    // Makes sure the starting file really lacks the table; otherwise the upgrade would have
    // nothing to prove.
    ASSERT_FALSE(avant.contains("ps_sync_check"));

    b.ouvrir();
    const auto apres = schema(b);
    EXPECT_TRUE(apres.value("ps_sync_check").startsWith("CREATE TABLE ps_sync_check"));
    // The old schema with three entries taken from the new one. Equality then means that nothing
    // else was added, removed or altered. Those three are compared with themselves here, so their
    // content is checked by the other lines: the start of the CREATE statement, and the last
    // columns of the journal and of the orders.
    auto attendu = avant;
    attendu.insert("ps_sync_check", apres.value("ps_sync_check"));
    attendu.insert("journal_modifications", apres.value("journal_modifications"));
    attendu.insert("ps_orders", apres.value("ps_orders"));
    EXPECT_EQ(apres, attendu);
    EXPECT_EQ(versionUtilisateur(b), 4);
    // mid(size - 2) keeps the last two names, which must come in this order.
    EXPECT_EQ(colonnes(b, "journal_modifications").mid(colonnes(b, "journal_modifications").size() - 2),
              (QStringList{"empreinte_boutique", "libelle_boutique"}));
    EXPECT_EQ(colonnes(b, "ps_orders").last(), QStringLiteral("currency_iso_code"));

    const auto messages = b.debug->messages();
    // Two messages for the whole upgrade: one for the jump from 1 to 4, with no line per step in
    // between, and one for the end of the open. The creation messages of a new file must not
    // appear.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.first().message, QString::fromUtf8("💾 Migration SQLite v1 → v4"));
    EXPECT_EQ(messages.first().niveau, NiveauDebug::info);
    EXPECT_TRUE(messages.first().important);
    EXPECT_EQ(messages.last().message, traduire("messages_workers.base_donnees_sqlite_initialisee"));
}

// A version 2 file's waiting changes keep working: those of the profile whose data the file
// holds (the latest connection) and those of none belong to the shop recorded with that data;
// another profile's belong to no recorded shop and go with that profile.
TEST(OuvertureBase, VersionTwoGivesTheJournalTheShopRecordedWithTheData)
{
    BaseTemporaire b;
    QStringList instructions = schemaAnterieur(2);
    const QString date = QStringLiteral("2025-01-01T00:00:00.000");
    // The fingerprint of the shop whose data the file holds. The migration copies it into the
    // waiting changes that belong to that shop.
    instructions << QStringLiteral("INSERT INTO config (cle, valeur, type, date_creation, date_modification)"
                                   " VALUES ('empreinte_boutique_donnees_locales', 'empreinte-a', 'string', '%1', '%1')")
                        .arg(date);
    // The four values go through one arg() call, which fills the places in a single pass, so a %
    // inside a value would not be taken for a place.
    const auto serveurSql = [&date](const QString& id, const QString& nom, const QString& connexion) {
        return QStringLiteral("INSERT INTO serveurs (identifiant, nom, hote, port, nom_base_donnees, nom_utilisateur,"
                              " mot_de_passe, derniere_connexion, date_creation, date_modification)"
                              " VALUES ('%1', '%2', 'h', 3306, 'b', 'u', '', '%3', '%4', '%4')")
            .arg(id, nom, connexion, date);
    };
    // Alpha connected on 2 March and Bravo on 1 March, so the local data counts as Alpha's.
    instructions << serveurSql("a", "Alpha", "2025-03-02T10:00:00.000") << serveurSql("b", "Bravo", "2025-03-01T10:00:00.000");
    // The quotes are part of the texts so that the last one is a real SQL NULL, a change with no
    // profile, and not a profile called NULL.
    for (const char* serveur : {"'Alpha'", "'Bravo'", "NULL"})
        instructions << QStringLiteral("INSERT INTO journal_modifications (type_entite, id_entite, nom_entite,"
                                       " type_modification, champ_modifie, date_modification, serveur)"
                                       " VALUES ('produit', 7, 'Tasse', 'modification', 'price', '%1', %2)")
                            .arg(date, QLatin1String(serveur));
    preparerFichier(b.chemin(), instructions);

    b.ouvrir();
    EXPECT_EQ(versionUtilisateur(b), 4);
    QMap<QString, QVariant> boutiques;
    // A NULL profile turns into an empty text, so the change without a profile is found under the
    // key "".
    for (const Ligne& l : b.requete("SELECT serveur, empreinte_boutique FROM journal_modifications"))
        boutiques.insert(l.valeur("serveur").toString(), l.valeur("empreinte_boutique"));
    // Alpha's change and the one without a profile receive empreinte-a; Bravo's stays NULL.
    EXPECT_EQ(boutiques.value("Alpha").toString(), "empreinte-a");
    EXPECT_TRUE(boutiques.value("Bravo").isNull());
    EXPECT_EQ(boutiques.value("").toString(), "empreinte-a");
}

// A file of version 3 keeps its orders and gains their currency code, empty until the next read
// from the shop.
TEST(OuvertureBase, VersionThreeGainsTheOrdersCurrency)
{
    BaseTemporaire b;
    QStringList instructions = schemaAnterieur(3);
    // Written without a currency, since the version 3 table has no such column. The row must
    // survive the upgrade and read NULL there, not an empty text.
    instructions << "INSERT INTO ps_orders (id_order, id_customer, payment, date_add) VALUES (4, 2, 'Chèque', '2025-01-30')";
    preparerFichier(b.chemin(), instructions);

    b.ouvrir();
    EXPECT_EQ(versionUtilisateur(b), 4);
    const QList<Ligne> commandes = b.requete("SELECT id_order, payment, currency_iso_code FROM ps_orders");
    ASSERT_EQ(commandes.size(), 1);
    EXPECT_EQ(commandes[0].valeur("payment").toString(), QStringLiteral("Chèque"));
    EXPECT_TRUE(commandes[0].valeur("currency_iso_code").isNull());
    // The message names the version found in the file, so this also shows that the upgrade started
    // from 3.
    EXPECT_EQ(b.debug->messages().first().message, QString::fromUtf8("💾 Migration SQLite v3 → v4"));
}

TEST(OuvertureBase, TheOpenCheckRestoresLoadMarkersAndAHigherVersionIsRewritten)
{
    struct Cas {
        const char* nom;
        QStringList apresCreation;
    };
    // Dropping the table leaves user_version at 4, so the check made at open has to restore it,
    // not an upgrade. In the second case the tables are complete and just the number is ahead: it
    // goes back from 5 to 4 and the schema stays the same.
    const QList<Cas> cas = {
        {"load markers dropped", {"DROP TABLE ps_sync_check"}},
        {"version 5", {"PRAGMA user_version = 5"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        BaseTemporaire b;
        b.ouvrir();
        // Taken before the damage, as the state the second open has to return to.
        const auto initial = schema(b);
        for (const QString& sql : c.apresCreation)
            attendre(b.worker->database()->executer(sql));
        b.fermer();

        b.ouvrir();
        EXPECT_EQ(schema(b), initial);
        EXPECT_EQ(versionUtilisateur(b), 4);
    }
}

TEST(OuvertureBase, AFileThatCannotServeFailsAndStaysClosed)
{
    struct Cas {
        const char* nom;
        std::function<QString(const QTemporaryDir&)> preparer; // gives the path to open
        QString messageAttendu;                                 // empty: any error
    };
    // The first file says it is at version 4, so no creation fills in what is missing and the
    // check for the servers table must refuse it. The text file has 4096 bytes because SQLite
    // accepts an empty file as a new database.
    const QList<Cas> cas = {
        {"the current version without the servers table",
         [](const QTemporaryDir& d) {
             const QString chemin = d.filePath("sans_serveurs.db");
             preparerFichier(chemin, {"CREATE TABLE autre (x INTEGER)", "PRAGMA user_version = 4"});
             return chemin;
         },
         traduire("erreurs.table_serveurs_manquante_bdd")},
        {"a folder in place of the file", [](const QTemporaryDir& d) { return d.path(); }, {}},
        {"a file that is not a database",
         [](const QTemporaryDir& d) {
             // f is closed when the function returns, which puts its bytes on disk before the
             // worker opens the path.
             const QString chemin = d.filePath("texte.db");
             QFile f(chemin);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, 'x'));
             return chemin;
         },
         {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        BaseTemporaire b;
        // nouveauWorker() first sets the usual path; the path of the case then replaces it before
        // the open.
        b.nouveauWorker().definirCheminBaseDonnees(c.preparer(b.dossier));
        try {
            attendre(b.worker->initialiserBaseSQLite());
            ADD_FAILURE() << "the open should fail";
        } catch (const ErreurSimple& e) {
            // An empty expected message accepts whatever text the error carries, but the type must
            // still be ErreurSimple: another exception leaves the loop and fails the test.
            if (!c.messageAttendu.isEmpty())
                EXPECT_EQ(e.message(), c.messageAttendu);
        }
        EXPECT_FALSE(b.worker->estOuverte());
        // After a failed open the base is still refused with an exception, not handed out half
        // open.
        EXPECT_THROW(b.worker->database(), ErreurSimple);
        const auto messages = b.debug->messages();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.last().niveau, NiveauDebug::erreur);
        EXPECT_EQ(messages.last().message, traduire("erreurs.erreur_initialisation_service"));
        EXPECT_TRUE(messages.last().donnees && messages.last().donnees->contient("erreur"));
    }
}

TEST(OuvertureBase, DocumentsFolderThatIsAFileFailsThePathStep)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString dossier = QDir(documents).filePath("Quorbelin");
    QDir(dossier).removeRecursively();
    {
        // A plain file stands where the Quorbelin folder should go, so the folder cannot be
        // created. The inner block closes it before the worker runs.
        QFile bloque(dossier);
        ASSERT_TRUE(bloque.open(QIODevice::WriteOnly));
    }
    BaseTemporaire b;
    b.worker = std::make_unique<WorkerSqlite>(b.debug, b.coffre);
    EXPECT_THROW(attendre(b.worker->initialiserBaseSQLite()), ErreurSimple);
    // Removed before the last check, so the file does not block the folder for a later test.
    QFile::remove(dossier);
    // Logged by the path step, then by the open.
    const QString erreur = "erreur|" + traduire("erreurs.erreur_initialisation_service");
    EXPECT_EQ(b.journal(), (QStringList{erreur, erreur}));
}

TEST(OuvertureBase, ACreationThatFailsHalfwayLeavesNothingAndIsRunAgainNextTime)
{
    BaseTemporaire b;
    // A view under a table's name: its indexes cannot be created, well into the creation.
    preparerFichier(b.chemin(), {"CREATE VIEW ps_lang AS SELECT 1 AS id_lang"});
    b.nouveauWorker();
    EXPECT_THROW(attendre(b.worker->initialiserBaseSQLite()), ErreurSimple);
    const QStringList journal = b.journal();
    EXPECT_TRUE(journal.contains("erreur|" + traduire("erreurs.erreur_initialisation_service")));
    // The success message must not appear, since the steps that did work are undone.
    EXPECT_FALSE(journal.contains("succes|" + traduire("messages_workers.tables_creees_succes")));
    b.fermer();

    // One name remains, the view put there beforehand: tables created before the failure are gone.
    // Version 0 makes the next open run the creation again instead of taking the file for a
    // finished one.
    auto base = attendre(BaseSqlite::ouvrir(b.chemin()));
    EXPECT_EQ(attendre(base->requete("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")).size(), 1);
    EXPECT_EQ(attendre(base->requete("PRAGMA user_version")).first().valeur("user_version").toInt(), 0);
    // Takes the obstacle away, so the second open can go to the end.
    attendre(base->executer("DROP VIEW ps_lang"));
    base->fermer();

    b.ouvrir();
    // The same totals as on a first start: the failed attempt left no gap.
    EXPECT_EQ(compter(b, "table"), 57);
    EXPECT_EQ(compter(b, "index"), 141);
}

TEST(OuvertureBase, DatabaseBeforeTheOpenThrowsTheTranslatedError)
{
    BaseTemporaire b;
    try {
        // A caller gets a translated error here, not a null pointer to test for.
        b.nouveauWorker().database();
        ADD_FAILURE() << "database() should throw";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), traduire("erreurs.base_donnees_non_initialisee"));
    }
}

TEST(SchemaLocal, DefaultsKeywordsAndCustomersSharingAnEmail)
{
    BaseTemporaire b;
    b.ouvrir();
    auto base = b.worker->database();

    // The type is left out on purpose, to read the default given by the schema.
    attendre(base->executer("INSERT INTO config (cle, valeur, date_creation, date_modification) VALUES ('k', 'v', 'd', 'd')"));
    EXPECT_EQ(b.requete("SELECT type FROM config").first().valeur("type").toString(), "string");

    attendre(base->executer("INSERT INTO journal_modifications (type_entite, id_entite, nom_entite, type_modification, "
                            "champ_modifie, date_modification) VALUES ('produit', 1, 'P', 'modification', 'price', 'd')"));
    // None of these three columns was given in the insert: a new change starts unsynchronised,
    // waiting and with no attempt made.
    const Ligne journal = b.requete("SELECT synchronise, statut, nombre_tentatives FROM journal_modifications").first();
    EXPECT_EQ(journal.valeur("synchronise").toInt(), 0);
    EXPECT_EQ(journal.valeur("statut").toString(), "enAttente");
    EXPECT_EQ(journal.valeur("nombre_tentatives").toInt(), 0);

    // from and to are SQL keywords, so a query naming these columns without double quotes is a
    // syntax error.
    EXPECT_THROW(attendre(base->requete("SELECT id_product FROM ps_specific_price WHERE from < to")), ErreurSimple);
    EXPECT_NO_THROW(attendre(base->requete("SELECT id_product FROM ps_specific_price WHERE \"from\" < \"to\"")));

    // Several accounts (guests) may share one e-mail in a shop: saving one never removes another.
    const QString client = "INSERT OR REPLACE INTO ps_customer (id_customer, firstname, lastname, email, date_add) "
                           "VALUES (?, 'A', 'B', 'meme@exemple.fr', 'd')";
    // INSERT OR REPLACE deletes the rows that clash on any unique index. With a unique e-mail,
    // saving customer 2 would delete customer 1 and the count below would be 1.
    attendre(base->executer(client, {1}));
    attendre(base->executer(client, {2}));
    EXPECT_EQ(b.requete("SELECT id_customer FROM ps_customer ORDER BY id_customer").size(), 2);
}

TEST(SchemaLocal, AnOldUniqueCustomerEmailIndexIsMadePlainAtOpen)
{
    BaseTemporaire b;
    b.ouvrir();
    // Puts back the index as an older file has it: same name, but unique. The name still ends in
    // _unique in the present schema, so it tells nothing about the kind of index.
    attendre(b.worker->database()->lot({{"DROP INDEX idx_customer_email_unique", {}},
                                        {"CREATE UNIQUE INDEX idx_customer_email_unique ON ps_customer (email, id_shop, deleted)", {}}}));
    b.fermer();

    b.ouvrir();
    const auto index = b.requete("SELECT sql FROM sqlite_master WHERE name = 'idx_customer_email_unique'");
    ASSERT_EQ(index.size(), 1);
    // SQLite keeps the text of the statement, so a unique index would start with CREATE UNIQUE
    // INDEX.
    EXPECT_TRUE(index.first().valeur("sql").toString().startsWith("CREATE INDEX"));
    // The total is unchanged: the old index was replaced, not left beside a new one.
    EXPECT_EQ(compter(b, "index"), 141);
}

} // namespace
