#pragma once
// The static helpers of the shop database workers: logged and silent execution, the retry
// without optional columns an older shop lacks, transaction jobs, the writes every worker
// shares (translations, shop links, single fields), secret parameters, table and column names,
// and the converters of loosely typed column values.
//
// A worker is built for one operation with the connection of
// GestionnaireConnexionMysql::lireConnexion, the table prefix and the debug log:
//
//     _prefixe = HelperWorkerMysql::verifierPrefixe(prefixe);   // refused prefix: ErreurSimple
//     _colonnesAbsentes = connexion->colonnesAbsentes(QStringLiteral("WorkerCategorieMysql"));
//     const QString sql = QStringLiteral("SELECT c.`id_category` FROM %1 c WHERE c.`active` = ?")
//                             .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("category")));
//     const QVariantList parametres{1};
//     ResultatMysql r = co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug,
//                                                                        source, parametres);
//     for (const LigneResultat ligne : r)
//         ids.append(ligne.valeur(QStringLiteral("id_category")).toLongLong());
//
// Several statements that must succeed or fail together run as one transaction job:
//
//     std::function<qint64(TransactionMysql&)> travail = [=](TransactionMysql& t) {
//         const qint64 id = t.executerRequeteAvecLogs(insertion, valeurs).dernierIdInsere();
//         t.executerRequeteAvecLogs(lien, {id, idShop});
//         return id;
//     };
//     const qint64 id = co_await HelperWorkerMysql::transaction(_connexion, _debug, source, travail);
//
// The shared writes run alone, or inside a job with the job in place of connection, log and
// source:
//
//     co_await HelperWorkerMysql::insererAssociationShop(_connexion, _debug, source, _prefixe,
//                                                        QStringLiteral("category"), id, idShop, extra);
//     HelperWorkerMysql::insererAssociationShop(t, _prefixe, QStringLiteral("category"), id, idShop, extra);
//
// Inside co_await, pass named values (lambdas, std::function, initializer lists): GCC 12
// destroys temporaries written there twice.
#include "config/enumerations.h"
#include "donnees/workers/mysql/lignes_brutes_mysql.h"
#include "donnees/workers/mysql/resultat_mysql.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"
#include "plateforme/tables_traductions.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class AccesMysql;
class ColonnesAbsentes;
class ConnexionMysql;
class MysqlException;
class ServiceDebug;

// Builds a statement's text from the optional columns known to be missing.
using ConstructeurRequeteMysql = std::function<QString(const QSet<QString>& colonnesAbsentes)>;

// A statement and its bound values, as the shared writes build them.
struct RequeteMysql {
    QString sql;
    QVariantList parametres;
};

// Builds a statement and its values from the optional columns known to be missing; nothing
// when no column is left to write.
using ConstructeurRequeteValeursMysql =
    std::function<std::optional<RequeteMysql>(const QSet<QString>& colonnesAbsentes)>;

// One per-language row of a translation upsert.
struct LigneTraductionMysql {
    qint64 idEntite = 0;
    qint64 idLangue = 0;
    qint64 idShop = 0;    // written only into a table whose rows are per shop
    QVariantList valeurs; // one per value column, in their order
};

// The rows of one translation upsert and the language table they go to.
struct TraductionsMysql {
    QString tableLangue;         // without prefix: "category_lang"
    QString colonneId;           // "id_category"
    QStringList colonnesValeurs; // the columns rewritten when the row exists
    bool avecShop = false;       // the rows carry `id_shop` (after `id_lang`)
    QList<LigneTraductionMysql> lignes;
};

// Field names, as the callers give them, to the columns they write, in a fixed order (the
// order an unsupported field's message lists them in).
using ChampsColonnesMysql = MapOrdonnee<QString, QString>;

// What a single-field update knows of one kind of entity: its tables (without prefix), its id
// column and its field maps.
struct TablesChampsMysql {
    QString tableBase;              // "product"
    QString tableLangue;            // "product_lang"
    QString colonneId;              // "id_product"
    bool langueParBoutique = false; // the language table has `id_shop` (product_lang, category_lang)
    ChampsColonnesMysql champsBase;
    ChampsColonnesMysql champsLangue;
    // Products only: the fields of the shop table, tried after the language map and before the
    // base map.
    std::optional<ChampsColonnesMysql> champsShop;
};

