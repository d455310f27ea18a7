/*
 * Runs SQL statements on the shop's MySQL connection, either one by one as coroutines or grouped
 * in a synchronous transaction job, and logs the statement, its parameters and a row count on the
 * logged roads. Both roads share the local helpers that shape log lines and recognise a missing
 * optional column. The retry methods ask a builder for the statement, giving it the set of columns
 * known to be missing; a 1054 error on an optional column adds the name to that shared set and the
 * statement is built again. A job collects its log lines in a journal, which transaction() writes
 * out once the job has ended. The remaining functions check and quote names, shorten statements
 * for the log and turn loosely typed column values into optionals or lists.
 */
#include "donnees/workers/mysql/helper_worker_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "entites/serveur.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace {

// Counted in QString characters; the "..." added to a cut statement comes on top of it.
constexpr int longueurMaxRequeteLog = 300;

QString texteValeurPourLogMysql(const QVariant& valeur)
{
    // Must stay the first test: a secret then logs as "***" whatever it wraps, so the log does not
    // even tell that a secret is null.
    if (valeur.typeId() == qMetaTypeId<ValeurSecrete>())
        return QStringLiteral("***");
    if (lecture::estNul(valeur))
        return QStringLiteral("null");
    // DateHeure is a type of the application, not one QVariant knows how to print, so it is
    // written out here before the general toString().
    if (valeur.typeId() == qMetaTypeId<DateHeure>())
        return valeur.value<DateHeure>().versIso8601();
    return valeur.toString();
}

ParametresTraduction parametresRequeteLogMysql(const QString& requete, const QVariantList& parametres)
{
    // Every logged road, raw reads and jobs included, takes its statement line from here, so the
    // masking of secrets and the cut to length apply to all of them.
    return {{QStringLiteral("requete"), HelperWorkerMysql::texteRequetePourLog(requete)},
            {QStringLiteral("params"), HelperWorkerMysql::texteParametresPourLog(parametres)}};
}

// The key and count of the line that follows a statement: the changed rows of a write, the
// rows read of anything else (a REPLACE too, which therefore logs 0).
std::pair<QString, qint64> reponseLogMysql(const QString& requete, const ResultatMysql& resultat)
{
    // The three verbs tested below have six letters each. Trimming and upper-casing make "  insert
    // ignore into ..." count as INSERT; a statement that opens with anything else, such as an SQL
    // comment, is logged as a read.
    const QString debut = requete.trimmed().left(6).toUpper();
    if (debut == QLatin1String("UPDATE") || debut == QLatin1String("INSERT") || debut == QLatin1String("DELETE"))
        return {QStringLiteral("logs_debug.reponse_mysql_ecriture"), resultat.nombreLignesAffectees()};
    return {QStringLiteral("logs_debug.reponse_mysql"), resultat.taille()};
}

QString texteColonneAbsenteMysql(const QString& colonne)
{
    return QStringLiteral("⚠️ Colonne ") + colonne + QStringLiteral(" absente (PS ancienne version), retry sans");
}

// The optional column a 1054 error names, when it is one of them.
std::optional<QString> colonneOptionnelleAbsenteMysql(const MysqlException& erreur, const QStringList& optionnelles)
{
    // The comparison with the list is exact, case included. A 1054 on a column outside the list
    // gives nothing here, and the callers then rethrow the error instead of retrying.
    const std::optional<QString> colonne = HelperWorkerMysql::colonneInconnue(erreur);
    if (colonne && optionnelles.contains(*colonne))
        return colonne;
    return std::nullopt;
}

} // namespace

// --- Transaction jobs -------------------------------------------------------------------------

ResultatMysql TransactionMysql::executerRequeteAvecLogs(const QString& requete, const QVariantList& parametres)
{
    // Appended before the run: when executer throws, the journal still holds the statement,
    // without a count line after it.
    _journal.append({NiveauDebug::debug, QStringLiteral("logs_debug.requete_mysql"),
                     parametresRequeteLogMysql(requete, parametres), {}, {}});
    ResultatMysql resultat = _acces.executer(requete, parametres);
    const auto [cle, nombre] = reponseLogMysql(requete, resultat);
    _journal.append({NiveauDebug::debug, cle, {{QStringLiteral("count"), nombre}}, {}, {}});
    return resultat;
}

ResultatMysql TransactionMysql::executerRequete(const QString& requete, const QVariantList& parametres)
{
    return _acces.executer(requete, parametres);
}

