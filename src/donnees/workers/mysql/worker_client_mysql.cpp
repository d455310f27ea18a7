/*
 * Turns shop customer rows into Client values and writes customers back, as coroutines over one
 * shared MySQL connection. Both reads start from the same SELECT, add their own condition and pass
 * the rows through one mapper; the read of a single customer then fetches its groups with a second
 * statement. Creation and deletion touch two tables, so each hands its statements to a transaction
 * as one job, while a field edit is a single UPDATE. Table names are built from the prefix checked
 * in the constructor, and values travel as bound parameters whose order must follow the markers.
 */
#include "donnees/workers/mysql/worker_client_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/hachage_mot_de_passe.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "entites/prix_special.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QByteArray>
#include <QHash>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <stdexcept>

namespace client_mysql {

// Tag given to the statement helpers and to the log messages, so that both appear under the same
// name.
const QString source = QStringLiteral("WorkerClientMysql");
// The text that stands for "no birthday" in the database: written when none is given, and read
// back as none by _parserDate.
const QString jourZero = QStringLiteral("0000-00-00");

// The fields a caller may change, by the names it may give, and their columns. Nothing else
// is written through a field name: the password hash in particular never is.
const QHash<QString, QString>& colonnesModifiables()
{
    // Built once, on the first call, and never changed afterwards. The same object is returned
    // each time, which lets modifierClientParChamp compare an iterator from one call with the end
    // taken from another.
    static const QHash<QString, QString> colonnes = [] {
        // Two entity names that differ from their columns: "nom" leads to lastname and "prenom" to
        // firstname.
        QHash<QString, QString> c{{QStringLiteral("nom"), QStringLiteral("lastname")},
                                  {QStringLiteral("prenom"), QStringLiteral("firstname")}};
        // Column names are accepted as they are and map to themselves, so "lastname" and "nom"
        // reach the same column. A name added here becomes writable at once; check whether
        // valeurColonne must convert its text.
        for (const char* nom : {"lastname", "firstname", "email", "active", "newsletter", "company", "siret", "ape",
                                "note", "id_gender", "birthday"})
            c.insert(QLatin1String(nom), QLatin1String(nom));
        return c;
    }();
    return colonnes;
}

// A new customer's key, as the shop makes one: 32 hexadecimal digits from the system's random
// source (its carts, orders and confirmation links are tied to it).
QString nouvelleCleSecurite()
{
    // Four 32-bit numbers make 16 bytes, and each byte gives two hexadecimal digits, hence the 32
    // characters.
    std::array<quint32, 4> aleas{};
    QRandomGenerator::system()->fillRange(aleas.data(), aleas.size());
    // The numbers are read as raw bytes; the machine's byte order does not matter because the
    // bytes are random anyway.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(aleas.data()), sizeof(aleas)).toHex());
}

// The value written for a field's text.
QVariant valeurColonne(const QString& colonne, const QString& valeur)
{
    // Flags are stored as 1 or 0, so the text is never written as it came: "true" gives 1, and a
    // text that does not read as a flag gives 0.
    if (colonne == QLatin1String("active") || colonne == QLatin1String("newsletter"))
        return lecture::booleenShop(valeur, false) ? 1 : 0;
    if (colonne == QLatin1String("id_gender"))
        return lecture::entier(valeur, 0);
    // An emptied birthday becomes the zero day. A birthday that is not empty falls through to the
    // last line and is written as given.
    if (colonne == QLatin1String("birthday") && valeur.isEmpty())
        return jourZero;
    return valeur;
}

} // namespace client_mysql

// The prefix is verified before it is stored because it becomes part of table names, which cannot
// be bound as parameters.
WorkerClientMysql::WorkerClientMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                     std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)), _prefixe(HelperWorkerMysql::verifierPrefixe(prefixe)), _debug(std::move(debug))
{
}

