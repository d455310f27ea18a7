#pragma once
// What the web-service requests need of the application above them: the shop selected in
// memory, and keeping an API address the shop redirected to. The services implement it and
// register it in the locator; without one, requests name no shop and keep no address.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class ServiceDebug;

class ContexteServeurApi {
public:
    virtual ~ContexteServeurApi() = default;

    // The selected shop (0 for every shop); nothing when none can be known yet.
    virtual std::optional<int> boutiqueSelectionnee() const = 0;
    // The shop language the catalogue is read in, for naming an entity in messages (language 1
    // when none can be known yet).
    virtual qint64 langueSelectionnee() const { return 1; }
    // Puts the scheme, host (and port, when it names one) of `urlRedirection` into the current
    // server's saved API address. Never fails.
    virtual QCoro::Task<> corrigerUrlApi(std::shared_ptr<ServiceDebug> debug, QString urlRedirection) = 0;
};
