#pragma once
// What the toolbar's shop and shop-language choosers share: their row (the spinner while they
// load, then what they show, in a fixed-size row), and when they load their list: now, again
// each time the configuration manager signals a reload, and after each connection made through
// the window's server state holder, then from the refreshed local store while the list is
// still empty.
//
//     ChargementSelecteur::disposerRangee(this, {_indicateur, _face});
//     ChargementSelecteur::ecouter(this, {&GestionnaireConfiguration::languesRechargeesStream},
//                                  [this](bool forcer) { return _chargerLangues(forcer); },
//                                  [this] { return _langues.isEmpty(); });
#include <QCoro/QCoroTask>
#include <functional>
#include <initializer_list>

class GestionnaireConfiguration;
class QWidget;

namespace ChargementSelecteur {

void disposerRangee(QWidget* selecteur, std::initializer_list<QWidget*> elements);

using SignalRechargement = void (GestionnaireConfiguration::*)();
// `charger` is given whether to read from the refreshed local store; it runs while the chooser lives.
void ecouter(QWidget* selecteur, std::initializer_list<SignalRechargement> rechargements,
             std::function<QCoro::Task<>(bool forcerSync)> charger, std::function<bool()> listeVide);

} // namespace ChargementSelecteur
