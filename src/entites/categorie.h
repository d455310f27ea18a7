#pragma once
// A category of the catalogue with its place in the tree, its texts per language and three
// values kept only here (local image path, product count, expanded node). Dates stand in the
// rows as seconds since the epoch.
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>
#include <optional>

// The texts of one category in one language and shop (a row of `ps_category_lang`).
struct CategorieLang {
    qint64 idCategorie = 0;
    qint64 idShop = 1;
    qint64 idLangue = 0;
    QString nom;
    QString description;       // HTML
    QString urlReecrite;
    QString metaTitre;
    QString metaDescription;
    QString metaMotsCles;

    struct Changements {
        std::optional<qint64> idCategorie;
        std::optional<qint64> idShop;
        std::optional<qint64> idLangue;
        std::optional<QString> nom;
        std::optional<QString> description;
        std::optional<QString> urlReecrite;
        std::optional<QString> metaTitre;
        std::optional<QString> metaDescription;
        std::optional<QString> metaMotsCles;
    };
    CategorieLang copyWith(const Changements& c) const;

    // Ids read leniently (missing shop: 1, missing language: 0), texts "" when empty.
    static CategorieLang depuisMap(const Ligne& ligne);

    // "CategorieLang(id: 12, shop: 1, langue: 2, nom: Maison)"
    QString toString() const;

    friend bool operator==(const CategorieLang&, const CategorieLang&) = default;
};

// Language id to texts, in insertion order (the first record is the name's last resort).
using TraductionsCategorie = MapOrdonnee<qint64, CategorieLang>;

struct Categorie {
    qint64 idCategorie = 0;
    qint64 idParent = 0;
    qint64 nleft = 0;
    qint64 nright = 0;
    qint64 niveauProfondeur = 0;     // the home category has depth 1
    bool active = false;
    qint64 position = 0;
    bool estCategorieRacine = false;
    qint64 idBoutiqueDefaut = 0;
    DateHeure dateAjout;
    DateHeure dateMiseAJour;
    TraductionsCategorie traductions;
    std::optional<QString> urlImageLocale;
    qint64 nombreProduits = 0;
    bool estDeveloppee = false;
    QList<qint64> shopIds;

    struct Changements {
        std::optional<qint64> idCategorie;
        std::optional<qint64> idParent;
        std::optional<qint64> nleft;
        std::optional<qint64> nright;
        std::optional<qint64> niveauProfondeur;
        std::optional<bool> active;
        std::optional<qint64> position;
        std::optional<bool> estCategorieRacine;
        std::optional<qint64> idBoutiqueDefaut;
        std::optional<DateHeure> dateAjout;
        std::optional<DateHeure> dateMiseAJour;
        std::optional<TraductionsCategorie> traductions;
        std::optional<QString> urlImageLocale;
        std::optional<qint64> nombreProduits;
        std::optional<bool> estDeveloppee;
        std::optional<QList<qint64>> shopIds;
    };
    Categorie copyWith(const Changements& c) const;

    // A `ps_category` row and the translations already read for it. Numbers and dates are
    // read leniently (defaults 0, dates now); the shop list starts empty.
    static Categorie depuisMap(const Ligne& ligne, const TraductionsCategorie& traductions);
    // Fourteen columns, dates as whole seconds since the epoch; translations and shops live
    // in their own tables.
    Ligne versMap() const;

    // The asked language, else the first translation, else a translated fallback with the id.
    QString lireNom(qint64 idLangue) const;
    // The other texts come from the asked language only.
    QString lireDescription(qint64 idLangue) const;
    QString lireMetaTitre(qint64 idLangue) const;
    QString lireMetaDescription(qint64 idLangue) const;
    QString lireMetaMotsCles(qint64 idLangue) const;
    // The asked language, else "categorie-" and the id.
    QString lireUrlReecrite(qint64 idLangue) const;
    std::optional<CategorieLang> obtenirTraduction(qint64 idLangue) const;

    // The first category of depth 1 in the list's order.
    static std::optional<Categorie> trouverCategorieAccueil(const QList<Categorie>& categories);
    // Its id; 2 (the shop's usual home) with a warning in the debug log when there is none.
    static qint64 lireIdCategorieAccueil(const QList<Categorie>& categories);

    // "Categorie(id: 12, nom: Maison, niveau: 2, active: true)"
    QString toString() const;

    // All fields; the translations compare by their entries whatever their order, the shops
    // element by element.
    friend bool operator==(const Categorie& a, const Categorie& b);
};
