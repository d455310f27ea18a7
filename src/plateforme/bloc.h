#pragma once
// The event-driven state holder ("Bloc"): events in, states out.
//
// Evenement is a std::variant of the event structs, Etat any copyable type with operator==
// (usually a std::variant of the state structs, each compared by value). A state equal to the
// current one is not emitted again, so listeners redraw only on a real change. A subclass registers one handler per event struct with
// on<E>(&Sous::_gerer, Traitement::…); a handler is a member coroutine
// QCoro::Task<> _gerer(E evenement, Emetteur emettre) that calls emettre(etat) for each new
// state. add() only queues the event on the event loop: no handler ever runs inside add().
// Sequential handlers take their events one at a time in arrival order; concurrent ones
// start at once. An error escaping a handler is reported by signalerErreurNonGeree and the
// next events are still handled. The state holder must outlive its running handlers (they
// are its members); an emitter outliving it does nothing.
#include "plateforme/taches.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

enum class Traitement { concurrent, sequentiel };

class BlocBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // A new state was emitted; etat() already returns it.
    void etatChange();

protected:
    // Runs the action from the event loop, later, unless this object is destroyed first.
    void differer(std::function<void()> action);
};

template <typename Evenement, typename Etat>
class Bloc : public BlocBase {
public:
    class Emetteur {
    public:
        void operator()(Etat etat) const
        {
            if (_bloc)
                static_cast<Bloc*>(_bloc.data())->emettre(std::move(etat));
        }
        // False once the state holder is destroyed.
        bool estActif() const { return !_bloc.isNull(); }

    private:
        friend class Bloc;
        explicit Emetteur(Bloc* bloc) : _bloc(bloc) {}
        QPointer<BlocBase> _bloc;
    };

    explicit Bloc(Etat initial, QObject* parent = nullptr) : BlocBase(parent), _etat(std::move(initial)) {}

    const Etat& etat() const { return _etat; }

    void add(Evenement evenement)
    {
        differer([this, evenement = std::move(evenement)]() mutable { distribuer(std::move(evenement)); });
    }

    // Calls f(etat) for every state emitted from now on, while contexte lives.
    template <typename F>
    QMetaObject::Connection ecouter(const QObject* contexte, F f)
    {
        return connect(this, &BlocBase::etatChange, contexte, [this, f = std::move(f)] { f(_etat); });
    }

protected:
    template <typename E, typename Classe>
    void on(QCoro::Task<> (Classe::*gerer)(E, Emetteur), Traitement traitement = Traitement::concurrent)
    {
        auto g = std::make_shared<Gestionnaire>();
        g->accepte = [](const Evenement& e) { return std::holds_alternative<E>(e); };
        g->lancer = [this, gerer](Evenement e, Emetteur emetteur) {
            return (static_cast<Classe*>(this)->*gerer)(std::get<E>(std::move(e)), emetteur);
        };
        g->traitement = traitement;
        _gestionnaires.push_back(std::move(g));
    }

    // Sets the state and tells the listeners (handlers use their Emetteur); a state equal to
    // the current one changes nothing.
    void emettre(Etat etat)
    {
        if (etat == _etat)
            return;
        _etat = std::move(etat);
        Q_EMIT etatChange();
    }

private:
    struct Gestionnaire {
        std::function<bool(const Evenement&)> accepte;
        std::function<QCoro::Task<>(Evenement, Emetteur)> lancer;
        Traitement traitement = Traitement::concurrent;
        std::deque<Evenement> enAttente;
        bool enCours = false;
    };

    void distribuer(Evenement evenement)
    {
        for (const auto& g : _gestionnaires) {
            if (!g->accepte(evenement))
                continue;
            if (g->traitement == Traitement::concurrent) {
                demarrerDetache(g->lancer(std::move(evenement), Emetteur(this)));
            } else {
                g->enAttente.push_back(std::move(evenement));
                if (!g->enCours)
                    demarrerDetache(vider(QPointer<BlocBase>(this), g));
            }
            return;
        }
        signalerErreurNonGeree(std::make_exception_ptr(
            std::logic_error(std::string("Bloc: aucun gestionnaire pour l'événement n°") + std::to_string(evenement.index()))));
    }

    // Handles a sequential handler's waiting events one after another.
    static QCoro::Task<> vider(QPointer<BlocBase> bloc, std::shared_ptr<Gestionnaire> g)
    {
        g->enCours = true;
        while (bloc && !g->enAttente.empty()) {
            Evenement evenement = std::move(g->enAttente.front());
            g->enAttente.pop_front();
            try {
                co_await g->lancer(std::move(evenement), Emetteur(static_cast<Bloc*>(bloc.data())));
            } catch (...) {
                signalerErreurNonGeree(std::current_exception());
            }
        }
        g->enCours = false;
    }

    Etat _etat;
    std::vector<std::shared_ptr<Gestionnaire>> _gestionnaires;
};
