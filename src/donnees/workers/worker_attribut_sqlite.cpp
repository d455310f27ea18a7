/*
 * Stores attribute groups with their values, translations and shop links in the local database,
 * and rebuilds them as GroupeAttribut trees. Reads run one query for the group rows, then
 * construireGroupes attaches the related rows that the shared _cache preloads. Writes flatten the
 * trees into one batch of instructions; synchronising then asks the cache to drop what the new
 * list no longer holds. Markers, link replacement, single-field edits and deletions are handed to
 * _cache, which learns the table and column names from tablesAttributs and works on the same
 * connection as the direct queries here.
 */
#include "donnees/workers/worker_attribut_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/helper_worker_sqlite.h"
#include "donnees/workers/requetes_cache_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QSet>

namespace {

using H = HelperWorkerSqlite;
using R = RequetesCacheSqlite;

const QString source = QStringLiteral("WorkerAttributSqlite");

// Describes the attribute tables to the generic cache, so a renamed table or column must be
// changed here and also in the SQL and the batches written further down. The designated
// initialisers must stay in the order in which TablesGroupes declares its fields, or the code does
// not compile. tablesAVider names link and translation tables ahead of the table they refer to,
// values ahead of groups, and the marker table last.
TablesGroupes tablesAttributs()
{
    return {
        .source = source,
        .tableGroupe = QStringLiteral("ps_attribute_group"),
        .colonneGroupe = QStringLiteral("id_attribute_group"),
        .colonnesGroupe = {QStringLiteral("id_attribute_group"), QStringLiteral("is_color_group"),
                           QStringLiteral("group_type"), QStringLiteral("position")},
        .tableGroupeLang = QStringLiteral("ps_attribute_group_lang"),
        .colonnesGroupeLang = {QStringLiteral("id_attribute_group"), QStringLiteral("id_lang"), QStringLiteral("name"),
                               QStringLiteral("public_name")},
        .tableGroupeShop = QStringLiteral("ps_attribute_group_shop"),
        .tableValeur = QStringLiteral("ps_attribute"),
        .aliasValeur = QStringLiteral("a"),
        .colonneValeur = QStringLiteral("id_attribute"),
        .colonnesValeur = {QStringLiteral("id_attribute"), QStringLiteral("id_attribute_group"),
                           QStringLiteral("color"), QStringLiteral("position")},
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

// The language condition sits in the ON clause, not in a WHERE, so a group without a translation
// in that language is still returned, with NULL names. Its placeholder comes first in the text:
// the language must be the first bound parameter, whatever a caller appends.
const QString selectionGroupes = QStringLiteral(
    "SELECT ag.id_attribute_group, ag.is_color_group, ag.group_type, ag.position, agl.name, agl.public_name "
    "FROM ps_attribute_group ag LEFT JOIN ps_attribute_group_lang agl "
    "ON ag.id_attribute_group = agl.id_attribute_group AND agl.id_lang = ?");

// Builds one value from its ps_attribute row and its translation rows, which may be an empty list.
// The moment is passed in so that values and groups of the same read carry the same date.
ValeurAttribut valeurDepuisLignes(const Ligne& ligne, const QList<Ligne>& traductions, const DateHeure& moment)
{
    ValeurAttribut v;
    v.idValeurAttribut = lecture::colonneEntier(ligne, QStringLiteral("id_attribute"));
    v.idGroupe = lecture::colonneEntier(ligne, QStringLiteral("id_attribute_group"));
    v.couleur = lecture::colonneTexteOptionnel(ligne, QStringLiteral("color"));
    v.position = lecture::colonneEntier(ligne, QStringLiteral("position"));
    for (const Ligne& t : traductions) {
        v.languesValeur.append({v.idValeurAttribut, lecture::colonneEntier(t, QStringLiteral("id_lang")),
                                lecture::colonneTexte(t, QStringLiteral("name"))});
    }
    // The display name is that of the first translation in the order received, not of the language
    // asked of lireGroupes. With rows for languages 2 then 1, the name is the one in language 2;
    // with no rows it is empty.
    v.nom = v.languesValeur.isEmpty() ? QString() : v.languesValeur.first().nom;
    v.dateCreation = moment;
    return v;
}

} // namespace

// The cache is built from the parameters rather than from _base and _debug, so it does not depend
// on the order in which the members are declared.
WorkerAttributSqlite::WorkerAttributSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
    : _base(base), _debug(debug), _cache(base, debug, tablesAttributs())
{
}

// Gives one group per row, in the order of the rows; lireGroupeParId relies on this. The list is
// taken by value because a coroutine keeps its own copy while suspended, whereas a reference could
// outlive the caller's list.
QCoro::Task<QList<GroupeAttribut>> WorkerAttributSqlite::construireGroupes(QList<Ligne> lignes)
{
    QList<GroupeAttribut> groupes;
    if (lignes.isEmpty())
        co_return groupes;
    QList<qint64> ids;
    for (const Ligne& ligne : lignes)
        ids.append(lecture::colonneEntier(ligne, QStringLiteral("id_attribute_group")));
    // Related rows for the whole set of ids are fetched in one call, then picked by id in the
    // loop. An id absent from one of these maps yields an empty list, so a group without values,
    // translations or shops is still built.
    const auto p = co_await _cache.precharger(ids);

    // This is the time of the read, taken once before the loop; no date column is read from the
    // tables.
    const DateHeure moment = DateHeure::maintenant();
    for (const Ligne& ligne : lignes) {
        GroupeAttribut g;
        g.idGroupeAttribut = lecture::colonneEntier(ligne, QStringLiteral("id_attribute_group"));
        g.nomGroupe = lecture::colonneTexte(ligne, QStringLiteral("name"));
        g.nomPublicGroupe = lecture::colonneTexte(ligne, QStringLiteral("public_name"));
        g.estGroupeCouleur = lecture::colonneEntier(ligne, QStringLiteral("is_color_group")) == 1;
        // A group whose type is absent from the row is treated as a "select" list.
        g.typeGroupe =
            lecture::colonneTexteOptionnel(ligne, QStringLiteral("group_type")).value_or(QStringLiteral("select"));
        g.positionGroupe = lecture::colonneEntier(ligne, QStringLiteral("position"));
        g.dateCreation = moment;
        for (const Ligne& t : p.traductions.value(g.idGroupeAttribut)) {
            g.languesGroupe.append({g.idGroupeAttribut, lecture::colonneEntier(t, QStringLiteral("id_lang")),
                                    lecture::colonneTexte(t, QStringLiteral("name")),
                                    lecture::colonneTexte(t, QStringLiteral("public_name"))});
        }
        for (const Ligne& v : p.valeurs.value(g.idGroupeAttribut)) {
            const qint64 idValeur = lecture::colonneEntier(v, QStringLiteral("id_attribute"));
            g.valeurs.append(valeurDepuisLignes(v, p.traductionsValeurs.value(idValeur), moment));
        }
        g.shopIds = p.shopIds.value(g.idGroupeAttribut);
        groupes.append(g);
    }
    co_return groupes;
}

QCoro::Task<QList<GroupeAttribut>> WorkerAttributSqlite::lireGroupes(std::optional<qint64> idLangue,
                                                                     std::optional<qint64> idShop)
{
    // The dereference of idShop below needs this answer to be true only when a shop was given.
    const bool filtre =
        co_await H::doitAppliquerFiltreShop(_base, QStringLiteral("ps_attribute_group_shop"), idShop);
    QString sql = selectionGroupes;
    if (filtre) {
        // The inner join drops groups not linked to the shop. The id is a number written into the
        // text, so the language stays the only bound parameter with or without the filter.
        sql +=
            QStringLiteral(" INNER JOIN ps_attribute_group_shop ags ON ag.id_attribute_group = ags.id_attribute_group "
                           "AND ags.id_shop = ")
            + QString::number(*idShop);
    }
    sql += QStringLiteral(" ORDER BY ag.id_attribute_group ASC");
    // Language 1 stands in when none is given. It only decides nomGroupe and nomPublicGroupe;
    // languesGroupe is filled from the preloaded translations.
    const QVariantList parametres{idLangue.value_or(1)};
    const auto lignes = co_await _base->requete(sql, parametres);
    co_return co_await construireGroupes(lignes);
}

QCoro::Task<std::optional<GroupeAttribut>> WorkerAttributSqlite::lireGroupeParId(qint64 idGroupe)
{
    // Language first, group second: the placeholder of the join precedes the one of the WHERE
    // appended below. The names are therefore read in language 1.
    const QVariantList parametres{qint64(1), idGroupe};
    const auto lignes = co_await _base->requete(selectionGroupes + QStringLiteral(" WHERE ag.id_attribute_group = ?"),
                                                parametres);
    if (lignes.isEmpty())
        co_return std::nullopt;
    // The empty case has returned above, so one row goes in, one group comes out and first() has
    // an element to give.
    const auto groupes = co_await construireGroupes(lignes.mid(0, 1));
    co_return groupes.first();
}

QCoro::Task<qint64> WorkerAttributSqlite::compterGroupes()
{
    co_return co_await _cache.compter();
}

QCoro::Task<QList<qint64>> WorkerAttributSqlite::lireGroupesSansTraductions(QList<qint64> idsGroupes)
{
    co_return co_await _cache.lireSansTraductions(idsGroupes);
}

QCoro::Task<QList<qint64>> WorkerAttributSqlite::lireIdsGroupesDepuisValeursAttributs(QList<qint64> idsValeurs)
{
    QList<qint64> resultat;
    if (idsValeurs.isEmpty())
        co_return resultat;
    // A failed query ends in an empty list, which the caller cannot tell from values that belong
    // to no known group.
    try {
        // DISTINCT gives a group once however many of its values are asked for: values 5 and 6,
        // both in group 2, yield just 2. The number of markers must match the number of bound ids.
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT DISTINCT id_attribute_group FROM ps_attribute WHERE id_attribute IN (%1)")
                .arg(H::marqueurs(idsValeurs.size())),
            R::valeurs(idsValeurs));
        for (const Ligne& ligne : lignes) {
            const qint64 id = lecture::entier(ligne.valeur(QStringLiteral("id_attribute_group")));
            if (id > 0)
                resultat.append(id);
        }
    } catch (const std::exception&) {
        co_return QList<qint64>{};
    }
    co_return resultat;
}

QCoro::Task<QList<qint64>> WorkerAttributSqlite::lireValeursAttributsManquantes(QList<qint64> idsValeurs)
{
    QList<qint64> manquantes;
    if (idsValeurs.isEmpty())
        co_return manquantes;
    // Here a failure answers the opposite way to lireIdsGroupesDepuisValeursAttributs: the whole
    // input is returned, so values that could not be checked count as missing.
    try {
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT id_attribute FROM ps_attribute WHERE id_attribute IN (%1)")
                .arg(H::marqueurs(idsValeurs.size())),
            R::valeurs(idsValeurs));
        QSet<qint64> presentes;
        for (const Ligne& ligne : lignes)
            presentes.insert(lecture::entier(ligne.valeur(QStringLiteral("id_attribute"))));
        // Walking the input rather than the rows keeps the caller's order and its duplicates. For
        // 4, 7, 9 with rows found for 4 and 9, the result is 7.
        for (qint64 id : idsValeurs) {
            if (!presentes.contains(id))
                manquantes.append(id);
        }
    } catch (const std::exception&) {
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
    // Marking is a separate step for the caller, since the batch of sauvegarderGroupes writes no
    // marker.
    co_await _cache.marquer(idsGroupes);
}

QCoro::Task<> WorkerAttributSqlite::demarquerGroupesSynchronises(qint64 idGroupe)
{
    co_await _cache.demarquer(idGroupe);
}

// Only inserts or replaces: a translation, value or shop link missing from the given groups is not
// deleted here. The whole list goes into one batch, parents added before the rows that refer to
// them.
QCoro::Task<> WorkerAttributSqlite::sauvegarderGroupes(QList<GroupeAttribut> groupes)
{
    if (groupes.isEmpty())
        co_return;
    QList<Instruction> lot;
    for (const GroupeAttribut& g : groupes) {
        const qint64 id = g.idGroupeAttribut;
        lot.append(R::insererOuRemplacer(QStringLiteral("ps_attribute_group"),
                                         {{QStringLiteral("id_attribute_group"), id},
                                          {QStringLiteral("is_color_group"), g.estGroupeCouleur ? 1 : 0},
                                          {QStringLiteral("group_type"), g.typeGroupe},
                                          {QStringLiteral("position"), g.positionGroupe}}));
        // A group without shops is linked to shop 1, and its values get the same shops as the
        // group. One such group with two translations and two values of two translations each
        // makes 12 instructions: 1 group, 1 link, 2 translations, then 4 for each value.
        const QList<qint64> shops = g.shopIds.isEmpty() ? QList<qint64>{1} : g.shopIds;
        for (qint64 idShop : shops) {
            lot.append(R::insererOuRemplacer(
                QStringLiteral("ps_attribute_group_shop"),
                {{QStringLiteral("id_attribute_group"), id}, {QStringLiteral("id_shop"), idShop}}));
        }
        for (const AttributGroupeLangue& t : g.languesGroupe) {
            lot.append(R::insererOuRemplacer(QStringLiteral("ps_attribute_group_lang"),
                                             {{QStringLiteral("id_attribute_group"), id},
                                              {QStringLiteral("id_lang"), t.idLangue},
                                              {QStringLiteral("name"), t.nom},
                                              {QStringLiteral("public_name"), t.nomPublic}}));
        }
        for (const ValeurAttribut& v : g.valeurs) {
            lot.append(R::insererOuRemplacer(QStringLiteral("ps_attribute"),
                                             {{QStringLiteral("id_attribute"), v.idValeurAttribut},
                                              {QStringLiteral("id_attribute_group"), id},
                                              {QStringLiteral("color"), lecture::ecrire(v.couleur)},
                                              {QStringLiteral("position"), v.position}}));
            for (qint64 idShop : shops) {
                lot.append(R::insererOuRemplacer(QStringLiteral("ps_attribute_shop"),
                                                 {{QStringLiteral("id_attribute"), v.idValeurAttribut},
                                                  {QStringLiteral("id_shop"), idShop}}));
            }
            for (const ValeurAttributLangue& t : v.languesValeur) {
                lot.append(R::insererOuRemplacer(QStringLiteral("ps_attribute_lang"),
                                                 {{QStringLiteral("id_attribute"), v.idValeurAttribut},
                                                  {QStringLiteral("id_lang"), t.idLangue},
                                                  {QStringLiteral("name"), t.nom}}));
            }
        }
    }
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_insertion_groupes_attributs"),
                                {{QStringLiteral("erreur"), texteErreur(e)}}),
                       source, std::nullopt, texteErreur(e));
        // Rethrown after the report, so synchroniserGroupes stops before it deletes anything.
        throw;
    }
}

