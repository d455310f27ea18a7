/*
 * Runs the load, field change, deletion and add of a brand or supplier holder against one list in
 * memory. Each handler prepares its translated texts, takes its own references to the service and
 * list, and gives HelperOperationsBloc the steps as callables: the service call, the search or
 * removal in the list and the builders of D's states. A load puts a new list behind _liste, while
 * the other handlers keep to the one they started with. An add also shares a slot between its
 * steps, so that its success state can carry the entity just created.
 */
#pragma once
// The handlers of BlocMarquesFournisseurs, included by the two twins' own files only.
#include "config/exceptions.h"
#include "presentation/blocs/bloc_marques_fournisseurs.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "presentation/blocs/outils_blocs.h"

namespace detail_marques_fournisseurs {

// Both aliases name types nested in D, from which D cannot be deduced; callers therefore write <D>
// explicitly.
template <typename D>
using Etat = typename D::Etat;
template <typename D>
using Liste = QList<typename D::Entite>;

template <typename D>
Etat<D> chargees(const Liste<D>& liste)
{
    // The third member is left out and takes its default; modifiees is the builder that sets it to
    // true.
    return typename D::Chargees{liste, horodatageEtat()};
}

// After a field change: the listeners show the entity as the store now holds it.
template <typename D>
Etat<D> modifiees(const Liste<D>& liste)
{
    return typename D::Chargees{liste, horodatageEtat(), true};
}

template <typename D>
Etat<D> erreur(const QString& message, const QString& details)
{
    return typename D::Erreur{message, details};
}

// Linear search by id: with entities 3 and 8, id 8 gives 1 and id 6 gives -1, which must not be
// used as an index.
template <typename D>
int indexDe(const Liste<D>& liste, qint64 id)
{
    for (int i = 0; i < liste.size(); ++i) {
        if (D::id(liste.at(i)) == id)
            return i;
    }
    return -1;
}

// The creation, the created entity kept for the success state.
template <typename D>
QCoro::Task<typename D::Entite> ajouterEtRetenir(std::shared_ptr<typename D::Service> service,
                                                 typename D::Ajouter evenement,
                                                 std::shared_ptr<std::optional<typename D::Entite>> creee)
{
    // A function with by-value parameters rather than a coroutine lambda: the frame owns service,
    // evenement and creee, whereas a lambda's captures would die with the lambda object.
    typename D::Entite entite = co_await D::ajouter(service, evenement);
    *creee = entite;
    co_return entite;
}

// The read-back; when it finds the entity, the success state names it as read.
template <typename D>
QCoro::Task<std::optional<typename D::Entite>> relireEtRetenir(std::shared_ptr<typename D::Service> service, qint64 id,
                                                               std::shared_ptr<std::optional<typename D::Entite>> creee)
{
    // If the creation returned entity 14 and this read finds 14, the slot takes the version read.
    // If it finds nothing, the slot keeps the one from the creation. An exception leaves the slot
    // untouched as well.
    std::optional<typename D::Entite> relue = co_await D::lireParId(service, id);
    if (relue)
        *creee = relue;
    co_return relue;
}

} // namespace detail_marques_fournisseurs

template <typename D>
BlocMarquesFournisseurs<D>::BlocMarquesFournisseurs(std::shared_ptr<Service> service, QObject* parent)
    : Base(typename D::Initial{}, parent), _service(std::move(service)), _liste(std::make_shared<QList<Entite>>())
{
    this->template on<typename D::Charger>(&BlocMarquesFournisseurs::_onCharger);
    // Only field changes are queued, so a later edit cannot overtake an earlier one; the three
    // other events take the default treatment.
    this->template on<typename D::ModifierParChamp>(&BlocMarquesFournisseurs::_onModifierParChamp,
                                                    Traitement::sequentiel);
    this->template on<typename D::Supprimer>(&BlocMarquesFournisseurs::_onSupprimer);
    this->template on<typename D::Ajouter>(&BlocMarquesFournisseurs::_onAjouter);
}

template <typename D>
QCoro::Task<> BlocMarquesFournisseurs<D>::_onCharger(typename D::Charger evenement, Emetteur emettre)
{
    using namespace detail_marques_fournisseurs;
    using Aide = HelperOperationsBloc<Entite, Emetteur>;
    const QString messageErreur = traduire(D::cleErreurChargement);
    // The fetching lambda owns a reference to the service, while the storing one captures this
    // because it replaces the holder's own list.
    auto service = _service;
    // Built outside the await: temporaries inside a co_await expression are not safe with the
    // compiler we build on.
    auto tache = Aide::executerChargement(
        emettre, typename D::Chargement{},
        [service, evenement] { return D::obtenir(service, evenement.forcerSynchronisation, evenement.onProgression); },
        [this](const QList<Entite>& liste) { _liste = std::make_shared<QList<Entite>>(liste); }, &chargees<D>,
        messageErreur, &erreur<D>);
    co_await std::move(tache);
}

