/*
 * Adapts the generic `CacheGroupesSqlite` to features and their values. The table description
 * built here tells the cache which tables and columns to use, and the glue struct converts between
 * entities and rows. Each public method then hands its work to `_cache`, the typed reads and
 * writes passing the glue as a template argument. A new stored field therefore has to appear in
 * both the column lists and the glue's conversions, in each direction.
 */
#include "donnees/workers/sqlite/worker_caracteristique_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"

namespace {

const QString sourceCaracteristique = QStringLiteral("WorkerCaracteristiqueSqlite");

TablesGroupes tablesCaracteristiques()
{
    // Designated initialisers must follow the order in which `TablesGroupes` declares its members,
    // so a new entry cannot be put just anywhere. The list of tables to empty runs from dependent
    // rows to the features, with the load markers last; without the markers in it, emptied
    // features could still count as loaded.
    return {
        .source = sourceCaracteristique,
        .cleErreurSauvegarde = QStringLiteral("workers.erreur_insertion_caracteristiques"),
        .cleErreurSynchronisation = QStringLiteral("workers.erreur_sync_caracteristiques"),
        .tableGroupe = QStringLiteral("ps_feature"),
        .aliasGroupe = QStringLiteral("f"),
        .colonneGroupe = QStringLiteral("id_feature"),
        .colonnesGroupe = {QStringLiteral("id_feature"), QStringLiteral("position")},
        .tableGroupeLang = QStringLiteral("ps_feature_lang"),
        .aliasGroupeLang = QStringLiteral("fl"),
        .colonnesGroupeLang = {QStringLiteral("id_feature"), QStringLiteral("id_lang"), QStringLiteral("name")},
        .tableGroupeShop = QStringLiteral("ps_feature_shop"),
        .aliasGroupeShop = QStringLiteral("fs"),
        .tableValeur = QStringLiteral("ps_feature_value"),
        .aliasValeur = QStringLiteral("fv"),
        .colonneValeur = QStringLiteral("id_feature_value"),
        .colonnesValeur = {QStringLiteral("id_feature_value"), QStringLiteral("id_feature"), QStringLiteral("custom")},
        .tableValeurShop = QString(), // feature values have no shop links
        .ordreValeurs = QStringLiteral("id_feature_value"),
        .tableValeurLang = QStringLiteral("ps_feature_value_lang"),
        .colonnesValeurLang = {QStringLiteral("id_feature_value"), QStringLiteral("id_lang"), QStringLiteral("value")},
        .tableMarqueurs = QStringLiteral("ps_feature_sync_status"),
        .tablesAVider = {QStringLiteral("ps_feature_value_lang"), QStringLiteral("ps_feature_value"),
                         QStringLiteral("ps_feature_shop"), QStringLiteral("ps_feature_lang"),
                         QStringLiteral("ps_feature"), QStringLiteral("ps_feature_sync_status")},
    };
}

// How features and feature values meet their rows.
struct GlueCaracteristiqueSqlite {
    using Groupe = GroupeCaracteristique;
    using Valeur = ValeurCaracteristique;

    static qint64 idGroupe(const GroupeCaracteristique& c) { return c.idCaracteristique; }
    static qint64 idValeur(const ValeurCaracteristique& v) { return v.idValeurCaracteristique; }

    // The name does not belong to the columns of `ps_feature`, so the row handed in must also
    // carry `name` from the language table. The table has no date column either, which is why the
    // creation date is the moment supplied by the caller.
    static GroupeCaracteristique groupeDepuisLigne(const Ligne& ligne, const DateHeure& moment)
    {
        GroupeCaracteristique c;
        c.idCaracteristique = lecture::colonneEntier(ligne, QStringLiteral("id_feature"));
        c.nomCaracteristique = lecture::colonneTexte(ligne, QStringLiteral("name"));
        c.position = lecture::colonneEntier(ligne, QStringLiteral("position"));
        c.dateCreation = moment;
        return c;
    }

    // Appends without looking for an existing entry, so passing two rows of the same language
    // leaves two translations on the feature.
    static void ajouterTraduction(GroupeCaracteristique& c, const Ligne& t)
    {
        c.languesCaracteristique.append({c.idCaracteristique, lecture::colonneEntier(t, QStringLiteral("id_lang")),
                                         lecture::colonneTexte(t, QStringLiteral("name"))});
    }

