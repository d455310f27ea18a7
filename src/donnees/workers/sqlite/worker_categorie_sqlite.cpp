/*
 * Reads, searches, edits and deletes the cached category tree, spread over `ps_category`, its
 * texts in `ps_category_lang` and its shop links in `ps_category_shop`. The full read joins
 * categories to texts, groups the rows by id and then attaches the shop links; large conversions
 * run off the calling thread. Full synchronisation saves before it deletes. Error handling differs
 * by operation: the list, single and count reads log and return an empty result, search and the
 * saves of categories or texts log and rethrow, and the bulk link writes only log.
 */
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/requetes_cache_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"

#include <QSet>

#include <functional>

namespace {

using H = HelperWorkerSqlite;
using R = RequetesCacheSqlite;

const QString sourceCategorie = QStringLiteral("WorkerCategorieSqlite");
const QString cleRecuperation = QStringLiteral("erreurs.erreur_recuperation_donnees");
const QString cleSynchronisation = QStringLiteral("erreurs.erreur_synchronisation");

// The column list that modifierChampCategorie passes along with the requested column name. A new
// editable column has to be added here as well as to the table.
const QStringList colonnesCategorie{
    QStringLiteral("id_category"), QStringLiteral("id_parent"),      QStringLiteral("id_shop_default"),
    QStringLiteral("level_depth"), QStringLiteral("nleft"),          QStringLiteral("nright"),
    QStringLiteral("active"),      QStringLiteral("date_add"),       QStringLiteral("date_upd"),
    QStringLiteral("position"),    QStringLiteral("is_root_category"), QStringLiteral("url_image_locale"),
    QStringLiteral("nombre_produits"), QStringLiteral("est_developpee")};

// Used twice by modifierChampTraductionCategorie: as the list of known columns and as the layout
// of the blank translation row.
const QStringList colonnesTraductionCategorie{
    QStringLiteral("id_category"), QStringLiteral("id_shop"),    QStringLiteral("id_lang"),
    QStringLiteral("name"),        QStringLiteral("description"), QStringLiteral("link_rewrite"),
    QStringLiteral("meta_title"),  QStringLiteral("meta_keywords"), QStringLiteral("meta_description")};

// The columns of a list row that must hold a value.
const QStringList colonnesRequises{QStringLiteral("id_category"),    QStringLiteral("id_parent"),
                                   QStringLiteral("nleft"),          QStringLiteral("nright"),
                                   QStringLiteral("level_depth"),    QStringLiteral("position"),
                                   QStringLiteral("id_shop_default")};

// Shared by the full save and the translation-only save. All three key ids come from the
// translation itself, so each `CategorieLang` must carry its own category, shop and language
// before it gets here.
Ligne ligneTraductionCategorie(const CategorieLang& t)
{
    return {{QStringLiteral("id_category"), t.idCategorie},
            {QStringLiteral("id_shop"), t.idShop},
            {QStringLiteral("id_lang"), t.idLangue},
            {QStringLiteral("name"), t.nom},
            {QStringLiteral("description"), t.description},
            {QStringLiteral("link_rewrite"), t.urlReecrite},
            {QStringLiteral("meta_title"), t.metaTitre},
            {QStringLiteral("meta_description"), t.metaDescription},
            {QStringLiteral("meta_keywords"), t.metaMotsCles}};
}

// A category from the first list row of its id; the list query does not read the expanded flag.
Categorie creerCategorieDepuisLigne(const Ligne& ligne)
{
    // The values read are discarded; the loop exists for the check alone. If one throws, the
    // exception ends in the catch of lireCategories, so one incomplete row costs the whole list
    // and not just that category.
    for (const QString& colonne : colonnesRequises)
        lecture::colonneEntierRequis(ligne, colonne);
    Categorie c = Categorie::depuisMap(ligne, {});
    // Both flags are set again after depuisMap so that only the number 1 counts as true; a 2 gives
    // false.
    c.active = lecture::entierStrict(ligne.valeur(QStringLiteral("active"))) == 1;
    c.estCategorieRacine = lecture::entierStrict(ligne.valeur(QStringLiteral("is_root_category"))) == 1;
    c.estDeveloppee = false;
    return c;
}

// The texts as a translation row gives them; in a list row the shop comes under its alias and
// both ids must read.
CategorieLang traductionCategorieDepuisLigne(const Ligne& ligne, std::optional<qint64> idShop)
{
    CategorieLang t = CategorieLang::depuisMap(ligne);
    t.idCategorie = lecture::colonneEntierRequis(ligne, QStringLiteral("id_category"));
    // Takes the shop of the text row first, then the shop asked for, then 1. With `trad_id_shop` 3
    // the result is 3; without it and with shop 2 requested, 2; with neither, 1.
    t.idShop = lecture::colonneEntierOptionnel(ligne, QStringLiteral("trad_id_shop")).value_or(idShop.value_or(1));
    t.idLangue = lecture::colonneEntierRequis(ligne, QStringLiteral("id_lang"));
    return t;
}

} // namespace

