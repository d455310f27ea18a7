/*
 * Keeps the shop's suppliers in the local SQLite tables, together with what hangs on them: texts,
 * shop links, addresses and the products that name them. The supplier tables are described once in
 * tablesFournisseurs and handed to _cache, which does the work on rows, translations and links.
 * Addresses and products are handled here, directly on _base: reads attach the addresses, an
 * edited contact field updates or creates one, and a deletion detaches products and flags
 * addresses. Form edits enter through modifierFournisseurParChamp, which picks the table from the
 * field's key. Writes made of several statements here run in one transaction.
 */
#include "donnees/workers/sqlite/worker_fournisseur_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/requetes_cache_sqlite.h"
#include "donnees/workers/sqlite/worker_adresse_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"

#include <QHash>
#include <functional>

namespace {

// Shared by the table description and the errors logged here, so both name the same source.
const QString sourceFournisseur = QStringLiteral("WorkerFournisseurSqlite");

// What makes the generic cache work on suppliers: its tables, id column, aliases, column lists and
// message keys. A column added to ps_supplier_lang has to be added both to colonnesLang and to
// ligneTraductionFournisseur.
TablesMarquesFournisseurs tablesFournisseurs()
{
    // Designated initialisers must follow the order in which the struct declares its fields, so a
    // new one cannot go just anywhere.
    return {
        .source = sourceFournisseur,
        .table = QStringLiteral("ps_supplier"),
        .tableLang = QStringLiteral("ps_supplier_lang"),
        .tableShop = QStringLiteral("ps_supplier_shop"),
        .colonneId = QStringLiteral("id_supplier"),
        .entiteShop = QStringLiteral("supplier"),
        .alias = QStringLiteral("s"),
        .aliasLang = QStringLiteral("sl"),
        .aliasShop = QStringLiteral("ss"),
        .colonnes = {QStringLiteral("id_supplier"), QStringLiteral("name"), QStringLiteral("date_add"),
                     QStringLiteral("date_upd"), QStringLiteral("active"), QStringLiteral("is_complete")},
        .colonnesLang = {QStringLiteral("id_supplier"), QStringLiteral("id_lang"), QStringLiteral("description"),
                         QStringLiteral("meta_title"), QStringLiteral("meta_keywords"),
                         QStringLiteral("meta_description")},
        .cleMinimales = QStringLiteral("workers.erreur_sauvegarde_fournisseurs_minimales"),
        .cleLibelleLiens = QStringLiteral("debug.liens.fournisseur_boutique"),
        .viderLiensSurListeVide = false,
        .journaliserLiensSynchronises = false,
        .journaliserTraductions = true,
    };
}

// Form keys written into a translation row, and the column of each.
const QHash<QString, QString>& colonnesTraductionFournisseur()
{
    // Built on the first call and kept for the life of the program, which is why a reference can
    // be returned. It also decides which form keys count as translated texts:
    // modifierFournisseurParChamp tests a key here before it tries the addresses.
    static const QHash<QString, QString> colonnes{
        {QStringLiteral("description"), QStringLiteral("description")},
        {QStringLiteral("metaTitre"), QStringLiteral("meta_title")},
        {QStringLiteral("metaDescription"), QStringLiteral("meta_description")},
        {QStringLiteral("metaMotsCles"), QStringLiteral("meta_keywords")},
    };
    return colonnes;
}

// Form keys written into the supplier's addresses, and the column of each.
const QHash<QString, QString>& colonnesAdresse()
{
    // The column names on the right are put into the text of an UPDATE by modifierAdresse, where a
    // "?" cannot stand for a column. They come from this table and not from the caller, so keep
    // them plain column names.
    static const QHash<QString, QString> colonnes{
        {QStringLiteral("pays"), QStringLiteral("id_country")},
        {QStringLiteral("telephone"), QStringLiteral("phone")},
        {QStringLiteral("adresse"), QStringLiteral("address1")},
        {QStringLiteral("ville"), QStringLiteral("city")},
        {QStringLiteral("codePostal"), QStringLiteral("postcode")},
    };
    return colonnes;
}

// Builds one row of ps_supplier_lang. Both the plain save and the full synchronisation of
// translations use it, so they write the same columns.
Ligne ligneTraductionFournisseur(const FournisseurLangue& t)
{
    using lecture::ecrire;
    return {{QStringLiteral("id_supplier"), t.idFournisseur},
            {QStringLiteral("id_lang"), t.idLangue},
            {QStringLiteral("description"), ecrire(t.description)},
            {QStringLiteral("meta_title"), ecrire(t.metaTitre)},
            {QStringLiteral("meta_keywords"), ecrire(t.metaMotsCles)},
            {QStringLiteral("meta_description"), ecrire(t.metaDescription)}};
}

// The address created for a supplier that has none when one of its contact fields is set.
Ligne nouvelleAdresse(qint64 idFournisseur, const QString& champ, const QVariant& valeur, const QString& maintenant)
{
    // Gives the edited value to the one column whose form key is `champ` and the default to the
    // others. With champ "ville" and value "Lyon" for supplier 12, the row has id_address -12,
    // city "Lyon", address1 "-", id_country 0, and a null phone and postcode.
    const auto valeurPour = [&](const char* cle, const QVariant& defaut) {
        return champ == QLatin1String(cle) ? valeur : defaut;
    };
    // Fills the texts that the form edit does not supply, so they are neither null nor empty.
    const QString tiret = QStringLiteral("-");
    // The shop never gives a negative id: the address is known as one it does not hold yet,
    // and can never name another address of the shop.
    return {{QStringLiteral("id_address"), -idFournisseur},
            {QStringLiteral("id_country"), valeurPour("pays", qint64(0))},
            {QStringLiteral("id_customer"), 0},
            {QStringLiteral("id_manufacturer"), 0},
            {QStringLiteral("id_supplier"), idFournisseur},
            {QStringLiteral("id_warehouse"), 0},
            {QStringLiteral("alias"), QStringLiteral("Fournisseur")},
            {QStringLiteral("lastname"), tiret},
            {QStringLiteral("firstname"), tiret},
            {QStringLiteral("address1"), valeurPour("adresse", tiret)},
            {QStringLiteral("city"), valeurPour("ville", tiret)},
            {QStringLiteral("phone"), valeurPour("telephone", QVariant())},
            {QStringLiteral("postcode"), valeurPour("codePostal", QVariant())},
            {QStringLiteral("date_add"), maintenant},
            {QStringLiteral("date_upd"), maintenant},
            {QStringLiteral("active"), 1},
            {QStringLiteral("deleted"), 0}};
}

} // namespace