QCoro::Task<> WorkerAttributSqlite::synchroniserGroupes(QList<GroupeAttribut> groupes)
{
    try {
        // Saving comes first: if it throws, the old rows have not yet been touched by the
        // clean-up. That failure is then reported twice, once by the save and once below under the
        // synchronisation message.
        co_await sauvegarderGroupes(groupes);
        QList<qint64> idsGroupes;
        QList<qint64> idsValeurs;
        for (const GroupeAttribut& g : groupes) {
            idsGroupes.append(g.idGroupeAttribut);
            for (const ValeurAttribut& v : g.valeurs)
                idsValeurs.append(v.idValeurAttribut);
        }
        // Both lists must describe the complete set, because they tell the cache what to keep. An
        // empty input still gets here with two empty lists, as the save simply returns.
        co_await _cache.supprimerObsoletes(idsGroupes, idsValeurs);
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_sync_groupes_attributs"),
                                {{QStringLiteral("erreur"), texteErreur(e)}}),
                       source, std::nullopt, texteErreur(e));
        throw;
    }
}

QCoro::Task<> WorkerAttributSqlite::synchroniserAttributeGroupShop(QList<Ligne> liens)
{
    // These links are keyed by group, those of synchroniserAttributeShop by value; table and key
    // column must be changed together.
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
    // The two ids change places: this method takes the language first, the cache takes the value
    // first. Both are qint64, so the compiler would not notice a swap.
    co_await _cache.modifierChampTraductionValeur(idValeur, idLangue, colonne, valeur);
}

QCoro::Task<> WorkerAttributSqlite::modifierShopIdsGroupe(qint64 idGroupe, QList<qint64> shopIds)
{
    co_await _cache.modifierShopIds(idGroupe, shopIds);
}

QCoro::Task<> WorkerAttributSqlite::supprimerGroupes(QList<qint64> idsGroupes)
{
    // No exception is caught here, so one thrown by the cache reaches the caller without a report
    // from this class.
    co_await _cache.supprimerGroupes(idsGroupes);
}

QCoro::Task<> WorkerAttributSqlite::supprimerValeurs(QList<qint64> idsValeurs)
{
    co_await _cache.supprimerValeurs(idsValeurs);
}

QCoro::Task<> WorkerAttributSqlite::viderTout()
{
    // The list given to the cache in tablesAttributs holds seven tables, the markers included; a
    // new attribute table has to be added there.
    co_await _cache.viderTout();
}