// The shop-table service is fetched from the locator at construction, so it must be obtainable by
// then; supprimerCategories depends on it.
WorkerCategorieSqlite::WorkerCategorieSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
    : _base(std::move(base)), _debug(std::move(debug)), _serviceShopTables(obtenirInstance<ServiceShopTables>())
{
}

void WorkerCategorieSqlite::journaliser(const QString& cle, const QString& details) const
{
    _debug->erreur(traduire(cle, {{QStringLiteral("details"), details}}), sourceCategorie);
}

// A failure at any step is logged and gives an empty list, which a caller cannot tell from an
// empty cache.
QCoro::Task<QList<Categorie>> WorkerCategorieSqlite::lireCategories(std::optional<qint64> idShop)
{
    try {
        const bool filtre = co_await H::doitAppliquerFiltreShop(_base, QStringLiteral("ps_category_shop"), idShop);
        QString sql = QStringLiteral(
            "SELECT c.id_category, c.id_parent, c.nleft, c.nright, c.level_depth, c.active, c.position, "
            "c.is_root_category, c.id_shop_default, c.date_add, c.date_upd, c.nombre_produits, c.url_image_locale, "
            "cl.id_shop as trad_id_shop, cl.id_lang, cl.name, cl.description, cl.link_rewrite, cl.meta_title, "
            "cl.meta_description, cl.meta_keywords FROM ps_category c");
        if (filtre) {
            // `idShop` is dereferenced on the strength of `filtre` alone, so
            // doitAppliquerFiltreShop must answer true only when a shop was given. The inner join
            // then drops the categories not linked to that shop.
            sql += QStringLiteral(" INNER JOIN ps_category_shop cs ON c.id_category = cs.id_category AND cs.id_shop = ")
                + QString::number(*idShop);
        }
        sql += QStringLiteral(" LEFT JOIN ps_category_lang cl ON c.id_category = cl.id_category");
        // The shop condition belongs to the join, not to a WHERE clause. As a left join it keeps a
        // category that has no text for this shop, with empty text columns; in a WHERE clause it
        // would remove that category from the tree.
        if (idShop && *idShop >= 1)
            sql += QStringLiteral(" AND cl.id_shop = ") + QString::number(*idShop);
        // Ascending `nleft` is the nested-set order, a parent before its descendants: bounds 1-6
        // come before the children 2-3 and 4-5.
        sql += QStringLiteral(" ORDER BY c.nleft ASC, cl.id_lang ASC");
        QList<Ligne> lignes = co_await _base->requete(sql);

        // A shop's whole tree (20,000 categories, a row per text): gathered, and its rows
        // freed, off the UI thread.
        const auto rassembler = [&lignes, idShop] {
            MapOrdonnee<qint64, Categorie> categories;
            for (const Ligne& ligne : std::as_const(lignes)) {
                const qint64 id = lecture::colonneEntierRequis(ligne, QStringLiteral("id_category"));
                // The join repeats the category columns on each text row, so only the first row
                // creates the category. Two rows for id 7, in languages 1 and 2, give one category
                // with two translations.
                if (!categories.contient(id))
                    categories.inserer(id, creerCategorieDepuisLigne(ligne));
                // A category without a matching text comes out of the left join with no language.
                // It is already in the map and stays there without translations.
                if (!ligne.valeur(QStringLiteral("id_lang")).isValid())
                    continue;
                const CategorieLang traduction = traductionCategorieDepuisLigne(ligne, idShop);
                // Language alone is the key, so it is the shop condition in the join that narrows
                // the texts to one shop.
                categories[id].traductions.inserer(traduction.idLangue, traduction);
            }
            lignes = QList<Ligne>();
            return categories;
        };
        MapOrdonnee<qint64, Categorie> parId = co_await calculerHorsFil(rassembler);
        const auto shopIds = co_await prechargerShopIdsCategories(parId.cles());
        // Captures by reference, which holds because both maps live in the coroutine and the task
        // is awaited before they go out of scope.
        const auto assembler = [&parId, &shopIds] {
            QList<Categorie> categories;
            categories.reserve(parId.taille());
            for (Categorie c : parId.valeurs()) {
                // `value` returns an empty list for a category that has no links, without adding
                // an entry to the hash.
                c.shopIds = shopIds.value(c.idCategorie);
                categories.append(std::move(c));
            }
            parId = MapOrdonnee<qint64, Categorie>();
            return categories;
        };
        co_return co_await calculerHorsFil(assembler);
    } catch (const std::exception& e) {
        journaliser(cleRecuperation, texteErreur(e));
    }
    co_return QList<Categorie>{};
}

