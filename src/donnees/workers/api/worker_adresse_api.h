#pragma once
// The addresses of the shop's suppliers ("addresses") through the web service or the Admin
// API: the read of every live supplier address, a creation and an update (XML or JSON by the
// server's kind of API). Every address written is a supplier's: customer, brand and warehouse
// 0, active, not deleted. Built for one operation with the debug log and the current server.
#include "entites/adresse.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerAdresseApi {
public:
    WorkerAdresseApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur);

    // Addresses naming a supplier and no customer, in the shop's order.
    QCoro::Task<QList<Adresse>> recupererAdressesAPI();
    // The new id; -1 when the web service confirmed without a readable id.
    QCoro::Task<qint64> ajouterAdresse(QString address1, QString alias, QString city, qint64 idCountry,
                                       qint64 idSupplier, std::optional<QString> phone, std::optional<QString> postcode,
                                       std::optional<QString> address2 = std::nullopt,
                                       QString firstname = QStringLiteral("-"), QString lastname = QStringLiteral("-"),
                                       std::optional<QString> phoneMobile = std::nullopt);
    // Writes the address's names, lines, city, country, supplier and phones; the shop keeps
    // its other fields. The request's own error is raised unchanged (an unknown address:
    // "404" and "Invalid ID").
    QCoro::Task<> modifierAdresse(Adresse adresse);

    // --- Bodies and parsing (reached by the tests) ---

    // A creation leaves out an empty second line, postcode and phones; an update writes them
    // empty, so that a cleared value is cleared in the shop.
    static QString _construireXmlAdressePourCreationOuModification(
        qint64 idCountry, qint64 idSupplier, const QString& alias, const QString& lastname, const QString& firstname,
        const QString& address1, const std::optional<QString>& address2, const std::optional<QString>& postcode,
        const QString& city, const std::optional<QString>& phone, const std::optional<QString>& phoneMobile,
        std::optional<qint64> idAdresse = std::nullopt);
    static Ligne _construireJsonAdresse(qint64 idCountry, qint64 idSupplier, const QString& alias,
                                        const QString& lastname, const QString& firstname, const QString& address1,
                                        const std::optional<QString>& address2, const std::optional<QString>& postcode,
                                        const QString& city, const std::optional<QString>& phone,
                                        const std::optional<QString>& phoneMobile);
    // A bad answer gives an empty list (logged); a bad item is skipped with a warning.
    QList<Adresse> _parserAdressesDepuisJson(const QString& json) const;

private:
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
