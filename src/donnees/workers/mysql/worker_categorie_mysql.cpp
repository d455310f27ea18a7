// Reads, translation and shop-link writes, creation and deletion of categories (the move and
// the full update are in worker_categorie_mysql_arbre.cpp).
#include "donnees/workers/mysql/worker_categorie_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/colonnes_absentes.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "plateforme/date_heure.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QHash>
#include <QSet>
#include <QVariant>
#include <exception>
#include <functional>

namespace categorie_mysql {

// Given to the helpers as the log source, and also the key under which the constructor asks the
// connection for its absent columns.
const QString source = QStringLiteral("WorkerCategorieMysql");
// Bare column name, without backquotes or alias: the same spelling is looked up in the set of
// absent columns, listed as optional and written in the translation insert, so the three must stay
// identical.
const QString metaKeywords = QStringLiteral("meta_keywords");
// The translation columns of the tree read: "lang_name", ….
const QString prefixeColonnesLangue = QStringLiteral("lang_");
// The optional columns of the category tables, for a named list: one written inside co_await
// (the helper's default one included) does not compile with GCC 12.
QStringList optionnellesCategorie()
{
    return {metaKeywords};
}
// The kind of the shop-link helpers.
const QString entiteCategorie = QStringLiteral("category");

// The default stands in only when the conversion yields nothing; a stored 0 stays 0. That is why
// the shop ids below ask for 1: an id that cannot be converted becomes shop 1.
qint64 entierCategorie(const QVariant& valeur, qint64 defaut = 0)
{
    return HelperWorkerMysql::convertirVersInt(valeur).value_or(defaut);
}

// A value that does not convert becomes an empty string, so after a read a missing text and an
// empty one look the same.
QString texteCategorie(const QVariant& valeur)
{
    return HelperWorkerMysql::convertirBlobVersString(valeur).value_or(QString());
}

// Table names cannot be bound as `?`, so they are written into the statement text; the prefix has
// been through verifierPrefixe in the constructor.
QString table(const QString& prefixe, const QString& nom)
{
    return HelperWorkerMysql::table(prefixe, nom);
}

// The columns of a category row that both reads select, dates as seconds since the epoch.
const QString colonnesCategorie = QStringLiteral(
    "c.`id_category`, c.`id_parent`, c.`nleft`, c.`nright`, c.`level_depth`, c.`active`, c.`position`, "
    "c.`is_root_category`, c.`id_shop_default`, UNIX_TIMESTAMP(c.`date_add`) AS `date_add`, "
    "UNIX_TIMESTAMP(c.`date_upd`) AS `date_upd`");

// A category from its row; translations and shops are the caller's.
Categorie categorieDepuisLigne(const LigneResultat& ligne)
{
    Categorie c;
    c.idCategorie = entierCategorie(ligne.valeur(QStringLiteral("id_category")));
    c.idParent = entierCategorie(ligne.valeur(QStringLiteral("id_parent")));
    c.nleft = entierCategorie(ligne.valeur(QStringLiteral("nleft")));
    c.nright = entierCategorie(ligne.valeur(QStringLiteral("nright")));
    c.niveauProfondeur = entierCategorie(ligne.valeur(QStringLiteral("level_depth")));
    // Exactly 1 means active; any other number, or a value that does not convert, reads as
    // inactive. The root flag below follows the same rule.
    c.active = entierCategorie(ligne.valeur(QStringLiteral("active"))) == 1;
    c.position = entierCategorie(ligne.valeur(QStringLiteral("position")));
    c.estCategorieRacine = entierCategorie(ligne.valeur(QStringLiteral("is_root_category"))) == 1;
    c.idBoutiqueDefaut = entierCategorie(ligne.valeur(QStringLiteral("id_shop_default")));
    // The statement already turned the dates into epoch seconds with UNIX_TIMESTAMP, so plain
    // integers arrive here; a date that does not convert is passed on as 0 seconds.
    c.dateAjout = DateHeure::depuisSecondes(entierCategorie(ligne.valeur(QStringLiteral("date_add"))));
    c.dateMiseAJour = DateHeure::depuisSecondes(entierCategorie(ligne.valeur(QStringLiteral("date_upd"))));
    // An alias computed by the statement, not part of colonnesCategorie: a new read that uses this
    // function has to select `nombre_produits` itself, or the count comes out as 0.
    c.nombreProduits = entierCategorie(ligne.valeur(QStringLiteral("nombre_produits")));
    // Display state with no column behind it; a category fresh from the database starts collapsed.
    c.estDeveloppee = false;
    return c;
}

// The texts of a translation row, from the columns named `prefixe` + name ("lang_name", or
// "name"); meta keywords "" when the column was not read.
void lireTextesCategorie(CategorieLang& t, const LigneResultat& ligne, const QString& prefixe)
{
    t.nom = texteCategorie(ligne.valeur(prefixe + QStringLiteral("name")));
    t.description = texteCategorie(ligne.valeur(prefixe + QStringLiteral("description")));
    t.urlReecrite = texteCategorie(ligne.valeur(prefixe + QStringLiteral("link_rewrite")));
    t.metaTitre = texteCategorie(ligne.valeur(prefixe + QStringLiteral("meta_title")));
    t.metaDescription = texteCategorie(ligne.valeur(prefixe + QStringLiteral("meta_description")));
    t.metaMotsCles = texteCategorie(ligne.valeur(prefixe + metaKeywords));
}

// ", cl.`meta_keywords`" (with its alias) unless the shop lacks the column.
QString colonneMotsCles(const QSet<QString>& absentes, const QString& alias = {})
{
    // The fragment carries its own leading comma, so when it is empty the select list still ends
    // properly on `meta_description`, with no comma left hanging before the next part.
    if (absentes.contains(metaKeywords))
        return {};
    // With the alias "lang_meta_keywords" this gives ", cl.`meta_keywords` AS
    // `lang_meta_keywords`", the name lireTextesCategorie looks for when its prefix is "lang_".
    return QStringLiteral(", cl.`meta_keywords`") + (alias.isEmpty() ? QString() : QStringLiteral(" AS `%1`").arg(alias));
}

// Every category with its product count, one row per translation (shop, language).
ConstructeurRequeteMysql requeteArbreCategories(const QString& p)
{
    // Returns a builder rather than a text, because the select list depends on which columns the
    // shop lacks. The prefix is captured by value: the lambda is called after this function has
    // returned.
    return [p](const QSet<QString>& absentes) {
        // A category translated in 2 shops and 3 languages gives 6 rows, each repeating its own
        // columns and product count. The left joins keep a category without products (count 0) and
        // one without translations (a single row whose `id_lang` is null). The order matters to
        // the reader: `nleft` puts parents before their children, and the lowest shop id comes
        // first within a category.
        return QStringLiteral(
                   "SELECT %1, COALESCE(COUNT(DISTINCT cp.`id_product`), 0) AS `nombre_produits`, "
                   "cl.`id_shop` AS `lang_id_shop`, cl.`id_lang`, cl.`name` AS `lang_name`, "
                   "cl.`description` AS `lang_description`, cl.`link_rewrite` AS `lang_link_rewrite`, "
                   "cl.`meta_title` AS `lang_meta_title`, cl.`meta_description` AS `lang_meta_description`%2, "
                   "l.`iso_code` AS `lang_code` "
                   "FROM %3 c "
                   "LEFT JOIN %4 cp ON c.`id_category` = cp.`id_category` "
                   "LEFT JOIN %5 cl ON c.`id_category` = cl.`id_category` "
                   "LEFT JOIN %6 l ON cl.`id_lang` = l.`id_lang` AND l.`active` = 1 "
                   "GROUP BY c.`id_category`, cl.`id_shop`, cl.`id_lang` "
                   "ORDER BY c.`nleft` ASC, cl.`id_shop` ASC, cl.`id_lang` ASC")
            .arg(colonnesCategorie, colonneMotsCles(absentes, QStringLiteral("lang_meta_keywords")),
                 table(p, QStringLiteral("category")), table(p, QStringLiteral("category_product")),
                 table(p, QStringLiteral("category_lang")), table(p, QStringLiteral("lang")));
    };
}

// Every translation of the active languages.
ConstructeurRequeteMysql requeteToutesTraductionsCategories(const QString& p)
{
    // The inner join on active languages drops the texts of the others. Columns keep their plain
    // names here, so the rows are read with an empty prefix.
    return [p](const QSet<QString>& absentes) {
        return QStringLiteral("SELECT cl.`id_category`, cl.`id_shop`, cl.`id_lang`, cl.`name`, cl.`description`, "
                              "cl.`link_rewrite`, cl.`meta_title`, cl.`meta_description`%1 "
                              "FROM %2 cl INNER JOIN %3 l ON cl.`id_lang` = l.`id_lang` AND l.`active` = 1 "
                              "ORDER BY cl.`id_category`, cl.`id_shop`, cl.`id_lang`")
            .arg(colonneMotsCles(absentes), table(p, QStringLiteral("category_lang")),
                 table(p, QStringLiteral("lang")));
    };
}

// The translations of one category in one shop (parameters: category, shop).
ConstructeurRequeteMysql requeteTraductionsCategorie(const QString& p)
{
    // The shop is part of the condition, so a language translated only in another shop gives no
    // row. The parameters are bound by place: category first, then shop.
    return [p](const QSet<QString>& absentes) {
        return QStringLiteral("SELECT cl.`id_category`, cl.`id_lang`, cl.`id_shop`, l.`iso_code` AS `code_langue`, "
                              "cl.`name`, cl.`description`, cl.`link_rewrite`, cl.`meta_title`, "
                              "cl.`meta_description`%1 "
                              "FROM %2 cl INNER JOIN %3 l ON cl.`id_lang` = l.`id_lang` "
                              "WHERE cl.`id_category` = ? AND cl.`id_shop` = ? AND l.`active` = 1")
            .arg(colonneMotsCles(absentes), table(p, QStringLiteral("category_lang")),
                 table(p, QStringLiteral("lang")));
    };
}

// A category met twice while deleting one subtree: the tree loops. Thrown on the database
// thread, turned into the translated error on the UI thread.
struct CycleArbreCategoriesMysql : std::exception {
    explicit CycleArbreCategoriesMysql(qint64 idCategorie) : id(idCategorie) {}
    // Untranslated on purpose: supprimerCategories replaces this exception by an ErreurSimple with
    // the translated text, built from `id`.
    const char* what() const noexcept override { return "category tree loops"; }
    // The category reached for the second time, which the translated message names.
    qint64 id;
};

} // namespace categorie_mysql

