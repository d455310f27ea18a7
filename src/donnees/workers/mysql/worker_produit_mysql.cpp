/*
 * Writes products, their combinations, stock, features and translations straight into the shop's
 * MySQL tables, with a few reads to support this. The usual path turns an entity into column and
 * value pairs, keeps those of the changed fields, and runs the statements as one job through
 * HelperWorkerMysql::transaction, with the free functions of produit_mysql as steps inside it.
 * Shop versions differ, so columns and tables found missing are remembered on the connection, and
 * two support flags on the worker itself. Where a change may touch no row, the row's presence is
 * checked before success is reported. Most writes also date the product and, when an indexed value
 * changed, clear its index mark.
 */
#include "donnees/workers/mysql/worker_produit_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "plateforme/date_heure.h"
#include "plateforme/traductions.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"

#include <QSet>
#include <stdexcept>
#include <utility>

namespace produit_mysql {

// Serves as the log source and, in the constructor, as the name under which the connection gives
// the set of missing columns; renaming it changes both.
const QString sourceProduitMysql = QStringLiteral("WorkerProduitMysql");

// Columns and their values, in the order they are written.
using ValeursColonnesProduit = QList<std::pair<QString, QVariant>>;

// A field name of the full update and the columns it selects ("" where a row has none).
struct ChampProduitMysql {
    // Aliases of one field: "weight" and "poids" both select the column `weight`.
    QStringList noms;
    QString colonneBase;
    QString colonneShop;
};

// Decides which columns a changed field touches in modifierProduitComplet. The values come
// separately from valeursBaseProduit and valeursShopProduit, matched by column name: a column
// named here but absent there would be accepted and then not written. Fields such as ecotax or
// on_sale live in both tables and name both columns, while price and active name only the shop's.
const QList<ChampProduitMysql>& champsProduitMysql()
{
    static const QList<ChampProduitMysql> champs{
        {{QStringLiteral("reference")}, QStringLiteral("reference"), {}},
        {{QStringLiteral("weight"), QStringLiteral("poids")}, QStringLiteral("weight"), {}},
        {{QStringLiteral("ean13")}, QStringLiteral("ean13"), {}},
        {{QStringLiteral("upc")}, QStringLiteral("upc"), {}},
        {{QStringLiteral("isbn")}, QStringLiteral("isbn"), {}},
        {{QStringLiteral("id_manufacturer"), QStringLiteral("marque")}, QStringLiteral("id_manufacturer"), {}},
        {{QStringLiteral("id_supplier"), QStringLiteral("fournisseur")}, QStringLiteral("id_supplier"), {}},
        {{QStringLiteral("id_category_default"), QStringLiteral("categorie")}, QStringLiteral("id_category_default"), {}},
        {{QStringLiteral("location"), QStringLiteral("emplacement")}, QStringLiteral("location"), {}},
        {{QStringLiteral("supplierReference")}, QStringLiteral("supplier_reference"), {}},
        {{QStringLiteral("minimalQuantity")}, QStringLiteral("minimal_quantity"), {}},
        {{QStringLiteral("largeur")}, QStringLiteral("width"), {}},
        {{QStringLiteral("hauteur")}, QStringLiteral("height"), {}},
        {{QStringLiteral("profondeur")}, QStringLiteral("depth"), {}},
        {{QStringLiteral("ecotax")}, QStringLiteral("ecotax"), QStringLiteral("ecotax")},
        {{QStringLiteral("unity")}, QStringLiteral("unity"), {}},
        {{QStringLiteral("additionalShippingCost")}, QStringLiteral("additional_shipping_cost"), {}},
        {{QStringLiteral("lowStockThreshold")}, QStringLiteral("low_stock_threshold"), {}},
        {{QStringLiteral("lowStockAlert")}, QStringLiteral("low_stock_alert"), {}},
        {{QStringLiteral("on_sale")}, QStringLiteral("on_sale"), QStringLiteral("on_sale")},
        {{QStringLiteral("condition")}, QStringLiteral("condition"), QStringLiteral("condition")},
        {{QStringLiteral("show_price")}, QStringLiteral("show_price"), QStringLiteral("show_price")},
        {{QStringLiteral("available_for_order")}, QStringLiteral("available_for_order"),
         QStringLiteral("available_for_order")},
        {{QStringLiteral("online_only")}, QStringLiteral("online_only"), QStringLiteral("online_only")},
        {{QStringLiteral("isVirtual")}, QStringLiteral("is_virtual"), {}},
        {{QStringLiteral("outOfStock")}, QStringLiteral("out_of_stock"), {}},
        {{QStringLiteral("customizable")}, QStringLiteral("customizable"), {}},
        {{QStringLiteral("uploadableFiles")}, QStringLiteral("uploadable_files"), {}},
        {{QStringLiteral("textFields")}, QStringLiteral("text_fields"), {}},
        {{QStringLiteral("advancedStockManagement")}, QStringLiteral("advanced_stock_management"), {}},
        {{QStringLiteral("id_tax_rules_group")}, QStringLiteral("id_tax_rules_group"), {}},
        {{QStringLiteral("active"), QStringLiteral("actif")}, {}, QStringLiteral("active")},
        {{QStringLiteral("visibility"), QStringLiteral("visibleCatalogue")}, {}, QStringLiteral("visibility")},
        {{QStringLiteral("price"), QStringLiteral("prix")}, {}, QStringLiteral("price")},
        {{QStringLiteral("wholesale_price"), QStringLiteral("prixAchat")}, {}, QStringLiteral("wholesale_price")},
    };
    return champs;
}

// Naming a single one of these fields makes the full update rewrite all the translated columns of
// the product's languages, since the translations are written as whole rows. The entity must
// therefore carry complete translations, not just the changed text.
const QStringList& champsTraduitsProduit()
{
    static const QStringList champs{
        QStringLiteral("nom"),           QStringLiteral("name"),
        QStringLiteral("description"),   QStringLiteral("description_longue"),
        QStringLiteral("descriptionCourte"), QStringLiteral("description_short"),
        QStringLiteral("metaTitre"),     QStringLiteral("meta_title"),
        QStringLiteral("metaDescription"), QStringLiteral("meta_description"),
        QStringLiteral("metaMotsCles"),  QStringLiteral("meta_keywords"),
        QStringLiteral("texteDisponible"), QStringLiteral("texteIndisponible"),
        QStringLiteral("delaiLivraisonStock"), QStringLiteral("delaiLivraisonRupture"),
        QStringLiteral("url_reecrite"),  QStringLiteral("link_rewrite")};
    return champs;
}

// The translated columns that only some shops have, and the field names that write them.
const QStringList& colonnesTraductionOptionnellesProduit()
{
    static const QStringList colonnes{QStringLiteral("meta_keywords"), QStringLiteral("delivery_in_stock"),
                                      QStringLiteral("delivery_out_stock")};
    return colonnes;
}

// Gives a value only for the three columns a shop may lack, under either of their field names. The
// single-field update uses it to skip a write known to be pointless and to recognise the one
// column error it may absorb.
std::optional<QString> colonneOptionnelleDuChampProduit(const QString& champ)
{
    if (champ == QLatin1String("metaMotsCles") || champ == QLatin1String("meta_keywords"))
        return QStringLiteral("meta_keywords");
    if (champ == QLatin1String("delaiLivraisonStock") || champ == QLatin1String("delivery_in_stock"))
        return QStringLiteral("delivery_in_stock");
    if (champ == QLatin1String("delaiLivraisonRupture") || champ == QLatin1String("delivery_out_stock"))
        return QStringLiteral("delivery_out_stock");
    return std::nullopt;
}

qint64 drapeauProduit(bool valeur)
{
    return valeur ? 1 : 0;
}

// Unset optional values become an empty text or 0, and the default category 2, so this row is
// never sent NULL for them. Price, purchase price and active flag are not here: they belong to the
// shop rows, and modifierProduitComplet copies them to the product row under its own rules.
ValeursColonnesProduit valeursBaseProduit(const Produit& p)
{
    return {
        {QStringLiteral("reference"), p.reference.value_or(QString())},
        {QStringLiteral("weight"), p.poids},
        {QStringLiteral("ean13"), p.ean13.value_or(QString())},
        {QStringLiteral("upc"), p.upc.value_or(QString())},
        {QStringLiteral("isbn"), p.isbn.value_or(QString())},
        {QStringLiteral("id_manufacturer"), p.idMarque.value_or(0)},
        {QStringLiteral("id_supplier"), p.idFournisseur.value_or(0)},
        {QStringLiteral("id_category_default"), p.idCategorieDefaut.value_or(2)},
        {QStringLiteral("id_tax_rules_group"), p.idTaxRulesGroup.value_or(0)},
        {QStringLiteral("location"), p.location.value_or(QString())},
        {QStringLiteral("supplier_reference"), p.supplierReference.value_or(QString())},
        {QStringLiteral("minimal_quantity"), p.minimalQuantity},
        {QStringLiteral("width"), p.largeur},
        {QStringLiteral("height"), p.hauteur},
        {QStringLiteral("depth"), p.profondeur},
        {QStringLiteral("ecotax"), p.ecotax},
        {QStringLiteral("unity"), p.unity.value_or(QString())},
        {QStringLiteral("additional_shipping_cost"), p.additionalShippingCost},
        {QStringLiteral("low_stock_threshold"), p.lowStockThreshold.value_or(0)},
        {QStringLiteral("low_stock_alert"), drapeauProduit(p.lowStockAlert)},
        {QStringLiteral("on_sale"), drapeauProduit(p.onSale)},
        {QStringLiteral("condition"), p.condition},
        {QStringLiteral("show_price"), drapeauProduit(p.showPrice)},
        {QStringLiteral("available_for_order"), drapeauProduit(p.disponibleCommande)},
        {QStringLiteral("online_only"), drapeauProduit(p.enLigne)},
        {QStringLiteral("is_virtual"), drapeauProduit(p.isVirtual)},
        {QStringLiteral("out_of_stock"), p.outOfStock},
        {QStringLiteral("customizable"), p.customizable},
        {QStringLiteral("uploadable_files"), p.uploadableFiles},
        {QStringLiteral("text_fields"), p.textFields},
        {QStringLiteral("advanced_stock_management"), drapeauProduit(p.advancedStockManagement)},
    };
}

// Values shared with the product row, such as on_sale or condition, are taken from the same
// members, so a full write leaves both rows in agreement.
ValeursColonnesProduit valeursShopProduit(const Produit& p)
{
    return {
        {QStringLiteral("active"), drapeauProduit(p.active)},
        {QStringLiteral("visibility"), p.visibility},
        {QStringLiteral("price"), p.prix},
        {QStringLiteral("wholesale_price"), p.prixAchat},
        {QStringLiteral("on_sale"), drapeauProduit(p.onSale)},
        {QStringLiteral("available_for_order"), drapeauProduit(p.disponibleCommande)},
        {QStringLiteral("show_price"), drapeauProduit(p.showPrice)},
        {QStringLiteral("online_only"), drapeauProduit(p.enLigne)},
        {QStringLiteral("condition"), p.condition},
        {QStringLiteral("ecotax"), p.ecotax},
        {QStringLiteral("id_category_default"), p.idCategorieDefaut.value_or(2)},
    };
}

// The values whose column is in `colonnes` (all of them without a set), minus `exclues`.
ValeursColonnesProduit garderColonnesProduit(const ValeursColonnesProduit& valeurs, const std::optional<QSet<QString>>& colonnes,
                               const QSet<QString>& exclues = {})
{
    // No set and an empty set are opposites here: without a set every value passes, with an empty
    // one none does. A change naming only "prix" gives an empty set for the product row and so no
    // statement from valeursBaseProduit.
    ValeursColonnesProduit gardees;
    for (const auto& valeur : valeurs) {
        if ((!colonnes || colonnes->contains(valeur.first)) && !exclues.contains(valeur.first))
            gardees.append(valeur);
    }
    return gardees;
}

// The fields of a product change that the replay writes on roads of their own, never through
// the full update: they may be named in its change set and are left to those roads.
bool champEcritAilleursProduit(const QString& champ)
{
    static const QSet<QString> champs{QStringLiteral("shopIds"),  QStringLiteral("categories"),
                                      QStringLiteral("quantity"), QStringLiteral("stock"),
                                      QStringLiteral("attributs"), QStringLiteral("caracteristiques")};
    // Names starting with "declinaison_" concern combinations and are recognised by that prefix
    // alone, whatever follows it.
    return champs.contains(champ) || champ.startsWith(QLatin1String("declinaison_"));
}

// Guards the loops that drop a missing column and try again: if the column reported missing is not
// among the values, removing it would change nothing and the same statement would fail forever.
bool contientColonneProduit(const ValeursColonnesProduit& valeurs, const QString& colonne)
{
    for (const auto& valeur : valeurs) {
        if (valeur.first == colonne)
            return true;
    }
    return false;
}

// UPDATE table SET `a` = ?, `b` = ? WHERE `c` = ? AND …; the values, then the condition values.
RequeteMysql miseAJourProduit(const QString& prefixe, const QString& table, const ValeursColonnesProduit& valeurs,
                              const QStringList& conditions, const QVariantList& valeursConditions)
{
    // With reference and weight on the condition id_product, the text is UPDATE … SET `reference`
    // = ?, `weight` = ? WHERE `id_product` = ?, with three bound values. Both the values and the
    // conditions must be non-empty, or the SQL is malformed; the callers check their values first.
    QStringList affectations;
    QVariantList parametres;
    for (const auto& valeur : valeurs) {
        affectations.append(HelperWorkerMysql::identifiant(valeur.first) + QStringLiteral(" = ?"));
        parametres.append(valeur.second);
    }
    QStringList clauses;
    for (const QString& condition : conditions)
        clauses.append(HelperWorkerMysql::identifiant(condition) + QStringLiteral(" = ?"));
    // After the SET values, because placeholders are bound by position and the WHERE comes last in
    // the text.
    parametres.append(valeursConditions);
    return {QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(HelperWorkerMysql::table(prefixe, table), affectations.join(QStringLiteral(", ")),
                     clauses.join(QStringLiteral(" AND "))),
            parametres};
}

// "[3, 5]" gives 3 and 5, once each, in that order; "[]" or blanks none. A piece that is not
// an integer is refused before anything is written.
QList<qint64> lireIdsCategoriesProduit(const QString& valeur)
{
    QString texte = valeur;
    texte.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    texte = texte.trimmed();
    QList<qint64> ids;
    // No category at all is a valid request: the caller then removes the product from all its
    // categories.
    if (texte.isEmpty())
        return ids;
    for (const QString& morceau : texte.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = morceau.trimmed().toLongLong(&ok);
        // An empty piece is refused as well, so "3,,5" or a trailing comma throws instead of being
        // skipped.
        if (!ok)
            throw std::invalid_argument(
                (QStringLiteral("Identifiant de catégorie invalide: ") + morceau.trimmed()).toStdString());
        // The link table holds one row per category: a repeated id would fail the rewrite.
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Only digits, commas and possibly a minus sign come out, so the result can go into an IN list
// without binding. An empty list would give the invalid "IN ()"; callers make sure there is at
// least one id.
QString joindreIdsProduit(const QList<qint64>& ids)
{
    QStringList textes;
    for (const qint64 id : ids)
        textes.append(QString::number(id));
    return textes.join(QLatin1Char(','));
}

bool estLocationStockAbsente(const MysqlException& erreur)
{
    // 1054 is MySQL's unknown column error. The message is tested too, so that another unknown
    // column in the statement is not taken for a shop without stock locations.
    return erreur.code() == 1054 && erreur.message().contains(QLatin1String("location"));
}

// --- Combinations ---------------------------------------------------------------------------

// A field name of the combination update (without "declinaison_") and its column.
const QList<std::pair<QStringList, QString>>& champsDeclinaisonMysql()
{
    // The combination counterpart of champsProduitMysql, with a single column per field. Each
    // column here also has its value in valeursDeclinaisonMysql, which is needed for the field to
    // be written.
    static const QList<std::pair<QStringList, QString>> champs{
        {{QStringLiteral("reference")}, QStringLiteral("reference")},
        {{QStringLiteral("ean13")}, QStringLiteral("ean13")},
        {{QStringLiteral("upc")}, QStringLiteral("upc")},
        {{QStringLiteral("isbn")}, QStringLiteral("isbn")},
        {{QStringLiteral("mpn")}, QStringLiteral("mpn")},
        {{QStringLiteral("prixAjout"), QStringLiteral("price")}, QStringLiteral("price")},
        {{QStringLiteral("prixAchat"), QStringLiteral("wholesale_price")}, QStringLiteral("wholesale_price")},
        {{QStringLiteral("poids"), QStringLiteral("weight")}, QStringLiteral("weight")},
        {{QStringLiteral("ecotax")}, QStringLiteral("ecotax")},
        {{QStringLiteral("impactPrixUnitaire"), QStringLiteral("unit_price_impact")}, QStringLiteral("unit_price_impact")},
        {{QStringLiteral("referenceFournisseur"), QStringLiteral("supplier_reference")},
         QStringLiteral("supplier_reference")},
        {{QStringLiteral("emplacement"), QStringLiteral("location")}, QStringLiteral("location")},
        {{QStringLiteral("quantiteMinimale"), QStringLiteral("minimal_quantity")}, QStringLiteral("minimal_quantity")},
        {{QStringLiteral("seuilStockBas"), QStringLiteral("low_stock_threshold")}, QStringLiteral("low_stock_threshold")},
        {{QStringLiteral("alerteStockBas"), QStringLiteral("low_stock_alert")}, QStringLiteral("low_stock_alert")},
        {{QStringLiteral("dateDisponibilite"), QStringLiteral("available_date")}, QStringLiteral("available_date")},
        {{QStringLiteral("estParDefaut"), QStringLiteral("default_on")}, QStringLiteral("default_on")},
    };
    return champs;
}

ValeursColonnesProduit valeursDeclinaisonMysql(const DeclinaisonProduit& d)
{
    // Stays a null QVariant, written as NULL, when the combination has no availability date;
    // otherwise the date is put in local time before being formatted.
    QVariant dateDisponibilite;
    if (d.dateDisponibilite)
        dateDisponibilite = d.dateDisponibilite->versLocale().versQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return {
        {QStringLiteral("reference"), d.reference},
        {QStringLiteral("ean13"), d.ean13},
        {QStringLiteral("upc"), d.upc},
        {QStringLiteral("isbn"), d.isbn},
        {QStringLiteral("mpn"), d.mpn},
        {QStringLiteral("price"), d.prixAjout},
        {QStringLiteral("wholesale_price"), d.prixAchat},
        {QStringLiteral("weight"), d.poids},
        {QStringLiteral("ecotax"), d.ecotax},
        {QStringLiteral("unit_price_impact"), d.impactPrixUnitaire},
        {QStringLiteral("supplier_reference"), d.referenceFournisseur},
        {QStringLiteral("minimal_quantity"), d.quantiteMinimale},
        {QStringLiteral("low_stock_threshold"), d.seuilStockBas},
        {QStringLiteral("low_stock_alert"), drapeauProduit(d.alerteStockBas)},
        {QStringLiteral("available_date"), dateDisponibilite},
        // The shop keys the default combination on (product, default_on): the others hold NULL.
        {QStringLiteral("default_on"), d.estParDefaut ? QVariant(qint64(1)) : QVariant()},
    };
}

// The columns the shop also keeps per shop, in `product_attribute_shop`, where its pages and
// its web service read them.
const QSet<QString>& colonnesDeclinaisonBoutique()
{
    // Codes such as reference or ean13 are not in the set, so a change limited to them runs no
    // statement on the shop rows.
    static const QSet<QString> colonnes{
        QStringLiteral("price"),           QStringLiteral("wholesale_price"),     QStringLiteral("ecotax"),
        QStringLiteral("weight"),          QStringLiteral("unit_price_impact"),   QStringLiteral("minimal_quantity"),
        QStringLiteral("low_stock_threshold"), QStringLiteral("low_stock_alert"), QStringLiteral("available_date"),
        QStringLiteral("default_on")};
    return colonnes;
}

// Inside a job: UPDATE of the values on the rows the conditions select; a column this shop's
// version lacks is reported and the others are written without it. The rows changed, none
// when no column was left.
std::optional<qint64> miseAJourSansColonnesAbsentes(TransactionMysql& t, const QString& prefixe, const QString& table,
                                                    ValeursColonnesProduit valeurs, const QStringList& conditions,
                                                    const QVariantList& valeursConditions)
{
    // Each turn returns, throws or drops one column, so the loop ends. If `mpn` is missing, the
    // first turn fails on it and the second writes the remaining columns; if it was the only
    // column, the loop stops and nothing is returned.
    while (!valeurs.isEmpty()) {
        std::optional<QString> absente;
        try {
            const RequeteMysql requete = miseAJourProduit(prefixe, table, valeurs, conditions, valeursConditions);
            // MySQL counts the rows it changed: 0 can mean that no row matched or that the row
            // already held these values, so it is no proof that the row is missing.
            return t.executerRequeteAvecLogs(requete.sql, requete.parametres).nombreLignesAffectees();
        } catch (const MysqlException& erreur) {
            absente = HelperWorkerMysql::colonneInconnue(erreur);
            // An error that is not about a missing column, or about one outside the values, such
            // as a condition column, cannot be cured by dropping a value and goes up.
            if (!absente || !contientColonneProduit(valeurs, *absente))
                throw;
        }
        // Reported before each new try, so the log names every column left out.
        t.journaliserTraduction(QStringLiteral("workers.colonne_absente_version_ancienne"),
                                {{QStringLiteral("colonne"), *absente}}, NiveauDebug::avertissement);
        valeurs = garderColonnesProduit(valeurs, std::nullopt, {*absente});
    }
    return std::nullopt;
}

// Inside a job: the combination row, then its rows of the shops the change targets (`idShop`
// above 0: that shop; 0: every shop holding it; none: shop 1), as the shop's own update does.
// A combination made the default first takes the mark off the product's others, in the same
// rows, so the product keeps one default. The combination rows changed; none when this shop
// has none of the columns.
std::optional<qint64> ecrireDeclinaisonEtBoutiques(TransactionMysql& t, const QString& prefixe, const ValeursColonnesProduit& valeurs,
                                  qint64 id, std::optional<qint64> idShop)
{
    // The order matters: the other defaults are cleared, then the combination row is written, then
    // its shop rows. The number returned comes from the combination row alone.
    const QString table = QStringLiteral("product_attribute");
    const QString tableShop = QStringLiteral("product_attribute_shop");
    const bool toutesBoutiques = idShop && *idShop == 0;
    const qint64 boutique = idShop.value_or(1);
    // Empty for shop 0, which lets the statements reach the rows of every shop; the bound shop is
    // then left out of the parameters too.
    const QString filtreShop = toutesBoutiques ? QString() : QStringLiteral(" AND `id_shop` = ?");

    bool defaut = false;
    for (const auto& [colonne, valeur] : valeurs) {
        // `default_on` can be among the values with NULL, for a combination that is not the
        // default. Only a non-null value means this one becomes the default and the others must
        // give way.
        if (colonne == QLatin1String("default_on"))
            defaut = !valeur.isNull();
    }
    if (defaut) {
        // The product is read from the database, as the combination's id is all this step
        // receives.
        const ResultatMysql ligne = t.executerRequeteAvecLogs(
            QStringLiteral("SELECT `id_product` FROM %1 WHERE `id_product_attribute` = ?").arg(HelperWorkerMysql::table(prefixe, table)),
            {id});
        // Without a row there is nothing to clear; the update below then changes none and the
        // caller's presence check decides.
        if (!ligne.estVide()) {
            const QVariant idProduit = ligne.ligne(0).valeur(QStringLiteral("id_product"));
            // Cleared before the write below: the shop's unique key on product and `default_on`
            // accepts many NULL but a single 1, so setting the new default first would be refused.
            // The combination itself is excluded and keeps its mark if it has one.
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `default_on` = NULL WHERE `id_product` = ? "
                                                     "AND `id_product_attribute` <> ?")
                                          .arg(HelperWorkerMysql::table(prefixe, table)),
                                      {idProduit, id});
            QVariantList parametres{idProduit, id};
            // The third value goes with the shop filter: two placeholders for every shop, three
            // for one.
            if (!toutesBoutiques)
                parametres.append(boutique);
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `default_on` = NULL WHERE `id_product` = ? "
                                                     "AND `id_product_attribute` <> ?%2")
                                          .arg(HelperWorkerMysql::table(prefixe, tableShop), filtreShop),
                                      parametres);
        }
    }

    const std::optional<qint64> lignes =
        miseAJourSansColonnesAbsentes(t, prefixe, table, valeurs, {QStringLiteral("id_product_attribute")}, {id});

    // The original values are filtered, not those left after the write above, because the two
    // tables can lack different columns and each finds its own.
    ValeursColonnesProduit valeursShop;
    for (const auto& valeur : valeurs) {
        if (colonnesDeclinaisonBoutique().contains(valeur.first))
            valeursShop.append(valeur);
    }
    if (!valeursShop.isEmpty()) {
        QStringList conditions{QStringLiteral("id_product_attribute")};
        QVariantList valeursConditions{id};
        if (!toutesBoutiques) {
            conditions.append(QStringLiteral("id_shop"));
            valeursConditions.append(boutique);
        }
        // Its result is not used: a shop row may be unchanged while the combination row changed,
        // or the reverse, and `lignes` speaks for the combination row.
        miseAJourSansColonnesAbsentes(t, prefixe, tableShop, valeursShop, conditions, valeursConditions);
    }
    return lignes;
}

