#pragma once
// A product's combination and the small records attached to products and combinations:
// attribute values (carrying their group's names, so they show without a look-up) and
// feature values.
#include "plateforme/date_heure.h"

#include <QList>
#include <QString>
#include <optional>

struct AttributProduit {
    qint64 idAttribut = 0;
    qint64 idGroupeAttribut = 0;   // 0 when the group was not found
    QString nomGroupeAttribut;
    QString nomPublicGroupe;
    QString nomAttribut;
    std::optional<QString> couleur;

    // "Taille: M": the public group name, else the group name, then the value.
    QString toString() const;

    friend bool operator==(const AttributProduit&, const AttributProduit&) = default;
};

size_t qHash(const AttributProduit& valeur, size_t graine = 0) noexcept;

struct CaracteristiqueProduit {
    qint64 idFeature = 0;
    QString nomFeature;
    qint64 idValeurFeature = 0;    // 0: a custom text not created in the shop yet
    QString valeurFeature;

    // "Matière: Coton"
    QString toString() const;

    friend bool operator==(const CaracteristiqueProduit&, const CaracteristiqueProduit&) = default;
};

size_t qHash(const CaracteristiqueProduit& valeur, size_t graine = 0) noexcept;

// The labels of attribute values joined by ", ".
QString joindreLibelles(const QList<AttributProduit>& attributs);

struct DeclinaisonProduit {
    qint64 idDeclinaison = 0;
    qint64 idProduit = 0;
    QString reference;
    QString ean13;
    QString upc;
    QString isbn;
    QString mpn;
    double prixAjout = 0.0;
    double prixAchat = 0.0;
    double poids = 0.0;
    double ecotax = 0.0;
    double impactPrixUnitaire = 0.0;
    bool estParDefaut = false;
    qint64 stock = 0;
    QString referenceFournisseur;
    QString emplacement;
    qint64 quantiteMinimale = 1;
    qint64 seuilStockBas = 0;
    bool alerteStockBas = false;
    std::optional<DateHeure> dateDisponibilite;
    QList<AttributProduit> attributs;
    QList<QString> idsImages;

    struct Changements {
        std::optional<qint64> idDeclinaison;
        std::optional<qint64> idProduit;
        std::optional<QString> reference;
        std::optional<QString> ean13;
        std::optional<QString> upc;
        std::optional<QString> isbn;
        std::optional<QString> mpn;
        std::optional<double> prixAjout;
        std::optional<double> prixAchat;
        std::optional<double> poids;
        std::optional<double> ecotax;
        std::optional<double> impactPrixUnitaire;
        std::optional<bool> estParDefaut;
        std::optional<qint64> stock;
        std::optional<QString> referenceFournisseur;
        std::optional<QString> emplacement;
        std::optional<qint64> quantiteMinimale;
        std::optional<qint64> seuilStockBas;
        std::optional<bool> alerteStockBas;
        std::optional<DateHeure> dateDisponibilite;
        std::optional<QList<AttributProduit>> attributs;
        std::optional<QList<QString>> idsImages;
    };
    DeclinaisonProduit copyWith(const Changements& c) const;

    // "(Taille: M, Colour: Rouge)", or "" for a combination without attribute values.
    QString toString() const;

    friend bool operator==(const DeclinaisonProduit&, const DeclinaisonProduit&) = default;
};

size_t qHash(const DeclinaisonProduit& valeur, size_t graine = 0) noexcept;