// The statements of one single-field update.
struct ModificationChampMysql {
    QList<RequeteMysql> requetes;              // the side statements first, the main one last
    std::optional<qint64> shopMultiboutique;   // on the shop-table road: the shop written
    // Reads whether the entity's base row is still there, when the main statement changed
    // nothing (MySQL counts an unchanged value as no changed row).
    RequeteMysql presence;
    QString table; // the base table, without prefix
    // On the language road: reads whether the shop holds the row of that language (and shop),
    // when the main statement changed nothing.
    std::optional<RequeteMysql> presenceLangue;
    QString tableLangue;  // without prefix
    qint64 idLangue = 0;
};

// Whether a text written to a language row the shop lacks fails the write (the value of a
// change that must reach the shop) or only warns (one text among others the caller sends
// whatever the user changed).
enum class LigneLangueMysql { exigee, facultative };

// The statements of one transaction job, run synchronously on the database thread. Their log
// lines (and the worker's own, through journaliser) are kept in order and written on the UI
// thread when the job ends, also when it fails. Throwing from the job rolls it back.
class TransactionMysql {
public:
    // As HelperWorkerMysql::executerRequeteAvecLogs, ...Requete and ...AvecColonnesOptionnelles.
    ResultatMysql executerRequeteAvecLogs(const QString& requete, const QVariantList& parametres = {});
    ResultatMysql executerRequete(const QString& requete, const QVariantList& parametres = {});
    ResultatMysql executerRequeteAvecColonnesOptionnelles(ColonnesAbsentes& colonnesAbsentes,
                                                          const ConstructeurRequeteMysql& construire,
                                                          const QVariantList& parametres = {},
                                                          const QStringList& optionnelles = {QStringLiteral("meta_keywords")});
    // The same for a statement whose bound values follow its columns (a multi-row insert);
    // nothing built, nothing run.
    ResultatMysql executerRequeteEtValeursAvecColonnesOptionnelles(ColonnesAbsentes& colonnesAbsentes,
                                                                   const ConstructeurRequeteValeursMysql& construire,
                                                                   const QStringList& optionnelles);
    // A line of the worker's own under the job's source: a fixed text, or a translation key
    // translated when the line is written; `erreur` is the text of the failure it reports.
    void journaliser(const QString& texte, NiveauDebug niveau = NiveauDebug::debug);
    void journaliserTraduction(const QString& cle, const ParametresTraduction& parametres = {},
                               NiveauDebug niveau = NiveauDebug::debug,
                               const std::optional<QString>& erreur = std::nullopt);

private:
    friend class HelperWorkerMysql;
    struct LigneJournal {
        NiveauDebug niveau;
        QString cle; // empty: `texte` is the message
        ParametresTraduction parametres;
        QString texte;
        std::optional<QString> erreur;
    };

    explicit TransactionMysql(AccesMysql& acces) : _acces(acces) {}

    AccesMysql& _acces;
    QList<LigneJournal> _journal;
};

class HelperWorkerMysql {
public:
    HelperWorkerMysql() = delete;

    // Logs the statement (one line, cut to 300 characters) and its parameters at debug level
    // under `source` before it runs, runs it (prepared when parameters are given), then logs
    // the changed rows of an UPDATE, INSERT or DELETE, or the rows read. Failures are not
    // logged here: MysqlException for a server error (message, code), the connection's
    // failure otherwise (see AccesMysql::executer).
    static QCoro::Task<ResultatMysql> executerRequeteAvecLogs(std::shared_ptr<ConnexionMysql> connexion, QString requete,
                                                              std::shared_ptr<ServiceDebug> debug, QString source,
                                                              QVariantList parametres = {});
    // The same without any log line.
    static QCoro::Task<ResultatMysql> executerRequete(std::shared_ptr<ConnexionMysql> connexion, QString requete,
                                                      QVariantList parametres = {});
    // Runs the statement built without the columns known to be missing; when the server
    // answers 1054 on one of the optional columns, adds it to the set, logs "⚠️ Colonne …
    // absente (PS ancienne version), retry sans" and runs the statement built again. Reads and
    // writes alike. Any other failure passes unchanged.
    static QCoro::Task<ResultatMysql> executerRequeteAvecColonnesOptionnelles(
        std::shared_ptr<ColonnesAbsentes> colonnesAbsentes, std::shared_ptr<ConnexionMysql> connexion,
        ConstructeurRequeteMysql construire, std::shared_ptr<ServiceDebug> debug, QString source,
        QVariantList parametres = {}, QStringList optionnelles = {QStringLiteral("meta_keywords")});
    // The same for a statement whose values follow its columns (a row written column by
    // column). When the builder gives nothing, no statement runs and the result is empty.
    static QCoro::Task<ResultatMysql> executerRequeteEtValeursAvecColonnesOptionnelles(
        std::shared_ptr<ColonnesAbsentes> colonnesAbsentes, std::shared_ptr<ConnexionMysql> connexion,
        ConstructeurRequeteValeursMysql construire, std::shared_ptr<ServiceDebug> debug, QString source,
        QStringList optionnelles);

