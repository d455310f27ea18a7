#pragma once
// The picker of one date: a calendar between two days, opened on a start day brought inside
// them, closed by Enter or a double click on a day, by its OK button, or cancelled (Escape
// closes the picker only).
//
//     const QDate initiale = …;
//     const std::optional<QDate> choisie = co_await choisirDate(page, titre, premier, initiale, dernier);
#include <QCoro/QCoroTask>
#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

class QWidget;

// Nothing when cancelled or when the picker went with its parent. `locale`: the calendar's
// names of days and months, the application's when none.
QCoro::Task<std::optional<QDate>> choisirDate(QWidget* parent, QString titre, QDate minimum, QDate initiale,
                                              QDate maximum, std::optional<QLocale> locale = std::nullopt);
