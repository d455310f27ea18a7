#pragma once
// Lets a control that knows nothing of the home screen ask it to open a product or a category:
// the home screen registers the callbacks, the global search calls them. One forwarder of each
// kind for the process; a registration replaces the previous one and stays for the process.
//
//     ServiceNavigationProduit::instance().definirCallback([](qint64 id, std::optional<qint64> cat) -> QCoro::Task<> {…});
//     co_await ServiceNavigationProduit::instance().naviguerVersProduit(42, 3);
#include <QCoro/QCoroTask>
#include <QtGlobal>
#include <functional>
#include <optional>

class ServiceNavigationProduit {
public:
    using Callback = std::function<QCoro::Task<>(qint64 idProduit, std::optional<qint64> idCategorieDefaut)>;

    static ServiceNavigationProduit& instance();

    void definirCallback(Callback callback);
    // Calls the registered callback and completes with it; without one, completes at once.
    // The callback's error reaches the caller.
    QCoro::Task<> naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut = std::nullopt);

private:
    ServiceNavigationProduit() = default;
    Callback _callback;
};

class ServiceNavigationCategorie {
public:
    using Callback = std::function<QCoro::Task<>(qint64 idCategorie)>;

    static ServiceNavigationCategorie& instance();

    void definirCallback(Callback callback);
    QCoro::Task<> naviguerVersCategorie(qint64 idCategorie);

private:
    ServiceNavigationCategorie() = default;
    Callback _callback;
};
