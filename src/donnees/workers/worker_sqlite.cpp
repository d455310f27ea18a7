/*
 * Stores the shop server profiles in a local SQLite file, with their secrets in a credential
 * store, and keeps the markers that tell which data has been loaded. Opening comes first: it
 * prepares a private file, brings its schema to the current version, checks the tables and only
 * then publishes the base that database() hands to the other methods. A read turns a table row
 * plus its stored secrets into a Serveur; a save takes the reverse path, secrets first and row
 * second. No transaction spans the table and the store, so the order of those writes decides what
 * a failure leaves behind. Failures are logged here, and marker failures stop at the log.
 */
#include "donnees/workers/worker_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/schema_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/coffre_identifiants_trousseau.h"
#include "plateforme/date_heure.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString sourceWorkerSqlite = QStringLiteral("WorkerSqlite");
// Part of the address of each stored secret: with another value, the entries already in the store
// would no longer be found.
const QString serviceCoffre = QStringLiteral("Quorbelin");

// Access for the owner alone. The folder also needs the execute right, without which its owner
// could not enter it.
constexpr QFile::Permissions permissionsDossier = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions permissionsFichier = QFile::ReadOwner | QFile::WriteOwner;

// The columns of `serveurs`, in the order of its CREATE TABLE: the only identifiers that go
// into its INSERT statement.
const QStringList colonnesServeurs = {
    QStringLiteral("identifiant"),       QStringLiteral("nom"),
    QStringLiteral("hote"),              QStringLiteral("port"),
    QStringLiteral("nom_base_donnees"),  QStringLiteral("nom_utilisateur"),
    QStringLiteral("mot_de_passe"),      QStringLiteral("prefixe_tables"),
    QStringLiteral("utilise_ssl"),       QStringLiteral("timeout_connexion"),
    QStringLiteral("version_prestashop"), QStringLiteral("url_api"),
    QStringLiteral("cle_api"),           QStringLiteral("type_api"),
    QStringLiteral("client_id"),         QStringLiteral("client_secret"),
    QStringLiteral("access_token"),      QStringLiteral("token_expiration"),
    QStringLiteral("mode_connexion"),    QStringLiteral("mode_recuperation"),
    QStringLiteral("est_actuel"),        QStringLiteral("etat_connexion"),
    QStringLiteral("derniere_connexion"), QStringLiteral("date_creation"),
    QStringLiteral("date_modification"), QStringLiteral("notes"),
};

// The columns whose value lives in the credential store; the table keeps '' or NULL there.
const QStringList colonnesSecretes = {
    QStringLiteral("mot_de_passe"),
    QStringLiteral("cle_api"),
    QStringLiteral("client_secret"),
    QStringLiteral("access_token"),
};

// What the row holds in place of a protected value: the password column is NOT NULL.
QVariant valeurVidee(const QString& colonne)
{
    return colonne == QLatin1String("mot_de_passe") ? QVariant(QStringLiteral("")) : QVariant();
}

// For a server "abc", the API key is filed under "abc/cle_api". Reading, saving, moving and
// deleting secrets all build the key here, so a change of format would cut existing profiles off
// from their secrets.
QString cleCoffre(const QString& identifiant, const QString& colonne)
{
    return identifiant + QLatin1Char('/') + colonne;
}

QString maintenantIso()
{
    return DateHeure::maintenant().versIso8601();
}

// Call it only from inside a catch block: elsewhere there is no current exception to describe.
QString texteErreurCourante()
{
    return texteErreur(std::current_exception());
}

enum class ActionOuverture { aucune, creation, migration };

// Filled on the database thread, read on ours once the job is over (success or failure), so
// the log tells what happened even when a step failed.
struct RapportOuverture {
    ActionOuverture action = ActionOuverture::aucune;
    int ancienneVersion = 0;
    QStringList tablesCreees;   // the `tables` parameter of each step that logs, in order
    // True once the last creation step has run. The COMMIT can still fail after that, which is why
    // ouvrir() also looks for a failure before it announces success.
    bool creationTerminee = false;
    QString echecAnnulation;    // the text of a failed ROLLBACK after a failed step
};

// SQLite keeps this integer in the file's header, and it is 0 until something sets it; that is how
// a brand new file is recognised.
int lireVersion(ConnexionSqlite& cx)
{
    return cx.requete(QStringLiteral("PRAGMA user_version")).value(0).valeur(QStringLiteral("user_version")).toInt();
}

