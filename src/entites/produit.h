#pragma once
// A product of the shop as every layer exchanges it, with its texts per language and its
// combinations. Immutable value: changes go through copyWith.
#include "entites/declinaison_produit.h"
#include "plateforme/date_heure.h"

#include <QList>
#include <QString>
#include <optional>

// The texts of one product in one language; a missing text is "".
struct ProduitLangue {
    qint64 idProduit = 0;
    qint64 idLangue = 0;
    QString nom;
    QString descriptionCourte;
    QString description;
    QString urlReecrite;
    QString metaTitre;
    QString metaDescription;
    QString metaMotsCles;
    QString texteDisponible;
    QString texteIndisponible;
    QString delaiLivraisonStock;
    QString delaiLivraisonRupture;

    struct Changements {
        std::optional<qint64> idProduit;
        std::optional<qint64> idLangue;
        std::optional<QString> nom;
        std::optional<QString> descriptionCourte;
        std::optional<QString> description;
        std::optional<QString> urlReecrite;
        std::optional<QString> metaTitre;
        std::optional<QString> metaDescription;
        std::optional<QString> metaMotsCles;
        std::optional<QString> texteDisponible;
        std::optional<QString> texteIndisponible;
        std::optional<QString> delaiLivraisonStock;
        std::optional<QString> delaiLivraisonRupture;
    };
    ProduitLangue copyWith(const Changements& c) const;

    // "ProduitLangue(id: 7, langue: 1, nom: Mug)"
    QString toString() const;

    friend bool operator==(const ProduitLangue&, const ProduitLangue&) = default;
};

size_t qHash(const ProduitLangue& valeur, size_t graine = 0) noexcept;

struct Produit {
    qint64 idProduit = 0;
    QString nom;                               // in the language of the read, "" when none
    std::optional<QString> descriptionCourte;
    std::optional<QString> description;
    double prixAchat = 0.0;
    double prix = 0.0;
    double prixTtc = 0.0;
    double poids = 0.0;
    double largeur = 0.0;
    double hauteur = 0.0;
    double profondeur = 0.0;
    qint64 stock = 0;
    std::optional<QString> reference;
    std::optional<QString> ean13;
    std::optional<QString> upc;
    bool active = false;
    bool disponibleCommande = false;
    bool visibleCatalogue = false;
    bool enLigne = false;
    bool onSale = false;
    QString condition = QStringLiteral("new");        // "new", "used", "refurbished"
    bool showPrice = true;
    QString visibility = QStringLiteral("both");      // "both", "catalog", "search", "none"
    DateHeure dateCreation;
    std::optional<DateHeure> dateModification;
    std::optional<DateHeure> dateDisponibilite;
    std::optional<qint64> idMarque;
    std::optional<QString> nomMarque;
    std::optional<qint64> idFournisseur;
    std::optional<QString> nomFournisseur;
    std::optional<qint64> idTaxRulesGroup;
    std::optional<qint64> idCategorieDefaut;
    std::optional<QString> nomCategorieDefaut;
    QList<qint64> idCategories;
    QList<QString> nomsCategories;             // may be empty while idCategories is not
    QList<AttributProduit> attributs;
    QList<CaracteristiqueProduit> caracteristiques;
    std::optional<QString> idImagePrincipale;  // decimal digits
    QList<QString> idsImages;                  // decimal digits
    QList<ProduitLangue> langues;
    QList<DeclinaisonProduit> declinaisons;
    QList<qint64> shopIds;
    double ecotax = 0.0;
    std::optional<QString> unity;
    double unitPriceRatio = 0.0;
    double additionalShippingCost = 0.0;
    std::optional<qint64> lowStockThreshold;
    bool lowStockAlert = false;
    std::optional<QString> location;
    qint64 outOfStock = 2;                     // 0 refused, 1 accepted, 2 the shop's rule
    bool isVirtual = false;
    qint64 customizable = 0;
    qint64 uploadableFiles = 0;
    qint64 textFields = 0;
    bool advancedStockManagement = false;
    std::optional<QString> isbn;
    std::optional<QString> supplierReference;
    qint64 minimalQuantity = 1;