// Members are initialised in the order the class declares them, so `_connexion` has to be declared
// before `_colonnesAbsentes`, which calls it. The call goes through the member because the
// parameter has already been moved from. The connection must not be null, and the absent columns
// are held by shared pointer so that work running in a transaction can keep them alive.
WorkerCategorieMysql::WorkerCategorieMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                           std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)),
      _prefixe(HelperWorkerMysql::verifierPrefixe(prefixe)),
      _debug(std::move(debug)),
      _colonnesAbsentes(_connexion->colonnesAbsentes(categorie_mysql::source))
{
}

// Only logs; the caller decides what follows. Most rethrow, while the link read and the
// translations of one category carry on with an empty result. Creation and deletion use it too,
// despite its name. The error text appears twice: inside the translated message, after `details`,
// and alone as the last argument.
void WorkerCategorieMysql::_journaliserEchecLecture(const QString& details, const std::exception& erreur) const
{
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                            {{QStringLiteral("details"), details + texteErreur(erreur)}}),
                   categorie_mysql::source, std::nullopt, texteErreur(erreur));
}

// --- Reads --------------------------------------------------------------------------------------

QCoro::Task<QList<Categorie>> WorkerCategorieMysql::recupererCategoriesBDD()
{
    using namespace categorie_mysql;
    try {
        // Shop links are read first, in a statement of their own, into a map from category to
        // shops. Joining them to the tree statement would multiply its rows by the number of
        // linked shops.
        const QHash<qint64, QList<qint64>> shops = co_await HelperWorkerMysql::recupererAssociationsShop(
            _connexion, _debug, source, _prefixe, entiteCategorie);
        const ConstructeurRequeteMysql construire = requeteArbreCategories(_prefixe);
        const QVariantList aucunParametre;
        const QStringList optionnelles = optionnellesCategorie();
        // The builder is passed instead of a finished statement so that the text can match the
        // columns recorded as absent; `optionnelles` names the ones the shop may lack.
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(
            _colonnesAbsentes, _connexion, construire, _debug, source, aucunParametre, optionnelles);

        QList<Categorie> categories;
        // Places are kept rather than pointers, because appending to the list may move its
        // elements.
        QHash<qint64, qsizetype> indices; // category id → place in the list
        for (const LigneResultat ligne : resultat) {
            const qint64 id = entierCategorie(ligne.valeur(QStringLiteral("id_category")));
            auto place = indices.constFind(id);
            // A category comes back once per translation; only its first row creates the entry,
            // and the later ones just add texts to it.
            if (place == indices.constEnd()) {
                Categorie c = categorieDepuisLigne(ligne);
                // A category without any link row gets an empty list of shops.
                c.shopIds = shops.value(c.idCategorie);
                // The size before the append is the place the new category will take: 0 for the
                // first one.
                place = indices.insert(id, categories.size());
                categories.append(c);
            }
            // Taken after the append above, which could otherwise leave the reference pointing at
            // moved storage.
            Categorie& categorie = categories[*place];
            const std::optional<qint64> idLangue = HelperWorkerMysql::convertirVersInt(ligne.valeur(QStringLiteral("id_lang")));
            // No language means the left join found no translation: the category stays in the
            // list, without texts.
            if (!idLangue)
                continue;
            CategorieLang t;
            t.idCategorie = categorie.idCategorie;
            t.idShop = entierCategorie(ligne.valeur(QStringLiteral("lang_id_shop")), 1);
            t.idLangue = *idLangue;
            // Example with default shop 2 and a French text in shops 1, 2 and 3: shop 1 is stored
            // because nothing is there yet, shop 2 replaces it as the default, and shop 3 is
            // ignored. With default shop 5 and the same rows, shop 1 stays.
            lireTextesCategorie(t, ligne, prefixeColonnesLangue);
            // Rows come by shop: the lowest shop's text stays unless the default shop has one.
            if (!categorie.traductions.contient(t.idLangue) || t.idShop == categorie.idBoutiqueDefaut)
                categorie.traductions.inserer(t.idLangue, t);
        }
        co_return categories;
    } catch (const std::exception& erreur) {
        // Logged and passed on: the caller gets the whole tree or the error, not the part already
        // read.
        _journaliserEchecLecture(QString(), erreur);
        throw;
    }
}

