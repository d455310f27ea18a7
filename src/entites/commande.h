#pragma once
// An order of the shop with its lines and its current state. An order's `secureKey` is the
// shop's secret of the order: kept unchanged for the cache, never shown, never in toString.
#include "entites/vue_ligne.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

struct StatutCommande {
    qint64 idStatutCommande = 0;
    QString nom;                         // in the language it was read for
    std::optional<QString> modeleEmail;
    bool envoyerEmail = false;
    std::optional<QString> nomModule;
    bool facture = false;
    bool livraison = false;
    bool expediee = false;
    bool payee = false;
    bool pdfLivraison = false;
    bool pdfFacture = false;
    bool supprime = false;
    QColor couleur;
    bool nonSupprimable = false;
    bool cache = false;
    bool logable = false;

    // The 16 columns of ps_order_state and ps_order_state_lang together; the colour as
    // "#rrggbb" without its alpha.
    Ligne versMap() const;

    // "StatutCommande(id: 2, nom: Paiement accepté)"
    QString toString() const;

    // Identity, name and colour; the flags take no part.
    friend bool operator==(const StatutCommande& a, const StatutCommande& b);
};

size_t qHash(const StatutCommande& valeur, size_t graine = 0) noexcept;

struct LigneCommande {
    qint64 idLigneCommande = 0;
    qint64 idCommande = 0;
    qint64 idProduit = 0;
    qint64 idDeclinaison = 0;   // 0 for none
    qint64 idShop = 1;
    QString nomProduit;
    qint64 quantite = 0;
    qint64 quantiteRetournee = 0;
    qint64 quantiteRemboursee = 0;
    qint64 quantiteReinjectee = 0;
    double prixProduit = 0.0;
    double reductionPourcentage = 0.0;
    double reductionMontant = 0.0;
    double reductionMontantTtc = 0.0;
    double reductionMontantHt = 0.0;
    double reductionGroupe = 0.0;
    double remiseQuantite = 0.0;
    std::optional<QString> ean13;
    std::optional<QString> isbn;
    std::optional<QString> upc;
    std::optional<QString> reference;
    std::optional<QString> supplierReference;
    double poids = 0.0;
    qint64 idTaxRulesGroup = 0;
    double methodeCalculTaxe = 0.0;
    QString nomTaxe;
    double tauxTaxe = 0.0;
    double ecotax = 0.0;
    double tauxTaxeEcotax = 0.0;
    qint64 remiseQuantiteAppliquee = 0;
    std::optional<QString> hashTelechargement;
    std::optional<qint64> nombreTelechargements;
    std::optional<DateHeure> dateLimiteTelechargement;
    double totalTtc = 0.0;
    double totalHt = 0.0;
    double prixUnitaireTtc = 0.0;
    double prixUnitaireHt = 0.0;
    double fraisPortTtc = 0.0;
    double fraisPortHt = 0.0;
    double prixAchat = 0.0;
    double prixOriginal = 0.0;
    double prixGrosOriginal = 0.0;
    double totalRembourseHt = 0.0;
    double totalRembourseTtc = 0.0;

    // A row of ps_order_detail.
    static LigneCommande depuisMap(const VueLigne& ligne);
    // The row of ps_order_detail: 44 columns in field order.
    Ligne versMap() const;

    // "LigneCommande(id: 9, produit: Mug, qté: 2)"
    QString toString() const;

    // Line, order, product, product name and quantity.
    friend bool operator==(const LigneCommande& a, const LigneCommande& b);
};

size_t qHash(const LigneCommande& valeur, size_t graine = 0) noexcept;

