#pragma once
// The states of the settings state holder, compared by value so that a reload bringing the
// same lists publishes nothing.
#include "entites/adresse.h"
#include "entites/boutique.h"
#include "entites/groupe_taxes.h"
#include "entites/langue.h"
#include "entites/pays.h"
#include "entites/type_image.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <variant>

using MeilleursTypesParEntite = QMap<QString, std::optional<QString>>;

struct ConfigurationInitial {
    friend bool operator==(const ConfigurationInitial&, const ConfigurationInitial&) = default;
};

// A full load is running.
struct ConfigurationChargement {
    friend bool operator==(const ConfigurationChargement&, const ConfigurationChargement&) = default;
};

struct ConfigurationChargee {
    QList<Langue> langues;
    QList<TypeImage> typesImages;
    QList<Adresse> adresses;
    QList<Pays> pays;
    QList<GroupeTaxes> groupesTaxes;
    QList<Boutique> shops;
    // The best image type's name per entity kind ("categories", "produits", "marques", "fournisseurs").
    MeilleursTypesParEntite meilleursTypesParEntite;
    // Set by the full load only; every later state carries it over.
    std::optional<int> meilleurGroupeTaxeProduits;
    QList<Langue> languesFiltrees;
    QList<TypeImage> typesImagesFiltrees;
    // Set by the full load only, like the default tax group.
    QList<GroupeTaxes> groupesTaxesFiltrees;
    QMap<QString, std::optional<QString>> filtresLangues;
    QVariantMap filtresTypesImages;

    // Each given field replaces the current one.
    struct Changements {
        std::optional<QList<Langue>> langues{};
        std::optional<QList<TypeImage>> typesImages{};
        std::optional<QList<Adresse>> adresses{};
        std::optional<QList<Pays>> pays{};
        std::optional<QList<GroupeTaxes>> groupesTaxes{};
        std::optional<QList<Boutique>> shops{};
        std::optional<MeilleursTypesParEntite> meilleursTypesParEntite{};
        std::optional<std::optional<int>> meilleurGroupeTaxeProduits{};
        std::optional<QList<Langue>> languesFiltrees{};
        std::optional<QList<TypeImage>> typesImagesFiltrees{};
        std::optional<QList<GroupeTaxes>> groupesTaxesFiltrees{};
        std::optional<QMap<QString, std::optional<QString>>> filtresLangues{};
        std::optional<QVariantMap> filtresTypesImages{};
    };
    ConfigurationChargee copyWith(Changements c) const;

    friend bool operator==(const ConfigurationChargee&, const ConfigurationChargee&) = default;
};

struct ConfigurationErreur {
    QString message;
    std::optional<QString> details;
    friend bool operator==(const ConfigurationErreur&, const ConfigurationErreur&) = default;
};

using ConfigurationState = std::variant<ConfigurationInitial, ConfigurationChargement, ConfigurationChargee, ConfigurationErreur>;
