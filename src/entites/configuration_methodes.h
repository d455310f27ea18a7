#pragma once
// Which backend (the shop's API or its database) carries out each kind of operation, and how
// products are fetched. One instance lives in the method manager, which changes it in place
// and stores its map form as JSON under the settings key "configuration_methodes".
#include "config/enumerations.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>

class ConfigurationMethodes {
public:
    using TableMethodes = MapOrdonnee<TypeOperation, MethodeOperation>;
    using TableModes = MapOrdonnee<QString, ModeRecuperationDonnees>;

    // The default table (fetches and changes through the database, additions and deletions
    // through the API, images through their only backend) and products fetched lazily.
    ConfigurationMethodes();
    static ConfigurationMethodes avecMethodes(TableMethodes methodes, TableModes modesRecuperation);

    static TableMethodes obtenirConfigurationParDefaut();
    static TableModes obtenirModesRecuperationParDefaut();

    // The stored form: {"methodes": {operation: method}, "modes_recuperation": {key: mode}};
    // the flat form (operations at the top level) is read too. Only what is stored is kept:
    // no default is merged in. Fails with ErreurTypeValeur when "methodes" or
    // "modes_recuperation" is present but not a map.
    static ConfigurationMethodes depuisMap(const Ligne& map);
    Ligne versMap() const;

    // The stored method when it is available for the operation; else the operation's only
    // method when it has one, else `api`.
    MethodeOperation lireMethode(TypeOperation operation) const;
    static QList<MethodeOperation> lireMethodesDisponibles(TypeOperation operation);
    static bool estMethodeDisponible(TypeOperation operation, MethodeOperation methode);
    // No check here: the manager refuses an unavailable method before calling it.
    void definirMethode(TypeOperation operation, MethodeOperation methode);

    ModeRecuperationDonnees lireModeRecuperation() const;
    void definirModeRecuperation(ModeRecuperationDonnees mode);

    TableMethodes methodes;
    TableModes modesRecuperation;
};

// Translated labels shown by the method screen.
QString libelle(MethodeOperation methode);
QString libelle(TypeOperation operation);