void executerTout(ConnexionSqlite& cx, const QStringList& instructions)
{
    for (const QString& sql : instructions)
        cx.executer(sql);
}

// Runs the steps and their blocks in the order the schema gives them. A block without a journal
// text is executed but leaves no line in the log.
void creerTables(ConnexionSqlite& cx, RapportOuverture& rapport)
{
    for (const auto& etape : schema_sqlite::etapesCreation()) {
        for (const auto& bloc : etape.blocs) {
            executerTout(cx, bloc.instructions);
            if (!bloc.tablesJournal.isEmpty())
                rapport.tablesCreees.append(bloc.tablesJournal);
        }
    }
    rapport.creationTerminee = true;
}

// Brings the file to the current version in one exclusive transaction: a failure leaves it
// exactly as it was.
QVariant mettreAVersion(ConnexionSqlite& cx, RapportOuverture& rapport)
{
    // Checked before any lock is taken, so opening a file that is already current does not need
    // exclusive access.
    if (lireVersion(cx) == WorkerSqlite::versionSchema)
        return {};
    cx.executer(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        // Read again under the lock: another process may have upgraded the file between the first
        // check and BEGIN, and creating the tables on the strength of the old answer would then
        // fail.
        const int version = lireVersion(cx);
        rapport.ancienneVersion = version;
        if (version == 0) {
            rapport.action = ActionOuverture::creation;
            creerTables(cx, rapport);
        } else if (version == 1) {
            rapport.action = ActionOuverture::migration;
            executerTout(cx, schema_sqlite::instructionsSyncCheck());
        }
        cx.executer(QStringLiteral("PRAGMA user_version = %1").arg(WorkerSqlite::versionSchema));
        cx.executer(QStringLiteral("COMMIT"));
    } catch (...) {
        // After some errors, such as a full disk, SQLite may already have rolled back on its own;
        // ROLLBACK then fails for want of a transaction, and that must not hide the real cause.
        try {
            cx.executer(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The first failure is the one passed on; closing the connection ends the
            // transaction anyway.
            rapport.echecAnnulation = texteErreurCourante();
        }
        // The inner handler has ended by now, so this rethrows the failure of the step and not the
        // one of the ROLLBACK.
        throw;
    }
    return {};
}

// Creates the file private to the user before SQLite opens it, and narrows an existing one:
// it caches customers' personal data.
void preparerFichier(const QString& chemin)
{
    // NewOnly refuses a file that has appeared since the test, so nothing existing is truncated.
    // The permissions are given at creation, which leaves no moment when others could open the
    // file. A failure raises nothing here.
    if (!QFileInfo::exists(chemin)) {
        QFile fichier(chemin);
        if (fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissionsFichier))
            fichier.close();
    }
    // Restricted to files: without the execute right, a folder at this path could no longer be
    // entered.
    if (QFileInfo(chemin).isFile())
        QFile::setPermissions(chemin, permissionsFichier);
}

} // namespace

// Nothing is opened here; the base stays unset until ouvrir() succeeds. A null store is replaced
// by the keychain one, so the other methods use _coffre without testing it.
WorkerSqlite::WorkerSqlite(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<CoffreIdentifiants> coffre, QObject* parent)
    : QObject(parent), _debug(std::move(debug)),
      _coffre(coffre ? std::move(coffre) : std::make_shared<CoffreIdentifiantsTrousseau>())
{
}

WorkerSqlite::~WorkerSqlite() = default;

// Set it before the base is initialised: the path is read when the file is opened, and a base
// already open stays on its own file. An empty path brings back the default location.
void WorkerSqlite::definirCheminBaseDonnees(const QString& chemin)
{
    _cheminImpose = chemin;
}

std::shared_ptr<BaseSqlite> WorkerSqlite::database() const
{
    // Callers keep the returned shared pointer in a local variable, so the base outlives their
    // suspensions even if the worker's own pointer changes meanwhile.
    if (!_base)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.base_donnees_non_initialisee")));
    return _base;
}

