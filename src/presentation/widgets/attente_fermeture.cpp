#include "presentation/widgets/attente_fermeture.h"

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
    // Resumed inside the destruction, with nothing (even if the dialog had closed just before):
    // a result promises the awaiting code that the dialog is still there to read and delete.
    _destruction = QObject::connect(_dialogue, &QObject::destroyed, [this] {
        _dialogue = nullptr;
        _resultat.reset();
        _reprendre();
    });
}

void AttenteFermeture::_reprendre()
{
    QObject::disconnect(_fin);
    QObject::disconnect(_destruction);
    std::exchange(_attente, nullptr).resume();
}
