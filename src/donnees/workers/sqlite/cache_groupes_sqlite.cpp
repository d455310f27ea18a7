/*
 * Builds and runs the SQL that stores groups, their values, the texts of both, their shop links
 * and their load markers, for the tables named in a TablesGroupes. A read takes the group rows
 * from lireLignes or lireLigne, then precharger fetches what belongs to them, keyed by id, so that
 * objects can be assembled without a query per group. Writes arrive as ready statements, and
 * synchroniser runs them before it deletes what the new set lacks. Deletions spanning several
 * tables run as one closure in a transaction. Marker failures are logged and swallowed; save and
 * synchronisation failures are logged and rethrown.
 */
#include "donnees/workers/sqlite/cache_groupes_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/requetes_cache_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/date_heure.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <functional>

namespace {

using H = HelperWorkerSqlite;
using R = RequetesCacheSqlite;

// Inside a transaction already open, deletes from each table in turn the rows whose `colonne` is
// one of `ids`, or, with `saufIds`, is none of them.
void supprimerLignesGroupesDans(ConnexionSqlite& cx, const QStringList& tables, const QString& colonne,
                                const QList<qint64>& ids, bool saufIds)
{
    // Callers skip this when `ids` is empty, and must: NOT IN over an empty list holds for each
    // row in SQLite, so the tables would be emptied. With ids 1 and 2 and `saufIds` true, a table
    // holding 1, 2 and 3 loses only 3.
    const QString test = saufIds ? QStringLiteral("NOT IN") : QStringLiteral("IN");
    const QString liste = H::marqueurs(ids.size());
    const QVariantList valeurs = H::valeursIds(ids);
    for (const QString& table : tables)
        cx.executer(QStringLiteral("DELETE FROM %1 WHERE %2 %3 (%4)").arg(table, colonne, test, liste), valeurs);
}

// The values and their translations, inside a transaction already open.
void supprimerValeursDans(ConnexionSqlite& cx, const TablesGroupes& t, const QList<qint64>& idsValeurs)
{
    // Both tables carry the value id, so one list serves for both; the texts go before the rows
    // they describe.
    supprimerLignesGroupesDans(cx, {t.tableValeurLang, t.tableValeur}, t.colonneValeur, idsValeurs, false);
}

// The group columns with the texts of one language (bound first), joined for the group reads.
QString selectionGroupes(const TablesGroupes& t)
{
    QStringList colonnes;
    for (const QString& c : t.colonnesGroupe)
        colonnes.append(t.aliasGroupe + QLatin1Char('.') + c);
    // The first two language columns are skipped because they are the keys: from
    // id_attribute_group, id_lang, name only name is selected. Kept, the group id would appear
    // twice in the row, the second time as NULL when the language has no text.
    for (const QString& c : t.colonnesGroupeLang.mid(2))
        colonnes.append(t.aliasGroupeLang + QLatin1Char('.') + c);
    // The LEFT JOIN keeps a group that has no text in the language, with NULL texts. The language
    // test sits in the ON clause for that reason: in a WHERE it would drop such groups. Callers
    // append their own clauses after this text, so the language must stay the first bound value.
    return QStringLiteral("SELECT %1 FROM %2 %3 LEFT JOIN %4 %5 ON %3.%6 = %5.%6 AND %5.id_lang = ?")
        .arg(colonnes.join(QStringLiteral(", ")), t.tableGroupe, t.aliasGroupe, t.tableGroupeLang, t.aliasGroupeLang,
             t.colonneGroupe);
}

} // namespace

CacheGroupesSqlite::CacheGroupesSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug,
                                       TablesGroupes tables)
    : _base(std::move(base)), _debug(std::move(debug)), _tables(std::move(tables))
{
}

QCoro::Task<QList<Ligne>> CacheGroupesSqlite::lireLignes(qint64 idLangue, std::optional<qint64> idShop)
{
    const TablesGroupes& t = _tables;
    // Decided before the SQL is built; the id in `idShop` is dereferenced further down only when
    // this answers true.
    const bool filtre = co_await H::doitAppliquerFiltreShop(_base, t.tableGroupeShop, idShop);
    QString sql = selectionGroupes(t);
    if (filtre) {
        // The INNER JOIN drops the groups that have no link to this shop. The id is written into
        // the text as a number, which leaves the language as the only bound parameter whether or
        // not the filter applies.
        sql += QStringLiteral(" INNER JOIN %1 %2 ON %3.%4 = %2.%4 AND %2.id_shop = ")
                   .arg(t.tableGroupeShop, t.aliasGroupeShop, t.aliasGroupe, t.colonneGroupe) +
               QString::number(*idShop);
    }
    // Added last, since ORDER BY has to follow the optional join.
    sql += QStringLiteral(" ORDER BY %1.%2 ASC").arg(t.aliasGroupe, t.colonneGroupe);
    const QVariantList parametres{idLangue};
    co_return co_await _base->requete(sql, parametres);
}

