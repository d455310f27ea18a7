/*
 * Keeps a cached copy of orders, their lines and their states, and puts them back together when
 * read. Lists go through lireListe, which reads the orders, loads the states of one language in a
 * single query and matches them in memory; reading one order fetches its lines and its state with
 * separate queries. Saves are sent as one batch, and their failures are logged and then passed on.
 * A full synchronisation saves before it deletes, and a change of state updates the order and adds
 * a history row in one transaction.
 */
#include "donnees/workers/sqlite/worker_commande_sqlite.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "donnees/workers/commun/masquage_secrets.h"
#include "donnees/workers/sqlite/requetes_cache_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QColor>
#include <functional>

namespace {

using H = HelperWorkerSqlite;
using R = RequetesCacheSqlite;

const QString sourceCommande = QStringLiteral("WorkerCommandeSqlite");

// The cached customer's current name when there is one, else the name stored with the order.
// It comes after `o.*`'s own customer_name, and a row's reader takes the later of two columns of
// one name: one text decoded per order.
const QString selectionCommandes = QStringLiteral(
    "SELECT o.*, "
    "COALESCE((SELECT c.firstname || ' ' || c.lastname FROM ps_customer c WHERE c.id_customer = o.id_customer), "
    "o.customer_name) as customer_name "
    "FROM ps_orders o");

// The language test sits in the join and not in a WHERE: a state without a text in that language
// still gives a row, with NULL name and template. The language is the first "?", so callers that
// append a condition must bind its values after it.
const QString selectionStatuts = QStringLiteral(
    "SELECT os.*, osl.name, osl.template FROM ps_order_state os "
    "LEFT JOIN ps_order_state_lang osl ON os.id_order_state = osl.id_order_state AND osl.id_lang = ?");

// Opaque grey in alpha, red, green, blue order, for a text that cannot be read as hexadecimal. A
// missing colour takes another path and gives #888888.
constexpr quint32 grisDefaut = 0xFF9E9E9E;

// An integer flag: true exactly for 1, false for NULL; any other kind fails the read.
bool drapeauCommande(const Ligne& ligne, const QString& colonne)
{
    const QVariant valeur = ligne.valeur(colonne);
    // Tested before the type, so that NULL gives false instead of reaching the throw below.
    if (lecture::estNul(valeur))
        return false;
    if (!lecture::estTypeEntier(valeur))
        throw ErreurTypeValeur(colonne, ErreurTypeValeur::Attendu::entier);
    return valeur.toLongLong() == 1;
}

// "#rrggbb" or "rrggbb" is opaque, "#rgb" the same as "#rrggbb", eight digits carry their
// alpha; anything unreadable is grey.
QColor couleurDepuisTexte(const QVariant& valeur)
{
    // A NULL colour goes through the same steps as a stored one: "#888888" becomes 888888, then
    // FF888888.
    QString texte = valeur.isValid() && !valeur.isNull() ? valeur.toString() : QStringLiteral("#888888");
    texte.remove(QLatin1Char('#'));
    // Doubles each digit: "#f80" has become "f80" here and turns into "ff8800", which the next
    // step makes "FFff8800". This must run before the test for six digits, or the short form would
    // get no alpha.
    if (texte.size() == 3) {
        QString etendu;
        for (const QChar c : texte)
            etendu += QString(2, c);
        texte = etendu;
    }
    if (texte.size() == 6)
        texte.prepend(QStringLiteral("FF"));
    bool ok = false;
    // Eight digits are read with the alpha first. An empty text, or a word that is not
    // hexadecimal, leaves ok false and gives the default grey. The mask keeps the low 32 bits of a
    // longer number.
    const qulonglong argb = texte.toULongLong(&ok, 16);
    return QColor::fromRgba(ok ? static_cast<quint32>(argb & 0xFFFFFFFFu) : grisDefaut);
}

// Gathers the secure keys to be masked when saving orders fails; orders without one add nothing.
QStringList clesSecretes(const QList<Commande>& commandes)
{
    QStringList secrets;
    for (const Commande& c : commandes) {
        if (c.secureKey)
            secrets.append(*c.secureKey);
    }
    return secrets;
}

// A state from a row of the state query.
StatutCommande mapperVersStatutCommande(const Ligne& ligne)
{
    StatutCommande s;
    s.couleur = couleurDepuisTexte(ligne.valeur(QStringLiteral("color")));
    s.idStatutCommande = lecture::colonneEntierRequis(ligne, QStringLiteral("id_order_state"));
    // Name and template come from the left-joined text table, so both are NULL when the state has
    // no text in the language asked for. The template stays optional, which keeps "no template"
    // distinct from an empty one.
    s.nom = lecture::colonneTexte(ligne, QStringLiteral("name"));
    s.modeleEmail = lecture::colonneTexteOptionnel(ligne, QStringLiteral("template"));
    s.envoyerEmail = drapeauCommande(ligne, QStringLiteral("send_email"));
    s.facture = drapeauCommande(ligne, QStringLiteral("invoice"));
    s.livraison = drapeauCommande(ligne, QStringLiteral("delivery"));
    s.expediee = drapeauCommande(ligne, QStringLiteral("shipped"));
    s.payee = drapeauCommande(ligne, QStringLiteral("paid"));
    s.pdfLivraison = drapeauCommande(ligne, QStringLiteral("pdf_delivery"));
    s.pdfFacture = drapeauCommande(ligne, QStringLiteral("pdf_invoice"));
    s.supprime = drapeauCommande(ligne, QStringLiteral("deleted"));
    s.logable = drapeauCommande(ligne, QStringLiteral("logable"));
    return s;
}

} // namespace

