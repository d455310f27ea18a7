/*
 * Runs the eight events of a group-and-value holder against one list in memory. The constructor
 * ties each event type to its handler; a handler translates its messages, copies the shared
 * pointers it needs, awaits the service through D and emits states. Selection and value adds are
 * written out in full, while the other handlers give HelperOperationsBloc their steps as
 * callables. _onCharger puts a new list behind _liste; the others work on the list they took at
 * the start, which another handler may change during an await, so a position must be looked up
 * again afterwards.
 */
#pragma once
// The handlers of BlocGroupesValeurs, included by the two twins' own files only.
#include "config/exceptions.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/bloc_groupes_valeurs.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "presentation/blocs/outils_blocs.h"

namespace detail_groupes_valeurs {

// D cannot be deduced from these two aliases, since they name types nested in D. That is why calls
// to the functions below spell out <D>.
template <typename D>
using Etat = typename D::Etat;
template <typename D>
using Liste = QList<typename D::Groupe>;

template <typename D>
Etat<D> chargees(const Liste<D>& liste, std::optional<qint64> idSelectionne)
{
    return typename D::Chargees{liste, idSelectionne, horodatageEtat()};
}

// A one-argument form, so that its address can be given to the helper as the builder of a loaded
// state. No group is selected in the result.
template <typename D>
Etat<D> chargeesSansSelection(const Liste<D>& liste)
{
    return chargees<D>(liste, std::nullopt);
}

// Returns the whole state variant rather than the single error type, as do the other builders
// here, so they fit both emettre and the helper's callables.
template <typename D>
Etat<D> erreur(const QString& message, const QString& details)
{
    return typename D::Erreur{message, details};
}

template <typename D>
Etat<D> reussite(const QString& message)
{
    return typename D::OperationReussie{message};
}

// Linear search by id. With groups 5, 2, 9, id 9 gives 2 and id 4 gives -1; callers must test for
// a negative result before indexing.
template <typename D>
int indexDe(const Liste<D>& liste, qint64 id)
{
    for (int i = 0; i < liste.size(); ++i) {
        if (D::id(liste.at(i)) == id)
            return i;
    }
    return -1;
}

// The first group holding the value.
template <typename D>
int indexGroupeDeValeur(const Liste<D>& liste, qint64 idValeur)
{
    // With group 5 holding values 10 and 11 and group 2 holding 12, value 12 gives position 1, the
    // group's place and not the value's; value 40 gives -1.
    for (int i = 0; i < liste.size(); ++i) {
        for (const auto& valeur : D::valeurs(liste.at(i))) {
            if (D::idValeur(valeur) == idValeur)
                return i;
        }
    }
    return -1;
}

} // namespace detail_groupes_valeurs

// Starts in D's initial state with an empty list, never a null pointer, so listeConservee and the
// handlers can dereference _liste before the first load.
template <typename D>
BlocGroupesValeurs<D>::BlocGroupesValeurs(std::shared_ptr<Service> service, QObject* parent)
    : Base(typename D::Initial{}, parent), _service(std::move(service)), _liste(std::make_shared<QList<Groupe>>())
{
    this->template on<typename D::Charger>(&BlocGroupesValeurs::_onCharger);
    this->template on<typename D::Selectionner>(&BlocGroupesValeurs::_onSelectionner);
    this->template on<typename D::AjouterGroupe>(&BlocGroupesValeurs::_onAjouterGroupe);
    this->template on<typename D::AjouterValeur>(&BlocGroupesValeurs::_onAjouterValeur);
    this->template on<typename D::SupprimerGroupes>(&BlocGroupesValeurs::_onSupprimerGroupes);
    this->template on<typename D::SupprimerValeurs>(&BlocGroupesValeurs::_onSupprimerValeurs);
    // Field changes queue up so that two quick edits reach the service in the order they were
    // made. The queue is per event type: a group edit and a value edit can still overlap.
    this->template on<typename D::ModifierGroupeParChamp>(&BlocGroupesValeurs::_onModifierGroupeParChamp,
                                                          Traitement::sequentiel);
    this->template on<typename D::ModifierValeurParChamp>(&BlocGroupesValeurs::_onModifierValeurParChamp,
                                                          Traitement::sequentiel);
}

