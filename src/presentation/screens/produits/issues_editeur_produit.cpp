/*
 * Turns the map the product editor returns into what the page has to send. A creation gives one
 * event holding every value, while an edit gives a list of field changes, plus a category change
 * and a shop list worked out by separate calls. Most keys go through present first, so an edit
 * that leaves a key out yields no change for it rather than a zero or an empty text. The changes
 * are plain maps built by changement, and anciennesValeursDe later pairs two such lists by field
 * and language to swap in the old values.
 */
#include "presentation/screens/produits/issues_editeur_produit.h"

#include "entites/produit.h"
#include "presentation/widgets/helper_dialog.h"

#include <cmath>

namespace {

bool present(const QVariantMap& resultat, const QString& cle)
{
    return resultat.contains(cle) && !resultat.value(cle).isNull();
}

// The three keys are a contract with anciennesValeursDe, which matches on "champ" and replaces
// "ancienne". A null QVariant as the old value stands for a field the product had no value in.
QVariantMap changement(const QString& champ, const QVariant& ancienne, const QVariant& nouvelle)
{
    return {{QStringLiteral("champ"), champ}, {QStringLiteral("ancienne"), ancienne}, {QStringLiteral("nouvelle"), nouvelle}};
}

} // namespace

bool IssuesEditeurProduit::listesEgales(const QList<qint64>& a, const QList<qint64>& b)
{
    if (a.size() != b.size())
        return false;
    for (const qint64 id : a)
        if (!b.contains(id))
            return false;
    // The second pass is needed when an id is repeated: [1, 1, 2] against [1, 2, 3] has equal
    // sizes and passes the first loop, and only here is 3 found missing.
    for (const qint64 id : b)
        if (!a.contains(id))
            return false;
    return true;
}

std::optional<AjouterProduit> IssuesEditeurProduit::construireAjout(const QVariantMap& r)
{
    // The default category is the one key whose absence stops the creation. A missing name or
    // price does not: the QVariant conversions below turn it into an empty text or 0.
    if (!present(r, QStringLiteral("categorie_defaut")))
        return std::nullopt;
    const qint64 defaut = r.value(QStringLiteral("categorie_defaut")).toLongLong();
    QList<ProduitLangue> traductions;
    // A missing "traductions" key converts to an empty list, so the loop is simply skipped.
    for (const QVariant& entree : r.value(QStringLiteral("traductions")).toList()) {
        const QVariantMap t = entree.toMap();
        ProduitLangue l;
        l.idLangue = t.value(QStringLiteral("id_langue")).toLongLong();
        l.nom = t.value(QStringLiteral("nom")).toString();
        l.descriptionCourte = t.value(QStringLiteral("description_courte")).toString();
        l.description = t.value(QStringLiteral("description")).toString();
        l.metaTitre = t.value(QStringLiteral("meta_titre")).toString();
        l.metaDescription = t.value(QStringLiteral("meta_description")).toString();
        l.metaMotsCles = t.value(QStringLiteral("meta_mots_cles")).toString();
        l.texteDisponible = t.value(QStringLiteral("texte_disponible")).toString();
        traductions.append(l);
    }
    // Without a category list the product goes into its default category alone. A list that is
    // given is taken as it stands, and the default is not added to it.
    QList<qint64> categories = present(r, QStringLiteral("categories_ids")) ? HelperDialog::lireIds(r.value(QStringLiteral("categories_ids")))
                                                                             : QList<qint64>{defaut};
    // Keeps "not given" apart from "given but empty": an absent key yields nullopt, an empty text
    // yields an optional holding "".
    const auto texte = [&r](const char* cle) -> std::optional<QString> {
        return present(r, QLatin1String(cle)) ? std::optional<QString>(r.value(QLatin1String(cle)).toString()) : std::nullopt;
    };
    const auto booleen = [&r](const char* cle, bool parDefaut) {
        return present(r, QLatin1String(cle)) ? r.value(QLatin1String(cle)).toBool() : parDefaut;
    };
    NouveauProduit n;
    n.nom = r.value(QStringLiteral("nom")).toString();
    n.reference = texte("reference");
    n.ean13 = texte("ean13");
    n.upc = texte("upc");
    n.prixAchat = r.value(QStringLiteral("prix_achat")).toDouble();
    n.prix = r.value(QStringLiteral("prix")).toDouble();
    n.poids = r.value(QStringLiteral("poids")).toDouble();
    n.stock = r.value(QStringLiteral("stock")).toLongLong();
    n.active = booleen("active", true);
    n.disponibleCommande = booleen("disponible_commande", true);
    n.visibleCatalogue = booleen("visible_catalogue", true);
    // This default is false, unlike the three flags above, because the same field is sent as
    // "online_only" on an edit: an absent key must not restrict the product.
    n.enLigne = booleen("en_ligne", false);
    n.idCategorieDefaut = defaut;
    n.idsCategories = categories;
    // An empty list is not assigned, so langues keeps the value NouveauProduit gives it. The shops
    // and the tax group below follow the same rule.
    if (!traductions.isEmpty())
        n.langues = traductions;
    if (present(r, QStringLiteral("boutiques_ids")))
        n.shopIds = HelperDialog::lireIds(r.value(QStringLiteral("boutiques_ids")));
    if (present(r, QStringLiteral("id_tax_rules_group")))
        n.idTaxRulesGroup = r.value(QStringLiteral("id_tax_rules_group")).toLongLong();
    const QString chemin = r.value(QStringLiteral("chemin_image")).toString();
    // A missing path and an empty one both read as "" and both become nullopt.
    return AjouterProduit{.valeurs = n, .cheminImage = chemin.isEmpty() ? std::nullopt : std::optional<QString>(chemin)};
}

