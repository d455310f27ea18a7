#pragma once
// The state holder of the saved server profiles: it takes events from the screens, calls the
// server manager and emits states. The root view keeps one and every page listens to it.
#include "plateforme/bloc.h"
#include "presentation/blocs/serveur_event.h"
#include "presentation/blocs/serveur_state.h"

#include <memory>

class GestionnaireServeurs;
class ServiceDebug;

class ServeurBloc : public Bloc<EvenementServeur, EtatServeur> {
public:
    // Looks the server manager and the debug log up in the service locator.
    explicit ServeurBloc(QObject* parent = nullptr);

private:
    QCoro::Task<> _surChargerListeServeurs(ChargerListeServeurs evenement, Emetteur emettre);
    QCoro::Task<> _surAjouterServeur(AjouterServeur evenement, Emetteur emettre);
    QCoro::Task<> _surAjouterServeurs(AjouterServeurs evenement, Emetteur emettre);
    QCoro::Task<> _surModifierServeur(ModifierServeur evenement, Emetteur emettre);
    QCoro::Task<> _surSupprimerServeur(SupprimerServeur evenement, Emetteur emettre);
    QCoro::Task<> _surConnecterServeur(ConnecterServeur evenement, Emetteur emettre);

    std::shared_ptr<GestionnaireServeurs> _gestionnaire;
    std::shared_ptr<ServiceDebug> _debug;
};