template <typename D>
QCoro::Task<> BlocMarquesFournisseurs<D>::_onModifierParChamp(typename D::ModifierParChamp evenement, Emetteur emettre)
{
    using namespace detail_marques_fournisseurs;
    using Aide = HelperOperationsBloc<Entite, Emetteur>;
    const QString messageErreur = traduire(D::cleErreurModification);
    auto service = _service;
    // Keeps the list passed as *liste alive for the whole task, even when a load meanwhile gives
    // the holder another one.
    auto liste = _liste;
    const qint64 id = D::idModifie(evenement);
    std::optional<QString> avertissement;
    try {
        // The entity is found by id in the list handed to the lambda, not by a position taken
        // before the service call. modifiees builds the loaded state here, so listeners can tell a
        // field change from a load.
        auto tache = Aide::executerModificationParChamp(
            emettre, *liste, [service, evenement] { return D::modifierParChamp(service, evenement); },
            [service, id] { return D::lireParId(service, id); },
            [id](const QList<Entite>& l) { return indexDe<D>(l, id); }, messageErreur, &erreur<D>, &modifiees<D>);
        co_await std::move(tache);
    } catch (const LimitationApiException& e) {
        // Nothing was changed: the list stays on screen, with the reason.
        avertissement = e.texte();
    }
    if (avertissement) {
        // The warning and the loaded state share this copy. The loaded state is emitted last, with
        // chargees and not modifiees, since no field was changed.
        const QList<Entite> copie = *liste;
        emettre(typename D::Avertissement{*avertissement, copie});
        emettre(chargees<D>(copie));
    }
}

template <typename D>
QCoro::Task<> BlocMarquesFournisseurs<D>::_onSupprimer(typename D::Supprimer evenement, Emetteur emettre)
{
    using namespace detail_marques_fournisseurs;
    using Aide = HelperOperationsBloc<Entite, Emetteur>;
    const QString messageErreur = traduire(D::cleErreurSuppression);
    auto service = _service;
    auto liste = _liste;
    // The service gets the whole id list, the cancel flag and the helper's per-id callback. The
    // removal lambda takes out one id at a time and does nothing for an id the list lacks.
    auto tache = Aide::executerSuppression(
        emettre, *liste, static_cast<int>(evenement.ids.size()), D::cleEntite,
        [service, evenement](typename Aide::RappelParId parId) {
            return D::supprimer(service, evenement.ids, evenement.annulation, parId);
        },
        [](QList<Entite>& l, qint64 id) { l.removeIf([id](const Entite& e) { return D::id(e) == id; }); },
        [](const QList<Entite>& l, qint64 id) -> Etat<D> { return typename D::Progressive{l, id}; },
        [](const QString& message) -> Etat<D> { return typename D::Supprimees{message}; }, &chargees<D>, messageErreur,
        &erreur<D>, evenement.onProgression);
    co_await std::move(tache);
}

template <typename D>
QCoro::Task<> BlocMarquesFournisseurs<D>::_onAjouter(typename D::Ajouter evenement, Emetteur emettre)
{
    using namespace detail_marques_fournisseurs;
    using Aide = HelperOperationsBloc<Entite, Emetteur>;
    const QString messageSucces = traduire(D::cleAjoutSucces);
    // The message carries the name asked for, as no created entity exists if the add fails. D's
    // add event must therefore have a member nom.
    const QString messageErreur = traduire(D::cleErreurAjout, {{QStringLiteral("details"), evenement.nom}});
    auto service = _service;
    auto liste = _liste;
    // The success state names the entity created, never a neighbour of the list.
    auto creee = std::make_shared<std::optional<Entite>>();
    // The result type is the entity itself, not its id, so the read-back takes the id from it.
    // Both steps write to the shared slot creee, which the success builder reads.
    auto tache = Aide::template executerAjout<Entite>(
        emettre, *liste, [service, evenement, creee] { return ajouterEtRetenir<D>(service, evenement, creee); },
        [service, creee](Entite entite) { return relireEtRetenir<D>(service, D::id(entite), creee); },
        [](const Entite& e) { return D::id(e); }, messageSucces, messageErreur,
        [creee, evenement](const QString& message) -> Etat<D> {
            // An empty slot gives a default entity instead of throwing. The requires test then
            // drops the logo branch for a D whose success state has no cheminLogo, so its event
            // needs no such member either.
            typename D::Ajoute ajoute{message, creee->value_or(Entite{})};
            // What the request carries for its own success (a brand's logo), never another's.
            if constexpr (requires { ajoute.cheminLogo; })
                ajoute.cheminLogo = evenement.cheminLogo;
            return ajoute;
        },
        &chargees<D>, &erreur<D>);
    // The local references to the list and the slot stay in this frame until the task has
    // finished.
    co_await std::move(tache);
}