QString WorkerSqlite::obtenirCheminBaseDonnees()
{
    try {
        // An imposed path is returned as it is: its folder is neither created nor given new
        // permissions.
        if (!_cheminImpose.isEmpty())
            return _cheminImpose;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            throw ErreurSimple(traduire(QStringLiteral("erreurs.dossier_documents_introuvable")));
        const QString dossier = QDir(documents).filePath(QStringLiteral("Quorbelin"));
        if (!QFileInfo(dossier).isDir() && !QDir().mkpath(dossier))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.creation_dossier_impossible"),
                                        {{QStringLiteral("dossier"), QDir::toNativeSeparators(dossier)}}));
        // Applied on each call and not only after mkpath, so a folder that was already there is
        // narrowed too.
        QFile::setPermissions(dossier, permissionsDossier);
        return QDir(dossier).filePath(QStringLiteral("Quorbelin-DATA.db"));
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_initialisation_service")), sourceWorkerSqlite, std::nullopt,
                       texteErreurCourante());
        throw;
    }
}

QCoro::Task<> WorkerSqlite::initialiserBaseSQLite()
{
    try {
        co_await ouvrir();
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_initialisation_service")), sourceWorkerSqlite, std::nullopt,
                       texteErreurCourante());
        throw;
    }
    _debug->succes(traduire(QStringLiteral("messages_workers.base_donnees_sqlite_initialisee")), sourceWorkerSqlite);
}

QCoro::Task<> WorkerSqlite::ouvrir()
{
    const QString chemin = obtenirCheminBaseDonnees();
    // Must come before the open: SQLite would otherwise create the file itself with the default
    // permissions. On Unix it also gives its journal files the permissions of the main file.
    preparerFichier(chemin);
    std::shared_ptr<BaseSqlite> base = co_await BaseSqlite::ouvrir(chemin);
    // Repeated for the case where the first attempt could not create the file and SQLite did so
    // while opening.
    preparerFichier(chemin);

    // Shared with the job, which runs on the database thread: its copy of the pointer keeps the
    // report valid for as long as the job exists.
    auto rapport = std::make_shared<RapportOuverture>();
    // Kept aside instead of being thrown at once, so that the report is logged and the base closed
    // before the caller sees the failure.
    std::exception_ptr echec;
    try {
        const std::function<QVariant(ConnexionSqlite&)> travail = [rapport](ConnexionSqlite& cx) {
            return mettreAVersion(cx, *rapport);
        };
        // The job must run outside the base's own transaction handling because mettreAVersion()
        // issues BEGIN EXCLUSIVE itself, and SQLite refuses a BEGIN inside another transaction.
        co_await base->sansTransaction(travail);
    } catch (...) {
        echec = std::current_exception();
    }

    if (rapport->action == ActionOuverture::migration)
        _debug->info(QStringLiteral("💾 Migration SQLite v%1 → v%2").arg(rapport->ancienneVersion).arg(versionSchema),
                     sourceWorkerSqlite, std::nullopt, true);
    // These lines name the steps that ran, not what was kept: when a later step fails, the
    // rollback takes the tables away again and the error logged below tells so.
    for (const QString& tables : rapport->tablesCreees)
        _debug->succes(traduire(QStringLiteral("workers.tables_created_success"), {{QStringLiteral("tables"), tables}}),
                       sourceWorkerSqlite);
    if (!rapport->echecAnnulation.isEmpty())
        _debug->avertissement(traduire(QStringLiteral("workers.echec_ignore"),
                                       {{QStringLiteral("operation"), QStringLiteral("ROLLBACK")},
                                        {QStringLiteral("erreur"), rapport->echecAnnulation}}),
                              sourceWorkerSqlite);
    if (rapport->action == ActionOuverture::creation) {
        if (rapport->creationTerminee && !echec)
            _debug->succes(traduire(QStringLiteral("messages_workers.tables_creees_succes")), sourceWorkerSqlite);
        else if (echec)
            _debug->erreur(traduire(QStringLiteral("erreurs.erreur_initialisation_service")), sourceWorkerSqlite, std::nullopt,
                           texteErreur(echec));
    }

    if (!echec) {
        try {
            co_await verifierTables(base);
        } catch (...) {
            echec = std::current_exception();
        }
    }
    if (echec) {
        // The base was never published, so _base keeps its former value and no other method can
        // reach a file that failed its checks.
        base->fermer();
        std::rethrow_exception(echec);
    }
    // Published before the secrets are moved, because proteger() catches its own failures: a store
    // out of reach does not prevent the open. Other calls may therefore use the base while secrets
    // are still moving.
    _base = base;
    co_await proteger(base);
}

