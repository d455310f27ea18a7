/*
 * Reads one named setting from the shop's configuration table and, for two settings, turns its
 * text into an id. Both id reads go through the generic text read, which does its own logging, so
 * a missing row, an empty value and a failed statement all reach the caller as nothing. The worker
 * must outlive the task, because its fields are used again after the statement has been awaited.
 */
#include "donnees/workers/mysql/worker_configuration_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace configuration_mysql {

const QString source = QStringLiteral("WorkerConfigurationMysql");

} // namespace configuration_mysql

WorkerConfigurationMysql::WorkerConfigurationMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                   std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)), _prefixe(HelperWorkerMysql::prefixeTermine(prefixe)), _debug(std::move(debug))
{
}

// The key is taken by value, so the coroutine keeps its own copy while it waits for the server.
QCoro::Task<std::optional<QString>> WorkerConfigurationMysql::recupererConfigurationGeneriqueBDD(QString cleLue)
{
    using namespace configuration_mysql;
    const ParametresTraduction cle{{QStringLiteral("cle"), cleLue}};
    try {
        // Only the table name is put into the text, since a placeholder cannot stand for an
        // identifier; the key is bound to the `?`.
        const QString sql = QStringLiteral("SELECT `value` FROM %1 WHERE `name` = ? LIMIT 1")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("configuration")));
        const QVariantList parametres{cleLue};
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, source, parametres);
        if (resultat.estVide()) {
            _debug->avertissement(traduire(QStringLiteral("erreurs.worker_configuration_mysql_configuration_non_trouvee"), cle),
                                  source);
            co_return std::nullopt;
        }
        const std::optional<QString> valeur =
            HelperWorkerMysql::convertirBlobVersString(resultat.premiere().valeur(QStringLiteral("value")));
        // Treating empty text like no text means that a caller who gets a value gets at least one
        // character.
        if (!valeur || valeur->isEmpty()) {
            _debug->avertissement(traduire(QStringLiteral("erreurs.worker_configuration_mysql_configuration_vide"), cle),
                                  source);
            co_return std::nullopt;
        }
        co_return valeur;
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                {{QStringLiteral("details"), texteErreur(erreur)}}),
                       source, std::nullopt, texteErreur(erreur));
    }
    // Reached only after a logged failure, as each path that completes inside the try returns from
    // there.
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> WorkerConfigurationMysql::recupererIdPaysParDefautBDD()
{
    const std::optional<QString> texte = co_await recupererConfigurationGeneriqueBDD();
    if (!texte)
        co_return std::nullopt;
    // The text "8" gives 8, while "FR" gives nothing, with no log entry made here.
    co_return lecture::entierStrict(*texte);
}

QCoro::Task<std::optional<qint64>> WorkerConfigurationMysql::recupererIdGroupeClientsBDD()
{
    const std::optional<QString> texte = co_await recupererConfigurationGeneriqueBDD(QStringLiteral("PS_CUSTOMER_GROUP"));
    if (!texte)
        co_return std::nullopt;
    co_return lecture::entierStrict(*texte);
}