// The product columns and translated fields the shop's search index is built from: a change to
// one of them leaves the product for the shop's re-indexing.
bool colonneIndexeeProduit(const QString& colonne)
{
    // Holds column names, not field names: "marque" is not found here and must first be translated
    // to `id_manufacturer`.
    static const QSet<QString> colonnes{QStringLiteral("reference"),       QStringLiteral("supplier_reference"),
                                        QStringLiteral("ean13"),           QStringLiteral("upc"),
                                        QStringLiteral("isbn"),            QStringLiteral("mpn"),
                                        QStringLiteral("id_manufacturer"), QStringLiteral("id_category_default"),
                                        QStringLiteral("name"),            QStringLiteral("description"),
                                        QStringLiteral("description_short")};
    return colonnes.contains(colonne);
}

// Titles, keywords, delivery texts and links are absent, so changing them writes the translations
// without asking for a new indexing.
bool champTraduitIndexeProduit(const QString& champ)
{
    static const QSet<QString> champs{QStringLiteral("nom"),         QStringLiteral("name"),
                                      QStringLiteral("description"), QStringLiteral("description_longue"),
                                      QStringLiteral("descriptionCourte"), QStringLiteral("description_short")};
    return champs.contains(champ);
}

// --- Steps run inside a job ---------------------------------------------------------------------

