#pragma once
// The shop's configuration data kept in the local store: its languages, image types, tax
// rules groups and shops. Each read answers from the local store when it holds rows and no
// refresh is forced; otherwise it fetches the family through the method configured for
// `recupererConfiguration` (the shop's API or its database), saves it and returns it. After
// a forced read, the configuration manager reloads its memory copy.
//
//     auto service = obtenirInstance<ServiceConfiguration>();
//     const QList<Boutique> boutiques = co_await service->obtenirBoutiques(true, progression);
#include "entites/boutique.h"
#include "entites/groupe_taxes.h"
#include "entites/langue.h"
#include "entites/type_image.h"
#include "services/data_management/helper_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

class ServiceDebug;
class WorkerBoutiqueSqlite;
class WorkerImageTypeSqlite;
class WorkerLangueSqlite;
class WorkerTaxeSqlite;

class ServiceConfiguration {
public:
    ServiceConfiguration(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerLangueSqlite> workerLangue,
                         std::shared_ptr<WorkerImageTypeSqlite> workerImageType,
                         std::shared_ptr<WorkerTaxeSqlite> workerTaxe,
                         std::shared_ptr<WorkerBoutiqueSqlite> workerBoutique);
    ~ServiceConfiguration();

    // Each: the local rows, or the shop's when forced or none are cached. A failure is logged
    // under the family's key and passed on. A fetch that brings no language or no shop (the
    // database readers answer nothing on failure) leaves the local table as it was.
    QCoro::Task<QList<Langue>> obtenirLangues(bool forcer = false, RappelProgression onProgression = {});
    QCoro::Task<QList<TypeImage>> obtenirTypesImages(bool forcer = false, RappelProgression onProgression = {});
    QCoro::Task<QList<GroupeTaxes>> obtenirGroupesTaxes(bool forcer = false, RappelProgression onProgression = {});
    // Sorted by shop id.
    QCoro::Task<QList<Boutique>> obtenirBoutiques(bool forcer = false, RappelProgression onProgression = {});

    // Empties the local tables of languages, image types, tax rules groups and shops, in that
    // order. A failure is logged and passed on.
    QCoro::Task<> viderCacheSQLite();

private:
    QCoro::Task<QList<Langue>> _recupererLanguesBDD(RappelProgression progression);
    QCoro::Task<QList<Langue>> _recupererLanguesAPI(RappelProgression progression);
    QCoro::Task<QList<TypeImage>> _recupererTypesImagesBDD(RappelProgression progression);
    QCoro::Task<QList<TypeImage>> _recupererTypesImagesAPI(RappelProgression progression);
    QCoro::Task<QList<GroupeTaxes>> _recupererGroupesTaxesBDD(RappelProgression progression);
    QCoro::Task<QList<GroupeTaxes>> _recupererGroupesTaxesAPI(RappelProgression progression);
    QCoro::Task<QList<Boutique>> _recupererBoutiquesBDD(RappelProgression progression);
    QCoro::Task<QList<Boutique>> _recupererBoutiquesAPI(RappelProgression progression);

    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<WorkerLangueSqlite> _workerLangue;
    std::shared_ptr<WorkerImageTypeSqlite> _workerImageType;
    std::shared_ptr<WorkerTaxeSqlite> _workerTaxe;
    std::shared_ptr<WorkerBoutiqueSqlite> _workerBoutique;
};
