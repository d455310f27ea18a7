#pragma once
// The events of the category state holder.
#include "entites/categorie.h"
#include "plateforme/map_ordonnee.h"
#include "services/data_management/helper_service.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <variant>

// Reads the categories through the service (from the shop when forced); the progress goes to
// `onProgression`.
struct ChargerCategories {
    bool forcerSynchronisation = false;
    RappelProgression onProgression{};
};

// Expands a collapsed category, collapses an expanded one.
struct ToggleExpansionCategorie {
    qint64 idCategorie = 0;
    friend bool operator==(const ToggleExpansionCategorie&, const ToggleExpansionCategorie&) = default;
};

struct DevelopperToutesCategories {
    friend bool operator==(const DevelopperToutesCategories&, const DevelopperToutesCategories&) = default;
};

struct ReduireToutesCategories {
    friend bool operator==(const ReduireToutesCategories&, const ReduireToutesCategories&) = default;
};

// Language id → texts under "nom", "description", "url_reecrite", "meta_titre",
// "meta_description", "meta_mots_cles".
using TextesCategorieParLangue = MapOrdonnee<qint64, QMap<QString, QString>>;

struct AjouterCategorie {
    QString nom;
    bool active = true;
    qint64 idParent = 0;
    std::optional<TextesCategorieParLangue> traductions{};
    std::optional<QString> cheminImage{};
    bool imageModifiee = false;
    std::optional<QList<qint64>> boutiquesIds{};
    friend bool operator==(const AjouterCategorie&, const AjouterCategorie&) = default;
};

// `categorie` already carries every change.
struct ModifierCategorie {
    Categorie categorie;
    std::optional<QString> cheminImage{};
    bool imageModifiee = false;
    friend bool operator==(const ModifierCategorie&, const ModifierCategorie&) = default;
};

// Deletes the category with its descendants.
struct SupprimerCategorie {
    qint64 idCategorie = 0;
    friend bool operator==(const SupprimerCategorie&, const SupprimerCategorie&) = default;
};

using CategorieEvent = std::variant<ChargerCategories, ToggleExpansionCategorie, DevelopperToutesCategories,
                                    ReduireToutesCategories, AjouterCategorie, ModifierCategorie, SupprimerCategorie>;