// Has no WHERE clause: callers append theirs and must use the alias c for the customer table. The
// order figures come from subqueries rather than a join, so a customer with several orders still
// gives one row.
QString WorkerClientMysql::selectionClients() const
{
    // Used twice in the text below, as %1 in both subqueries. For the total, valid orders of 120
    // at rate 1.2 and 50 at rate 0 give 100 + 50 = 150, the zero rate counting as 1. A customer
    // without valid orders would sum to NULL, which COALESCE turns into 0.
    const QString commandes = HelperWorkerMysql::table(_prefixe, QStringLiteral("orders"));
    // The password hash is not read: nothing here needs it, and it would reach the local cache.
    // The amount spent is the shop's own figure: valid orders, each at its currency's rate.
    return QStringLiteral(
               "SELECT c.id_customer, c.id_shop_group, c.id_shop, c.id_gender, c.id_default_group, c.id_lang, "
               "c.id_risk, c.company, c.siret, c.ape, c.lastname, c.firstname, c.email, c.birthday, c.newsletter, "
               "c.active, c.is_guest, c.deleted, c.date_add, c.date_upd, c.note, "
               "(SELECT COUNT(DISTINCT o.id_order) FROM %1 o WHERE o.id_customer = c.id_customer) AS nb_commandes, "
               "(SELECT COALESCE(SUM(o2.total_paid_tax_incl / IF(o2.conversion_rate > 0, o2.conversion_rate, 1)), 0) "
               "FROM %1 o2 WHERE o2.id_customer = c.id_customer AND o2.valid = 1) AS total_depense FROM %2 c")
        .arg(commandes, HelperWorkerMysql::table(_prefixe, QStringLiteral("customer")));
}

QCoro::Task<QList<Client>> WorkerClientMysql::recupererClientsBDD()
{
    // The groups are not read here, since that would cost one more statement per customer.
    const QString requete = selectionClients() + QStringLiteral(" WHERE c.deleted = 0 ORDER BY c.lastname ASC, c.firstname ASC");
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, requete, _debug, client_mysql::source);
    QList<Client> clients;
    clients.reserve(resultat.taille());
    // One row that cannot be mapped throws out of the loop, so the caller gets the whole list or
    // an error, never a part of it.
    for (const LigneResultat ligne : resultat)
        clients.append(_mapperVersClient(ligne.versMap()));
    co_return clients;
}

QCoro::Task<std::optional<Client>> WorkerClientMysql::recupererClientParIdBDD(qint64 idClient)
{
    // A customer marked deleted is treated like an unknown id: both give an empty result.
    const QString requete = selectionClients() + QStringLiteral(" WHERE c.id_customer = ? AND c.deleted = 0");
    const QVariantList parametres{idClient};
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, requete, _debug, client_mysql::source, parametres);
    if (resultat.estVide())
        co_return std::nullopt;
    Client client = _mapperVersClient(resultat.premiere().versMap());
    // A separate statement, run after the customer was found. Its own failure yields an empty
    // list, so it does not lose the customer already read.
    client.groupIds = co_await _obtenirGroupesClient(idClient);
    co_return client;
}

QCoro::Task<qint64> WorkerClientMysql::ajouterClient(bool active, std::optional<DateHeure> dateNaissance,
                                                     QString email, qint64 idGender, qint64 idShop, bool newsletter,
                                                     QString nom, QString motDePasse, QString prenom, qint64 idGroupe)
{
    // The hashing is inside the try as well, so its failure is logged in the same way as a
    // database failure.
    try {
        // Hashed off the UI thread; the typed password goes with the computation and is not
        // kept here.
        QFuture<std::optional<QString>> calcul =
            QtConcurrent::run([texte = std::move(motDePasse)] { return hachage_mot_de_passe::bcrypt(texte); });
        // The coroutine waits here without blocking its thread. Nothing has been sent to the
        // database yet, so a missing hash ends the creation with no row to undo.
        const std::optional<QString> hache = co_await calcul;
        if (!hache)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.hachage_mot_de_passe")));
        // Shop group 1 and the zeros for is_guest and deleted are fixed in the text; the 14
        // markers take the list of parameters below, in column order.
        const QString insertion =
            QStringLiteral("INSERT INTO %1 (id_shop_group, id_shop, id_gender, id_default_group, id_lang, firstname, "
                           "lastname, email, passwd, secure_key, birthday, newsletter, active, is_guest, deleted, "
                           "date_add, date_upd) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)")
                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("customer")));
        const QString groupe = QStringLiteral("INSERT INTO %1 (id_customer, id_group) VALUES (?, ?)")
                                   .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("customer_group")));
        // Keeps the part before the "T": "1990-05-17T00:00:00" becomes "1990-05-17". Without a
        // birthday the zero day is written.
        const QString anniversaire =
            dateNaissance ? dateNaissance->versIso8601().section(QLatin1Char('T'), 0, 0) : client_mysql::jourZero;
        // The shop's local time, as its own code writes its dates.
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // Same order as the columns of the INSERT: firstname comes before lastname there, although
        // this method receives nom first. The single 1 is the language, and one reading of the
        // clock serves both dates, so they are equal on a new customer.
        const QVariantList parametres{idShop,
                                      idGender,
                                      idGroupe,
                                      1,
                                      prenom,
                                      nom,
                                      email,
                                      HelperWorkerMysql::secret(*hache),
                                      HelperWorkerMysql::secret(client_mysql::nouvelleCleSecurite()),
                                      anniversaire,
                                      newsletter ? 1 : 0,
                                      active ? 1 : 0,
                                      maintenant,
                                      maintenant};
        // One job: a customer is never left without the group its prices and access come from.
        std::function<qint64(TransactionMysql&)> travail = [insertion, groupe, parametres, idGroupe](TransactionMysql& t) {
            // The new id must be taken from this INSERT before the next statement, which needs it
            // for the group row. The job holds copies of its texts and values and does not refer
            // to this coroutine's locals.
            const qint64 id = t.executerRequeteAvecLogs(insertion, parametres).dernierIdInsere();
            t.executerRequeteAvecLogs(groupe, {id, idGroupe});
            return id;
        };
        const qint64 id = co_await HelperWorkerMysql::transaction(_connexion, _debug, client_mysql::source, travail);
        co_return id;
    } catch (const std::exception& e) {
        // Logged here, then thrown again unchanged, so the caller still sees the original type of
        // the exception.
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_ajout_client"), {{QStringLiteral("details"), texteErreur(e)}}),
                       client_mysql::source);
        throw;
    }
}

