#pragma once
// Waiting for a dialog opened with open(). A wait on `finished` alone never ends when the dialog
// is destroyed unclosed (its window goes first, or the program ends): the awaiting coroutine
// would stay suspended for good, holding what it uses. This wait also ends then, at the next
// delivery of posted events, once whatever destroyed the dialog is done.
//
//     AttenteFermeture fermeture(dialogue);
//     const std::optional<int> resultat = co_await fermeture;
//     if (!resultat)
//         co_return false;   // destroyed without being closed
#include <QMetaObject>
#include <coroutine>
#include <optional>

class QDialog;

class AttenteFermeture {
public:
    explicit AttenteFermeture(QDialog* dialogue);
    ~AttenteFermeture();

    bool await_ready() const noexcept { return !_dialogue; }
    void await_suspend(std::coroutine_handle<> attente);
    // The result the dialog closed with, the dialog still there; nothing when it was destroyed
    // before the awaiting code resumed.
    std::optional<int> await_resume() const noexcept { return _resultat; }

private:
    void _reprendre();

    QDialog* _dialogue;
    std::coroutine_handle<> _attente;
    QMetaObject::Connection _fin;
    QMetaObject::Connection _destruction;
    std::optional<int> _resultat;
};
