/*
 * Reads the shop's active tax groups in one SQL query and turns each row into a GroupeTaxes. The
 * read first awaits the default country's id, binds it as the query's single parameter, then maps
 * the rows in the order the query returns them. An exception from any of these steps is logged and
 * rethrown, so the caller gets the whole list or an error, not part of a list.
 */
#include "donnees/workers/mysql/worker_taxe_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/worker_configuration_mysql.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

// The prefix is completed once here, so the table names and the configuration worker both receive
// the finished form.
WorkerTaxeMysql::WorkerTaxeMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                 std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)), _prefixe(HelperWorkerMysql::prefixeTermine(prefixe)), _debug(std::move(debug))
{
}

// An exception on one row leaves the caller's loop too, so a single unreadable group fails the
// whole read.
GroupeTaxes WorkerTaxeMysql::_mapperVersGroupeTaxes(const LigneResultat& ligne)
{
    const Ligne valeurs = ligne.versMap();
    GroupeTaxes groupe;
    groupe.id = lecture::colonneEntierRequis(valeurs, QStringLiteral("id_tax_rules_group"));
    groupe.nom = lecture::colonneTexteRequis(valeurs, QStringLiteral("name"));
    groupe.active = lecture::vautUn(valeurs.valeur(QStringLiteral("active")));
    const QString taux = QStringLiteral("taux");
    // The LEFT JOINs keep a group without any active tax; both MINs are then NULL and the rate
    // stays unset.
    if (!lecture::estNul(valeurs.valeur(taux)))
        groupe.taux = lecture::colonneReel(valeurs, taux); // DECIMAL: its text
    groupe.dateAdd = HelperWorkerMysql::parserDateSafe(valeurs.valeur(QStringLiteral("date_add")))
                         .value_or(DateHeure::maintenant());
    // Unlike the creation date, no fallback: the parse result is stored as it comes.
    groupe.dateUpd = HelperWorkerMysql::parserDateSafe(valeurs.valeur(QStringLiteral("date_upd")));
    return groupe;
}

QCoro::Task<QList<GroupeTaxes>> WorkerTaxeMysql::recupererGroupesTaxesBDD()
{
    // Declared outside the try because the catch block logs under it as well.
    const QString source = QStringLiteral("WorkerTaxeMysql");
    try {
        WorkerConfigurationMysql configuration(_connexion, _prefixe, _debug);
        const std::optional<qint64> paysParDefaut = co_await configuration.recupererIdPaysParDefautBDD();
        // Without a default country the parameter is NULL and only the lowest rate remains.
        const QString sql =
            QStringLiteral("SELECT trg.`id_tax_rules_group`, trg.`name`, trg.`active`, trg.`date_add`, trg.`date_upd`, "
                           "COALESCE(MIN(CASE WHEN tr.`id_country` = ? THEN t.`rate` END), MIN(t.`rate`)) AS taux "
                           "FROM %1 trg "
                           "LEFT JOIN %2 tr ON trg.id_tax_rules_group = tr.id_tax_rules_group "
                           "LEFT JOIN %3 t ON tr.id_tax = t.id_tax AND t.active = 1 "
                           "WHERE trg.active = 1 "
                           "GROUP BY trg.id_tax_rules_group, trg.name, trg.active, trg.date_add, trg.date_upd "
                           "ORDER BY trg.name ASC")
                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("tax_rules_group")),
                     HelperWorkerMysql::table(_prefixe, QStringLiteral("tax_rule")),
                     HelperWorkerMysql::table(_prefixe, QStringLiteral("tax")));
        // With rates 20 for the default country and 5.5 and 10 for others, the CASE keeps only 20.
        // Bound as NULL, the country comparison is never true, so COALESCE falls through to the
        // overall minimum, 5.5. The same happens when the default country's own tax is inactive,
        // since the join leaves its rate NULL.
        const QVariantList parametres{paysParDefaut ? QVariant(*paysParDefaut) : QVariant()};
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, source, parametres);
        QList<GroupeTaxes> groupes;
        groupes.reserve(resultat.taille());
        for (const LigneResultat ligne : resultat)
            groupes.append(_mapperVersGroupeTaxes(ligne));
        co_return groupes;
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                {{QStringLiteral("details"), texteErreur(erreur)}}),
                       source, std::nullopt, texteErreur(erreur));
        // Never read as no group: the synchronising save would empty the cached groups.
        throw;
    }
}