QCoro::Task<std::optional<Ligne>> CacheGroupesSqlite::lireLigne(qint64 idGroupe)
{
    // The order follows the placeholders: language 1 for the join inside selectionGroupes, then
    // the group id for the WHERE added here.
    const QVariantList parametres{qint64(1), idGroupe};
    const auto lignes = co_await _base->requete(
        selectionGroupes(_tables) + QStringLiteral(" WHERE %1.%2 = ?").arg(_tables.aliasGroupe, _tables.colonneGroupe),
        parametres);
    // No row means that the group itself is absent; a group lacking only its language 1 text still
    // comes back, thanks to the LEFT JOIN.
    if (lignes.isEmpty())
        co_return std::nullopt;
    co_return lignes.first();
}

// Runs up to four queries whatever the number of groups: group texts, values, value texts, shop
// links. The value texts must come after the values, because their ids are known only from those
// rows. construire returns early on an empty list, so it does not call this without group rows.
QCoro::Task<CacheGroupesSqlite::Prechargements> CacheGroupesSqlite::precharger(QList<Ligne> lignesGroupes)
{
    const TablesGroupes& t = _tables;
    QList<qint64> idsGroupes;
    for (const Ligne& ligne : lignesGroupes)
        idsGroupes.append(lecture::colonneEntier(ligne, t.colonneGroupe));
    // One placeholder per group, shared by the three queries that are keyed by group id.
    const QString liste = H::marqueurs(idsGroupes.size());
    Prechargements p;
    // Takes the texts in each language, where the group row holds those of one language only.
    // Sorting by id then id_lang is what puts each group's list in ascending language order.
    p.traductions = co_await R::prechargerParCle(
        _base,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4) ORDER BY %3, id_lang")
            .arg(t.colonnesGroupeLang.join(QStringLiteral(", ")), t.tableGroupeLang, t.colonneGroupe, liste),
        idsGroupes, t.colonneGroupe);

    QStringList colonnesValeur;
    for (const QString& c : t.colonnesValeur)
        colonnesValeur.append(t.aliasValeur + QLatin1Char('.') + c);
    // The alias is put once in front of `ordreValeurs`, so that field is meant to hold a single
    // column name. The sort on the group id comes first and the value order applies within each
    // group.
    p.valeurs = co_await R::prechargerParCle(
        _base,
        QStringLiteral("SELECT %1 FROM %2 %3 WHERE %3.%4 IN (%5) ORDER BY %3.%4, %3.%6 ASC")
            .arg(colonnesValeur.join(QStringLiteral(", ")), t.tableValeur, t.aliasValeur, t.colonneGroupe, liste,
                 t.ordreValeurs),
        idsGroupes, t.colonneGroupe);
    QList<qint64> idsValeurs;
    // std::as_const keeps the loop from detaching the shared hash. The hash yields groups in no
    // fixed order, which does not matter here because the next query sorts by value id itself.
    for (const auto& lignes : std::as_const(p.valeurs)) {
        for (const Ligne& ligne : lignes)
            idsValeurs.append(lecture::entier(ligne.valeur(t.colonneValeur)));
    }
    // Without values there is nothing to look up and the hash stays empty; reading it with
    // value(id) then gives an empty list.
    if (!idsValeurs.isEmpty()) {
        p.traductionsValeurs = co_await R::prechargerParCle(
            _base,
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4) ORDER BY %3, id_lang")
                .arg(t.colonnesValeurLang.join(QStringLiteral(", ")), t.tableValeurLang, t.colonneValeur,
                     H::marqueurs(idsValeurs.size())),
            idsValeurs, t.colonneValeur);
    }

    const auto liens = co_await R::prechargerParCle(
        _base,
        QStringLiteral("SELECT %1, id_shop FROM %2 WHERE %1 IN (%3) ORDER BY %1, id_shop")
            .arg(t.colonneGroupe, t.tableGroupeShop, liste),
        idsGroupes, t.colonneGroupe);
    // Reduces the link rows to plain shop ids and keeps the order of the query: links to shops 3
    // and 1 become the list 1, 3. A group without links gets no entry, so readers must use
    // value(id), which falls back to an empty list.
    for (auto it = liens.constBegin(); it != liens.constEnd(); ++it) {
        for (const Ligne& ligne : it.value())
            p.shopIds[it.key()].append(lecture::entier(ligne.valeur(QStringLiteral("id_shop"))));
    }
    co_return p;
}