    struct Changements {
        std::optional<qint64> idProduit;
        std::optional<QString> nom;
        std::optional<QString> descriptionCourte;
        std::optional<QString> description;
        std::optional<double> prixAchat;
        std::optional<double> prix;
        std::optional<double> prixTtc;
        std::optional<double> poids;
        std::optional<double> largeur;
        std::optional<double> hauteur;
        std::optional<double> profondeur;
        std::optional<qint64> stock;
        std::optional<QString> reference;
        std::optional<QString> ean13;
        std::optional<QString> upc;
        std::optional<bool> active;
        std::optional<bool> disponibleCommande;
        std::optional<bool> visibleCatalogue;
        std::optional<bool> enLigne;
        std::optional<bool> onSale;
        std::optional<QString> condition;
        std::optional<bool> showPrice;
        std::optional<QString> visibility;
        std::optional<DateHeure> dateCreation;
        std::optional<DateHeure> dateModification;
        std::optional<DateHeure> dateDisponibilite;
        std::optional<qint64> idMarque;
        std::optional<QString> nomMarque;
        std::optional<qint64> idFournisseur;
        std::optional<QString> nomFournisseur;
        std::optional<qint64> idTaxRulesGroup;
        std::optional<qint64> idCategorieDefaut;
        std::optional<QString> nomCategorieDefaut;
        std::optional<QList<qint64>> idCategories;
        std::optional<QList<QString>> nomsCategories;
        std::optional<QList<AttributProduit>> attributs;
        std::optional<QList<CaracteristiqueProduit>> caracteristiques;
        std::optional<QString> idImagePrincipale;
        std::optional<QList<QString>> idsImages;
        std::optional<QList<ProduitLangue>> langues;
        std::optional<QList<DeclinaisonProduit>> declinaisons;
        std::optional<QList<qint64>> shopIds;
        std::optional<double> ecotax;
        std::optional<QString> unity;
        std::optional<double> unitPriceRatio;
        std::optional<double> additionalShippingCost;
        std::optional<qint64> lowStockThreshold;
        std::optional<bool> lowStockAlert;
        std::optional<QString> location;
        std::optional<qint64> outOfStock;
        std::optional<bool> isVirtual;
        std::optional<qint64> customizable;
        std::optional<qint64> uploadableFiles;
        std::optional<qint64> textFields;
        std::optional<bool> advancedStockManagement;
        std::optional<QString> isbn;
        std::optional<QString> supplierReference;
        std::optional<qint64> minimalQuantity;
    };
    Produit copyWith(const Changements& c) const;

    // Texts in a language: the first record of that language, then the first of language 1,
    // then the product's own text ("" for the texts the product does not carry itself).
    // The name and the rewritten URL skip an empty text; the other texts take it as it is.
    QString lireNom(qint64 idLangue) const;
    QString lireDescriptionCourte(qint64 idLangue) const;
    QString lireDescription(qint64 idLangue) const;
    QString lireUrlReecrite(qint64 idLangue) const;
    QString lireMetaTitre(qint64 idLangue) const;
    QString lireMetaDescription(qint64 idLangue) const;
    QString lireMetaMotsCles(qint64 idLangue) const;
    QString lireTexteDisponible(qint64 idLangue) const;
    QString lireTexteIndisponible(qint64 idLangue) const;
    QString lireDelaiLivraisonStock(qint64 idLangue) const;
    QString lireDelaiLivraisonRupture(qint64 idLangue) const;

    // The shop holds the visibility; the catalogue flag follows from it: "search" and "none"
    // keep a product out of the catalogue, any other value shows it there.
    static bool visibleDansCatalogue(const QString& visibility);
    // The visibility to write for a product the shop does not hold yet: the one given, else
    // "both" or "none" after the catalogue flag.
    static QString visibiliteOuDrapeau(const std::optional<QString>& visibility, bool visibleCatalogue);

    // "Taille: S, Couleur: Rouge / Taille: M, Couleur: Rouge"; without combinations, the
    // product's own attribute values.
    QString formaterAttributsPourAffichage() const;

    // "Produit(id: 7, nom: Mug, prix: 20.0€, stock: 3, active: true)"
    QString toString() const;

    friend bool operator==(const Produit&, const Produit&) = default;
};

size_t qHash(const Produit& valeur, size_t graine = 0) noexcept;
