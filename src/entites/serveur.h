#pragma once
// One saved server profile: how a shop is reached through MySQL and through its API, and the
// profile's connection state. A value; only the cached access token and its expiry are changed
// in place (by the API helper that obtains them), which is why equality ignores them.
// Secrets (MySQL password, web-service key, client secret, access token) travel in the row map
// to the saved-servers store and in the export entry, never in the readable form.
#include "config/enumerations.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QString>
#include <optional>

struct Serveur {
    QString identifiant;
    QString nom;
    QString adresse;                 // MySQL host; with the Admin API also the shop's base address
    qint64 portMysql = 3306;
    QString nomBaseDonnees;
    QString utilisateurMysql;
    QString motDePasseMysql;         // secret
    QString prefixeTable = QStringLiteral("ps_");
    QString urlApi;                  // "" when not set
    QString cleApi;                  // secret; "" when not set
    TypeApi typeApi = TypeApi::webservice;
    std::optional<QString> clientId;
    std::optional<QString> clientSecret;  // secret
    std::optional<QString> accessToken;   // secret; changed in place
    std::optional<DateHeure> tokenExpiration; // changed in place
    TypeServeur typeServeur = TypeServeur::prestashop17;
    ModeConnexion modeConnexion = ModeConnexion::apiEtBdd;
    bool estActuel = false;
    EtatConnexion etatConnexion = EtatConnexion::deconnecte;
    DateHeure dateCreation;
    DateHeure dateDerniereModification;
    std::optional<DateHeure> dateDerniereConnexion;
    bool possedeDonneesLocales = false; // set when the profiles are listed; never stored
    ModeRecuperationDonnees modeRecuperation = ModeRecuperationDonnees::lazy;

    // Every field but the identifier and the creation date. An omitted
    // dateDerniereModification becomes the current local time.
    struct Changements {
        std::optional<QString> nom;
        std::optional<QString> adresse;
        std::optional<qint64> portMysql;
        std::optional<QString> nomBaseDonnees;
        std::optional<QString> utilisateurMysql;
        std::optional<QString> motDePasseMysql;
        std::optional<QString> prefixeTable;
        std::optional<QString> urlApi;
        std::optional<QString> cleApi;
        std::optional<TypeApi> typeApi;
        std::optional<QString> clientId;
        std::optional<QString> clientSecret;
        std::optional<QString> accessToken;
        std::optional<DateHeure> tokenExpiration;
        std::optional<ModeConnexion> modeConnexion;
        std::optional<bool> estActuel;
        std::optional<EtatConnexion> etatConnexion;
        std::optional<DateHeure> dateDerniereModification;
        std::optional<DateHeure> dateDerniereConnexion;
        std::optional<bool> possedeDonneesLocales;
        std::optional<ModeRecuperationDonnees> modeRecuperation;
    };
    Serveur copyWith(const Changements& c) const;

    // The row of the table `serveurs` (26 columns, secrets included for the store to protect).
    static Serveur depuisMap(const Ligne& ligne);
    Ligne versMap() const;

    // The entry of one server in a profile file (18 keys). The file is the user's own export,
    // so it keeps the MySQL password and the web-service key. Reading fails (ErreurSimple) on
    // a table prefix that estPrefixeValide refuses.
    static Serveur depuisJson(const Ligne& entree);
    Ligne versJson() const;

    // The table prefix goes into SQL as part of identifiers: letters, digits and "_" only,
    // 1 to 32 characters. An imported entry with another prefix is refused.
    static bool estPrefixeValide(const QString& prefixe);

    // "Serveur(identifiant: …, nom: …, adresse: …, etat: EtatConnexion.connecte)"
    QString toString() const;

    // Every field but accessToken and tokenExpiration.
    friend bool operator==(const Serveur& a, const Serveur& b);
};

size_t qHash(const Serveur& serveur, size_t graine = 0) noexcept;
