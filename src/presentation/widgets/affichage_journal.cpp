/*
 * Turns raw journal field names and values into text for the user. A field name is first looked up
 * in a fixed table that leads to a translation key; a name the table does not hold is split into
 * words instead. Names carrying the combination prefix can reuse the label of the plain field,
 * wrapped in a translated phrase. Values change only when they are plain decimals, and every other
 * value comes back as it was. The functions keep no state apart from the table, which is built
 * once.
 */
#include "presentation/widgets/affichage_journal.h"

#include "plateforme/traductions.h"

#include <QHash>
#include <QLocale>

namespace {

// Plays two parts: some table entries contain it as part of the full name, and for other names it
// is cut off before a second lookup.
const QString prefixeDeclinaison = QStringLiteral("declinaison_");

// The label key of each field name the application journals, in any of its spellings.
const QHash<QString, QString>& clesLibellesChamps()
{
    // Built at the first call and kept until the program ends, so the reference returned below
    // stays valid. The table holds translation keys, not translated texts, so a change of language
    // needs no rebuild.
    static const QHash<QString, QString> cles = [] {
        const QList<std::pair<QStringList, QString>> groupes{
            {{"name", "nom"}, "rollback.champ.nom"},
            {{"active", "actif"}, "commun.actif"},
            {{"description"}, "commun.colonnes.description"},
            {{"short_description", "description_short", "descriptionCourte"}, "commun.colonnes.description_courte"},
            {{"meta_title", "metaTitre"}, "commun.colonnes.meta_titre"},
            {{"meta_keywords", "metaMotsCles"}, "commun.colonnes.meta_mots_cles"},
            {{"meta_description", "metaDescription"}, "commun.colonnes.meta_description"},
            {{"ville", "city"}, "commun.colonnes.ville"},
            {{"adresse", "address1"}, "commun.adresse"},
            {{"codePostal", "postcode"}, "commun.colonnes.code_postal"},
            {{"telephone", "phone"}, "commun.colonnes.telephone"},
            {{"pays", "id_country"}, "commun.colonnes.pays"},
            {{"reference"}, "commun.colonnes.reference"},
            {{"prix", "price", "prixAjout"}, "commun.colonnes.prix"},
            {{"quantite", "quantity", "stock"}, "rollback.champ.quantite"},
            {{"ean13"}, "commun.label_ean13"},
            {{"upc"}, "commun.label_upc"},
            {{"isbn"}, "commun.label_isbn"},
            {{"poids", "weight"}, "commun.colonnes.poids"},
            {{"link_rewrite", "urlReecrite"}, "rollback.champ.url_rewrite"},
            {{"public_name", "nomPublic"}, "commun.colonnes.nom_public"},
            {{"position"}, "commun.colonnes.position"},
            {{"color", "couleur"}, "commun.colonnes.couleur"},
            {{"declinaison_reference"}, "rollback.champ.declinaison_reference"},
            {{"declinaison_dateDisponibilite"}, "rollback.champ.declinaison_date_dispo"},
            {{"declinaison_quantite", "declinaison_stock"}, "rollback.champ.declinaison_quantite"},
            {{"declinaison_prix"}, "rollback.champ.declinaison_prix"},
            {{"declinaison_ean13"}, "rollback.champ.declinaison_ean13"},
            {{"declinaison_upc"}, "rollback.champ.declinaison_upc"},
            {{"declinaison_isbn"}, "rollback.champ.declinaison_isbn"},
            {{"declinaison_poids"}, "rollback.champ.declinaison_poids"},
            {{"available_date", "dateDisponibilite"}, "rollback.champ.date_disponibilite"},
            {{"wholesale_price", "prixAchat"}, "rollback.champ.prix_achat"},
            {{"minimal_quantity", "minimalQuantity", "quantiteMinimale"}, "rollback.champ.quantite_minimale"},
            {{"supplier_reference", "supplierReference", "referenceFournisseur"}, "rollback.champ.reference_fournisseur"},
            {{"location", "emplacement"}, "rollback.champ.emplacement"},
            {{"low_stock_threshold", "lowStockThreshold", "seuilStockBas"}, "rollback.champ.seuil_stock_bas"},
            {{"low_stock_alert", "lowStockAlert", "alerteStockBas"}, "rollback.champ.alerte_stock_bas"},
            {{"ecotax"}, "rollback.champ.ecotaxe"},
            {{"mpn"}, "rollback.champ.mpn"},
            {{"unit_price_impact", "impactPrixUnitaire"}, "rollback.champ.impact_prix_unitaire"},
            {{"default_on", "estParDefaut"}, "rollback.champ.par_defaut"},
            {{"id_category_default"}, "rollback.champ.categorie_defaut"},
            {{"categories", "categorie"}, "commun.categories"},
            {{"id_manufacturer", "marque"}, "commun.colonnes.marque"},
            {{"id_supplier", "fournisseur"}, "commun.colonnes.fournisseur"},
            {{"id_tax_rules_group"}, "rollback.champ.groupe_taxes"},
            {{"on_sale"}, "rollback.champ.en_solde"},
            {{"condition"}, "rollback.champ.etat"},
            {{"show_price"}, "rollback.champ.afficher_prix"},
            {{"available_for_order"}, "rollback.champ.disponible_commande"},
            {{"visibility", "visibleCatalogue"}, "rollback.champ.visibilite"},
            {{"online_only"}, "rollback.champ.en_ligne_uniquement"},
            {{"width", "largeur"}, "commun.colonnes.largeur"},
            {{"height", "hauteur"}, "commun.colonnes.hauteur"},
            {{"depth", "profondeur"}, "rollback.champ.profondeur"},
            {{"unity"}, "rollback.champ.unite"},
            {{"additional_shipping_cost", "additionalShippingCost"}, "rollback.champ.frais_port_supplementaires"},
            {{"is_virtual", "isVirtual"}, "rollback.champ.produit_virtuel"},
            {{"advanced_stock_management", "advancedStockManagement"}, "rollback.champ.gestion_stock_avancee"},
            {{"available_now", "texteDisponible"}, "rollback.champ.texte_disponible"},
            {{"available_later", "texteIndisponible"}, "rollback.champ.texte_indisponible"},
            {{"delivery_in_stock", "delaiLivraisonStock"}, "rollback.champ.delai_livraison_stock"},
            {{"delivery_out_stock", "delaiLivraisonRupture"}, "rollback.champ.delai_livraison_rupture"},
            {{"shopIds"}, "commun.colonnes.boutiques"},
            {{"attributs"}, "commun.colonnes.attributs"},
            {{"caracteristiques"}, "commun.colonnes.caracteristiques"},
            {{"parent", "id_parent"}, "rollback.champ.parent"},
            {{"group_type"}, "rollback.champ.type_groupe"},
            {{"is_color_group"}, "rollback.champ.groupe_couleur"},
            {{"value"}, "rollback.champ.valeur"},
            {{"custom"}, "rollback.champ.personnalise"},
        };
        QHash<QString, QString> table;
        // Flattens the groups so that each spelling leads straight to its key. A spelling listed
        // in two groups would silently keep the key of the later one, because insert replaces the
        // earlier value.
        for (const auto& [noms, cle] : groupes)
            for (const QString& nom : noms)
                table.insert(nom, cle);
        return table;
    }();
    return cles;
}

// "quantiteMinimale" → "quantite minimale", "wholesale_price" → "wholesale price".
QString separerMots(const QString& nom)
{
    // Only unaccented Latin letters count as word boundaries, so an accented letter or a digit
    // never causes a split.
    auto minuscule = [](QChar c) { return c >= u'a' && c <= u'z'; };
    auto majuscule = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    QString resultat;
    // The spare room is for the spaces added at capitals; a name that needs more simply makes the
    // string grow.
    resultat.reserve(nom.size() + 8);
    for (qsizetype i = 0; i < nom.size(); ++i) {
        const QChar c = nom.at(i);
        // A split needs a lower-case letter just before the capital, so a leading capital, or one
        // after a digit, an underscore or another capital, is copied as it is. The test on i comes
        // before the look at the previous character, which does not exist for the first one.
        if (majuscule(c) && i > 0 && minuscule(nom.at(i - 1))) {
            resultat += u' ';
            resultat += c.toLower();
        } else {
            resultat += c == u'_' ? QChar(u' ') : c;
        }
    }
    return resultat;
}

QString majusculeInitiale(QString texte)
{
    // An empty text has no first character to read or replace.
    if (!texte.isEmpty())
        texte[0] = texte.at(0).toUpper();
    return texte;
}

// A label inside a longer one: "Quantité minimale" → "quantité minimale", "EAN-13" stays.
QString minusculeInitiale(QString texte)
{
    // The second character decides: in "Prix" it is lower case, so the result is "prix", while the
    // capital A of "EAN-13" marks an abbreviation. A one-character label is left alone.
    if (texte.size() > 1 && texte.at(1).isLower())
        texte[0] = texte.at(0).toLower();
    return texte;
}

// The place of the label within the phrase is left to the translation, so it may differ from one
// language to another.
QString avecPrefixeDeclinaison(const QString& libelle)
{
    return traduire(QStringLiteral("rollback.champ.declinaison"), {{QStringLiteral("champ"), libelle}});
}

} // namespace