WorkerCommandeSqlite::WorkerCommandeSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug)
    : _base(std::move(base)), _debug(std::move(debug))
{
}

// Logs only; the caller remains in charge of passing the error on. The prefix tells which save
// failed, and the secrets are masked before the text reaches the log.
void WorkerCommandeSqlite::journaliserSauvegarde(const QString& prefixe, const std::exception& e,
                                                 const QStringList& secrets) const
{
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_sauvegarde"),
                            {{QStringLiteral("details"), prefixe + MasquageSecrets::masquer(texteErreur(e), secrets)}}),
                   sourceCommande);
}

// Loads the states once for a whole list, keyed by id. When a row cannot be read, the states
// already inserted are still returned, and orders in the others stay without one.
QCoro::Task<QHash<qint64, StatutCommande>> WorkerCommandeSqlite::prechargerStatuts(qint64 idLangue)
{
    QHash<qint64, StatutCommande> statuts;
    const QVariantList parametres{idLangue};
    try {
        const auto lignes = co_await _base->requete(selectionStatuts, parametres);
        for (const Ligne& ligne : lignes) {
            const StatutCommande statut = mapperVersStatutCommande(ligne);
            statuts.insert(statut.idStatutCommande, statut);
        }
    } catch (const std::exception& e) {
        // Orders still read without their state.
        H::signalerEchecIgnore(sourceCommande, QStringLiteral("prechargerStatuts"), e, _debug);
    }
    co_return statuts;
}

// The statement and its values are taken by copy because the coroutine still needs them after its
// caller's temporaries may be gone. Two queries are enough whatever the length of the list: 500
// orders do not cause 500 state look-ups. The order lines are not loaded here.
QCoro::Task<QList<Commande>> WorkerCommandeSqlite::lireListe(QString sql, QVariantList parametres, qint64 idLangue)
{
    const std::function<Commande(const VueLigne&)> construire = &Commande::depuisMap;
    QList<Commande> commandes = co_await LignesIndexees::lireEntites<Commande>(_base, sql, parametres, construire);
    const auto statuts = co_await prechargerStatuts(idLangue);
    for (Commande& commande : commandes) {
        const auto statut = statuts.constFind(commande.currentState);
        // An order whose state is not among those loaded is kept in the list, just without state
        // details.
        if (statut != statuts.constEnd())
            commande.statut = *statut;
    }
    co_return commandes;
}

QString WorkerCommandeSqlite::instructionCommandes(std::optional<qint64> idShop)
{
    // The shop id is an integer written by us.
    QString sql = selectionCommandes;
    // A missing id is what gives the orders of every shop; 0 would filter on shop 0.
    if (idShop)
        sql += QStringLiteral(" WHERE o.id_shop = ") + QString::number(*idShop);
    // Newest first; orders with an equal date have no fixed order between them.
    return sql + QStringLiteral(" ORDER BY o.date_add DESC");
}