QCoro::Task<QHash<qint64, QList<qint64>>>
WorkerCategorieSqlite::prechargerShopIdsCategories(QList<qint64> idsCategories)
{
    // The query gets one placeholder per id, so the same id list has to supply both the count here
    // and the bound values below.
    const QString sql =
        QStringLiteral(
            "SELECT id_category, id_shop FROM ps_category_shop WHERE id_category IN (%1) ORDER BY id_category, id_shop")
            .arg(H::marqueurs(idsCategories.size()));
    const auto liens = co_await R::prechargerParCle(_base, sql, idsCategories, QStringLiteral("id_category"));
    QHash<qint64, QList<qint64>> shopIds;
    // The hash is walked in no particular order, but each category's shops keep the ascending
    // order given by the query.
    for (auto it = liens.constBegin(); it != liens.constEnd(); ++it) {
        for (const Ligne& ligne : it.value())
            shopIds[it.key()].append(lecture::entier(ligne.valeur(QStringLiteral("id_shop"))));
    }
    co_return shopIds;
}

// Reads the texts of all shops, with the language as the only key. Failures are caught here and
// give an empty map, so lireCategorieParId can still return the category without its texts.
QCoro::Task<TraductionsCategorie> WorkerCategorieSqlite::obtenirTraductionsCategorie(qint64 idCategorie)
{
    TraductionsCategorie traductions;
    try {
        const QVariantList parametres{idCategorie};
        const auto lignes =
            co_await _base->requete(QStringLiteral("SELECT * FROM ps_category_lang WHERE id_category = ?"), parametres);
        for (const Ligne& ligne : lignes) {
            const CategorieLang t = CategorieLang::depuisMap(ligne);
            traductions.inserer(t.idLangue, t);
        }
    } catch (const std::exception& e) {
        journaliser(cleRecuperation, texteErreur(e));
        co_return TraductionsCategorie{};
    }
    co_return traductions;
}

// No value means either an unknown id or a failed read; only the second is logged. A failure on
// the shop links loses the category, whereas one on the texts does not, since
// obtenirTraductionsCategorie handles it itself.
QCoro::Task<std::optional<Categorie>> WorkerCategorieSqlite::lireCategorieParId(qint64 idCategorie)
{
    try {
        const QVariantList parametres{idCategorie};
        const auto lignes =
            co_await _base->requete(QStringLiteral("SELECT * FROM ps_category WHERE id_category = ?"), parametres);
        if (lignes.isEmpty())
            co_return std::nullopt;
        const TraductionsCategorie traductions = co_await obtenirTraductionsCategorie(idCategorie);
        const auto liens = co_await _base->requete(
            QStringLiteral("SELECT id_shop FROM ps_category_shop WHERE id_category = ? ORDER BY id_shop ASC"),
            parametres);
        Categorie categorie = Categorie::depuisMap(lignes.first(), traductions);
        for (const Ligne& lien : liens)
            categorie.shopIds.append(lecture::entier(lien.valeur(QStringLiteral("id_shop"))));
        co_return categorie;
    } catch (const std::exception& e) {
        journaliser(cleRecuperation, texteErreur(e));
    }
    co_return std::nullopt;
}

