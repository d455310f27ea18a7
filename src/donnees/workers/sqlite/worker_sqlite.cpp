#include "donnees/workers/sqlite/worker_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/schema_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/coffre_identifiants_trousseau.h"
#include "plateforme/date_heure.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>

namespace {

const QString sourceWorkerSqlite = QStringLiteral("WorkerSqlite");
const QString serviceCoffre = QStringLiteral("Quorbelin");

constexpr QFile::Permissions permissionsFichier = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions permissionsProprietaire = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions permissionsAutres = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                 | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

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

QString cleCoffre(const QString& identifiant, const QString& colonne)
{
    return identifiant + QLatin1Char('/') + colonne;
}

QString maintenantIso()
{
    return DateHeure::maintenant().versIso8601();
}

QString texteErreurCourante()
{
    return texteErreur(std::current_exception());
}

// Inside a handler: the exception being handled, as an error under the translated message `cle`.
void journaliserEchecWorkerSqlite(ServiceDebug& debug, const QString& cle)
{
    debug.erreur(traduire(cle), sourceWorkerSqlite, std::nullopt, texteErreurCourante());
}

enum class ActionOuverture { aucune, creation, migration };

// Filled on the database thread, read on ours once the job is over (success or failure), so
// the log tells what happened even when a step failed.
struct RapportOuverture {
    ActionOuverture action = ActionOuverture::aucune;
    int ancienneVersion = 0;
    QStringList tablesCreees;   // the `tables` parameter of each step that logs, in order
    bool creationTerminee = false;
    QString echecAnnulation;    // the text of a failed ROLLBACK after a failed step
};

int lireVersion(ConnexionSqlite& cx)
{
    return cx.requete(QStringLiteral("PRAGMA user_version")).value(0).valeur(QStringLiteral("user_version")).toInt();
}

void executerTout(ConnexionSqlite& cx, const QStringList& instructions)
{
    for (const QString& sql : instructions)
        cx.executer(sql);
}

// The orders' currency code, unless their table has it already.
void ajouterDeviseCommandes(ConnexionSqlite& cx)
{
    for (const Ligne& colonne : cx.requete(QStringLiteral("PRAGMA table_info(ps_orders)"))) {
        if (colonne.valeur(QStringLiteral("name")).toString() == QLatin1String("currency_iso_code"))
            return;
    }
    executerTout(cx, schema_sqlite::instructionsDeviseCommandes());
}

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
    if (lireVersion(cx) == WorkerSqlite::versionSchema)
        return {};
    cx.executer(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        const int version = lireVersion(cx);
        rapport.ancienneVersion = version;
        if (version == 0) {
            rapport.action = ActionOuverture::creation;
            creerTables(cx, rapport);
        } else if (version < WorkerSqlite::versionSchema) {
            rapport.action = ActionOuverture::migration;
            if (version < 2)
                executerTout(cx, schema_sqlite::instructionsSyncCheck());
            if (version < 3)
                executerTout(cx, schema_sqlite::instructionsBoutiqueJournal());
            ajouterDeviseCommandes(cx);
        }
        cx.executer(QStringLiteral("PRAGMA user_version = %1").arg(WorkerSqlite::versionSchema));
        cx.executer(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            cx.executer(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The first failure is the one passed on; closing the connection ends the
            // transaction anyway.
            rapport.echecAnnulation = texteErreurCourante();
        }
        throw;
    }
    return {};
}

// Takes the group's and others' access away, never adding any: a folder or file the user made
// read-only stays so. False when the permissions could not be changed (not ours).
bool retirerAccesAutres(const QString& chemin)
{
    // Only the owner bits are kept: QFileInfo also reports what the current user may do, and
    // root may write anything, which must not come back as a write bit.
    const QFile::Permissions actuelles = QFileInfo(chemin).permissions();
    if (!(actuelles & permissionsAutres))
        return true;
    return QFile::setPermissions(chemin, actuelles & permissionsProprietaire);
}

// Creates the file private to the user before SQLite opens it.
void creerFichierPrive(const QString& chemin)
{
    if (QFileInfo::exists(chemin))
        return;
    QFile fichier(chemin);
    if (fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissionsFichier))
        fichier.close();
}

// INSERT OR REPLACE of a whole row of `serveurs`, one bound value per column.
QString instructionInsertionServeur()
{
    return QStringLiteral("INSERT OR REPLACE INTO serveurs (%1) VALUES (%2)")
        .arg(colonnesServeurs.join(QStringLiteral(", ")), HelperWorkerSqlite::marqueurs(colonnesServeurs.size()));
}

