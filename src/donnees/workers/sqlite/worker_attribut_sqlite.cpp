/*
 * Stores attribute groups and their values locally by configuring a shared cache object rather
 * than writing each query here. tablesAttributs gives that cache its table and column names at
 * construction, and GlueAttributSqlite, passed as a template argument to the typed reads and
 * writes, converts between rows and entities. The public methods forward to the cache, except two
 * lookups by value id, which query ps_attribute through the base and turn a failure into a
 * fallback result.
 */
#include "donnees/workers/sqlite/worker_attribut_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"

#include <QSet>

namespace {

using H = HelperWorkerSqlite;

// Shared by the cache configuration and the two catch blocks below, so that both report under the
// same source.
const QString sourceAttribut = QStringLiteral("WorkerAttributSqlite");

// The column lists must stay in step with the glue below: colonnesGroupe, for example, names the
// same four columns as the keys built by ligneGroupe. A column added on one side needs its
// counterpart on the other.
TablesGroupes tablesAttributs()
{
    // Designated initialisers must follow the declaration order of TablesGroupes. In tablesAVider,
    // the shop and translation tables come before the table they refer to, and the values before
    // the groups.
    return {
        .source = sourceAttribut,
        .cleErreurSauvegarde = QStringLiteral("workers.erreur_insertion_groupes_attributs"),
        .cleErreurSynchronisation = QStringLiteral("workers.erreur_sync_groupes_attributs"),
        .tableGroupe = QStringLiteral("ps_attribute_group"),
        .aliasGroupe = QStringLiteral("ag"),
        .colonneGroupe = QStringLiteral("id_attribute_group"),
        .colonnesGroupe = {QStringLiteral("id_attribute_group"), QStringLiteral("is_color_group"),
                           QStringLiteral("group_type"), QStringLiteral("position")},
        .tableGroupeLang = QStringLiteral("ps_attribute_group_lang"),
        .aliasGroupeLang = QStringLiteral("agl"),
        .colonnesGroupeLang = {QStringLiteral("id_attribute_group"), QStringLiteral("id_lang"), QStringLiteral("name"),
                               QStringLiteral("public_name")},
        .tableGroupeShop = QStringLiteral("ps_attribute_group_shop"),
        .aliasGroupeShop = QStringLiteral("ags"),
        .tableValeur = QStringLiteral("ps_attribute"),
        .aliasValeur = QStringLiteral("a"),
        .colonneValeur = QStringLiteral("id_attribute"),
        .colonnesValeur = {QStringLiteral("id_attribute"), QStringLiteral("id_attribute_group"),
                           QStringLiteral("color"), QStringLiteral("position")},
        .tableValeurShop = QStringLiteral("ps_attribute_shop"),
        .ordreValeurs = QStringLiteral("position"),
        .tableValeurLang = QStringLiteral("ps_attribute_lang"),
        .colonnesValeurLang = {QStringLiteral("id_attribute"), QStringLiteral("id_lang"), QStringLiteral("name")},
        .tableMarqueurs = QStringLiteral("ps_attribute_group_sync_status"),
        .tablesAVider = {QStringLiteral("ps_attribute_shop"), QStringLiteral("ps_attribute_lang"),
                         QStringLiteral("ps_attribute"), QStringLiteral("ps_attribute_group_shop"),
                         QStringLiteral("ps_attribute_group_lang"), QStringLiteral("ps_attribute_group"),
                         QStringLiteral("ps_attribute_group_sync_status")},
    };
}

// How attribute groups and values meet their rows.
struct GlueAttributSqlite {
    using Groupe = GroupeAttribut;
    using Valeur = ValeurAttribut;

    static qint64 idGroupe(const GroupeAttribut& g) { return g.idGroupeAttribut; }
    static qint64 idValeur(const ValeurAttribut& v) { return v.idValeurAttribut; }