QCoro::Task<> WorkerSqlite::verifierTables(std::shared_ptr<BaseSqlite> base)
{
    const auto serveurs = co_await base->requete(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='serveurs'"));
    // The version number alone does not prove the content: a file can carry the current number and
    // still lack this table, and each server method would then fail later with a less clear error.
    if (serveurs.isEmpty())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.table_serveurs_manquante_bdd")));
    // Run at each open, whatever the version, and also right after a creation or a migration.
    // These statements must therefore stay harmless on a file that already has what they create.
    for (const QString& sql : schema_sqlite::instructionsSyncCheck())
        co_await base->executer(sql);

    // A file made by an earlier build may still carry the customer e-mail index as UNIQUE,
    // which would make INSERT OR REPLACE delete customers sharing an e-mail.
    const QVariantList nomIndex{schema_sqlite::nomIndexEmailClient()};
    const auto index =
        co_await base->requete(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND name=?"), nomIndex);
    // sqlite_master holds the text of the CREATE statement. simplified() reduces line breaks and
    // repeated spaces to one space, so the layout of that text does not affect the comparison. A
    // missing index gives an empty list and nothing is replaced.
    if (!index.isEmpty()
        && index.first().valeur(QStringLiteral("sql")).toString().simplified().startsWith(
            QLatin1String("CREATE UNIQUE"), Qt::CaseInsensitive)) {
        const QList<Instruction> remplacement{
            {QStringLiteral("DROP INDEX %1").arg(schema_sqlite::nomIndexEmailClient()), {}},
            {schema_sqlite::instructionIndexEmailClient(), {}}};
        co_await base->lot(remplacement);
    }
}

// Secrets found in clear in the table (a file written before they were protected) go into the
// credential store and leave the table. When the store cannot be reached they stay where they
// are, still usable, and the next open tries again.
QCoro::Task<> WorkerSqlite::proteger(std::shared_ptr<BaseSqlite> base)
{
    try {
        // COALESCE treats NULL like '', since both mean that no secret is held. Once all four
        // columns are empty in each row, nothing is returned and the store is not consulted.
        const auto lignes = co_await base->requete(QStringLiteral(
            "SELECT identifiant, mot_de_passe, cle_api, client_secret, access_token FROM serveurs "
            "WHERE COALESCE(mot_de_passe, '') <> '' OR COALESCE(cle_api, '') <> '' "
            "OR COALESCE(client_secret, '') <> '' OR COALESCE(access_token, '') <> ''"));
        for (const Ligne& ligne : lignes) {
            const QString identifiant = lecture::texte(ligne.valeur(QStringLiteral("identifiant")));
            QList<Instruction> vidages;
            for (const QString& colonne : colonnesSecretes) {
                const QString valeur = lecture::texte(ligne.valeur(colonne));
                if (valeur.isEmpty())
                    continue;
                const QString cle = cleCoffre(identifiant, colonne);
                // An entry already in the store is the one reads use: it wins over the column.
                if (!(co_await _coffre->lire(serviceCoffre, cle)))
                    co_await _coffre->ecrire(serviceCoffre, cle, valeur);
                // Cleared only while it still holds the value just stored.
                vidages.append({QStringLiteral("UPDATE serveurs SET %1 = ? WHERE identifiant = ? AND %1 = ?").arg(colonne),
                                {valeurVidee(colonne), identifiant, valeur}});
            }
            // Runs only after the store has accepted all of this server's secrets. If the password
            // is stored but the API key fails, neither column is cleared; the next open finds the
            // password entry, skips its write, and clears both once the key is stored. Servers
            // handled earlier stay done.
            co_await base->lot(vidages);
        }
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.protection_identifiants_impossible")), sourceWorkerSqlite, std::nullopt,
                       texteErreurCourante());
    }
}

// The row as stored, with the secrets taken back from the store; a value still held in clear
// by the column is used when the store has none.
QCoro::Task<Serveur> WorkerSqlite::versServeur(Ligne ligne)
{
    // The row is a copy, so the secrets do not enter the caller's list of rows. A store failure is
    // not caught here: it goes to the reading method, which decides whether to pass it on.
    const QString identifiant = lecture::texte(ligne.valeur(QStringLiteral("identifiant")));
    for (const QString& colonne : colonnesSecretes) {
        const std::optional<QString> secret = co_await _coffre->lire(serviceCoffre, cleCoffre(identifiant, colonne));
        // Without an entry the column keeps what the table holds: the empty value left by a save,
        // or a secret that has not been moved yet.
        if (secret)
            ligne.inserer(colonne, *secret);
    }
    co_return Serveur::depuisMap(ligne);
}

QCoro::Task<QList<Serveur>> WorkerSqlite::lireServeurs()
{
    try {
        const auto base = database();
        const auto lignes = co_await base->requete(QStringLiteral("SELECT * FROM serveurs ORDER BY nom ASC"));
        // Each server costs four store reads, one after the other: five servers make twenty. A
        // single failing read fails the whole list, so callers never get a partial one.
        QList<Serveur> serveurs;
        for (const Ligne& ligne : lignes)
            serveurs.append(co_await versServeur(ligne));
        co_return serveurs;
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_serveurs")), sourceWorkerSqlite, std::nullopt,
                       texteErreurCourante());
        throw;
    }
}

