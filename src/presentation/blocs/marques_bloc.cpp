/*
 * Forwards the brand holder's operations to ServiceMarques, unpacking the change, deletion and
 * creation events into the service's arguments. Each function is a coroutine that takes its
 * service pointer by value, so the service stays alive across the wait. Nothing is caught here: an
 * exception passes to whoever awaits the task.
 */
#include "presentation/blocs/marques_bloc.h"

#include "presentation/blocs/bloc_marques_fournisseurs_impl.h"
#include "services/data_management/service_marques.h"

QCoro::Task<QList<Marque>> DescriptionBlocMarques::obtenir(std::shared_ptr<ServiceMarques> service, bool forcer,
                                                           RappelProgression onProgression)
{
    co_return co_await service->obtenirMarques(forcer, onProgression);
}

QCoro::Task<> DescriptionBlocMarques::modifierParChamp(std::shared_ptr<ServiceMarques> service, ModifierMarqueParChamp e)
{
    const QString valeur = texteValeurChamp(e.valeur);
    // An absent old value stays absent, which the service can tell from an empty text.
    const std::optional<QString> ancienne = texteValeurChamp(e.ancienneValeur);
    static_cast<void>(co_await service->modifierMarqueParChamp(e.champ, e.idLangue, e.idMarque, valeur, ancienne));
}

QCoro::Task<std::optional<Marque>> DescriptionBlocMarques::lireParId(std::shared_ptr<ServiceMarques> service, qint64 id)
{
    co_return co_await service->lireMarqueParId(id);
}

QCoro::Task<> DescriptionBlocMarques::supprimer(std::shared_ptr<ServiceMarques> service, QList<qint64> ids,
                                                std::shared_ptr<DrapeauObservable> annulation,
                                                std::function<QCoro::Task<>(qint64)> parId)
{
    co_await service->supprimerMarques(ids, annulation, parId);
}

QCoro::Task<Marque> DescriptionBlocMarques::ajouter(std::shared_ptr<ServiceMarques> service, AjouterMarque e)
{
    // The event's cheminLogo is not passed on: creating the brand sends no logo.
    co_return co_await service->ajouterMarque(e.active, e.nom, e.description, e.traductions, e.boutiquesIds);
}

// Compiles the template for brands once, here; the header's extern declaration makes other files
// link to it.
template class BlocMarquesFournisseurs<DescriptionBlocMarques>;