ResultatMysql TransactionMysql::executerRequeteAvecColonnesOptionnelles(ColonnesAbsentes& colonnesAbsentes,
                                                                        const ConstructeurRequeteMysql& construire,
                                                                        const QVariantList& parametres,
                                                                        const QStringList& optionnelles)
{
    // Capturing by reference is enough here because the call below runs to its end before this
    // method returns. The values stay the same on each try, so the number of placeholders in the
    // built text must not depend on which columns are missing.
    const ConstructeurRequeteValeursMysql avecValeurs = [&construire, &parametres](const QSet<QString>& absentes) {
        return std::optional<RequeteMysql>(RequeteMysql{construire(absentes), parametres});
    };
    return executerRequeteEtValeursAvecColonnesOptionnelles(colonnesAbsentes, avecValeurs, optionnelles);
}

ResultatMysql TransactionMysql::executerRequeteEtValeursAvecColonnesOptionnelles(
    ColonnesAbsentes& colonnesAbsentes, const ConstructeurRequeteValeursMysql& construire, const QStringList& optionnelles)
{
    // Each failed try should remove one column, so n optional columns need at most n + 1 tries.
    // With only meta_keywords optional, try 0 fails with 1054 and records the column, and try 1
    // runs without it. The bound also stops a builder that keeps naming a column already recorded.
    for (qsizetype essai = 0; essai <= optionnelles.size(); ++essai) {
        // Rebuilt on each pass, since the set may have grown after the previous failure.
        const std::optional<RequeteMysql> requete = construire(colonnesAbsentes.valeurs());
        if (!requete)
            return ResultatMysql();
        try {
            return executerRequeteAvecLogs(requete->sql, requete->parametres);
        } catch (const MysqlException& erreur) {
            const std::optional<QString> colonne = colonneOptionnelleAbsenteMysql(erreur, optionnelles);
            if (!colonne)
                throw;
            // The retry happens inside the same open transaction: a 1054 rejects only its own
            // statement, so the job's earlier writes remain pending. The column stays in the set
            // even if the job is rolled back later.
            colonnesAbsentes.ajouter(*colonne);
            journaliser(texteColonneAbsenteMysql(*colonne));
        }
    }
    // Reached only when every try in the loop failed on an optional column. It runs outside the
    // try block, so this time a 1054 goes to the caller as well.
    const std::optional<RequeteMysql> requete = construire(colonnesAbsentes.valeurs());
    if (!requete)
        return ResultatMysql();
    return executerRequeteAvecLogs(requete->sql, requete->parametres);
}

void TransactionMysql::journaliser(const QString& texte, NiveauDebug niveau)
{
    // The empty key marks a fixed text: transaction() then logs the text as it stands instead of
    // translating.
    _journal.append({niveau, {}, {}, texte, {}});
}

void TransactionMysql::journaliserTraduction(const QString& cle, const ParametresTraduction& parametres,
                                             NiveauDebug niveau, const std::optional<QString>& erreur)
{
    // The key must not be empty, because transaction() would then take the empty text as the
    // message.
    _journal.append({niveau, cle, parametres, {}, erreur});
}

// --- Execution ----------------------------------------------------------------------------------

QCoro::Task<ResultatMysql> HelperWorkerMysql::executerRequeteAvecLogs(std::shared_ptr<ConnexionMysql> connexion,
                                                                      QString requete,
                                                                      std::shared_ptr<ServiceDebug> debug,
                                                                      QString source, QVariantList parametres)
{
    // Written before the statement runs, so a failing statement still has its line.
    debug->debug(traduire(QStringLiteral("logs_debug.requete_mysql"), parametresRequeteLogMysql(requete, parametres)),
                 source);
    // The statement is passed as a copy, since its first word is read again below to choose the
    // answer line.
    ResultatMysql resultat = co_await connexion->executer(requete, parametres);
    const auto [cle, nombre] = reponseLogMysql(requete, resultat);
    debug->debug(traduire(cle, {{QStringLiteral("count"), nombre}}), source);
    co_return resultat;
}

QCoro::Task<ResultatMysql> HelperWorkerMysql::executerRequete(std::shared_ptr<ConnexionMysql> connexion, QString requete,
                                                              QVariantList parametres)
{
    co_return co_await connexion->executer(std::move(requete), std::move(parametres));
}

