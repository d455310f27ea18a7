#pragma once
// Empties every cache of the application at once: the entity services' local tables, the
// configuration manager's memory, the stored shop selection, the synchronisation markers and
// the image caches. Connecting another server than the one whose data the cache holds runs the
// full wipe; connecting the same one again, and disconnecting, only the memory reset. The
// services are looked up when a wipe runs.
//
//     co_await obtenirInstance<GestionnaireSynchronisation>()->viderTousLesCache();
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class ServiceDebug;

class GestionnaireSynchronisation {
public:
    explicit GestionnaireSynchronisation(std::shared_ptr<ServiceDebug> debug);
    ~GestionnaireSynchronisation();

    // Every step guarded on its own: a failing one never stops the others, and the wipe never
    // fails. A service whose wipe failed keeps its rows.
    QCoro::Task<> viderTousLesCache();
    // The configuration manager's memory lists and selections dropped; every page reloads when
    // it next shows. Nothing stored is touched.
    void reinitialiserTousLesServices();
    // Awaits the wipe; its success is logged with the label, its failure caught.
    QCoro::Task<> _viderCacheServiceSecurise(QCoro::Task<> action, QString libelle);

private:
    QCoro::Task<> _viderCachesImages();

    std::shared_ptr<ServiceDebug> _debug;
};
