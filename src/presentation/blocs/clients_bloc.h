/*
 * Declares the holder that keeps the customer list between events and publishes it through states.
 * Events enter through the Bloc base and reach the private handlers, which share _clients and call
 * the shop through _service.
 */
#pragma once
// The shop's customers, shared by the customers list and the customer editor: one holder for
// the process.
//
//     auto bloc = obtenirInstance<ClientsBloc>();
//     bloc->add(RetirerClientDeLaListe{.idClient = 7});
#include "plateforme/bloc.h"
#include "presentation/blocs/clients_event.h"
#include "presentation/blocs/clients_state.h"

#include <memory>

class ServiceClients;

class ClientsBloc : public Bloc<ClientsEvent, ClientsState> {
public:
    explicit ClientsBloc(std::shared_ptr<ServiceClients> service, QObject* parent = nullptr);

    // A reference to the live list: its content changes with later events, so copy it to keep a
    // snapshot.
    const QList<Client>& clients() const { return _clients; }

private:
    QCoro::Task<> _onChargerClients(ChargerClients evenement, Emetteur emettre);
    QCoro::Task<> _onAjouterClient(AjouterClient evenement, Emetteur emettre);
    QCoro::Task<> _onModifierClientParChamp(ModifierClientParChamp evenement, Emetteur emettre);
    QCoro::Task<> _onSupprimerClients(SupprimerClients evenement, Emetteur emettre);
    QCoro::Task<> _onRetirerClientDeLaListe(RetirerClientDeLaListe evenement, Emetteur emettre);
    QCoro::Task<> _onMettreAJourClientDansLaListe(MettreAJourClientDansLaListe evenement, Emetteur emettre);

    std::shared_ptr<ServiceClients> _service;
    // Filled by a load and changed in place by later events; the emitted ClientsCharges carry
    // their own QList value.
    QList<Client> _clients;
};