// Runs the single read once per id, which is up to three queries each, so it suits short lists.
// The result follows the order of the ids, repeats duplicates and skips those that give nothing.
QCoro::Task<QList<Categorie>> WorkerCategorieSqlite::lireCategoriesParIds(QList<qint64> idsCategories)
{
    QList<Categorie> categories;
    for (qint64 id : idsCategories) {
        const auto categorie = co_await lireCategorieParId(id);
        if (categorie)
            categories.append(*categorie);
    }
    co_return categories;
}

QCoro::Task<qint64> WorkerCategorieSqlite::compterCategories()
{
    try {
        co_return co_await H::compter(_base, QStringLiteral("SELECT COUNT(*) as count FROM ps_category"));
    } catch (const std::exception& e) {
        H::signalerEchecIgnore(sourceCategorie, QStringLiteral("compterCategories"), e, _debug);
    }
    co_return 0;
}

QCoro::Task<QList<Ligne>> WorkerCategorieSqlite::rechercherCategories(std::optional<qint64> idShop, qint64 idLangue,
                                                                      bool exacte, QString terme)
{
    const QString nettoye = terme.trimmed();
    if (nettoye.isEmpty())
        co_return QList<Ligne>{};
    // The values must be added in the order of the question marks in the query: language, shop if
    // given, term, limit. Language 1 and shop 2 give 1, 2, the term and 20; without a shop, both
    // the value and its condition disappear.
    QVariantList parametres{idLangue};
    if (idShop)
        parametres.append(*idShop);
    parametres.append(exacte ? nettoye : H::motifContenant(nettoye));
    parametres.append(20);
    // Grouping by category with the smallest name returns a category once even if several shops
    // hold a text for it in this language. Category 1 is left out. SQLite's `NOCASE` folds only
    // ASCII letters, so an exact search still distinguishes "É" from "é".
    const QString sql =
        QStringLiteral(
            "SELECT c.id_category, c.id_parent, c.level_depth, c.active, MIN(cl.name) as nom "
            "FROM ps_category c "
            "JOIN ps_category_lang cl ON c.id_category = cl.id_category AND cl.id_lang = ?%1 "
            "WHERE %2 AND c.id_category > 1 "
            "GROUP BY c.id_category ORDER BY nom ASC LIMIT ?")
            .arg(idShop ? QStringLiteral(" AND cl.id_shop = ?") : QString(),
                 exacte ? QStringLiteral("cl.name = ? COLLATE NOCASE") : QStringLiteral("cl.name LIKE ? ESCAPE '\\'"));
    try {
        co_return co_await _base->requete(sql, parametres);
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_recherche_categories"),
                                {{QStringLiteral("erreur"), texteErreur(e)}}),
                       sourceCategorie);
        // Rethrown so that the caller can tell a failed search from one without matches, unlike
        // the list read.
        throw;
    }
}

QCoro::Task<> WorkerCategorieSqlite::sauvegarderCategories(QList<Categorie> categories)
{
    // A shop's whole tree (20,000 categories and their texts): built off the UI thread.
    const auto construire = [&categories] {
        QList<Instruction> instructions;
        for (const Categorie& c : std::as_const(categories)) {
            // Each category is followed by its own texts, all in one list that goes to the
            // database as a single batch. Shop links are not part of it; they have their own
            // methods.
            instructions.append(H::insererOuRemplacer(QStringLiteral("ps_category"), c.versMap()));
            for (const CategorieLang& t : c.traductions.valeurs())
                instructions.append(H::insererOuRemplacer(QStringLiteral("ps_category_lang"), ligneTraductionCategorie(t)));
        }
        return instructions;
    };
    QList<Instruction> lot = co_await calculerHorsFil(construire);
    try {
        co_await _base->lot(std::move(lot));
    } catch (const std::exception& e) {
        journaliser(cleSynchronisation, texteErreur(e));
        // Passing the failure on is what stops synchroniserCategories before its deletion step.
        throw;
    }
}