    // As executerRequeteAvecLogs and executerRequeteAvecColonnesOptionnelles, for a large read
    // whose rows are taken raw (ConnexionMysql::lireLignesBrutes): integer values only.
    static QCoro::Task<LignesBrutesMysql> lireLignesBrutesAvecLogs(std::shared_ptr<ConnexionMysql> connexion,
                                                                   QString requete, std::shared_ptr<ServiceDebug> debug,
                                                                   QString source, QList<qint64> valeurs = {});
    static QCoro::Task<LignesBrutesMysql> lireLignesBrutesAvecColonnesOptionnelles(
        std::shared_ptr<ColonnesAbsentes> colonnesAbsentes, std::shared_ptr<ConnexionMysql> connexion,
        ConstructeurRequeteMysql construire, std::shared_ptr<ServiceDebug> debug, QString source,
        QList<qint64> valeurs, QStringList optionnelles);

    // Runs the function as one job on the database thread, inside a transaction: committed
    // when it returns, rolled back when it throws (the error then reaches the caller, after the
    // job's log lines).
    static QCoro::Task<> transaction(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug,
                                     QString source, std::function<void(TransactionMysql&)> travail);
    template <typename T>
    static QCoro::Task<T> transaction(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug,
                                      QString source, std::function<T(TransactionMysql&)> travail)
    {
        auto resultat = std::make_shared<std::optional<T>>();
        std::function<void(TransactionMysql&)> enveloppe = [resultat, travail = std::move(travail)](TransactionMysql& t) {
            resultat->emplace(travail(t));
        };
        co_await transaction(std::move(connexion), std::move(debug), std::move(source), std::move(enveloppe));
        co_return std::move(**resultat);
    }

    // --- Shared writes -------------------------------------------------------------------
    // Each comes as a statement builder and two runners: one on the connection (`connexion`,
    // `debug`, `source`) and one inside a transaction job (`t`, whose source and log it
    // uses), with the same further arguments. Both log the statement lines, the outcome and
    // their failure (with the failure attached) and pass the failure on, unless said
    // otherwise. Table and column names are ours; the prefix is checked (table()). Entity
    // kinds with a shop-link table: "manufacturer", "supplier", "category", "product",
    // "attribute", "attribute_group", "feature", "image"; another kind is a
    // std::invalid_argument naming them.

    // One upsert of every row: INSERT INTO prefix+table (id column, id_lang[, id_shop], value
    // columns) VALUES (?, …), (?, …) ON DUPLICATE KEY UPDATE each value column = VALUES(column).
    // Nothing for no rows; std::invalid_argument for a row whose values do not match the
    // columns.
    static std::optional<RequeteMysql> requeteTraductions(const QString& prefixe, const TraductionsMysql& traductions);
    // The same without the optional value columns in `absentes`, and without their values.
    static std::optional<RequeteMysql> requeteTraductions(const QString& prefixe, const TraductionsMysql& traductions,
                                                          const QSet<QString>& absentes, const QStringList& optionnelles);
    // Logs "helper_worker_mysql.traductions_inserees_succes" (count), or
    // "helper_worker_mysql.erreur_insertion_traductions" (table).
    static QCoro::Task<> insererTraductions(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug,
                                            QString source, QString prefixe, TraductionsMysql traductions);
    static void insererTraductions(TransactionMysql& t, const QString& prefixe, const TraductionsMysql& traductions);
    // The same for a shop that may lack optional value columns: those known missing are left
    // out with their values, and one the server reports missing is remembered and the upsert
    // sent again without it.
    static void insererTraductions(TransactionMysql& t, const QString& prefixe, const TraductionsMysql& traductions,
                                   ColonnesAbsentes& colonnesAbsentes,
                                   const QStringList& optionnelles = {QStringLiteral("meta_keywords")});