    // The row must carry the group's own columns together with the name and public_name of one
    // translation. The translation list is not filled here: ajouterTraduction appends to it, one
    // row per call.
    static GroupeAttribut groupeDepuisLigne(const Ligne& ligne, const DateHeure& moment)
    {
        GroupeAttribut g;
        g.idGroupeAttribut = lecture::colonneEntier(ligne, QStringLiteral("id_attribute_group"));
        g.nomGroupe = lecture::colonneTexte(ligne, QStringLiteral("name"));
        g.nomPublicGroupe = lecture::colonneTexte(ligne, QStringLiteral("public_name"));
        // Only a stored 1 makes a colour group; ligneGroupe writes back 1 or 0, so the flag
        // survives a round trip.
        g.estGroupeCouleur = lecture::colonneEntier(ligne, QStringLiteral("is_color_group")) == 1;
        // A group without a type becomes "select", and saving that group again writes this
        // fallback to the table.
        g.typeGroupe =
            lecture::colonneTexteOptionnel(ligne, QStringLiteral("group_type")).value_or(QStringLiteral("select"));
        g.positionGroupe = lecture::colonneEntier(ligne, QStringLiteral("position"));
        // No creation date is among the configured columns, so the entity gets the moment supplied
        // by the caller, and ligneGroupe does not store it.
        g.dateCreation = moment;
        return g;
    }

    static void ajouterTraduction(GroupeAttribut& g, const Ligne& t)
    {
        // The id is taken from the group and not from the translation row, so idGroupeAttribut
        // must be set before this call.
        g.languesGroupe.append({g.idGroupeAttribut, lecture::colonneEntier(t, QStringLiteral("id_lang")),
                                lecture::colonneTexte(t, QStringLiteral("name")),
                                lecture::colonneTexte(t, QStringLiteral("public_name"))});
    }

    // Builds one value from its ps_attribute row and its translation rows, which must already be
    // limited to that value: nothing here checks their id_attribute.
    static ValeurAttribut valeurDepuisLignes(const Ligne& ligne, const QList<Ligne>& traductions,
                                             const DateHeure& moment)
    {
        ValeurAttribut v;
        v.idValeurAttribut = lecture::colonneEntier(ligne, QStringLiteral("id_attribute"));
        v.idGroupe = lecture::colonneEntier(ligne, QStringLiteral("id_attribute_group"));
        // The colour stays optional, so a value without one is kept distinct from a value with a
        // colour text; ligneValeur converts it back through lecture::ecrire.
        v.couleur = lecture::colonneTexteOptionnel(ligne, QStringLiteral("color"));
        v.position = lecture::colonneEntier(ligne, QStringLiteral("position"));
        for (const Ligne& t : traductions) {
            v.languesValeur.append({v.idValeurAttribut, lecture::colonneEntier(t, QStringLiteral("id_lang")),
                                    lecture::colonneTexte(t, QStringLiteral("name"))});
        }
        // The display name is that of the first translation received, so the order of the rows
        // decides it: languages 2 then 1 give the name in language 2. The test protects first(),
        // which requires a non-empty list.
        v.nom = v.languesValeur.isEmpty() ? QString() : v.languesValeur.first().nom;
        v.dateCreation = moment;
        return v;
    }

    // nomGroupe and nomPublicGroupe are not part of this row. Names reach the database only
    // through languesGroupe, so changing those two fields alone saves nothing.
    static Ligne ligneGroupe(const GroupeAttribut& g)
    {
        return {{QStringLiteral("id_attribute_group"), g.idGroupeAttribut},
                {QStringLiteral("is_color_group"), g.estGroupeCouleur ? 1 : 0},
                {QStringLiteral("group_type"), g.typeGroupe},
                {QStringLiteral("position"), g.positionGroupe}};
    }

    // Gives one row per translation, each under the id of the group itself; a group without
    // translations gives an empty list.
    static QList<Ligne> lignesTraductionsGroupe(const GroupeAttribut& g)
    {
        QList<Ligne> lignes;
        for (const AttributGroupeLangue& t : g.languesGroupe) {
            lignes.append({{QStringLiteral("id_attribute_group"), g.idGroupeAttribut},
                           {QStringLiteral("id_lang"), t.idLangue},
                           {QStringLiteral("name"), t.nom},
                           {QStringLiteral("public_name"), t.nomPublic}});
        }
        return lignes;
    }

    // The owning group comes from the argument and v.idGroupe is ignored: a value whose idGroupe
    // is still 0, passed with group 7, gets a row for group 7.
    static Ligne ligneValeur(qint64 idGroupe, const ValeurAttribut& v)
    {
        return {{QStringLiteral("id_attribute"), v.idValeurAttribut},
                {QStringLiteral("id_attribute_group"), idGroupe},
                {QStringLiteral("color"), lecture::ecrire(v.couleur)},
                {QStringLiteral("position"), v.position}};
    }