// The row's values in column order; an empty text goes in as '' (the NOT NULL columns of a
// profile without a database or a user refuse NULL).
QVariantList valeursServeur(const Ligne& ligne)
{
    QVariantList valeurs;
    for (const QString& colonne : colonnesServeurs)
        valeurs.append(ligne.valeur(colonne));
    HelperWorkerSqlite::textesNonNuls(valeurs);
    return valeurs;
}

QString nomChampSecret(const QString& colonne)
{
    if (colonne == QLatin1String("mot_de_passe"))
        return traduire(QStringLiteral("coffre.champs.mot_de_passe"));
    if (colonne == QLatin1String("cle_api"))
        return traduire(QStringLiteral("coffre.champs.cle_api"));
    if (colonne == QLatin1String("client_secret"))
        return traduire(QStringLiteral("coffre.champs.client_secret"));
    return traduire(QStringLiteral("coffre.champs.access_token"));
}

QString libelleEntree(const QString& nomServeur, const QString& colonne)
{
    return traduire(QStringLiteral("coffre.libelle_entree"),
                    {{QStringLiteral("serveur"), nomServeur}, {QStringLiteral("champ"), nomChampSecret(colonne)}});
}

} // namespace

WorkerSqlite::WorkerSqlite(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<CoffreIdentifiants> coffre, QObject* parent)
    : QObject(parent), _debug(std::move(debug)),
      _coffre(coffre ? std::move(coffre) : std::make_shared<CoffreIdentifiantsTrousseau>())
{
}

WorkerSqlite::~WorkerSqlite() = default;

void WorkerSqlite::definirCheminBaseDonnees(const QString& chemin)
{
    _cheminImpose = chemin;
}

std::shared_ptr<BaseSqlite> WorkerSqlite::database() const
{
    if (!_base)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.base_donnees_non_initialisee")));
    return _base;
}

QString WorkerSqlite::obtenirCheminBaseDonnees()
{
    try {
        if (!_cheminImpose.isEmpty())
            return _cheminImpose;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            throw ErreurSimple(traduire(QStringLiteral("erreurs.dossier_documents_introuvable")));
        const QString dossier = QDir(documents).filePath(QStringLiteral("Quorbelin"));
        if (!QFileInfo(dossier).isDir() && !QDir().mkpath(dossier))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.creation_dossier_impossible"),
                                        {{QStringLiteral("dossier"), QDir::toNativeSeparators(dossier)}}));
        restreindreAcces(dossier);
        return QDir(dossier).filePath(QStringLiteral("Quorbelin-DATA.db"));
    } catch (...) {
        journaliserEchecWorkerSqlite(*_debug, QStringLiteral("erreurs.erreur_initialisation_service"));
        throw;
    }
}

QCoro::Task<> WorkerSqlite::initialiserBaseSQLite()
{
    try {
        co_await ouvrir();
    } catch (...) {
        journaliserEchecWorkerSqlite(*_debug, QStringLiteral("erreurs.erreur_initialisation_service"));
        throw;
    }
    _debug->succes(traduire(QStringLiteral("messages_workers.base_donnees_sqlite_initialisee")), sourceWorkerSqlite);
}

// The file caches customers' personal data: only its owner may read it.
void WorkerSqlite::restreindreAcces(const QString& chemin)
{
    if (!retirerAccesAutres(chemin))
        _debug->avertissement(traduire(QStringLiteral("workers.permissions_non_restreintes"),
                                       {{QStringLiteral("chemin"), QDir::toNativeSeparators(chemin)}}),
                              sourceWorkerSqlite);
}

QCoro::Task<> WorkerSqlite::ouvrir()
{
    const QString chemin = obtenirCheminBaseDonnees();
    creerFichierPrive(chemin);
    std::shared_ptr<BaseSqlite> base = co_await BaseSqlite::ouvrir(chemin);
    if (QFileInfo(chemin).isFile())
        restreindreAcces(chemin);

    auto rapport = std::make_shared<RapportOuverture>();
    std::exception_ptr echec;
    try {
        const std::function<QVariant(ConnexionSqlite&)> travail = [rapport](ConnexionSqlite& cx) {
            return mettreAVersion(cx, *rapport);
        };
        co_await base->sansTransaction(travail);
    } catch (...) {
        echec = std::current_exception();
    }

    if (rapport->action == ActionOuverture::migration)
        _debug->info(traduire(QStringLiteral("workers.migration_sqlite"),
                              {{QStringLiteral("ancienne"), rapport->ancienneVersion},
                               {QStringLiteral("nouvelle"), versionSchema}}),
                     sourceWorkerSqlite, std::nullopt, true);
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
        base->fermer();
        std::rethrow_exception(echec);
    }
    _base = base;
}

