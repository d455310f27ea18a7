#pragma once
// The common shape of an entity state holder's handlers: load a list, add an entity, change
// one field, refresh one entity, delete several one by one with progress and cancellation.
// The holder passes its own list, the service call and the builders of its states; the helper
// runs the call, updates the list in place and emits the states in a fixed order. Every state
// carries a copy of the list, except the one of executerChargement, which carries the loaded
// list itself.
//
//     auto tache = HelperOperationsBloc<Marque, Emetteur>::executerAjout(emettre, _marques, ajout, relecture, …);
//     co_await std::move(tache);
// (the call is built outside the co_await: temporaries inside a co_await expression are not
// safe with the compiler we build on). After each wait, nothing more is done once the holder is
// gone: the list and the callbacks belong to it.
#include "config/exceptions.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <QList>
#include <QString>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class GestionnaireFeedbackSynchronisation;
class QWidget;
enum class TypeSynchronisation;

// The views a page lays over its content while its data synchronises.
struct HelperOperationsBlocVues {
    // Follows the manager's state: the progress card while the state is visible and running,
    // otherwise nothing (and no room taken). The card takes everything from the state; the
    // steps and kind given here only say what the page plans.
    static QWidget* construireFeedbackSynchronisation(QList<QVariantMap> etapesVisuelles,
                                                      GestionnaireFeedbackSynchronisation& gestionnaire,
                                                      TypeSynchronisation type, QWidget* parent = nullptr);
    // A dimmed layer over its area with a spinner and the state's message, under the same rule.
    static QWidget* construireFeedbackSynchronisationCompact(GestionnaireFeedbackSynchronisation& gestionnaire,
                                                             QWidget* parent = nullptr);
};

namespace detail_operations_bloc {
template <typename F>
struct EtatEmis;
template <typename C, typename E>
struct EtatEmis<void (C::*)(E) const> {
    using type = std::decay_t<E>;
};
} // namespace detail_operations_bloc

template <typename T, typename Emetteur>
class HelperOperationsBloc : public HelperOperationsBlocVues {
public:
    using Etat = typename detail_operations_bloc::EtatEmis<decltype(&Emetteur::operator())>::type;
    using Liste = QList<T>;
    using ConstructeurListe = std::function<Etat(const Liste&)>;
    using ConstructeurErreur = std::function<Etat(const QString& message, const QString& details)>;
    using ConstructeurSucces = std::function<Etat(const QString& message)>;
    using Relecture = std::function<QCoro::Task<std::optional<T>>()>;
    using ChercheurIndex = std::function<int(const Liste&)>;
    using RappelParId = std::function<QCoro::Task<>(qint64)>;

    static QCoro::Task<> executerChargement(Emetteur emettre, Etat etatChargement,
                                            std::function<QCoro::Task<Liste>()> chargeur,
                                            std::function<void(const Liste&)> stocker, ConstructeurListe charge,
                                            QString messageErreur, ConstructeurErreur erreur)
    {
        std::optional<QString> details;
        try {
            emettre(std::move(etatChargement));
            const Liste liste = co_await chargeur();
            if (!emettre.estActif())
                co_return;
            stocker(liste);
            emettre(charge(liste));
        } catch (...) {
            details = texteErreur(std::current_exception());
        }
        if (details)
            emettre(erreur(messageErreur, *details));
    }