QCoro::Task<ResultatMysql> HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(
    std::shared_ptr<ColonnesAbsentes> colonnesAbsentes, std::shared_ptr<ConnexionMysql> connexion,
    ConstructeurRequeteMysql construire, std::shared_ptr<ServiceDebug> debug, QString source, QVariantList parametres,
    QStringList optionnelles)
{
    // Unlike the job's version, this lambda owns the builder and the values, so it does not depend
    // on this coroutine's parameters while the statements run.
    ConstructeurRequeteValeursMysql avecValeurs = [construire = std::move(construire),
                                                   parametres](const QSet<QString>& absentes) {
        return std::optional<RequeteMysql>(RequeteMysql{construire(absentes), parametres});
    };
    co_return co_await executerRequeteEtValeursAvecColonnesOptionnelles(std::move(colonnesAbsentes), std::move(connexion),
                                                                        std::move(avecValeurs), std::move(debug),
                                                                        std::move(source), std::move(optionnelles));
}

QCoro::Task<ResultatMysql> HelperWorkerMysql::executerRequeteEtValeursAvecColonnesOptionnelles(
    std::shared_ptr<ColonnesAbsentes> colonnesAbsentes, std::shared_ptr<ConnexionMysql> connexion,
    ConstructeurRequeteValeursMysql construire, std::shared_ptr<ServiceDebug> debug, QString source,
    QStringList optionnelles)
{
    for (qsizetype essai = 0; essai <= optionnelles.size(); ++essai) {
        // Declared outside the try block so that the name outlives the caught exception and can be
        // recorded after the handler.
        QString absente;
        const std::optional<RequeteMysql> requete = construire(colonnesAbsentes->valeurs());
        if (!requete)
            co_return ResultatMysql();
        try {
            // The co_await has to stay inside the try block: the failure surfaces when the task is
            // awaited, so awaiting it elsewhere would bypass the handler. The arguments are
            // copied, not moved, because another pass may need them.
            co_return co_await executerRequeteAvecLogs(connexion, requete->sql, debug, source, requete->parametres);
        } catch (const MysqlException& erreur) {
            const std::optional<QString> colonne = colonneOptionnelleAbsenteMysql(erreur, optionnelles);
            if (!colonne)
                throw;
            absente = *colonne;
        }
        colonnesAbsentes->ajouter(absente);
        debug->debug(texteColonneAbsenteMysql(absente), source);
    }
    const std::optional<RequeteMysql> requete = construire(colonnesAbsentes->valeurs());
    if (!requete)
        co_return ResultatMysql();
    co_return co_await executerRequeteAvecLogs(connexion, requete->sql, debug, source, requete->parametres);
}

QCoro::Task<LignesBrutesMysql> HelperWorkerMysql::lireLignesBrutesAvecLogs(std::shared_ptr<ConnexionMysql> connexion,
                                                                            QString requete,
                                                                            std::shared_ptr<ServiceDebug> debug,
                                                                            QString source, QList<qint64> valeurs)
{
    // This list of variants exists only for the log line; the read itself receives the integers,
    // which are moved away only after the line is written.
    QVariantList parametres;
    parametres.reserve(valeurs.size());
    for (const qint64 valeur : std::as_const(valeurs))
        parametres.append(valeur);
    debug->debug(traduire(QStringLiteral("logs_debug.requete_mysql"), parametresRequeteLogMysql(requete, parametres)),
                 source);
    LignesBrutesMysql lignes = co_await connexion->lireLignesBrutes(requete, std::move(valeurs));
    debug->debug(traduire(QStringLiteral("logs_debug.reponse_mysql"), {{QStringLiteral("count"), static_cast<qint64>(lignes.taille())}}),
                 source);
    co_return lignes;
}

QCoro::Task<LignesBrutesMysql> HelperWorkerMysql::lireLignesBrutesAvecColonnesOptionnelles(
    std::shared_ptr<ColonnesAbsentes> colonnesAbsentes, std::shared_ptr<ConnexionMysql> connexion,
    ConstructeurRequeteMysql construire, std::shared_ptr<ServiceDebug> debug, QString source, QList<qint64> valeurs,
    QStringList optionnelles)
{
    // Same bounded retry as for the other statements, but the builder returns plain text, so there
    // is no "nothing to run" case. The values are resent unchanged on each try, so an optional
    // column must not bring a placeholder of its own.
    for (qsizetype essai = 0; essai <= optionnelles.size(); ++essai) {
        QString absente;
        const QString requete = construire(colonnesAbsentes->valeurs());
        try {
            co_return co_await lireLignesBrutesAvecLogs(connexion, requete, debug, source, valeurs);
        } catch (const MysqlException& erreur) {
            const std::optional<QString> colonne = colonneOptionnelleAbsenteMysql(erreur, optionnelles);
            if (!colonne)
                throw;
            absente = *colonne;
        }
        colonnesAbsentes->ajouter(absente);
        debug->debug(texteColonneAbsenteMysql(absente), source);
    }
    const QString requete = construire(colonnesAbsentes->valeurs());
    co_return co_await lireLignesBrutesAvecLogs(connexion, requete, debug, source, valeurs);
}