    // As with groups, v.nom is not written; only the entries of languesValeur become rows.
    static QList<Ligne> lignesTraductionsValeur(const ValeurAttribut& v)
    {
        QList<Ligne> lignes;
        for (const ValeurAttributLangue& t : v.languesValeur) {
            lignes.append({{QStringLiteral("id_attribute"), v.idValeurAttribut},
                           {QStringLiteral("id_lang"), t.idLangue},
                           {QStringLiteral("name"), t.nom}});
        }
        return lignes;
    }
};

} // namespace

// The pointers are copied, not moved, because the cache needs them too. It is built from the
// parameters rather than from _base and _debug, so it does not depend on the order in which the
// members are declared.
WorkerAttributSqlite::WorkerAttributSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
    : _base(base), _debug(debug), _cache(base, debug, tablesAttributs())
{
}

QCoro::Task<QList<GroupeAttribut>> WorkerAttributSqlite::lireGroupes(std::optional<qint64> idLangue,
                                                                     std::optional<qint64> idShop)
{
    // Without a language, id 1 is used, whereas a missing shop is passed on as missing.
    co_return co_await _cache.lireGroupesTypes<GlueAttributSqlite>(idLangue.value_or(1), idShop);
}

QCoro::Task<std::optional<GroupeAttribut>> WorkerAttributSqlite::lireGroupeParId(qint64 idGroupe)
{
    co_return co_await _cache.lireGroupeType<GlueAttributSqlite>(idGroupe);
}

QCoro::Task<qint64> WorkerAttributSqlite::compterGroupes()
{
    co_return co_await _cache.compter();
}

QCoro::Task<QList<qint64>> WorkerAttributSqlite::lireGroupesSansTraductions(QList<qint64> idsGroupes)
{
    co_return co_await _cache.lireSansTraductions(idsGroupes);
}

// Finds the groups that own the given values. If values 10 and 11 belong to group 3 and value 12
// to group 4, the result holds 3 and 4 once each. Unknown values simply add nothing, so the result
// does not tell which ids were found.
QCoro::Task<QList<qint64>> WorkerAttributSqlite::lireIdsGroupesDepuisValeursAttributs(QList<qint64> idsValeurs)
{
    QList<qint64> resultat;
    if (idsValeurs.isEmpty())
        co_return resultat;
    try {
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT DISTINCT id_attribute_group FROM ps_attribute WHERE id_attribute IN (%1)")
                .arg(H::marqueurs(idsValeurs.size())),
            H::valeursIds(idsValeurs));
        for (const Ligne& ligne : lignes) {
            const qint64 id = lecture::entier(ligne.valeur(QStringLiteral("id_attribute_group")));
            if (id > 0)
                resultat.append(id);
        }
    } catch (const std::exception& e) {
        H::signalerEchecIgnore(sourceAttribut, QStringLiteral("lireIdsGroupesDepuisValeursAttributs"), e, _debug);
        // After a failure the caller gets an empty list, which looks the same as finding no group;
        // only the report tells them apart.
        co_return QList<qint64>{};
    }
    co_return resultat;
}

// Reads which ids exist, then keeps the requested ones that are not among them, in request order
// and with duplicates: asking for 5, 8, 5, 9 when only 8 is stored gives 5, 5, 9.
QCoro::Task<QList<qint64>> WorkerAttributSqlite::lireValeursAttributsManquantes(QList<qint64> idsValeurs)
{
    QList<qint64> manquantes;
    if (idsValeurs.isEmpty())
        co_return manquantes;
    try {
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT id_attribute FROM ps_attribute WHERE id_attribute IN (%1)")
                .arg(H::marqueurs(idsValeurs.size())),
            H::valeursIds(idsValeurs));
        QSet<qint64> presentes;
        for (const Ligne& ligne : lignes)
            presentes.insert(lecture::entier(ligne.valeur(QStringLiteral("id_attribute"))));
        for (qint64 id : idsValeurs) {
            if (!presentes.contains(id))
                manquantes.append(id);
        }
    } catch (const std::exception& e) {
        H::signalerEchecIgnore(sourceAttribut, QStringLiteral("lireValeursAttributsManquantes"), e, _debug);
        // Unlike the lookup above, a failure here reports every requested id as missing, so an
        // unreadable table is never mistaken for a complete one.
        co_return idsValeurs;
    }
    co_return manquantes;
}