// The shops a full update writes (see WorkerProduitMysql::modifierProduitComplet).
QList<qint64> boutiquesAModifier(TransactionMysql& t, const QString& prefixe, qint64 idProduit, std::optional<qint64> idShop)
{
    QList<qint64> boutiques;
    // No lookup here: the single shop is returned even if the product has no row in it, and the
    // later statements then change nothing there.
    if (!idShop || *idShop > 0) {
        boutiques.append(idShop.value_or(1));
        return boutiques;
    }
    // Shop 0 is "every shop": no row carries that id, each shop holding the product is written.
    const ResultatMysql lignes = t.executerRequete(
        QStringLiteral("SELECT `id_shop` FROM %1 WHERE `id_product` = ? ORDER BY `id_shop`")
            .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product_shop"))),
        {idProduit});
    for (const LigneResultat ligne : lignes) {
        // A row whose shop id cannot be read is left out instead of becoming shop 0.
        if (const std::optional<qint64> shop = HelperWorkerMysql::convertirVersInt(ligne.valeur(QStringLiteral("id_shop"))))
            boutiques.append(*shop);
    }
    // Fails instead of returning an empty list, which later loops would run through without
    // writing anything and still end in success.
    if (boutiques.isEmpty())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.produit_introuvable"), {{QStringLiteral("id"), idProduit}}));
    return boutiques;
}

// As the shop's own save leaves a product it changed: `date_upd` of its row and of its rows of
// those shops (every shop's without a list) at the shop's time, and, when an indexed value
// changed, `indexed` = 0 there, so that the shop's "index missing products" takes it again.
void marquerProduitModifie(TransactionMysql& t, const QString& prefixe, qint64 idProduit,
                           const std::optional<QList<qint64>>& boutiques, const QString& maintenant, bool reindexer)
{
    // The index mark is a literal, so both forms take the same two bound values, the time and the
    // product.
    const QString affectations =
        reindexer ? QStringLiteral("`date_upd` = ?, `indexed` = 0") : QStringLiteral("`date_upd` = ?");
    t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET %2 WHERE `id_product` = ?")
                                  .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product")), affectations),
                              {maintenant, idProduit});
    QString filtre;
    // An empty list counts as no list and dates the product in every shop.
    if (boutiques && !boutiques->isEmpty()) {
        QStringList ids;
        for (const qint64 shop : *boutiques)
            ids.append(QString::number(shop));
        filtre = QStringLiteral(" AND `id_shop` IN (%1)").arg(ids.join(QLatin1Char(',')));
    }
    t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET %2 WHERE `id_product` = ?%3")
                                  .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product_shop")), affectations, filtre),
                              {maintenant, idProduit});
}

// The same for the product of that combination (none when the shop no longer has it), in every
// shop: a change of one of its combinations is a change of the product.
void marquerProduitDeDeclinaison(TransactionMysql& t, const QString& prefixe, qint64 idDeclinaison,
                                 const QString& maintenant, bool reindexer)
{
    // Finds the product through the combination's row, so a deletion must call this before it
    // removes that row.
    const ResultatMysql ligne = t.executerRequeteAvecLogs(
        QStringLiteral("SELECT `id_product` FROM %1 WHERE `id_product_attribute` = ?")
            .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product_attribute"))),
        {idDeclinaison});
    if (ligne.estVide())
        return;
    // A product id that cannot be read marks nothing and is not an error.
    if (const std::optional<qint64> idProduit = HelperWorkerMysql::convertirVersInt(ligne.premiere().valeur(0)))
        marquerProduitModifie(t, prefixe, *idProduit, std::nullopt, maintenant, reindexer);
}

// The combination columns the shop's search index reads.
bool colonneIndexeeDeclinaison(const QString& colonne)
{
    // Reuses the product's set minus the two columns that are read from the product itself, so a
    // code added there counts for combinations too.
    return colonne != QLatin1String("id_manufacturer") && colonne != QLatin1String("id_category_default")
           && colonneIndexeeProduit(colonne);
}

// Fails with HelperWorkerMysql::messageIntrouvable(table, id) when no row of the table (without
// prefix) matches every column = value condition.
void verifierLignePresente(TransactionMysql& t, const QString& prefixe, const QString& table, const Ligne& conditions,
                           qint64 id)
{
    QStringList clauses;
    QVariantList valeurs;
    // Each pair adds its clause and its value in the same turn, which keeps them aligned. At least
    // one condition is required, or the WHERE would be empty. Passing the combination and its
    // product together also checks that they belong to each other.
    for (const auto& [colonne, valeur] : conditions) {
        clauses.append(HelperWorkerMysql::identifiant(colonne) + QStringLiteral(" = ?"));
        valeurs.append(valeur);
    }
    const ResultatMysql resultat = t.executerRequeteAvecLogs(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
            .arg(HelperWorkerMysql::table(prefixe, table), clauses.join(QStringLiteral(" AND "))),
        valeurs);
    // Thrown inside the job, so whatever the job wrote before is given up as well.
    if (resultat.estVide())
        throw ErreurSimple(HelperWorkerMysql::messageIntrouvable(table, id));
}

// Every stock row of the product gets `physical_quantity` = `quantity` + `reserved_quantity`, as
// the shop's back office keeps them; shops before the reserved quantities keep the quantity
// alone (learned once per connection).
void accorderQuantitesPhysiques(TransactionMysql& t, const QString& prefixe, ColonnesAbsentes& absentes, qint64 idProduit)
{
    // This one name stands for both columns: if `reserved_quantity` is the missing one,
    // `physical_quantity` is still what gets remembered, and the step is skipped from then on.
    const QString colonne = QStringLiteral("physical_quantity");
    if (absentes.contient(colonne))
        return;
    try {
        // A quantity of 7 with 2 reserved gives 9. The last condition leaves rows that already
        // agree untouched. The product's rows for combination 0 and for its combinations are
        // handled alike, so this must run after the quantities are written.
        t.executerRequeteAvecLogs(
            QStringLiteral("UPDATE %1 SET `physical_quantity` = `quantity` + `reserved_quantity` "
                           "WHERE `id_product` = ? AND `physical_quantity` <> `quantity` + `reserved_quantity`")
                .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("stock_available"))),
            {idProduit});
    } catch (const MysqlException& erreur) {
        const std::optional<QString> absente = HelperWorkerMysql::colonneInconnue(erreur);
        // Another missing column or another error is a real failure and goes up.
        if (absente != colonne && absente != QStringLiteral("reserved_quantity"))
            throw;
        absentes.ajouter(colonne);
    }
}

// The product's stock rows (combination 0) of the shops or shop groups where that combination
// has one: the sum of its combinations' quantities there (a missing row made). The shop keeps
// the product's own row at that sum: the quantity its lists and pages show.
void totaliserStockProduit(TransactionMysql& t, const QString& prefixe, qint64 idProduit, qint64 idDeclinaison)
{
    const QString table = HelperWorkerMysql::table(prefixe, QStringLiteral("stock_available"));
    // With combinations at 3 and 5 in a shop, the product's own row gets 8. Combination 0 is kept
    // out of the sum, or the former total would be added to itself. The pair of shop and group
    // limits the work to where the given combination has stock, and the rows of other shops stay
    // as they are.
    const ResultatMysql totaux = t.executerRequeteAvecLogs(
        QStringLiteral("SELECT `id_shop`, `id_shop_group`, SUM(`quantity`) AS `total` FROM %1 "
                       "WHERE `id_product` = ? AND `id_product_attribute` <> 0 AND (`id_shop`, `id_shop_group`) IN "
                       "(SELECT `id_shop`, `id_shop_group` FROM %1 WHERE `id_product` = ? AND `id_product_attribute` = ?) "
                       "GROUP BY `id_shop`, `id_shop_group`")
            .arg(table),
        {idProduit, idProduit, idDeclinaison});
    for (const LigneResultat ligne : totaux)
        t.executerRequeteAvecLogs(
            QStringLiteral("INSERT INTO %1 (`id_product`, `id_product_attribute`, `id_shop`, `id_shop_group`, `quantity`, "
                           "`depends_on_stock`, `out_of_stock`) VALUES (?, 0, ?, ?, ?, 0, 2) "
                           "ON DUPLICATE KEY UPDATE `quantity` = VALUES(`quantity`)")
                .arg(table),
            {idProduit, ligne.valeur(QStringLiteral("id_shop")), ligne.valeur(QStringLiteral("id_shop_group")),
             ligne.valeur(QStringLiteral("total"))});
}

} // namespace produit_mysql

// The prefix goes through verifierPrefixe before any statement is built with it, since table names
// cannot be bound as values.
WorkerProduitMysql::WorkerProduitMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                       std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)), _debug(std::move(debug)), _prefixe(HelperWorkerMysql::verifierPrefixe(prefixe))
{
    // The set belongs to the connection and not to this worker, so what one worker learns spares
    // the next one on the same connection a failing statement.
    _colonnesAbsentes = _connexion->colonnesAbsentes(produit_mysql::sourceProduitMysql);
    // A separate name keeps missing tables apart from missing columns, so a table and a column of
    // the same name cannot be confused.
    _tablesAbsentes = _connexion->colonnesAbsentes(produit_mysql::sourceProduitMysql + QStringLiteral("/tables"));
}

// Field table of the single-field update, read by HelperWorkerMysql::modifierChampEntite. The full
// update uses champsProduitMysql and champsTraduitsProduit instead, so a new field has to be added
// on both sides to be writable by both routes.
const TablesChampsMysql& WorkerProduitMysql::tablesChamps()
{
    static const TablesChampsMysql tables = [] {
        const auto carte = [](const QStringList& entrees) {
            // "champ" writes the column of the same name, "champ>colonne" another.
            ChampsColonnesMysql champs;
            for (const QString& entree : entrees) {
                // "nom>name" splits into two parts and maps nom to name. "reference" has no
                // separator and gives one part, which is then both first and last, so it maps to
                // itself.
                const QStringList parties = entree.split(QLatin1Char('>'));
                champs.inserer(parties.first(), parties.last());
            }
            return champs;
        };
        // The first map holds the columns of `product`, the second those of `product_lang`, the
        // third those of the shop rows. Ecotax and on_sale, among others, are in the first and the
        // third; price is only in the third.
        return TablesChampsMysql{
            QStringLiteral("product"),
            QStringLiteral("product_lang"),
            QStringLiteral("id_product"),
            true,
            carte({"reference", "quantity", "weight", "poids>weight", "active", "ean13", "upc", "isbn",
                   "id_manufacturer", "marque>id_manufacturer", "id_supplier", "fournisseur>id_supplier",
                   "id_category_default", "categorie>id_category_default", "location", "emplacement>location",
                   "supplierReference>supplier_reference", "minimalQuantity>minimal_quantity", "largeur>width",
                   "hauteur>height", "profondeur>depth", "ecotax", "unity", "unitPriceRatio>unit_price_ratio",
                   "dateDisponibilite>available_date",
                   "additionalShippingCost>additional_shipping_cost", "lowStockThreshold>low_stock_threshold",
                   "lowStockAlert>low_stock_alert", "on_sale", "condition", "show_price", "available_for_order",
                   "online_only", "isVirtual>is_virtual", "outOfStock>out_of_stock", "customizable",
                   "uploadableFiles>uploadable_files", "textFields>text_fields",
                   "advancedStockManagement>advanced_stock_management", "id_tax_rules_group"}),
            carte({"nom>name", "name", "description", "description_longue>description",
                   "descriptionCourte>description_short", "description_short", "metaTitre>meta_title", "meta_title",
                   "metaDescription>meta_description", "meta_description", "metaMotsCles>meta_keywords",
                   "meta_keywords", "texteDisponible>available_now", "texteIndisponible>available_later",
                   "delaiLivraisonStock>delivery_in_stock", "delaiLivraisonRupture>delivery_out_stock",
                   "url_reecrite>link_rewrite", "link_rewrite"}),
            carte({"active", "visibility", "price", "prix>price", "wholesale_price", "prixAchat>wholesale_price",
                   "on_sale", "available_for_order", "show_price", "online_only", "condition", "ecotax"})};
    }();
    return tables;
}

// --- Products -----------------------------------------------------------------------------------