QCoro::Task<> HelperWorkerMysql::transaction(std::shared_ptr<ConnexionMysql> connexion,
                                             std::shared_ptr<ServiceDebug> debug, QString source,
                                             std::function<void(TransactionMysql&)> travail)
{
    // Filled on the database thread, read here once the job is over.
    auto journal = std::make_shared<QList<TransactionMysql::LigneJournal>>();
    // The job shares ownership of the journal with this coroutine. It hands its lines over on both
    // exits, by return and by exception, as the TransactionMysql holding them is destroyed when
    // the lambda ends.
    std::function<void(AccesMysql&)> job = [journal, travail = std::move(travail)](AccesMysql& acces) {
        TransactionMysql transaction(acces);
        try {
            travail(transaction);
        } catch (...) {
            *journal = std::move(transaction._journal);
            // Rethrown so that the connection sees the failure; swallowing it here would make a
            // failed job look finished and let it be committed.
            throw;
        }
        *journal = std::move(transaction._journal);
    };
    // The error is held back until the journal is written, so the job's lines come before whatever
    // the caller logs about the failure. If the job failed before it started, the journal is empty
    // and only the error goes on.
    std::exception_ptr erreur;
    try {
        co_await connexion->executerTravail(std::move(job), true);
    } catch (...) {
        erreur = std::current_exception();
    }
    for (const TransactionMysql::LigneJournal& ligne : std::as_const(*journal)) {
        const QString message = ligne.cle.isEmpty() ? ligne.texte : traduire(ligne.cle, ligne.parametres);
        std::optional<Ligne> donnees;
        // A reported failure travels as a data row under "erreur", apart from the message; lines
        // without one carry no data.
        if (ligne.erreur)
            donnees = Ligne{{QStringLiteral("erreur"), *ligne.erreur}};
        debug->ajouterMessage(message, ligne.niveau, source, std::nullopt, donnees);
    }
    if (erreur)
        std::rethrow_exception(erreur);
}

// --- Names and parameters -----------------------------------------------------------------------

QVariant HelperWorkerMysql::secret(const QVariant& valeur)
{
    // The wrapper type is what texteValeurPourLogMysql recognises; a value passed without it
    // appears in the log in clear.
    return QVariant::fromValue(ValeurSecrete{valeur});
}

QString HelperWorkerMysql::verifierPrefixe(const QString& prefixe)
{
    if (!Serveur::estPrefixeValide(prefixe))
        throw ErreurSimple(traduire(QStringLiteral("erreurs.prefixe_tables_invalide")));
    return prefixe;
}

QString HelperWorkerMysql::prefixeTermine(const QString& prefixe)
{
    // Only completes the text and checks nothing; verifierPrefixe or table() still has to accept
    // the result.
    return prefixe.endsWith(QLatin1Char('_')) ? prefixe : prefixe + QLatin1Char('_');
}

QString HelperWorkerMysql::table(const QString& prefixe, const QString& nom)
{
    // A table name cannot be a bound parameter, so both parts are checked before they enter the
    // SQL text. No separator is added: "ps_" and "category" give `ps_category`, but "ps" would
    // give `pscategory`.
    verifierPrefixe(prefixe);
    HelperWorkerSqlite::verifierIdentifiant(nom);
    return QLatin1Char('`') + prefixe + nom + QLatin1Char('`');
}

QString HelperWorkerMysql::identifiant(const QString& nom)
{
    HelperWorkerSqlite::verifierIdentifiant(nom);
    return QLatin1Char('`') + nom + QLatin1Char('`');
}

std::optional<QString> HelperWorkerMysql::colonneInconnue(const MysqlException& erreur)
{
    // The code is tested first, so another error whose text happens to contain similar words is
    // not taken for a missing column.
    if (erreur.code() != 1054)
        return std::nullopt;
    // The optional first group drops one table alias: both 'cl.meta_keywords' and 'meta_keywords'
    // capture meta_keywords. A message worded differently does not match, and the caller then
    // treats the error as an ordinary failure.
    static const QRegularExpression motif(QStringLiteral("Unknown column '(?:\\w+\\.)?(\\w+)'"));
    const QRegularExpressionMatch correspondance = motif.match(erreur.message());
    if (!correspondance.hasMatch())
        return std::nullopt;
    return correspondance.captured(1);
}

