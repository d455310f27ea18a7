#pragma once
// The static helpers of the shop database workers: logged and silent execution, the retry
// without optional columns an older shop lacks, transaction jobs, secret parameters, table and
// column names, and the converters of loosely typed column values.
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
// Inside co_await, pass named values (lambdas, std::function, initializer lists): GCC 12
// destroys temporaries written there twice.
#include "config/enumerations.h"
#include "donnees/workers/resultat_mysql.h"
#include "plateforme/date_heure.h"
#include "plateforme/tables_traductions.h"

#include <QCoro/QCoroTask>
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
    // A line of the worker's own under the job's source: a fixed text, or a translation key
    // translated when the line is written.
    void journaliser(const QString& texte, NiveauDebug niveau = NiveauDebug::debug);
    void journaliserTraduction(const QString& cle, const ParametresTraduction& parametres = {},
                               NiveauDebug niveau = NiveauDebug::debug);

private:
    friend class HelperWorkerMysql;
    struct LigneJournal {
        NiveauDebug niveau;
        QString cle; // empty: `texte` is the message
        ParametresTraduction parametres;
        QString texte;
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

    // A parameter whose value is a secret: bound as the value, logged as "***", masked in the
    // failure's text.
    static QVariant secret(const QVariant& valeur);

    // The table prefix of a worker or of a call: returned when Serveur::estPrefixeValide
    // accepts it, else ErreurSimple "erreurs.prefixe_tables_invalide".
    static QString verifierPrefixe(const QString& prefixe);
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