QString WorkerCommandeSqlite::instructionStatuts()
{
    return selectionStatuts;
}

// The language plays no part in the order query; it serves to pick the texts of the states.
QCoro::Task<QList<Commande>> WorkerCommandeSqlite::lireCommandes(qint64 idLangue, std::optional<qint64> idShop)
{
    co_return co_await lireListe(instructionCommandes(idShop), QVariantList(), idLangue);
}

QCoro::Task<QList<Commande>> WorkerCommandeSqlite::lireCommandesClient(qint64 idClient, qint64 idLangue)
{
    const QVariantList parametres{idClient};
    co_return co_await lireListe(
        selectionCommandes + QStringLiteral(" WHERE o.id_customer = ? ORDER BY o.date_add DESC"), parametres, idLangue);
}

// Runs up to three queries in turn, and the lines and state are read only once the order is found.
// Unlike in the lists, a failure to read the state is passed on and the order is not returned.
QCoro::Task<std::optional<Commande>> WorkerCommandeSqlite::lireCommandeParId(qint64 idCommande, qint64 idLangue)
{
    const QVariantList parametres{idCommande};
    const auto lignes =
        co_await _base->requete(selectionCommandes + QStringLiteral(" WHERE o.id_order = ?"), parametres);
    if (lignes.isEmpty())
        co_return std::nullopt;
    Commande commande = Commande::depuisMap(lignes.first());
    commande.lignes = co_await lireLignesCommande(idCommande);
    commande.statut = co_await lireStatutCommande(commande.currentState, idLangue);
    co_return commande;
}

QCoro::Task<QList<LigneCommande>> WorkerCommandeSqlite::lireLignesCommande(qint64 idCommande)
{
    const QVariantList parametres{idCommande};
    const auto lignes = co_await _base->requete(
        QStringLiteral("SELECT * FROM ps_order_detail WHERE id_order = ? ORDER BY id_order_detail ASC"), parametres);
    QList<LigneCommande> resultat;
    for (const Ligne& ligne : lignes)
        resultat.append(LigneCommande::depuisMap(ligne));
    co_return resultat;
}

QCoro::Task<std::optional<StatutCommande>> WorkerCommandeSqlite::lireStatutCommande(qint64 idStatut, qint64 idLangue)
{
    // The language comes first because its "?" is in the join, ahead of the WHERE. For language 2
    // and state 5 the values are 2, 5; swapped, the query would look for state 2 with texts in
    // language 5.
    const QVariantList parametres{idLangue, idStatut};
    const auto lignes =
        co_await _base->requete(selectionStatuts + QStringLiteral(" WHERE os.id_order_state = ?"), parametres);
    if (lignes.isEmpty())
        co_return std::nullopt;
    co_return mapperVersStatutCommande(lignes.first());
}

// States marked as deleted are included and carry their flag, so a caller that wants to leave them
// out must filter. A failure is passed on here, whereas prechargerStatuts logs it.
QCoro::Task<QList<StatutCommande>> WorkerCommandeSqlite::lireStatutsCommande(qint64 idLangue)
{
    const QVariantList parametres{idLangue};
    const auto lignes =
        co_await _base->requete(selectionStatuts + QStringLiteral(" ORDER BY os.id_order_state ASC"), parametres);
    QList<StatutCommande> statuts;
    for (const Ligne& ligne : lignes)
        statuts.append(mapperVersStatutCommande(ligne));
    co_return statuts;
}

// Counts orders of every shop and state. A result of 0 can mean an empty table or a failed query,
// which is logged.
QCoro::Task<qint64> WorkerCommandeSqlite::compterCommandes()
{
    try {
        co_return co_await H::compter(_base, QStringLiteral("SELECT COUNT(*) as count FROM ps_orders"));
    } catch (const std::exception& e) {
        H::signalerEchecIgnore(sourceCommande, QStringLiteral("compterCommandes"), e, _debug);
    }
    co_return 0;
}

QCoro::Task<> WorkerCommandeSqlite::sauvegarderCommandes(QList<Commande> commandes)
{
    QList<Instruction> lot;
    for (const Commande& c : commandes)
        lot.append(H::insererOuRemplacer(QStringLiteral("ps_orders"), c.versMap()));
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        // The order rows carry secure keys, so the same list masks the logged text and goes with
        // the error passed on.
        const QStringList secrets = clesSecretes(commandes);
        journaliserSauvegarde(QStringLiteral("commandes: "), e, secrets);
        MasquageSecrets::relancer(e, secrets);
    }
}

