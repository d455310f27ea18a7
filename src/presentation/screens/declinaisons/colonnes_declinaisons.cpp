/*
 * Fixed tables describe the grid's columns and the preset views, and the functions here answer by
 * looking a key up in them. A column model, a display order plus shown flags, is the one changing
 * input: construireColonnes walks its order, drops keys that are unknown or hidden, and builds one
 * grid column from each key left. The same flags are written to JSON by jsonVueDefaut;
 * lireVueDefaut turns such JSON back into a key list of the form montrerSeulement accepts.
 */
#include "presentation/screens/declinaisons/colonnes_declinaisons.h"

#include "plateforme/json_ordonne.h"
#include "plateforme/map_ordonnee.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_screen.h"

namespace {

using Genre = GenreCelluleDeclinaison;

// The two pointers are given string literals, which live as long as the program, so nothing owns
// or frees them. The column lists leave out the fixed keys because estAffichee shows those
// whatever the view says.
struct DefinitionVueDeclinaisons {
    const char* valeur;
    const char* cleLibelle;
    QStringList colonnes;
};

const QList<DefinitionVueDeclinaisons>& vuesDeclinaisons()
{
    // Built once on the first call, so the returned reference stays valid; the order of the
    // entries is the order vues() gives.
    static const QList<DefinitionVueDeclinaisons> vues{
        {"essentiel", "produits.vue_essentiel", {"reference", "ean13", "price", "final_price", "wholesale_price", "quantity"}},
        {"prix_poids", "produits.vue_prix_poids",
         {"reference", "price", "final_price", "wholesale_price", "ecotax", "unit_price_impact", "weight", "final_weight",
          "quantity"}},
        {"stock", "produits.vue_stock",
         {"reference", "ean13", "quantity", "minimal_quantity", "low_stock_threshold", "low_stock_alert",
          "supplier_reference", "location", "available_date"}},
        {"codes_ref", "produits.vue_codes_ref",
         {"reference", "ean13", "upc", "isbn", "mpn", "supplier_reference", "quantity"}},
    };
    return vues;
}

// The member order of the stored view (not the default display order: "final_price" comes
// after the impacts there).
const QStringList& ordreStockageVue()
{
    // A column key absent from this list would never reach the stored view, even when shown,
    // because jsonVueDefaut walks this list alone. A new column has to be added here as well as in
    // definitions().
    static const QStringList ordre{
        "id_declinaison", "default_on", "attributs", "reference", "ean13", "upc", "isbn", "mpn", "price",
        "wholesale_price", "ecotax", "unit_price_impact", "final_price", "weight", "final_weight", "quantity",
        "minimal_quantity", "low_stock_threshold", "low_stock_alert", "supplier_reference", "location", "available_date"};
    return ordre;
}

} // namespace

ModeleColonnesDeclinaisons ModeleColonnesDeclinaisons::initial()
{
    ModeleColonnesDeclinaisons modele;
    modele.ordreColonnes = ColonnesDeclinaisons::ordreInitial();
    // Every key needs an entry here, since montrerSeulement changes existing flags and inserts
    // none.
    for (const QString& cle : modele.ordreColonnes)
        modele.colonnesVisibles.insert(cle, true);
    return modele;
}

bool ModeleColonnesDeclinaisons::estAffichee(const QString& cle) const
{
    // A key without a flag counts as hidden unless it is fixed.
    return ColonnesDeclinaisons::estFixe(cle) || colonnesVisibles.value(cle, false);
}

void ModeleColonnesDeclinaisons::montrerSeulement(const QStringList& colonnes)
{
    // With "price" as the only listed key, "price" and the three fixed keys become true and
    // "reference" becomes false. A listed key that has no entry in the hash is ignored.
    for (auto it = colonnesVisibles.begin(); it != colonnesVisibles.end(); ++it)
        it.value() = ColonnesDeclinaisons::estFixe(it.key()) || colonnes.contains(it.key());
}

