/*
 * Caches the shop rows in `ps_shop` through the shared `BaseSqlite`. Saving turns the shops into
 * one batch of insert-or-replace instructions; synchronising reuses that save, then prunes by id.
 * No method catches anything, so a failing statement ends the task with its exception.
 */
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"

QCoro::Task<QList<Boutique>> WorkerBoutiqueSqlite::lireBoutiques()
{
    const QVariantList actives{1};
    const auto lignes =
        co_await _base->requete(QStringLiteral("SELECT * FROM ps_shop WHERE active = ? ORDER BY name ASC"), actives);
    QList<Boutique> boutiques;
    boutiques.reserve(lignes.size());
    for (const Ligne& ligne : lignes)
        boutiques.append(Boutique::depuisMap(ligne));
    co_return boutiques;
}

QCoro::Task<> WorkerBoutiqueSqlite::sauvegarderBoutiques(QList<Boutique> boutiques)
{
    // An empty list sends no batch here, yet synchroniserBoutiques still goes on to its deletion
    // step, with an empty id list.
    if (boutiques.isEmpty())
        co_return;
    QList<Instruction> lot;
    lot.reserve(boutiques.size());
    for (const Boutique& b : boutiques) {
        const Ligne ligne{{QStringLiteral("id_shop"), b.idShop},
                          {QStringLiteral("id_shop_group"), b.idShopGroup},
                          {QStringLiteral("name"), b.nom},
                          {QStringLiteral("active"), lecture::ecrire(b.active)}};
        lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_shop"), ligne));
    }
    co_await _base->lot(lot);
}

QCoro::Task<> WorkerBoutiqueSqlite::synchroniserBoutiques(QList<Boutique> boutiques)
{
    // Saving comes first: if the batch throws, the deletion is not reached and the shops already
    // stored stay in place.
    co_await sauvegarderBoutiques(boutiques);
    QList<qint64> ids;
    for (const Boutique& b : boutiques)
        ids.append(b.idShop);
    co_await HelperWorkerSqlite::supprimerEntitesObsoletes(_base, QStringLiteral("ps_shop"), QStringLiteral("id_shop"), ids);
}

QCoro::Task<qint64> WorkerBoutiqueSqlite::compterBoutiques()
{
    co_return co_await HelperWorkerSqlite::compter(_base, QStringLiteral("SELECT COUNT(*) as total FROM ps_shop"));
}

QCoro::Task<> WorkerBoutiqueSqlite::viderTout()
{
    co_await _base->executer(QStringLiteral("DELETE FROM ps_shop"));
}
