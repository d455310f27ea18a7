/*
 * Reads the active shops over the shared connection and turns each row into a Boutique by way of
 * its map form. The prefix is completed once, in the constructor, so the read can use it as it
 * stands. An empty list means either that no shop is active or that the read failed, and only the
 * debug log tells the two apart.
 */
#include "donnees/workers/mysql/worker_boutique_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

WorkerBoutiqueMysql::WorkerBoutiqueMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                         std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)), _prefixe(HelperWorkerMysql::prefixeTermine(prefixe)), _debug(std::move(debug))
{
}

QCoro::Task<QList<Boutique>> WorkerBoutiqueMysql::recupererBoutiquesBDD()
{
    const QString source = QStringLiteral("WorkerBoutiqueMysql");
    try {
        const QString sql = QStringLiteral("SELECT `id_shop`, `id_shop_group`, `name`, `active` FROM %1 "
                                           "WHERE active = 1 ORDER BY name ASC")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("shop")));
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, source);
        QList<Boutique> boutiques;
        boutiques.reserve(resultat.taille());
        for (const LigneResultat ligne : resultat)
            boutiques.append(Boutique::depuisMap(ligne.versMap()));
        co_return boutiques;
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                {{QStringLiteral("details"), texteErreur(erreur)}}),
                       source, std::nullopt, texteErreur(erreur));
    }
    // Reached only from the handler, once the error is logged. Shops converted before the failure
    // went with the try block, so the caller gets no partial list.
    co_return QList<Boutique>();
}