QString AffichageJournal::libelleChamp(const QString& champ)
{
    const QHash<QString, QString>& cles = clesLibellesChamps();
    // The full name is tried before the prefix is cut off, so that a combination field with its
    // own entry, such as "declinaison_prix", gets that label rather than the composed one.
    if (const auto cle = cles.constFind(champ); cle != cles.constEnd())
        return traduire(*cle);
    // "declinaison_quantiteMinimale" has no entry of its own; without the prefix it finds the
    // label "Quantité minimale", which loses its capital because it now stands inside the phrase.
    // If the shorter name is unknown too, the name is spelt out below.
    if (champ.startsWith(prefixeDeclinaison)) {
        const auto cle = cles.constFind(champ.mid(prefixeDeclinaison.size()));
        if (cle != cles.constEnd())
            return avecPrefixeDeclinaison(minusculeInitiale(traduire(*cle)));
    }
    return formaterNomChamp(champ);
}

QString AffichageJournal::formaterNomChamp(const QString& champ)
{
    // The rest of the name gets no initial capital here, since it follows the words of the phrase.
    if (champ.startsWith(prefixeDeclinaison))
        return avecPrefixeDeclinaison(separerMots(champ.mid(prefixeDeclinaison.size())));
    return majusculeInitiale(separerMots(champ));
}