QCoro::Task<qint64> CacheGroupesSqlite::compter()
{
    // A failure is not caught here and reaches the caller, unlike in the marker reads.
    co_return co_await H::compter(_base, QStringLiteral("SELECT COUNT(*) as count FROM ") + _tables.tableGroupe);
}

QCoro::Task<QList<qint64>> CacheGroupesSqlite::lireSansTraductions(QList<qint64> idsGroupes)
{
    const TablesGroupes& t = _tables;
    QList<qint64> resultat;
    try {
        // Costs one query for a group without values and two for the others, so the time grows
        // with the length of the list.
        for (qint64 idGroupe : idsGroupes) {
            const QVariantList parGroupe{idGroupe};
            const auto valeurs = co_await _base->requete(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(t.colonneValeur, t.tableValeur, t.colonneGroupe),
                parGroupe);
            // A group without values is reported at once, since there is no value whose texts
            // could be checked.
            if (valeurs.isEmpty()) {
                resultat.append(idGroupe);
                continue;
            }
            // Only one value stands for the whole group. The query has no ORDER BY, so it is
            // whichever row SQLite returns first.
            const qint64 idValeur = lecture::entier(valeurs.first().valeur(t.colonneValeur));
            const QVariantList parValeur{idValeur};
            // Only the existence of a text matters, in any language, hence LIMIT 1.
            const auto traductions = co_await _base->requete(
                QStringLiteral("SELECT id_lang FROM %1 WHERE %2 = ? LIMIT 1").arg(t.tableValeurLang, t.colonneValeur),
                parValeur);
            if (traductions.isEmpty())
                resultat.append(idGroupe);
        }
    } catch (const std::exception& e) {
        H::signalerEchecIgnore(t.source, QStringLiteral("lireSansTraductions"), e, _debug);
        // The partial result is dropped: groups not yet examined would be missing from it and
        // would pass for translated. Returning the full input treats each group as still lacking
        // its texts.
        co_return idsGroupes;
    }
    co_return resultat;
}

QCoro::Task<bool> CacheGroupesSqlite::sontSynchronises(QList<qint64> idsGroupes)
{
    // An empty list answers false, not true: with no ids there is no marker to vouch for anything.
    if (idsGroupes.isEmpty())
        co_return false;
    try {
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3)")
                .arg(_tables.tableMarqueurs, _tables.colonneGroupe, H::marqueurs(idsGroupes.size())),
            H::valeursIds(idsGroupes));
        // Compares counts, with one marker expected per id: ids 4, 7 and 9 with markers for 4 and
        // 9 give 2 against 3, so false. The ids must be distinct, because 4 passed twice counts as
        // two ids but matches one marker.
        co_return lignes.size() == idsGroupes.size();
    } catch (const std::exception& e) {
        H::signalerEchecIgnore(_tables.source, QStringLiteral("sontSynchronises"), e, _debug);
    }
    co_return false;
}

QCoro::Task<bool> CacheGroupesSqlite::sontTousSynchronises()
{
    try {
        const qint64 groupes = co_await H::compter(_base, QStringLiteral("SELECT COUNT(DISTINCT %1) as count FROM %2")
                                                              .arg(_tables.colonneGroupe, _tables.tableGroupe));
        // A table without groups counts as synchronised, and the markers are then not read.
        if (groupes == 0)
            co_return true;
        const qint64 marqueurs =
            co_await H::compter(_base, QStringLiteral("SELECT COUNT(*) as count FROM ") + _tables.tableMarqueurs);
        // Only totals are compared, not ids: 5 groups with 6 markers give true, with 4 markers
        // false.
        co_return marqueurs >= groupes;
    } catch (const std::exception& e) {
        H::signalerEchecIgnore(_tables.source, QStringLiteral("sontTousSynchronises"), e, _debug);
    }
    co_return false;
}