QCoro::Task<bool> WorkerAttributSqlite::sontGroupesSynchronises(QList<qint64> idsGroupes)
{
    co_return co_await _cache.sontSynchronises(idsGroupes);
}

QCoro::Task<bool> WorkerAttributSqlite::sontTousGroupesSynchronises()
{
    co_return co_await _cache.sontTousSynchronises();
}

QCoro::Task<> WorkerAttributSqlite::marquerGroupesSynchronises(QList<qint64> idsGroupes)
{
    co_await _cache.marquer(idsGroupes);
}

QCoro::Task<> WorkerAttributSqlite::demarquerGroupesSynchronises(qint64 idGroupe)
{
    co_await _cache.demarquer(idGroupe);
}

QCoro::Task<> WorkerAttributSqlite::sauvegarderGroupes(QList<GroupeAttribut> groupes)
{
    co_await _cache.sauvegarderGroupesTypes<GlueAttributSqlite>(groupes);
}

QCoro::Task<> WorkerAttributSqlite::synchroniserGroupes(QList<GroupeAttribut> groupes)
{
    co_await _cache.synchroniserGroupesTypes<GlueAttributSqlite>(groupes);
}

QCoro::Task<> WorkerAttributSqlite::synchroniserAttributeGroupShop(QList<Ligne> liens)
{
    // The column names the owner of each link: the group here, the value in
    // synchroniserAttributeShop.
    co_await _cache.remplacerLiens(QStringLiteral("ps_attribute_group_shop"), QStringLiteral("id_attribute_group"),
                                   liens, QStringLiteral("attribute_group_shop: "));
}

QCoro::Task<> WorkerAttributSqlite::synchroniserAttributeShop(QList<Ligne> liens)
{
    co_await _cache.remplacerLiens(QStringLiteral("ps_attribute_shop"), QStringLiteral("id_attribute"), liens,
                                   QStringLiteral("attribute_shop: "));
}

QCoro::Task<> WorkerAttributSqlite::modifierChampGroupe(qint64 idGroupe, QString colonne, QVariant valeur)
{
    co_await _cache.modifierChampGroupe(idGroupe, colonne, valeur);
}

QCoro::Task<> WorkerAttributSqlite::modifierChampTraductionGroupe(qint64 idGroupe, qint64 idLangue, QString colonne,
                                                                  QVariant valeur)
{
    co_await _cache.modifierChampTraductionGroupe(idGroupe, idLangue, colonne, valeur);
}

QCoro::Task<> WorkerAttributSqlite::modifierChampValeur(qint64 idValeur, QString colonne, QVariant valeur)
{
    co_await _cache.modifierChampValeur(idValeur, colonne, valeur);
}

QCoro::Task<> WorkerAttributSqlite::modifierChampTraductionValeur(qint64 idLangue, qint64 idValeur, QString colonne,
                                                                  QVariant valeur)
{
    // This method takes the language first, but the cache expects the value first, so the two are
    // swapped here. Both are qint64, so the compiler would not notice a wrong order.
    co_await _cache.modifierChampTraductionValeur(idValeur, idLangue, colonne, valeur);
}

QCoro::Task<> WorkerAttributSqlite::modifierShopIdsGroupe(qint64 idGroupe, QList<qint64> shopIds)
{
    co_await _cache.modifierShopIds(idGroupe, shopIds);
}

QCoro::Task<> WorkerAttributSqlite::supprimerGroupes(QList<qint64> idsGroupes)
{
    co_await _cache.supprimerGroupes(idsGroupes);
}

QCoro::Task<> WorkerAttributSqlite::supprimerValeurs(QList<qint64> idsValeurs)
{
    co_await _cache.supprimerValeurs(idsValeurs);
}

QCoro::Task<> WorkerAttributSqlite::viderTout()
{
    // No table is named here: the cache knows its tables from tablesAttributs, where a new
    // attribute table would have to be added.
    co_await _cache.viderTout();
}