    // INSERT IGNORE of the link row (id, id_shop, then the kind's extra columns that `extraData`
    // holds, in the kind's order: "position" for categories; "active", "visibility",
    // "available_for_order", "show_price", "online_only", "id_tax_rules_group",
    // "id_category_default", "price", "wholesale_price", "date_add", "date_upd", "redirect_type"
    // for products; "id_product", "cover" for images). An existing link stays as it is; other keys of
    // `extraData` are ignored.
    static RequeteMysql requeteAssociationShop(const QString& prefixe, const QString& entite, qint64 idEntite,
                                               qint64 idShop = 1, const Ligne& extraData = {});
    // Logs "helper_worker_mysql.entite_associee_boutique" (entite, id, shop), or
    // "helper_worker_mysql.erreur_association_entite_boutique" (entite, erreur).
    static QCoro::Task<> insererAssociationShop(std::shared_ptr<ConnexionMysql> connexion,
                                                std::shared_ptr<ServiceDebug> debug, QString source, QString prefixe,
                                                QString entite, qint64 idEntite, qint64 idShop = 1, Ligne extraData = {});
    static void insererAssociationShop(TransactionMysql& t, const QString& prefixe, const QString& entite,
                                       qint64 idEntite, qint64 idShop = 1, const Ligne& extraData = {});

    // DELETE of the link row of that entity and shop.
    static RequeteMysql requeteDissociationShop(const QString& prefixe, const QString& entite, qint64 idEntite,
                                                qint64 idShop);
    // Logs "helper_worker_mysql.entite_dissociee_boutique" when a row went, the warning
    // "helper_worker_mysql.dissociation_aucune_ligne" when none did (not a failure), both with
    // entite, id and shop; or "helper_worker_mysql.erreur_dissociation_entite_boutique".
    static QCoro::Task<> supprimerAssociationShop(std::shared_ptr<ConnexionMysql> connexion,
                                                  std::shared_ptr<ServiceDebug> debug, QString source, QString prefixe,
                                                  QString entite, qint64 idEntite, qint64 idShop);
    static void supprimerAssociationShop(TransactionMysql& t, const QString& prefixe, const QString& entite,
                                         qint64 idEntite, qint64 idShop);

    // Every link row of the kind: the id and `id_shop`, by id then shop.
    static RequeteMysql requeteAssociationsShop(const QString& prefixe, const QString& entite);
    // The shop ids of each entity, in ascending order. A failing read is logged as
    // "multiboutique.erreur_recuperation_associations_shop" (entite, erreur) and gives an empty
    // map; an unknown kind still throws.
    static QCoro::Task<QHash<qint64, QList<qint64>>> recupererAssociationsShop(std::shared_ptr<ConnexionMysql> connexion,
                                                                               std::shared_ptr<ServiceDebug> debug,
                                                                               QString source, QString prefixe,
                                                                               QString entite);
    static QHash<qint64, QList<qint64>> recupererAssociationsShop(TransactionMysql& t, const QString& prefixe,
                                                                  const QString& entite);

    // The statements that write one field (normaliserNomChamp first), the first map holding it
    // deciding:
    //   language map: the row of that language (a language id is required, else
    //     std::invalid_argument "idLangue requis pour modifier un champ de traduction: …"), of
    //     that shop too when the table is per shop and a shop other than 0 is given;
    //   shop map: the shop table's row of the shop given (1 when none), after the product row
    //     for the product prices;
    //   base map: the base row, after the product's stock row (combination 0) for "quantity",
    //     or its shop row for "id_category_default" and "categorie" (shop given, else 1);
    //   none: std::invalid_argument "Champ non supporté: …. Champs disponibles: " and the keys
    //     of the base, language and shop maps.
    // Flag columns get "1" or "0" (normaliserValeurPourBdd).
    static ModificationChampMysql requetesModificationChamp(const QString& prefixe, const TablesChampsMysql& tables,
                                                            const QString& champ, qint64 idEntite, const QString& valeur,
                                                            std::optional<qint64> idLangue = std::nullopt,
                                                            std::optional<qint64> idShop = std::nullopt);
    // Runs the statements as one transaction job (on the connection) or inside the caller's;
    // logs "helper_worker_mysql.modification_multiboutique" (champ, shop) on the shop-table
    // road, then "helper_worker_mysql.modification_terminee_lignes" (lignes: the main
    // statement's changed rows) and, when none changed, the warning
    // "helper_worker_mysql.aucune_ligne_affectee" (id). When none changed because the shop no
    // longer has the entity's base row, the job fails (rolled back) with ErreurSimple "not
    // found in the shop" (HelperWorkerMysql::messageIntrouvable); on the language road, when it
    // lacks the row of that language (and shop) and the row is `exigee`, with ErreurSimple
    // "workers.erreur_ligne_langue_absente" (table, id, langue). A failure, routing included,
    // is logged as "workers.erreur_modification_champ" (champ as given, erreur).
    static QCoro::Task<> modifierChampEntite(std::shared_ptr<ConnexionMysql> connexion,
                                             std::shared_ptr<ServiceDebug> debug, QString source, QString prefixe,
                                             TablesChampsMysql tables, QString champ, qint64 idEntite, QString valeur,
                                             std::optional<qint64> idLangue = std::nullopt,
                                             std::optional<qint64> idShop = std::nullopt,
                                             LigneLangueMysql ligneLangue = LigneLangueMysql::exigee);
    static void modifierChampEntite(TransactionMysql& t, const QString& prefixe, const TablesChampsMysql& tables,
                                    const QString& champ, qint64 idEntite, const QString& valeur,
                                    std::optional<qint64> idLangue = std::nullopt,
                                    std::optional<qint64> idShop = std::nullopt,
                                    LigneLangueMysql ligneLangue = LigneLangueMysql::exigee);