QCoro::Task<> WorkerSqlite::verifierTables(std::shared_ptr<BaseSqlite> base)
{
    const auto serveurs = co_await base->requete(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='serveurs'"));
    if (serveurs.isEmpty())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.table_serveurs_manquante_bdd")));
    for (const QString& sql : schema_sqlite::instructionsSyncCheck())
        co_await base->executer(sql);

    // A file made by an earlier build may still carry the customer e-mail index as UNIQUE,
    // which would make INSERT OR REPLACE delete customers sharing an e-mail.
    const QVariantList nomIndex{schema_sqlite::nomIndexEmailClient()};
    const auto index =
        co_await base->requete(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND name=?"), nomIndex);
    if (!index.isEmpty()
        && index.first().valeur(QStringLiteral("sql")).toString().simplified().startsWith(
            QLatin1String("CREATE UNIQUE"), Qt::CaseInsensitive)) {
        const QList<Instruction> remplacement{
            {QStringLiteral("DROP INDEX %1").arg(schema_sqlite::nomIndexEmailClient()), {}},
            {schema_sqlite::instructionIndexEmailClient(), {}}};
        co_await base->lot(remplacement);
    }
}

QCoro::Task<> WorkerSqlite::protegerIdentifiantsEnClair()
{
    // Saves and deletions wait for the end of this pass, so that a secret it moves never
    // overwrites one the user has just saved.
    auto fin = std::make_shared<QPromise<void>>();
    fin->start();
    _protection = fin->future();
    try {
        const auto base = database();
        const auto lignes = co_await base->requete(QStringLiteral(
            "SELECT identifiant, nom, mot_de_passe, cle_api, client_secret, access_token FROM serveurs "
            "WHERE COALESCE(mot_de_passe, '') <> '' OR COALESCE(cle_api, '') <> '' "
            "OR COALESCE(client_secret, '') <> '' OR COALESCE(access_token, '') <> ''"));
        for (const Ligne& ligne : lignes) {
            const QString nom = lecture::texte(ligne.valeur(QStringLiteral("nom")));
            try {
                co_await protegerServeur(base, ligne);
            } catch (...) {
                // The secrets stay in the row, still usable; the next start tries again.
                _debug->avertissement(traduire(QStringLiteral("workers.protection_identifiants_serveur_impossible"),
                                               {{QStringLiteral("serveur"), nom},
                                                {QStringLiteral("details"), texteErreurCourante()}}),
                                      sourceWorkerSqlite);
            }
        }
    } catch (...) {
        journaliserEchecWorkerSqlite(*_debug, QStringLiteral("erreurs.protection_identifiants_impossible"));
    }
    fin->finish();
}

QCoro::Task<> WorkerSqlite::protegerServeur(std::shared_ptr<BaseSqlite> base, Ligne ligne)
{
    const QString identifiant = lecture::texte(ligne.valeur(QStringLiteral("identifiant")));
    const QString nom = lecture::texte(ligne.valeur(QStringLiteral("nom")));
    QList<Instruction> vidages;
    for (const QString& colonne : colonnesSecretes) {
        const QString valeur = lecture::texte(ligne.valeur(colonne));
        if (valeur.isEmpty())
            continue;
        const QString cle = cleCoffre(identifiant, colonne);
        // An entry already in the store is the one reads use: it wins over the column.
        if (!(co_await _coffre->lire(serviceCoffre, cle))) {
            co_await _coffre->ecrire(serviceCoffre, cle, valeur);
            co_await etiqueterEntree(cle, nom, colonne);
        }
        // Cleared only while it still holds the value just stored.
        vidages.append({QStringLiteral("UPDATE serveurs SET %1 = ? WHERE identifiant = ? AND %1 = ?").arg(colonne),
                        {valeurVidee(colonne), identifiant, valeur}});
    }
    co_await base->lot(vidages);
}

QCoro::Task<> WorkerSqlite::attendreProtection()
{
    if (_protection.isRunning())
        co_await _protection;
}

// The row as stored, with the secrets taken back from the store; a value still held in clear
// by the column is used when the store has none.
QCoro::Task<Serveur> WorkerSqlite::versServeur(Ligne ligne)
{
    const QString identifiant = lecture::texte(ligne.valeur(QStringLiteral("identifiant")));
    for (const QString& colonne : colonnesSecretes) {
        const std::optional<QString> secret = co_await _coffre->lire(serviceCoffre, cleCoffre(identifiant, colonne));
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
        QList<Serveur> serveurs;
        for (const Ligne& ligne : lignes)
            serveurs.append(co_await versServeur(ligne));
        co_return serveurs;
    } catch (...) {
        journaliserEchecWorkerSqlite(*_debug, QStringLiteral("erreurs.erreur_chargement_serveurs"));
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
        co_return co_await versServeur(lignes.first());
    } catch (...) {
        journaliserEchecWorkerSqlite(*_debug, QStringLiteral("erreurs.erreur_chargement_serveurs"));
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
            _debug->avertissement(traduire(QStringLiteral("erreurs.aucun_serveur_actuel_defini")), sourceWorkerSqlite);
            co_return std::nullopt;
        }
        co_return co_await versServeur(lignes.first());
    } catch (...) {
        journaliserEchecWorkerSqlite(*_debug, QStringLiteral("workers.erreur_recherche_serveur_actuel"));
        throw;
    }
}

QCoro::Task<> WorkerSqlite::definirServeurActuel(QString identifiant)
{
    try {
        const auto base = database();
        const QString maintenant = maintenantIso();
        // One transaction: no reader ever sees a moment without a current server, and a
        // failure of the second statement leaves the former current server in place.
        const std::function<QVariant(ConnexionSqlite&)> travail = [identifiant, maintenant](ConnexionSqlite& cx) {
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

QCoro::Task<> WorkerSqlite::insererServeur(Serveur serveur)
{
    try {
        co_await attendreProtection();
        const auto base = database();
        // The prefix is put into the shop's SQL later: only a safe one is ever stored.
        if (!Serveur::estPrefixeValide(serveur.prefixeTable))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.prefixe_tables_invalide")));
        Ligne ligne = serveur.versMap();
        ligne.inserer(QStringLiteral("date_modification"), maintenantIso());

        // Saving a profile never changes which server is current, nor its connection state.
        const QVariantList identifiant{serveur.identifiant};
        const auto existantes =
            co_await base->requete(QStringLiteral("SELECT * FROM serveurs WHERE identifiant = ? LIMIT 1"), identifiant);
        const std::optional<Ligne> precedente =
            existantes.isEmpty() ? std::nullopt : std::optional<Ligne>(existantes.first());
        if (precedente) {
            ligne.inserer(QStringLiteral("est_actuel"), precedente->valeur(QStringLiteral("est_actuel")));
            ligne.inserer(QStringLiteral("etat_connexion"), precedente->valeur(QStringLiteral("etat_connexion")));
        }

        // The store's present entries, to put back if the save cannot complete. Reading them
        // first also fails the save, with nothing changed, when the store cannot be reached.
        SecretsServeur anciens;
        for (const QString& colonne : colonnesSecretes) {
            const std::optional<QString> entree = co_await _coffre->lire(serviceCoffre, cleCoffre(serveur.identifiant, colonne));
            anciens.insert(colonne, entree);
        }

        SecretsServeur nouveaux;
        for (const QString& colonne : colonnesSecretes) {
            const QString valeur = lecture::texte(ligne.valeur(colonne));
            nouveaux.insert(colonne, valeur.isEmpty() ? std::nullopt : std::optional<QString>(valeur));
            ligne.inserer(colonne, valeurVidee(colonne));
        }

        // The row first, then the secrets: the row and the store never disagree for long, and a
        // failure of either leaves both as they were.
        co_await base->executer(instructionInsertionServeur(), valeursServeur(ligne));
        QStringList ecrits; // the entries this save has changed
        std::exception_ptr echec;
        try {
            for (const QString& colonne : colonnesSecretes) {
                co_await ecrireSecret(serveur.identifiant, serveur.nom, colonne, nouveaux.value(colonne));
                ecrits.append(colonne);
            }
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec) {
            co_await annulerSauvegarde(base, serveur, precedente, anciens, ecrits);
            std::rethrow_exception(echec);
        }
    } catch (...) {
        journaliserEchecWorkerSqlite(*_debug, QStringLiteral("messages_debug.erreur_insertion_serveur"));
        throw;
    }
}

// An absent secret removes its entry.
QCoro::Task<> WorkerSqlite::ecrireSecret(QString identifiant, QString nomServeur, QString colonne,
                                         std::optional<QString> valeur)
{
    const QString cle = cleCoffre(identifiant, colonne);
    if (!valeur) {
        co_await _coffre->supprimer(serviceCoffre, cle);
        co_return;
    }
    co_await _coffre->ecrire(serviceCoffre, cle, *valeur);
    co_await etiqueterEntree(cle, nomServeur, colonne);
}

// "Quorbelin — <server> — <field>" in the keyring manager. The secret is stored already: a name
// that cannot be set is only reported.
QCoro::Task<> WorkerSqlite::etiqueterEntree(QString cle, QString nomServeur, QString colonne)
{
    try {
        co_await _coffre->etiqueter(serviceCoffre, cle, libelleEntree(nomServeur, colonne));
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("workers.libelle_coffre_impossible"),
                                       {{QStringLiteral("serveur"), nomServeur},
                                        {QStringLiteral("details"), texteErreurCourante()}}),
                              sourceWorkerSqlite);
    }
}

// Puts the entries a failed save changed and the row back as they were; what cannot be put
// back is logged.
QCoro::Task<> WorkerSqlite::annulerSauvegarde(std::shared_ptr<BaseSqlite> base, Serveur serveur,
                                              std::optional<Ligne> precedente, SecretsServeur anciens,
                                              QStringList ecrits)
{
    const QString nomPrecedent = precedente ? lecture::texte(precedente->valeur(QStringLiteral("nom"))) : serveur.nom;
    for (const QString& colonne : ecrits) {
        try {
            co_await ecrireSecret(serveur.identifiant, nomPrecedent, colonne, anciens.value(colonne));
        } catch (...) {
            signalerRestaurationImpossible(serveur.nom);
        }
    }
    try {
        if (precedente) {
            co_await base->executer(instructionInsertionServeur(), valeursServeur(*precedente));
        } else {
            const QVariantList identifiant{serveur.identifiant};
            co_await base->executer(QStringLiteral("DELETE FROM serveurs WHERE identifiant = ?"), identifiant);
        }
    } catch (...) {
        signalerRestaurationImpossible(serveur.nom);
    }
}

void WorkerSqlite::signalerRestaurationImpossible(const QString& nomServeur)
{
    _debug->erreur(traduire(QStringLiteral("workers.restauration_serveur_impossible"),
                            {{QStringLiteral("serveur"), nomServeur}, {QStringLiteral("details"), texteErreurCourante()}}),
                   sourceWorkerSqlite);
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

QCoro::Task<> WorkerSqlite::retablirDerniereConnexionServeur(QString identifiant, std::optional<DateHeure> date)
{
    try {
        const auto base = database();
        const QVariantList valeurs{lecture::ecrire(date), identifiant};
        co_await base->executer(QStringLiteral("UPDATE serveurs SET derniere_connexion = ? WHERE identifiant = ?"), valeurs);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_mise_a_jour_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("dernière connexion")}}),
                       sourceWorkerSqlite, std::nullopt, texteErreurCourante());
        throw;
    }
}

