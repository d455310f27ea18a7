/*
 * Caches specific prices, along with one marker per product that tells "fetched, and there are
 * none" from "never fetched". Failures are handled in three ways: price and id reads log an error
 * and answer empty, price writes and the full clearing log and rethrow, and the marker methods
 * only report a warning. A caller fetching a product's prices should therefore consult the marker,
 * since an empty list alone proves nothing.
 */
#include "donnees/workers/sqlite/worker_prix_speciaux_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourcePrixSpeciaux = QStringLiteral("WorkerPrixSpecialSqlite");
// Appended to a query that already has a WHERE condition, hence the leading space and AND. The
// parentheses matter: AND binds tighter than OR, so without them the rows of shop 0 would match
// whatever the product or the earlier condition. It adds one placeholder, so the shop id must be
// appended to the parameters with it.
const QString conditionShop = QStringLiteral(" AND (id_shop = ? OR id_shop = 0)");

} // namespace

// Without a debug service the message is dropped, but the callers still answer empty or rethrow as
// usual. It has to stay an ordinary function: C++ does not allow `co_await` inside a catch
// handler, which is where it is called.
void WorkerPrixSpeciauxSqlite::journaliserErreur(const QString& message) const
{
    if (_debug)
        _debug->erreur(message, sourcePrixSpeciaux);
}

QCoro::Task<QList<PrixSpecial>> WorkerPrixSpeciauxSqlite::lirePrixSpeciauxProduit(qint64 idProduit,
                                                                                  std::optional<qint64> idShop)
{
    try {
        // Parameters are bound by position, so they are added in the order of the placeholders.
        // For product 12 and shop 3 the list is 12, 3 and the rows are those of product 12 for
        // shop 3 or shop 0; without a shop it is just 12.
        QVariantList parametres{idProduit};
        QString sql = QStringLiteral("SELECT * FROM ps_specific_price WHERE id_product = ?");
        if (idShop) {
            sql += conditionShop;
            parametres.append(*idShop);
        }
        // `to` is an SQL keyword, so the column name needs its double quotes.
        sql += QStringLiteral(" ORDER BY \"to\" DESC");
        const auto lignes = co_await _base->requete(sql, parametres);
        QList<PrixSpecial> prix;
        prix.reserve(lignes.size());
        for (const Ligne& ligne : lignes)
            prix.append(PrixSpecial::depuisMap(ligne));
        co_return prix;
    } catch (const std::exception& e) {
        journaliserErreur(traduire(QStringLiteral("workers.erreur_lecture_prix_speciaux_produit_sqlite"),
                                   {{QStringLiteral("id"), idProduit}, {QStringLiteral("erreur"), texteErreur(e)}}));
        co_return QList<PrixSpecial>();
    }
}

// Shared by the two id lookups, which differ in column, condition and error key. A failure yields
// an empty set, which the caller cannot tell from "no prices".
QCoro::Task<QSet<qint64>> WorkerPrixSpeciauxSqlite::lireIds(QString colonne, QString condition,
                                                           std::optional<qint64> idShop, QString cleErreur)
{
    try {
        QVariantList parametres;
        // `colonne` and `condition` become part of the SQL text and are not bound, so they must
        // remain fixed strings written in this class, as both callers do, and never carry outside
        // values. Only the shop id is a parameter.
        QString sql = QStringLiteral("SELECT DISTINCT %1 FROM ps_specific_price WHERE %2").arg(colonne, condition);
        if (idShop) {
            sql += conditionShop;
            parametres.append(*idShop);
        }
        const auto lignes = co_await _base->requete(sql, parametres);
        QSet<qint64> ids;
        // The value is looked up under the same name that was selected, so `colonne` has to be a
        // bare column name, without alias or expression.
        for (const Ligne& ligne : lignes)
            ids.insert(ligne.valeur(colonne).toLongLong());
        co_return ids;
    } catch (const std::exception& e) {
        journaliserErreur(traduire(cleErreur, {{QStringLiteral("erreur"), texteErreur(e)}}));
        co_return QSet<qint64>();
    }
}

QCoro::Task<QSet<qint64>> WorkerPrixSpeciauxSqlite::lireIdsProduitsAvecPrixSpeciaux(std::optional<qint64> idShop)
{
    // Attribute 0 marks a price set on the product itself. A product with prices only on its
    // combinations is absent from this set; those combinations are found by the next method.
    co_return co_await lireIds(QStringLiteral("id_product"), QStringLiteral("id_product_attribute = 0"), idShop,
                               QStringLiteral("workers.erreur_lecture_ids_produits_prix_speciaux_sqlite"));
}

