#pragma once
// Where the grids of the products section keep their default column view: one JSON text per
// settings key in the local settings table, with the type "json". The products page and the
// combinations page each read and write their own key.
//
//     const std::optional<QString> texte = co_await StockageVuesColonnes::lire(cle);
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace StockageVuesColonnes {

// The stored text, none when absent or empty. A failing store is not the page's to report:
// it reaches the unhandled-error report.
QCoro::Task<std::optional<QString>> lire(QString cle);
QCoro::Task<> ecrire(QString cle, QByteArray json);

} // namespace StockageVuesColonnes
