/*
 * Loads orders with their possible states, changes an order's state through the service and
 * fetches single orders, keeping _commandes and _statuts in step with the answers. The list load
 * goes through HelperOperationsBloc, whereas the state change and the detail load await the
 * service directly and turn exceptions into CommandesErreur. After an await, these two handlers
 * check that the emitter is still active before touching the held lists.
 */
#include "presentation/blocs/commandes_bloc.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "services/data_management/service_commandes.h"

namespace {

using AideCommandes = HelperOperationsBloc<Commande, CommandesBloc::Emetteur>;

// An order with idCustomer 0 does not count as lacking a name, as it has no customer to be named
// after; otherwise it would trigger a useless second read. An empty list gives false.
bool nomClientManquant(const QList<Commande>& commandes)
{
    return std::any_of(commandes.cbegin(), commandes.cend(),
                       [](const Commande& c) { return !c.nomClient && c.idCustomer > 0; });
}

// The states first, then the orders; an unforced answer lacking a customer's name is asked
// once more (the shop names them once its customers are stored), and that answer stands.
QCoro::Task<QList<Commande>> lireCommandesEtStatuts(std::shared_ptr<ServiceCommandes> service,
                                                    std::shared_ptr<std::optional<QList<StatutCommande>>> statuts,
                                                    std::optional<QList<qint64>> idsBoutiques, bool forcer)
{
    *statuts = co_await service->obtenirStatutsCommande();
    QList<Commande> commandes = co_await service->obtenirCommandes(idsBoutiques, forcer);
    // At most one repeat: the second answer is not tested again, so names still missing cannot
    // cause a loop. A forced read is never repeated.
    if (!forcer && nomClientManquant(commandes))
        commandes = co_await service->obtenirCommandes(idsBoutiques, false);
    co_return commandes;
}

CommandesState commandesChargees(const QList<Commande>& commandes)
{
    return CommandesChargees{commandes};
}

CommandesState erreurCommandes(const QString& message, const QString& details)
{
    return CommandesErreur{message, details};
}

} // namespace

CommandesBloc::CommandesBloc(std::shared_ptr<ServiceCommandes> service, QObject* parent)
    : Bloc(CommandesInitial{}, parent), _service(std::move(service))
{
    on<ChargerCommandes>(&CommandesBloc::_onChargerCommandes);
    on<ChargerCommandesClient>(&CommandesBloc::_onChargerCommandesClient);
    on<ModifierStatutCommande>(&CommandesBloc::_onModifierStatutCommande);
    on<ChargerDetailCommande>(&CommandesBloc::_onChargerDetailCommande);
}

QCoro::Task<> CommandesBloc::_onChargerCommandes(ChargerCommandes evenement, Emetteur emettre)
{
    const QString messageErreur = traduire(QStringLiteral("erreurs.erreur_chargement_commandes"));
    // Shared between the reading coroutine and this handler, so the states survive an exception
    // thrown by the orders read that follows them.
    auto service = _service;
    // Kept even when the orders fail after it.
    auto statuts = std::make_shared<std::optional<QList<StatutCommande>>>();
    auto tache = AideCommandes::executerChargement(
        emettre, CommandesChargement{},
        [service, statuts, evenement] {
            return lireCommandesEtStatuts(service, statuts, evenement.idsBoutiques, evenement.forcerSync);
        },
        // The screens read the states when the orders arrive: both are held before that.
        [this, statuts](const QList<Commande>& liste) {
            if (*statuts)
                _statuts = **statuts;
            _commandes = liste;
        },
        &commandesChargees, messageErreur, &erreurCommandes);
    co_await std::move(tache);
    // The states read before a failure of the orders stay held.
    if (emettre.estActif() && *statuts)
        _statuts = **statuts;
}

// Emits loading and then an error, without calling the service or changing the held orders.
QCoro::Task<> CommandesBloc::_onChargerCommandesClient(ChargerCommandesClient, Emetteur emettre)
{
    emettre(CommandesChargement{});
    emettre(CommandesErreur{traduire(QStringLiteral("erreurs.erreur_chargement_commandes_client")),
                            QStringLiteral("les commandes d'un client se lisent depuis sa fiche")});
    co_return;
}

// The service is asked first, so a refusal leaves the held order unchanged. With id 42 and statut
// 3, order 42 gets currentState 3 and the held StatutCommande whose id is 3; if _statuts has none,
// statut stays as copyWith gave it. An order absent from the list still produces both success
// states.
QCoro::Task<> CommandesBloc::_onModifierStatutCommande(ModifierStatutCommande evenement, Emetteur emettre)
{
    std::optional<QString> details;
    try {
        co_await _service->modifierStatutCommande(evenement.id, evenement.statut);
        if (!emettre.estActif())
            co_return;
        for (Commande& commande : _commandes) {
            if (commande.idCommande != evenement.id)
                continue;
            Commande modifiee = commande.copyWith({.currentState = evenement.statut});
            for (const StatutCommande& s : _statuts) {
                if (s.idStatutCommande == evenement.statut) {
                    modifiee.statut = s;
                    break;
                }
            }
            commande = modifiee;
            break;
        }
        const QString message =
            traduire(QStringLiteral("messages_debug.statut_commande_modifie"),
                     {{QStringLiteral("id"), QString::number(evenement.id)},
                      {QStringLiteral("statut"), QString::number(evenement.statut)}});
        // The change notice goes first and the list second, so the state left standing is a loaded
        // list.
        emettre(StatutCommandeModifie{message, evenement.id, evenement.statut});
        emettre(CommandesChargees{_commandes});
    } catch (...) {
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(CommandesErreur{
            traduire(QStringLiteral("erreurs.erreur_modification_commande"), {{QStringLiteral("details"), *details}}),
            *details});
}

// Reads one order and refreshes its entry in the held list, if it has one; an order not held is
// shown but not appended.
QCoro::Task<> CommandesBloc::_onChargerDetailCommande(ChargerDetailCommande evenement, Emetteur emettre)
{
    std::optional<QString> details;
    try {
        emettre(CommandesChargement{});
        const std::optional<Commande> commande =
            co_await _service->lireCommandeParId(evenement.id, evenement.forcerSynchronisation);
        if (!emettre.estActif())
            co_return;
        // A missing order is an answer, not an exception, so its error carries no details, unlike
        // the one built from the catch below.
        if (!commande) {
            emettre(CommandesErreur{traduire(QStringLiteral("erreurs.commande_introuvable"),
                                             {{QStringLiteral("id"), QString::number(evenement.id)}}),
                                    std::nullopt});
            co_return;
        }
        // The states are read again only when none are held or the event forces it. This precedes
        // the list update, so a failure here leaves the held order as it was and ends in the error
        // state.
        if (_statuts.isEmpty() || evenement.forcerSynchronisation) {
            QList<StatutCommande> statuts = co_await _service->obtenirStatutsCommande();
            if (!emettre.estActif())
                co_return;
            _statuts = std::move(statuts);
        }
        for (Commande& c : _commandes) {
            if (c.idCommande == commande->idCommande) {
                c = *commande;
                break;
            }
        }
        emettre(DetailCommandeCharge{*commande});
    } catch (...) {
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(CommandesErreur{traduire(QStringLiteral("erreurs.erreur_chargement_commande")), *details});
}