QCoro::Task<QList<CategorieLang>> WorkerCategorieMysql::recupererToutesTraductionsCategoriesBDD()
{
    using namespace categorie_mysql;
    try {
        // Unlike the tree read, no shop is preferred over another: each row becomes one entry, so
        // a category may appear several times for the same language, in category, shop, language
        // order.
        const ConstructeurRequeteMysql construire = requeteToutesTraductionsCategories(_prefixe);
        const QVariantList aucunParametre;
        const QStringList optionnelles = optionnellesCategorie();
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(
            _colonnesAbsentes, _connexion, construire, _debug, source, aucunParametre, optionnelles);
        QList<CategorieLang> traductions;
        traductions.reserve(resultat.taille());
        for (const LigneResultat ligne : resultat) {
            CategorieLang t;
            t.idCategorie = entierCategorie(ligne.valeur(QStringLiteral("id_category")));
            t.idShop = entierCategorie(ligne.valeur(QStringLiteral("id_shop")), 1);
            t.idLangue = entierCategorie(ligne.valeur(QStringLiteral("id_lang")), 1);
            // The empty prefix matches the unaliased columns of this statement.
            lireTextesCategorie(t, ligne, QString());
            traductions.append(t);
        }
        co_return traductions;
    } catch (const std::exception& erreur) {
        _journaliserEchecLecture(QStringLiteral("traductions catégories: "), erreur);
        throw;
    }
}

