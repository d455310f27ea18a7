#pragma once
// The states of the category state holder. The add and edit successes extend the loaded state:
// a listener asking for a loaded state (etatCategoriesCharge) sees them as such.
#include "entites/categorie.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <variant>

struct CategorieInitial {
    friend bool operator==(const CategorieInitial&, const CategorieInitial&) = default;
};

struct CategorieChargement {
    friend bool operator==(const CategorieChargement&, const CategorieChargement&) = default;
};

struct CategoriesChargees {
    // In the service's order.
    QList<Categorie> categories;
    // Those whose every ancestor of the list, up to the root category, is expanded.
    QList<Categorie> categoriesFiltrees;
    QSet<qint64> categoriesEtendues;

    // Each given collection replaces the current one.
    struct Changements {
        std::optional<QList<Categorie>> categories{};
        std::optional<QList<Categorie>> categoriesFiltrees{};
        std::optional<QSet<qint64>> categoriesEtendues{};
    };
    // Always a plain loaded state, whatever it is built from.
    CategoriesChargees copyWith(const Changements& c) const
    {
        return CategoriesChargees{c.categories.value_or(categories), c.categoriesFiltrees.value_or(categoriesFiltrees),
                                  c.categoriesEtendues.value_or(categoriesEtendues)};
    }

    friend bool operator==(const CategoriesChargees&, const CategoriesChargees&) = default;
};

struct CategorieAjouteeSucces : CategoriesChargees {
    // As the shop returned it.
    Categorie categorie;
    QString message;
    friend bool operator==(const CategorieAjouteeSucces&, const CategorieAjouteeSucces&) = default;
};

struct CategorieModifiee : CategoriesChargees {
    // As read back from the local store.
    Categorie categorie;
    friend bool operator==(const CategorieModifiee&, const CategorieModifiee&) = default;
};

struct CategoriesAvertissement {
    QString message;
    QList<Categorie> categories;
    QList<Categorie> categoriesFiltrees;
    QSet<qint64> categoriesEtendues;
    friend bool operator==(const CategoriesAvertissement&, const CategoriesAvertissement&) = default;
};

struct CategorieErreur {
    QString message;
    QString details;
    friend bool operator==(const CategorieErreur&, const CategorieErreur&) = default;
};

using CategorieState = std::variant<CategorieInitial, CategorieChargement, CategoriesChargees, CategorieAjouteeSucces,
                                    CategorieModifiee, CategoriesAvertissement, CategorieErreur>;

// The loaded part of the state when it is a loaded state (plain, add or edit success).
inline const CategoriesChargees* etatCategoriesCharge(const CategorieState& etat)
{
    if (const auto* c = std::get_if<CategoriesChargees>(&etat))
        return c;
    if (const auto* a = std::get_if<CategorieAjouteeSucces>(&etat))
        return a;
    if (const auto* m = std::get_if<CategorieModifiee>(&etat))
        return m;
    return nullptr;
}