QList<QVariantMap> IssuesEditeurProduit::construireModifications(const Produit& p, const QVariantMap& r)
{
    QList<QVariantMap> changements;
    // The comparison is exact, with no tolerance, and a NaN on either side counts as a change even
    // when both are NaN. A price going from 10.0 to 10.01 gives a change, and 10.0 to 10.0 gives
    // none.
    const auto nombre = [&](const char* cle, const QString& champ, double actuel) {
        if (!present(r, QLatin1String(cle)))
            return;
        const double nouveau = r.value(QLatin1String(cle)).toDouble();
        if (std::isnan(nouveau) || std::isnan(actuel) || nouveau != actuel)
            changements.append(changement(champ, actuel, nouveau));
    };
    // The comparison takes a missing stored text as "", but the change recorded keeps its old
    // value null, so the two cases remain distinct for whoever reads it.
    const auto texte = [&](const char* cle, const QString& champ, const std::optional<QString>& actuel) {
        if (!present(r, QLatin1String(cle)))
            return;
        const QString nouveau = r.value(QLatin1String(cle)).toString();
        // A field the shop leaves empty reads as "", as the editor returns it.
        if (nouveau != actuel.value_or(QString()))
            changements.append(changement(champ, actuel ? QVariant(*actuel) : QVariant(), nouveau));
    };
    const auto booleen = [&](const char* cle, const QString& champ, bool actuel) {
        if (present(r, QLatin1String(cle)) && r.value(QLatin1String(cle)).toBool() != actuel)
            changements.append(changement(champ, actuel, r.value(QLatin1String(cle)).toBool()));
    };

    // A product without a group differs from every group, 0 included: choosing 0 for it records a
    // change from null to 0.
    if (present(r, QStringLiteral("id_tax_rules_group"))) {
        const qint64 groupe = r.value(QStringLiteral("id_tax_rules_group")).toLongLong();
        if (!p.idTaxRulesGroup || *p.idTaxRulesGroup != groupe)
            changements.append(changement(QStringLiteral("id_tax_rules_group"),
                                          p.idTaxRulesGroup ? QVariant(*p.idTaxRulesGroup) : QVariant(), groupe));
    }
    // The calls from here on set the order of the returned list. The first argument is the
    // editor's key and the second the name the change carries, and the two often differ.
    nombre("prix", QStringLiteral("prix"), p.prix);
    nombre("prix_achat", QStringLiteral("prixAchat"), p.prixAchat);
    texte("reference", QStringLiteral("reference"), p.reference);
    texte("ean13", QStringLiteral("ean13"), p.ean13);
    texte("upc", QStringLiteral("upc"), p.upc);
    nombre("poids", QStringLiteral("poids"), p.poids);
    // Compared as 64-bit integers rather than through nombre, which would take the count through a
    // double.
    if (present(r, QStringLiteral("stock")) && r.value(QStringLiteral("stock")).toLongLong() != p.stock)
        changements.append(changement(QStringLiteral("quantity"), p.stock, r.value(QStringLiteral("stock")).toLongLong()));
    booleen("active", QStringLiteral("active"), p.active);
    booleen("disponible_commande", QStringLiteral("available_for_order"), p.disponibleCommande);
    booleen("en_ligne", QStringLiteral("online_only"), p.enLigne);
    // The tick is what gets compared, but the visibility text is what gets sent. A product whose
    // text is neither "both" nor "none" therefore keeps it as long as the tick is left alone.
    if (present(r, QStringLiteral("visible_catalogue"))) {
        const bool visible = r.value(QStringLiteral("visible_catalogue")).toBool();
        if (visible != p.visibleCatalogue)
            changements.append(changement(QStringLiteral("visibility"), p.visibility,
                                          visible ? QStringLiteral("both") : QStringLiteral("none")));
    }

    // Ties the name a change carries to the key in a translation entry and to the member holding
    // the stored text, so one loop can treat all the texts alike. A new text needs only a row in
    // the table.
    struct Texte {
        const char* champ;
        const char* cle;
        QString ProduitLangue::*membre;
    };
    static const Texte textes[] = {
        {"name", "nom", &ProduitLangue::nom},
        {"description_short", "description_courte", &ProduitLangue::descriptionCourte},
        {"description", "description", &ProduitLangue::description},
        {"link_rewrite", "url_reecrite", &ProduitLangue::urlReecrite},
        {"meta_title", "meta_titre", &ProduitLangue::metaTitre},
        {"meta_keywords", "meta_mots_cles", &ProduitLangue::metaMotsCles},
        {"meta_description", "meta_description", &ProduitLangue::metaDescription},
        {"texteDisponible", "texte_disponible", &ProduitLangue::texteDisponible},
    };
    for (const QVariant& entree : r.value(QStringLiteral("traductions")).toList()) {
        const QVariantMap t = entree.toMap();
        const qint64 idLangue = t.value(QStringLiteral("id_langue")).toLongLong();
        // Stays null when the product has no texts in this language, which selects the stricter
        // test below.
        const ProduitLangue* actuelle = nullptr;
        for (const ProduitLangue& l : p.langues)
            if (l.idLangue == idLangue) {
                actuelle = &l;
                break;
            }
        for (const Texte& champ : textes) {
            const QString nouveau = t.value(QLatin1String(champ.cle)).toString();
            // For a stored language any difference counts, and emptying a text is one. A key
            // missing from the entry reads as empty too, so an entry has to carry every text of
            // the table or the stored one is sent as blanked.
            const bool change = actuelle ? nouveau != actuelle->*champ.membre : !nouveau.isEmpty();
            if (!change)
                continue;
            QVariantMap c = changement(QLatin1String(champ.champ), actuelle ? actuelle->*champ.membre : QString(), nouveau);
            // Only the texts carry a language. Without it, the "name" changes of two languages
            // could not be told apart.
            c.insert(QStringLiteral("idLangue"), idLangue);
            changements.append(c);
        }
    }
    return changements;
}