QCoro::Task<QList<Ligne>> WorkerCategorieMysql::recupererCategoryShopBDD()
{
    using namespace categorie_mysql;
    try {
        // `position` here is the category's rank in one shop, taken from the link table; the one
        // in Categorie comes from the category row.
        const QString sql = QStringLiteral("SELECT `id_category`, `id_shop`, `position` FROM %1 "
                                           "ORDER BY `id_category`, `id_shop`")
                                .arg(table(_prefixe, QStringLiteral("category_shop")));
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, source);
        QList<Ligne> liens;
        liens.reserve(resultat.taille());
        for (const LigneResultat ligne : resultat) {
            liens.append(Ligne{{QStringLiteral("id_category"), entierCategorie(ligne.valeur(QStringLiteral("id_category")))},
                               {QStringLiteral("id_shop"), entierCategorie(ligne.valeur(QStringLiteral("id_shop")), 1)},
                               {QStringLiteral("position"), entierCategorie(ligne.valeur(QStringLiteral("position")))}});
        }
        co_return liens;
    } catch (const std::exception& erreur) {
        // The error stops here: after the log, control falls through to the empty list below, so a
        // caller sees a failed read just as it sees an empty table.
        _journaliserEchecLecture(QStringLiteral("category_shop: "), erreur);
    }
    co_return QList<Ligne>();
}

QCoro::Task<std::optional<Categorie>> WorkerCategorieMysql::recupererCategorieParIdBDD(qint64 idCategorie)
{
    using namespace categorie_mysql;
    try {
        // The condition on the id leaves one group or none. The left join keeps a category without
        // products, with a count of 0, so an empty result means that the category does not exist.
        const QString sql = QStringLiteral("SELECT %1, COALESCE(COUNT(cp.`id_product`), 0) AS `nombre_produits` "
                                           "FROM %2 c LEFT JOIN %3 cp ON c.`id_category` = cp.`id_category` "
                                           "WHERE c.`id_category` = ? GROUP BY c.`id_category`")
                                .arg(colonnesCategorie, table(_prefixe, QStringLiteral("category")),
                                     table(_prefixe, QStringLiteral("category_product")));
        const QVariantList parametres{idCategorie};
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, source, parametres);
        if (resultat.estVide())
            co_return std::nullopt;
        Categorie categorie = categorieDepuisLigne(resultat.premiere());
        // Read again with 1 as default, where categorieDepuisLigne used 0: a row whose default
        // shop does not convert still gets the texts of shop 1, while its idBoutiqueDefaut stays
        // 0.
        const qint64 shopDefaut = entierCategorie(resultat.premiere().valeur(QStringLiteral("id_shop_default")), 1);
        // Only the default shop's texts are read, with no fallback to another shop as in the tree
        // read. This call and the next handle their own errors and then return nothing, so a
        // category can come back without texts or shops although no exception was thrown.
        categorie.traductions = co_await _obtenirTraductionsCategorie(idCategorie, shopDefaut);
        categorie.shopIds = co_await _obtenirShopIdsCategorie(idCategorie);
        co_return categorie;
    } catch (const std::exception& erreur) {
        // Reached when the category row itself cannot be read; the failures of the two helpers
        // above do not get this far.
        _journaliserEchecLecture(QString(), erreur);
        throw;
    }
}