QCoro::Task<> WorkerClientMysql::modifierClientParChamp(qint64 idClient, QString champ, QString valeur)
{
    // The name is looked up first, because the column goes into the statement's text and only
    // names from the table may get there.
    const auto trouvee = client_mysql::colonnesModifiables().constFind(champ);
    if (trouvee == client_mysql::colonnesModifiables().constEnd())
        throw std::invalid_argument(QStringLiteral("Champ client non modifiable : %1").arg(champ).toStdString());
    const QString& colonne = trouvee.value();
    // The column is quoted as an identifier since a marker can stand for a value only. With "nom"
    // the statement sets lastname.
    const QString requete = QStringLiteral("UPDATE %1 SET %2 = ?, date_upd = ? WHERE id_customer = ?")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("customer")),
                                     HelperWorkerMysql::identifiant(colonne));
    // Follows the markers: new value, modification date, then the id of the WHERE clause. The
    // value is converted by column, not by the name the caller used.
    const QVariantList parametres{client_mysql::valeurColonne(colonne, valeur), _connexion->horlogeBoutique().maintenant(),
                                  idClient};
    co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, requete, _debug, client_mysql::source, parametres);
}

QCoro::Task<> WorkerClientMysql::supprimerClients(QList<qint64> ids)
{
    // Must come before the statements are built: "IN ()" with nothing inside is a syntax error in
    // MySQL.
    if (ids.isEmpty())
        co_return;
    // One marker per id, shared by both statements, so the ids bound to each must match this
    // count.
    const QString marqueurs = HelperWorkerSqlite::marqueurs(ids.size());
    const QString marquage = QStringLiteral("UPDATE %1 SET deleted = 1, date_upd = ? WHERE id_customer IN (%2)")
                                 .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("customer")), marqueurs);
    const QString deliaison = QStringLiteral("DELETE FROM %1 WHERE id_customer IN (%2)")
                                  .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("customer_group")), marqueurs);
    const QVariantList valeurs = HelperWorkerSqlite::valeursIds(ids);
    // The date goes in front because its marker precedes the IN list. For ids 4 and 9 the UPDATE
    // receives the date, 4, 9, and the DELETE receives 4, 9.
    const QVariantList valeursMarquage = QVariantList{_connexion->horlogeBoutique().maintenant()} + valeurs;
    // One job: a customer is never left marked deleted with its group links, nor the reverse.
    std::function<void(TransactionMysql&)> travail = [marquage, deliaison, valeurs, valeursMarquage](TransactionMysql& t) {
        // Once this is committed, both reads above leave these customers out through their
        // condition on deleted.
        t.executerRequeteAvecLogs(marquage, valeursMarquage);
        t.executerRequeteAvecLogs(deliaison, valeurs);
    };
    try {
        co_await HelperWorkerMysql::transaction(_connexion, _debug, client_mysql::source, travail);
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_suppression_client"),
                                {{QStringLiteral("details"), texteErreur(e)}}),
                       client_mysql::source);
        throw;
    }
    // Reached only after the transaction has succeeded, so no success is announced for work that
    // failed. One message is written per id given.
    for (const qint64 id : std::as_const(ids)) {
        _debug->succes(traduire(QStringLiteral("messages_workers.entite_supprimee_succes"),
                                {{QStringLiteral("entite"), QStringLiteral("Client (ID: %1)").arg(id)}}),
                       client_mysql::source);
    }
}

