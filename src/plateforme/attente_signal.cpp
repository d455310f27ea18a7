#include "plateforme/attente_signal.h"

#include <QCoreApplication>
#include <utility>

AttenteSignal::~AttenteSignal()
{
    QObject::disconnect(_emission);
    QObject::disconnect(_destruction);
}

void AttenteSignal::await_suspend(std::coroutine_handle<> attente)
{
    _attente = attente;
    // The awaiting code runs inside the emission, as with qCoro's wait: it reads the state the
    // signal announced before anything changes it. Nothing here is touched after the resumption,
    // which may end the coroutine and this object with it.
    _emission = _brancher([this] {
        QObject::disconnect(_emission);
        QObject::disconnect(_destruction);
        _emis = true;
        std::exchange(_attente, nullptr).resume();
    });
    // Resumed from the event loop: inside the destruction, what carried the object may be half gone.
    _destruction = QObject::connect(_objet, &QObject::destroyed, [this] {
        QObject::disconnect(_emission);
        _objet = nullptr;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                QObject::disconnect(_destruction);
                std::exchange(_attente, nullptr).resume();
            },
            Qt::QueuedConnection);
    });
}