QList<QVariantMap> IssuesEditeurProduit::anciennesValeursDe(const QList<QVariantMap>& changements,
                                                            const QList<QVariantMap>& depuisStocke)
{
    // The product's own fields have no "idLangue", so both sides read an invalid QVariant, which
    // compare equal, and the match rests on the field name alone.
    const auto meme = [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("champ")) == b.value(QStringLiteral("champ"))
               && a.value(QStringLiteral("idLangue")) == b.value(QStringLiteral("idLangue"));
    };
    QList<QVariantMap> resultat;
    for (const QVariantMap& c : changements) {
        for (const QVariantMap& s : depuisStocke) {
            if (!meme(c, s))
                continue;
            // The new value and the order come from `changements`; only the old value is taken
            // from the other list. A change with no match there is never appended.
            QVariantMap retenu = c;
            retenu.insert(QStringLiteral("ancienne"), s.value(QStringLiteral("ancienne")));
            resultat.append(retenu);
            break;
        }
    }
    return resultat;
}

std::optional<IssuesEditeurProduit::ChangementCategories> IssuesEditeurProduit::changementCategories(const Produit& p,
                                                                                                      const QVariantMap& r)
{
    // Both keys are required because the change always carries both parts, even when only one of
    // them differs.
    if (!present(r, QStringLiteral("categories_ids")) || !present(r, QStringLiteral("categorie_defaut")))
        return std::nullopt;
    const QList<qint64> ids = HelperDialog::lireIds(r.value(QStringLiteral("categories_ids")));
    const qint64 defaut = r.value(QStringLiteral("categorie_defaut")).toLongLong();
    if (listesEgales(p.idCategories, ids) && p.idCategorieDefaut == defaut)
        return std::nullopt;
    return ChangementCategories{ids, defaut};
}

std::optional<QList<qint64>> IssuesEditeurProduit::changementBoutiques(const Produit& p, const QVariantMap& r)
{
    if (!present(r, QStringLiteral("boutiques_ids")))
        return std::nullopt;
    const QList<qint64> ids = HelperDialog::lireIds(r.value(QStringLiteral("boutiques_ids")));
    // An empty list is a value of its own here: if the product has shops, it is returned as an
    // empty list and not as none.
    if (listesEgales(ids, p.shopIds))
        return std::nullopt;
    return ids;
}
