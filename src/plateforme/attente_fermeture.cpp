#include "plateforme/attente_fermeture.h"

#include <QCoreApplication>
#include <QDialog>
#include <utility>

AttenteFermeture::AttenteFermeture(QDialog* dialogue) : _dialogue(dialogue) {}

AttenteFermeture::~AttenteFermeture()
{
    QObject::disconnect(_fin);
    QObject::disconnect(_destruction);
}

void AttenteFermeture::await_suspend(std::coroutine_handle<> attente)
{
    _attente = attente;
    // The awaiting code runs once done() has returned, as after any queued signal; a dialog
    // destroyed before that queued call arrives drops it, and its destruction resumes instead.
    _fin = QObject::connect(_dialogue, &QDialog::finished, _dialogue, [this](int resultat) {
        QObject::disconnect(_fin);
        _resultat = resultat;
        QMetaObject::invokeMethod(_dialogue, [this] { _reprendre(); }, Qt::QueuedConnection);
    });
    // A destroyed dialog answers nothing (even if it had closed just before): a result promises
    // the awaiting code that the dialog is still there to read and delete. The awaiting code
    // runs later, from the event loop: inside the destruction, the window that carried the
    // dialog may be half destroyed while a guard on it still reads as alive.
    _destruction = QObject::connect(_dialogue, &QObject::destroyed, [this] {
        QObject::disconnect(_fin);
        _dialogue = nullptr;
        _resultat.reset();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { _reprendre(); }, Qt::QueuedConnection);
    });
}

void AttenteFermeture::_reprendre()
{
    QObject::disconnect(_fin);
    QObject::disconnect(_destruction);
    std::exchange(_attente, nullptr).resume();
}