QCoro::Task<> WorkerSqlite::deconnecterTousLesServeurs()
{
    try {
        const auto base = database();
        const QVariantList valeurs{nomValeur(EtatConnexion::deconnecte), maintenantIso()};
        co_await base->executer(QStringLiteral("UPDATE serveurs SET etat_connexion = ?, date_modification = ?"), valeurs);
    } catch (...) {
        journaliserEchecWorkerSqlite(*_debug, QStringLiteral("workers.erreur_deconnexion_serveurs"));
        throw;
    }
}

QCoro::Task<> WorkerSqlite::supprimerServeur(QString identifiant)
{
    try {
        co_await attendreProtection();
        const auto base = database();
        const QVariantList valeurs{identifiant};
        const auto resultat = co_await base->executer(QStringLiteral("DELETE FROM serveurs WHERE identifiant = ?"), valeurs);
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
        try {
            co_await _coffre->supprimer(serviceCoffre, cleCoffre(identifiant, colonne));
        } catch (...) {
            _debug->avertissement(traduire(QStringLiteral("erreurs.suppression_identifiants_impossible"),
                                           {{QStringLiteral("details"), texteErreurCourante()}}),
                                  sourceWorkerSqlite);
            break;
        }
    }
}

QCoro::Task<> WorkerSqlite::marquerEntiteVerifiee(QString cle, QString syncMode)
{
    try {
        const auto base = database();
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
        co_return !lignes.isEmpty();
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_marqueur_chargement"),
                                       {{QStringLiteral("cle"), cle}, {QStringLiteral("details"), texteErreurCourante()}}),
                              sourceWorkerSqlite);
    }
    co_return false;
}

QCoro::Task<> WorkerSqlite::resetTousFlagsSync()
{
    try {
        const auto base = database();
        co_await base->executer(QStringLiteral("DELETE FROM ps_sync_check"));
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_reinitialisation_marqueurs"),
                                       {{QStringLiteral("details"), texteErreurCourante()}}),
                              sourceWorkerSqlite);
    }
}