QCoro::Task<> WorkerProduitMysql::modifierProduitComplet(Produit produit, std::optional<QStringList> champsModifies,
                                                         std::optional<qint64> idShop)
{
    using namespace produit_mysql;
    const qint64 idProduit = produit.idProduit;
    try {
        // Without a value, every column is written; with one, only those it contains. The two sets
        // are filled in together, so testing one of them tells whether a change list was given.
        std::optional<QSet<QString>> colonnesBase;
        std::optional<QSet<QString>> colonnesShop;
        // Only a named translated field sets this, so a full update without a change list leaves
        // the translations alone.
        bool traductionsModifiees = false;
        // An empty list is treated like no list, as a full write, not as a change of nothing.
        if (champsModifies && !champsModifies->isEmpty()) {
            colonnesBase.emplace();
            colonnesShop.emplace();
            for (const QString& nom : std::as_const(*champsModifies)) {
                // A field written elsewhere is accepted but selects no column; a list made only of
                // such fields leads to a job that writes nothing.
                bool connu = champEcritAilleursProduit(nom);
                if (champsTraduitsProduit().contains(nom)) {
                    traductionsModifiees = true;
                    connu = true;
                }
                for (const ChampProduitMysql& champ : champsProduitMysql()) {
                    if (!champ.noms.contains(nom))
                        continue;
                    connu = true;
                    if (!champ.colonneBase.isEmpty())
                        colonnesBase->insert(champ.colonneBase);
                    if (!champ.colonneShop.isEmpty())
                        colonnesShop->insert(champ.colonneShop);
                }
                // A field this update cannot write must not pass for written.
                if (!connu)
                    throw ErreurSimple(traduire(QStringLiteral("erreurs.champ_produit_non_modifiable_bdd"),
                                                {{QStringLiteral("champ"), nom}}));
            }
        }

        // For a change of "prix", this is empty and the next line holds only `price`; for
        // "ecotax", both have one column.
        const ValeursColonnesProduit base = garderColonnesProduit(valeursBaseProduit(produit), colonnesBase);
        const ValeursColonnesProduit ligneShop = garderColonnesProduit(valeursShopProduit(produit), colonnesShop);
        // A translated field may be named on a product that carries no language; there is then
        // nothing to write.
        const bool traductions = traductionsModifiees && !produit.langues.isEmpty();
        bool reindexer = false;
        // A full write contains the reference and so always asks for indexing; a change of weight
        // alone does not.
        for (const auto& valeur : base)
            reindexer = reindexer || colonneIndexeeProduit(valeur.first);
        if (traductions) {
            for (const QString& nom : std::as_const(*champsModifies))
                reindexer = reindexer || champTraduitIndexeProduit(nom);
        }
        const QList<ProduitLangue> langues = produit.langues;
        const QString prefixe = _prefixe;
        const std::shared_ptr<ColonnesAbsentes> absentes = _colonnesAbsentes;
        // Read before the job so that every row dated by it gets the same shop time.
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // One job: a value the shop's database refuses (a text too long for its column) leaves
        // none of the send written, the price included.
        std::function<void(TransactionMysql&)> travail = [base, ligneShop, traductions, reindexer, langues, prefixe,
                                                          absentes, maintenant, idProduit, idShop](TransactionMysql& t) {
            // A changed row shows the product is still there; otherwise it is read before the
            // translations, whose upsert would give a deleted product new rows.
            bool present = false;
            // Says whether a statement had something to write, whereas `present` says whether a
            // row really changed. Both are needed, because rewriting identical values changes no
            // row.
            bool ecrit = false;
            if (!base.isEmpty()) {
                // Older shops have no low-stock columns: the row is written without them.
                const ConstructeurRequeteValeursMysql construire = [&base, &prefixe,
                                                                    idProduit](const QSet<QString>& manquantes)
                    -> std::optional<RequeteMysql> {
                    const ValeursColonnesProduit restantes = garderColonnesProduit(base, std::nullopt, manquantes);
                    if (restantes.isEmpty())
                        return std::nullopt;
                    return miseAJourProduit(prefixe, QStringLiteral("product"), restantes, {QStringLiteral("id_product")},
                                            {idProduit});
                };
                // Only these two may be missing without failing the update; any other unknown
                // column is passed on.
                const QStringList optionnelles{QStringLiteral("low_stock_threshold"), QStringLiteral("low_stock_alert")};
                present = t.executerRequeteEtValeursAvecColonnesOptionnelles(*absentes, construire, optionnelles)
                              .nombreLignesAffectees()
                          > 0;
                // Computed after the write, because the set may have grown during it. On a shop
                // without low-stock columns, a change of the threshold alone gives false here, and
                // the product is not dated for it.
                ecrit = !garderColonnesProduit(base, std::nullopt, absentes->valeurs()).isEmpty();
            }

            std::optional<QList<qint64>> boutiques;
            // The translations need the shops as well, being written per shop even when no shop
            // column changed.
            if (!ligneShop.isEmpty() || traductions)
                boutiques = boutiquesAModifier(t, prefixe, idProduit, idShop);
            if (!ligneShop.isEmpty()) {
                for (const qint64 shop : std::as_const(*boutiques)) {
                    const RequeteMysql requete = miseAJourProduit(prefixe, QStringLiteral("product_shop"), ligneShop,
                                                                  {QStringLiteral("id_product"), QStringLiteral("id_shop")},
                                                                  {idProduit, shop});
                    // The statement stands before `|| present`: the other way round, a first
                    // changed row would stop the next shops from being written.
                    present = t.executerRequeteAvecLogs(requete.sql, requete.parametres).nombreLignesAffectees() > 0
                              || present;
                }
                ecrit = true;
                // The product row keeps the prices too, and the active flag of its default shop,
                // as the shop's own save writes them.
                ValeursColonnesProduit copies;
                // The product row has one price for all shops, so it takes the price just written
                // whichever shop was the target.
                for (const auto& valeur : ligneShop) {
                    if (valeur.first == QLatin1String("price") || valeur.first == QLatin1String("wholesale_price"))
                        copies.append(valeur);
                }
                // The active flag follows a stricter rule than the prices: it reaches the product
                // row only if the product's default shop is among those written. With default shop
                // 1, switching the product off in shop 2 leaves the product row as it is.
                if (contientColonneProduit(ligneShop, QStringLiteral("active"))) {
                    const ResultatMysql defaut = t.executerRequeteAvecLogs(
                        QStringLiteral("SELECT `id_shop_default` FROM %1 WHERE `id_product` = ?")
                            .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product"))),
                        {idProduit});
                    // A missing product gives 0, which is in no list of shops, so nothing is
                    // copied; an unreadable default shop counts as shop 1.
                    const qint64 shopDefaut =
                        defaut.estVide() ? 0
                                         : HelperWorkerMysql::convertirVersInt(defaut.premiere().valeur(0)).value_or(1);
                    if (boutiques->contains(shopDefaut)) {
                        for (const auto& valeur : ligneShop) {
                            if (valeur.first == QLatin1String("active"))
                                copies.append(valeur);
                        }
                    }
                }
                if (!copies.isEmpty()) {
                    const RequeteMysql requeteProduit = miseAJourProduit(prefixe, QStringLiteral("product"), copies,
                                                                         {QStringLiteral("id_product")}, {idProduit});
                    t.executerRequeteAvecLogs(requeteProduit.sql, requeteProduit.parametres);
                }
            }

            // No changed row is ambiguous, so the product is looked up once. If it is gone, the
            // job fails here, before the translations are written.
            if (!present && (ecrit || traductions))
                verifierLignePresente(t, prefixe, QStringLiteral("product"), Ligne{{QStringLiteral("id_product"), idProduit}},
                                      idProduit);
            if (traductions) {
                // One set of rows per shop, since the shop id is part of each translation row.
                for (const qint64 shop : std::as_const(*boutiques))
                    HelperWorkerMysql::insererTraductions(t, prefixe, _traductionsProduit(langues, shop), *absentes,
                                                          colonnesTraductionOptionnellesProduit());
            }
            // Reached when the change list named only fields written elsewhere, or only columns
            // this shop lacks: the product was not modified and keeps its date.
            if (!ecrit && !traductions)
                return;
            // Without shop rows written, the shops the change was meant for: shop 0 is every one.
            if (!boutiques && (!idShop || *idShop > 0))
                boutiques = QList<qint64>{idShop.value_or(1)};
            // `boutiques` is still empty here only for a change aimed at shop 0 that touched no
            // shop row; every shop row is then dated.
            marquerProduitModifie(t, prefixe, idProduit, boutiques, maintenant, reindexer);
        };
        co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);

        // The message names the fields of the change list, or says all fields when the whole
        // product was written.
        const QString champs = colonnesBase ? champsModifies->join(QStringLiteral(", ")) : traduire(QStringLiteral("workers.tous_les_champs"));
        _debug->succes(traduire(QStringLiteral("workers.produit_modifie_en_lot"),
                                {{QStringLiteral("id"), idProduit}, {QStringLiteral("champs"), champs}}),
                       sourceProduitMysql);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_modification_lot_produit"),
                                {{QStringLiteral("id"), idProduit}, {QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        // Passed on after the log so that the caller does not take the change for done; this
        // covers refused fields as well as failed statements.
        throw;
    }
}

QCoro::Task<QList<qint64>> WorkerProduitMysql::_boutiquesAModifier(qint64 idProduit, std::optional<qint64> idShop)
{
    // The usual case, one shop, costs no query; only shop 0 needs the database.
    if (!idShop || *idShop > 0)
        co_return QList<qint64>{idShop.value_or(1)};
    const QString prefixe = _prefixe;
    std::function<QList<qint64>(TransactionMysql&)> travail = [prefixe, idProduit, idShop](TransactionMysql& t) {
        return produit_mysql::boutiquesAModifier(t, prefixe, idProduit, idShop);
    };
    co_return co_await HelperWorkerMysql::transaction(_connexion, _debug, produit_mysql::sourceProduitMysql, travail);
}

QCoro::Task<> WorkerProduitMysql::sauvegarderTraductionsProduits(QList<ProduitLangue> langues)
{
    // Without a shop the statement is built for translations that name none, unlike the full
    // update and the creation, which write one set per shop.
    co_await _sauvegarderTraductions(std::move(langues), std::nullopt);
}

QCoro::Task<> WorkerProduitMysql::_sauvegarderTraductions(QList<ProduitLangue> langues, std::optional<qint64> idShop)
{
    using namespace produit_mysql;
    // Nothing to write: no statement and no success message either.
    if (langues.isEmpty())
        co_return;
    try {
        // The rows are built once and captured; only the statement is rebuilt when a column turns
        // out to be missing, so each try sends the same texts.
        ConstructeurRequeteValeursMysql construire = [prefixe = _prefixe, traductions = _traductionsProduit(langues, idShop)](
                                                         const QSet<QString>& absentes) {
            return HelperWorkerMysql::requeteTraductions(prefixe, traductions, absentes,
                                                         colonnesTraductionOptionnellesProduit());
        };
        co_await HelperWorkerMysql::executerRequeteEtValeursAvecColonnesOptionnelles(
            _colonnesAbsentes, _connexion, construire, _debug, sourceProduitMysql, colonnesTraductionOptionnellesProduit());
        _debug->succes(traduire(QStringLiteral("helper_worker_mysql.traductions_inserees_succes"),
                                {{QStringLiteral("count"), langues.size()}}),
                       sourceProduitMysql);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("helper_worker_mysql.erreur_insertion_traductions"),
                                {{QStringLiteral("table"), QStringLiteral("product_lang")}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}

TraductionsMysql WorkerProduitMysql::_traductionsProduit(const QList<ProduitLangue>& langues,
                                                         std::optional<qint64> idShop)
{
    // These eleven columns and the eleven values added per language below are matched by position:
    // a column inserted here needs its value at the same place there.
    TraductionsMysql traductions{QStringLiteral("product_lang"), QStringLiteral("id_product"),
                                 {QStringLiteral("name"),        QStringLiteral("description_short"),
                                  QStringLiteral("description"), QStringLiteral("link_rewrite"),
                                  QStringLiteral("meta_title"),  QStringLiteral("meta_description"),
                                  QStringLiteral("meta_keywords"), QStringLiteral("available_now"),
                                  QStringLiteral("available_later"), QStringLiteral("delivery_in_stock"),
                                  QStringLiteral("delivery_out_stock")},
                                 idShop.has_value(), {}};
    for (const ProduitLangue& l : langues) {
        // An empty address is replaced by one made from the name, so saving a translation without
        // one does not leave the product without a link text. An existing address is kept even
        // when the name changes.
        const QString url = l.urlReecrite.isEmpty() ? HelperTexte::genererSlug(l.nom) : l.urlReecrite;
        // The shop id 0 is a filler when no shop is given; the flag set above tells the helper
        // whether a shop was given.
        traductions.lignes.append({l.idProduit, l.idLangue, idShop.value_or(0),
                                   {l.nom, l.descriptionCourte, l.description, url, l.metaTitre, l.metaDescription,
                                    l.metaMotsCles, l.texteDisponible, l.texteIndisponible, l.delaiLivraisonStock,
                                    l.delaiLivraisonRupture}});
    }
    return traductions;
}

QCoro::Task<> WorkerProduitMysql::modifierProduitParChamp(qint64 idProduit, QString champ, QString valeur,
                                                          std::optional<qint64> idLangue, std::optional<qint64> idShop,
                                                          LigneLangueMysql ligneLangue)
{
    using namespace produit_mysql;
    // Leaves at once when this shop is already known to lack the column. A column not known to be
    // missing is still tried, and its absence is learned at the end of this method.
    const std::optional<QString> optionnelle = colonneOptionnelleDuChampProduit(champ);
    if (optionnelle && _colonnesAbsentes->contient(*optionnelle))
        co_return;

    // Categories are links in a table of their own, not a column, so they take a separate route
    // with its own job.
    if (champ == QLatin1String("categories")) {
        co_await _modifierCategoriesProduit(idProduit, valeur);
        co_return;
    }

    // The location is written to the product's stock rows, combination 0, where the shop has that
    // column, and then also to the product's own column below. It is a statement of its own, ahead
    // of the job, and is no longer tried once this worker knows the column is missing.
    if ((champ == QLatin1String("location") || champ == QLatin1String("emplacement"))
        && _locationStockSupportee != SupportColonne::nonSupportee)
        co_await _modifierLocationStock(valeur, idProduit, 0);

    // The single empty entry makes the loop below run once without a shop. With a shop it is
    // replaced by real ids, several when shop 0 stands for all of them.
    QList<std::optional<qint64>> boutiques{std::nullopt};
    // Stays empty when no shop is given, which later dates the product in every shop.
    std::optional<QList<qint64>> boutiquesMarquees;
    if (idShop) {
        boutiques.clear();
        boutiquesMarquees = co_await _boutiquesAModifier(idProduit, idShop);
        for (const qint64 shop : std::as_const(*boutiquesMarquees))
            boutiques.append(shop);
    }
    // The stock is the shop's stock rows, whose write leaves the product's date alone; any
    // other field is a save of the product.
    const bool stock = champ == QLatin1String("quantity") || champ == QLatin1String("stock");
    // Three questions, because `champ` may be a translated field, a column name or an alias:
    // "marque" is recognised only by the last one, through its column `id_manufacturer`.
    const bool reindexer = champTraduitIndexeProduit(champ) || colonneIndexeeProduit(champ)
                           || colonneIndexeeProduit(tablesChamps().champsBase.valeur(champ));
    const QString maintenant = _connexion->horlogeBoutique().maintenant();
    const QString prefixe = _prefixe;
    const std::shared_ptr<ColonnesAbsentes> absentes = _colonnesAbsentes;
    // One job: the field in each shop, then the physical quantities or the product's date.
    std::function<void(TransactionMysql&)> travail = [boutiques, boutiquesMarquees, stock, reindexer, maintenant, prefixe,
                                                      absentes, champ, valeur, idProduit, idLangue, idShop,
                                                      ligneLangue](TransactionMysql& t) {
        // All shops are written in the same job, so the field cannot end up changed in some shops
        // and not in others.
        for (const std::optional<qint64>& shop : boutiques)
            HelperWorkerMysql::modifierChampEntite(t, prefixe, tablesChamps(), champ, idProduit, valeur, idLangue, shop,
                                                   ligneLangue);
        // The flag goes to the shop rows; the product row keeps that of its default shop.
        if (champ == QLatin1String("active")) {
            // The flag reaches the product row according to its default shop. Without a given shop
            // the default must be shop 1; with shop 3 it must be 3; for shop 0 the filter stays
            // empty and the product row is always written.
            QString filtre;
            if (!boutiquesMarquees)
                filtre = QStringLiteral(" AND `id_shop_default` = 1");
            else if (!idShop || *idShop > 0)
                filtre = QStringLiteral(" AND `id_shop_default` IN (%1)").arg(joindreIdsProduit(*boutiquesMarquees));
            // The value is normalised by the same helper for the column, as it arrives here as
            // text.
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `active` = ? WHERE `id_product` = ?%2")
                                          .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product")), filtre),
                                      {HelperWorkerMysql::normaliserValeurPourBdd(champ, valeur), idProduit});
        }
        // A stock change recomputes the physical quantities, which depend on it, and leaves the
        // product's date; the other fields do the opposite.
        if (stock)
            accorderQuantitesPhysiques(t, prefixe, *absentes, idProduit);
        else
            marquerProduitModifie(t, prefixe, idProduit, boutiquesMarquees, maintenant, reindexer);
    };
    // Set in the handler and dealt with after it, so the warning and the remembering happen only
    // for the one error that is absorbed.
    bool colonneAbsente = false;
    try {
        co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
    } catch (const MysqlException& erreur) {
        // A shop without that optional column has nothing to write there.
        if (!optionnelle || HelperWorkerMysql::colonneInconnue(erreur) != optionnelle)
            throw;
        colonneAbsente = true;
    }
    if (colonneAbsente) {
        // Later calls for this column on the same connection then return at the start of the
        // method.
        _colonnesAbsentes->ajouter(*optionnelle);
        _debug->avertissement(traduire(QStringLiteral("workers.colonne_absente_version_ancienne"),
                                       {{QStringLiteral("colonne"), *optionnelle}}),
                              sourceProduitMysql);
    }
}

QCoro::Task<> WorkerProduitMysql::_accorderQuantitesPhysiques(qint64 idProduit)
{
    // Checked before opening a job, which would otherwise be started for nothing on a shop without
    // that column.
    if (_colonnesAbsentes->contient(QStringLiteral("physical_quantity")))
        co_return;
    const QString prefixe = _prefixe;
    const std::shared_ptr<ColonnesAbsentes> absentes = _colonnesAbsentes;
    std::function<void(TransactionMysql&)> travail = [prefixe, absentes, idProduit](TransactionMysql& t) {
        produit_mysql::accorderQuantitesPhysiques(t, prefixe, *absentes, idProduit);
    };
    co_await HelperWorkerMysql::transaction(_connexion, _debug, produit_mysql::sourceProduitMysql, travail);
}

QCoro::Task<> WorkerProduitMysql::_modifierCategoriesProduit(qint64 idProduit, QString valeur)
{
    using namespace produit_mysql;
    // Parsed ahead of the job, so a malformed list throws without opening one. An empty list is
    // accepted and removes every link.
    const QList<qint64> ids = lireIdsCategoriesProduit(valeur);
    const QString table = HelperWorkerMysql::table(_prefixe, QStringLiteral("category_product"));
    const QString prefixe = _prefixe;
    const QString maintenant = _connexion->horlogeBoutique().maintenant();
    // One job: a failure leaves the former links as they were. Links that stay keep their
    // place; new ones go to the end of their category.
    std::function<void(TransactionMysql&)> travail = [ids, idProduit, table, prefixe, maintenant](TransactionMysql& t) {
        const ResultatMysql existants = t.executerRequeteAvecLogs(
            QStringLiteral("SELECT `id_category` FROM %1 WHERE `id_product` = ?").arg(table), {idProduit});
        // Former links {2, 5} and a request for {5, 9} delete 2, insert 9 and leave 5 with its
        // position.
        QList<qint64> anciens;
        for (const LigneResultat ligne : existants)
            anciens.append(HelperWorkerMysql::convertirVersInt(ligne.valeur(QStringLiteral("id_category"))).value_or(0));
        // Only links that are no longer wanted are deleted; deleting all and inserting again would
        // lose the product's place in the categories it stays in.
        QList<qint64> retires;
        for (const qint64 id : std::as_const(anciens)) {
            if (!ids.contains(id))
                retires.append(id);
        }
        // Without this test an empty list would produce the invalid "IN ()".
        if (!retires.isEmpty()) {
            // The product comes first and then the categories, in the order of the placeholders;
            // the number of markers must equal the number of removed ids.
            QVariantList parametres{idProduit};
            for (const qint64 id : std::as_const(retires))
                parametres.append(id);
            t.executerRequeteAvecLogs(QStringLiteral("DELETE FROM %1 WHERE `id_product` = ? AND `id_category` IN (%2)")
                                          .arg(table, HelperWorkerSqlite::marqueurs(retires.size())),
                                      parametres);
        }
        for (const qint64 id : ids) {
            if (anciens.contains(id))
                continue;
            // A category whose last position is 4 gives 5, and an empty one gives 0. MAX without
            // grouping returns a row even when nothing matches, so the insert also happens for an
            // empty category; COALESCE then replaces its NULL.
            t.executerRequeteAvecLogs(QStringLiteral("INSERT INTO %1 (`id_category`, `id_product`, `position`) "
                                                     "SELECT ?, ?, COALESCE(MAX(`position`) + 1, 0) FROM %1 "
                                                     "WHERE `id_category` = ?")
                                          .arg(table),
                                      {id, idProduit, id});
        }
        // The product is dated even if the links were already right, but not sent back to
        // indexing.
        marquerProduitModifie(t, prefixe, idProduit, std::nullopt, maintenant, false);
    };
    co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
}

// Returns the number of changed rows, or nothing when the stock table has no location column.
// Callers must keep 0 and nothing apart: 0 means the column exists and the value was already there
// or no row matched.
QCoro::Task<std::optional<qint64>> WorkerProduitMysql::_modifierLocationStock(QString location, qint64 idProduit,
                                                                              qint64 idDeclinaison)
{
    using namespace produit_mysql;
    // No shop in the condition: the location is set on the stock rows of every shop at once.
    const QString sql = QStringLiteral("UPDATE %1 SET `location` = ? WHERE `id_product` = ? AND `id_product_attribute` = ?")
                            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("stock_available")));
    const QVariantList parametres{location, idProduit, idDeclinaison};
    try {
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, sourceProduitMysql, parametres);
        // A successful statement proves the column exists, even if it changed no row.
        _locationStockSupportee = SupportColonne::supportee;
        co_return resultat.nombreLignesAffectees();
    } catch (const MysqlException& erreur) {
        if (!estLocationStockAbsente(erreur))
            throw;
    }
    // Reached only for the missing location column. The flag lives on this worker, so its next
    // calls skip the attempt.
    _locationStockSupportee = SupportColonne::nonSupportee;
    co_return std::nullopt;
}