QCoro::Task<std::optional<Serveur>> WorkerSqlite::lireServeurParId(QString identifiant)
{
    try {
        const auto base = database();
        const QVariantList valeurs{identifiant};
        const auto lignes =
            co_await base->requete(QStringLiteral("SELECT * FROM serveurs WHERE identifiant = ? LIMIT 1"), valeurs);
        if (lignes.isEmpty())
            co_return std::nullopt;
        // Awaited inside the try so that a store failure is logged here as well. The caller then
        // gets no server, the same answer as for an unknown identifier; only the log tells the two
        // apart.
        co_return co_await versServeur(lignes.first());
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_serveurs")), sourceWorkerSqlite, std::nullopt,
                       texteErreurCourante());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Serveur>> WorkerSqlite::lireServeurActuel()
{
    try {
        const auto base = database();
        const QVariantList valeurs{1};
        const auto lignes =
            co_await base->requete(QStringLiteral("SELECT * FROM serveurs WHERE est_actuel = ? LIMIT 1"), valeurs);
        if (lignes.isEmpty()) {
            // Having no current server is a normal state, for instance before one is chosen: it
            // gives a warning and an empty result, whereas a failed read throws.
            _debug->avertissement(traduire(QStringLiteral("erreurs.aucun_serveur_actuel_defini")), sourceWorkerSqlite);
            co_return std::nullopt;
        }
        co_return co_await versServeur(lignes.first());
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_recherche_serveur_actuel")), sourceWorkerSqlite, std::nullopt,
                       texteErreurCourante());
        throw;
    }
}

QCoro::Task<> WorkerSqlite::definirServeurActuel(QString identifiant)
{
    try {
        const auto base = database();
        // Taken once, so both statements and both dates carry the same instant.
        const QString maintenant = maintenantIso();
        // One transaction: no reader ever sees a moment without a current server, and a
        // failure of the second statement leaves the former current server in place.
        const std::function<QVariant(ConnexionSqlite&)> travail = [identifiant, maintenant](ConnexionSqlite& cx) {
            // Without a WHERE clause, this resets every row, the chosen one included; the next
            // statement then raises that one alone. In the reverse order the choice would be wiped
            // out. The last connection date of the other servers is not touched.
            cx.executer(QStringLiteral("UPDATE serveurs SET est_actuel = ?, etat_connexion = ?, date_modification = ?"),
                        {0, nomValeur(EtatConnexion::deconnecte), maintenant});
            cx.executer(QStringLiteral("UPDATE serveurs SET est_actuel = ?, etat_connexion = ?, derniere_connexion = ?, "
                                       "date_modification = ? WHERE identifiant = ?"),
                        {1, nomValeur(EtatConnexion::connecte), maintenant, maintenant, identifiant});
            return QVariant();
        };
        co_await base->transaction(travail);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement"),
                                {{QStringLiteral("details"), texteErreurCourante()}}),
                       sourceWorkerSqlite);
        throw;
    }
}

