#pragma once
// The specific prices of a product on the shop: read (JSON), created and changed (JSON on the
// Admin API, XML on the web service), deleted. Built for one operation with the debug log and
// the current server; its requests and messages carry the source "WorkerPrixSpecialApi".
//
// A percentage is held in percent (20 for 20 %) and travels as the shop's fraction (0.2).
// The shop's zero date "0000-00-00 00:00:00" leaves a period open; it is read as
// PrixSpecial::dateZero() and written back as the zero date.
#include "entites/prix_special.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class ServiceDebug;

class WorkerPrixSpeciauxApi {
public:
    WorkerPrixSpeciauxApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
        : _debug(std::move(debug)), _serveur(std::move(serveur))
    {
    }

    // The product's prices in the selected shop; any failure is logged and gives an empty list.
    QCoro::Task<QList<PrixSpecial>> recupererPrixSpeciauxProduitAPI(qint64 idProduit);
    // The same read, its failure passed on unlogged: for callers that must tell a product
    // without prices from a read that failed.
    QCoro::Task<QList<PrixSpecial>> lirePrixSpeciauxProduitAPI(qint64 idProduit);
    // The new price's id (-1 when the web service's answer holds none); its own id is ignored.
    QCoro::Task<qint64> ajouterPrixSpecial(PrixSpecial prix);
    QCoro::Task<> modifierPrixSpecial(PrixSpecial prix);
    // Whether the shop deleted it: a refusal or a network failure is logged and gives false.
    QCoro::Task<bool> supprimerPrixSpecial(qint64 idPrixSpecial);

private:
    // Conversions to and from the shop's forms. The bodies raise ValidationException for a
    // reduction type the shop does not have; the XML one leaves the id out for a creation.
    static PrixSpecial _construirePrixSpecialDepuisJson(const Ligne& element);
    static QString _construireXmlPrixSpecial(const PrixSpecial& prix, bool avecId);
    static Ligne _construireJsonPrixSpecial(const PrixSpecial& prix);

    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