    static ValeurCaracteristique valeurDepuisLignes(const Ligne& ligne, const QList<Ligne>& traductions,
                                                    const DateHeure& moment)
    {
        ValeurCaracteristique v;
        v.idValeurCaracteristique = lecture::colonneEntier(ligne, QStringLiteral("id_feature_value"));
        v.idCaracteristique = lecture::colonneEntier(ligne, QStringLiteral("id_feature"));
        // Only the number 1 marks a custom value: 1 gives true, while 0 or 2 gives false.
        v.estPersonnalisee = lecture::entierStrict(ligne.valeur(QStringLiteral("custom"))) == 1;
        for (const Ligne& t : traductions) {
            v.languesValeur.append({v.idValeurCaracteristique, lecture::colonneEntier(t, QStringLiteral("id_lang")),
                                    lecture::colonneTexte(t, QStringLiteral("value"))});
        }
        // The display text is the first translation in the order received, whatever its language.
        // With rows for languages 1 "Red" and 2 "Rouge" it is "Red"; with no rows it is an empty
        // string.
        v.valeur = v.languesValeur.isEmpty() ? QString() : v.languesValeur.first().valeur;
        v.dateCreation = moment;
        return v;
    }

    // `nomCaracteristique` is not written here: names are stored only through
    // lignesTraductionsGroupe, so changing that field alone does not survive a save.
    static Ligne ligneGroupe(const GroupeCaracteristique& c)
    {
        return {{QStringLiteral("id_feature"), c.idCaracteristique}, {QStringLiteral("position"), c.position}};
    }

    // The id comes from the feature and not from the translation, so the rows stay attached to
    // this feature even if an entry carries another id.
    static QList<Ligne> lignesTraductionsGroupe(const GroupeCaracteristique& c)
    {
        QList<Ligne> lignes;
        for (const CaracteristiqueLangue& t : c.languesCaracteristique) {
            lignes.append({{QStringLiteral("id_feature"), c.idCaracteristique},
                           {QStringLiteral("id_lang"), t.idLangue},
                           {QStringLiteral("name"), t.nom}});
        }
        return lignes;
    }

    // The parent id is the argument, not `v.idCaracteristique`, so a value is stored under the
    // feature it is saved with. The flag is written as 1 or 0, the form valeurDepuisLignes reads
    // back.
    static Ligne ligneValeur(qint64 idCaracteristique, const ValeurCaracteristique& v)
    {
        return {{QStringLiteral("id_feature_value"), v.idValeurCaracteristique},
                {QStringLiteral("id_feature"), idCaracteristique},
                {QStringLiteral("custom"), v.estPersonnalisee ? 1 : 0}};
    }

    // Only `languesValeur` is stored. The `valeur` field is derived from it on reading, so a new
    // text has to be put in the translations to be kept.
    static QList<Ligne> lignesTraductionsValeur(const ValeurCaracteristique& v)
    {
        QList<Ligne> lignes;
        for (const ValeurCaracteristiqueLangue& t : v.languesValeur) {
            lignes.append({{QStringLiteral("id_feature_value"), v.idValeurCaracteristique},
                           {QStringLiteral("id_lang"), t.idLangue},
                           {QStringLiteral("value"), t.valeur}});
        }
        return lignes;
    }
};

} // namespace

// Both pointers are moved into the cache, which is this worker's only member; nothing here can
// reach the database or the log except through it.
WorkerCaracteristiqueSqlite::WorkerCaracteristiqueSqlite(std::shared_ptr<BaseSqlite> base,
                                                         std::shared_ptr<ServiceDebug> debug)
    : _cache(std::move(base), std::move(debug), tablesCaracteristiques())
{
}

QCoro::Task<QList<GroupeCaracteristique>>
WorkerCaracteristiqueSqlite::lireCaracteristiques(std::optional<qint64> idLangue, std::optional<qint64> idShop)
{
    // A missing language becomes 1 here, whereas the optional shop is passed on untouched so that
    // the cache decides whether to filter.
    co_return co_await _cache.lireGroupesTypes<GlueCaracteristiqueSqlite>(idLangue.value_or(1), idShop);
}

