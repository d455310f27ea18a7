#pragma once
// A value that its owner replaces as a whole and others read or watch (the progress state a
// page shows while it synchronises). Every replacement is announced, even by an equal value.
#include <QObject>

#include <utility>

// The signal half: a class template cannot declare Qt signals.
class SignalValeurObservable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The value was replaced; read it with valeur().
    void valeurChangee();
};

template <typename T>
class ValeurObservable : public SignalValeurObservable {
public:
    explicit ValeurObservable(T valeur, QObject* parent = nullptr) : SignalValeurObservable(parent), _valeur(std::move(valeur)) {}

    const T& valeur() const { return _valeur; }

    // Ignored once disposed.
    void definir(T valeur)
    {
        if (_dispose)
            return;
        _valeur = std::move(valeur);
        Q_EMIT valeurChangee();
    }

    // Drops every listener; later replacements are ignored.
    void dispose()
    {
        _dispose = true;
        QObject::disconnect(this, &SignalValeurObservable::valeurChangee, nullptr, nullptr);
    }

private:
    T _valeur;
    bool _dispose = false;
};
