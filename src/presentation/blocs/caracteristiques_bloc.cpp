/*
 * Carries out the feature reads, adds, changes and deletions that the shared template
 * BlocGroupesValeurs asks for, by passing each one to ServiceCaracteristiques. The functions are
 * static and keep no state: the service arrives with each call as a shared_ptr taken by value, so
 * the coroutine holds it alive while suspended. Nothing is caught here, so an exception from the
 * service comes out where the caller awaits the task.
 */
#include "presentation/blocs/caracteristiques_bloc.h"

#include "presentation/blocs/bloc_groupes_valeurs_impl.h"
#include "services/data_management/service_caracteristiques.h"

// Works in place on the caller's feature. Removing id 8 from values 7, 8, 9 leaves 7, 9, and an id
// that is not there changes nothing.
void DescriptionBlocCaracteristiques::retirerValeur(GroupeCaracteristique& caracteristique, qint64 idValeur)
{
    caracteristique.valeurs.removeIf(
        [idValeur](const ValeurCaracteristique& v) { return v.idValeurCaracteristique == idValeur; });
}

QCoro::Task<QList<GroupeCaracteristique>> DescriptionBlocCaracteristiques::obtenir(
    std::shared_ptr<ServiceCaracteristiques> service, ChargerCaracteristiques e)
{
    // Designated initialisers must follow the field order of OptionsLecture; a field left out,
    // such as idsCaracteristiques, keeps its default.
    const ServiceCaracteristiques::OptionsLecture options{.forcerSynchronisation = e.forcerSynchronisation,
                                                          .onProgression = e.onProgression,
                                                          .seulementGroupes = e.seulementGroupes};
    co_return co_await service->obtenirCaracteristiques(options);
}

QCoro::Task<QList<GroupeCaracteristique>> DescriptionBlocCaracteristiques::relire(
    std::shared_ptr<ServiceCaracteristiques> service, qint64 id)
{
    // The braces matter: with id 7 they make a list holding 7, whereas parentheses would ask for a
    // list of seven elements.
    const ServiceCaracteristiques::OptionsLecture options{.idsCaracteristiques = QList<qint64>{id}};
    co_return co_await service->obtenirCaracteristiques(options);
}

QCoro::Task<std::optional<GroupeCaracteristique>> DescriptionBlocCaracteristiques::lireParId(
    std::shared_ptr<ServiceCaracteristiques> service, qint64 id)
{
    co_return co_await service->lireCaracteristiqueParId(id);
}

QCoro::Task<qint64> DescriptionBlocCaracteristiques::ajouterGroupe(std::shared_ptr<ServiceCaracteristiques> service,
                                                                   AjouterCaracteristique e)
{
    co_return co_await service->ajouterCaracteristique(e.nom, e.position, e.traductions, e.boutiquesIds);
}

QCoro::Task<std::optional<GroupeCaracteristique>> DescriptionBlocCaracteristiques::ajouterValeur(
    std::shared_ptr<ServiceCaracteristiques> service, AjouterValeurCaracteristique e)
{
    const ServiceCaracteristiques::ValeurAjoutee ajoutee =
        co_await service->ajouterValeur(e.idCaracteristique, e.valeur, e.custom, e.traductions);
    // Only the changed feature is handed on. An empty optional passes through, so the caller has
    // to test it.
    co_return ajoutee.caracteristiqueModifiee;
}

QCoro::Task<> DescriptionBlocCaracteristiques::modifierGroupe(std::shared_ptr<ServiceCaracteristiques> service,
                                                              ModifierCaracteristiqueParChamp e)
{
    const QString valeur = texteValeurChamp(e.valeur);
    co_await service->modifierCaracteristiqueParChamp(e.champ, e.idCaracteristique, e.idLangue, valeur);
}

QCoro::Task<> DescriptionBlocCaracteristiques::modifierValeur(std::shared_ptr<ServiceCaracteristiques> service,
                                                              ModifierValeurCaracteristiqueParChamp e)
{
    const QString valeur = texteValeurChamp(e.valeur);
    // The language comes before the id here, the reverse of the order in modifierGroupe.
    co_await service->modifierValeurParChamp(e.champ, e.idLangue, e.idValeurCaracteristique, valeur);
}

QCoro::Task<> DescriptionBlocCaracteristiques::supprimerGroupes(std::shared_ptr<ServiceCaracteristiques> service,
                                                                QList<qint64> ids,
                                                                std::shared_ptr<DrapeauObservable> annulation,
                                                                std::function<QCoro::Task<>(qint64)> parId)
{
    co_await service->supprimerCaracteristiques(ids, annulation, parId);
}

QCoro::Task<> DescriptionBlocCaracteristiques::supprimerValeurs(std::shared_ptr<ServiceCaracteristiques> service,
                                                                QList<qint64> ids,
                                                                std::shared_ptr<DrapeauObservable> annulation,
                                                                std::function<QCoro::Task<>(qint64)> parId)
{
    co_await service->supprimerValeurs(ids, annulation, parId);
}

// Matches the extern template in the header and emits the template's members in this file, which
// is why the _impl header is included above. Without it, users of the bloc would fail to link.
template class BlocGroupesValeurs<DescriptionBlocCaracteristiques>;
