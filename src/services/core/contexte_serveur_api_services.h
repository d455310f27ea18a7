#pragma once
// The web-service requests' view of the configuration and server managers, both looked up in
// the locator at each call (either may be replaced while the application runs).
#include "donnees/workers/api/contexte_serveur_api.h"

class ContexteServeurApiServices : public ContexteServeurApi {
public:
    std::optional<int> boutiqueSelectionnee() const override;
    qint64 langueSelectionnee() const override;
    QCoro::Task<> corrigerUrlApi(std::shared_ptr<ServiceDebug> debug, QString urlRedirection) override;

    // Registers one in the locator (the wiring does, and test set-ups that build the managers
    // themselves).
    static void enregistrer();
};
