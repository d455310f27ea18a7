#pragma once
// Waiting for one emission of an object's signal. qCoro's signal wait never ends when the object
// is destroyed first: the awaiting coroutine would stay suspended for good, holding its frame and
// all it captured. This wait also ends then, answering false, at the next delivery of posted events.
//
//     AttenteSignal etat(page.data(), &Page::etatApplique);
//     if (!co_await etat)
//         co_return;   // the page went before emitting
#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <functional>

class AttenteSignal {
public:
    template <class T, class Signal>
    AttenteSignal(T* objet, Signal signal)
        : _objet(objet), _brancher([objet, signal](std::function<void()> rappel) {
              return QObject::connect(objet, signal, objet, [rappel = std::move(rappel)] { rappel(); });
          })
    {
    }
    // The coroutine's machinery may copy the wait before it suspends; nothing is connected yet then.
    AttenteSignal(const AttenteSignal&) = default;
    AttenteSignal& operator=(const AttenteSignal&) = delete;
    ~AttenteSignal();

    bool await_ready() const noexcept { return _objet == nullptr; }
    void await_suspend(std::coroutine_handle<> attente);
    // True when the signal came, false when the object was destroyed first.
    bool await_resume() const noexcept { return _emis; }

private:
    QObject* _objet;
    std::function<QMetaObject::Connection(std::function<void()>)> _brancher;
    std::coroutine_handle<> _attente;
    QMetaObject::Connection _emission;
    QMetaObject::Connection _destruction;
    bool _emis = false;
};
