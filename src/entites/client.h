#pragma once
// A customer of the shop. `passwd`, `secureKey` and `resetPasswordToken` are the shop's
// secrets of the customer: kept unchanged for the cache, never shown, never in toString.
#include "entites/adresse.h"
#include "entites/vue_ligne.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>
#include <optional>

struct Client {
    qint64 idClient = 0;
    qint64 idShopGroup = 1;
    qint64 idShop = 1;
    qint64 idGender = 0;
    qint64 idDefaultGroup = 1;
    qint64 idLang = 1;
    qint64 idRisk = 0;
    std::optional<QString> company;
    std::optional<QString> siret;
    std::optional<QString> ape;
    QString nom;
    QString prenom;
    QString email;
    std::optional<QString> passwd;
    std::optional<DateHeure> dateNaissance;   // only the date part means something
    bool newsletter = false;
    std::optional<QString> ipRegistration;
    std::optional<DateHeure> newsletterDateAdd;
    bool optIn = false;
    std::optional<QString> website;
    double outstandingAllowAmount = 0.0;
    bool showPublicPrices = false;
    qint64 maxPaymentDays = 60;
    std::optional<QString> secureKey;
    std::optional<QString> note;
    bool active = true;
    bool isGuest = false;
    bool deleted = false;
    DateHeure dateCreation;
    std::optional<DateHeure> dateModification;
    std::optional<QString> resetPasswordToken;
    std::optional<DateHeure> resetPasswordValidity;
    QList<Adresse> adresses;
    QList<qint64> groupIds;
    qint64 nombreCommandes = 0;
    double totalDepense = 0.0;

    struct Changements {
        std::optional<qint64> idClient;
        std::optional<qint64> idShopGroup;
        std::optional<qint64> idShop;
        std::optional<qint64> idGender;
        std::optional<qint64> idDefaultGroup;
        std::optional<qint64> idLang;
        std::optional<qint64> idRisk;
        std::optional<QString> company;
        std::optional<QString> siret;
        std::optional<QString> ape;
        std::optional<QString> nom;
        std::optional<QString> prenom;
        std::optional<QString> email;
        std::optional<QString> passwd;
        std::optional<DateHeure> dateNaissance;
        std::optional<bool> newsletter;
        std::optional<QString> ipRegistration;
        std::optional<DateHeure> newsletterDateAdd;
        std::optional<bool> optIn;
        std::optional<QString> website;
        std::optional<double> outstandingAllowAmount;
        std::optional<bool> showPublicPrices;
        std::optional<qint64> maxPaymentDays;
        std::optional<QString> secureKey;
        std::optional<QString> note;
        std::optional<bool> active;
        std::optional<bool> isGuest;
        std::optional<bool> deleted;
        std::optional<DateHeure> dateCreation;
        std::optional<DateHeure> dateModification;
        std::optional<QString> resetPasswordToken;
        std::optional<DateHeure> resetPasswordValidity;
        std::optional<QList<Adresse>> adresses;
        std::optional<QList<qint64>> groupIds;
        std::optional<qint64> nombreCommandes;
        std::optional<double> totalDepense;
    };
    Client copyWith(const Changements& c) const;

    // A row of the customer cache (with the computed nb_commandes and total_depense).
    static Client depuisMap(const VueLigne& ligne);
    // The row of ps_customer: 32 columns, without the computed figures and the lists.
    Ligne versMap() const;

    // The customer with one editable column changed, from the customer editor's text:
    // lastname, firstname, email, company, siret, note as typed; active and newsletter true for
    // "1" or "true"; id_gender a number (0 when it does not read); birthday a date, none when
    // empty. Another column leaves the customer as it is.
    Client avecColonne(const QString& colonne, const QString& valeur) const;
    // A flag as the customer editor writes it: exactly "true" or "1".
    static bool drapeauSaisi(const QString& valeur);

    // "Jean Martin", trimmed; "" when both names are empty.
    QString nomComplet() const;
    // "JM": the upper-case first letters of the first and last names.
    QString initiales() const;

    // "Client(id: 3, nom: Jean Martin, email: j@m.fr, active: true)"
    QString toString() const;

    // Identity, names, e-mail, active flag, dates, addresses and groups; nothing else.
    friend bool operator==(const Client& a, const Client& b);
};

size_t qHash(const Client& valeur, size_t graine = 0) noexcept;
// Its members (Qt values, numbers, std::optional of those) hold no pointer into the object: a
// list of them grows by moving bytes, not by moving each one.
Q_DECLARE_TYPEINFO(Client, Q_RELOCATABLE_TYPE);
