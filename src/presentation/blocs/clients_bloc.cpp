/*
 * Loads, creates, removes and replaces customers in the held list _clients, answering events with
 * states. The constructor ties each event type to its handler. Loading and adding give
 * HelperOperationsBloc the callbacks that call the service and build the states, while removal and
 * replacement work on the held list without calling the service. A creation passes through two
 * coroutines joined by shared pointers: creerClient fills cree, then relireClientCree reads the
 * customer back and fills retenu, from which the success state is built.
 */
#include "presentation/blocs/clients_bloc.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "services/data_management/service_clients.h"

namespace {

using AideClients = HelperOperationsBloc<Client, ClientsBloc::Emetteur>;

ClientsState clientsCharges(const QList<Client>& clients)
{
    return ClientsCharges{clients};
}

ClientsState erreurClients(const QString& message, const QString& details)
{
    return ClientsErreur{message, details};
}

// Parameters come by value because a coroutine frame keeps only what it copies: a reference could
// dangle once the read is suspended.
QCoro::Task<QList<Client>> lireClients(std::shared_ptr<ServiceClients> service, bool forcer,
                                       std::optional<QList<qint64>> idsBoutiques)
{
    co_return co_await service->obtenirClients(forcer, idsBoutiques);
}

// The password goes into the call and leaves the event empty: no copy of it outlives the call.
QCoro::Task<Client> creerClient(std::shared_ptr<ServiceClients> service, std::shared_ptr<AjouterClient> e,
                                std::shared_ptr<std::optional<Client>> cree)
{
    QString motDePasse = std::exchange(e->passwd, QString());
    auto appel = service->ajouterClient(e->active, e->dateNaissance, e->email, e->idGender, e->idShop,
                                        e->newsletter, e->nom, std::move(motDePasse), e->prenom);
    // When the service throws, cree stays empty, since it is filled only after the answer arrives.
    Client client = co_await std::move(appel);
    *cree = client;
    co_return client;
}

// The created customer as read back, else as the service gave it; none to append when the list
// already holds it (a reload running beside the creation may have brought it).
QCoro::Task<std::optional<Client>> relireClientCree(std::shared_ptr<ServiceClients> service, qint64 id,
                                                    std::shared_ptr<std::optional<Client>> cree,
                                                    std::shared_ptr<std::optional<Client>> retenu,
                                                    std::shared_ptr<const QList<Client>> tenus)
{
    // The list is examined after this await, through a pointer to the live list, so a customer
    // that arrived during the read is seen. With id 7 already held, retenu still receives customer
    // 7 for the success state, but the function returns nothing to append.
    std::optional<Client> relu = co_await service->lireClientParId(id);
    if (relu)
        *retenu = std::move(relu);
    else
        *retenu = *cree;
    const bool present =
        std::any_of(tenus->cbegin(), tenus->cend(), [id](const Client& c) { return c.idClient == id; });
    if (present)
        co_return std::nullopt;
    // A copy: co_return of a reference moves from it with the coroutine library we use.
    std::optional<Client> aAjouter = *retenu;
    co_return aAjouter;
}

} // namespace

ClientsBloc::ClientsBloc(std::shared_ptr<ServiceClients> service, QObject* parent)
    : Bloc(ClientsInitial{}, parent), _service(std::move(service))
{
    on<ChargerClients>(&ClientsBloc::_onChargerClients);
    on<AjouterClient>(&ClientsBloc::_onAjouterClient);
    on<ModifierClientParChamp>(&ClientsBloc::_onModifierClientParChamp);
    on<SupprimerClients>(&ClientsBloc::_onSupprimerClients);
    on<RetirerClientDeLaListe>(&ClientsBloc::_onRetirerClientDeLaListe);
    on<MettreAJourClientDansLaListe>(&ClientsBloc::_onMettreAJourClientDansLaListe);
}

