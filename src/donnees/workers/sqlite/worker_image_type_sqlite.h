#pragma once
// The local cache of the shop's image types (`ps_image_type`). Failures reach the caller.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/type_image.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class WorkerImageTypeSqlite {
public:
    explicit WorkerImageTypeSqlite(std::shared_ptr<BaseSqlite> base) : _base(std::move(base)) {}

    // Every image type by name.
    QCoro::Task<QList<TypeImage>> lireTypesImages();
    QCoro::Task<> sauvegarderTypesImages(QList<TypeImage> types);
    // Saves the complete list, then deletes the types it does not hold.
    QCoro::Task<> synchroniserTypesImages(QList<TypeImage> types);
    QCoro::Task<qint64> compterTypesImages();
    QCoro::Task<> viderTout();

private:
    // Each flag is true exactly when its column holds 1.
    static TypeImage _mapperVersTypeImage(const Ligne& ligne);

    std::shared_ptr<BaseSqlite> _base;
};
