#pragma once
// What the products page makes of the product editor's result map: the creation event, and
// for an edit the ordered field changes (named as the shop names its fields), the category
// change and the shop list. No state: the page sends what these return.
//
//     if (const std::optional<AjouterProduit> ajout = IssuesEditeurProduit::construireAjout(resultat)) …
//     const QList<QVariantMap> changements = IssuesEditeurProduit::construireModifications(produit, resultat);
#include "presentation/blocs/produits_event.h"

#include <QList>
#include <QVariantMap>
#include <optional>

struct Produit;

class IssuesEditeurProduit {
public:
    IssuesEditeurProduit() = delete;

    struct ChangementCategories {
        QList<qint64> ids;
        qint64 defaut = 0;
    };

    // The creation of the result; none without a default category. The image path travels
    // with the event and comes back with the product created, so each creation uploads its own.
    static std::optional<AjouterProduit> construireAjout(const QVariantMap& resultat);
    // The changes of the edit, each {"champ", "ancienne", "nouvelle"[, "idLangue"]}: the
    // product's own fields first, then the texts language by language. A language the product
    // has no texts in sends only the texts typed, so that empty fields blank nothing.
    static QList<QVariantMap> construireModifications(const Produit& produit, const QVariantMap& resultat);
    // The changes of `changements` (told against what the editor showed) with the old values
    // of `depuisStocke` (the same result told against the stored product): a change the store
    // already holds is dropped.
    static QList<QVariantMap> anciennesValeursDe(const QList<QVariantMap>& changements,
                                                 const QList<QVariantMap>& depuisStocke);
    // None when the categories or the default are missing or unchanged (order aside).
    static std::optional<ChangementCategories> changementCategories(const Produit& produit, const QVariantMap& resultat);
    // The shops to set; none when the result has none or they are the product's (order aside).
    static std::optional<QList<qint64>> changementBoutiques(const Produit& produit, const QVariantMap& resultat);
    // Same length and each holds every element of the other.
    static bool listesEgales(const QList<qint64>& a, const QList<qint64>& b);
};