QCoro::Task<> WorkerCategorieSqlite::synchroniserCategories(QList<Categorie> categories)
{
    try {
        // The save has to succeed before anything is deleted. If it throws, the old categories
        // remain, and the failure is logged here a second time before it goes on to the caller.
        co_await sauvegarderCategories(categories);
        QList<qint64> ids;
        for (const Categorie& c : categories)
            ids.append(c.idCategorie);
        // These tables are passed along so that the links and texts of removed categories go with
        // them and leave no orphan rows.
        const QStringList associees{QStringLiteral("ps_category_shop"), QStringLiteral("ps_category_lang")};
        co_await H::supprimerEntitesObsoletes(_base, QStringLiteral("ps_category"), QStringLiteral("id_category"), ids,
                                              associees);
    } catch (const std::exception& e) {
        journaliser(cleSynchronisation, texteErreur(e));
        throw;
    }
}

QCoro::Task<> WorkerCategorieSqlite::synchroniserToutesTraductionsCategories(QList<CategorieLang> traductions)
{
    if (traductions.isEmpty())
        co_return;
    const auto construire = [&traductions] {
        QList<Instruction> instructions;
        instructions.reserve(traductions.size());
        for (const CategorieLang& t : std::as_const(traductions))
            instructions.append(H::insererOuRemplacer(QStringLiteral("ps_category_lang"), ligneTraductionCategorie(t)));
        // Releases the source texts once the instructions are built, so both copies are not held
        // while the batch runs. This empties the coroutine's own parameter, which is not read
        // again.
        traductions = QList<CategorieLang>();
        return instructions;
    };
    QList<Instruction> lot = co_await calculerHorsFil(construire);
    try {
        co_await _base->lot(std::move(lot));
    } catch (const std::exception& e) {
        journaliser(cleSynchronisation, QStringLiteral("traductions catégories: ") + texteErreur(e));
        throw;
    }
}

QCoro::Task<> WorkerCategorieSqlite::synchroniserCategoryShop(QList<Ligne> liens)
{
    // An empty list leaves the present links alone instead of replacing the table with nothing.
    if (liens.isEmpty())
        co_return;
    const QStringList colonnes{QStringLiteral("id_category"), QStringLiteral("id_shop"), QStringLiteral("position")};
    // Supplies the position for links that come without one.
    const Ligne defauts{{QStringLiteral("position"), 0}};
    try {
        co_await R::remplacerTable(_base, QStringLiteral("ps_category_shop"), colonnes, liens, defauts);
    } catch (const std::exception& e) {
        journaliser(cleSynchronisation, QStringLiteral("category_shop: ") + texteErreur(e));
    }
}

// Adds or overwrites the given links and leaves the others, where synchroniserCategoryShop
// replaces the table. A failure is logged and does not reach the caller.
QCoro::Task<> WorkerCategorieSqlite::sauvegarderAssociationsShop(QList<Ligne> liens)
{
    if (liens.isEmpty())
        co_return;
    QList<Instruction> lot;
    for (const Ligne& lien : liens) {
        // A missing or null position is stored as 0, while a given one such as 3 is kept.
        const QVariant position = lien.valeur(QStringLiteral("position"));
        lot.append(H::insererOuRemplacer(
            QStringLiteral("ps_category_shop"),
            {{QStringLiteral("id_category"), lien.valeur(QStringLiteral("id_category"))},
             {QStringLiteral("id_shop"), lien.valeur(QStringLiteral("id_shop"))},
             {QStringLiteral("position"), position.isValid() && !position.isNull() ? position : QVariant(0)}}));
    }
    try {
        co_await _base->lot(lot);
        _debug->debug(traduire(QStringLiteral("debug.associations_ajoutees"),
                               {{QStringLiteral("nombre"), liens.size()},
                                {QStringLiteral("liens"), traduire(QStringLiteral("debug.liens.categorie_boutique"))}}),
                      sourceCategorie);
    } catch (const std::exception& e) {
        journaliser(cleSynchronisation, QStringLiteral("category_shop (ajout): ") + texteErreur(e));
    }
}

