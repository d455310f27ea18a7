/*
 * Holds one callback slot for each kind of target and passes a navigation request to whatever is
 * registered at that moment. Product and category requests follow the same path but share no
 * state.
 */
#include "services/utils/service_navigation.h"

ServiceNavigationProduit& ServiceNavigationProduit::instance()
{
    static ServiceNavigationProduit forwarder;
    return forwarder;
}

void ServiceNavigationProduit::definirCallback(Callback callback)
{
    // Requests already under way keep running on their own copy, so a replacement affects only
    // later ones; registering an empty callback switches forwarding off.
    _callback = std::move(callback);
}

QCoro::Task<> ServiceNavigationProduit::naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut)
{
    // A copy: a registration made while the callback runs must not destroy it under its feet.
    const Callback callback = _callback;
    if (callback)
        co_await callback(idProduit, idCategorieDefaut);
}

ServiceNavigationCategorie& ServiceNavigationCategorie::instance()
{
    static ServiceNavigationCategorie forwarder;
    return forwarder;
}

void ServiceNavigationCategorie::definirCallback(Callback callback)
{
    _callback = std::move(callback);
}

QCoro::Task<> ServiceNavigationCategorie::naviguerVersCategorie(qint64 idCategorie)
{
    const Callback callback = _callback;
    if (callback)
        co_await callback(idCategorie);
}
