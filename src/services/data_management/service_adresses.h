#pragma once
// The supplier addresses the application knows, for the workers that join them to suppliers.
// The supplier web-service worker takes the service from the locator and calls
// obtenirAdresses with its defaults.
#include "entites/adresse.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>

class ServiceAdresses {
public:
    // Progress of a read from the shop: a whole percentage and the translated step.
    using RappelProgression = std::function<void(int, const QString&)>;

    virtual ~ServiceAdresses() = default;

    // Every supplier address: the memory list when filled and no synchronisation is forced,
    // else the cache-first read under the method configured for reading suppliers. Failures
    // are logged and raised again.
    virtual QCoro::Task<QList<Adresse>> obtenirAdresses(bool forcerSynchronisation = false,
                                                        RappelProgression onProgression = {}) = 0;
};
