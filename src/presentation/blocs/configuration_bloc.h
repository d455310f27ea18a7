#pragma once
// The state holder of the settings page: the shop's languages, image types, tax groups, shops,
// countries and supplier addresses, with the best image types and the default product tax
// group. Each list loads on its own (one kind at a time) or the first four together; a load
// reads what the application holds, or asks the shop again when forced. The page owns its
// holder: a load still waiting when the page goes ends without touching it.
#include "plateforme/bloc.h"
#include "presentation/blocs/configuration_event.h"
#include "presentation/blocs/configuration_state.h"

#include <memory>

class GestionnaireConfiguration;
class ServiceDebug;

class ConfigurationBloc : public Bloc<ConfigurationEvent, ConfigurationState> {
public:
    // Looks the configuration manager and the debug log up in the service locator.
    explicit ConfigurationBloc(QObject* parent = nullptr);

private:
    QCoro::Task<> _surChargerDonnees(ChargerDonneesConfiguration evenement, Emetteur emettre);
    QCoro::Task<> _surFiltrerLangues(FiltrerLangues evenement, Emetteur emettre);
    QCoro::Task<> _surFiltrerTypesImages(FiltrerTypesImages evenement, Emetteur emettre);
    QCoro::Task<> _surViderFiltres(ViderFiltres evenement, Emetteur emettre);
    QCoro::Task<> _surTrierLangues(TrierLangues evenement, Emetteur emettre);
    QCoro::Task<> _surTrierTypesImages(TrierTypesImages evenement, Emetteur emettre);
    QCoro::Task<> _surChargerLangues(ChargerLangues evenement, Emetteur emettre);
    QCoro::Task<> _surChargerTypesImages(ChargerTypesImages evenement, Emetteur emettre);
    QCoro::Task<> _surChargerAdresses(ChargerAdresses evenement, Emetteur emettre);
    QCoro::Task<> _surChargerPays(ChargerPays evenement, Emetteur emettre);
    QCoro::Task<> _surChargerGroupesTaxes(ChargerGroupesTaxes evenement, Emetteur emettre);
    QCoro::Task<> _surChargerBoutiques(ChargerBoutiques evenement, Emetteur emettre);

    // The best image type per entity kind; empty when one read fails.
    static QCoro::Task<MeilleursTypesParEntite> _lireMeilleursTypes(std::shared_ptr<GestionnaireConfiguration> configuration);
    // The current loaded state with the changes, or a new one holding only them.
    void _fusionner(Emetteur emettre, ConfigurationChargee::Changements changements) const;

    std::shared_ptr<GestionnaireConfiguration> _configuration;
    std::shared_ptr<ServiceDebug> _debug;
};
