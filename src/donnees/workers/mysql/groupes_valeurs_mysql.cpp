#include "donnees/workers/mysql/groupes_valeurs_mysql.h"

#include "donnees/workers/mysql/connexion_mysql.h"
#include "entites/lecture_valeurs.h"

#include <QStringList>

namespace groupes_valeurs_mysql {

QString listeIds(qsizetype n)
{
    return QLatin1Char('(') + QStringList(n, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
}

QVariantList parametresIds(const QList<qint64>& ids)
{
    QVariantList parametres;
    parametres.reserve(ids.size());
    for (qint64 id : ids)
        parametres.append(id);
    return parametres;
}

QCoro::Task<QList<Ligne>> lireLiensBoutiques(std::shared_ptr<ConnexionMysql> connexion,
                                             std::shared_ptr<ServiceDebug> debug, QString source, QString prefixe,
                                             QString table, QString colonneId)
{
    const QString colonneShop = QStringLiteral("id_shop");
    const QString sql = QStringLiteral("SELECT %2, %3 FROM %1")
                            .arg(HelperWorkerMysql::table(prefixe, table), HelperWorkerMysql::identifiant(colonneId),
                                 HelperWorkerMysql::identifiant(colonneShop));
    const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(connexion, sql, debug, source);
    QList<Ligne> liens;
    liens.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat) {
        const Ligne lue = ligne.versMap();
        liens.append(Ligne{{colonneId, lecture::colonneEntierRequis(lue, colonneId)},
                           {colonneShop, lecture::colonneEntierRequis(lue, colonneShop)}});
    }
    co_return liens;
}

} // namespace groupes_valeurs_mysql
