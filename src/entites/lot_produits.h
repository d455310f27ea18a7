#pragma once
// A run of field changes over many products (a mass action): its items, what each item reads
// of the local store before it is changed, and the changes it makes.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// A product, or one of its combinations.
struct ElementLotProduits {
    qint64 idProduit = 0;
    std::optional<qint64> idDeclinaison;
    friend bool operator==(const ElementLotProduits&, const ElementLotProduits&) = default;
};

// The stored values of an item: the product's name in the run's language, the price and flag
// of the run's shop (else the product's own), the combination's price impact when the item
// names one its product holds.
struct ValeursStockeesProduit {
    QString nom;
    double prix = 0.0;
    bool actif = false;
    std::optional<double> impact;
};

// One journalled field change of an item.
struct ChangementLotProduits {
    QString champ;
    QString nouvelleValeur;
    std::optional<QString> ancienneValeur;
};

// An item that failed, with the reason shown to the user.
struct EchecLotProduits {
    ElementLotProduits element;
    QString raison;
};
