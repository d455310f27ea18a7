#pragma once
// The states of the product state holder. The lists travel by handle: a catalogue may hold
// 50,000 products, so states compare their lists by handle, never product by product. Every
// state carries the holder's working list itself, so the page sees the products that later
// changes replace in it (a loaded state is dated, so that each one is published).
#include "entites/produit.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

using ListeProduits = std::shared_ptr<const QList<Produit>>;

struct ProduitsInitial {
    friend bool operator==(const ProduitsInitial&, const ProduitsInitial&) = default;
};

struct ProduitsChargement {
    friend bool operator==(const ProduitsChargement&, const ProduitsChargement&) = default;
};

struct ProduitsCharges {
    ListeProduits produits;
    // Every product of `produits`, in the same order: no criterion filters them here.
    ListeProduits produitsFiltres;
    std::optional<qint64> idCategorie{};
    // Milliseconds since the epoch; tells apart two loads of the same list.
    std::optional<qint64> timestamp{};

    friend bool operator==(const ProduitsCharges& a, const ProduitsCharges& b)
    {
        // The load's time first: two loads of a catalogue tell apart without comparing it.
        return a.timestamp == b.timestamp && a.idCategorie == b.idCategorie && a.produits == b.produits
               && a.produitsFiltres == b.produitsFiltres;
    }
};

struct ProduitsErreur {
    QString message;
    QString erreur;
    friend bool operator==(const ProduitsErreur&, const ProduitsErreur&) = default;
};

// A change refused because it would remove a shop through the web service; the list as kept.
struct ProduitsAvertissement {
    QString message;
    ListeProduits produits;
    friend bool operator==(const ProduitsAvertissement& a, const ProduitsAvertissement& b)
    {
        return a.message == b.message && a.produits == b.produits;
    }
};

struct ProduitAjouteAvecSucces {
    QString message;
    // The created product as read back, else as the creation returned it.
    Produit produit;
    // The picture the add dialog picked, for the page to upload.
    std::optional<QString> cheminImage{};
    friend bool operator==(const ProduitAjouteAvecSucces&, const ProduitAjouteAvecSucces&) = default;
};

struct SuppressionProduitProgressive {
    ListeProduits produits;
    ListeProduits produitsFiltres;
    qint64 idSupprime = 0;
    friend bool operator==(const SuppressionProduitProgressive& a, const SuppressionProduitProgressive& b)
    {
        return a.produits == b.produits
               && a.produitsFiltres == b.produitsFiltres && a.idSupprime == b.idSupprime;
    }
};

// The end of a deletion, done or cancelled.
struct ProduitSupprime {
    QString message;
    friend bool operator==(const ProduitSupprime&, const ProduitSupprime&) = default;
};

using ProduitsState = std::variant<ProduitsInitial, ProduitsChargement, ProduitsCharges, ProduitsErreur,
                                   ProduitsAvertissement, ProduitAjouteAvecSucces, SuppressionProduitProgressive,
                                   ProduitSupprime>;