namespace ColonnesDeclinaisons {

const QList<DefinitionColonneDeclinaison>& definitions()
{
    // The field does not identify a column: "price" and "final_price" both carry "prixAjout", and
    // "weight" and "final_weight" both carry "poids". Code that must tell them apart has to use
    // the column key.
    static const QList<DefinitionColonneDeclinaison> liste{
        {"id_declinaison", "ID", 60, false, Genre::identifiant, {}},
        {"default_on", "★", 80, false, Genre::etoile, {}},
        {"attributs", "commun.colonnes.attributs", 250, false, Genre::attributs, {}},
        {"reference", "commun.colonnes.reference", 120, true, Genre::texte, "reference"},
        {"ean13", "commun.label_ean13", 120, true, Genre::texte, "ean13"},
        {"upc", "commun.label_upc", 120, true, Genre::texte, "upc"},
        {"isbn", "commun.label_isbn", 120, true, Genre::texte, "isbn"},
        {"mpn", "produits.champs_declinaison.mpn", 120, true, Genre::texte, "mpn"},
        {"price", "produits.champs_declinaison.prix_ajout", 100, true, Genre::montant, "prixAjout"},
        {"final_price", "produits.champs_declinaison.prix_final", 100, false, Genre::montantFinal, "prixAjout"},
        {"wholesale_price", "commun.colonnes.prix_achat", 100, true, Genre::montant, "prixAchat"},
        {"ecotax", "commun.colonnes.ecotax", 100, true, Genre::montant, "ecotax"},
        {"unit_price_impact", "produits.champs_declinaison.impact_prix_unitaire", 120, true, Genre::montant,
         "impactPrixUnitaire"},
        {"weight", "produits.champs_declinaison.poids", 100, true, Genre::nombre, "poids"},
        {"final_weight", "produits.champs_declinaison.poids_total", 100, false, Genre::poidsFinal, "poids"},
        {"quantity", "commun.colonnes.stock", 100, true, Genre::nombre, "stock"},
        {"minimal_quantity", "commun.quantite_minimale", 120, true, Genre::nombre, "quantiteMinimale"},
        {"low_stock_threshold", "commun.colonnes.seuil_stock_bas", 120, true, Genre::nombre, "seuilStockBas"},
        {"low_stock_alert", "produits.champs_declinaison.alerte_stock_bas", 100, false, Genre::interrupteur,
         "alerteStockBas"},
        {"supplier_reference", "produits.champs_declinaison.reference_fournisseur", 150, true, Genre::texte,
         "referenceFournisseur"},
        {"location", "produits.champs_declinaison.emplacement", 120, true, Genre::texte, "emplacement"},
        {"available_date", "produits.champs_declinaison.date_disponibilite", 120, false, Genre::date,
         "dateDisponibilite"},
    };
    return liste;
}

const DefinitionColonneDeclinaison* definition(const QString& cle)
{
    // The pointer handed back leads into the static list, so callers may keep it but must not
    // delete it.
    for (const DefinitionColonneDeclinaison& d : definitions()) {
        if (d.cle == cle)
            return &d;
    }
    return nullptr;
}

QStringList ordreInitial()
{
    QStringList ordre;
    for (const DefinitionColonneDeclinaison& d : definitions())
        ordre.append(d.cle);
    return ordre;
}

bool estFixe(const QString& cle)
{
    return cle == QLatin1String("id_declinaison") || cle == QLatin1String("default_on") || cle == QLatin1String("attributs");
}

QString champDeCle(const QString& cle)
{
    const DefinitionColonneDeclinaison* d = definition(cle);
    return d ? d->champ : QString();
}

QString titreColonne(const QString& cle)
{
    const DefinitionColonneDeclinaison* d = definition(cle);
    if (!d)
        return cle;
    // The dot is what marks a translation key: "ID" and "★" have none and are returned unchanged,
    // while "commun.label_upc" is translated.
    return d->cleTitre.contains(QLatin1Char('.')) ? traduire(d->cleTitre) : d->cleTitre;
}

QString libelleColonne(const QString& cle)
{
    if (cle == QLatin1String("default_on"))
        return traduire(QStringLiteral("produits.champs_declinaison.defaut"));
    return titreColonne(cle);
}

Qt::Alignment alignement(const QString& cle)
{
    const DefinitionColonneDeclinaison* d = definition(cle);
    if (!d)
        return Qt::AlignLeft;
    // Each kind is listed without a default branch, so a compiler that checks enum switches can
    // point out a kind added later. The return after the switch covers a value outside the enum.
    switch (d->genre) {
    case Genre::identifiant:
    case Genre::etoile:
    case Genre::interrupteur:
    case Genre::date:
        return Qt::AlignCenter;
    case Genre::montant:
    case Genre::nombre:
    case Genre::montantFinal:
    case Genre::poidsFinal:
        return Qt::AlignRight;
    case Genre::attributs:
    case Genre::texte:
        return Qt::AlignLeft;
    }
    return Qt::AlignLeft;
}

const QStringList& vues()
{
    // Derived from the view table on the first call, so the names and their order cannot drift
    // from it.
    static const QStringList valeurs = [] {
        QStringList v;
        for (const DefinitionVueDeclinaisons& d : vuesDeclinaisons())
            v.append(QString::fromLatin1(d.valeur));
        return v;
    }();
    return valeurs;
}

QString cleLibelleVue(const QString& vue)
{
    for (const DefinitionVueDeclinaisons& d : vuesDeclinaisons()) {
        if (vue == QLatin1String(d.valeur))
            return QString::fromLatin1(d.cleLibelle);
    }
    return {};
}

QStringList colonnesDeVue(const QString& vue)
{
    for (const DefinitionVueDeclinaisons& d : vuesDeclinaisons()) {
        if (vue == QLatin1String(d.valeur))
            return d.colonnes;
    }
    return {};
}

QByteArray jsonVueDefaut(const ModeleColonnesDeclinaisons& modele)
{
    QVariantList colonnes;
    // Walking the storage order instead of ordreColonnes makes the result independent of how the
    // columns were arranged: with "quantity" displayed before "price", the list still holds
    // "price" first.
    for (const QString& cle : ordreStockageVue()) {
        if (!estFixe(cle) && modele.colonnesVisibles.value(cle, false))
            colonnes.append(cle);
    }
    const Ligne vue{{QStringLiteral("colonnes"), colonnes}};
    return ecrireJson(QVariant::fromValue(vue));
}

std::optional<QStringList> lireVueDefaut(const QByteArray& json)
{
    const QVariant lu = lireJson(json);
    if (lu.typeId() != qMetaTypeId<Ligne>())
        return std::nullopt;
    // The empty list given as default passes the type check below, so an object without "colonnes"
    // yields an empty key list, not nullopt.
    const QVariant colonnes = lu.value<Ligne>().valeur(QStringLiteral("colonnes"), QVariantList{});
    if (colonnes.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList cles;
    // One entry that is not text rejects the whole view instead of giving a partial one. Texts
    // that name no column are kept, as keys are not checked here.
    for (const QVariant& c : colonnes.toList()) {
        if (c.typeId() != QMetaType::QString)
            return std::nullopt;
        cles.append(c.toString());
    }
    return cles;
}

QList<ColonneGrille> construireColonnes(
    const ModeleColonnesDeclinaisons& modele, bool estModeApi,
    const std::function<OptionsColonne(const DefinitionColonneDeclinaison&, OptionsColonne)>& habiller)
{
    QList<ColonneGrille> colonnes;
    for (const QString& cle : modele.ordreColonnes) {
        const DefinitionColonneDeclinaison* d = definition(cle);
        // The null test comes first because the model may hold a key the table does not know; such
        // a key is skipped without an error.
        if (!d || !modele.estAffichee(cle))
            continue;
        OptionsColonne options;
        options.width = d->largeur;
        options.textAlign = alignement(cle);
        // Columns that are not edited are read-only and get no input formatters; for the others
        // the formatters depend on the key and on estModeApi.
        options.readOnly = !d->editee;
        if (d->editee)
            options.inputFormatters = HelperScreen::lireInputFormattersColonne(cle, estModeApi);
        // Calling an empty std::function would throw, hence the test. The callback receives the
        // options already filled in and its result replaces them entirely, so it must return the
        // width, alignment and read-only flag it wants kept.
        if (habiller)
            options = habiller(*d, std::move(options));
        colonnes.append(HelperScreen::construireColonne(cle, titreColonne(cle), std::move(options)));
    }
    return colonnes;
}

} // namespace ColonnesDeclinaisons