template <typename D>
std::optional<qint64> BlocGroupesValeurs<D>::_selectionAffichee() const
{
    // Any state other than the loaded one, such as an error or a success, carries no selection and
    // gives none here.
    const auto* charge = std::get_if<typename D::Chargees>(&this->etat());
    return charge ? D::selection(*charge) : std::nullopt;
}

template <typename D>
QCoro::Task<> BlocGroupesValeurs<D>::_onCharger(typename D::Charger evenement, Emetteur emettre)
{
    using namespace detail_groupes_valeurs;
    using Aide = HelperOperationsBloc<Groupe, Emetteur>;
    // Translated before the load starts, so the text is ready if the load fails.
    const QString messageErreur = traduire(D::cleErreurChargement);
    // The fetching lambda holds its own reference to the service. The storing lambda below
    // captures this instead, because it has to replace the holder's _liste.
    auto service = _service;
    // Built outside the await: temporaries inside a co_await expression are not safe with the
    // compiler we build on.
    auto tache = Aide::executerChargement(
        emettre, typename D::Chargement{}, [service, evenement] { return D::obtenir(service, evenement); },
        [this](const QList<Groupe>& liste) { _liste = std::make_shared<QList<Groupe>>(liste); },
        &chargeesSansSelection<D>, messageErreur, &erreur<D>);
    co_await std::move(tache);
}

