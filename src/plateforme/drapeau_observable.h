#pragma once
// A boolean that its owner sets and others read or watch (the cancel flag of a long deletion:
// the screen raises it, the deletion reads it before each item).
#include <QObject>

class DrapeauObservable : public QObject {
    Q_OBJECT
public:
    explicit DrapeauObservable(bool valeur = false, QObject* parent = nullptr) : QObject(parent), _valeur(valeur) {}

    bool valeur() const { return _valeur; }
    // Signals valeurChangee only when the value changes.
    void definir(bool valeur)
    {
        if (valeur == _valeur)
            return;
        _valeur = valeur;
        Q_EMIT valeurChangee(_valeur);
    }

Q_SIGNALS:
    void valeurChangee(bool valeur);

private:
    bool _valeur;
};