    // "<entity> #id not found in the shop" for a base table of ours ("product",
    // "product_attribute", "attribute_group", "attribute", "feature", "feature_value"), else
    // the row of that table: the failure of a write to a row the shop no longer has, worded as
    // the web-service road words it.
    static QString messageIntrouvable(const QString& table, qint64 id);

    // "name" becomes "nom"; any other name is kept.
    static QString normaliserNomChamp(const QString& champ);
    // For a flag column ("active", "available_for_order", "show_price", "online_only",
    // "on_sale", "is_virtual", "low_stock_alert", "advanced_stock_management",
    // "is_color_group", "custom"): "1" for "1" or "true" in any case, else "0". Other columns keep
    // the value.
    static QString normaliserValeurPourBdd(const QString& colonne, const QString& valeur);

    // A parameter whose value is a secret: bound as the value, logged as "***", masked in the
    // failure's text.
    static QVariant secret(const QVariant& valeur);

    // The table prefix of a worker or of a call: returned when Serveur::estPrefixeValide
    // accepts it, else ErreurSimple "erreurs.prefixe_tables_invalide".
    static QString verifierPrefixe(const QString& prefixe);
    // The prefix with "_" appended unless it ends with one ("ps" and "ps_" give "ps_", "" gives
    // "_"): the rule of the workers that accept a prefix without its separator.
    static QString prefixeTermine(const QString& prefixe);
    // "`<prefix><name>`": the shop's table under a checked prefix (ErreurSimple when refused);
    // the name is one of our own (std::invalid_argument unless a plain identifier).
    static QString table(const QString& prefixe, const QString& nom);
    // "`name`" for a column or alias name of our own (some are reserved words: `condition`);
    // std::invalid_argument unless a plain identifier.
    static QString identifiant(const QString& nom);
    // The column a 1054 error names ("Unknown column 'cl.meta_keywords'" gives meta_keywords),
    // without its table alias; nothing for another error.
    static std::optional<QString> colonneInconnue(const MysqlException& erreur);

    // The statement as logged: trimmed, every run of white space one blank, cut to its first
    // 300 characters followed by "..." when longer.
    static QString texteRequetePourLog(const QString& requete);
    // "" without parameters, else " | Params: [1, abc, null, ***]".
    static QString texteParametresPourLog(const QVariantList& parametres);

    // none for NULL, zero dates and years up to 1900; a date-time value, or an ISO-8601 text
    // (blank or "T" between date and time; local time without a zone).
    static std::optional<DateHeure> parserDateSafe(const QVariant& valeur);
    // A text as it is, bytes decoded as UTF-8 (malformed sequences replaced), another value's
    // text form; none for NULL.
    static std::optional<QString> convertirBlobVersString(const QVariant& valeur);
    // An integer, a flag as 1 or 0, a text or bytes holding a decimal integer; none otherwise
    // (reals included).
    static std::optional<qint64> convertirVersInt(const QVariant& valeur);
    // A real, an integer as a real, a text holding a number; none otherwise (bytes, dates).
    static std::optional<double> convertirVersDouble(const QVariant& valeur);
    // "1,3" (text or bytes, blanks allowed around the pieces) gives 1 and 3 in that order; NULL,
    // an empty text or any piece that is not an integer gives an empty list.
    static QList<qint64> parserShopIdsDepuisGroupConcat(const QVariant& valeur);
};
