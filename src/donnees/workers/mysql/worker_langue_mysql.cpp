/*
 * Reads the shop's active languages in one statement and turns each row into a language object. A
 * failure ends here: it is logged and replaced by an empty list, so callers need no handler but
 * cannot tell a failure from a shop without active languages except through the log.
 */
#include "donnees/workers/mysql/worker_langue_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

WorkerLangueMysql::WorkerLangueMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                     std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)), _prefixe(HelperWorkerMysql::prefixeTermine(prefixe)), _debug(std::move(debug))
{
}

QCoro::Task<QList<Langue>> WorkerLangueMysql::recupererLanguesBDD()
{
    const QString source = QStringLiteral("WorkerLangueMysql");
    try {
        // Inactive languages are left out by the statement itself, so nothing later has to check
        // the flag.
        const QString sql = QStringLiteral("SELECT `id_lang`, `name`, `iso_code`, `language_code`, `active`, `is_rtl`, "
                                           "`date_format_lite`, `date_format_full` FROM %1 "
                                           "WHERE active = 1 ORDER BY name ASC")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("lang")));
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, source);
        QList<Langue> langues;
        langues.reserve(resultat.taille());
        // The list is local to the try block, so if a row's conversion throws, the rows already
        // converted are dropped and no partial list is returned.
        for (const LigneResultat ligne : resultat)
            langues.append(Langue::depuisMap(ligne.versMap()));
        co_return langues;
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                {{QStringLiteral("details"), texteErreur(erreur)}}),
                       source, std::nullopt, texteErreur(erreur));
    }
    co_return QList<Langue>();
}
