#pragma once
// Records every state a state holder emits, with the moment it came, and waits for them.
#include "support/attente.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <chrono>
#include <type_traits>

namespace tests {

template <typename B>
class EnregistreurEtats {
public:
    using Etat = std::decay_t<decltype(std::declval<const B&>().etat())>;

    explicit EnregistreurEtats(B& bloc)
    {
        _chrono.start();
        bloc.ecouter(&_contexte, [this](const Etat& etat) {
            etats.append(etat);
            instants.append(_chrono.elapsed());
        });
    }

    // Waits until `nombre` states in all were recorded (a few seconds at most); then a short
    // while more, so that a state emitted too many shows.
    bool attendreNombre(int nombre, std::chrono::milliseconds max = std::chrono::seconds(10))
    {
        QElapsedTimer attente;
        attente.start();
        const qint64 limite = delaiAjuste(max).count();
        while (etats.size() < nombre && attente.elapsed() < limite)
            patienter(std::chrono::milliseconds(10));
        patienter(std::chrono::milliseconds(60));
        return etats.size() >= nombre;
    }

    template <typename S>
    const S* dernier() const
    {
        for (qsizetype i = etats.size() - 1; i >= 0; --i) {
            if (const S* s = std::get_if<S>(&etats.at(i)))
                return s;
        }
        return nullptr;
    }

    QList<Etat> etats;
    QList<qint64> instants;

private:
    QObject _contexte;
    QElapsedTimer _chrono;
};

} // namespace tests