// base and debug are copied into the members, not moved, because the same parameters are read
// again to build _cache.
WorkerFournisseurSqlite::WorkerFournisseurSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
    : _base(base), _debug(debug), _cache(base, debug, obtenirInstance<ServiceShopTables>(), tablesFournisseurs())
{
}

// Reads the suppliers, then all addresses in a single call, and joins them in memory, which avoids
// one address query per supplier.
QCoro::Task<QList<Fournisseur>> WorkerFournisseurSqlite::lireFournisseurs(std::optional<qint64> idLangue,
                                                                          std::optional<qint64> idShop)
{
    QList<Fournisseur> fournisseurs = co_await _cache.lireEntites<Fournisseur>(idLangue.value_or(1), idShop);
    // With no supplier to attach them to, reading the addresses would be wasted work.
    if (fournisseurs.isEmpty())
        co_return fournisseurs;
    WorkerAdresseSqlite lecteurAdresses(_base);
    QHash<qint64, QList<Adresse>> adresses;
    const QList<Adresse> toutes = co_await lecteurAdresses.lireAdresses();
    // Addresses are grouped by idSupplier whoever they belong to; a group whose id matches no
    // supplier in the list is simply never picked up.
    for (const Adresse& adresse : toutes)
        adresses[adresse.idSupplier].append(adresse);
    // value() gives an empty list for a supplier without addresses and, unlike operator[], adds no
    // entry to the hash.
    for (Fournisseur& f : fournisseurs)
        f.adresses = adresses.value(f.idFournisseur);
    co_return fournisseurs;
}

