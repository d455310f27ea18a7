/*
 * Starts a toolbar chooser's loads as detached coroutines, so no caller waits for them, and ties
 * the triggers that repeat them to the chooser's own lifetime.
 */
#include "presentation/widgets/selecteurs/chargement_selecteur.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "presentation/widgets/selecteurs/ecoute_connexion_reussie.h"
#include "services/core/gestionnaire_configuration.h"

#include <QHBoxLayout>
#include <QWidget>

namespace ChargementSelecteur {

void disposerRangee(QWidget* selecteur, std::initializer_list<QWidget*> elements)
{
    auto* rangee = new QHBoxLayout(selecteur);
    rangee->setContentsMargins(0, 0, 0, 0);
    for (QWidget* element : elements)
        rangee->addWidget(element);
    selecteur->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ecouter(QWidget* selecteur, std::initializer_list<SignalRechargement> rechargements,
             std::function<QCoro::Task<>(bool forcerSync)> charger, std::function<bool()> listeVide)
{
    demarrerDetache(charger(false));
    // The chooser is the context object, so its destruction ends these connections.
    for (const SignalRechargement signal : rechargements)
        QObject::connect(obtenirInstance<GestionnaireConfiguration>().get(), signal, selecteur,
                         [charger] { demarrerDetache(charger(false)); });
    // Owned by the chooser. listeVide is asked at each connection, not once here, so a list filled
    // meanwhile is not forced.
    new EcouteConnexionReussie(selecteur, [charger, listeVide] { demarrerDetache(charger(listeVide())); });
}

} // namespace ChargementSelecteur