    template <typename Resultat>
    static QCoro::Task<> executerAjout(Emetteur emettre, Liste& liste, std::function<QCoro::Task<Resultat>()> ajout,
                                       std::function<QCoro::Task<std::optional<T>>(Resultat)> relecture,
                                       std::function<qint64(const T&)> cleTri, QString messageSucces,
                                       QString messageErreur, ConstructeurSucces succes, ConstructeurListe charge,
                                       ConstructeurErreur erreur,
                                       std::function<Etat(const Liste&, const Resultat&)> constructeurEtatChargeAvecId = {})
    {
        std::optional<QString> details;
        try {
            const Resultat resultat = co_await ajout();
            if (!emettre.estActif())
                co_return;
            const std::optional<T> entite = co_await relecture(resultat);
            if (!emettre.estActif())
                co_return;
            if (entite) {
                liste.append(*entite);
                std::stable_sort(liste.begin(), liste.end(),
                                 [&](const T& a, const T& b) { return cleTri(a) < cleTri(b); });
            }
            emettre(succes(messageSucces));
            // No conditional operator on temporaries here: not safe in coroutines with every
            // compiler we build on.
            const Liste copie = liste;
            if (constructeurEtatChargeAvecId)
                emettre(constructeurEtatChargeAvecId(copie, resultat));
            else
                emettre(charge(copie));
        } catch (...) {
            details = texteErreur(std::current_exception());
        }
        if (details)
            emettre(erreur(messageErreur, *details));
    }

    // A long list that shares its items with a copy of what a screen shows copies all of them at
    // its first write: that copy is made on a pool thread, and taken unless the list changed or
    // its holder went meanwhile.
    static QCoro::Task<> detacherHorsFil(Emetteur emettre, Liste& liste)
    {
        constexpr qsizetype seuilCopieHorsFil = 2000;
        if (liste.isDetached() || liste.size() < seuilCopieHorsFil)
            co_return;
        const auto partagee = std::make_shared<Liste>(liste);
        Liste copie;
        {
            const auto copier = [partagee] {
                Liste copie = *partagee;
                copie.detach();
                return copie;
            };
            copie = co_await calculerHorsFil(copier);
        }
        // The items left over (the former ones, or the copy of a list changed meanwhile) may have
        // no other holder: they are freed on a worker thread.
        if (emettre.estActif() && liste.constData() == partagee->constData())
            liste = std::move(copie);
        else
            libererHorsFil(std::make_shared<Liste>(std::move(copie)));
        libererHorsFil(partagee);
    }

    // A LimitationApiException reaches the caller unchanged: it shows its own warning.
    static QCoro::Task<> executerModificationParChamp(Emetteur emettre, Liste& liste,
                                                      std::function<QCoro::Task<>()> modification, Relecture relecture,
                                                      ChercheurIndex index, QString messageErreur,
                                                      ConstructeurErreur erreur,
                                                      ConstructeurListe constructeurEtatCharge = {})
    {
        std::optional<QString> details;
        try {
            co_await modification();
            if (!emettre.estActif())
                co_return;
            const std::optional<T> entite = co_await relecture();
            if (entite) {
                auto detachement = detacherHorsFil(emettre, liste);
                co_await std::move(detachement);
            }
            if (!emettre.estActif())
                co_return;
            if (entite)
                remplacerOuAjouter(liste, *entite, index);
            if (constructeurEtatCharge)
                emettre(constructeurEtatCharge(Liste(liste)));
        } catch (const LimitationApiException&) {
            throw;
        } catch (...) {
            details = texteErreur(std::current_exception());
        }
        if (details)
            emettre(erreur(messageErreur, *details));
    }

    static QCoro::Task<> executerRafraichissement(Emetteur emettre, Liste& liste, Relecture relecture,
                                                  ChercheurIndex index, QString messageErreur,
                                                  ConstructeurListe charge, ConstructeurErreur erreur)
    {
        std::optional<QString> details;
        try {
            const std::optional<T> entite = co_await relecture();
            if (entite) {
                auto detachement = detacherHorsFil(emettre, liste);
                co_await std::move(detachement);
            }
            if (!emettre.estActif())
                co_return;
            if (entite) {
                remplacerOuAjouter(liste, *entite, index);
                emettre(charge(Liste(liste)));
            }
        } catch (...) {
            details = texteErreur(std::current_exception());
        }
        if (details)
            emettre(erreur(messageErreur, *details));
    }