// Unlike the list read, this asks for the addresses of the one supplier, and not at all when the
// supplier is not stored.
QCoro::Task<std::optional<Fournisseur>> WorkerFournisseurSqlite::lireFournisseurParId(qint64 idFournisseur)
{
    std::optional<Fournisseur> fournisseur = co_await _cache.lireEntiteParId<Fournisseur>(idFournisseur);
    if (!fournisseur)
        co_return std::nullopt;
    const QVariantList parametres{idFournisseur};
    // Ascending ids put an address created locally first, since its id is negative: for supplier
    // 12, -12 comes before 5. Addresses flagged deleted are left out.
    const auto lignesAdresses = co_await _base->requete(
        QStringLiteral("SELECT * FROM ps_address WHERE id_supplier = ? AND deleted = 0 ORDER BY id_address ASC"),
        parametres);
    for (const Ligne& adresse : lignesAdresses)
        fournisseur->adresses.append(Adresse::depuisMap(adresse));
    co_return fournisseur;
}

QCoro::Task<qint64> WorkerFournisseurSqlite::compterFournisseurs()
{
    co_return co_await _cache.compter();
}

QCoro::Task<> WorkerFournisseurSqlite::sauvegarderFournisseursMinimales(QList<Ligne> enregistrements)
{
    co_await _cache.sauvegarderMinimales(enregistrements);
}

QCoro::Task<> WorkerFournisseurSqlite::sauvegarderFournisseurs(QList<Fournisseur> fournisseurs)
{
    co_await _cache.sauvegarderEntites(fournisseurs);
}

QCoro::Task<> WorkerFournisseurSqlite::sauvegarderTraductionsFournisseurs(QList<FournisseurLangue> traductions)
{
    // The cache takes generic rows, so the typed translations are converted first.
    co_await _cache.sauvegarderTraductions(versLignes(traductions, ligneTraductionFournisseur));
}

QCoro::Task<bool> WorkerFournisseurSqlite::ontTousFournisseursComplets()
{
    co_return co_await _cache.ontToutesCompletes();
}

QCoro::Task<> WorkerFournisseurSqlite::sauvegarderAssociationsShop(QList<Ligne> liens)
{
    co_await _cache.sauvegarderAssociationsShop(liens);
}

QCoro::Task<> WorkerFournisseurSqlite::synchroniserSupplierShop(QList<Ligne> liens)
{
    co_await _cache.synchroniserAssociationsShop(liens);
}

QCoro::Task<> WorkerFournisseurSqlite::synchroniserFournisseurs(QList<Fournisseur> fournisseurs,
                                                                QList<FournisseurLangue> traductions)
{
    // The row builder travels with the translations, so that the cache can turn each
    // FournisseurLangue into a row itself.
    co_await _cache.synchroniserEntites(fournisseurs, traductions, ligneTraductionFournisseur);
}

// Takes a column name of the table, such as "name", where modifierFournisseurParChamp takes a form
// key, such as "nom".
QCoro::Task<> WorkerFournisseurSqlite::modifierChampFournisseur(qint64 idFournisseur, QString colonne, QVariant valeur)
{
    co_await _cache.modifierChamp(idFournisseur, colonne, valeur);
}

QCoro::Task<> WorkerFournisseurSqlite::modifierChampTraductionFournisseur(qint64 idFournisseur, qint64 idLangue,
                                                                          QString colonne, QString valeur)
{
    co_await _cache.modifierChampTraduction(idFournisseur, idLangue, colonne, valeur);
}

QCoro::Task<> WorkerFournisseurSqlite::modifierShopIdsFournisseur(qint64 idFournisseur, QList<qint64> shopIds)
{
    co_await _cache.modifierShopIds(idFournisseur, shopIds);
}