template <typename D>
QCoro::Task<> BlocGroupesValeurs<D>::_onSelectionner(typename D::Selectionner evenement, Emetteur emettre)
{
    using namespace detail_groupes_valeurs;
    const QString messageErreur = traduire(D::cleErreurSelection);
    const std::optional<qint64> id = D::idSelection(evenement);
    // Pins the list this handler started on. If a load replaces _liste during the await, the list
    // used here still exists and is still the one being changed.
    auto liste = _liste;
    std::optional<QString> details;
    try {
        // The group's values read again; an id the list does not hold reads nothing.
        if (id && indexDe<D>(*liste, *id) >= 0) {
            const QList<Groupe> lus = co_await D::relire(_service, *id);
            // Searched again because the list may have changed during the await. In 5, 2, 9, group
            // 9 was at 2; if a deletion takes out 5 meanwhile, it is now at 1 and the old position
            // would be past the end.
            const int position = indexDe<D>(*liste, *id);
            // An empty answer, or a group removed in the meantime, leaves the list as it is.
            if (!lus.isEmpty() && position >= 0)
                (*liste)[position] = lus.first();
        }
        const QList<Groupe> copie = *liste;
        // The requested id goes into the state as it came: none clears the selection, and an id
        // the list lacks is passed on too.
        emettre(chargees<D>(copie, id));
    } catch (...) {
        // The text must be taken inside the catch block, since current_exception is null outside
        // it. The error state is emitted once the block is left.
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(erreur<D>(messageErreur, *details));
}

template <typename D>
QCoro::Task<> BlocGroupesValeurs<D>::_onAjouterGroupe(typename D::AjouterGroupe evenement, Emetteur emettre)
{
    using namespace detail_groupes_valeurs;
    using Aide = HelperOperationsBloc<Groupe, Emetteur>;
    const QString messageSucces = traduire(D::cleAjoutGroupeSucces);
    const QString messageErreur = traduire(D::cleErreurAjoutGroupe);
    auto service = _service;
    // Keeps the list passed below as *liste alive until the task is done, even if a load drops the
    // holder's reference.
    auto liste = _liste;
    // The creation yields a qint64, the new id, and not a group; the next callable reads the full
    // group by that id. The last callable builds a loaded state with the new group selected.
    auto tache = Aide::template executerAjout<qint64>(
        emettre, *liste, [service, evenement] { return D::ajouterGroupe(service, evenement); },
        [service](qint64 id) { return D::lireParId(service, id); }, [](const Groupe& g) { return D::id(g); },
        messageSucces, messageErreur, &reussite<D>, &chargeesSansSelection<D>, &erreur<D>,
        [](const QList<Groupe>& l, const qint64& id) { return chargees<D>(l, id); });
    co_await std::move(tache);
}

template <typename D>
QCoro::Task<> BlocGroupesValeurs<D>::_onAjouterValeur(typename D::AjouterValeur evenement, Emetteur emettre)
{
    using namespace detail_groupes_valeurs;
    const QString messageErreur = traduire(D::cleErreurAjoutValeur);
    const qint64 idGroupe = D::idGroupeAjoutValeur(evenement);
    auto service = _service;
    auto liste = _liste;
    std::optional<QString> details;
    try {
        // The service may return the changed group itself, which saves a second read. When neither
        // call gives a group the list stays unchanged, but success is still announced because the
        // add did not throw.
        std::optional<Groupe> groupe = co_await D::ajouterValeur(service, evenement);
        if (!groupe)
            groupe = co_await D::lireParId(service, idGroupe);
        if (groupe) {
            // Looked up after the awaits, when the position is current. With groups 4 and 7, a
            // value for 7 replaces position 1; one for 9 gives -1, and the group is appended if D
            // allows it.
            const int position = indexDe<D>(*liste, idGroupe);
            if (position >= 0)
                (*liste)[position] = *groupe;
            else if (D::ajoutValeurAjouteGroupeAbsent)
                liste->append(*groupe);
        }
        // Success goes out first and the loaded state last, so the holder ends on a state that
        // carries the list and a selection. This text is used as it is, not as a key.
        emettre(reussite<D>(D::texteAjoutValeurSucces));
        const QList<Groupe> copie = *liste;
        emettre(chargees<D>(copie, idGroupe));
    } catch (...) {
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(erreur<D>(messageErreur, *details));
}

template <typename D>
QCoro::Task<> BlocGroupesValeurs<D>::_onModifierGroupeParChamp(typename D::ModifierGroupeParChamp evenement,
                                                               Emetteur emettre)
{
    using namespace detail_groupes_valeurs;
    using Aide = HelperOperationsBloc<Groupe, Emetteur>;
    const QString messageErreur = traduire(D::cleErreurModificationGroupe);
    const qint64 id = D::idGroupeModifie(evenement);
    auto service = _service;
    auto liste = _liste;
    // Holds the reason beyond the catch block, where the exception itself no longer exists.
    std::optional<QString> avertissement;
    try {
        // The callables capture the id, not a position, and the index is computed from the list
        // handed to the lambda, so the right group is found even if the list has shifted.
        auto tache = Aide::executerModificationParChamp(
            emettre, *liste, [service, evenement] { return D::modifierGroupe(service, evenement); },
            [service, id] { return D::lireParId(service, id); }, [id](const QList<Groupe>& l) { return indexDe<D>(l, id); },
            messageErreur, &erreur<D>);
        co_await std::move(tache);
    } catch (const LimitationApiException& e) {
        // Nothing was changed: the list stays on screen, with the reason.
        avertissement = e.texte();
    }
    if (avertissement) {
        // One copy feeds both states, so the warning and the loaded state after it show the same
        // groups. The loaded state comes last and has no selection.
        const QList<Groupe> copie = *liste;
        emettre(typename D::Avertissement{*avertissement, copie});
        emettre(chargeesSansSelection<D>(copie));
    }
}

template <typename D>
QCoro::Task<> BlocGroupesValeurs<D>::_onModifierValeurParChamp(typename D::ModifierValeurParChamp evenement,
                                                               Emetteur emettre)
{
    using namespace detail_groupes_valeurs;
    using Aide = HelperOperationsBloc<Groupe, Emetteur>;
    const QString messageErreur = traduire(D::cleErreurModificationValeur);
    const qint64 idValeur = D::idValeurModifiee(evenement);
    auto service = _service;
    auto liste = _liste;
    std::optional<QString> details;
    try {
        // A value no group holds (deleted meanwhile) is not sent to the service.
        const int position = indexGroupeDeValeur<D>(*liste, idValeur);
        // Thrown inside the try on purpose: the catch below turns it into the same error state as
        // a failed service call, with this text as the details.
        if (position < 0)
            throw ErreurSimple(traduire(D::cleValeurIntrouvable, {{QStringLiteral("id"), idValeur}}));
        // The group's id is kept instead of its position, which may shift while the service works.
        // Values live inside their group, so the whole group is read back after the change.
        const qint64 idGroupe = D::id(liste->at(position));
        auto tache = Aide::executerModificationParChamp(
            emettre, *liste, [service, evenement] { return D::modifierValeur(service, evenement); },
            [service, idGroupe] { return D::lireParId(service, idGroupe); },
            [idGroupe](const QList<Groupe>& l) { return indexDe<D>(l, idGroupe); }, messageErreur, &erreur<D>,
            // The page keeps showing the group it showed: an edited value stays where the user saw it.
            [this](const QList<Groupe>& l) { return chargees<D>(l, _selectionAffichee()); });
        co_await std::move(tache);
    } catch (...) {
        // A refused shop change included: a value has no warning state.
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(erreur<D>(messageErreur, *details));
}

template <typename D>
QCoro::Task<> BlocGroupesValeurs<D>::_onSupprimerGroupes(typename D::SupprimerGroupes evenement, Emetteur emettre)
{
    using namespace detail_groupes_valeurs;
    using Aide = HelperOperationsBloc<Groupe, Emetteur>;
    const QString messageErreur = traduire(D::cleErreurSuppressionGroupes);
    auto service = _service;
    auto liste = _liste;
    // The helper supplies parId and the service receives it with the full id list and the cancel
    // flag. The next callables remove one id from the list and build the state that reports it;
    // the id count is narrowed to int for the helper.
    auto tache = Aide::executerSuppression(
        emettre, *liste, static_cast<int>(evenement.ids.size()), D::cleEntiteGroupe,
        [service, evenement](typename Aide::RappelParId parId) {
            return D::supprimerGroupes(service, evenement.ids, evenement.annulation, parId);
        },
        [](QList<Groupe>& l, qint64 id) { l.removeIf([id](const Groupe& g) { return D::id(g) == id; }); },
        [](const QList<Groupe>& l, qint64 id) -> Etat<D> { return typename D::ProgressiveGroupe{l, id}; },
        &reussite<D>, &chargeesSansSelection<D>, messageErreur, &erreur<D>, evenement.onProgression);
    co_await std::move(tache);
}

template <typename D>
QCoro::Task<> BlocGroupesValeurs<D>::_onSupprimerValeurs(typename D::SupprimerValeurs evenement, Emetteur emettre)
{
    using namespace detail_groupes_valeurs;
    using Aide = HelperOperationsBloc<Groupe, Emetteur>;
    const QString messageErreur = traduire(D::cleErreurSuppressionValeurs);
    auto service = _service;
    auto liste = _liste;
    auto tache = Aide::executerSuppression(
        emettre, *liste, static_cast<int>(evenement.ids.size()), D::cleEntiteValeur,
        [service, evenement](typename Aide::RappelParId parId) {
            return D::supprimerValeurs(service, evenement.ids, evenement.annulation, parId);
        },
        [](QList<Groupe>& l, qint64 id) {
            // The event gives value ids without their groups, so each group is tried. For value
            // 12, a group holding 10 and 12 keeps 10, and a group without 12 is unchanged. The
            // loop needs a reference, or it would edit copies.
            for (Groupe& g : l)
                D::retirerValeur(g, id);
        },
        [](const QList<Groupe>& l, qint64 id) -> Etat<D> { return typename D::ProgressiveValeur{l, id}; },
        &reussite<D>, &chargeesSansSelection<D>, messageErreur, &erreur<D>, evenement.onProgression);
    co_await std::move(tache);
}
