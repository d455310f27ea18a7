/*
 * Stores in SQLite named entities with their texts per language and their shop links, for the
 * tables described by a TablesMarquesFournisseurs. Reads return the raw row bundled with its
 * translations and shop ids, leaving the building of entities to the caller. Rows exist in two
 * states: sauvegarderMinimales inserts id and name with is_complete at 0, sauvegarderLignes writes
 * full rows with 1, and ontToutesCompletes looks for any row still at 0. Failures writing full
 * rows or translations are rethrown, while those of minimal rows and bulk shop links end in the
 * log.
 */
#include "donnees/workers/sqlite/cache_marques_fournisseurs_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/requetes_cache_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"

#include <functional>

namespace {

using H = HelperWorkerSqlite;
using R = RequetesCacheSqlite;

// "manufacturer_shop" for ps_manufacturer_shop: the name the shop gives the table.
QString nomCourt(const QString& table)
{
    return table.startsWith(QLatin1String("ps_")) ? table.mid(3) : table;
}

// The entity rows joined with their texts in the language (bound), by name, restricted to
// the shop when one is given.
QString requeteListe(const TablesMarquesFournisseurs& t, std::optional<qint64> idShop)
{
    QStringList selection{t.alias + QStringLiteral(".*")};
    // The first two language columns are skipped, so the keys must come first in `colonnesLang`.
    // The entity id is already in the row through the alias, and id_lang is added back explicitly
    // below.
    for (const QString& colonne : t.colonnesLang.mid(2))
        selection.append(t.aliasLang + QLatin1Char('.') + colonne);
    // Comes from the joined side, so it is NULL when the entity has no text in the requested
    // language.
    selection.append(t.aliasLang + QStringLiteral(".id_lang"));
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 %3 LEFT JOIN %4 %5 ON %3.%6 = %5.%6 AND %5.id_lang = ?")
            .arg(selection.join(QStringLiteral(", ")), t.table, t.alias, t.tableLang, t.aliasLang, t.colonneId);
    if (idShop) {
        // Keeps only the entities linked to the shop. The id goes into the text as a number, which
        // leaves the list of bound values the same with and without the filter.
        sql += QStringLiteral(" INNER JOIN %1 %2 ON %3.%4 = %2.%4 AND %2.id_shop = ")
                   .arg(t.tableShop, t.aliasShop, t.alias, t.colonneId) +
               QString::number(*idShop);
    }
    // Sorts on the name in the main table, not on a translated text, so the order is the same in
    // each language.
    return sql + QStringLiteral(" ORDER BY %1.name ASC").arg(t.alias);
}

} // namespace

CacheMarquesFournisseursSqlite::CacheMarquesFournisseursSqlite(std::shared_ptr<BaseSqlite> base,
                                                               std::shared_ptr<ServiceDebug> debug,
                                                               std::shared_ptr<ServiceShopTables> serviceShopTables,
                                                               TablesMarquesFournisseurs tables)
    : _base(std::move(base)), _debug(std::move(debug)), _serviceShopTables(std::move(serviceShopTables)),
      _tables(std::move(tables))
{
}

void CacheMarquesFournisseursSqlite::journaliser(const QString& cle, const QString& details) const
{
    // Fills the `details` placeholder, so it suits only messages that use that name; the message
    // of sauvegarderMinimales takes `erreur` and is logged directly.
    _debug->erreur(traduire(cle, {{QStringLiteral("details"), details}}), _tables.source);
}

QCoro::Task<QList<MarqueFournisseurLu>> CacheMarquesFournisseursSqlite::lire(qint64 idLangue,
                                                                            std::optional<qint64> idShop)
{
    const TablesMarquesFournisseurs& t = _tables;
    const bool filtre = co_await H::doitAppliquerFiltreShop(_base, t.tableShop, idShop);
    // requeteListe filters whenever it receives a shop, so the id is withheld when the check above
    // decides against filtering.
    const QString sql = requeteListe(t, filtre ? idShop : std::nullopt);
    const QVariantList parametres{idLangue};
    const auto lignes = co_await _base->requete(sql, parametres);
    QList<MarqueFournisseurLu> lus;
    // Returns before the preloads, which would otherwise be built with an empty id list.
    if (lignes.isEmpty())
        co_return lus;

    // Stays parallel to `lignes`: ids[i] is the id of lignes[i], which the assembly loop relies
    // on.
    QList<qint64> ids;
    for (const Ligne& ligne : lignes)
        ids.append(lecture::colonneEntier(ligne, t.colonneId));
    const QString liste = H::marqueurs(ids.size());
    // Fetches the texts in each language for the rows found, whereas the join above gave those of
    // `idLangue` only. One query serves the whole list instead of one per entity.
    const auto traductions = co_await R::prechargerParCle(
        _base,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4) ORDER BY %3, id_lang")
            .arg(t.colonnesLang.join(QStringLiteral(", ")), t.tableLang, t.colonneId, liste),
        ids, t.colonneId);
    const auto liens = co_await R::prechargerParCle(
        _base,
        QStringLiteral("SELECT %1, id_shop FROM %2 WHERE %1 IN (%3) ORDER BY %1, id_shop")
            .arg(t.colonneId, t.tableShop, liste),
        ids, t.colonneId);
    // Walks by index to keep the name order of the main query. If the rows carry ids 5 and 2, the
    // first result takes the texts and links of 5, the second those of 2; an id without entries
    // gets empty lists.
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        QList<qint64> shopIds;
        for (const Ligne& lien : liens.value(ids[i]))
            shopIds.append(lecture::entier(lien.valeur(QStringLiteral("id_shop"))));
        // The braces fill the result by position: row, translations, shop ids.
        lus.append({lignes[i], traductions.value(ids[i]), shopIds});
    }
    co_return lus;
}