// Routes a form key to its table: "nom" and "active" go to ps_supplier, "metaTitre" to the column
// meta_title of the translation, "ville" to the column city of the addresses. The language matters
// for the translated texts alone and is 1 when absent.
QCoro::Task<> WorkerFournisseurSqlite::modifierFournisseurParChamp(qint64 idFournisseur, QString champ, QString valeur,
                                                                   std::optional<qint64> idLangue)
{
    try {
        if (champ == QLatin1String("nom")) {
            const QVariantList parametres{HelperWorkerSqlite::texteNonNul(valeur), idFournisseur};
            co_await _base->executer(QStringLiteral("UPDATE ps_supplier SET name = ? WHERE id_supplier = ?"),
                                     parametres);
        } else if (champ == QLatin1String("active")) {
            // The form hands the flag over as text, while the column takes a number.
            const QVariantList parametres{HelperWorkerSqlite::convertirBoolVersInt(valeur), idFournisseur};
            co_await _base->executer(QStringLiteral("UPDATE ps_supplier SET active = ? WHERE id_supplier = ?"),
                                     parametres);
        } else if (colonnesTraductionFournisseur().contains(champ)) {
            co_await _cache.modifierChampTraduction(idFournisseur, idLangue.value_or(1),
                                                    colonnesTraductionFournisseur().value(champ), valeur);
        } else if (colonnesAdresse().contains(champ)) {
            co_await modifierAdresse(idFournisseur, champ, valeur);
        } else {
            // Thrown inside the try, so an unknown key is logged like a failed statement before it
            // reaches the caller.
            throw ErreurSimple(
                traduire(QStringLiteral("erreurs.champ_non_supporte"), {{QStringLiteral("champ"), champ}}));
        }
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_modification_champ"),
                                {{QStringLiteral("champ"), champ}, {QStringLiteral("erreur"), texteErreur(e)}}),
                       sourceFournisseur);
        // Rethrows the same exception with its type intact: the log does not replace the failure
        // for the caller.
        throw;
    }
}