    // Deletes through `suppression`, which calls the per-item callback after each deleted id
    // and waits for it; each item is followed by `pause`, so deletions are paced. The
    // success message counts the entities asked for.
    static QCoro::Task<> executerSuppression(Emetteur emettre, Liste& liste, int nombre, QString cleEntite,
                                             std::function<QCoro::Task<>(RappelParId)> suppression,
                                             std::function<void(Liste&, qint64)> retirer,
                                             std::function<Etat(const Liste&, qint64)> progressive,
                                             ConstructeurSucces succes, ConstructeurListe charge,
                                             QString messageErreur, ConstructeurErreur erreur,
                                             std::function<void(int, int)> progression = {},
                                             std::chrono::milliseconds pause = std::chrono::milliseconds(150))
    {
        auto suivi = std::make_shared<SuiviSuppression>(
            SuiviSuppression{emettre, &liste, std::move(retirer), std::move(progressive), std::move(progression), nombre, pause});
        // A plain function, not a lambda coroutine: the per-item step keeps nothing in a closure.
        RappelParId parId = [suivi](qint64 id) { return _surElementSupprime(suivi, id); };
        std::optional<QString> details;
        std::optional<SuppressionAnnuleeException> annulation;
        try {
            co_await suppression(parId);
            if (!emettre.estActif())
                co_return;
            emettre(succes(messageSuppressionReussie(cleEntite, nombre)));
            const Liste copie = liste;
            emettre(charge(copie));
        } catch (const SuppressionAnnuleeException& e) {
            annulation = e;
        } catch (...) {
            details = texteErreur(std::current_exception());
        }
        if (!emettre.estActif())
            co_return;
        if (annulation) {
            emettre(succes(messageSuppressionAnnulee(cleEntite, annulation->supprimes(), annulation->total())));
            const Liste copie = liste;
            emettre(charge(copie));
        } else if (details) {
            emettre(erreur(messageErreur, *details));
        }
    }

    // The translated name of the entity key, singular for 0 or 1.
    static QString nomEntite(const QString& cleEntite, int nombre)
    {
        return traduire(cleEntite + (nombre <= 1 ? QStringLiteral("_singulier") : QStringLiteral("_pluriel")));
    }

    static QString messageSuppressionReussie(const QString& cleEntite, int nombre)
    {
        return traduire(QStringLiteral("messages.suppression_reussie"),
                        {{QStringLiteral("count"), nombre},
                         {QStringLiteral("nombre"), nombre},
                         {QStringLiteral("entite"), nomEntite(cleEntite, nombre)}});
    }
    static QString messageSuppressionAnnulee(const QString& cleEntite, int supprimes, int total)
    {
        return traduire(QStringLiteral("messages.suppression_annulee"),
                        {{QStringLiteral("count"), supprimes},
                         {QStringLiteral("supprimes"), supprimes},
                         {QStringLiteral("total"), QString::number(total)},
                         {QStringLiteral("entite"), nomEntite(cleEntite, supprimes)}});
    }

private:
    struct SuiviSuppression {
        Emetteur emettre;
        Liste* liste;
        std::function<void(Liste&, qint64)> retirer;
        std::function<Etat(const Liste&, qint64)> progressive;
        std::function<void(int, int)> progression;
        int nombre;
        std::chrono::milliseconds pause;
        int supprimes = 0;
    };

    static QCoro::Task<> _surElementSupprime(std::shared_ptr<SuiviSuppression> suivi, qint64 id)
    {
        if (!suivi->emettre.estActif())
            co_return;
        ++suivi->supprimes;
        suivi->retirer(*suivi->liste, id);
        const Liste copie = *suivi->liste;
        suivi->emettre(suivi->progressive(copie, id));
        if (suivi->progression)
            suivi->progression(suivi->supprimes, suivi->nombre);
        // A precise timer: a coarse one may end the pause up to 5 % early.
        QTimer pause;
        pause.setTimerType(Qt::PreciseTimer);
        pause.setSingleShot(true);
        pause.start(suivi->pause);
        co_await pause;
    }

    static void remplacerOuAjouter(Liste& liste, const T& entite, const ChercheurIndex& index)
    {
        const int position = index(liste);
        if (position < 0 || position >= liste.size())
            liste.append(entite);
        else
            liste[position] = entite;
    }
};
