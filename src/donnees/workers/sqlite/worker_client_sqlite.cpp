/*
 * Keeps a cached copy of customers and their group links, and reads them back with order figures
 * computed in the query. A list read takes two steps: the customer rows come first, then one query
 * fetches the group links for those ids and the two are joined in memory. Writes build one batch
 * of statements, and a full synchronisation saves before it deletes what is no longer in the set.
 * Failures of the group reads and of the count are logged and replaced by an empty result or 0,
 * while the other reads and the writes let the error reach the caller.
 */
#include "donnees/workers/sqlite/worker_client_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "donnees/workers/commun/masquage_secrets.h"
#include "donnees/workers/sqlite/requetes_cache_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <functional>

namespace {

using H = HelperWorkerSqlite;
using R = RequetesCacheSqlite;

const QString sourceClient = QStringLiteral("WorkerClientSqlite");

// A customer row with its number of orders and amount spent, computed from the cached orders.
// As the shop's own statistics: the spent amount counts valid orders only, each brought to the
// shop's default currency by the rate its currency had then.
QString selectionClients()
{
    // The count takes in orders that are not valid, the sum does not. An order of 120 at rate 1.2
    // adds 100; a rate of 0 or NULL falls to the ELSE branch, so the amount is taken as it stands
    // and nothing is divided by zero. SUM over no rows is NULL, hence the COALESCE to 0 for a
    // customer without valid orders.
    return QStringLiteral("SELECT c.*, "
                          "(SELECT COUNT(*) FROM ps_orders o WHERE o.id_customer = c.id_customer) as nb_commandes, "
                          "(SELECT COALESCE(SUM(o.total_paid_tax_incl / CASE WHEN o.conversion_rate > 0 "
                          "THEN o.conversion_rate ELSE 1 END), 0) FROM ps_orders o "
                          "WHERE o.id_customer = c.id_customer AND o.valid = 1) as total_depense "
                          "FROM ps_customer c");
}

// The names modifierChampClient passes to colonneAutorisee. A column name cannot be bound like a
// value and has to go into the SQL text, so it is matched against this list first.
const QStringList colonnesClient{
    QStringLiteral("id_customer"), QStringLiteral("id_shop_group"), QStringLiteral("id_shop"),
    QStringLiteral("id_gender"), QStringLiteral("id_default_group"), QStringLiteral("id_lang"),
    QStringLiteral("id_risk"), QStringLiteral("company"), QStringLiteral("siret"), QStringLiteral("ape"),
    QStringLiteral("firstname"), QStringLiteral("lastname"), QStringLiteral("email"), QStringLiteral("passwd"),
    QStringLiteral("birthday"), QStringLiteral("newsletter"), QStringLiteral("ip_registration_newsletter"),
    QStringLiteral("newsletter_date_add"), QStringLiteral("optin"), QStringLiteral("website"),
    QStringLiteral("outstanding_allow_amount"), QStringLiteral("show_public_prices"),
    QStringLiteral("max_payment_days"), QStringLiteral("secure_key"), QStringLiteral("note"),
    QStringLiteral("active"), QStringLiteral("is_guest"), QStringLiteral("deleted"), QStringLiteral("date_add"),
    QStringLiteral("date_upd"), QStringLiteral("reset_password_token"), QStringLiteral("reset_password_validity")};

// Columns whose new value modifierChampClient turns into an integer before storing it; the names
// must be spelled as in colonnesClient.
const QStringList colonnesDrapeaux{QStringLiteral("active"), QStringLiteral("newsletter"), QStringLiteral("optin"),
                                   QStringLiteral("is_guest"), QStringLiteral("deleted")};

// Gathers the values that must not appear in an error text: password, secure key and reset token
// of the given customers, leaving out those that are absent. It is called once a save has failed,
// so a normal save does not pay for it.
QStringList secrets(const QList<Client>& clients)
{
    QStringList resultat;
    for (const Client& c : clients) {
        for (const auto& secret : {c.passwd, c.secureKey, c.resetPasswordToken}) {
            if (secret)
                resultat.append(*secret);
        }
    }
    return resultat;
}

} // namespace

WorkerClientSqlite::WorkerClientSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
    : _base(std::move(base)), _debug(std::move(debug))
{
}

QString WorkerClientSqlite::instructionClients(std::optional<qint64> idShop)
{
    // The shop id is an integer written by us.
    QString sql = selectionClients() + QStringLiteral(" WHERE c.deleted = 0");
    // A missing id is what removes the filter. An id of 0 is still an id and gives "c.id_shop =
    // 0", not the whole list.
    if (idShop)
        sql += QStringLiteral(" AND c.id_shop = ") + QString::number(*idShop);
    return sql + QStringLiteral(" ORDER BY c.lastname ASC, c.firstname ASC");
}