QCoro::Task<> ClientsBloc::_onChargerClients(ChargerClients evenement, Emetteur emettre)
{
    const QString messageErreur = traduire(QStringLiteral("erreurs.erreur_chargement_clients"));
    auto service = _service;
    // The first lambda is no coroutine itself: it starts lireClients, whose frame owns its copies
    // of the service and shop ids, so the read does not depend on the captures staying alive.
    auto tache = AideClients::executerChargement(
        emettre, ClientsChargement{},
        [service, evenement] { return lireClients(service, evenement.forcerSync, evenement.idsBoutiques); },
        [this](const QList<Client>& liste) { _clients = liste; }, &clientsCharges, messageErreur, &erreurClients);
    co_await std::move(tache);
}

QCoro::Task<> ClientsBloc::_onAjouterClient(AjouterClient evenement, Emetteur emettre)
{
    // Taken before the event is moved into ajout below, which would leave these strings
    // unspecified.
    const QString nomComplet = evenement.prenom + u' ' + evenement.nom;
    const QString messageErreur =
        traduire(QStringLiteral("erreurs.erreur_ajout_client"), {{QStringLiteral("details"), nomComplet}});
    auto service = _service;
    // Shared so that creerClient can empty the password in the same event that this handler still
    // reads at the end, for its callback.
    auto ajout = std::make_shared<AjouterClient>(std::move(evenement));
    auto cree = std::make_shared<std::optional<Client>>();
    auto retenu = std::make_shared<std::optional<Client>>();
    // A view of the held list for the read-back; the holder outlives its handlers.
    auto tenus = std::shared_ptr<const QList<Client>>(std::shared_ptr<void>(), &_clients);
    // Filled only by the error callback, with the details and not the translated message; the
    // editor's callback receives that text.
    auto refus = std::make_shared<std::optional<QString>>();
    auto tache = AideClients::executerAjout<Client>(
        emettre, _clients, [service, ajout, cree] { return creerClient(service, ajout, cree); },
        [service, cree, retenu, tenus](const Client& client) {
            return relireClientCree(service, client.idClient, cree, retenu, tenus);
        },
        [](const Client& c) { return c.idClient; }, QString(), messageErreur,
        [retenu](const QString&) -> ClientsState {
            const Client client = retenu->value_or(Client{});
            return ClientAjouteAvecSucces{traduire(QStringLiteral("messages_debug.client_ajoute_succes"),
                                                   {{QStringLiteral("nom"), client.nomComplet()}}),
                                          client};
        },
        &clientsCharges,
        [refus](const QString& message, const QString& details) -> ClientsState {
            *refus = details;
            return ClientsErreur{message, details};
        });
    co_await std::move(tache);
    // creerClient has already emptied the password if it ran; this covers a path where it was
    // never called. Below, an empty refus beside a filled retenu tells the caller that the
    // creation succeeded.
    ajout->passwd.clear();
    // Neither: the holder went before the end, and nobody waits any more.
    if (ajout->issue && (retenu->has_value() || refus->has_value()))
        ajout->issue(*refus);
}

// Answers with an error state whatever the event; neither the service nor the held list is
// touched.
QCoro::Task<> ClientsBloc::_onModifierClientParChamp(ModifierClientParChamp, Emetteur emettre)
{
    emettre(ClientsErreur{traduire(QStringLiteral("blocs.erreur_modification_client")),
                          QStringLiteral("aucun champ désigné : l'éditeur du client écrit ses champs lui-même")});
    co_return;
}

QCoro::Task<> ClientsBloc::_onSupprimerClients(SupprimerClients, Emetteur)
{
    co_return;
}

// Drops the customer from the held list without asking the service. An unknown id leaves the list
// as it was, yet the loaded state is still emitted.
QCoro::Task<> ClientsBloc::_onRetirerClientDeLaListe(RetirerClientDeLaListe evenement, Emetteur emettre)
{
    const qint64 id = evenement.idClient;
    _clients.removeIf([id](const Client& c) { return c.idClient == id; });
    emettre(ClientsCharges{_clients});
    co_return;
}

// Replaces the first customer with the same id, keeping its place in the list. When none matches,
// nothing is appended and no state is emitted.
QCoro::Task<> ClientsBloc::_onMettreAJourClientDansLaListe(MettreAJourClientDansLaListe evenement, Emetteur emettre)
{
    for (Client& c : _clients) {
        if (c.idClient == evenement.client.idClient) {
            c = evenement.client;
            emettre(ClientsCharges{_clients});
            co_return;
        }
    }
}