struct Commande {
    qint64 idCommande = 0;
    qint64 idShopGroup = 1;
    qint64 idShop = 1;
    qint64 idCarrier = 0;
    qint64 idLang = 1;
    qint64 idCustomer = 0;
    qint64 idCart = 0;
    qint64 idCurrency = 1;
    qint64 idAddressDelivery = 0;
    qint64 idAddressInvoice = 0;
    qint64 currentState = 0;
    std::optional<QString> secureKey;
    QString payment;
    double conversionRate = 1.0;
    std::optional<QString> moduleName;
    bool recyclable = false;
    bool gift = false;
    std::optional<QString> giftMessage;
    bool mobileTheme = false;
    std::optional<QString> shippingNumber;
    double totalDiscounts = 0.0;
    double totalDiscountsTaxIncl = 0.0;
    double totalDiscountsTaxExcl = 0.0;
    double totalPaid = 0.0;
    double totalPaidTaxIncl = 0.0;
    double totalPaidTaxExcl = 0.0;
    double totalPaidReal = 0.0;
    double totalProducts = 0.0;
    double totalProductsWt = 0.0;
    double totalShipping = 0.0;
    double totalShippingTaxIncl = 0.0;
    double totalShippingTaxExcl = 0.0;
    double carrierTaxRate = 0.0;
    double totalWrapping = 0.0;
    double totalWrappingTaxIncl = 0.0;
    double totalWrappingTaxExcl = 0.0;
    qint64 roundMode = 2;
    qint64 roundType = 1;
    std::optional<qint64> invoiceNumber;
    std::optional<qint64> deliveryNumber;
    std::optional<DateHeure> invoiceDate;
    std::optional<DateHeure> deliveryDate;
    bool valid = false;
    DateHeure dateCreation;
    std::optional<DateHeure> dateModification;
    std::optional<QString> reference;
    std::optional<QString> note;
    QList<LigneCommande> lignes;
    std::optional<StatutCommande> statut;
    std::optional<QString> nomClient;   // "first-name last-name"
    // The ISO 4217 code of id_currency ("EUR", "USD"), the currency of every amount of the
    // order; none when the shop did not give it.
    std::optional<QString> codeDevise;

    struct Changements {
        std::optional<qint64> idCommande;
        std::optional<qint64> idShopGroup;
        std::optional<qint64> idShop;
        std::optional<qint64> idCarrier;
        std::optional<qint64> idLang;
        std::optional<qint64> idCustomer;
        std::optional<qint64> idCart;
        std::optional<qint64> idCurrency;
        std::optional<qint64> idAddressDelivery;
        std::optional<qint64> idAddressInvoice;
        std::optional<qint64> currentState;
        std::optional<QString> secureKey;
        std::optional<QString> payment;
        std::optional<double> conversionRate;
        std::optional<QString> moduleName;
        std::optional<bool> recyclable;
        std::optional<bool> gift;
        std::optional<QString> giftMessage;
        std::optional<bool> mobileTheme;
        std::optional<QString> shippingNumber;
        std::optional<double> totalDiscounts;
        std::optional<double> totalDiscountsTaxIncl;
        std::optional<double> totalDiscountsTaxExcl;
        std::optional<double> totalPaid;
        std::optional<double> totalPaidTaxIncl;
        std::optional<double> totalPaidTaxExcl;
        std::optional<double> totalPaidReal;
        std::optional<double> totalProducts;
        std::optional<double> totalProductsWt;
        std::optional<double> totalShipping;
        std::optional<double> totalShippingTaxIncl;
        std::optional<double> totalShippingTaxExcl;
        std::optional<double> carrierTaxRate;
        std::optional<double> totalWrapping;
        std::optional<double> totalWrappingTaxIncl;
        std::optional<double> totalWrappingTaxExcl;
        std::optional<qint64> roundMode;
        std::optional<qint64> roundType;
        std::optional<qint64> invoiceNumber;
        std::optional<qint64> deliveryNumber;
        std::optional<DateHeure> invoiceDate;
        std::optional<DateHeure> deliveryDate;
        std::optional<bool> valid;
        std::optional<DateHeure> dateCreation;
        std::optional<DateHeure> dateModification;
        std::optional<QString> reference;
        std::optional<QString> note;
        std::optional<QList<LigneCommande>> lignes;
        std::optional<StatutCommande> statut;
        std::optional<QString> nomClient;
        std::optional<QString> codeDevise;
    };
    Commande copyWith(const Changements& c) const;

    // A row of the order cache; lines and state come out empty (the cache attaches them).
    static Commande depuisMap(const VueLigne& ligne);
    // The row of ps_orders: 49 columns, fields in order then customer_name and currency_iso_code.
    Ligne versMap() const;

    // "Commande(id: 5, ref: XKBKNABJK, client: 3, total: 42.5)"
    QString toString() const;

    // Identity, customer, current state, total paid, date, reference and lines.
    friend bool operator==(const Commande& a, const Commande& b);
};

size_t qHash(const Commande& valeur, size_t graine = 0) noexcept;
// Its members (Qt values, numbers, std::optional of those) hold no pointer into the object: a
// list of them grows by moving bytes, not by moving each one.
Q_DECLARE_TYPEINFO(Commande, Q_RELOCATABLE_TYPE);