QCoro::Task<TraductionsCategorie> WorkerCategorieMysql::_obtenirTraductionsCategorie(qint64 idCategorie, qint64 idShop)
{
    using namespace categorie_mysql;
    TraductionsCategorie traductions;
    try {
        const ConstructeurRequeteMysql construire = requeteTraductionsCategorie(_prefixe);
        // Same order as the two `?` of requeteTraductionsCategorie.
        const QVariantList parametres{idCategorie, idShop};
        const QStringList optionnelles = optionnellesCategorie();
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecColonnesOptionnelles(
            _colonnesAbsentes, _connexion, construire, _debug, source, parametres, optionnelles);
        for (const LigneResultat ligne : resultat) {
            CategorieLang t;
            t.idCategorie = entierCategorie(ligne.valeur(QStringLiteral("id_category")));
            t.idLangue = entierCategorie(ligne.valeur(QStringLiteral("id_lang")));
            t.idShop = entierCategorie(ligne.valeur(QStringLiteral("id_shop")), 1);
            lireTextesCategorie(t, ligne, QString());
            // Keyed by language alone, which is enough because the statement is limited to one
            // shop.
            traductions.inserer(t.idLangue, t);
        }
    } catch (const std::exception& erreur) {
        _journaliserEchecLecture(QString(), erreur);
        // A new empty map, not `traductions`, so that a failure partway through the rows does not
        // leave some languages in and others out.
        co_return TraductionsCategorie();
    }
    co_return traductions;
}

QCoro::Task<QList<qint64>> WorkerCategorieMysql::_obtenirShopIdsCategorie(qint64 idCategorie)
{
    using namespace categorie_mysql;
    QList<qint64> shops;
    try {
        const QString sql = QStringLiteral("SELECT `id_shop` FROM %1 WHERE `id_category` = ? ORDER BY `id_shop`")
                                .arg(table(_prefixe, QStringLiteral("category_shop")));
        const QVariantList parametres{idCategorie};
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, source, parametres);
        for (const LigneResultat ligne : resultat) {
            const qint64 shop = entierCategorie(ligne.valeur(QStringLiteral("id_shop")));
            // An id that does not convert comes out as 0 and is dropped here instead of being
            // replaced by shop 1 as in the other reads.
            if (shop > 0)
                shops.append(shop);
        }
    } catch (const std::exception& erreur) {
        // A warning only, since the category itself has been read and is still returned, with an
        // empty list of shops.
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_recuperation_shop_ids"),
                                       {{QStringLiteral("id"), idCategorie}, {QStringLiteral("erreur"), texteErreur(erreur)}}),
                              source);
        co_return QList<qint64>();
    }
    co_return shops;
}

// --- Translations and shop links -----------------------------------------------------------------

void WorkerCategorieMysql::_sauvegarderTraductionsTxn(TransactionMysql& t, const QString& prefixe,
                                                      ColonnesAbsentes& colonnesAbsentes,
                                                      const QList<CategorieLang>& traductions)
{
    // Runs inside the caller's transaction, so the texts are kept or undone with the rest of its
    // work; creation and the public save share it. It uses no member of the object, which lets the
    // lambdas call it without capturing `this`.
    TraductionsMysql lignes{QStringLiteral("category_lang"),
                            QStringLiteral("id_category"),
                            {QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("link_rewrite"),
                             QStringLiteral("meta_title"), QStringLiteral("meta_description"), categorie_mysql::metaKeywords},
                            true,
                            {}};
    for (const CategorieLang& c : traductions) {
        // The six values are matched by place with the six column names above: a column added or
        // moved there has to change here in the same way.
        lignes.lignes.append({c.idCategorie, c.idLangue, c.idShop,
                              {c.nom, c.description, c.urlReecrite, c.metaTitre, c.metaDescription, c.metaMotsCles}});
    }
    // The absent columns go along because `meta_keywords` does not exist in every shop.
    HelperWorkerMysql::insererTraductions(t, prefixe, lignes, colonnesAbsentes);
}

QCoro::Task<> WorkerCategorieMysql::sauvegarderTraductionsCategories(QList<CategorieLang> traductions)
{
    // Nothing to write, so no transaction is opened.
    if (traductions.isEmpty())
        co_return;
    const QString prefixe = _prefixe;
    const std::shared_ptr<ColonnesAbsentes> absentes = _colonnesAbsentes;
    // Everything the work needs is copied into the lambda, since it runs on the database thread;
    // the shared pointer keeps the set of absent columns alive until it ends.
    std::function<void(TransactionMysql&)> travail = [prefixe, absentes, traductions](TransactionMysql& t) {
        _sauvegarderTraductionsTxn(t, prefixe, *absentes, traductions);
    };
    // Errors are not caught or logged in this method; they reach the caller as the helper raises
    // them.
    co_await HelperWorkerMysql::transaction(_connexion, _debug, categorie_mysql::source, travail);
}

