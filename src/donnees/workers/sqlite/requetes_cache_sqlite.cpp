/*
 * Builds and runs the writes common to several tables: changing one field, replacing the rows of
 * an id or of a whole table, and emptying tables, plus one grouped read. Statements are prepared
 * as text and values first, then most writes run them in a single job passed to the base's
 * transaction, in the order the job lists them. Table and column names are placed in the text
 * because SQL cannot bind them, while values go through "?".
 */
#include "donnees/workers/sqlite/requetes_cache_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"

#include <functional>

// A column is accepted when it is in the given list and is not a key; otherwise a translated error
// names it and its table. The name comes back in double quotes, ready to be placed in a statement:
// nom gives "nom".
QString RequetesCacheSqlite::colonneAutorisee(const QString& table, const QStringList& colonnes, const QStringList& cles,
                                              const QString& colonne)
{
    if (!colonnes.contains(colonne))
        throw ErreurSimple(traduire(QStringLiteral("workers.colonne_inconnue"),
                                    {{QStringLiteral("colonne"), colonne}, {QStringLiteral("table"), table}}));
    if (cles.contains(colonne))
        throw ErreurSimple(traduire(QStringLiteral("workers.colonne_cle_non_modifiable"),
                                    {{QStringLiteral("colonne"), colonne}, {QStringLiteral("table"), table}}));
    return QLatin1Char('"') + colonne + QLatin1Char('"');
}

QCoro::Task<QHash<qint64, QList<Ligne>>> RequetesCacheSqlite::prechargerParCle(std::shared_ptr<BaseSqlite> base,
                                                                                QString sql, QList<qint64> ids,
                                                                                QString cle)
{
    // Declared outside the try: if a row fails while being grouped, the groups filled so far are
    // still returned. An id without rows has no entry, so a caller must read a missing key as an
    // empty list.
    QHash<qint64, QList<Ligne>> groupes;
    if (ids.isEmpty())
        co_return groupes;
    try {
        // The ids are the only values bound, so the text must already hold its placeholders for
        // them.
        const QList<Ligne> lignes = co_await base->requete(sql, HelperWorkerSqlite::valeursIds(ids));
        for (const Ligne& ligne : lignes)
            groupes[lecture::colonneEntierRequis(ligne, cle)].append(ligne);
    } catch (const std::exception& e) {
        // A preload only enriches a read that already succeeded: the entities come back without it.
        HelperWorkerSqlite::signalerEchecIgnore(QStringLiteral("RequetesCacheSqlite"), QStringLiteral("prechargerParCle"),
                                                e);
    }
    co_return groupes;
}

QCoro::Task<> RequetesCacheSqlite::modifierChamp(std::shared_ptr<BaseSqlite> base, QString table, QStringList colonnes,
                                                 QString colonneId, qint64 id, QString colonne, QVariant valeur)
{
    const QString cible = colonneAutorisee(table, colonnes, {colonneId}, colonne);
    // In the order of the placeholders: the new value for SET, then the id for WHERE. An id that
    // has no row changes nothing.
    const QVariantList parametres{HelperWorkerSqlite::texteNonNul(valeur), id};
    co_await base->executer(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, cible, colonneId),
                            parametres);
}

Ligne RequetesCacheSqlite::ligneTraductionVide(const QStringList& colonnes, const Ligne& cles)
{
    // Starting from the keys keeps their values: a listed column that is already a key is skipped,
    // and the others are added as empty text.
    Ligne ligne = cles;
    for (const QString& colonne : colonnes) {
        if (!ligne.contient(colonne))
            ligne.inserer(colonne, QString());
    }
    return ligne;
}