QCoro::Task<std::optional<GroupeCaracteristique>> WorkerCaracteristiqueSqlite::lireCaracteristiqueParId(
    qint64 idCaracteristique)
{
    co_return co_await _cache.lireGroupeType<GlueCaracteristiqueSqlite>(idCaracteristique);
}

QCoro::Task<qint64> WorkerCaracteristiqueSqlite::compterCaracteristiques()
{
    co_return co_await _cache.compter();
}

QCoro::Task<QList<qint64>> WorkerCaracteristiqueSqlite::lireCaracteristiquesSansTraductions(
    QList<qint64> idsCaracteristiques)
{
    co_return co_await _cache.lireSansTraductions(idsCaracteristiques);
}

QCoro::Task<bool> WorkerCaracteristiqueSqlite::sontCaracteristiquesSynchronisees(QList<qint64> idsCaracteristiques)
{
    co_return co_await _cache.sontSynchronises(idsCaracteristiques);
}

QCoro::Task<bool> WorkerCaracteristiqueSqlite::sontToutesCaracteristiquesSynchronisees()
{
    co_return co_await _cache.sontTousSynchronises();
}

QCoro::Task<> WorkerCaracteristiqueSqlite::marquerCaracteristiquesSynchronisees(QList<qint64> idsCaracteristiques)
{
    co_await _cache.marquer(idsCaracteristiques);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::demarquerCaracteristiquesSynchronisees(qint64 idCaracteristique)
{
    co_await _cache.demarquer(idCaracteristique);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::sauvegarderCaracteristiques(QList<GroupeCaracteristique> caracteristiques)
{
    co_await _cache.sauvegarderGroupesTypes<GlueCaracteristiqueSqlite>(caracteristiques);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::synchroniserCaracteristiques(QList<GroupeCaracteristique> caracteristiques)
{
    co_await _cache.synchroniserGroupesTypes<GlueCaracteristiqueSqlite>(caracteristiques);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::synchroniserFeatureShop(QList<Ligne> liens)
{
    // The link table and its id column are fixed here, and `liens` is passed on as received,
    // without a check for an empty list at this level.
    co_await _cache.remplacerLiens(QStringLiteral("ps_feature_shop"), QStringLiteral("id_feature"), liens,
                                   QStringLiteral("feature_shop: "));
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierChampCaracteristique(qint64 idCaracteristique, QString colonne,
                                                                        QVariant valeur)
{
    co_await _cache.modifierChampGroupe(idCaracteristique, colonne, valeur);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierChampTraductionCaracteristique(qint64 idCaracteristique,
                                                                                  qint64 idLangue, QString nom)
{
    // The column is fixed to `name`, the one text a feature has per language, so callers cannot
    // aim at a key column.
    co_await _cache.modifierChampTraductionGroupe(idCaracteristique, idLangue, QStringLiteral("name"), nom);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierChampValeurCaracteristique(qint64 idValeur, QString colonne,
                                                                              QVariant valeur)
{
    co_await _cache.modifierChampValeur(idValeur, colonne, valeur);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierChampTraductionValeurCaracteristique(qint64 idLangue,
                                                                                        qint64 idValeur, QString texte)
{
    // The argument order changes here: this method receives the language first, the cache expects
    // the value id first. Both are `qint64`, so the compiler would accept a swap and the edit
    // would go to the wrong row.
    co_await _cache.modifierChampTraductionValeur(idValeur, idLangue, QStringLiteral("value"), texte);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierShopIdsCaracteristique(qint64 idCaracteristique,
                                                                          QList<qint64> shopIds)
{
    co_await _cache.modifierShopIds(idCaracteristique, shopIds);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::supprimerCaracteristiques(QList<qint64> idsCaracteristiques)
{
    co_await _cache.supprimerGroupes(idsCaracteristiques);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::supprimerValeursCaracteristiques(QList<qint64> idsValeurs)
{
    co_await _cache.supprimerValeurs(idsValeurs);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::viderTout()
{
    co_await _cache.viderTout();
}