QString WorkerClientSqlite::instructionGroupesClients(qsizetype nombreClients)
{
    // The order by customer keeps the rows of one customer together, which
    // prechargerGroupesClients uses to save look-ups; the order by group gives the same list order
    // as lireGroupesClient. The count given here must equal the number of ids bound.
    return QStringLiteral("SELECT id_customer, id_group FROM ps_customer_group WHERE id_customer IN (%1) "
                          "ORDER BY id_customer, id_group")
        .arg(H::marqueurs(nombreClients));
}

// An error in the customer query reaches the caller, whereas a failed group query still leaves the
// customers readable.
QCoro::Task<QList<Client>> WorkerClientSqlite::lireClients(std::optional<qint64> idShop)
{
    const std::function<Client(const VueLigne&)> construire = [](const VueLigne& ligne) { return Client::depuisMap(ligne); };
    QList<Client> clients = co_await LignesIndexees::lireEntites<Client>(_base, instructionClients(idShop), {}, construire);
    QList<qint64> ids;
    ids.reserve(clients.size());
    for (const Client& client : clients)
        ids.append(client.idClient);
    const auto groupes = co_await prechargerGroupesClients(ids);
    // A customer with no entry in the hash gets an empty list from value().
    for (Client& client : clients)
        client.groupIds = groupes.value(client.idClient);
    co_return clients;
}

// Fetches the links of many customers in one query instead of one query per customer. The hash is
// shared because the row callback is copied into a std::function: the copies must fill the same
// hash that is returned. Should the read fail after some rows, the links gathered so far are
// returned.
QCoro::Task<QHash<qint64, QList<qint64>>> WorkerClientSqlite::prechargerGroupesClients(QList<qint64> idsClients)
{
    if (idsClients.isEmpty())
        co_return QHash<qint64, QList<qint64>>();
    // Filled on the database thread, row by row, while this coroutine waits.
    auto groupes = std::make_shared<QHash<qint64, QList<qint64>>>();
    groupes->reserve(idsClients.size());
    // The rows come customer by customer: one look-up per customer. The list stays in place
    // until the next insertion, which only a new customer makes.
    QList<qint64>* liste = nullptr;
    // The starting 0 has no meaning: the null list pointer is tested first, so the first row makes
    // a look-up whatever its customer id.
    qint64 clientDeLaListe = 0;
    // Mutable, as the current list and its customer id are carried from one row to the next. Rows
    // (7,1), (7,3), (9,1) make two look-ups, at the first and third row, and give 7 → 1, 3 and 9 →
    // 1.
    const std::function<void(const LigneCourante&)> ligne = [groupes, liste,
                                                             clientDeLaListe](const LigneCourante& l) mutable {
        const auto idClient = l.entier(0);
        const auto idGroupe = l.entier(1);
        // A row lacking either id is skipped and leaves the current list as it was.
        if (!idClient || !idGroupe)
            return;
        if (!liste || clientDeLaListe != *idClient) {
            liste = &(*groupes)[*idClient];
            clientDeLaListe = *idClient;
        }
        liste->append(*idGroupe);
    };
    try {
        co_await LignesIndexees::parcourirSur(_base, instructionGroupesClients(idsClients.size()),
                                              H::valeursIds(idsClients), ligne);
    } catch (const std::exception& e) {
        // The customers are still worth showing without their groups.
        H::signalerEchecIgnore(sourceClient, QStringLiteral("prechargerGroupesClients"), e, _debug);
    }
    co_return std::move(*groupes);
}

// Nothing is returned when no row has this id; a failed customer query is passed on instead, so
// the caller can tell the two apart.
QCoro::Task<std::optional<Client>> WorkerClientSqlite::lireClientParId(qint64 idClient)
{
    const QVariantList parametres{idClient};
    const auto lignes =
        co_await _base->requete(selectionClients() + QStringLiteral(" WHERE c.id_customer = ?"), parametres);
    if (lignes.isEmpty())
        co_return std::nullopt;
    Client client = Client::depuisMap(lignes.first());
    client.groupIds = co_await lireGroupesClient(idClient);
    co_return client;
}

QCoro::Task<QList<qint64>> WorkerClientSqlite::lireGroupesClient(qint64 idClient)
{
    QList<qint64> groupes;
    const QVariantList parametres{idClient};
    try {
        // The rows are converted inside the try as well, so a group id that cannot be read ends
        // like a failed query.
        const auto lignes = co_await _base->requete(
            QStringLiteral("SELECT id_group FROM ps_customer_group WHERE id_customer = ? ORDER BY id_group ASC"),
            parametres);
        for (const Ligne& ligne : lignes)
            groupes.append(lecture::colonneEntierRequis(ligne, QStringLiteral("id_group")));
    } catch (const std::exception& e) {
        H::signalerEchecIgnore(sourceClient, QStringLiteral("lireGroupesClient"), e, _debug);
        // Drops the groups already appended: here a failure gives no groups, not part of them.
        co_return QList<qint64>{};
    }
    co_return groupes;
}

