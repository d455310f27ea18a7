/*
 * Turns rows of the local ps_address table into Adresse values and back. The table also holds rows
 * of other owners, so the reads and the synchronising delete filter on a supplier and no customer,
 * while viderTout does not. Each method awaits the shared base.
 */
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"

#include <functional>

WorkerAdresseSqlite::WorkerAdresseSqlite(std::shared_ptr<BaseSqlite> base) : _base(std::move(base)) {}

QCoro::Task<QList<Adresse>> WorkerAdresseSqlite::lireAdresses()
{
    const auto lignes =
        co_await _base->requete(QStringLiteral("SELECT * FROM ps_address WHERE id_supplier != 0 AND id_customer = 0 "
                                               "AND deleted = 0 ORDER BY id_supplier ASC"));
    QList<Adresse> adresses;
    adresses.reserve(lignes.size());
    for (const Ligne& ligne : lignes)
        adresses.append(Adresse::depuisMap(ligne));
    co_return adresses;
}

QCoro::Task<> WorkerAdresseSqlite::sauvegarderAdresses(QList<Adresse> adresses)
{
    QList<Instruction> lot;
    lot.reserve(adresses.size());
    for (const Adresse& adresse : adresses)
        lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_address"), adresse.versMap()));
    co_await _base->lot(lot);
}

QCoro::Task<> WorkerAdresseSqlite::synchroniserAdresses(QList<Adresse> adresses)
{
    // Saving comes first and apart from the transaction below: if it throws, nothing is deleted,
    // and if the delete fails, the new rows are kept beside the stale ones.
    co_await sauvegarderAdresses(adresses);
    QString sql;
    QVariantList valeurs;
    // An empty list counts as a complete, empty set and deletes every supplier address, so it must
    // not stand for a failed fetch.
    if (adresses.isEmpty()) {
        sql = QStringLiteral("DELETE FROM ps_address WHERE id_supplier != 0 AND id_customer = 0");
    } else {
        sql = QStringLiteral(
                  "DELETE FROM ps_address WHERE id_address NOT IN (%1) AND id_supplier != 0 AND id_customer = 0")
                  .arg(HelperWorkerSqlite::marqueurs(adresses.size()));
        // Three addresses ask for marqueurs(3) and bind three ids.
        for (const Adresse& adresse : adresses)
            valeurs.append(adresse.idAdresse);
    }
    const std::function<QVariant(ConnexionSqlite&)> travail = [sql, valeurs](ConnexionSqlite& cx) -> QVariant {
        cx.executer(sql, valeurs);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(travail);
}

QCoro::Task<qint64> WorkerAdresseSqlite::compterAdresses()
{
    co_return co_await HelperWorkerSqlite::compter(_base, QStringLiteral(
        "SELECT COUNT(*) as count FROM ps_address WHERE id_supplier != 0 AND id_customer = 0 AND deleted = 0"));
}

QCoro::Task<> WorkerAdresseSqlite::viderTout()
{
    co_await _base->executer(QStringLiteral("DELETE FROM ps_address"));
}