QString AffichageJournal::valeurLocale(const QString& valeur)
{
    // Digits, one point, digits, after an optional minus: read by hand, the journal holds
    // tens of thousands of values.
    const qsizetype debut = valeur.startsWith(u'-') ? 1 : 0;
    // One test covers several cases: no point gives -1, as with "12" or an empty value, and ".5"
    // or "-.5" has no digit before the point. The second half rejects "12.", which has none after
    // it.
    const qsizetype point = valeur.indexOf(u'.', debut);
    if (point <= debut || point == valeur.size() - 1)
        return valeur;
    // Anything but a digit around the first point, such as the second point of "1.2.3" or a
    // letter, leaves the value untouched.
    for (qsizetype i = debut; i < valeur.size(); ++i)
        if (i != point && !(valeur.at(i) >= u'0' && valeur.at(i) <= u'9'))
            return valeur;
    const QLocale locale;
    QString texte = valeur;
    // The point is replaced before the sign, because a locale's minus sign may take more than one
    // character and would then shift the position found above. "-3.75" has its point at index 2
    // and becomes "-3,75" with a decimal comma.
    texte.replace(point, 1, locale.decimalPoint());
    if (debut == 1)
        texte.replace(0, 1, locale.negativeSign());
    return texte;
}

QString AffichageJournal::boutiqueRetenue(const std::optional<QString>& libelleBoutique)
{
    // A missing label and an empty one are treated alike, so the sentence never ends with a blank
    // shop name.
    const QString boutique = libelleBoutique && !libelleBoutique->isEmpty()
                                 ? *libelleBoutique
                                 : traduire(QStringLiteral("synchronisation.boutique_precedente"));
    return traduire(QStringLiteral("synchronisation.retenue_pour_boutique"), {{QStringLiteral("boutique"), boutique}});
}
