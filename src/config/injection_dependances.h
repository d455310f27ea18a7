#pragma once
// Registration of the application's long-lived objects in the service locator, in two phases:
// the first before any window, with placeholders for what needs the local database; the second
// once the initialisation screen has opened it.
#include <QCoro/QCoroTask>

// First phase: everything is registered, nothing bound to the database is built.
QCoro::Task<> configurerInjectionDependances();

// Second phase: needs the open database; logs and rethrows the error of any failing step.
QCoro::Task<> initialiserServices();