// Prepares both the update and the creation, then lets the transaction choose between them once it
// knows whether the supplier has a live address. The caller has already checked that `champ` is in
// colonnesAdresse; an unknown key would give an empty column name.
QCoro::Task<> WorkerFournisseurSqlite::modifierAdresse(qint64 idFournisseur, QString champ, QString valeur)
{
    const QString colonne = colonnesAdresse().value(champ);
    QVariant valeurStockee = HelperWorkerSqlite::texteNonNul(valeur);
    if (champ == QLatin1String("pays")) {
        bool ok = false;
        // The country is stored as a number: " 8 " becomes 8, and a text that is not a whole
        // number, "" included, becomes 0, the same value a new address has by default.
        const qint64 pays = valeur.trimmed().toLongLong(&ok);
        valeurStockee = ok ? pays : qint64(0);
    }
    const QString maintenant = DateHeure::maintenant().versIso8601();
    // Only the column name is put into the text; the values stay bound. There is no limit to one
    // row: all live addresses of the supplier receive the new value.
    const QString miseAJour =
        QStringLiteral("UPDATE ps_address SET %1 = ?, date_upd = ? WHERE id_supplier = ? AND deleted = 0").arg(colonne);
    const Instruction creation = HelperWorkerSqlite::insererOuRemplacer(
        QStringLiteral("ps_address"), nouvelleAdresse(idFournisseur, champ, valeurStockee, maintenant));
    // The look-up and the write go together, so two edits never create two addresses.
    const std::function<QVariant(ConnexionSqlite&)> travail =
        [idFournisseur, valeurStockee, maintenant, miseAJour, creation](ConnexionSqlite& cx) -> QVariant {
        // One row is enough, as only its existence counts. An address flagged deleted does not
        // count, so a supplier whose addresses are all deleted gets a new one.
        const auto vivantes = cx.requete(
            QStringLiteral("SELECT * FROM ps_address WHERE id_supplier = ? AND deleted = 0 LIMIT 1"), {idFournisseur});
        if (vivantes.isEmpty())
            cx.executer(creation.sql, creation.valeurs);
        else
            cx.executer(miseAJour, {valeurStockee, maintenant, idFournisseur});
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(travail);
}

// Removes the suppliers through _cache first, then updates the products and addresses that pointed
// to them. The transaction below covers those two updates, not the removal before it.
QCoro::Task<> WorkerFournisseurSqlite::supprimerFournisseurs(QList<qint64> idsFournisseurs)
{
    if (idsFournisseurs.isEmpty())
        co_return;
    co_await _cache.supprimer(idsFournisseurs);
    // One marker per id: three ids need three markers and three bound values.
    const QString liste = HelperWorkerSqlite::marqueurs(idsFournisseurs.size());
    // Each statement uses the list once, so the same values serve both. The conditions on
    // customer, manufacturer and warehouse spare an address that also belongs to one of them.
    // Addresses are flagged rather than deleted, and the reads by supplier filter on that flag.
    const QStringList instructions{
        QStringLiteral("UPDATE ps_product SET id_supplier = 0 WHERE id_supplier IN (%1)").arg(liste),
        QStringLiteral("UPDATE ps_address SET deleted = 1 WHERE id_supplier IN (%1) AND id_customer = 0 "
                       "AND id_manufacturer = 0 AND id_warehouse = 0")
            .arg(liste)};
    QVariantList valeurs;
    for (const qint64 id : idsFournisseurs)
        valeurs.append(id);
    const std::function<QVariant(ConnexionSqlite&)> travail = [instructions, valeurs](ConnexionSqlite& cx) -> QVariant {
        for (const QString& sql : instructions)
            cx.executer(sql, valeurs);
        return {};
    };
    co_await _base->transaction(travail);
}

// Maps product id to new supplier id: the entry 41 to 7 makes 7 the default supplier of product
// 41, and 41 to 0 leaves it with none. Products not in the map keep theirs.
QCoro::Task<> WorkerFournisseurSqlite::remplacerFournisseursParDefaut(QHash<qint64, qint64> fournisseursParProduit)
{
    if (fournisseursParProduit.isEmpty())
        co_return;
    // A single transaction for the whole map, so a failure part way does not leave some products
    // changed and others not.
    const std::function<QVariant(ConnexionSqlite&)> travail = [fournisseursParProduit](ConnexionSqlite& cx) -> QVariant {
        // The value is bound before the key because SET comes before WHERE in the statement.
        for (auto it = fournisseursParProduit.cbegin(); it != fournisseursParProduit.cend(); ++it)
            cx.executer(QStringLiteral("UPDATE ps_product SET id_supplier = ? WHERE id_product = ?"), {it.value(), it.key()});
        return {};
    };
    co_await _base->transaction(travail);
}

// Counts the rows that supprimerFournisseurs would set to 0 for the same ids, so it tells the
// effect of a deletion only when called before it.
QCoro::Task<qint64> WorkerFournisseurSqlite::compterProduitsDesFournisseurs(QList<qint64> idsFournisseurs)
{
    if (idsFournisseurs.isEmpty())
        co_return 0;
    QVariantList valeurs;
    for (const qint64 id : idsFournisseurs)
        valeurs.append(id);
    const QList<Ligne> lignes = co_await _base->requete(
        QStringLiteral("SELECT COUNT(*) AS nombre FROM ps_product WHERE id_supplier IN (%1)")
            .arg(HelperWorkerSqlite::marqueurs(idsFournisseurs.size())),
        valeurs);
    // COUNT yields one row even when nothing matches; the test keeps first() from being called on
    // an empty list.
    co_return lignes.isEmpty() ? 0 : lecture::entier(lignes.first().valeur(QStringLiteral("nombre")));
}

// Adds no statement of its own for ps_address or ps_product: what gets emptied is left to _cache.
QCoro::Task<> WorkerFournisseurSqlite::viderTout()
{
    co_await _cache.viderTout();
}
