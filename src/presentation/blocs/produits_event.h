#pragma once
// The events of the product state holder.
#include "entites/declinaison_produit.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/service_produits.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class DrapeauObservable;

// Reads the products of `categories` (none, one qint64 or a QList<qint64>), from the shop
// when forced; `colonnesVisibles` says which related data the rows need.
struct ChargerProduits {
    QHash<QString, bool> colonnesVisibles;
    bool forcerSynchronisation = false;
    QVariant categories{};
    std::optional<qint64> idLangue{};
    RappelProgression onProgression{};
};

// Publishes the working list again, when a list is loaded.
struct FiltrerProduits {};

// The shop selected at this moment, for a change the holder records later; none while no
// selection is known (the journal then reads it as it records).
std::optional<BoutiqueJournal> boutiqueSelectionneeMaintenant();

// One field of one product (or of one of its combinations); the values go as text.
struct ModifierProduitParChamp {
    qint64 idProduit = 0;
    QString champ;
    std::optional<QVariant> ancienneValeur{};
    QVariant nouvelleValeur;
    std::optional<qint64> idLangue{};
    std::optional<qint64> idDeclinaison{};
    // Taken when the change is made: a shop chosen before the holder handles it changes nothing.
    std::optional<BoutiqueJournal> boutique = boutiqueSelectionneeMaintenant();
    friend bool operator==(const ModifierProduitParChamp&, const ModifierProduitParChamp&) = default;
};

struct ModifierCategoriesProduit {
    qint64 idProduit = 0;
    QList<qint64> idsCategories;
    qint64 idCategorieDefaut = 0;
    friend bool operator==(const ModifierCategoriesProduit&, const ModifierCategoriesProduit&) = default;
};

// Without a combination id, the product's own attributes.
struct ModifierAttributsProduit {
    qint64 idProduit = 0;
    QList<AttributProduit> attributs;
    std::optional<qint64> idDeclinaison{};
    friend bool operator==(const ModifierAttributsProduit&, const ModifierAttributsProduit&) = default;
};

struct ModifierCaracteristiquesProduit {
    qint64 idProduit = 0;
    QList<CaracteristiqueProduit> caracteristiques;
    std::optional<qint64> idDeclinaison{};
    friend bool operator==(const ModifierCaracteristiquesProduit&, const ModifierCaracteristiquesProduit&) = default;
};

// One new combination made of these attribute values.
struct AjouterDeclinaison {
    qint64 idProduit = 0;
    QList<AttributProduit> attributs;
    friend bool operator==(const AjouterDeclinaison&, const AjouterDeclinaison&) = default;
};

struct SupprimerDeclinaison {
    qint64 idProduit = 0;
    qint64 idDeclinaison = 0;
    friend bool operator==(const SupprimerDeclinaison&, const SupprimerDeclinaison&) = default;
};

struct DefinirDeclinaisonParDefaut {
    qint64 idProduit = 0;
    qint64 idNouvelleDeclinaisonDefaut = 0;
    std::optional<qint64> idAncienneDeclinaisonDefaut{};
    friend bool operator==(const DefinirDeclinaisonParDefaut&, const DefinirDeclinaisonParDefaut&) = default;
};

// Deleted one by one, in this order; `annulation` raised stops before the next one;
// `onProgression` gets the number deleted so far and the total.
struct SupprimerProduits {
    QList<qint64> idsProduits;
    std::shared_ptr<DrapeauObservable> annulation{};
    std::function<void(int, int)> onProgression{};
};

// The values of the add dialog; `cheminImage`, the picture the user picked, comes back in
// the success state so that the page uploads it to the product created.
struct AjouterProduit {
    NouveauProduit valeurs;
    std::optional<QString> cheminImage{};
};

// `synchroniser`: the shop's combinations are read first.
struct RafraichirProduit {
    qint64 idProduit = 0;
    bool synchroniser = false;
    friend bool operator==(const RafraichirProduit&, const RafraichirProduit&) = default;
};

// The products a run changed (a mass action), read again into the list: one state for all.
struct RafraichirProduits {
    QList<qint64> idsProduits;
    friend bool operator==(const RafraichirProduits&, const RafraichirProduits&) = default;
};

// The outcome of the edit dialog: the categories when both are given, then each change in
// order, as maps with the keys "champ", "nouvelle", "ancienne" (optional) and "idLangue".
struct ModifierProduitDepuisDialog {
    qint64 idProduit = 0;
    std::optional<QList<qint64>> idsCategories{};
    std::optional<qint64> idCategorieDefaut{};
    QList<QVariantMap> modifications;
    friend bool operator==(const ModifierProduitDepuisDialog&, const ModifierProduitDepuisDialog&) = default;
};

using ProduitsEvent =
    std::variant<ChargerProduits, FiltrerProduits, ModifierProduitParChamp, ModifierCategoriesProduit,
                 ModifierAttributsProduit, ModifierCaracteristiquesProduit, AjouterDeclinaison, SupprimerDeclinaison,
                 DefinirDeclinaisonParDefaut, SupprimerProduits, AjouterProduit, RafraichirProduit,
                 RafraichirProduits, ModifierProduitDepuisDialog>;