// Hands the four secrets of the row to the store (an empty one removes its entry) and leaves
// '' or NULL in their columns. Fails, writing nothing, when the store cannot be reached.
QCoro::Task<Ligne> WorkerSqlite::rangerSecrets(Ligne ligne)
{
    const QString identifiant = lecture::texte(ligne.valeur(QStringLiteral("identifiant")));
    for (const QString& colonne : colonnesSecretes) {
        const QString valeur = lecture::texte(ligne.valeur(colonne));
        const QString cle = cleCoffre(identifiant, colonne);
        // The entry has to go when the secret is emptied: versServeur() prefers the store to the
        // column, so a leftover entry would bring the old secret back at the next read.
        if (valeur.isEmpty())
            co_await _coffre->supprimer(serviceCoffre, cle);
        else
            co_await _coffre->ecrire(serviceCoffre, cle, valeur);
        ligne.inserer(colonne, valeurVidee(colonne));
    }
    co_return ligne;
}

QCoro::Task<> WorkerSqlite::insererServeur(Serveur serveur)
{
    try {
        const auto base = database();
        // The prefix is put into the shop's SQL later: only a safe one is ever stored.
        if (!Serveur::estPrefixeValide(serveur.prefixeTable))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.prefixe_tables_invalide")));
        Ligne ligne = serveur.versMap();
        ligne.inserer(QStringLiteral("date_modification"), maintenantIso());

        // Saving a profile never changes which server is current, nor its connection state.
        const QVariantList identifiant{ligne.valeur(QStringLiteral("identifiant"))};
        // An existing row keeps its own two flags, whatever the object passed in says. A new
        // server has no row yet and enters with the object's values.
        const auto existante = co_await base->requete(
            QStringLiteral("SELECT est_actuel, etat_connexion FROM serveurs WHERE identifiant = ? LIMIT 1"), identifiant);
        if (!existante.isEmpty()) {
            ligne.inserer(QStringLiteral("est_actuel"), existante.first().valeur(QStringLiteral("est_actuel")));
            ligne.inserer(QStringLiteral("etat_connexion"), existante.first().valeur(QStringLiteral("etat_connexion")));
        }

        // Before the row is written: if the store fails, the exception skips the INSERT and the
        // table keeps its former row.
        ligne = co_await rangerSecrets(std::move(ligne));

        QVariantList valeurs;
        QStringList marques;
        // One loop builds both lists in the order of colonnesServeurs, so the nth mark receives
        // the value of the nth column named in the statement.
        for (const QString& colonne : colonnesServeurs) {
            valeurs.append(ligne.valeur(colonne));
            marques.append(QStringLiteral("?"));
        }
        // REPLACE deletes the old row and inserts a new one, so a column missing from the list
        // would fall back to its default instead of keeping its value. Dates such as date_creation
        // and derniere_connexion therefore come from the object passed in.
        co_await base->executer(QStringLiteral("INSERT OR REPLACE INTO serveurs (%1) VALUES (%2)")
                                    .arg(colonnesServeurs.join(QStringLiteral(", ")), marques.join(QStringLiteral(", "))),
                                valeurs);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("messages_debug.erreur_insertion_serveur")), sourceWorkerSqlite, std::nullopt,
                       texteErreurCourante());
        throw;
    }
}

QCoro::Task<> WorkerSqlite::mettreAJourEtatConnexionServeur(QString identifiant, EtatConnexion etat)
{
    try {
        const auto base = database();
        const QString maintenant = maintenantIso();
        // The time of the last connection is written only when a server becomes connected.
        const bool connecte = etat == EtatConnexion::connecte;
        const QString sql = connecte ? QStringLiteral("UPDATE serveurs SET etat_connexion = ?, date_modification = ?, "
                                                      "derniere_connexion = ? WHERE identifiant = ?")
                                     : QStringLiteral("UPDATE serveurs SET etat_connexion = ?, date_modification = ? "
                                                      "WHERE identifiant = ?");
        // The values follow the marks of the chosen statement: four when connected, with the same
        // instant for both dates, and three otherwise. A change to one of the two texts needs the
        // same change here.
        const QVariantList valeurs = connecte ? QVariantList{nomValeur(etat), maintenant, maintenant, identifiant}
                                              : QVariantList{nomValeur(etat), maintenant, identifiant};
        co_await base->executer(sql, valeurs);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_mise_a_jour_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("état connexion")}}),
                       sourceWorkerSqlite, std::nullopt, texteErreurCourante());
        throw;
    }
}