// An empty table and a failed query both give 0; the log is what tells them apart.
QCoro::Task<qint64> WorkerClientSqlite::compterClients()
{
    try {
        co_return co_await H::compter(_base, QStringLiteral("SELECT COUNT(*) as count FROM ps_customer WHERE deleted = 0"));
    } catch (const std::exception& e) {
        H::signalerEchecIgnore(sourceClient, QStringLiteral("compterClients"), e, _debug);
    }
    co_return 0;
}

QCoro::Task<> WorkerClientSqlite::sauvegarderClients(QList<Client> clients)
{
    QList<Instruction> lot;
    for (const Client& c : clients) {
        lot.append(H::insererOuRemplacer(QStringLiteral("ps_customer"), c.versMap()));
        // The groups travel with the customer; a customer fetched without them keeps the
        // links already cached.
        if (c.groupIds.isEmpty())
            continue;
        // Must come before the inserts of this customer. With groups 1 and 3 cached and 3 and 4
        // carried, both old links go and 3 and 4 are written; without the delete, group 1 would
        // stay.
        lot.append({QStringLiteral("DELETE FROM ps_customer_group WHERE id_customer = ?"), {c.idClient}});
        for (qint64 idGroupe : c.groupIds) {
            lot.append(H::insererOuRemplacer(QStringLiteral("ps_customer_group"),
                                             {{QStringLiteral("id_customer"), c.idClient},
                                              {QStringLiteral("id_group"), idGroupe}}));
        }
    }
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        // One list of secrets serves both the logged text and the error handed on to the caller.
        const QStringList aMasquer = secrets(clients);
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_sauvegarde"),
                                {{QStringLiteral("details"),
                                  QStringLiteral("clients: ") + MasquageSecrets::masquer(texteErreur(e), aMasquer)}}),
                       sourceClient);
        MasquageSecrets::relancer(e, aMasquer);
    }
}

QCoro::Task<> WorkerClientSqlite::synchroniserClients(QList<Client> clients)
{
    // Saving comes first: if it throws, nothing is deleted. The list must be the full set, since a
    // customer left out of it is taken as gone from the shop.
    co_await sauvegarderClients(clients);
    QList<qint64> ids;
    for (const Client& c : clients)
        ids.append(c.idClient);
    const QStringList associees{QStringLiteral("ps_customer_group")};
    co_await H::supprimerEntitesObsoletes(_base, QStringLiteral("ps_customer"), QStringLiteral("id_customer"), ids,
                                          associees);
}

QCoro::Task<> WorkerClientSqlite::modifierChampClient(qint64 idClient, QString colonne, QVariant valeur)
{
    const QString cible =
        R::colonneAutorisee(QStringLiteral("ps_customer"), colonnesClient, {QStringLiteral("id_customer")}, colonne);
    // A flag given as true is stored as 1, so that conditions such as "deleted = 0" keep comparing
    // integers.
    const QVariant stockee = colonnesDrapeaux.contains(colonne) ? QVariant(H::convertirBoolVersInt(valeur)) : valeur;
    // Same order as the "?" of the statement: value, date, id. An id not in the cache matches no
    // row and raises no error.
    const QVariantList parametres{H::texteNonNul(stockee), DateHeure::maintenant().versIso8601(), idClient};
    co_await _base->executer(
        QStringLiteral("UPDATE ps_customer SET %1 = ?, date_upd = ? WHERE id_customer = ?").arg(cible), parametres);
}

QCoro::Task<> WorkerClientSqlite::supprimerClients(QList<qint64> idsClients)
{
    if (idsClients.isEmpty())
        co_return;
    const QString liste = H::marqueurs(idsClients.size());
    const QVariantList valeurs = H::valeursIds(idsClients);
    // Both statements share one marker list and one value list, so they cover the same customers.
    // The transaction keeps links and customers in step: a failure of the second statement also
    // undoes the first.
    const std::function<QVariant(ConnexionSqlite&)> travail = [liste, valeurs](ConnexionSqlite& cx) -> QVariant {
        cx.executer(QStringLiteral("DELETE FROM ps_customer_group WHERE id_customer IN (%1)").arg(liste), valeurs);
        cx.executer(QStringLiteral("DELETE FROM ps_customer WHERE id_customer IN (%1)").arg(liste), valeurs);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(travail);
}

QCoro::Task<> WorkerClientSqlite::viderTout()
{
    // Links are listed before the customers they refer to, as in supprimerClients.
    const QStringList tables{QStringLiteral("ps_customer_group"), QStringLiteral("ps_customer")};
    co_await R::viderTables(_base, tables);
}