QCoro::Task<> WorkerCommandeSqlite::sauvegarderLignesCommandes(QList<LigneCommande> lignes)
{
    if (lignes.isEmpty())
        co_return;
    QList<Instruction> lot;
    for (const LigneCommande& l : lignes)
        lot.append(H::insererOuRemplacer(QStringLiteral("ps_order_detail"), l.versMap()));
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        journaliserSauvegarde(QStringLiteral("order_detail: "), e, {});
        // Rethrows the error as it was caught; no secrets are declared for order lines.
        throw;
    }
}

QCoro::Task<> WorkerCommandeSqlite::sauvegarderStatutsCommande(QList<StatutCommande> statuts, qint64 idLangue)
{
    if (statuts.isEmpty())
        co_return;
    QList<Instruction> lot;
    for (const StatutCommande& s : statuts) {
        Ligne etat = s.versMap();
        // The name and the email template depend on the language and are stored in
        // ps_order_state_lang. They are taken out of the state row, whose remaining entries become
        // the columns of ps_order_state.
        etat.retirer(QStringLiteral("name"));
        etat.retirer(QStringLiteral("template"));
        lot.append(H::insererOuRemplacer(QStringLiteral("ps_order_state"), etat));
        // Writes the text for the given language only. It is in the same batch as its state.
        lot.append(H::insererOuRemplacer(QStringLiteral("ps_order_state_lang"),
                                         {{QStringLiteral("id_order_state"), s.idStatutCommande},
                                          {QStringLiteral("id_lang"), idLangue},
                                          {QStringLiteral("name"), s.nom},
                                          {QStringLiteral("template"), lecture::ecrire(s.modeleEmail)}}));
    }
    try {
        co_await _base->lot(lot);
    } catch (const std::exception& e) {
        // Passed on: a caller told the states were saved would go on reading none.
        journaliserSauvegarde(QStringLiteral("order_state: "), e, {});
        throw;
    }
}

QCoro::Task<> WorkerCommandeSqlite::synchroniserCommandes(QList<Commande> commandes)
{
    // If this throws, the deletion below is not reached. The list must be complete: an order
    // missing from it is treated as obsolete and removed along with its lines.
    co_await sauvegarderCommandes(commandes);
    QList<qint64> ids;
    for (const Commande& c : commandes)
        ids.append(c.idCommande);
    const QStringList associees{QStringLiteral("ps_order_detail")};
    co_await HelperWorkerSqlite::supprimerEntitesObsoletes(_base, QStringLiteral("ps_orders"),
                                                           QStringLiteral("id_order"), ids, associees);
}

QCoro::Task<> WorkerCommandeSqlite::modifierStatutCommande(qint64 idCommande, qint64 idStatut)
{
    // The new state and its history row belong together: if the insert fails, the transaction also
    // undoes the update, so the order does not show a state its history lacks.
    const std::function<QVariant(ConnexionSqlite&)> travail = [idCommande, idStatut](ConnexionSqlite& cx) -> QVariant {
        cx.executer(QStringLiteral("UPDATE ps_orders SET current_state = ?, date_upd = ? WHERE id_order = ?"),
                    {idStatut, DateHeure::maintenant().versIso8601(), idCommande});
        // The order id comes before the state here, the reverse of the UPDATE above. Moving order
        // 12 to state 4 binds 4, date, 12 above and 12, 4, date here. The employee is fixed at 0.
        cx.executer(QStringLiteral("INSERT INTO ps_order_history (id_employee, id_order, id_order_state, date_add) "
                                   "VALUES (0, ?, ?, ?)"),
                    {idCommande, idStatut, DateHeure::maintenant().versIso8601()});
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await _base->transaction(travail);
}

QCoro::Task<> WorkerCommandeSqlite::viderTout()
{
    // History and lines are listed before the orders they refer to. The state tables are not in
    // the list, so the cached states and their texts remain after the orders are emptied.
    const QStringList tables{QStringLiteral("ps_order_history"), QStringLiteral("ps_order_detail"),
                             QStringLiteral("ps_orders")};
    co_await R::viderTables(_base, tables);
}