QCoro::Task<QSet<qint64>> WorkerPrixSpeciauxSqlite::lireIdsDeclinaisonsAvecPrixSpeciaux(std::optional<qint64> idShop)
{
    co_return co_await lireIds(QStringLiteral("id_product_attribute"), QStringLiteral("id_product_attribute > 0"), idShop,
                               QStringLiteral("workers.erreur_lecture_ids_declinaisons_prix_speciaux_sqlite"));
}

QCoro::Task<bool> WorkerPrixSpeciauxSqlite::estProduitSynchronise(qint64 idProduit)
{
    try {
        const QVariantList parametres{idProduit};
        // Only the presence of the row counts. The stored timestamp and mode are not examined, so
        // a marker does not expire by age here.
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT * FROM ps_specific_price_sync_status WHERE id_product = ? LIMIT 1"), parametres);
        co_return !lignes.isEmpty();
    } catch (const std::exception& e) {
        // Unknown means not loaded: the prices are fetched again.
        HelperWorkerSqlite::signalerEchecIgnore(sourcePrixSpeciaux, QStringLiteral("estProduitSynchronise"), e, _debug);
    }
    co_return false;
}

// To be called once the product's prices are stored: a marker set earlier would make a product
// whose save then failed read as loaded. It is also needed when the shop returned no price, as
// nothing else records that the question was asked.
QCoro::Task<> WorkerPrixSpeciauxSqlite::marquerProduitSynchronise(qint64 idProduit)
{
    try {
        const QVariantList parametres{idProduit, qint64(DateHeure::maintenantUtc().millisecondesDepuisEpoque()),
                                      QStringLiteral("api")};
        co_await _base->executer(QStringLiteral("INSERT OR REPLACE INTO ps_specific_price_sync_status "
                                                "(id_product, last_sync_timestamp, sync_mode) VALUES (?, ?, ?)"),
                                 parametres);
    } catch (const std::exception& e) {
        // Without its marker the product's prices are simply fetched again next time.
        HelperWorkerSqlite::signalerEchecIgnore(sourcePrixSpeciaux, QStringLiteral("marquerProduitSynchronise"), e, _debug);
    }
}

QCoro::Task<> WorkerPrixSpeciauxSqlite::sauvegarderPrixSpecial(PrixSpecial prix)
{
    try {
        const Instruction insertion = HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_specific_price"), prix.versMap());
        co_await _base->executer(insertion.sql, insertion.valeurs);
    } catch (const std::exception& e) {
        journaliserErreur(traduire(QStringLiteral("workers.erreur_sauvegarde_prix_special_sqlite"),
                                   {{QStringLiteral("id"), prix.idSpecificPrice}, {QStringLiteral("erreur"), texteErreur(e)}}));
        // Rethrows the original exception with its own type, so the caller learns that the price
        // was not stored. The log entry is an addition, not a replacement for handling the
        // failure.
        throw;
    }
}

QCoro::Task<> WorkerPrixSpeciauxSqlite::sauvegarderPrixSpeciaux(QList<PrixSpecial> prix)
{
    if (prix.isEmpty())
        co_return;
    try {
        // All prices go in one batch, so a failure is logged once, with the number of prices in
        // the list and not the id of the one that failed.
        QList<Instruction> lot;
        lot.reserve(prix.size());
        for (const PrixSpecial& p : prix)
            lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_specific_price"), p.versMap()));
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        journaliserErreur(traduire(QStringLiteral("workers.erreur_sauvegarde_batch_prix_speciaux_sqlite"),
                                   {{QStringLiteral("nombre"), prix.size()}, {QStringLiteral("erreur"), texteErreur(e)}}));
        throw;
    }
}

QCoro::Task<> WorkerPrixSpeciauxSqlite::supprimerPrixSpecial(qint64 idSpecificPrice)
{
    try {
        const QVariantList parametres{idSpecificPrice};
        co_await _base->executer(QStringLiteral("DELETE FROM ps_specific_price WHERE id_specific_price = ?"), parametres);
    } catch (const std::exception& e) {
        journaliserErreur(traduire(QStringLiteral("workers.erreur_suppression_prix_special_mysql"),
                                   {{QStringLiteral("id"), idSpecificPrice}, {QStringLiteral("erreur"), texteErreur(e)}}));
        throw;
    }
}

QCoro::Task<> WorkerPrixSpeciauxSqlite::viderTout()
{
    // One transaction: a marker left without its prices would make the product read as
    // loaded with no price, and its prices would never be fetched again.
    try {
        const QList<Instruction> lot{{QStringLiteral("DELETE FROM ps_specific_price"), {}},
                                     {QStringLiteral("DELETE FROM ps_specific_price_sync_status"), {}}};
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        journaliserErreur(traduire(QStringLiteral("workers.erreur_vidage_table_prix_speciaux"),
                                   {{QStringLiteral("erreur"), texteErreur(e)}}));
        throw;
    }
}