QCoro::Task<> WorkerCategorieMysql::supprimerTraductionsCategorieParShop(qint64 idCategorie, qint64 idShop)
{
    // Removes the category's texts in all languages of this shop. Its link in `category_shop` is
    // untouched; dissocierCategorieDeBoutiques deals with that.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE `id_category` = ? AND `id_shop` = ?")
                            .arg(categorie_mysql::table(_prefixe, QStringLiteral("category_lang")));
    const QVariantList parametres{idCategorie, idShop};
    co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, categorie_mysql::source, parametres);
}

QCoro::Task<> WorkerCategorieMysql::associerCategorieABoutiques(qint64 idCategorie, QList<qint64> shopIds,
                                                                qint64 position)
{
    // The same position is given in each shop of the list.
    const Ligne extra{{QStringLiteral("position"), position}};
    for (const qint64 shop : shopIds) {
        // One awaited call per shop, with no transaction around the loop: an error ends it there,
        // after the earlier shops have been handled and before the later ones are tried.
        co_await HelperWorkerMysql::insererAssociationShop(_connexion, _debug, categorie_mysql::source, _prefixe,
                                                           categorie_mysql::entiteCategorie, idCategorie, shop, extra);
    }
}

QCoro::Task<> WorkerCategorieMysql::dissocierCategorieDeBoutiques(qint64 idCategorie, QList<qint64> shopIds)
{
    // Goes shop by shop in list order and stops at the first error, as the linking does. The texts
    // of those shops are not deleted here; that is supprimerTraductionsCategorieParShop.
    for (const qint64 shop : shopIds) {
        co_await HelperWorkerMysql::supprimerAssociationShop(_connexion, _debug, categorie_mysql::source, _prefixe,
                                                             categorie_mysql::entiteCategorie, idCategorie, shop);
    }
}

// --- Creation -------------------------------------------------------------------------------------

QCoro::Task<qint64> WorkerCategorieMysql::ajouterCategorie(bool active, bool estRacine, qint64 idParent,
                                                           TraductionsCategorie traductions)
{
    using namespace categorie_mysql;
    try {
        // The parent supplies the two numbers that place the new category in the tree: its right
        // bound and its depth.
        const std::optional<Categorie> parent = co_await recupererCategorieParIdBDD(idParent);
        // This error is thrown inside the try, so it is logged by the catch below like a database
        // error before it reaches the caller.
        if (!parent)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.categorie_parent_introuvable"),
                                        {{QStringLiteral("idParent"), idParent}}));

        // The new category goes in at the parent's right bound and so becomes its last child.
        // Example: a parent with bounds 4 and 9 at depth 2 gives `bornes` 9; the child gets 9 and
        // 10 at depth 3, and the parent's right bound moves to 11.
        const qint64 bornes = parent->nright;
        const qint64 profondeur = parent->niveauProfondeur + 1;
        const QString prefixe = _prefixe;
        const std::shared_ptr<ColonnesAbsentes> absentes = _colonnesAbsentes;
        // The language keys can be dropped, as each text carries its own language id.
        const QList<CategorieLang> textes = traductions.valeurs();
        // Taken once from the shop's clock, before the work starts, so that the creation and
        // update dates are equal.
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // Position, gap, row, translations and shop link stand or fall together: a failure
        // can leave neither the gap open nor a row without its texts.
        std::function<qint64(TransactionMysql&)> travail = [prefixe, absentes, textes, idParent, bornes, profondeur,
                                                             active, estRacine, maintenant](TransactionMysql& t) {
            const QString categorie = table(prefixe, QStringLiteral("category"));
            const ResultatMysql maximum = t.executerRequeteAvecLogs(
                QStringLiteral("SELECT MAX(`position`) AS `max_position` FROM %1 WHERE `id_parent` = ?").arg(categorie),
                {idParent});
            // MAX over no rows still returns one row, holding NULL, so a parent without children
            // shows up as a value that does not convert rather than as an empty result.
            const std::optional<qint64> plusGrande =
                maximum.estVide() ? std::nullopt
                                  : HelperWorkerMysql::convertirVersInt(maximum.premiere().valeur(QStringLiteral("max_position")));
            // One past the highest position, without filling holes: siblings at 0, 1 and 4 give 5,
            // and a first child gets 0.
            const qint64 position = plusGrande ? *plusGrande + 1 : 0;

            // Opens a gap of two numbers. `>=` is needed to move the parent's own right bound,
            // along with those of its ancestors and of whatever lies to the right. Both updates
            // must come before the insert: otherwise the new row's right bound, 10 in the example,
            // would be shifted to 12 as well.
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `nright` = `nright` + 2 WHERE `nright` >= ?").arg(categorie),
                                      {bornes});
            // Only categories starting to the right of the parent match. The parent and its
            // ancestors begin before the bound, so they keep their left number and simply grow
            // wider.
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `nleft` = `nleft` + 2 WHERE `nleft` > ?").arg(categorie),
                                      {bornes});
            // Nine parameters for ten columns: the default shop is written as 1 in the statement
            // itself, in keeping with the link to shop 1 made below.
            const qint64 id =
                t.executerRequeteAvecLogs(
                     QStringLiteral("INSERT INTO %1 (`id_parent`, `nleft`, `nright`, `level_depth`, `active`, `position`, "
                                    "`is_root_category`, `id_shop_default`, `date_add`, `date_upd`) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)")
                         .arg(categorie),
                     {idParent, bornes, bornes + 1, profondeur, active ? 1 : 0, position, estRacine ? 1 : 0, maintenant,
                      maintenant})
                    .dernierIdInsere();

            // The texts arrive before the category has an id, so each copy is given the one just
            // inserted. A shop id of 0 or less becomes 1.
            QList<CategorieLang> copies;
            for (const CategorieLang& texte : textes) {
                CategorieLang copie = texte;
                copie.idCategorie = id;
                copie.idShop = texte.idShop > 0 ? texte.idShop : 1;
                copies.append(copie);
            }
            _sauvegarderTraductionsTxn(t, prefixe, *absentes, copies);
            // Links shop 1 only, whatever shops the texts name, with the same position as in the
            // category row.
            HelperWorkerMysql::insererAssociationShop(t, prefixe, QStringLiteral("category"), id, 1,
                                                      Ligne{{QStringLiteral("position"), position}});
            return id;
        };
        const qint64 id = co_await HelperWorkerMysql::transaction(_connexion, _debug, source, travail);
        // Done after the transaction has ended. That method turns its own errors into warnings, so
        // a failure there neither undoes the creation nor prevents the id from being returned.
        co_await _associerCategorieAuxGroupes(id);
        co_return id;
    } catch (const std::exception& erreur) {
        _journaliserEchecLecture(QString(), erreur);
        throw;
    }
}