QCoro::Task<std::optional<MarqueFournisseurLu>> CacheMarquesFournisseursSqlite::lireParId(qint64 id)
{
    const TablesMarquesFournisseurs& t = _tables;
    const QVariantList parametres{id};
    // Reads the entity's table alone, without a language, so this row lacks the joined texts that
    // the rows of lire carry; the texts are found in `traductions`.
    const auto lignes = co_await _base->requete(
        QStringLiteral("SELECT * FROM %1 %2 WHERE %2.%3 = ?").arg(t.table, t.alias, t.colonneId), parametres);
    // An unknown id ends here, before the translation and link queries.
    if (lignes.isEmpty())
        co_return std::nullopt;
    MarqueFournisseurLu lu;
    lu.ligne = lignes.first();
    lu.traductions = co_await _base->requete(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY id_lang ASC")
                                                 .arg(t.colonnesLang.join(QStringLiteral(", ")), t.tableLang,
                                                      t.colonneId),
                                             parametres);
    const auto liens = co_await _base->requete(
        QStringLiteral("SELECT id_shop FROM %1 WHERE %2 = ? ORDER BY id_shop ASC").arg(t.tableShop, t.colonneId),
        parametres);
    // The links arrive sorted, so the shop ids are in ascending order, as in lire.
    for (const Ligne& lien : liens)
        lu.shopIds.append(lecture::entier(lien.valeur(QStringLiteral("id_shop"))));
    co_return lu;
}

QCoro::Task<qint64> CacheMarquesFournisseursSqlite::compter()
{
    try {
        co_return co_await H::compter(_base, QStringLiteral("SELECT COUNT(*) as count FROM ") + _tables.table);
    } catch (const std::exception& e) {
        // Logged, then rethrown unchanged: the caller still has to handle a failed count, which
        // cannot be mistaken for zero.
        journaliser(QStringLiteral("erreurs.erreur_recuperation_donnees"), texteErreur(e));
        throw;
    }
}

QCoro::Task<> CacheMarquesFournisseursSqlite::sauvegarderMinimales(QList<Ligne> enregistrements)
{
    // The text is the same for each record, so it is built once outside the loop.
    const QString existante = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(_tables.table, _tables.colonneId);
    try {
        for (const Ligne& enregistrement : enregistrements) {
            const QVariant id = enregistrement.valeur(_tables.colonneId);
            const QVariant nom = enregistrement.valeur(QStringLiteral("name"));
            // The types are checked before anything is written for this record. The throw lands in
            // the catch at the end of this method: records before the bad one stay inserted, those
            // after it are not processed, and the caller sees no exception.
            if (!lecture::estTypeEntier(id))
                throw ErreurTypeValeur(_tables.colonneId, ErreurTypeValeur::Attendu::entier);
            if (nom.typeId() != QMetaType::QString)
                throw ErreurTypeValeur(QStringLiteral("name"), ErreurTypeValeur::Attendu::texte);
            const QVariantList parametres{id};
            const auto existantes = co_await _base->requete(existante, parametres);
            // A row already present is left as it is, so a complete one is not overwritten by a
            // record that knows only id and name.
            if (!existantes.isEmpty())
                continue;
            // OR IGNORE covers the gap between the lookup and this insert: if a conflicting row
            // has appeared meanwhile, it is kept and no error is raised. The dates are empty texts
            // and is_complete is 0, which makes ontToutesCompletes answer false until
            // sauvegarderLignes replaces the row.
            const Instruction insertion = H::inserer(QStringLiteral("INSERT OR IGNORE"), _tables.table,
                                                     {{_tables.colonneId, id},
                                                      {QStringLiteral("name"), nom},
                                                      {QStringLiteral("date_add"), QString()},
                                                      {QStringLiteral("date_upd"), QString()},
                                                      {QStringLiteral("active"), 1},
                                                      {QStringLiteral("is_complete"), 0}});
            co_await _base->executer(insertion.sql, insertion.valeurs);
        }
    } catch (const std::exception& e) {
        _debug->erreur(traduire(_tables.cleMinimales, {{QStringLiteral("erreur"), texteErreur(e)}}), _tables.source);
    }
}

