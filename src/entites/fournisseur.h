#pragma once
// A supplier of the shop with its texts per language, its postal addresses (the first one is
// its main address) and its shops.
#include "entites/adresse.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>
#include <optional>

struct FournisseurLangue {
    qint64 idFournisseur = 0;
    qint64 idLangue = 1;
    std::optional<QString> description;
    std::optional<QString> metaTitre;
    std::optional<QString> metaMotsCles;
    std::optional<QString> metaDescription;

    struct Changements {
        std::optional<qint64> idFournisseur;
        std::optional<qint64> idLangue;
        std::optional<QString> description;
        std::optional<QString> metaTitre;
        std::optional<QString> metaMotsCles;
        std::optional<QString> metaDescription;
    };
    FournisseurLangue copyWith(const Changements& c) const;

    // A row of ps_supplier_lang; a missing language is language 1.
    static FournisseurLangue depuisMap(const Ligne& ligne);

    // "FournisseurLangue(idFournisseur: 2, idLangue: 1, description: null)"
    QString toString() const;

    friend bool operator==(const FournisseurLangue&, const FournisseurLangue&) = default;
};

size_t qHash(const FournisseurLangue& valeur, size_t graine = 0) noexcept;

struct Fournisseur {
    qint64 idFournisseur = 0;
    QString nom;
    std::optional<QString> description;   // in the language it was read in
    bool active = false;
    DateHeure dateCreation;
    std::optional<DateHeure> dateModification;
    QList<FournisseurLangue> langues;
    QList<Adresse> adresses;
    QList<qint64> shopIds;

    struct Changements {
        std::optional<qint64> idFournisseur;
        std::optional<QString> nom;
        std::optional<QString> description;
        std::optional<bool> active;
        std::optional<DateHeure> dateCreation;
        std::optional<DateHeure> dateModification;
        std::optional<QList<FournisseurLangue>> langues;
        std::optional<QList<Adresse>> adresses;
        std::optional<QList<qint64>> shopIds;
    };
    Fournisseur copyWith(const Changements& c) const;

    // A row of ps_supplier; translations, addresses and shops come out empty.
    static Fournisseur depuisMap(const Ligne& ligne);
    // id_supplier, name, active, date_add, date_upd.
    Ligne versMap() const;

    // As for brands: the record of the language, else the first record, else "".
    QString lireDescription(qint64 idLangue) const;
    QString lireMetaTitre(qint64 idLangue) const;
    QString lireMetaMotsCles(qint64 idLangue) const;
    QString lireMetaDescription(qint64 idLangue) const;

    // The main address (the first one) and its fields; nothing without address.
    std::optional<Adresse> lireAdressePrincipale() const;
    std::optional<QString> adresse() const;
    std::optional<QString> codePostal() const;
    std::optional<QString> ville() const;
    std::optional<QString> telephone() const;
    std::optional<qint64> idPays() const;

    // "Fournisseur(id: 4, nom: Dupont, active: true, 2 adresse(s))"
    QString toString() const;

    friend bool operator==(const Fournisseur&, const Fournisseur&) = default;
};

size_t qHash(const Fournisseur& valeur, size_t graine = 0) noexcept;