QCoro::Task<> WorkerSqlite::deconnecterTousLesServeurs()
{
    try {
        const auto base = database();
        // Only the connection state is reset. est_actuel is left alone, so lireServeurActuel()
        // still finds the same server afterwards.
        const QVariantList valeurs{nomValeur(EtatConnexion::deconnecte), maintenantIso()};
        co_await base->executer(QStringLiteral("UPDATE serveurs SET etat_connexion = ?, date_modification = ?"), valeurs);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_deconnexion_serveurs")), sourceWorkerSqlite, std::nullopt,
                       texteErreurCourante());
        throw;
    }
}

QCoro::Task<> WorkerSqlite::supprimerServeur(QString identifiant)
{
    try {
        const auto base = database();
        const QVariantList valeurs{identifiant};
        const auto resultat = co_await base->executer(QStringLiteral("DELETE FROM serveurs WHERE identifiant = ?"), valeurs);
        // A DELETE that matches nothing is no error for SQLite, so the row count is what reveals
        // an unknown identifier. Thrown inside the try, it is logged like any other failure, and
        // the store is not touched.
        if (resultat.lignesAffectees == 0)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.serveur_identifiant_introuvable"),
                                        {{QStringLiteral("identifiant"), identifiant}}));
    } catch (...) {
        const QString texte = texteErreurCourante();
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_suppression_donnees"), {{QStringLiteral("details"), texte}}),
                       sourceWorkerSqlite, std::nullopt, texte);
        throw;
    }

    // The server is gone; entries the store could not remove are reported, not fatal.
    for (const QString& colonne : colonnesSecretes) {
        // The secrets go after the row: had the DELETE failed, the profile would still be there
        // with its secrets intact.
        try {
            co_await _coffre->supprimer(serviceCoffre, cleCoffre(identifiant, colonne));
        } catch (...) {
            _debug->avertissement(traduire(QStringLiteral("erreurs.suppression_identifiants_impossible"),
                                           {{QStringLiteral("details"), texteErreurCourante()}}),
                                  sourceWorkerSqlite);
            // Stops at the first failure, which gives one warning instead of up to four when the
            // store is out of reach.
            break;
        }
    }
}

QCoro::Task<> WorkerSqlite::marquerEntiteVerifiee(QString cle, QString syncMode)
{
    try {
        const auto base = database();
        // The time is stored as milliseconds since the epoch, not as the ISO text used in the
        // server table.
        const QVariantList valeurs{cle, QVariant::fromValue(DateHeure::maintenant().millisecondesDepuisEpoque()), syncMode};
        co_await base->executer(QStringLiteral("INSERT OR REPLACE INTO ps_sync_check (entity_type, last_check_timestamp, "
                                               "sync_mode) VALUES (?, ?, ?)"),
                                valeurs);
    } catch (...) {
        // A lost marker only means the data is loaded again: reported, not passed on.
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_marqueur_chargement"),
                                       {{QStringLiteral("cle"), cle}, {QStringLiteral("details"), texteErreurCourante()}}),
                              sourceWorkerSqlite);
    }
}

QCoro::Task<bool> WorkerSqlite::estEntiteVerifiee(QString cle)
{
    try {
        const auto base = database();
        const QVariantList valeurs{cle};
        const auto lignes = co_await base->requete(QStringLiteral("SELECT * FROM ps_sync_check WHERE entity_type = ?"), valeurs);
        // Only the presence of a row counts: neither its time nor its mode is looked at, so a
        // marker does not expire with age and holds until resetTousFlagsSync() deletes it.
        co_return !lignes.isEmpty();
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_marqueur_chargement"),
                                       {{QStringLiteral("cle"), cle}, {QStringLiteral("details"), texteErreurCourante()}}),
                              sourceWorkerSqlite);
    }
    // An unreadable marker counts as absent, which costs a reload at worst; answering true could
    // leave data unloaded.
    co_return false;
}

QCoro::Task<> WorkerSqlite::resetTousFlagsSync()
{
    try {
        const auto base = database();
        // Empties the table, after which estEntiteVerifiee() answers false for each key until it
        // is marked again. On failure the markers stay as they were and the caller is not told.
        co_await base->executer(QStringLiteral("DELETE FROM ps_sync_check"));
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_reinitialisation_marqueurs"),
                                       {{QStringLiteral("details"), texteErreurCourante()}}),
                              sourceWorkerSqlite);
    }
}
