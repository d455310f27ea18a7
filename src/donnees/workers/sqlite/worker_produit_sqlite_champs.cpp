// Single-field edits of the product cache. Column names come from the caller, so each is
// checked against the columns of its table before it is written into a statement.
#include "donnees/workers/sqlite/worker_produit_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/requetes_cache_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QSet>

namespace {

using R = RequetesCacheSqlite;

// The product edits hand this list to colonneAutorisee, so a column missing here cannot be edited.
// The flag set and the shop column set further down hold only names from this list. A name added
// to one of those sets has no effect in an edit unless it is also listed here.
const QStringList colonnesProduit{
    QStringLiteral("id_product"), QStringLiteral("id_supplier"), QStringLiteral("id_manufacturer"),
    QStringLiteral("id_category_default"), QStringLiteral("id_shop_default"), QStringLiteral("id_tax_rules_group"),
    QStringLiteral("on_sale"), QStringLiteral("online_only"), QStringLiteral("ean13"), QStringLiteral("isbn"),
    QStringLiteral("upc"), QStringLiteral("ecotax"), QStringLiteral("quantity"), QStringLiteral("minimal_quantity"),
    QStringLiteral("low_stock_threshold"), QStringLiteral("low_stock_alert"), QStringLiteral("price"),
    QStringLiteral("wholesale_price"), QStringLiteral("unity"), QStringLiteral("unit_price_ratio"),
    QStringLiteral("additional_shipping_cost"), QStringLiteral("reference"), QStringLiteral("supplier_reference"),
    QStringLiteral("location"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("depth"),
    QStringLiteral("weight"), QStringLiteral("out_of_stock"), QStringLiteral("additional_delivery_times"),
    QStringLiteral("quantity_discount"), QStringLiteral("customizable"), QStringLiteral("uploadable_files"),
    QStringLiteral("text_fields"), QStringLiteral("active"), QStringLiteral("redirect_type"),
    QStringLiteral("id_type_redirected"), QStringLiteral("available_for_order"), QStringLiteral("available_date"),
    QStringLiteral("show_condition"), QStringLiteral("condition"), QStringLiteral("show_price"),
    QStringLiteral("indexed"), QStringLiteral("visibility"), QStringLiteral("cache_is_pack"),
    QStringLiteral("cache_has_attachments"), QStringLiteral("is_virtual"), QStringLiteral("cache_default_attribute"),
    QStringLiteral("date_add"), QStringLiteral("date_upd"), QStringLiteral("advanced_stock_management"),
    QStringLiteral("pack_stock_type"), QStringLiteral("state")};

// The same kind of list for combinations. Three of its columns need care: default_on is reduced to
// 0 or 1, quantity is also copied into the stock table, and price is what lireValeursSur returns
// as the price impact.
const QStringList colonnesDeclinaison{
    QStringLiteral("id_product_attribute"), QStringLiteral("id_product"), QStringLiteral("reference"),
    QStringLiteral("supplier_reference"), QStringLiteral("location"), QStringLiteral("ean13"), QStringLiteral("isbn"),
    QStringLiteral("upc"), QStringLiteral("mpn"), QStringLiteral("wholesale_price"), QStringLiteral("price"),
    QStringLiteral("ecotax"), QStringLiteral("quantity"), QStringLiteral("weight"), QStringLiteral("unit_price_impact"),
    QStringLiteral("default_on"), QStringLiteral("minimal_quantity"), QStringLiteral("low_stock_threshold"),
    QStringLiteral("low_stock_alert"), QStringLiteral("available_date")};

// The key, the nine texts a new row gets empty, then the delivery texts.
const QStringList colonnesTraductionProduit{
    QStringLiteral("id_product"), QStringLiteral("id_shop"), QStringLiteral("id_lang"), QStringLiteral("description"),
    QStringLiteral("description_short"), QStringLiteral("link_rewrite"), QStringLiteral("meta_description"),
    QStringLiteral("meta_keywords"), QStringLiteral("meta_title"), QStringLiteral("name"),
    QStringLiteral("available_now"), QStringLiteral("available_later"), QStringLiteral("delivery_in_stock"),
    QStringLiteral("delivery_out_stock")};

// Flags written as 1 or 0.
const QSet<QString> drapeauxProduit{
    QStringLiteral("active"), QStringLiteral("available_for_order"), QStringLiteral("online_only"),
    QStringLiteral("show_price"), QStringLiteral("on_sale"), QStringLiteral("low_stock_alert"),
    QStringLiteral("is_virtual"), QStringLiteral("advanced_stock_management")};

// Columns mirrored into every shop row of the product.
const QSet<QString> colonnesShop{
    QStringLiteral("price"), QStringLiteral("wholesale_price"), QStringLiteral("active"), QStringLiteral("visibility"),
    QStringLiteral("show_price"), QStringLiteral("available_for_order"), QStringLiteral("online_only"),
    QStringLiteral("id_tax_rules_group")};

// The columns of a shop row other than its key, copied when a shop row is recreated.
const QStringList valeursShop{
    QStringLiteral("active"), QStringLiteral("visibility"), QStringLiteral("available_for_order"),
    QStringLiteral("show_price"), QStringLiteral("online_only"), QStringLiteral("price"),
    QStringLiteral("wholesale_price"), QStringLiteral("id_tax_rules_group")};

} // namespace

// Writes one product column, then the copies of it held elsewhere: the product's own stock row for
// quantity, and the shop rows for the columns in colonnesShop. It opens no transaction, so a
// caller that wants those writes to stand or fall together must already be inside one, as
// modifierChampProduit is.
void WorkerProduitSqlite::modifierChampProduitSur(ConnexionSqlite& cx, qint64 idProduit, const QString& colonne,
                                                  QVariant valeur)
{
    // SQL cannot bind a column name as a parameter, so the name goes into the statement text, and
    // only in the form returned by this check. The check is done here too because a job may call
    // this static method directly, without passing through modifierChampProduit.
    const QString nom =
        R::colonneAutorisee(QStringLiteral("ps_product"), colonnesProduit, {QStringLiteral("id_product")}, colonne);
    valeur = HelperWorkerSqlite::texteNonNul(valeur);
    // A boolean visibility means shown everywhere or nowhere: true becomes "both" and false
    // becomes "none". A visibility given as text, such as "catalog", skips both branches, since
    // visibility is not among the flags, and is not converted here.
    if (colonne == QLatin1String("visibility") && valeur.typeId() == QMetaType::Bool)
        valeur = valeur.toBool() ? QStringLiteral("both") : QStringLiteral("none");
    else if (drapeauxProduit.contains(colonne))
        valeur = HelperWorkerSqlite::convertirBoolVersInt(valeur);

    // A row already holding the value is left alone: the send of every pending change lays its
    // value again before reading the product, and an unchanged row then costs no write.
    cx.executer(QStringLiteral("UPDATE ps_product SET %1 = ? WHERE id_product = ? AND %1 IS NOT ?").arg(nom),
                {valeur, idProduit, valeur});
    // Only the stock row with combination 0, the product's own, takes the new quantity; the rows
    // of its combinations keep theirs. There is no shop condition, so that row changes in every
    // shop. IS NOT also matches a stored NULL, which "<>" would skip because comparing with NULL
    // gives neither true nor false.
    if (colonne == QLatin1String("quantity"))
        cx.executer(QStringLiteral("UPDATE ps_stock_available SET quantity = ? WHERE id_product = ? "
                                   "AND id_product_attribute = ? AND quantity IS NOT ?"),
                    {valeur, idProduit, 0, valeur});
    // Reads prefer the shop row to the product row, so without this copy an edit would stay
    // hidden. With 12 in both rows and a new price of 15 written to the product alone,
    // lireValeursSur would still return 12. Every shop of the product receives the same value.
    if (colonnesShop.contains(colonne))
        cx.executer(QStringLiteral("UPDATE ps_product_shop SET %1 = ? WHERE id_product = ? AND %1 IS NOT ?").arg(nom),
                    {valeur, idProduit, valeur});
}

// The parameters are taken by value and copied again into the closure, because the job runs on the
// database thread and must not depend on the caller's variables.
QCoro::Task<> WorkerProduitSqlite::modifierChampProduit(qint64 idProduit, QString colonne, QVariant valeur)
{
    // Checked before the job: an unknown column fails here, not on the database thread.
    R::colonneAutorisee(QStringLiteral("ps_product"), colonnesProduit, {QStringLiteral("id_product")}, colonne);
    // One transaction: the product row, its stock and its shop rows never disagree.
    std::function<QVariant(ConnexionSqlite&)> travail = [idProduit, colonne, valeur](ConnexionSqlite& cx) -> QVariant {
        modifierChampProduitSur(cx, idProduit, colonne, valeur);
        // The job type has to return a QVariant; an edit has no result, so it returns an empty
        // one.
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(std::move(travail));
}

// Writes one combination column and, for quantity, the matching stock rows. Unlike the product
// edit, its updates do not test for an unchanged value, so the row is written each time. It also
// relies on the caller for the transaction.
void WorkerProduitSqlite::modifierChampDeclinaisonSur(ConnexionSqlite& cx, qint64 idDeclinaison, const QString& colonne,
                                                      QVariant valeur)
{
    const QString nom = R::colonneAutorisee(QStringLiteral("ps_product_attribute"), colonnesDeclinaison,
                                            {QStringLiteral("id_product_attribute")}, colonne);
    valeur = HelperWorkerSqlite::texteNonNul(valeur);
    if (colonne == QLatin1String("default_on")) {
        // Only the integer 0 and the texts "0" and "NULL" count as zero here; whatever else
        // arrives is stored as 1. So "0" gives 0, while 1 and "1" both give 1.
        const bool zero = (lecture::estTypeEntier(valeur) && valeur.toLongLong() == 0)
                          || (valeur.typeId() == QMetaType::QString
                              && (valeur.toString() == QLatin1String("0") || valeur.toString() == QLatin1String("NULL")));
        valeur = zero ? 0 : 1;
    }
    // Stays empty unless quantity is being edited and the combination is stored. The stock update
    // at the end depends on it.
    std::optional<qint64> idProduit;
    if (colonne == QLatin1String("quantity")) {
        // Stock rows are addressed by product and combination together, while the caller gives
        // only the combination, so the product is looked up first. When the combination is not
        // stored, the update below matches no row and the stock is left alone.
        const QList<Ligne> lignes = cx.requete(
            QStringLiteral("SELECT id_product FROM ps_product_attribute WHERE id_product_attribute = ?"), {idDeclinaison});
        if (!lignes.isEmpty())
            idProduit = lecture::entierStrict(lignes.first().valeur(QStringLiteral("id_product")));
    }
    cx.executer(QStringLiteral("UPDATE ps_product_attribute SET %1 = ? WHERE id_product_attribute = ?").arg(nom),
                {valeur, idDeclinaison});
    // There is no shop condition, so the combination's stock changes in every shop. The product's
    // own stock row, the one with combination 0, is not recalculated here.
    if (idProduit)
        cx.executer(QStringLiteral("UPDATE ps_stock_available SET quantity = ? WHERE id_product = ? "
                                   "AND id_product_attribute = ?"),
                    {valeur, *idProduit, idDeclinaison});
}

// Wraps modifierChampDeclinaisonSur in its own transaction. Code already running in a job should
// call the static method directly, so that its other changes share that job.
QCoro::Task<> WorkerProduitSqlite::modifierChampDeclinaison(qint64 idDeclinaison, QString colonne, QVariant valeur)
{
    // Checked before the job: an unknown column fails here, not on the database thread.
    R::colonneAutorisee(QStringLiteral("ps_product_attribute"), colonnesDeclinaison,
                        {QStringLiteral("id_product_attribute")}, colonne);
    // One transaction: the combination row and its stock rows never disagree.
    std::function<QVariant(ConnexionSqlite&)> travail = [colonne, valeur, idDeclinaison](ConnexionSqlite& cx) -> QVariant {
        modifierChampDeclinaisonSur(cx, idDeclinaison, colonne, valeur);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(std::move(travail));
}

// Prepares the key and an empty row, then leaves the writing to the edit shared through
// RequetesCacheSqlite. Product, language and shop are all part of the key, as in the join of
// lireValeursSur, so a text belongs to one language in one shop.
QCoro::Task<> WorkerProduitSqlite::modifierChampTraductionProduit(qint64 idProduit, qint64 idLangue, qint64 idShop,
                                                                  QString colonne, QString valeur)
{
    const Ligne cles{{QStringLiteral("id_product"), idProduit},
                     {QStringLiteral("id_lang"), idLangue},
                     {QStringLiteral("id_shop"), idShop}};
    Ligne vide = cles;
    // Depends on the order of colonnesTraductionProduit: mid(3, 9) skips the three key columns and
    // takes indexes 3 to 11, description to available_later. The two delivery texts at indexes 12
    // and 13 stay out of the empty row, though they can still be edited. Inserting a column into
    // that list shifts this range.
    for (const QString& texte : colonnesTraductionProduit.mid(3, 9))
        vide.inserer(texte, QString());
    co_await R::modifierChampTraduction(_base, QStringLiteral("ps_product_lang"), colonnesTraductionProduit, cles, vide,
                                        colonne, valeur);
}

// Replaces the product's whole set of shop rows: it reads the old ones, deletes them all, then
// inserts one per id given. Shops left out of the list lose their row, and an empty list leaves
// the product with none.
QCoro::Task<> WorkerProduitSqlite::modifierShopIdsProduit(qint64 idProduit, QList<qint64> idsShops)
{
    // One transaction; a recreated shop row keeps the values of the replaced row of that shop,
    // else of another shop row of the product, else of the product row, never the table's
    // defaults (a price of 0 and tax group 0 would show in every read of that shop).
    std::function<QVariant(ConnexionSqlite&)> travail = [idProduit, idsShops](ConnexionSqlite& connexion) -> QVariant {
        // The same joined text serves both reads and the insert, which keeps columns and values in
        // one order. A name added to valeursShop must therefore exist in ps_product as well as in
        // ps_product_shop.
        const QString colonnes = valeursShop.join(QStringLiteral(", "));
        // Must run before the delete, since these rows supply the values of the new ones. Sorting
        // by shop makes the fallback below predictable: first() is the row of the lowest shop id.
        const QList<Ligne> existantes = connexion.requete(
            QStringLiteral("SELECT id_shop, %1 FROM ps_product_shop WHERE id_product = ? ORDER BY id_shop").arg(colonnes),
            {idProduit});
        const QList<Ligne> produit =
            connexion.requete(QStringLiteral("SELECT %1 FROM ps_product WHERE id_product = ?").arg(colonnes), {idProduit});
        connexion.executer(QStringLiteral("DELETE FROM ps_product_shop WHERE id_product = ?"), {idProduit});

        // With rows stored for shops 1 and 2 and the list {2, 3}, shop 2 gets its own values back,
        // shop 3 takes those of shop 1, the lowest id, and shop 1 has no row any more.
        for (qint64 idShop : idsShops) {
            std::optional<Ligne> modele;
            for (const Ligne& ligne : existantes) {
                if (lecture::entierStrict(ligne.valeur(QStringLiteral("id_shop"))) == idShop)
                    modele = ligne;
            }
            if (!modele && !existantes.isEmpty())
                modele = existantes.first();
            // Reached without a model only when the product had no shop row at all; its own row
            // then supplies the values.
            if (!modele && !produit.isEmpty())
                modele = produit.first();

            // Neither a shop row nor a product row is stored, so there is nothing to copy. Only
            // the key is written and the other columns are left to the table.
            if (!modele) {
                connexion.executer(QStringLiteral("INSERT INTO ps_product_shop (id_product, id_shop) VALUES (?, ?)"),
                                   {idProduit, idShop});
                continue;
            }
            // The two ids come first, matching the start of the column list in the insert, then
            // the eight values in the order of valeursShop. That makes ten values, and the marker
            // count is taken from this list once it is full.
            QVariantList valeurs{idProduit, idShop};
            for (const QString& colonne : valeursShop)
                valeurs.append(modele->valeur(colonne));
            // Both texts are given to a single arg call, which replaces %1 and %2 in one pass and
            // does not search the inserted text for further markers.
            connexion.executer(QStringLiteral("INSERT INTO ps_product_shop (id_product, id_shop, %1) VALUES (%2)")
                                   .arg(colonnes, HelperWorkerSqlite::marqueurs(valeurs.size())),
                               valeurs);
        }
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(std::move(travail));
}

// Replaces all category links of the product, and an empty list removes them all. The delete comes
// before the inserts, so this must run inside a transaction, or a failed insert would leave the
// links partly written. The default category held in the product row is not changed.
void WorkerProduitSqlite::modifierCategoriesProduitSur(ConnexionSqlite& cx, qint64 idProduit,
                                                       const QList<qint64>& idsCategories)
{
    cx.executer(QStringLiteral("DELETE FROM ps_category_product WHERE id_product = ?"), {idProduit});
    // The position is the index in the list, so the caller's order is kept: {12, 5} stores
    // category 12 at position 0 and category 5 at position 1.
    for (qsizetype i = 0; i < idsCategories.size(); ++i)
        cx.executer(QStringLiteral("INSERT INTO ps_category_product (id_category, id_product, position) VALUES (?, ?, ?)"),
                    {idsCategories.at(i), idProduit, i});
}

QCoro::Task<> WorkerProduitSqlite::modifierCategoriesProduit(qint64 idProduit, QList<qint64> idsCategories)
{
    // One transaction: a failing insert (a category given twice) keeps the former links.
    std::function<QVariant(ConnexionSqlite&)> travail = [idProduit, idsCategories](ConnexionSqlite& connexion) -> QVariant {
        modifierCategoriesProduitSur(connexion, idProduit, idsCategories);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(std::move(travail));
}

// Reads the name, price and active state, plus the price impact when a combination is given. It
// uses the caller's connection inside the running job, so it must be called before the change
// whose former values are wanted. Price and active state fall back to the product row when the
// shop has no row or holds NULL; the name has no such fallback.
std::optional<ValeursStockeesProduit> WorkerProduitSqlite::lireValeursSur(ConnexionSqlite& cx, qint64 idProduit,
                                                                          std::optional<qint64> idDeclinaison,
                                                                          qint64 idLangue, qint64 idShop)
{
    // The shop row's values first, as the product list shows them.
    const QList<Ligne> lignes = cx.requete(
        QStringLiteral("SELECT pl.name AS nom, COALESCE(ps.price, p.price) AS prix, COALESCE(ps.active, p.active) AS actif "
                       "FROM ps_product p "
                       "LEFT JOIN ps_product_shop ps ON ps.id_product = p.id_product AND ps.id_shop = ? "
                       "LEFT JOIN ps_product_lang pl ON pl.id_product = p.id_product AND pl.id_lang = ? AND pl.id_shop = ? "
                       "WHERE p.id_product = ?"),
        {idShop, idLangue, idShop, idProduit});
    // Both joins are LEFT joins with the shop and language conditions in their ON clauses, so a
    // missing shop row or translation still gives a line. No line therefore means that the product
    // itself is not stored.
    if (lignes.isEmpty())
        return std::nullopt;
    const Ligne& ligne = lignes.first();
    ValeursStockeesProduit valeurs;
    // A missing translation comes back as NULL, which toString turns into an empty name.
    valeurs.nom = ligne.valeur(QStringLiteral("nom")).toString();
    valeurs.prix = lecture::reelOptionnel(ligne.valeur(QStringLiteral("prix"))).value_or(0.0);
    valeurs.actif = lecture::booleenShop(ligne.valeur(QStringLiteral("actif")), false);
    // The query also requires the combination to belong to this product. When it does not, or is
    // not stored, impact is left as ValeursStockeesProduit initialises it, and the product's
    // values are still returned.
    if (idDeclinaison) {
        const QList<Ligne> declinaisons = cx.requete(
            QStringLiteral("SELECT price FROM ps_product_attribute WHERE id_product_attribute = ? AND id_product = ?"),
            {*idDeclinaison, idProduit});
        if (!declinaisons.isEmpty())
            valeurs.impact = lecture::reelOptionnel(declinaisons.first().valeur(QStringLiteral("price"))).value_or(0.0);
    }
    return valeurs;
}

QCoro::Task<bool> WorkerProduitSqlite::modifierLegendeImage(qint64 idImage, QString legende)
{
    // An exception from the awaited statement is rethrown at co_await, so it has to be inside this
    // block to be logged and turned into false.
    try {
        // The legend is written for language 1, the language lireLegendesImages reads. INSERT OR
        // REPLACE covers both an image without a legend yet and one whose legend is being changed.
        const QVariantList parametres{idImage, 1, HelperWorkerSqlite::texteNonNul(legende)};
        co_await _base->executer(QStringLiteral("INSERT OR REPLACE INTO ps_image_lang (id_image, id_lang, legend) VALUES (?, ?, ?)"),
                                 parametres);
        co_return true;
    } catch (const std::exception& e) {
        const QString texte = texteErreur(e);
        journaliserErreur(traduire(QStringLiteral("erreurs.erreur_modification_legende_image"),
                                   {{QStringLiteral("id"), QString::number(idImage)}, {QStringLiteral("erreur"), texte}}),
                          texte);
        co_return false;
    }
}