QCoro::Task<> CacheGroupesSqlite::marquer(QList<qint64> idsGroupes)
{
    if (idsGroupes.isEmpty())
        co_return;
    // Taken once, so that the markers of one call share the same timestamp.
    const qint64 maintenant = DateHeure::maintenant().millisecondesDepuisEpoque();
    QList<Instruction> lot;
    for (qint64 id : idsGroupes) {
        // Insert or replace lets a group be marked again: the new row takes the place of the old
        // marker and carries the new time.
        lot.append(H::insererOuRemplacer(_tables.tableMarqueurs,
                                         Ligne{{_tables.colonneGroupe, id},
                                               {QStringLiteral("last_sync_timestamp"), maintenant},
                                               {QStringLiteral("sync_mode"), QStringLiteral("lazy")}}));
    }
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        // A missing marker only makes the next read fetch the group again.
        H::signalerEchecIgnore(_tables.source, QStringLiteral("marquer"), e, _debug);
    }
}

QCoro::Task<> CacheGroupesSqlite::demarquer(qint64 idGroupe)
{
    const QVariantList parametres{idGroupe};
    try {
        // Once the marker is gone, sontSynchronises answers false for a list that holds this
        // group. Removing a marker that does not exist matches no row and is no error.
        co_await _base->executer(
            QStringLiteral("DELETE FROM %1 WHERE %2 IN (?)").arg(_tables.tableMarqueurs, _tables.colonneGroupe),
            parametres);
    } catch (const std::exception& e) {
        // Same as a failed marking: harmless for the cache's content.
        H::signalerEchecIgnore(_tables.source, QStringLiteral("demarquer"), e, _debug);
    }
}

QCoro::Task<> CacheGroupesSqlite::sauvegarder(QList<Instruction> lot)
{
    if (lot.isEmpty())
        co_return;
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        // Logged here for the save itself, then the bare throw passes on the same exception with
        // its original type.
        _debug->erreur(traduire(_tables.cleErreurSauvegarde, {{QStringLiteral("erreur"), texteErreur(e)}}),
                       _tables.source, std::nullopt, texteErreur(e));
        throw;
    }
}

QCoro::Task<> CacheGroupesSqlite::synchroniser(QList<Instruction> lot, QList<qint64> idsGroupes,
                                               QList<qint64> idsValeurs)
{
    try {
        // The order matters: if the save throws, the deletion is not reached and the old rows
        // stay. The deletion is a separate transaction, so when it fails the obsolete rows remain
        // beside the new ones until a later synchronisation removes them.
        co_await sauvegarder(lot);
        co_await supprimerObsoletes(idsGroupes, idsValeurs);
    } catch (const std::exception& e) {
        // A failed save has already been logged by sauvegarder and is logged again here under the
        // synchronisation message; a failed deletion is logged by this handler.
        _debug->erreur(traduire(_tables.cleErreurSynchronisation, {{QStringLiteral("erreur"), texteErreur(e)}}),
                       _tables.source, std::nullopt, texteErreur(e));
        throw;
    }
}

QCoro::Task<> CacheGroupesSqlite::supprimerObsoletes(QList<qint64> idsGroupes, QList<qint64> idsValeurs)
{
    // The closure captures this copy by value, along with the ids, so it does not depend on the
    // object or the parameters while it runs.
    const TablesGroupes t = _tables;
    const std::function<QVariant(ConnexionSqlite&)> travail =
        [t, idsGroupes, idsValeurs](ConnexionSqlite& cx) -> QVariant {
        // An empty group list means that the complete set is empty, so the four tables are cleared
        // outright instead of building a NOT IN without ids. The value ids are ignored in this
        // case.
        if (idsGroupes.isEmpty()) {
            for (const QString& table : {t.tableValeurLang, t.tableValeur, t.tableGroupeLang, t.tableGroupe})
                cx.executer(QStringLiteral("DELETE FROM ") + table);
            return {};
        }
        supprimerLignesGroupesDans(cx, {t.tableGroupe, t.tableGroupeLang}, t.colonneGroupe, idsGroupes, true);
        // An empty value list is read as values not supplied, not as no values left, so the value
        // tables are kept. With value ids 10 and 11, each other value and its texts are removed,
        // whichever group it belongs to.
        if (!idsValeurs.isEmpty())
            supprimerLignesGroupesDans(cx, {t.tableValeur, t.tableValeurLang}, t.colonneValeur, idsValeurs, true);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(travail);
}

QCoro::Task<> CacheGroupesSqlite::remplacerLiens(QString table, QString colonneId, QList<Ligne> lignes, QString prefixe)
{
    // Nothing to write is not taken as a request to clear: the existing links stay.
    if (lignes.isEmpty())
        co_return;
    try {
        const QStringList colonnes{colonneId, QStringLiteral("id_shop")};
        co_await R::remplacerTable(_base, table, colonnes, lignes);
    } catch (const std::exception& e) {
        // The exception stops here, so the caller goes on and learns of the failure only through
        // the log. The prefix tells which link table was concerned.
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_synchronisation"),
                                {{QStringLiteral("details"), prefixe + texteErreur(e)}}),
                       _tables.source);
    }
}