QCoro::Task<> WorkerProduitMysql::_verifierLignePresente(QString table, Ligne conditions, qint64 id)
{
    const QString prefixe = _prefixe;
    // The same check as inside a job, wrapped in one of its own for callers whose writes have
    // already ended.
    std::function<void(TransactionMysql&)> travail = [prefixe, table, conditions, id](TransactionMysql& t) {
        produit_mysql::verifierLignePresente(t, prefixe, table, conditions, id);
    };
    co_await HelperWorkerMysql::transaction(_connexion, _debug, produit_mysql::sourceProduitMysql, travail);
}

QCoro::Task<> WorkerProduitMysql::modifierCaracteristiquesProduit(QList<CaracteristiqueProduit> caracteristiques,
                                                                  qint64 idProduit)
{
    using namespace produit_mysql;
    try {
        const QString table = HelperWorkerMysql::table(_prefixe, QStringLiteral("feature_product"));
        // One job: a failure leaves the former links (and creates no custom value).
        std::function<void(TransactionMysql&)> travail = [this, caracteristiques, idProduit, table](TransactionMysql& t) {
            // The list replaces everything: a feature absent from `caracteristiques` is removed,
            // and an empty list leaves the product without features.
            t.executerRequeteAvecLogs(QStringLiteral("DELETE FROM %1 WHERE `id_product` = ?").arg(table), {idProduit});
            for (const CaracteristiqueProduit& c : caracteristiques) {
                // Three cases: a known value id is linked as it is, id 0 with a text first creates
                // a custom value, and id 0 without text is skipped.
                qint64 idValeur = c.idValeurFeature;
                if (idValeur == 0 && !c.valeurFeature.isEmpty())
                    idValeur = _creerValeurCaracteristiquePersonnalisee(t, c.idFeature, c.valeurFeature);
                if (idValeur > 0)
                    t.executerRequeteAvecLogs(
                        QStringLiteral("INSERT INTO %1 (`id_feature`, `id_product`, `id_feature_value`) VALUES (?, ?, ?)")
                            .arg(table),
                        {c.idFeature, idProduit, idValeur});
            }
            // The number logged is that of the features received, including those skipped for
            // having neither a value id nor a text.
            t.journaliserTraduction(QStringLiteral("workers.caracteristiques_produit_synchronisees"),
                                    {{QStringLiteral("id_produit"), idProduit},
                                     {QStringLiteral("nb_caracteristiques"), caracteristiques.size()}},
                                    NiveauDebug::succes);
        };
        co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_synchronisation_caracteristiques_produit"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}

// Runs inside the caller's job and creates the value in three tables: the value itself, its text
// per language, then its shops where that table exists. Each call creates a new value, even for a
// text used before. The id returned is never 0.
qint64 WorkerProduitMysql::_creerValeurCaracteristiquePersonnalisee(TransactionMysql& t, qint64 idFeature,
                                                                    const QString& valeur)
{
    const QString tableValeurShop = QStringLiteral("feature_value_shop");
    const qint64 id = t.executerRequeteAvecLogs(QStringLiteral("INSERT INTO %1 (`id_feature`, `custom`) VALUES (?, ?)")
                                                    .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("feature_value"))),
                                                {idFeature, 1})
                          .dernierIdInsere();
    // Without a generated id the rows that follow would point to no value, so the job is stopped
    // here.
    if (id == 0)
        throw ErreurSimple(traduire(QStringLiteral("workers.erreur_creation_valeur_personnalisee")));

    // The one text received is stored for each active language, so the value has a text in all of
    // them.
    const ResultatMysql langues = t.executerRequeteAvecLogs(
        QStringLiteral("SELECT `id_lang` FROM %1 WHERE `active` = 1").arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("lang"))));
    for (const LigneResultat ligne : langues)
        t.executerRequeteAvecLogs(QStringLiteral("INSERT INTO %1 (`id_feature_value`, `id_lang`, `value`) VALUES (?, ?, ?)")
                                      .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("feature_value_lang"))),
                                  {id, ligne.valeur(QStringLiteral("id_lang")), valeur});

    // Newer shops have no shop table for feature values: the step is skipped there.
    if (!_tablesAbsentes->contient(tableValeurShop)) {
        // Read before the try: the handler is meant for the missing link table alone, and an error
        // on `shop` itself goes straight up.
        const ResultatMysql shops = t.executerRequeteAvecLogs(
            QStringLiteral("SELECT `id_shop` FROM %1 WHERE `active` = 1").arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("shop"))));
        try {
            // INSERT IGNORE accepts a link that already exists, which a plain insert would refuse.
            for (const LigneResultat ligne : shops)
                t.executerRequeteAvecLogs(QStringLiteral("INSERT IGNORE INTO %1 (`id_feature_value`, `id_shop`) VALUES (?, ?)")
                                              .arg(HelperWorkerMysql::table(_prefixe, tableValeurShop)),
                                          {id, ligne.valeur(QStringLiteral("id_shop"))});
        } catch (const MysqlException& erreur) {
            // 1146 is MySQL's error for a table that does not exist. The name is checked as well,
            // so that the absence of another table still fails the job.
            if (erreur.code() != 1146 || !erreur.message().contains(tableValeurShop))
                throw;
            // Remembered on the connection, so the next custom values skip both the shop query and
            // the failing insert.
            _tablesAbsentes->ajouter(tableValeurShop);
            t.journaliserTraduction(QStringLiteral("workers.table_absente_ignoree"),
                                    {{QStringLiteral("table"), tableValeurShop}});
        }
    }

    t.journaliserTraduction(QStringLiteral("workers.valeur_personnalisee_creee"),
                            {{QStringLiteral("id"), id}, {QStringLiteral("valeur"), valeur}});
    return id;
}