QCoro::Task<> WorkerCategorieSqlite::modifierChampCategorie(qint64 idCategorie, QString colonne, QVariant valeur)
{
    co_await R::modifierChamp(_base, QStringLiteral("ps_category"), colonnesCategorie, QStringLiteral("id_category"),
                              idCategorie, colonne, valeur);
}

QCoro::Task<> WorkerCategorieSqlite::modifierChampTraductionCategorie(qint64 idCategorie, qint64 idLangue,
                                                                      qint64 idShop, QString colonne, QString valeur)
{
    // A text is identified by category, language and shop together; leaving out the shop would
    // make the edit ambiguous between shops. The same keys go into the blank row passed below.
    const Ligne cles{{QStringLiteral("id_category"), idCategorie},
                     {QStringLiteral("id_lang"), idLangue},
                     {QStringLiteral("id_shop"), idShop}};
    co_await R::modifierChampTraduction(_base, QStringLiteral("ps_category_lang"), colonnesTraductionCategorie, cles,
                                        R::ligneTraductionVide(colonnesTraductionCategorie, cles), colonne, valeur);
}

QCoro::Task<> WorkerCategorieSqlite::modifierShopIdsCategorie(qint64 idCategorie, QList<qint64> shopIds)
{
    // The caller gives shops without positions, so the links get 0, the same default as in the
    // bulk methods.
    const Ligne position{{QStringLiteral("position"), 0}};
    co_await R::remplacerShopIds(_base, QStringLiteral("ps_category_shop"), QStringLiteral("id_category"), idCategorie,
                                 shopIds, position);
}

QCoro::Task<> WorkerCategorieSqlite::supprimerCategories(QList<qint64> idsCategories)
{
    if (idsCategories.isEmpty())
        co_return;
    // The shop deletes a category with everything under it: the local copy does the same, or
    // the next load would bring the descendants back.
    const std::function<QVariant(ConnexionSqlite&)> travail = [idsCategories](ConnexionSqlite& cx) -> QVariant {
        QVariantList supprimees;
        QSet<qint64> vues;
        for (const qint64 racine : idsCategories) {
            // The query starts from the id itself, then follows `id_parent` downwards: if 8 is
            // under 5 and 12 under 8, deleting 5 yields 5, 8 and 12. `UNION` drops ids already
            // found, so a loop in the parents still ends. An id that is not stored is returned
            // too, which lets its shop links be removed below.
            const QList<Ligne> sousArbre = cx.requete(
                QStringLiteral("WITH RECURSIVE sous(id) AS (SELECT ? UNION SELECT c.id_category FROM ps_category c "
                               "JOIN sous ON c.id_parent = sous.id) SELECT id FROM sous"),
                {racine});
            for (const Ligne& ligne : sousArbre) {
                const qint64 id = ligne.valeur(QStringLiteral("id")).toLongLong();
                // Requested trees can overlap. For 5 and its child 8, the first pass already
                // handles 8, so the second skips it and the id is reported once.
                if (vues.contains(id))
                    continue;
                vues.insert(id);
                supprimees.append(id);
                cx.executer(QStringLiteral("DELETE FROM ps_category_lang WHERE id_category = ?"), {id});
                cx.executer(QStringLiteral("DELETE FROM ps_category WHERE id_category = ?"), {id});
            }
        }
        return supprimees;
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    const QVariant supprimees = co_await _base->transaction(travail);
    // The transaction hands its result back as a `QVariant`, so the ids are unpacked into the
    // typed list the link service takes.
    QList<qint64> ids;
    for (const QVariant& id : supprimees.toList())
        ids.append(id.toLongLong());
    // Runs after the transaction and covers the descendants as well as the requested ids. If the
    // transaction throws, this line is not reached and the links stay.
    co_await _serviceShopTables->supprimerAssociationsShop(_base, QStringLiteral("category"), ids);
}

QCoro::Task<> WorkerCategorieSqlite::viderTout()
{
    // Links and texts are listed before the categories they refer to.
    const QStringList tables{QStringLiteral("ps_category_shop"), QStringLiteral("ps_category_lang"),
                             QStringLiteral("ps_category")};
    co_await R::viderTables(_base, tables);
}