QCoro::Task<> WorkerCategorieMysql::_associerCategorieAuxGroupes(qint64 idCategorie)
{
    using namespace categorie_mysql;
    try {
        const QString sql = QStringLiteral("SELECT `id_group` FROM %1").arg(table(_prefixe, QStringLiteral("group")));
        const ResultatMysql groupes = co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, source);
        // Without customer groups there is nothing to link; this is reported as a warning and the
        // category remains.
        if (groupes.estVide()) {
            _debug->avertissement(traduire(QStringLiteral("workers.aucun_groupe_clients_categorie"),
                                           {{QStringLiteral("id"), idCategorie}}),
                                  source);
            co_return;
        }
        // IGNORE lets a category and group pair that already exists pass without an error.
        const QString insertion = QStringLiteral("INSERT IGNORE INTO %1 (`id_category`, `id_group`) VALUES (?, ?)")
                                      .arg(table(_prefixe, QStringLiteral("category_group")));
        for (const LigneResultat ligne : groupes) {
            const QVariantList parametres{idCategorie, entierCategorie(ligne.valeur(QStringLiteral("id_group")))};
            // One statement per group, outside any transaction: if one fails, the links already
            // made stay and the remaining groups are skipped.
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, insertion, _debug, source, parametres);
        }
        // The count is the number of groups read, so pairs that already existed are included in
        // it.
        _debug->succes(traduire(QStringLiteral("workers.categorie_associee_groupes"),
                                {{QStringLiteral("count"), groupes.taille()}, {QStringLiteral("id"), idCategorie}}),
                       source);
    } catch (const std::exception& erreur) {
        // Not passed on, because ajouterCategorie has already created the category and still has
        // to return its id.
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_association_categorie_groupes"),
                                       {{QStringLiteral("id"), idCategorie}, {QStringLiteral("erreur"), texteErreur(erreur)}}),
                              source);
    }
}

// --- Deletion -------------------------------------------------------------------------------------

void WorkerCategorieMysql::_supprimerCategorieRecursif(TransactionMysql& t, const QString& prefixe, qint64 idCategorie,
                                                       QSet<qint64>& visites, QList<qint64>& supprimees)
{
    using namespace categorie_mysql;
    // Follows `id_parent` downwards. If 5 is the parent of 7 and 7 the parent of 5, starting from
    // 5 visits 7 and then meets 5 again, where this test throws; without it the recursion would
    // not end.
    if (visites.contains(idCategorie))
        throw CycleArbreCategoriesMysql(idCategorie);
    visites.insert(idCategorie);
    const ResultatMysql enfants = t.executerRequeteAvecLogs(
        QStringLiteral("SELECT `id_category` FROM %1 WHERE `id_parent` = ?").arg(table(prefixe, QStringLiteral("category"))),
        {idCategorie});
    // The child ids are all gathered before the first recursive call, which runs more statements
    // on the same transaction.
    QList<qint64> ids;
    for (const LigneResultat ligne : enfants)
        ids.append(entierCategorie(ligne.valeur(QStringLiteral("id_category"))));
    for (const qint64 enfant : ids)
        _supprimerCategorieRecursif(t, prefixe, enfant, visites, supprimees);
    // Children are gone by now, and the category's own row is deleted last, after its links, texts
    // and groups, so none of these rows is left pointing at a missing category between two
    // statements.
    for (const QString& nom : {QStringLiteral("category_shop"), QStringLiteral("category_lang"),
                               QStringLiteral("category_group"), QStringLiteral("category")}) {
        t.executerRequeteAvecLogs(QStringLiteral("DELETE FROM %1 WHERE `id_category` = ?").arg(table(prefixe, nom)),
                                  {idCategorie});
    }
    // Children are listed before their parent: deleting 5 with children 7 and 8 gives 7, 8, 5.
    supprimees.append(idCategorie);
}

