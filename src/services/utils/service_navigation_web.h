#pragma once
// The addresses of the shop's public pages (a product, a category, a brand, a supplier, and the
// product, brand and supplier lists), built from the current server profile, and their opening
// in the system's browser. Only http and https addresses are opened, and mail links.
//
//     auto web = obtenirInstance<ServiceNavigationWeb>();
//     const bool ouvert = co_await web->ouvrirUrl(web->construireUrlProduit(serveur, produit));
#include "entites/declinaison_produit.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class ServiceDebug;
struct Categorie;
struct Fournisseur;
struct Marque;
struct Produit;
struct Serveur;

class ServiceNavigationWeb {
public:
    explicit ServiceNavigationWeb(std::shared_ptr<ServiceDebug> debug);

    QString construireUrlProduit(const Serveur& serveur, const Produit& produit,
                                 const std::optional<DeclinaisonProduit>& declinaison = std::nullopt) const;
    QString construireUrlCategorie(const Serveur& serveur, const Categorie& categorie) const;
    QString construireUrlMarque(const Serveur& serveur, const Marque& marque) const;
    QString construireUrlFournisseur(const Serveur& serveur, const Fournisseur& fournisseur) const;
    QString construireUrlPageMarques(const Serveur& serveur) const;
    QString construireUrlPageFournisseurs(const Serveur& serveur) const;
    QString construireUrlPageCategories(const Serveur& serveur) const;
    // The shop's home category page, which lists its products.
    QString construireUrlPageProduits(const Serveur& serveur) const;

    // True when the browser (or, for a mailto link with a recipient, the mail program) was
    // asked to open the address; never throws. An address of another scheme than http, https
    // or mailto is refused without a log; one that cannot be read is logged as an error.
    QCoro::Task<bool> ouvrirUrl(QString adresse);

    // The shop's front office: the web-service address without its "/api" or "/api/" end, nor
    // user info, query or fragment; "http://" and the host when there is none.
    static QString obtenirUrlBase(const Serveur& serveur);

private:
    std::shared_ptr<ServiceDebug> _serviceDebug;
};