QCoro::Task<> RequetesCacheSqlite::modifierChampTraduction(std::shared_ptr<BaseSqlite> base, QString table,
                                                           QStringList colonnes, Ligne cles, Ligne ligneVide,
                                                           QString colonne, QVariant valeur)
{
    // The key columns are passed as forbidden targets, since changing one would move the
    // translation to another row.
    const QString cible = colonneAutorisee(table, colonnes, cles.cles(), colonne);
    const Instruction creation = HelperWorkerSqlite::inserer(QStringLiteral("INSERT OR IGNORE"), table, ligneVide);
    QStringList conditions;
    // The new value comes first because SET precedes WHERE; the key values follow in the order of
    // the conditions. Two keys worth 4 and 1 give the new value, 4, 1. At least one key is needed,
    // as an empty WHERE is not valid SQL.
    QVariantList valeursMaj{HelperWorkerSqlite::texteNonNul(valeur)};
    for (const auto& [nom, id] : cles) {
        HelperWorkerSqlite::verifierIdentifiant(nom);
        conditions.append(nom + QStringLiteral(" = ?"));
        valeursMaj.append(id);
    }
    const QString miseAJour = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                                  .arg(table, cible, conditions.join(QStringLiteral(" AND ")));
    const std::function<QVariant(ConnexionSqlite&)> travail =
        [creation, miseAJour, valeursMaj](ConnexionSqlite& connexion) -> QVariant {
        // Creates the row if it is missing, so that the update finds one to change. An existing
        // row is left as it is, provided a uniqueness constraint covers the keys: OR IGNORE relies
        // on it.
        connexion.executer(creation.sql, creation.valeurs);
        connexion.executer(miseAJour, valeursMaj);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await base->transaction(travail);
}

QCoro::Task<> RequetesCacheSqlite::remplacerShopIds(std::shared_ptr<BaseSqlite> base, QString table,
                                                    QString colonneId, qint64 id, QList<qint64> shopIds,
                                                    Ligne colonnesSupplementaires)
{
    QList<Instruction> insertions;
    for (qint64 idShop : shopIds) {
        // One row per shop, with the same extra columns repeated on each. An empty list of shops
        // builds no insertion, and the id then ends up without any link.
        Ligne ligne{{colonneId, id}, {QStringLiteral("id_shop"), idShop}};
        for (const auto& [nom, valeur] : colonnesSupplementaires)
            ligne.inserer(nom, valeur);
        insertions.append(HelperWorkerSqlite::inserer(QStringLiteral("INSERT"), table, ligne));
    }
    const QString suppression = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, colonneId);
    const std::function<QVariant(ConnexionSqlite&)> travail =
        [suppression, id, insertions](ConnexionSqlite& connexion) -> QVariant {
        // The old links go first: deleted afterwards, the new ones would go with them, as they
        // carry the same id.
        connexion.executer(suppression, {id});
        for (const Instruction& i : insertions)
            connexion.executer(i.sql, i.valeurs);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await base->transaction(travail);
}

QCoro::Task<> RequetesCacheSqlite::remplacerTable(std::shared_ptr<BaseSqlite> base, QString table,
                                                  QStringList colonnes, QList<Ligne> lignes, Ligne defauts)
{
    // A large table (every category's shop links): built off the UI thread.
    const auto construire = [&lignes, &colonnes, &defauts, &table] {
        QList<Instruction> construites;
        construites.reserve(lignes.size());
        for (const Ligne& source : std::as_const(lignes)) {
            Ligne ligne;
            for (const QString& colonne : colonnes) {
                const QVariant valeur = source.valeur(colonne);
                // A missing or null value takes the column's default.
                ligne.inserer(colonne, valeur.isValid() && !valeur.isNull() ? valeur : defauts.valeur(colonne));
            }
            construites.append(HelperWorkerSqlite::insererOuRemplacer(table, ligne));
        }
        // The source rows are released as soon as the statements exist, rather than staying in
        // memory during the write. Nothing reads them after this point.
        lignes = QList<Ligne>();
        return construites;
    };
    QList<Instruction> insertions = co_await calculerHorsFil(construire);
    const QString suppression = QStringLiteral("DELETE FROM ") + table;
    const std::function<QVariant(ConnexionSqlite&)> travail =
        [suppression, insertions = std::move(insertions)](ConnexionSqlite& connexion) -> QVariant {
        // An empty list of rows leaves the table empty.
        connexion.executer(suppression);
        for (const Instruction& i : insertions)
            connexion.executer(i.sql, i.valeurs);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await base->transaction(travail);
}

QCoro::Task<> RequetesCacheSqlite::viderTables(std::shared_ptr<BaseSqlite> base, QStringList tables)
{
    // One transaction covers all the tables, emptied in the order given; that order matters if
    // enforced foreign keys link them.
    const std::function<QVariant(ConnexionSqlite&)> travail = [tables](ConnexionSqlite& connexion) -> QVariant {
        for (const QString& table : tables)
            connexion.executer(QStringLiteral("DELETE FROM ") + table);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await base->transaction(travail);
}
