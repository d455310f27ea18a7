/*
 * Builds the SQL for reading shop links and for deleting groups and values, and hands it to
 * HelperWorkerMysql to run on the given connection. A deletion turns its ids into one placeholder
 * text and one parameter list of the same length, which the DELETE of each table shares. Deleting
 * groups takes an extra step inside the transaction, because the ids of their values have to be
 * read before the rows holding them go. Shop links are changed by separate awaited calls, with no
 * transaction opened around them here.
 */
#include "donnees/workers/mysql/groupes_valeurs_mysql.h"

#include "donnees/workers/mysql/connexion_mysql.h"
#include "config/exceptions.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"

#include <QStringList>

namespace groupes_valeurs_mysql {

QString texte(const LigneResultat& ligne, const QString& colonne)
{
    return HelperWorkerMysql::convertirBlobVersString(ligne.valeur(colonne)).value_or(QString());
}

qint64 entier(const LigneResultat& ligne, const QString& colonne)
{
    // A stored 0 and an unreadable value look the same to the caller; lireLiensBoutiques uses
    // colonneEntierRequis instead, so that a bad value fails.
    return HelperWorkerMysql::convertirVersInt(ligne.valeur(colonne)).value_or(0);
}

QString listeIds(qsizetype n)
{
    // For n = 0 this gives "()", which MySQL rejects after IN, so callers test for an empty list
    // first.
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
    // Table and column names cannot be bound as "?", so they are written into the text. The table
    // is %1 although it comes last in the statement.
    const QString sql = QStringLiteral("SELECT %2, %3 FROM %1")
                            .arg(HelperWorkerMysql::table(prefixe, table), HelperWorkerMysql::identifiant(colonneId),
                                 HelperWorkerMysql::identifiant(colonneShop));
    const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(connexion, sql, debug, source);
    QList<Ligne> liens;
    liens.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat) {
        const Ligne lue = ligne.versMap();
        // One value that is not an integer throws here and ends the whole read, so no partial list
        // is returned.
        liens.append(Ligne{{colonneId, lecture::colonneEntierRequis(lue, colonneId)},
                           {colonneShop, lecture::colonneEntierRequis(lue, colonneShop)}});
    }
    co_return liens;
}

QCoro::Task<> lierBoutiques(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug,
                            QString source, QString prefixe, QString entite, qint64 idGroupe, QList<qint64> idsShops,
                            bool associer)
{
    // Each call finishes before the next starts: with shops 1, 2, 3 and a failure on 2, shop 3 is
    // not tried and nothing here undoes shop 1.
    for (qint64 idShop : idsShops) {
        if (associer)
            co_await HelperWorkerMysql::insererAssociationShop(connexion, debug, source, prefixe, entite, idGroupe,
                                                               idShop);
        else
            co_await HelperWorkerMysql::supprimerAssociationShop(connexion, debug, source, prefixe, entite, idGroupe,
                                                                 idShop);
    }
}

namespace {

// The column name goes between backticks as it stands, so it must not contain one. Two ids give
// "IN (?, ?)" for each table, in the order of the list.
QStringList suppressionsGroupesValeurs(const QString& prefixe, const QStringList& tables, const QString& colonne,
                                       qsizetype nombreIds)
{
    const QString liste = listeIds(nombreIds);
    QStringList suppressions;
    for (const QString& table : tables)
        suppressions.append(QStringLiteral("DELETE FROM %1 WHERE `%2` IN %3")
                                .arg(HelperWorkerMysql::table(prefixe, table), colonne, liste));
    return suppressions;
}

void executerSuppressionsGroupesValeurs(TransactionMysql& t, const QStringList& suppressions,
                                        const QVariantList& parametres)
{
    for (const QString& suppression : suppressions)
        t.executerRequeteAvecLogs(suppression, parametres);
}

} // namespace

QCoro::Task<> supprimerGroupes(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug,
                               QString source, QString prefixe, SuppressionsGroupesMysql tables, QList<qint64> ids)
{
    if (ids.isEmpty())
        co_return;
    const QVariantList parametres = parametresIds(ids);
    const QString selection = QStringLiteral("SELECT `%2` FROM %1 WHERE `%3` IN %4")
                                  .arg(HelperWorkerMysql::table(prefixe, tables.tableValeur), tables.colonneValeur,
                                       tables.colonneGroupe, listeIds(ids.size()));
    const QStringList suppressions =
        suppressionsGroupesValeurs(prefixe, tables.tablesGroupe, tables.colonneGroupe, ids.size());
    // Captures by copy, so the job owns its texts and ids while it runs on the database thread.
    std::function<void(TransactionMysql&)> travail = [=](TransactionMysql& t) {
        QList<qint64> idsValeurs;
        // Must run before any DELETE: the rows of this table tie values to their groups, and the
        // other value tables are emptied by the ids found here.
        for (const LigneResultat ligne : t.executerRequeteAvecLogs(selection, parametres))
            idsValeurs.append(entier(ligne, tables.colonneValeur));
        if (!idsValeurs.isEmpty()) {
            try {
                // Sized by the values, not the groups: 2 groups holding 5 values give 5
                // placeholders here and 2 in the group deletions below.
                executerSuppressionsGroupesValeurs(
                    t, suppressionsGroupesValeurs(prefixe, tables.tablesValeur, tables.colonneValeur, idsValeurs.size()),
                    parametresIds(idsValeurs));
            } catch (const std::exception& erreur) {
                if (tables.cleEchecValeurs)
                    t.journaliserTraduction(*tables.cleEchecValeurs, {{QStringLiteral("erreur"), texteErreur(erreur)}},
                                            NiveauDebug::erreur, texteErreur(erreur));
                // Without the rethrow, the group deletions would go on after a failed value
                // deletion and the job would end as a success.
                throw;
            }
        }
        executerSuppressionsGroupesValeurs(t, suppressions, parametres);
    };
    co_await HelperWorkerMysql::transaction(connexion, debug, source, travail);
}

QCoro::Task<> supprimerValeurs(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug,
                               QString source, QString prefixe, SuppressionsGroupesMysql tables, QList<qint64> ids)
{
    if (ids.isEmpty())
        co_return;
    const QStringList suppressions =
        suppressionsGroupesValeurs(prefixe, tables.tablesValeur, tables.colonneValeur, ids.size());
    const QVariantList parametres = parametresIds(ids);
    // The ids are already value ids, so no SELECT is needed; the group fields and the failure key
    // of the tables are not used.
    std::function<void(TransactionMysql&)> travail = [=](TransactionMysql& t) {
        executerSuppressionsGroupesValeurs(t, suppressions, parametres);
    };
    co_await HelperWorkerMysql::transaction(connexion, debug, source, travail);
}

} // namespace groupes_valeurs_mysql
