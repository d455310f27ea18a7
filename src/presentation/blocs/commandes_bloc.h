#pragma once
// The shop's orders and order states, shared by the orders list and the order detail page:
// one holder for the process.
//
//     auto bloc = obtenirInstance<CommandesBloc>();
//     bloc->add(ModifierStatutCommande{.id = 42, .statut = 3});
#include "plateforme/bloc.h"
#include "presentation/blocs/commandes_event.h"
#include "presentation/blocs/commandes_state.h"

#include <memory>

class ServiceCommandes;

class CommandesBloc : public Bloc<CommandesEvent, CommandesState> {
public:
    explicit CommandesBloc(std::shared_ptr<ServiceCommandes> service, QObject* parent = nullptr);

    const QList<Commande>& commandes() const { return _commandes; }
    // Read by the screens for the state names and colours.
    const QList<StatutCommande>& statuts() const { return _statuts; }

private:
    QCoro::Task<> _onChargerCommandes(ChargerCommandes evenement, Emetteur emettre);
    QCoro::Task<> _onChargerCommandesClient(ChargerCommandesClient evenement, Emetteur emettre);
    QCoro::Task<> _onModifierStatutCommande(ModifierStatutCommande evenement, Emetteur emettre);
    QCoro::Task<> _onChargerDetailCommande(ChargerDetailCommande evenement, Emetteur emettre);

    std::shared_ptr<ServiceCommandes> _service;
    QList<Commande> _commandes;
    QList<StatutCommande> _statuts;
};
