/*
 * Gives brands their own typed interface over the table code shared with suppliers. Each operation
 * is passed to that shared object; this code only converts between brand types and the neutral
 * ones, on the way out for reads and on the way in for translations. It catches nothing, so an
 * exception from the shared code goes straight to the caller.
 */
#include "donnees/workers/mysql/worker_marque_mysql.h"

#include "donnees/workers/mysql/connexion_mysql.h"
#include "services/utils/service_debug.h"

namespace marque_mysql {

// The member pointers name the id fields of the brand and of its translation, which is all the
// shared template needs to fill either type.
Marque versMarque(const EntiteMarqueFournisseurMysql& e)
{
    return versEntiteMarqueFournisseur(e, &Marque::idMarque, &MarqueLangue::idMarque);
}

} // namespace marque_mysql

// The definition passed last is what makes the shared code work on brands. The worker keeps no
// connection, prefix or log of its own, as no method here runs a statement directly.
WorkerMarqueMysql::WorkerMarqueMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                     std::shared_ptr<ServiceDebug> debug)
    : _tables(std::move(connexion), prefixe, std::move(debug), DefinitionMarqueFournisseurMysql::marque())
{
}

QCoro::Task<QList<Ligne>> WorkerMarqueMysql::recupererMarquesMinimalesBDD()
{
    co_return co_await _tables.recupererMinimales();
}

QCoro::Task<QList<Marque>> WorkerMarqueMysql::recupererMarquesBDD()
{
    const QList<EntiteMarqueFournisseurMysql> entites = co_await _tables.recupererToutes();
    QList<Marque> marques;
    marques.reserve(entites.size());
    // Keeps the order of the shared read, so the result stays sorted by name.
    for (const EntiteMarqueFournisseurMysql& e : entites)
        marques.append(marque_mysql::versMarque(e));
    co_return marques;
}

QCoro::Task<std::optional<Marque>> WorkerMarqueMysql::recupererMarqueParIdBDD(qint64 idMarque)
{
    const std::optional<EntiteMarqueFournisseurMysql> e = co_await _tables.recupererParId(idMarque);
    if (!e)
        co_return std::nullopt;
    co_return marque_mysql::versMarque(*e);
}

QCoro::Task<QList<Ligne>> WorkerMarqueMysql::recupererManufacturerShopBDD()
{
    co_return co_await _tables.recupererLiensShop();
}

QCoro::Task<qint64> WorkerMarqueMysql::ajouterMarque(QString nom, std::optional<QString> description, bool active,
                                                     qint64 idShop, QList<MarqueLangue> traductions)
{
    // Translations for a new brand cannot know its id yet; the shared insert supplies it, so the
    // ids they carry here do not matter.
    const QList<TraductionMarqueFournisseurMysql> neutres =
        depuisLanguesMarqueFournisseur(traductions, &MarqueLangue::idMarque);
    co_return co_await _tables.ajouter(nom, description, active, idShop, neutres);
}

QCoro::Task<> WorkerMarqueMysql::supprimerMarques(QList<qint64> ids)
{
    co_await _tables.supprimer(ids);
}

QCoro::Task<> WorkerMarqueMysql::modifierChampsMarque(qint64 id, QList<ValeurChampDistant> champs)
{
    // The list is this coroutine's own copy and is not used again, so it can be moved on.
    co_await _tables.modifierChamps(id, std::move(champs));
}

QCoro::Task<> WorkerMarqueMysql::modifierMarqueComplet(Marque marque, std::optional<QList<MarqueLangue>> traductions)
{
    // No list and an empty list are treated alike: both leave the stored translations as they are.
    const QList<TraductionMarqueFournisseurMysql> neutres =
        depuisLanguesMarqueFournisseur(traductions.value_or(QList<MarqueLangue>()), &MarqueLangue::idMarque);
    // Only the id, name and active flag of the brand are used, so its description or shop ids are
    // not saved through this call. The last argument is the address, which a brand does not have
    // here.
    co_await _tables.modifierComplet(marque.idMarque, marque.nom, marque.active, neutres, std::nullopt);
}

QCoro::Task<> WorkerMarqueMysql::sauvegarderTraductionsMarques(QList<MarqueLangue> traductions)
{
    const QList<TraductionMarqueFournisseurMysql> neutres =
        depuisLanguesMarqueFournisseur(traductions, &MarqueLangue::idMarque);
    co_await _tables.sauvegarderTraductions(neutres);
}

QCoro::Task<> WorkerMarqueMysql::associerMarqueABoutiques(qint64 idMarque, QList<qint64> shopIds)
{
    co_await _tables.associerABoutiques(idMarque, shopIds);
}

QCoro::Task<> WorkerMarqueMysql::dissocierMarqueDeBoutiques(qint64 idMarque, QList<qint64> shopIds)
{
    co_await _tables.dissocierDeBoutiques(idMarque, shopIds);
}
