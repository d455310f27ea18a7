/*
 * Binds the shared brand and supplier holder to the supplier service. Each function forwards one
 * operation to the service and lets its exceptions reach the caller. The template's code is then
 * generated here for suppliers.
 */
#include "presentation/blocs/fournisseurs_bloc.h"

#include "presentation/blocs/bloc_marques_fournisseurs_impl.h"
#include "services/data_management/service_fournisseurs.h"

QCoro::Task<QList<Fournisseur>> DescriptionBlocFournisseurs::obtenir(std::shared_ptr<ServiceFournisseurs> service,
                                                                     bool forcer, RappelProgression onProgression)
{
    co_return co_await service->obtenirFournisseurs(forcer, onProgression);
}

QCoro::Task<> DescriptionBlocFournisseurs::modifierParChamp(std::shared_ptr<ServiceFournisseurs> service,
                                                            ModifierFournisseurParChamp e)
{
    // The service takes text, so the new and the former value are both converted before the call.
    const QString valeur = texteValeurChamp(e.valeur);
    const std::optional<QString> ancienne = texteValeurChamp(e.ancienneValeur);
    // The service's result is dropped, so the caller learns of a failure only through an
    // exception.
    static_cast<void>(
        co_await service->modifierFournisseurParChamp(e.champ, e.idFournisseur, e.idLangue, valeur, ancienne));
}

QCoro::Task<std::optional<Fournisseur>> DescriptionBlocFournisseurs::lireParId(std::shared_ptr<ServiceFournisseurs> service,
                                                                               qint64 id)
{
    co_return co_await service->lireFournisseurParId(id);
}

QCoro::Task<> DescriptionBlocFournisseurs::supprimer(std::shared_ptr<ServiceFournisseurs> service, QList<qint64> ids,
                                                     std::shared_ptr<DrapeauObservable> annulation,
                                                     std::function<QCoro::Task<>(qint64)> parId)
{
    co_await service->supprimerFournisseurs(ids, annulation, parId);
}

QCoro::Task<Fournisseur> DescriptionBlocFournisseurs::ajouter(std::shared_ptr<ServiceFournisseurs> service,
                                                              AjouterFournisseur e)
{
    // The arguments follow the service's order, not that of the event: the postal code comes last.
    // City, street, telephone and postal code share a type, so a swap would compile unnoticed.
    co_return co_await service->ajouterFournisseur(e.active, e.nom, e.description, e.traductions, e.boutiquesIds,
                                                   e.idPays, e.ville, e.adresse, e.telephone, e.codePostal);
}

// Pairs with the extern declaration in the header and needs the template's implementation header
// included above.
template class BlocMarquesFournisseurs<DescriptionBlocFournisseurs>;