QCoro::Task<> CacheMarquesFournisseursSqlite::ecrireLot(QList<Instruction> lot, bool journaliserEchec)
{
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        // The flag governs only the log entry; the exception is passed on in both cases.
        if (journaliserEchec)
            journaliser(QStringLiteral("erreurs.erreur_recuperation_donnees"), texteErreur(e));
        throw;
    }
}

QCoro::Task<> CacheMarquesFournisseursSqlite::sauvegarderLignes(QList<Ligne> lignes)
{
    QList<Instruction> lot;
    // Iterates by value on purpose, since is_complete is added to the row: the change stays in the
    // copy.
    for (Ligne ligne : lignes) {
        ligne.inserer(QStringLiteral("is_complete"), 1);
        lot.append(H::insererOuRemplacer(_tables.table, ligne));
    }
    co_await ecrireLot(lot, true);
}

QCoro::Task<> CacheMarquesFournisseursSqlite::sauvegarderTraductions(QList<Ligne> traductions)
{
    if (traductions.isEmpty())
        co_return;
    QList<Instruction> lot;
    for (const Ligne& traduction : traductions)
        lot.append(H::insererOuRemplacer(_tables.tableLang, traduction));
    // Whether a failure is logged here depends on the table description, but the caller receives
    // the exception either way.
    co_await ecrireLot(lot, _tables.journaliserTraductions);
}

QCoro::Task<> CacheMarquesFournisseursSqlite::synchroniser(QList<Ligne> lignes, QList<Ligne> traductions)
{
    // Rows first, then texts, then the clean-up. An exception in either save leaves the method
    // before anything is deleted, so a failed synchronisation does not lose old entities.
    co_await sauvegarderLignes(lignes);
    co_await sauvegarderTraductions(traductions);
    QList<qint64> idsConserves;
    // The ids of the saved rows are the ones to keep. They come from `lignes` alone, so an id that
    // appears only among the translations is not protected.
    for (const Ligne& ligne : lignes)
        idsConserves.append(lecture::entier(ligne.valeur(_tables.colonneId)));
    // Names the translation table as the one to clean along with the main table; the shop links
    // are not part of this and have their own synchronisation.
    const QStringList associees{_tables.tableLang};
    co_await H::supprimerEntitesObsoletes(_base, _tables.table, _tables.colonneId, idsConserves, associees);
}

QCoro::Task<bool> CacheMarquesFournisseursSqlite::ontToutesCompletes()
{
    try {
        // One incomplete row settles the answer, hence LIMIT 1. An empty table has none and
        // therefore counts as complete.
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT * FROM %1 WHERE is_complete = 0 LIMIT 1").arg(_tables.table));
        co_return lignes.isEmpty();
    } catch (const std::exception& e) {
        // Unknown counts as incomplete, so the names are fetched again.
        H::signalerEchecIgnore(_tables.source, QStringLiteral("ontToutesCompletes"), e, _debug);
    }
    co_return false;
}

QCoro::Task<> CacheMarquesFournisseursSqlite::sauvegarderAssociationsShop(QList<Ligne> liens)
{
    // Nothing to add, so neither an empty batch nor a message about zero links is produced.
    if (liens.isEmpty())
        co_return;
    QList<Instruction> lot;
    for (const Ligne& lien : liens) {
        // Rebuilds each link from its two columns, so other fields in the incoming row do not
        // reach the statement. Links already stored but absent from the list are kept, in contrast
        // to synchroniserAssociationsShop.
        lot.append(H::insererOuRemplacer(_tables.tableShop,
                                         {{_tables.colonneId, lien.valeur(_tables.colonneId)},
                                          {QStringLiteral("id_shop"), lien.valeur(QStringLiteral("id_shop"))}}));
    }
    try {
        co_await _base->lot(lot);
        // Placed after the awaited batch, so the count is reported only once the links are
        // written.
        _debug->debug(traduire(QStringLiteral("debug.associations_ajoutees"),
                               {{QStringLiteral("nombre"), liens.size()}, {QStringLiteral("liens"), traduire(_tables.cleLibelleLiens)}}),
                      _tables.source);
    } catch (const std::exception& e) {
        // The failure ends here. The "(ajout)" mark separates it in the log from a failed full
        // replacement, as in "manufacturer_shop (ajout): ..." against "manufacturer_shop: ...".
        journaliser(QStringLiteral("erreurs.erreur_synchronisation"),
                    nomCourt(_tables.tableShop) + QStringLiteral(" (ajout): ") + texteErreur(e));
    }
}

