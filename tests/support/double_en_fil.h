#pragma once
// The shop double built, filled, served and destroyed in a thread of its own, so that a program
// whose own thread blocks or measures still gets its answers.
//
//     tests::DoubleEnFil double_([](tests::DoubleBoutique& b) { b.ajouterRessource(tests::ressourceCategories()); });
//     const Serveur profil = double_.boutique().serveurWebservice();
#include "support/double_boutique.h"

#include <QThread>
#include <functional>

namespace tests {

class DoubleEnFil {
public:
    explicit DoubleEnFil(const std::function<void(DoubleBoutique&)>& remplir)
    {
        _fil.start();
        _contexte = new QObject;
        _contexte->moveToThread(&_fil);
        dans([this, &remplir] {
            _boutique = new DoubleBoutique;
            remplir(*_boutique);
        });
    }

    ~DoubleEnFil()
    {
        dans([this] {
            delete _boutique;
            delete _contexte;
        });
        _fil.quit();
        _fil.wait();
    }

    DoubleEnFil(const DoubleEnFil&) = delete;
    DoubleEnFil& operator=(const DoubleEnFil&) = delete;

    // Runs the work in the double's thread and waits for it.
    void dans(const std::function<void()>& travail)
    {
        QMetaObject::invokeMethod(_contexte, travail, Qt::BlockingQueuedConnection);
    }

    DoubleBoutique& boutique() { return *_boutique; }

private:
    QThread _fil;
    QObject* _contexte = nullptr;
    DoubleBoutique* _boutique = nullptr;
};

} // namespace tests