QString HelperWorkerMysql::texteRequetePourLog(const QString& requete)
{
    // White space inside quoted literals is collapsed too, so the logged text can differ from the
    // statement that ran.
    const QString texte = requete.simplified();
    // A text of 300 characters is kept whole; one of 301 becomes its first 300 plus "...".
    if (texte.size() <= longueurMaxRequeteLog)
        return texte;
    return texte.left(longueurMaxRequeteLog) + QStringLiteral("...");
}

QString HelperWorkerMysql::texteParametresPourLog(const QVariantList& parametres)
{
    if (parametres.isEmpty())
        return {};
    QStringList textes;
    textes.reserve(parametres.size());
    for (const QVariant& v : parametres)
        textes.append(texteValeurPourLogMysql(v));
    // The leading bar lets the text follow the statement directly. The values are not shortened,
    // unlike the statement.
    return QStringLiteral(" | Params: [") + textes.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// --- Converters ---------------------------------------------------------------------------------

std::optional<DateHeure> HelperWorkerMysql::parserDateSafe(const QVariant& valeur)
{
    if (lecture::estNul(valeur))
        return std::nullopt;
    std::optional<DateHeure> date;
    if (valeur.typeId() == qMetaTypeId<DateHeure>()) {
        date = valeur.value<DateHeure>();
    } else if (valeur.typeId() == QMetaType::QDateTime) {
        // An invalid date-time or date leaves `date` empty, which the last test turns into
        // nothing.
        const QDateTime moment = valeur.toDateTime();
        if (moment.isValid())
            date = DateHeure::depuisQDateTime(moment);
    } else if (valeur.typeId() == QMetaType::QDate) {
        const QDate jour = valeur.toDate();
        if (jour.isValid())
            date = DateHeure::local(jour.year(), jour.month(), jour.day());
    } else {
        const QString texte = valeur.toString().trimmed();
        // Empty texts and zero dates are ruled out before parsing, so they count as "no date" like
        // NULL does.
        if (texte.isEmpty() || lecture::estDateZero(texte))
            return std::nullopt;
        date = DateHeure::lire(texte);
    }
    // Applies to every source type alike: 1900-12-31 gives nothing, 1901-01-01 is kept.
    if (!date || date->annee() <= 1900)
        return std::nullopt;
    return date;
}

std::optional<QString> HelperWorkerMysql::convertirBlobVersString(const QVariant& valeur)
{
    // NULL gives nothing, while an empty text that is not null gives an empty string, so callers
    // can tell the two apart.
    if (lecture::estNul(valeur))
        return std::nullopt;
    if (valeur.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(valeur.toByteArray());
    if (valeur.typeId() == qMetaTypeId<DateHeure>())
        return valeur.value<DateHeure>().versIso8601();
    return valeur.toString();
}

std::optional<qint64> HelperWorkerMysql::convertirVersInt(const QVariant& valeur)
{
    if (valeur.typeId() == QMetaType::Bool)
        return valeur.toBool() ? 1 : 0;
    // Latin-1 maps each byte to one character, so a stray non-ASCII byte stays visible to the
    // strict parser instead of being merged or dropped.
    if (valeur.typeId() == QMetaType::QByteArray)
        return lecture::entierStrict(QString::fromLatin1(valeur.toByteArray()));
    return lecture::entierStrict(valeur);
}

std::optional<double> HelperWorkerMysql::convertirVersDouble(const QVariant& valeur)
{
    // Bytes are refused here although convertirVersInt accepts them: the bytes "5" give 5 there
    // and nothing here.
    if (valeur.typeId() == QMetaType::QByteArray)
        return std::nullopt;
    return lecture::reelOptionnel(valeur);
}

QList<qint64> HelperWorkerMysql::parserShopIdsDepuisGroupConcat(const QVariant& valeur)
{
    const std::optional<QString> texte = convertirBlobVersString(valeur);
    if (!texte || texte->isEmpty())
        return {};
    QList<qint64> ids;
    // One bad piece discards the whole list, so callers do not act on part of the shops: "1, 3"
    // gives 1 and 3, but "1,,3" and "1,x" give an empty list, as does a number too large for 64
    // bits. Order and duplicates are kept.
    for (const QString& morceau : texte->split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = morceau.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        ids.append(id);
    }
    return ids;
}