QCoro::Task<> WorkerProduitMysql::associerProduitABoutiques(qint64 idProduit, QList<qint64> shopIds, bool active,
                                                            bool disponibleCommande, bool enLigne, double prix,
                                                            double prixAchat, qint64 idCategorieDefaut,
                                                            QString visibility, qint64 stock,
                                                            std::optional<qint64> idTaxRulesGroup)
{
    using namespace produit_mysql;
    const QString maintenant = _connexion->horlogeBoutique().maintenant();
    // The same values go to every shop of the list; a shop with its own price has to be written
    // separately.
    Ligne ligneShop;
    ligneShop.inserer(QStringLiteral("active"), drapeauProduit(active));
    ligneShop.inserer(QStringLiteral("visibility"), visibility);
    ligneShop.inserer(QStringLiteral("available_for_order"), drapeauProduit(disponibleCommande));
    ligneShop.inserer(QStringLiteral("show_price"), 1);
    ligneShop.inserer(QStringLiteral("online_only"), drapeauProduit(enLigne));
    // Tax rules group 1 when none is given, the same default as in ajouterProduit.
    ligneShop.inserer(QStringLiteral("id_tax_rules_group"), idTaxRulesGroup.value_or(1));
    ligneShop.inserer(QStringLiteral("id_category_default"), idCategorieDefaut);
    ligneShop.inserer(QStringLiteral("price"), prix);
    ligneShop.inserer(QStringLiteral("wholesale_price"), prixAchat);
    ligneShop.inserer(QStringLiteral("date_add"), maintenant);
    ligneShop.inserer(QStringLiteral("date_upd"), maintenant);
    // INSERT IGNORE leaves an existing stock row alone: `stock` is only a starting quantity and
    // does not overwrite what a shop already counts.
    const QString stockSql =
        QStringLiteral("INSERT IGNORE INTO %1 (`id_product`, `id_product_attribute`, `id_shop`, `id_shop_group`, "
                       "`quantity`, `depends_on_stock`, `out_of_stock`) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("stock_available")));
    // The shops are handled one after the other and not as one job: if one fails, the exception
    // ends the loop and the shops before it stay associated.
    for (const qint64 shop : std::as_const(shopIds)) {
        co_await HelperWorkerMysql::insererAssociationShop(_connexion, _debug, sourceProduitMysql, _prefixe, QStringLiteral("product"),
                                                           idProduit, shop, ligneShop);
        // In the order of the insert's columns: the product, combination 0 for the product's own
        // row, the shop, group 0, the quantity, then the two settings of a new row.
        const QVariantList parametres{idProduit, 0, shop, 0, stock, 0, 2};
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, stockSql, _debug, sourceProduitMysql, parametres);
    }
    // Once after the loop is enough, since it covers the product's stock rows of all shops; an
    // empty list wrote none.
    if (!shopIds.isEmpty())
        co_await _accorderQuantitesPhysiques(idProduit);
}

QCoro::Task<> WorkerProduitMysql::dissocierProduitDeBoutiques(qint64 idProduit, QList<qint64> shopIds)
{
    // One shop at a time: a failure ends the loop and is passed on, and the shops already handled
    // stay dissociated.
    for (const qint64 shop : std::as_const(shopIds))
        co_await HelperWorkerMysql::supprimerAssociationShop(_connexion, _debug, produit_mysql::sourceProduitMysql, _prefixe,
                                                             QStringLiteral("product"), idProduit, shop);
}

// --- Combinations -------------------------------------------------------------------------------

