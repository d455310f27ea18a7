#pragma once
// One item read from the shop by id, where a 404 answer means that the shop no longer has it:
// the services then answer "none" as for an empty answer. Other failures pass on.
//
//     const std::function<QCoro::Task<std::optional<Commande>>()> lire = [worker, id] {
//         return worker->recupererCommandeParIdAPI(id);
//     };
//     const std::optional<Commande> commande = co_await lireElementBoutique<Commande>(lire);
#include "config/exceptions.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

template <typename T>
QCoro::Task<std::optional<T>> lireElementBoutique(std::function<QCoro::Task<std::optional<T>>()> lire)
{
    try {
        const std::optional<T> element = co_await lire();
        co_return element;
    } catch (const ApiException& e) {
        if (e.code() != 404)
            throw;
    }
    co_return std::nullopt;
}
