/*
 * Hands the requests of the attribute holder to ServiceAttributs: each coroutine lays its
 * arguments out as the service wants them, awaits the call and returns the result to the handlers
 * of BlocGroupesValeurs, which keep the list and emit the states. Nothing is stored here, and an
 * exception from the service is not caught, so it reaches the handler that awaits. The explicit
 * instantiation at the end compiles those handlers for attributes.
 */
#include "presentation/blocs/attributs_bloc.h"

#include "presentation/blocs/bloc_groupes_valeurs_impl.h"
#include "services/data_management/service_attributs.h"

void DescriptionBlocAttributs::retirerValeur(GroupeAttribut& groupe, qint64 idValeur)
{
    // Changes the caller's group in place. An id the group does not hold removes nothing, so the
    // deletion handler can try it on every group.
    groupe.valeurs.removeIf([idValeur](const ValeurAttribut& v) { return v.idValeurAttribut == idValeur; });
}

QCoro::Task<QList<GroupeAttribut>> DescriptionBlocAttributs::obtenir(std::shared_ptr<ServiceAttributs> service,
                                                                     ChargerAttributs e)
{
    // Designated initialisers must keep the member order of OptionsLecture; a member not named,
    // such as idsGroupes, stays at its default.
    const ServiceAttributs::OptionsLecture options{.forcerSynchronisation = e.forcerSynchronisation,
                                                   .onProgression = e.onProgression,
                                                   .seulementGroupes = e.seulementGroupes};
    co_return co_await service->obtenirGroupes(options);
}

QCoro::Task<QList<GroupeAttribut>> DescriptionBlocAttributs::relire(std::shared_ptr<ServiceAttributs> service, qint64 id)
{
    const ServiceAttributs::OptionsLecture options{.idsGroupes = QList<qint64>{id}};
    co_return co_await service->obtenirGroupes(options);
}

QCoro::Task<std::optional<GroupeAttribut>> DescriptionBlocAttributs::lireParId(std::shared_ptr<ServiceAttributs> service,
                                                                               qint64 id)
{
    co_return co_await service->lireGroupeAttributParId(id);
}

QCoro::Task<qint64> DescriptionBlocAttributs::ajouterGroupe(std::shared_ptr<ServiceAttributs> service,
                                                            AjouterGroupeAttribut e)
{
    // The order is not the event's: the colour flag comes first. nom and nomPublic are both
    // QString, so swapping them would still compile.
    co_return co_await service->ajouterGroupe(e.estGroupeCouleur, e.nom, e.nomPublic, e.position, e.typeGroupe,
                                              e.traductions, e.boutiquesIds);
}

QCoro::Task<std::optional<GroupeAttribut>> DescriptionBlocAttributs::ajouterValeur(
    std::shared_ptr<ServiceAttributs> service, AjouterAttribut e)
{
    const ServiceAttributs::ValeurAjoutee ajoutee =
        co_await service->ajouterValeur(e.couleur, e.idGroupeAttribut, e.nom, e.position, e.traductions);
    // Empty when the service gave no group back; _onAjouterValeur then reads the group through
    // lireParId.
    co_return ajoutee.groupeModifie;
}

QCoro::Task<> DescriptionBlocAttributs::modifierGroupe(std::shared_ptr<ServiceAttributs> service,
                                                       ModifierGroupeAttributParChamp e)
{
    const QString valeur = texteValeurChamp(e.valeur);
    co_await service->modifierGroupeParChamp(e.champ, e.idGroupeAttribut, e.idLangue, valeur);
}

QCoro::Task<> DescriptionBlocAttributs::modifierValeur(std::shared_ptr<ServiceAttributs> service,
                                                       ModifierValeurAttributParChamp e)
{
    const QString valeur = texteValeurChamp(e.valeur);
    // The language comes before the value's id here, the reverse of the call in modifierGroupe.
    co_await service->modifierValeurParChamp(e.champ, e.idLangue, e.idValeurAttribut, valeur);
}

QCoro::Task<> DescriptionBlocAttributs::supprimerGroupes(std::shared_ptr<ServiceAttributs> service, QList<qint64> ids,
                                                         std::shared_ptr<DrapeauObservable> annulation,
                                                         std::function<QCoro::Task<>(qint64)> parId)
{
    co_await service->supprimerGroupes(ids, annulation, parId);
}

QCoro::Task<> DescriptionBlocAttributs::supprimerValeurs(std::shared_ptr<ServiceAttributs> service, QList<qint64> ids,
                                                         std::shared_ptr<DrapeauObservable> annulation,
                                                         std::function<QCoro::Task<>(qint64)> parId)
{
    co_await service->supprimerValeurs(ids, annulation, parId);
}

// Pairs with the extern declaration in the header. The handler bodies are visible here, so their
// code is produced here; without this line the users of the holder would not link.
template class BlocGroupesValeurs<DescriptionBlocAttributs>;
