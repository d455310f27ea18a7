/*
 * Keeps a local copy of the shop's image types in `ps_image_type` and turns its rows into
 * `TypeImage` values and back. A read goes through one row mapper; a save builds one
 * insert-or-replace statement per type and sends them as a single batch. Synchronising is that
 * save followed by the removal of rows whose id is absent from the list. The methods share only
 * the `_base` connection and are coroutines, so a result is there once awaited.
 */
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"

namespace {

bool vautUn(const Ligne& ligne, const QString& colonne)
{
    return lecture::entierStrict(ligne.valeur(colonne)) == 1;
}

} // namespace

TypeImage WorkerImageTypeSqlite::_mapperVersTypeImage(const Ligne& ligne)
{
    // Columns are looked up by name, so the `SELECT *` of lireTypesImages does not depend on their
    // order in the table.
    TypeImage type;
    type.id = ligne.valeur(QStringLiteral("id_image_type")).toLongLong();
    type.nom = ligne.valeur(QStringLiteral("name")).toString();
    type.width = ligne.valeur(QStringLiteral("width")).toLongLong();
    type.height = ligne.valeur(QStringLiteral("height")).toLongLong();
    type.categories = vautUn(ligne, QStringLiteral("categories"));
    type.products = vautUn(ligne, QStringLiteral("products"));
    type.manufacturers = vautUn(ligne, QStringLiteral("manufacturers"));
    type.suppliers = vautUn(ligne, QStringLiteral("suppliers"));
    type.stores = vautUn(ligne, QStringLiteral("stores"));
    return type;
}

QCoro::Task<QList<TypeImage>> WorkerImageTypeSqlite::lireTypesImages()
{
    const auto lignes = co_await _base->requete(QStringLiteral("SELECT * FROM ps_image_type ORDER BY name ASC"));
    QList<TypeImage> types;
    types.reserve(lignes.size());
    for (const Ligne& ligne : lignes)
        types.append(_mapperVersTypeImage(ligne));
    co_return types;
}

QCoro::Task<> WorkerImageTypeSqlite::sauvegarderTypesImages(QList<TypeImage> types)
{
    // An empty list ends here without sending a batch; the rows already stored stay.
    if (types.isEmpty())
        co_return;
    QList<Instruction> lot;
    lot.reserve(types.size());
    for (const TypeImage& t : types) {
        // The keys must be the column names that _mapperVersTypeImage reads back.
        const Ligne ligne{{QStringLiteral("id_image_type"), t.id},
                          {QStringLiteral("name"), t.nom},
                          {QStringLiteral("width"), t.width},
                          {QStringLiteral("height"), t.height},
                          {QStringLiteral("categories"), lecture::ecrire(t.categories)},
                          {QStringLiteral("products"), lecture::ecrire(t.products)},
                          {QStringLiteral("manufacturers"), lecture::ecrire(t.manufacturers)},
                          {QStringLiteral("suppliers"), lecture::ecrire(t.suppliers)},
                          {QStringLiteral("stores"), lecture::ecrire(t.stores)}};
        lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_image_type"), ligne));
    }
    co_await _base->lot(lot);
}

QCoro::Task<> WorkerImageTypeSqlite::synchroniserTypesImages(QList<TypeImage> types)
{
    // The save comes first: if it throws, the coroutine ends before the deletion and no row is
    // removed.
    co_await sauvegarderTypesImages(types);
    QList<qint64> ids;
    for (const TypeImage& t : types)
        ids.append(t.id);
    co_await HelperWorkerSqlite::supprimerEntitesObsoletes(_base, QStringLiteral("ps_image_type"),
                                                           QStringLiteral("id_image_type"), ids);
}

QCoro::Task<qint64> WorkerImageTypeSqlite::compterTypesImages()
{
    co_return co_await HelperWorkerSqlite::compter(_base, QStringLiteral("SELECT COUNT(*) as total FROM ps_image_type"));
}

QCoro::Task<> WorkerImageTypeSqlite::viderTout()
{
    co_await _base->executer(QStringLiteral("DELETE FROM ps_image_type"));
}