// Works on the column names of selectionClients; a column renamed there must be renamed here too.
// The group ids are not set here.
Client WorkerClientMysql::_mapperVersClient(const Ligne& ligne)
{
    using namespace lecture;
    try {
        Client c;
        // The one column without a fallback: a customer without an id could not be edited or
        // deleted later.
        c.idClient = colonneEntierRequis(ligne, QStringLiteral("id_customer"));
        c.idShopGroup = colonneEntier(ligne, QStringLiteral("id_shop_group"), 1);
        c.idShop = colonneEntier(ligne, QStringLiteral("id_shop"), 1);
        c.idDefaultGroup = colonneEntier(ligne, QStringLiteral("id_default_group"), 1);
        c.idLang = colonneEntier(ligne, QStringLiteral("id_lang"), 1);
        c.idGender = colonneEntier(ligne, QStringLiteral("id_gender"), 0);
        c.idRisk = colonneEntier(ligne, QStringLiteral("id_risk"), 0);
        // These three stay optional, so a missing value can be told apart from an empty text.
        c.company = colonneTexteOptionnel(ligne, QStringLiteral("company"));
        c.siret = colonneTexteOptionnel(ligne, QStringLiteral("siret"));
        c.ape = colonneTexteOptionnel(ligne, QStringLiteral("ape"));
        c.nom = colonneTexte(ligne, QStringLiteral("lastname"));
        c.prenom = colonneTexte(ligne, QStringLiteral("firstname"));
        c.email = colonneTexte(ligne, QStringLiteral("email"));
        c.dateNaissance = _parserDate(ligne.valeur(QStringLiteral("birthday")));
        // Only 1 counts as set; a missing flag reads as 0 and so as false.
        c.newsletter = colonneEntier(ligne, QStringLiteral("newsletter"), 0) == 1;
        c.isGuest = colonneEntier(ligne, QStringLiteral("is_guest"), 0) == 1;
        c.deleted = colonneEntier(ligne, QStringLiteral("deleted"), 0) == 1;
        // The default differs from the other flags: a missing value counts as an active customer.
        c.active = colonneEntier(ligne, QStringLiteral("active"), 1) == 1;
        c.dateCreation = colonneDateOuMaintenant(ligne, QStringLiteral("date_add"));
        c.dateModification = colonneDate(ligne, QStringLiteral("date_upd"));
        c.note = HelperWorkerMysql::convertirBlobVersString(ligne.valeur(QStringLiteral("note")));
        c.nombreCommandes = colonneEntier(ligne, QStringLiteral("nb_commandes"), 0);
        c.totalDepense = HelperWorkerMysql::convertirVersDouble(ligne.valeur(QStringLiteral("total_depense"))).value_or(0.0);
        // Opt-in, public prices, outstanding amount and payment days keep the entity's
        // defaults; the password hash, tokens, newsletter registration and website are not read.
        return c;
    } catch (const std::exception& e) {
        // Conversion errors are rewrapped with a translated message and are not logged at this
        // point.
        throw ErreurSimple(
            traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"), {{QStringLiteral("details"), texteErreur(e)}}));
    }
}

// Accepts a typed date or a text, and gives nothing for other kinds of value, null included.
std::optional<DateHeure> WorkerClientMysql::_parserDate(const QVariant& valeur)
{
    if (valeur.typeId() == qMetaTypeId<DateHeure>()) {
        const DateHeure date = valeur.value<DateHeure>();
        // A zero date may also arrive already typed, so the comparison with the text further down
        // is not enough.
        if (PrixSpecial::estDateZero(date))
            return std::nullopt;
        return date;
    }
    if (valeur.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString texte = valeur.toString();
    // Tested before parsing, so that the zero day counts as absent and is not handed to the date
    // reader.
    if (texte.isEmpty() || texte == client_mysql::jourZero)
        return std::nullopt;
    return DateHeure::lire(texte);
}

QCoro::Task<QList<qint64>> WorkerClientMysql::_obtenirGroupesClient(qint64 idClient)
{
    const QString requete = QStringLiteral("SELECT id_group FROM %1 WHERE id_customer = ? ORDER BY id_group ASC")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("customer_group")));
    const QVariantList parametres{idClient};
    // Covers the statement and the conversion of its rows; after an error midway, the groups
    // already collected are dropped.
    try {
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, requete, _debug, client_mysql::source, parametres);
        QList<qint64> groupes;
        // Read by position, which holds because id_group is the only column selected.
        for (const LigneResultat ligne : resultat)
            groupes.append(lecture::entier(ligne.valeur(0)));
        co_return groupes;
    } catch (const std::exception&) {
        // The customer is still shown, without its groups.
        co_return QList<qint64>();
    }
}