QCoro::Task<> WorkerCategorieMysql::supprimerCategories(QList<qint64> idsCategories)
{
    using namespace categorie_mysql;
    if (idsCategories.isEmpty())
        co_return;
    try {
        const QString prefixe = _prefixe;
        std::function<QList<qint64>(TransactionMysql&)> travail = [prefixe, idsCategories](TransactionMysql& t) {
            QList<qint64> supprimees;
            for (const qint64 id : idsCategories) {
                // A fresh set for each requested id. With the list 5, 7 where 7 is a child of 5,
                // the first round already deletes 7; the second finds no rows for it and passes. A
                // set shared by both rounds would take 7 for a loop and abort the whole deletion.
                QSet<qint64> visites;
                _supprimerCategorieRecursif(t, prefixe, id, visites, supprimees);
            }
            return supprimees;
        };
        // Filled only once the transaction has succeeded, so the success messages below are
        // written for deletions that were really kept.
        QList<qint64> supprimees;
        try {
            supprimees = co_await HelperWorkerMysql::transaction(_connexion, _debug, source, travail);
        } catch (const CycleArbreCategoriesMysql& cycle) {
            // Converted in an inner try so that the outer catch logs the translated message rather
            // than the bare exception text.
            throw ErreurSimple(traduire(QStringLiteral("erreurs.arbre_categories_cyclique"),
                                        {{QStringLiteral("id"), cycle.id}}));
        }
        for (const qint64 id : supprimees) {
            _debug->succes(traduire(QStringLiteral("messages_workers.entite_supprimee_succes"),
                                    {{QStringLiteral("entite"), QStringLiteral("Catégorie (ID: %1)").arg(id)}}),
                           source);
        }
    } catch (const std::exception& erreur) {
        _journaliserEchecLecture(QString(), erreur);
        throw;
    }
}

QCoro::Task<> WorkerCategorieMysql::modifierChampsCategorie(qint64 idCategorie, QList<ValeurChampDistant> champs,
                                                            std::optional<qint64> idShop)
{
    // Tells modifierChampEntite which field names are accepted and which column each one stands
    // for. Of the category row only `active` can be changed here; the rest are texts, kept per
    // language and per shop. "nom" is the one field whose column has another name, `name`.
    const TablesChampsMysql tables{
        .tableBase = QStringLiteral("category"),
        .tableLangue = QStringLiteral("category_lang"),
        .colonneId = QStringLiteral("id_category"),
        .langueParBoutique = true,
        .champsBase = {{QStringLiteral("active"), QStringLiteral("active")}},
        .champsLangue = {{QStringLiteral("nom"), QStringLiteral("name")},
                         {QStringLiteral("description"), QStringLiteral("description")},
                         {QStringLiteral("link_rewrite"), QStringLiteral("link_rewrite")},
                         {QStringLiteral("meta_title"), QStringLiteral("meta_title")},
                         {QStringLiteral("meta_description"), QStringLiteral("meta_description")},
                         {QStringLiteral("meta_keywords"), QStringLiteral("meta_keywords")}}};
    // The category's date follows its fields, as the shop's own save sets it.
    std::function<void(TransactionMysql&)> travail = [tables, idCategorie, champs, idShop, prefixe = _prefixe,
                                                      maintenant = _connexion->horlogeBoutique().maintenant()](
                                                         TransactionMysql& t) {
        // Fields are written in list order, all for the same `idShop`, each with its own language.
        for (const ValeurChampDistant& champ : champs)
            HelperWorkerMysql::modifierChampEntite(t, prefixe, tables, champ.colonne, idCategorie, champ.valeur,
                                                   champ.idLangue, idShop);
        // The date is set once after all the fields, in the same transaction, so it does not
        // change if one of them fails. An empty list leaves it as it is.
        if (!champs.isEmpty())
            t.executerRequeteAvecLogs(QStringLiteral("UPDATE %1 SET `date_upd` = ? WHERE `id_category` = ?")
                                          .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("category"))),
                                      {maintenant, idCategorie});
    };
    // Errors go straight to the caller, without the log entry that creation and deletion add.
    co_await HelperWorkerMysql::transaction(_connexion, _debug, categorie_mysql::source, travail);
}