QCoro::Task<> CacheGroupesSqlite::modifierChampGroupe(qint64 idGroupe, QString colonne, QVariant valeur)
{
    co_await R::modifierChamp(_base, _tables.tableGroupe, _tables.colonnesGroupe, _tables.colonneGroupe, idGroupe,
                              colonne, valeur);
}

QCoro::Task<> CacheGroupesSqlite::modifierChampTraductionGroupe(qint64 idGroupe, qint64 idLangue, QString colonne,
                                                                QVariant valeur)
{
    // A text row is identified by group and language together; the group id alone would match the
    // row of each language.
    const Ligne cles{{_tables.colonneGroupe, idGroupe}, {QStringLiteral("id_lang"), idLangue}};
    co_await R::modifierChampTraduction(_base, _tables.tableGroupeLang, _tables.colonnesGroupeLang, cles,
                                        R::ligneTraductionVide(_tables.colonnesGroupeLang, cles), colonne, valeur);
}

QCoro::Task<> CacheGroupesSqlite::modifierChampValeur(qint64 idValeur, QString colonne, QVariant valeur)
{
    co_await R::modifierChamp(_base, _tables.tableValeur, _tables.colonnesValeur, _tables.colonneValeur, idValeur,
                              colonne, valeur);
}

QCoro::Task<> CacheGroupesSqlite::modifierChampTraductionValeur(qint64 idValeur, qint64 idLangue, QString colonne,
                                                                QVariant valeur)
{
    const Ligne cles{{_tables.colonneValeur, idValeur}, {QStringLiteral("id_lang"), idLangue}};
    co_await R::modifierChampTraduction(_base, _tables.tableValeurLang, _tables.colonnesValeurLang, cles,
                                        R::ligneTraductionVide(_tables.colonnesValeurLang, cles), colonne, valeur);
}

QCoro::Task<> CacheGroupesSqlite::modifierShopIds(qint64 idGroupe, QList<qint64> shopIds)
{
    co_await R::remplacerShopIds(_base, _tables.tableGroupeShop, _tables.colonneGroupe, idGroupe, shopIds);
}

QCoro::Task<> CacheGroupesSqlite::supprimerGroupes(QList<qint64> idsGroupes)
{
    if (idsGroupes.isEmpty())
        co_return;
    const TablesGroupes t = _tables;
    const std::function<QVariant(ConnexionSqlite&)> travail = [t, idsGroupes](ConnexionSqlite& cx) -> QVariant {
        const QString groupes = H::marqueurs(idsGroupes.size());
        // The value texts are keyed by value id, not by group, so the ids have to be read before
        // the value rows that link them to the group are deleted. Reading inside the same
        // transaction keeps the list in step with the rows removed.
        const auto lignes = cx.requete(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                                           .arg(t.colonneValeur, t.tableValeur, t.colonneGroupe, groupes),
                                       H::valeursIds(idsGroupes));
        QList<qint64> idsValeurs;
        for (const Ligne& ligne : lignes)
            idsValeurs.append(lecture::entier(ligne.valeur(t.colonneValeur)));
        // Groups may have no values, and the delete helper must not receive an empty list.
        if (!idsValeurs.isEmpty())
            supprimerValeursDans(cx, t, idsValeurs);
        // For group 3 with values 10 and 11, the texts and rows of 10 and 11 are gone by now; the
        // texts of group 3 and then its own row follow.
        supprimerLignesGroupesDans(cx, {t.tableGroupeLang, t.tableGroupe}, t.colonneGroupe, idsGroupes, false);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(travail);
}

QCoro::Task<> CacheGroupesSqlite::supprimerValeurs(QList<qint64> idsValeurs)
{
    if (idsValeurs.isEmpty())
        co_return;
    const TablesGroupes t = _tables;
    const std::function<QVariant(ConnexionSqlite&)> travail = [t, idsValeurs](ConnexionSqlite& cx) -> QVariant {
        // Only the values and their texts go; the groups that held them stay, even when left
        // without values.
        supprimerValeursDans(cx, t, idsValeurs);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(travail);
}

QCoro::Task<> CacheGroupesSqlite::viderTout()
{
    co_await R::viderTables(_base, _tables.tablesAVider);
}
