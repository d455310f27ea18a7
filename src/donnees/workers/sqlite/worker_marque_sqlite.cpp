/*
 * Binds the generic brand and supplier cache to the brand tables. The table description built here
 * is handed to `_cache` once, at construction, and the public methods then delegate to that
 * member, which does the SQL work. What remains specific to brands is the names of tables and
 * columns, the conversion of a translation into a row, the default language and the order of some
 * arguments. Nothing is caught here, so an exception leaving the cache goes on to the caller.
 */
#include "donnees/workers/sqlite/worker_marque_sqlite.h"

#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "services/utils/service_shop_tables.h"

namespace {

// Describes the brand tables to the shared cache. Designated initializers must follow the order in
// which the struct declares its fields, so a new entry goes at its declared place and not simply
// at the end.
TablesMarquesFournisseurs tablesMarques()
{
    return {
        .source = QStringLiteral("WorkerMarqueSqlite"),
        .table = QStringLiteral("ps_manufacturer"),
        .tableLang = QStringLiteral("ps_manufacturer_lang"),
        .tableShop = QStringLiteral("ps_manufacturer_shop"),
        .colonneId = QStringLiteral("id_manufacturer"),
        .entiteShop = QStringLiteral("manufacturer"),
        .alias = QStringLiteral("m"),
        .aliasLang = QStringLiteral("ml"),
        .aliasShop = QStringLiteral("ms"),
        .colonnes = {QStringLiteral("id_manufacturer"), QStringLiteral("name"), QStringLiteral("date_add"),
                     QStringLiteral("date_upd"), QStringLiteral("active"), QStringLiteral("is_complete")},
        .colonnesLang = {QStringLiteral("id_manufacturer"), QStringLiteral("id_lang"), QStringLiteral("description"),
                         QStringLiteral("short_description"), QStringLiteral("meta_title"),
                         QStringLiteral("meta_keywords"), QStringLiteral("meta_description")},
        .cleMinimales = QStringLiteral("workers.erreur_sauvegarde_marques_minimales"),
        .cleLibelleLiens = QStringLiteral("debug.liens.marque_boutique"),
        .viderLiensSurListeVide = true,
        .journaliserLiensSynchronises = true,
        .journaliserTraductions = false,
    };
}

// Turns a translation into a row keyed by column name. The keys are the same seven names as
// `colonnesLang` above: a column added to or renamed in one list has to change in the other. The
// two ids go in as they are, while the texts pass through `ecrire`.
Ligne ligneTraductionMarque(const MarqueLangue& t)
{
    using lecture::ecrire;
    return {{QStringLiteral("id_manufacturer"), t.idMarque},
            {QStringLiteral("id_lang"), t.idLangue},
            {QStringLiteral("description"), ecrire(t.description)},
            {QStringLiteral("short_description"), ecrire(t.descriptionCourte)},
            {QStringLiteral("meta_title"), ecrire(t.metaTitre)},
            {QStringLiteral("meta_keywords"), ecrire(t.metaMotsCles)},
            {QStringLiteral("meta_description"), ecrire(t.metaDescription)}};
}

} // namespace

// The service locator is queried during construction, so ServiceShopTables has to be obtainable
// from it before the first worker is built.
WorkerMarqueSqlite::WorkerMarqueSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
    : _cache(std::move(base), std::move(debug), obtenirInstance<ServiceShopTables>(), tablesMarques())
{
}

// Only the language gets a default: without one, language 1 is used. An absent shop id is passed
// on as absent, not replaced by a shop number.
QCoro::Task<QList<Marque>> WorkerMarqueSqlite::lireMarques(std::optional<qint64> idLangue, std::optional<qint64> idShop)
{
    co_return co_await _cache.lireEntites<Marque>(idLangue.value_or(1), idShop);
}

QCoro::Task<std::optional<Marque>> WorkerMarqueSqlite::lireMarqueParId(qint64 idMarque)
{
    co_return co_await _cache.lireEntiteParId<Marque>(idMarque);
}

QCoro::Task<qint64> WorkerMarqueSqlite::compterMarques()
{
    co_return co_await _cache.compter();
}

QCoro::Task<> WorkerMarqueSqlite::sauvegarderMarquesMinimales(QList<Ligne> enregistrements)
{
    co_await _cache.sauvegarderMinimales(enregistrements);
}

QCoro::Task<> WorkerMarqueSqlite::sauvegarderMarques(QList<Marque> marques)
{
    co_await _cache.sauvegarderEntites(marques);
}

// Here the translations become rows before the call, whereas synchroniserMarques passes the
// entities together with the conversion function. Both routes use ligneTraductionMarque, so a
// brand text is laid out the same way whichever one stores it.
QCoro::Task<> WorkerMarqueSqlite::sauvegarderTraductionsMarques(QList<MarqueLangue> traductions)
{
    co_await _cache.sauvegarderTraductions(versLignes(traductions, ligneTraductionMarque));
}

QCoro::Task<bool> WorkerMarqueSqlite::ontToutesMarquesCompletes()
{
    co_return co_await _cache.ontToutesCompletes();
}

QCoro::Task<> WorkerMarqueSqlite::sauvegarderAssociationsShop(QList<Ligne> liens)
{
    co_await _cache.sauvegarderAssociationsShop(liens);
}

QCoro::Task<> WorkerMarqueSqlite::synchroniserToutesAssociationsShop(QList<Ligne> liens)
{
    co_await _cache.synchroniserAssociationsShop(liens);
}

QCoro::Task<> WorkerMarqueSqlite::synchroniserMarques(QList<Marque> marques, QList<MarqueLangue> traductions)
{
    co_await _cache.synchroniserEntites(marques, traductions, ligneTraductionMarque);
}

QCoro::Task<> WorkerMarqueSqlite::modifierChampMarque(qint64 idMarque, QString colonne, QVariant valeur)
{
    co_await _cache.modifierChamp(idMarque, colonne, valeur);
}

// Takes the language before the brand, while the cache expects the brand first, hence the swap in
// the call. Both ids are `qint64`, so the compiler would accept them reversed and the wrong
// translation would be addressed: for language 2 and brand 15 the cache must receive 15, then 2.
QCoro::Task<> WorkerMarqueSqlite::modifierChampTraductionMarque(qint64 idLangue, qint64 idMarque, QString colonne,
                                                                QString valeur)
{
    co_await _cache.modifierChampTraduction(idMarque, idLangue, colonne, valeur);
}

QCoro::Task<> WorkerMarqueSqlite::modifierShopIdsMarque(qint64 idMarque, QList<qint64> shopIds)
{
    co_await _cache.modifierShopIds(idMarque, shopIds);
}

QCoro::Task<> WorkerMarqueSqlite::supprimerMarques(QList<qint64> idsMarques)
{
    co_await _cache.supprimer(idsMarques);
}

QCoro::Task<> WorkerMarqueSqlite::viderTout()
{
    co_await _cache.viderTout();
}