QCoro::Task<> WorkerProduitMysql::modifierDeclinaisonComplete(DeclinaisonProduit declinaison,
                                                              std::optional<QStringList> champsModifies,
                                                              std::optional<qint64> idShop)
{
    using namespace produit_mysql;
    const qint64 id = declinaison.idDeclinaison;
    try {
        // As in the product update, no set means all columns, and an empty change list counts as
        // none.
        std::optional<QSet<QString>> colonnes;
        if (champsModifies && !champsModifies->isEmpty()) {
            colonnes.emplace();
            const QLatin1String prefixeChamp("declinaison_");
            for (const QString& nom : std::as_const(*champsModifies)) {
                // The prefix is optional: "declinaison_poids" and "poids" both become "poids" and
                // select the column `weight`.
                const QString champ =
                    nom.startsWith(prefixeChamp) ? nom.mid(prefixeChamp.size()) : nom;
                // A name without an entry here selects no column and raises no error, unlike in
                // the product update.
                for (const auto& [noms, colonne] : champsDeclinaisonMysql()) {
                    if (noms.contains(champ))
                        colonnes->insert(colonne);
                }
            }
        }

        // With a change list the location is written when it is named, even if empty, which clears
        // it. In a full write an empty location is not sent to the stock rows.
        const bool location = colonnes ? colonnes->contains(QStringLiteral("location")) : !declinaison.emplacement.isEmpty();
        // A changed row shows the combination is still there; otherwise it is read once written.
        bool present = false;
        bool ecrit = false;
        if (location) {
            // True only if a row changed; whether it went to the stock rows or to the combination
            // row is decided by the method called.
            present = co_await _modifierLocationDeclinaison(id, declinaison.idProduit, declinaison.emplacement) > 0;
            ecrit = true;
        }

        const ValeursColonnesProduit gardees = garderColonnesProduit(valeursDeclinaisonMysql(declinaison), colonnes);
        if (!gardees.isEmpty()) {
            const QString prefixe = _prefixe;
            // The combination row and its shop rows (those the shop's pages read) as one job.
            bool reindexer = false;
            // One code among the values is enough to ask for indexing; a change of price or weight
            // is not.
            for (const auto& valeur : gardees)
                reindexer = reindexer || colonneIndexeeDeclinaison(valeur.first);
            const QString maintenant = _connexion->horlogeBoutique().maintenant();
            std::function<std::optional<qint64>(TransactionMysql&)> travail = [prefixe, gardees, id, idShop, reindexer,
                                                                               maintenant](TransactionMysql& t) {
                const std::optional<qint64> lignes = ecrireDeclinaisonEtBoutiques(t, prefixe, gardees, id, idShop);
                // The product is dated only if at least one column could be written: a shop that
                // has none of them was not changed.
                if (lignes)
                    marquerProduitDeDeclinaison(t, prefixe, id, maintenant, reindexer);
                return lignes;
            };
            const std::optional<qint64> lignes =
                co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
            // No value means that the shop has none of the columns; `ecrit` then keeps what the
            // location write set.
            if (lignes) {
                present = present || *lignes > 0;
                ecrit = true;
            }
        }
        // Statements ran but changed nothing: either the values were already there or the
        // combination no longer exists. The lookup tells them apart and throws in the second case,
        // so a change to a deleted combination is not reported as done.
        if (ecrit && !present) {
            const QString table = QStringLiteral("product_attribute");
            const Ligne cle{{QStringLiteral("id_product_attribute"), id}};
            co_await _verifierLignePresente(table, cle, id);
        }

        const QString champs = colonnes ? champsModifies->join(QStringLiteral(", ")) : QStringLiteral("complete");
        _debug->succes(traduire(QStringLiteral("workers.declinaison_champ_modifie"),
                                {{QStringLiteral("id"), id}, {QStringLiteral("champ"), champs}}),
                       sourceProduitMysql);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_modification_declinaison"),
                                {{QStringLiteral("id"), id}, {QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}

QCoro::Task<qint64> WorkerProduitMysql::_modifierLocationDeclinaison(qint64 idDeclinaison, qint64 idProduit,
                                                                     QString location)
{
    using namespace produit_mysql;
    // The combination's own column is a fallback for shops without a stock location. A stock
    // update that changed no row still counts as handled and does not lead to the second
    // statement.
    if (_locationStockSupportee != SupportColonne::nonSupportee) {
        const std::optional<qint64> lignes = co_await _modifierLocationStock(location, idProduit, idDeclinaison);
        if (lignes)
            co_return *lignes;
    }
    const QString sql = QStringLiteral("UPDATE %1 SET `location` = ? WHERE `id_product_attribute` = ?")
                            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute")));
    const QVariantList parametres{location, idDeclinaison};
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, sourceProduitMysql, parametres);
    // As above, the number of changed rows, which can be 0 for a value already in place.
    co_return resultat.nombreLignesAffectees();
}

QCoro::Task<> WorkerProduitMysql::modifierStockDeclinaison(qint64 idDeclinaison, qint64 idProduit, qint64 quantite)
{
    using namespace produit_mysql;
    try {
        const QString prefixe = _prefixe;
        const std::shared_ptr<ColonnesAbsentes> absentes = _colonnesAbsentes;
        // Read before the job and handed over as a copy; the job reports what it learned through
        // its result, and the worker's flag is updated after it.
        const bool quantiteDeclinaison = _quantiteDeclinaisonSupportee != SupportColonne::nonSupportee;
        // One job: the combination's quantity, the product's total and the physical quantities
        // are written together or not at all. The result: whether the combination row has a
        // quantity column, when this write found out.
        std::function<std::optional<bool>(TransactionMysql&)> travail =
            [prefixe, absentes, quantiteDeclinaison, idDeclinaison, idProduit, quantite](TransactionMysql& t) {
                // Empty when the column was not tried, true when the update passed, false when the
                // shop has no such column.
                std::optional<bool> colonneQuantite;
                // Newer shops keep a combination's quantity only in its stock rows.
                if (quantiteDeclinaison) {
                    try {
                        const ResultatMysql resultat = t.executerRequeteAvecLogs(
                            QStringLiteral("UPDATE %1 SET `quantity` = ? WHERE `id_product_attribute` = ?")
                                .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product_attribute"))),
                            {quantite, idDeclinaison});
                        // Set as soon as the statement passes: a column that exists but changed no
                        // row is still supported.
                        colonneQuantite = true;
                        if (resultat.nombreLignesAffectees() == 0)
                            t.journaliserTraduction(QStringLiteral("workers.stock_aucune_ligne_product_attribute"),
                                                    {{QStringLiteral("id_declinaison"), idDeclinaison}},
                                                    NiveauDebug::avertissement);
                    } catch (const MysqlException& erreur) {
                        // Only the missing `quantity` column is absorbed and the job goes on with
                        // the stock rows; any other error ends it.
                        if (HelperWorkerMysql::colonneInconnue(erreur) != QStringLiteral("quantity"))
                            throw;
                        colonneQuantite = false;
                        t.journaliserTraduction(QStringLiteral("workers.colonne_absente_version_ancienne"),
                                                {{QStringLiteral("colonne"), QStringLiteral("quantity")}});
                    }
                }

                const QString tableStock = HelperWorkerMysql::table(prefixe, QStringLiteral("stock_available"));
                // There is no shop in the condition, so the quantity is set in every shop where
                // the combination has a stock row.
                const ResultatMysql resultat = t.executerRequeteAvecLogs(
                    QStringLiteral("UPDATE %1 SET `quantity` = ? WHERE `id_product` = ? AND `id_product_attribute` = ?")
                        .arg(tableStock),
                    {quantite, idProduit, idDeclinaison});
                if (resultat.nombreLignesAffectees() == 0) {
                    // No changed row also means the rows already held that quantity: only a
                    // combination without any stock row gets one.
                    const ResultatMysql existant = t.executerRequeteAvecLogs(
                        QStringLiteral("SELECT 1 FROM %1 WHERE `id_product` = ? AND `id_product_attribute` = ? LIMIT 1")
                            .arg(tableStock),
                        {idProduit, idDeclinaison});
                    // Example: a stock of 5 set to 5 again changes no row, but the lookup finds
                    // the row and nothing is inserted.
                    if (existant.estVide()) {
                        // A stock row for a combination the shop deleted would be an orphan.
                        verifierLignePresente(t, prefixe, QStringLiteral("product_attribute"),
                                              Ligne{{QStringLiteral("id_product_attribute"), idDeclinaison},
                                                    {QStringLiteral("id_product"), idProduit}},
                                              idDeclinaison);
                        t.journaliserTraduction(QStringLiteral("workers.stock_absent_ligne_ajoutee"),
                                                {{QStringLiteral("produit"), idProduit},
                                                 {QStringLiteral("declinaison"), idDeclinaison}},
                                                NiveauDebug::avertissement);
                        // The missing row is created for shop 1 and group 0 only, with the
                        // requested quantity.
                        t.executerRequeteAvecLogs(
                            QStringLiteral("INSERT INTO %1 (`id_product`, `id_product_attribute`, `id_shop`, `id_shop_group`, "
                                           "`quantity`, `depends_on_stock`, `out_of_stock`) VALUES (?, ?, ?, ?, ?, ?, ?)")
                                .arg(tableStock),
                            {idProduit, idDeclinaison, 1, 0, quantite, 0, 2});
                    }
                }
                // After the combination's rows, which it adds up, and before the physical
                // quantities, which are derived from the totals. With combinations at 4 and 6, the
                // product row becomes 10, and its physical quantity 10 plus what is reserved.
                totaliserStockProduit(t, prefixe, idProduit, idDeclinaison);
                accorderQuantitesPhysiques(t, prefixe, *absentes, idProduit);
                return colonneQuantite;
            };
        const std::optional<bool> colonneQuantite =
            co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
        // Left alone when the column was not tried, which happens once it is known to be missing.
        if (colonneQuantite)
            _quantiteDeclinaisonSupportee = *colonneQuantite ? SupportColonne::supportee : SupportColonne::nonSupportee;
        _debug->succes(traduire(QStringLiteral("workers.stock_declinaison_modifie"),
                                {{QStringLiteral("id_declinaison"), idDeclinaison},
                                 {QStringLiteral("nouveau_stock"), quantite}}),
                       sourceProduitMysql);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_modification_stock_declinaison"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}

// Reads the product's own stock row, combination 0, which totaliserStockProduit keeps at the sum
// of the combinations. Nothing is returned when there is no such row or its quantity is
// unreadable, so an actual stock of 0 stays distinct from an unknown one.
QCoro::Task<std::optional<qint64>> WorkerProduitMysql::lireQuantiteProduit(qint64 idProduit, std::optional<qint64> idShop)
{
    QString sql = QStringLiteral("SELECT `quantity` FROM %1 WHERE `id_product` = ? AND `id_product_attribute` = 0")
                      .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("stock_available")));
    QVariantList parametres{idProduit};
    // Shop 0 and no shop are treated alike: without the filter, the row with the lowest shop id is
    // used.
    if (idShop && *idShop > 0) {
        sql += QStringLiteral(" AND `id_shop` = ?");
        parametres.append(*idShop);
    }
    // Makes the choice of the single row repeatable when several shops or groups have one.
    sql += QStringLiteral(" ORDER BY `id_shop`, `id_shop_group` LIMIT 1");
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, produit_mysql::sourceProduitMysql, parametres);
    if (resultat.estVide())
        co_return std::nullopt;
    co_return HelperWorkerMysql::convertirVersInt(resultat.premiere().valeur(0));
}

QCoro::Task<> WorkerProduitMysql::modifierAttributsDeclinaison(QList<AttributProduit> attributs, qint64 idDeclinaison)
{
    using namespace produit_mysql;
    try {
        const QString table = HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute_combination"));
        const QString prefixe = _prefixe;
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // One job: a failure leaves the former attribute values.
        std::function<void(TransactionMysql&)> travail = [attributs, idDeclinaison, table, prefixe,
                                                          maintenant](TransactionMysql& t) {
            // The list replaces the former attributes; an empty one leaves the combination without
            // any.
            t.executerRequeteAvecLogs(QStringLiteral("DELETE FROM %1 WHERE `id_product_attribute` = ?").arg(table),
                                      {idDeclinaison});
            for (const AttributProduit& attribut : attributs)
                t.executerRequeteAvecLogs(
                    QStringLiteral("INSERT INTO %1 (`id_product_attribute`, `id_attribute`) VALUES (?, ?)").arg(table),
                    {idDeclinaison, attribut.idAttribut});
            // A change of attributes always sends the product back to indexing, whatever the
            // attributes are. It works after the delete above because that touches the links and
            // not the combination's row.
            marquerProduitDeDeclinaison(t, prefixe, idDeclinaison, maintenant, true);
            t.journaliserTraduction(QStringLiteral("workers.attributs_declinaison_synchronises"),
                                    {{QStringLiteral("id_declinaison"), idDeclinaison},
                                     {QStringLiteral("nb_attributs"), attributs.size()}},
                                    NiveauDebug::succes);
        };
        co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_synchronisation_attributs_declinaison"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}

// Loads the attribute ids of many combinations with one query, as a map from the combination to
// its attributes. A combination without attributes has no entry. A failure is logged and gives an
// empty map, so the caller cannot tell it from a shop without combinations.
QCoro::Task<QMap<qint64, QList<qint64>>> WorkerProduitMysql::_prechargerAttributsDeclinaisonsIds(
    std::optional<QList<qint64>> idsProduits)
{
    using namespace produit_mysql;
    try {
        const QString combinaisons = HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute_combination"));
        QString sql;
        // An empty list of products reads all combinations, exactly like no list; a caller with no
        // product to load must not call with an empty list expecting an empty result.
        if (idsProduits && !idsProduits->isEmpty())
            sql = QStringLiteral("SELECT pac.`id_product_attribute`, pac.`id_attribute` FROM %1 pac "
                                 "INNER JOIN %2 pa ON pa.`id_product_attribute` = pac.`id_product_attribute` "
                                 "WHERE pa.`id_product` IN (%3) "
                                 "ORDER BY pac.`id_product_attribute`, pac.`id_attribute`")
                      .arg(combinaisons, HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute")),
                           joindreIdsProduit(*idsProduits));
        else
            sql = QStringLiteral("SELECT pac.`id_product_attribute`, pac.`id_attribute` FROM %1 pac "
                                 "ORDER BY pac.`id_product_attribute`, pac.`id_attribute`")
                      .arg(combinaisons);
        const LignesBrutesMysql lignes =
            co_await HelperWorkerMysql::lireLignesBrutesAvecLogs(_connexion, sql, _debug, sourceProduitMysql);
        // The column positions are found once, so the loop reads each row by index instead of
        // looking names up again.
        const int declinaison = lignes.indice(QStringLiteral("id_product_attribute"));
        const int attribut = lignes.indice(QStringLiteral("id_attribute"));
        QMap<qint64, QList<qint64>> attributs;
        // Operator [] creates the list at the first row of a combination, and the ORDER BY makes
        // each list ascend by attribute id.
        for (qsizetype i = 0; i < lignes.taille(); ++i)
            attributs[lignes.entier(i, declinaison, 0)].append(lignes.entier(i, attribut, 0));
        co_return attributs;
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_prechargement_attributs_declinaisons"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
    }
    co_return QMap<qint64, QList<qint64>>();
}

// --- Creation and deletion ----------------------------------------------------------------------

QCoro::Task<qint64> WorkerProduitMysql::ajouterProduit(NouveauProduitMysql produit)
{
    using namespace produit_mysql;
    try {
        // One text is derived from the visibility and the catalogue flag and used for both the
        // product row and the shop rows.
        const QString visibilite = Produit::visibiliteOuDrapeau(produit.visibility, produit.visibleCatalogue);
        QVariant dateDisponibilite;
        if (produit.dateDisponibilite) {
            const DateHeure& d = *produit.dateDisponibilite;
            // Only the day is kept: month and day are padded to two digits, so 7 March 2024 gives
            // 2024-03-07. Without a date the column receives NULL.
            dateDisponibilite = QStringLiteral("%1-%2-%3")
                                    .arg(d.annee())
                                    .arg(d.mois(), 2, 10, QLatin1Char('0'))
                                    .arg(d.jour(), 2, 10, QLatin1Char('0'));
        }
        // Shared by the product row and the shop rows, so that both hold the same group when the
        // default of 1 applies.
        const qint64 idTaxRulesGroup = produit.idTaxRulesGroup.value_or(1);
        // The whole product row except its two dates, which are added when the insert is built.
        // Values such as the redirect type or the state are fixed starting values and do not come
        // from the caller; `indexed` at 0 leaves the new product for the shop's indexing.
        const ValeursColonnesProduit ligneProduit{
            {QStringLiteral("id_manufacturer"), produit.idMarque.value_or(0)},
            {QStringLiteral("id_supplier"), produit.idFournisseur.value_or(0)},
            {QStringLiteral("reference"), produit.reference.value_or(QString())},
            {QStringLiteral("price"), produit.prix},
            {QStringLiteral("wholesale_price"), produit.prixAchat},
            {QStringLiteral("ean13"), produit.ean13.value_or(QString())},
            {QStringLiteral("upc"), produit.upc.value_or(QString())},
            {QStringLiteral("quantity"), produit.stock},
            {QStringLiteral("weight"), produit.poids},
            {QStringLiteral("active"), drapeauProduit(produit.active)},
            {QStringLiteral("available_for_order"), drapeauProduit(produit.disponibleCommande)},
            {QStringLiteral("visibility"), visibilite},
            {QStringLiteral("online_only"), drapeauProduit(produit.enLigne)},
            {QStringLiteral("id_category_default"), produit.idCategorieDefaut},
            {QStringLiteral("id_tax_rules_group"), idTaxRulesGroup},
            {QStringLiteral("id_shop_default"), 1},
            {QStringLiteral("on_sale"), 0},
            {QStringLiteral("ecotax"), produit.ecotax},
            {QStringLiteral("minimal_quantity"), 1},
            {QStringLiteral("low_stock_alert"), drapeauProduit(produit.lowStockAlert)},
            {QStringLiteral("low_stock_threshold"), produit.lowStockThreshold.value_or(0)},
            {QStringLiteral("unit_price_ratio"), produit.unitPriceRatio},
            {QStringLiteral("unity"), produit.unity.value_or(QString())},
            {QStringLiteral("additional_shipping_cost"), produit.additionalShippingCost},
            {QStringLiteral("location"), produit.location.value_or(QString())},
            {QStringLiteral("width"), produit.largeur},
            {QStringLiteral("height"), produit.hauteur},
            {QStringLiteral("depth"), produit.profondeur},
            {QStringLiteral("out_of_stock"), produit.outOfStock},
            {QStringLiteral("additional_delivery_times"), 1},
            {QStringLiteral("quantity_discount"), 0},
            {QStringLiteral("customizable"), produit.customizable},
            {QStringLiteral("uploadable_files"), produit.uploadableFiles},
            {QStringLiteral("text_fields"), produit.textFields},
            {QStringLiteral("redirect_type"), QStringLiteral("404")},
            {QStringLiteral("id_type_redirected"), 0},
            {QStringLiteral("show_condition"), 0},
            {QStringLiteral("condition"), produit.condition},
            {QStringLiteral("show_price"), 1},
            {QStringLiteral("indexed"), 0},
            {QStringLiteral("cache_is_pack"), 0},
            {QStringLiteral("cache_has_attachments"), 0},
            {QStringLiteral("is_virtual"), drapeauProduit(produit.isVirtual)},
            {QStringLiteral("advanced_stock_management"), drapeauProduit(produit.advancedStockManagement)},
            {QStringLiteral("pack_stock_type"), 3},
            {QStringLiteral("state"), 1},
            {QStringLiteral("product_type"), QStringLiteral("standard")},
            {QStringLiteral("available_date"), dateDisponibilite},
        };
        // An empty list would leave the product in no shop at all: it goes to shop 1 as without one.
        QList<qint64> shops = produit.shopIds.value_or(QList<qint64>());
        if (shops.isEmpty())
            shops = {1};

        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // Repeats the product row's values for the columns both tables have, since a shop row that
        // differed would give that shop another price or visibility than the product.
        Ligne ligneShop;
        ligneShop.inserer(QStringLiteral("active"), drapeauProduit(produit.active));
        ligneShop.inserer(QStringLiteral("visibility"), visibilite);
        ligneShop.inserer(QStringLiteral("available_for_order"), drapeauProduit(produit.disponibleCommande));
        ligneShop.inserer(QStringLiteral("show_price"), 1);
        ligneShop.inserer(QStringLiteral("online_only"), drapeauProduit(produit.enLigne));
        ligneShop.inserer(QStringLiteral("id_tax_rules_group"), idTaxRulesGroup);
        ligneShop.inserer(QStringLiteral("id_category_default"), produit.idCategorieDefaut);
        ligneShop.inserer(QStringLiteral("price"), produit.prix);
        ligneShop.inserer(QStringLiteral("wholesale_price"), produit.prixAchat);
        ligneShop.inserer(QStringLiteral("date_add"), maintenant);
        ligneShop.inserer(QStringLiteral("date_upd"), maintenant);
        // As the product row: the shop row's own default ("default") would differ from it.
        ligneShop.inserer(QStringLiteral("redirect_type"), QStringLiteral("404"));

        const QString tableProduit = HelperWorkerMysql::table(_prefixe, QStringLiteral("product"));
        const QString tableStock = HelperWorkerMysql::table(_prefixe, QStringLiteral("stock_available"));
        const QString tableCategorie = HelperWorkerMysql::table(_prefixe, QStringLiteral("category_product"));
        // Copied out of `produit` so that the job captures only what it needs; `produit` itself is
        // still used by the error message.
        const QList<ProduitLangue> langues = produit.langues;
        const qint64 stock = produit.stock;
        const qint64 idCategorieDefaut = produit.idCategorieDefaut;
        // One job: a failing step leaves no row of the new product.
        std::function<qint64(TransactionMysql&)> travail = [this, ligneProduit, shops, ligneShop, tableProduit, tableStock,
                                                            tableCategorie, langues, stock, idCategorieDefaut,
                                                            maintenant](TransactionMysql& t) {
            // Columns this shop's version lacks are dropped one by one.
            static const QStringList optionnelles{QStringLiteral("state"), QStringLiteral("product_type"),
                                                  QStringLiteral("low_stock_alert"), QStringLiteral("low_stock_threshold"),
                                                  QStringLiteral("pack_stock_type")};
            // A working copy: the loop removes columns from it, while the captured row stays
            // complete.
            ValeursColonnesProduit colonnes = ligneProduit;
            qint64 id = 0;
            // Ends with a successful insert or an exception. Each retry has one column less, and
            // only the five optional ones can be removed, so there are at most six attempts.
            for (;;) {
                QStringList noms;
                QVariantList valeurs;
                for (const auto& [colonne, valeur] : std::as_const(colonnes)) {
                    noms.append(HelperWorkerMysql::identifiant(colonne));
                    valeurs.append(valeur);
                }
                // Twice, for `date_add` and `date_upd`, which the SQL names after the other
                // columns. They must be added before the markers are counted from the size of
                // `valeurs`.
                valeurs.append(maintenant);
                valeurs.append(maintenant);
                const QString sql = QStringLiteral("INSERT INTO %1 (%2, `date_add`, `date_upd`) VALUES (%3)")
                                        .arg(tableProduit, noms.join(QStringLiteral(", ")),
                                             HelperWorkerSqlite::marqueurs(valeurs.size()));
                try {
                    id = t.executerRequeteAvecLogs(sql, valeurs).dernierIdInsere();
                    break;
                } catch (const MysqlException& erreur) {
                    const std::optional<QString> absente = HelperWorkerMysql::colonneInconnue(erreur);
                    // Retries only for a column that is unknown to the shop, allowed to be missing
                    // and still in the list. A missing mandatory column fails the creation.
                    if (!absente || !optionnelles.contains(*absente) || !contientColonneProduit(colonnes, *absente))
                        throw;
                    colonnes = garderColonnesProduit(colonnes, std::nullopt, {*absente});
                }
            }

            if (!langues.isEmpty()) {
                // The translations were prepared before the product had an id; the copies receive
                // the one just generated, without which the rows would not belong to the product.
                QList<ProduitLangue> copies = langues;
                for (ProduitLangue& l : copies)
                    l.idProduit = id;
                // The translations are per shop: each shop of the product gets its rows.
                for (const qint64 shop : shops)
                    HelperWorkerMysql::insererTraductions(t, _prefixe, _traductionsProduit(copies, shop),
                                                          *_colonnesAbsentes, colonnesTraductionOptionnellesProduit());
            }

            // The product's own stock row, combination 0 and group 0. Each shop gets the full
            // quantity: it is not divided among them.
            const QString stockSql =
                QStringLiteral("INSERT IGNORE INTO %1 (`id_product`, `id_product_attribute`, `id_shop`, `id_shop_group`, "
                               "`quantity`, `depends_on_stock`, `out_of_stock`) VALUES (?, 0, ?, 0, ?, 0, 2)")
                    .arg(tableStock);
            for (const qint64 shop : shops) {
                HelperWorkerMysql::insererAssociationShop(t, _prefixe, QStringLiteral("product"), id, shop, ligneShop);
                t.executerRequeteAvecLogs(stockSql, {id, shop, stock});
            }
            // The new product is linked to its default category only; other categories are written
            // by the category update.
            t.executerRequeteAvecLogs(
                QStringLiteral("INSERT INTO %1 (`id_category`, `id_product`, `position`) VALUES (?, ?, 0)").arg(tableCategorie),
                {idCategorieDefaut, id});
            return id;
        };
        const qint64 id = co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
        // A second job, after the first has ended, because it works on the stock rows that the
        // first one created.
        co_await _accorderQuantitesPhysiques(id);
        co_return id;
    } catch (const std::exception& erreur) {
        // The message carries the product's name, as a failed creation has no id to show.
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_ajout_produit"),
                                {{QStringLiteral("details"), produit.nom + QStringLiteral(": ") + texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}

QCoro::Task<> WorkerProduitMysql::supprimerProduits(QList<qint64> idsProduits)
{
    using namespace produit_mysql;
    if (idsProduits.isEmpty())
        co_return;
    try {
        // Adds the shop's prefix to a table name, to keep the list below readable.
        const auto table = [this](const char* nom) { return HelperWorkerMysql::table(_prefixe, QString::fromLatin1(nom)); };
        // Holds one placeholder, like each statement below it is placed in, so the same single
        // bound id fits all of them.
        const QString declinaisons =
            QStringLiteral("SELECT `id_product_attribute` FROM %1 WHERE `id_product` = ?").arg(table("product_attribute"));
        const QString images = QStringLiteral("SELECT `id_image` FROM %1 WHERE `id_product` = ?").arg(table("image"));
        const QString parProduit = QStringLiteral("DELETE FROM %1 WHERE `id_product` = ?");
        const QString parDeclinaison = QStringLiteral("DELETE FROM %1 WHERE `id_product_attribute` IN (%2)");
        const QString parImage = QStringLiteral("DELETE FROM %1 WHERE `id_image` IN (%2)");
        // The order is part of the logic. The rows found through `product_attribute` and `image`
        // go before those two tables, because their subqueries would find nothing once the parents
        // are deleted, and the children would stay behind. The product row goes last.
        const QStringList requetes{
            parProduit.arg(table("category_product")),
            parProduit.arg(table("feature_product")),
            parDeclinaison.arg(table("product_attribute_combination"), declinaisons),
            parDeclinaison.arg(table("product_attribute_image"), declinaisons),
            parDeclinaison.arg(table("product_attribute_shop"), declinaisons),
            parProduit.arg(table("product_attribute")),
            parProduit.arg(table("specific_price")),
            parProduit.arg(table("stock_available")),
            parImage.arg(table("image_lang"), images),
            parImage.arg(table("image_shop"), images),
            parProduit.arg(table("image")),
            parProduit.arg(table("product_lang")),
            parProduit.arg(table("product_shop")),
            parProduit.arg(table("product")),
        };
        // When a product fails, the ones before it stay deleted and the ones after it are not
        // tried.
        for (const qint64 id : std::as_const(idsProduits)) {
            // One job per product: a failure leaves that product whole.
            std::function<void(TransactionMysql&)> travail = [requetes, id](TransactionMysql& t) {
                for (const QString& sql : requetes)
                    t.executerRequeteAvecLogs(sql, {id});
                t.journaliserTraduction(QStringLiteral("messages_workers.entite_supprimee_succes"),
                                        {{QStringLiteral("entite"), QStringLiteral("Produit (ID: %1)").arg(id)}},
                                        NiveauDebug::succes);
            };
            co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
        }
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_suppression_produits"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}

// --- Combination creation, deletion and default --------------------------------------------------

QCoro::Task<> WorkerProduitMysql::ajouterDeclinaisonBDD(QList<AttributProduit> attributs, qint64 idProduit)
{
    using namespace produit_mysql;
    try {
        const QString prefixe = _prefixe;
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // One job: a failure leaves no part of the new combination.
        std::function<void(TransactionMysql&)> travail = [prefixe, attributs, idProduit, maintenant](TransactionMysql& t) {
            // The combination starts without reference or price impact and with a minimal quantity
            // of 1. Its default mark is NULL and not 0, because the shop's unique key on product
            // and mark accepts many NULL but one of any other value.
            const qint64 id =
                t.executerRequeteAvecLogs(
                     QStringLiteral("INSERT INTO %1 (`id_product`, `reference`, `ean13`, `price`, `weight`, `default_on`, "
                                    "`minimal_quantity`) VALUES (?, '', '', 0, 0, NULL, 1)")
                         .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product_attribute"))),
                     {idProduit})
                    .dernierIdInsere();
            // Without an id the links below would belong to no combination, so the job is given
            // up.
            if (id == 0)
                throw ErreurSimple(traduire(QStringLiteral("workers.erreur_creation_declinaison_id")));
            const QString lien = QStringLiteral("INSERT INTO %1 (`id_product_attribute`, `id_attribute`) VALUES (?, ?)")
                                     .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product_attribute_combination")));
            // No attribute at all is accepted and gives a combination without values.
            for (const AttributProduit& attribut : attributs)
                t.executerRequeteAvecLogs(lien, {id, attribut.idAttribut});

            // The new combination goes to the shops that hold the product, read in the same job as
            // the inserts.
            QList<qint64> shops;
            const ResultatMysql lignes = t.executerRequeteAvecLogs(
                QStringLiteral("SELECT `id_shop` FROM %1 WHERE `id_product` = ?")
                    .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product_shop"))),
                {idProduit});
            for (const LigneResultat ligne : lignes) {
                if (const std::optional<qint64> shop = HelperWorkerMysql::convertirVersInt(ligne.valeur(QStringLiteral("id_shop"))))
                    shops.append(*shop);
            }
            // A product without any shop row gets its combination in shop 1, the default used
            // throughout these writes.
            if (shops.isEmpty())
                shops = {1};
            const QString ligneShop =
                QStringLiteral("INSERT IGNORE INTO %1 (`id_product_attribute`, `id_product`, `id_shop`, `price`, `weight`, "
                               "`default_on`) VALUES (?, ?, ?, 0, 0, NULL)")
                    .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product_attribute_shop")));
            // The stock starts at 0 with a row per shop, so a later stock change finds rows to
            // update and does not have to create one.
            const QString ligneStock =
                QStringLiteral("INSERT IGNORE INTO %1 (`id_product`, `id_product_attribute`, `id_shop`, `id_shop_group`, "
                               "`quantity`, `depends_on_stock`, `out_of_stock`) VALUES (?, ?, ?, 0, 0, 0, 2)")
                    .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("stock_available")));
            for (const qint64 shop : std::as_const(shops)) {
                t.executerRequeteAvecLogs(ligneShop, {id, idProduit, shop});
                t.executerRequeteAvecLogs(ligneStock, {idProduit, id, shop});
            }
            // Marked for indexing, as the product has gained a combination.
            marquerProduitModifie(t, prefixe, idProduit, std::nullopt, maintenant, true);
            t.journaliserTraduction(QStringLiteral("workers.declinaison_ajoutee"),
                                    {{QStringLiteral("count"), attributs.size()},
                                     {QStringLiteral("nb_attributs"), attributs.size()},
                                     {QStringLiteral("id_produit"), idProduit}},
                                    NiveauDebug::succes);
        };
        co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_ajout_declinaison"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}

QCoro::Task<> WorkerProduitMysql::supprimerDeclinaisonBDD(qint64 idDeclinaison)
{
    using namespace produit_mysql;
    try {
        // Links, stock and shop rows go before the combination itself. All four statements use the
        // same single condition, so one list and one bound id are enough.
        QStringList requetes;
        for (const char* table : {"product_attribute_combination", "stock_available", "product_attribute_shop",
                                  "product_attribute"})
            requetes.append(QStringLiteral("DELETE FROM %1 WHERE `id_product_attribute` = ?")
                                .arg(HelperWorkerMysql::table(_prefixe, QString::fromLatin1(table))));
        const QString prefixe = _prefixe;
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        std::function<void(TransactionMysql&)> travail = [requetes, idDeclinaison, prefixe, maintenant](TransactionMysql& t) {
            // Before the deletions: the product is found through the combination's row, and
            // afterwards there would be nothing left to find it by. A combination already gone
            // marks no product, and the deletions below then remove only leftovers, if there are
            // any.
            marquerProduitDeDeclinaison(t, prefixe, idDeclinaison, maintenant, true);
            for (const QString& sql : requetes)
                t.executerRequeteAvecLogs(sql, {idDeclinaison});
            t.journaliserTraduction(QStringLiteral("workers.declinaison_supprimee"), {{QStringLiteral("id"), idDeclinaison}},
                                    NiveauDebug::succes);
        };
        co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_suppression_declinaison"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}

QCoro::Task<> WorkerProduitMysql::definirDeclinaisonParDefaut(qint64 idDeclinaison, qint64 idProduit)
{
    using namespace produit_mysql;
    try {
        const QString declinaisons = HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute"));
        const QString shops = HelperWorkerMysql::table(_prefixe, QStringLiteral("product_attribute_shop"));
        const QString prefixe = _prefixe;
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        std::function<void(TransactionMysql&)> travail = [declinaisons, shops, idDeclinaison, idProduit, prefixe,
                                                          maintenant](TransactionMysql& t) {
            // A combination of another product would clear this product's default, then break
            // the other product's unique default key.
            const ResultatMysql appartient = t.executerRequeteAvecLogs(
                QStringLiteral("SELECT 1 FROM %1 WHERE `id_product_attribute` = ? AND `id_product` = ?").arg(declinaisons),
                {idDeclinaison, idProduit});
            // Thrown before any mark is touched, so a wrong pair leaves the product's current
            // default in place.
            if (appartient.estVide())
                throw std::invalid_argument(traduire(QStringLiteral("workers.declinaison_hors_produit"),
                                                     {{QStringLiteral("id"), idDeclinaison},
                                                      {QStringLiteral("id_produit"), idProduit}})
                                                .toStdString());
            // The marks of the whole product are cleared first, including that of the combination
            // itself if it was already the default. At no moment do two combinations of the
            // product hold 1, which the unique key would refuse.
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `default_on` = NULL WHERE `id_product` = ?").arg(declinaisons),
                                      {idProduit});
            // The shop rows follow the same order as the combination rows, and both are updated
            // for all shops at once.
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `default_on` = NULL WHERE `id_product` = ?").arg(shops),
                                      {idProduit});
            t.executerRequeteAvecLogs(
                QStringLiteral("UPDATE %1 SET `default_on` = 1 WHERE `id_product_attribute` = ?").arg(declinaisons),
                {idDeclinaison});
            // Sets the mark in each shop that has a row for the combination; a shop without one is
            // left with no default for this product.
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `default_on` = 1 WHERE `id_product_attribute` = ?").arg(shops),
                                      {idDeclinaison});
            // Dated but not re-indexed: the default mark is not among the values the search index
            // reads.
            marquerProduitModifie(t, prefixe, idProduit, std::nullopt, maintenant, false);
            t.journaliserTraduction(QStringLiteral("produits.declinaison_defaut_definie"),
                                    {{QStringLiteral("id"), idDeclinaison}}, NiveauDebug::succes);
        };
        co_await HelperWorkerMysql::transaction(_connexion, _debug, sourceProduitMysql, travail);
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_definition_declinaison_defaut"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       sourceProduitMysql, std::nullopt, texteErreur(erreur));
        throw;
    }
}