QCoro::Task<> CacheMarquesFournisseursSqlite::synchroniserAssociationsShop(QList<Ligne> liens)
{
    // What an empty list means depends on the table description: either it is ignored and the
    // links stay, or it goes on to the replacement with no rows.
    if (liens.isEmpty() && !_tables.viderLiensSurListeVide)
        co_return;
    const QStringList colonnes{_tables.colonneId, QStringLiteral("id_shop")};
    try {
        co_await R::remplacerTable(_base, _tables.tableShop, colonnes, liens);
        // The success message is optional per table description, while a failure is logged
        // regardless.
        if (_tables.journaliserLiensSynchronises) {
            _debug->debug(
                traduire(QStringLiteral("debug.associations_synchronisees"),
                         {{QStringLiteral("nombre"), liens.size()}, {QStringLiteral("liens"), traduire(_tables.cleLibelleLiens)}}),
                _tables.source);
        }
    } catch (const std::exception& e) {
        journaliser(QStringLiteral("erreurs.erreur_synchronisation"),
                    nomCourt(_tables.tableShop) + QStringLiteral(": ") + texteErreur(e));
    }
}

QCoro::Task<> CacheMarquesFournisseursSqlite::modifierChamp(qint64 id, QString colonne, QVariant valeur)
{
    // `active` is stored as an integer, as in the rows written by sauvegarderMinimales, so a
    // boolean is converted first. Values of other columns go through unchanged.
    const QVariant stockee =
        colonne == QLatin1String("active") ? QVariant(H::convertirBoolVersInt(valeur)) : valeur;
    co_await R::modifierChamp(_base, _tables.table, _tables.colonnes, _tables.colonneId, id, colonne, stockee);
}

QCoro::Task<> CacheMarquesFournisseursSqlite::modifierChampTraduction(qint64 id, qint64 idLangue, QString colonne,
                                                                      QVariant valeur)
{
    // Entity and language together identify one text row; the id alone would match the row of each
    // language.
    const Ligne cles{{_tables.colonneId, id}, {QStringLiteral("id_lang"), idLangue}};
    co_await R::modifierChampTraduction(_base, _tables.tableLang, _tables.colonnesLang, cles,
                                        R::ligneTraductionVide(_tables.colonnesLang, cles), colonne, valeur);
}

QCoro::Task<> CacheMarquesFournisseursSqlite::modifierShopIds(qint64 id, QList<qint64> shopIds)
{
    co_await R::remplacerShopIds(_base, _tables.tableShop, _tables.colonneId, id, shopIds);
}

QCoro::Task<> CacheMarquesFournisseursSqlite::supprimer(QList<qint64> ids)
{
    // Without ids, neither the transaction nor the call to the shop table service is made.
    if (ids.isEmpty())
        co_return;
    const QString liste = H::marqueurs(ids.size());
    // The translations go with their rows: left behind, they would come back with a new
    // entity of the same id.
    const QStringList instructions{
        QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)").arg(_tables.tableLang, _tables.colonneId, liste),
        QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)").arg(_tables.table, _tables.colonneId, liste)};
    // Both statements have the same single IN list, so the same bound values serve for each.
    const QVariantList valeurs = H::valeursIds(ids);
    // Captures finished statements and values by copy, so the closure needs nothing from this
    // object while it runs. Both deletions share one transaction, so a failure of the second also
    // undoes the first.
    const std::function<QVariant(ConnexionSqlite&)> travail = [instructions, valeurs](ConnexionSqlite& cx) -> QVariant {
        for (const QString& sql : instructions)
            cx.executer(sql, valeurs);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(travail);
    // Runs after the transaction has succeeded and is not part of it: if the deletion throws, the
    // links are not touched, and if this call throws, the entities are already gone.
    co_await _serviceShopTables->supprimerAssociationsShop(_base, _tables.entiteShop, ids);
}

QCoro::Task<> CacheMarquesFournisseursSqlite::viderTout()
{
    const QStringList tables{_tables.tableShop, _tables.table, _tables.tableLang};
    co_await R::viderTables(_base, tables);
}
