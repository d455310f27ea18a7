/*
 * Reads orders with their lines and states, and moves an order to another state when the database
 * alone is enough for it. List reads share one SELECT and one loop and return orders without lines
 * or state; the read of a single order fills both with two further statements. Row mapping is
 * lenient for numbers, which fall back to defaults, and stricter for texts. A change of state
 * first reads the target state's flags inside the transaction, and either writes the order and its
 * history together or writes nothing and returns the work left to the shop.
 */
#include "donnees/workers/mysql/worker_commande_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QColor>

namespace commande_mysql {

// Tag for this worker's statements and log messages.
const QString source = QStringLiteral("WorkerCommandeMysql");

// The lenient readers of order and line rows: a value of another kind or that does not read
// takes the field's default.
qint64 parseInt(const QVariant& valeur, qint64 defaut = 0)
{
    // The default replaces a value that is absent or unreadable, not a stored 0: with a default of
    // 1, a stored 0 stays 0.
    return HelperWorkerMysql::convertirVersInt(valeur).value_or(defaut);
}

double parseDouble(const QVariant& valeur)
{
    return HelperWorkerMysql::convertirVersDouble(valeur).value_or(0.0);
}

// "#rrggbb" made opaque, or "aarrggbb"; a state without colour is grey, and a colour that
// does not read a lighter grey.
QColor couleurStatut(const QVariant& valeur)
{
    // The "#" is removed before the length is tested, since six digits must mean a colour without
    // alpha. "#32CD32" becomes "32CD32", then "FF32CD32", and is read as 0xFF32CD32.
    QString hexa = lecture::estNul(valeur) ? QStringLiteral("#888888") : valeur.toString();
    hexa.remove(QLatin1Char('#'));
    if (hexa.size() == 6)
        hexa.prepend(QStringLiteral("FF"));
    // Text that is not hexadecimal, or is empty, leaves this false and selects the lighter grey.
    bool ok = false;
    const uint argb = hexa.toUInt(&ok, 16);
    // fromRgba keeps the alpha byte, which building a QColor directly from the number would
    // ignore.
    return QColor::fromRgba(ok ? argb : 0xFF9E9E9Eu);
}

// Only 1 counts as set; an absent flag reads as 0.
bool drapeauStatut(const Ligne& ligne, const QString& colonne)
{
    return lecture::colonneEntier(ligne, colonne, 0) == 1;
}

// What the shop does when an order takes a state with these flags and the database alone
// cannot: number and print an invoice, a delivery slip, mail the customer, move the stock of
// shipped products. The translation keys of that work, in that order.
QStringList travauxBoutique(const Ligne& drapeaux)
{
    // Stays empty when no flag asks for work, and modifierStatutCommande takes an empty list as
    // leave to write.
    QStringList travaux;
    // Either flag is enough and the pair gives one entry: with invoice, pdf_invoice and shipped
    // all at 1 the list holds two keys, the invoice and the stock.
    if (drapeauStatut(drapeaux, QStringLiteral("invoice")) || drapeauStatut(drapeaux, QStringLiteral("pdf_invoice")))
        travaux.append(QStringLiteral("commandes_clients.travaux_boutique.facture"));
    if (drapeauStatut(drapeaux, QStringLiteral("delivery")) || drapeauStatut(drapeaux, QStringLiteral("pdf_delivery")))
        travaux.append(QStringLiteral("commandes_clients.travaux_boutique.bon_livraison"));
    if (drapeauStatut(drapeaux, QStringLiteral("send_email")))
        travaux.append(QStringLiteral("commandes_clients.travaux_boutique.email"));
    if (drapeauStatut(drapeaux, QStringLiteral("shipped")))
        travaux.append(QStringLiteral("commandes_clients.travaux_boutique.stock"));
    return travaux;
}

} // namespace commande_mysql

// The prefix is verified before being stored, as it is later joined into table names that cannot
// be bound.
WorkerCommandeMysql::WorkerCommandeMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                         std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)), _prefixe(HelperWorkerMysql::verifierPrefixe(prefixe)), _debug(std::move(debug))
{
}

// Leaves out WHERE and ORDER BY, which callers append using the alias o for the orders table.
QString WorkerCommandeMysql::selectionCommandes() const
{
    // Left joins keep an order whose customer or currency row is gone; its name or currency code
    // is then NULL. CONCAT also gives NULL when either part of the name is NULL, which is why both
    // fields are read as optional texts.
    return QStringLiteral("SELECT o.*, CONCAT(c.firstname, ' ', c.lastname) AS customer_name, "
                          "cur.iso_code AS currency_iso_code FROM %1 o "
                          "LEFT JOIN %2 c ON o.id_customer = c.id_customer "
                          "LEFT JOIN %3 cur ON cur.id_currency = o.id_currency")
        .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("orders")),
             HelperWorkerMysql::table(_prefixe, QStringLiteral("customer")),
             HelperWorkerMysql::table(_prefixe, QStringLiteral("currency")));
}

// Holds one marker, the language, placed before any that a caller adds: the language must come
// first in the parameters.
QString WorkerCommandeMysql::selectionStatuts() const
{
    // The language is tested in the join and not in a WHERE clause, so a state without a
    // translation is still returned, with a NULL name and template.
    return QStringLiteral("SELECT os.*, osl.name, osl.template FROM %1 os LEFT JOIN %2 osl "
                          "ON os.id_order_state = osl.id_order_state AND osl.id_lang = ?")
        .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("order_state")),
             HelperWorkerMysql::table(_prefixe, QStringLiteral("order_state_lang")));
}

// Statement and parameters are taken by value because the coroutine suspends: its own copies stay
// valid even if the caller's are gone by then.
QCoro::Task<QList<Commande>> WorkerCommandeMysql::lireCommandes(QString requete, QVariantList parametres)
{
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, requete, _debug, commande_mysql::source, parametres);
    QList<Commande> commandes;
    commandes.reserve(resultat.taille());
    // A row that fails to map ends the whole read with an error instead of giving a shorter list.
    for (const LigneResultat ligne : resultat)
        commandes.append(_mapperVersCommande(ligne.versMap()));
    co_return commandes;
}

QCoro::Task<QList<Commande>> WorkerCommandeMysql::recupererCommandesBDD()
{
    // Newest orders first, for all customers, with nothing to bind.
    const QString requete = selectionCommandes() + QStringLiteral(" ORDER BY o.date_add DESC");
    const QVariantList parametres;
    co_return co_await lireCommandes(requete, parametres);
}

QCoro::Task<QList<Commande>> WorkerCommandeMysql::recupererCommandesClientBDD(qint64 idClient)
{
    // Same order as the full list, limited to one customer. The customer's own deleted mark is not
    // tested, so the orders of a deleted customer can still be read.
    const QString requete = selectionCommandes() + QStringLiteral(" WHERE o.id_customer = ? ORDER BY o.date_add DESC");
    const QVariantList parametres{idClient};
    co_return co_await lireCommandes(requete, parametres);
}

QCoro::Task<std::optional<Commande>> WorkerCommandeMysql::recupererCommandeParIdBDD(qint64 idCommande)
{
    const QString requete = selectionCommandes() + QStringLiteral(" WHERE o.id_order = ?");
    const QVariantList parametres{idCommande};
    const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(
        _connexion, requete, _debug, commande_mysql::source, parametres);
    // Leaves before the two further reads, which would have no order to complete.
    if (resultat.estVide())
        co_return std::nullopt;
    // Must come before the state is read, since currentState comes from this row.
    Commande commande = _mapperVersCommande(resultat.premiere().versMap());
    // The lines and the state are separate statements outside any transaction; an error in either
    // fails the whole read.
    commande.lignes = co_await recupererLignesCommandeBDD(idCommande);
    // Stays empty when no state has this id, and the order is still returned.
    commande.statut = co_await recupererStatutCommandeBDD(commande.currentState);
    co_return commande;
}

// The statement adds id_product and id_product_attribute as aliases because the line mapper reads
// those names; without them both ids would fall back to 0. Sorting by id_order_detail gives the
// lines a stable order.
QCoro::Task<QList<LigneCommande>> WorkerCommandeMysql::recupererLignesCommandeBDD(qint64 idCommande)
{
    // The shop names a line's product and combination product_id and product_attribute_id.
    const QString requete = QStringLiteral("SELECT od.*, od.product_id AS id_product, "
                                           "od.product_attribute_id AS id_product_attribute FROM %1 od "
                                           "WHERE od.id_order = ? ORDER BY od.id_order_detail ASC")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("order_detail")));
    const QVariantList parametres{idCommande};
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, requete, _debug, commande_mysql::source, parametres);
    // An order without lines, or an unknown order id, gives an empty list and no error.
    QList<LigneCommande> lignes;
    lignes.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat)
        lignes.append(_mapperVersLigneCommande(ligne.versMap()));
    co_return lignes;
}

// States marked deleted are not filtered out, so an order that still holds one keeps its name and
// colour.
QCoro::Task<std::optional<StatutCommande>> WorkerCommandeMysql::recupererStatutCommandeBDD(qint64 idStatut)
{
    // A single order's state is always named in language 1.
    const QString requete = selectionStatuts() + QStringLiteral(" WHERE os.id_order_state = ?");
    // The language 1 binds to the marker in the join, the state id to the one in the WHERE clause;
    // swapping them would still run but look up the wrong state.
    const QVariantList parametres{1, idStatut};
    const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(
        _connexion, requete, _debug, commande_mysql::source, parametres);
    if (resultat.estVide())
        co_return std::nullopt;
    co_return _mapperVersStatutCommande(resultat.premiere().versMap());
}

QCoro::Task<QList<StatutCommande>> WorkerCommandeMysql::recupererStatutsCommandeBDD(qint64 idLangue)
{
    // Unlike the read of one state, this leaves deleted states out, in line with
    // modifierStatutCommande, which refuses them.
    const QString requete = selectionStatuts() + QStringLiteral(" WHERE os.deleted = 0 ORDER BY os.id_order_state ASC");
    const QVariantList parametres{idLangue};
    const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(
        _connexion, requete, _debug, commande_mysql::source, parametres);
    QList<StatutCommande> statuts;
    statuts.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat)
        statuts.append(_mapperVersStatutCommande(ligne.versMap()));
    co_return statuts;
}

// Returns an empty list when the state was written, or the translation keys of the shop's work
// when nothing was. Callers must look at the result, since the second case is not an error.
QCoro::Task<QStringList> WorkerCommandeMysql::modifierStatutCommande(qint64 idCommande, qint64 idStatut)
{
    // Reads just the flags that decide the change. A state marked deleted finds no row and is
    // refused like an unknown one.
    const QString lectureEtat =
        QStringLiteral("SELECT invoice, pdf_invoice, delivery, pdf_delivery, send_email, shipped, logable FROM %1 "
                       "WHERE id_order_state = ? AND deleted = 0")
            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("order_state")));
    // Sets valid along with the state. That column also decides whether the order counts in the
    // total spent computed by WorkerClientMysql.
    const QString miseAJour =
        QStringLiteral("UPDATE %1 SET current_state = ?, valid = ?, date_upd = ? WHERE id_order = ?")
            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("orders")));
    // The employee is fixed at 0, so no employee is named as the author of the change.
    const QString historique = QStringLiteral("INSERT INTO %1 (id_employee, id_order, id_order_state, date_add) "
                                              "VALUES (0, ?, ?, ?)")
                                   .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("order_history")));
    // The shop's local time, as its own code dates the change.
    const QString maintenant = _connexion->horlogeBoutique().maintenant();
    // One job: the order never keeps a new state without the history row that records it, and
    // a state the shop must act on is left whole to the shop.
    std::function<QStringList(TransactionMysql&)> travail = [=](TransactionMysql& t) {
        // Runs inside the transaction, before any write. The job captures copies of the
        // statements, ids and date, so it does not depend on this coroutine's locals.
        const ResultatMysql etat = t.executerRequeteAvecLogs(lectureEtat, {idStatut});
        // Throwing here leaves the job before the UPDATE, so an order is never given a state that
        // does not exist.
        if (etat.estVide())
            throw ErreurSimple(traduire(QStringLiteral("erreurs.statut_commande_inconnu"), {{QStringLiteral("id"), idStatut}}));
        const Ligne drapeaux = etat.premiere().versMap();
        const QStringList travaux = commande_mysql::travauxBoutique(drapeaux);
        // Ends the job with nothing written. A state with send_email at 1, for example, returns
        // the e-mail key and the order keeps its present state.
        if (!travaux.isEmpty())
            return travaux;
        // As the shop: an order counts in its statistics while its state is "logable".
        const int valide = commande_mysql::drapeauStatut(drapeaux, QStringLiteral("logable")) ? 1 : 0;
        // The parameters follow the markers, with the order id last for the WHERE clause.
        t.executerRequeteAvecLogs(miseAJour, {idStatut, valide, maintenant, idCommande});
        // Here the order id comes before the state id, the reverse of the UPDATE above. Both
        // statements use the same date, so the order and its history agree.
        t.executerRequeteAvecLogs(historique, {idCommande, idStatut, maintenant});
        return QStringList();
    };
    try {
        // Kept in a variable so that the result is known only once the transaction has ended
        // without an exception.
        const QStringList travaux =
            co_await HelperWorkerMysql::transaction(_connexion, _debug, commande_mysql::source, travail);
        co_return travaux;
    } catch (const std::exception& e) {
        // An unknown state is logged here as well, since its exception leaves through the
        // transaction.
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_modification_commande"),
                                {{QStringLiteral("details"), texteErreur(e)}}),
                       commande_mysql::source);
        throw;
    }
}

// Reads the columns of selectionCommandes by name. The lines and the state are left for
// recupererCommandeParIdBDD to add.
Commande WorkerCommandeMysql::_mapperVersCommande(const Ligne& ligne) const
{
    // Shortens the reads below. It holds the row by reference, which is sound because it is used
    // only during this call.
    const auto v = [&ligne](const char* colonne) { return ligne.valeur(QLatin1String(colonne)); };
    try {
        Commande c;
        // Ids without a given default become 0 when absent, while shop, shop group, language and
        // currency fall back to 1.
        c.idCommande = commande_mysql::parseInt(v("id_order"));
        c.idShopGroup = commande_mysql::parseInt(v("id_shop_group"), 1);
        c.idShop = commande_mysql::parseInt(v("id_shop"), 1);
        c.idCarrier = commande_mysql::parseInt(v("id_carrier"));
        c.idLang = commande_mysql::parseInt(v("id_lang"), 1);
        c.idCustomer = commande_mysql::parseInt(v("id_customer"));
        c.idCart = commande_mysql::parseInt(v("id_cart"));
        c.idCurrency = commande_mysql::parseInt(v("id_currency"), 1);
        c.idAddressDelivery = commande_mysql::parseInt(v("id_address_delivery"));
        c.idAddressInvoice = commande_mysql::parseInt(v("id_address_invoice"));
        c.currentState = commande_mysql::parseInt(v("current_state"));
        // Texts must be texts (or numbers): a value of another kind fails the read.
        c.payment = lecture::colonneTexte(ligne, QStringLiteral("payment"));
        // Optional, so NULL remains distinct from an empty text; for customer_name and
        // currency_iso_code, NULL is what a failed join gives.
        c.moduleName = lecture::colonneTexteOptionnel(ligne, QStringLiteral("module"));
        c.reference = lecture::colonneTexteOptionnel(ligne, QStringLiteral("reference"));
        c.shippingNumber = lecture::colonneTexteOptionnel(ligne, QStringLiteral("shipping_number"));
        c.nomClient = lecture::colonneTexteOptionnel(ligne, QStringLiteral("customer_name"));
        c.codeDevise = lecture::colonneTexteOptionnel(ligne, QStringLiteral("currency_iso_code"));
        c.giftMessage = HelperWorkerMysql::convertirBlobVersString(v("gift_message"));
        // Amounts are copied without conversion to the default currency, and a missing one reads
        // as 0.0. To compare orders in different currencies, divide by conversionRate: 120 at rate
        // 1.2 is 100.
        c.totalDiscounts = commande_mysql::parseDouble(v("total_discounts"));
        c.totalDiscountsTaxIncl = commande_mysql::parseDouble(v("total_discounts_tax_incl"));
        c.totalDiscountsTaxExcl = commande_mysql::parseDouble(v("total_discounts_tax_excl"));
        c.totalPaid = commande_mysql::parseDouble(v("total_paid"));
        c.totalPaidTaxIncl = commande_mysql::parseDouble(v("total_paid_tax_incl"));
        c.totalPaidTaxExcl = commande_mysql::parseDouble(v("total_paid_tax_excl"));
        c.totalPaidReal = commande_mysql::parseDouble(v("total_paid_real"));
        c.totalProducts = commande_mysql::parseDouble(v("total_products"));
        c.totalProductsWt = commande_mysql::parseDouble(v("total_products_wt"));
        c.totalShipping = commande_mysql::parseDouble(v("total_shipping"));
        c.totalShippingTaxIncl = commande_mysql::parseDouble(v("total_shipping_tax_incl"));
        c.totalShippingTaxExcl = commande_mysql::parseDouble(v("total_shipping_tax_excl"));
        c.totalWrapping = commande_mysql::parseDouble(v("total_wrapping"));
        c.totalWrappingTaxIncl = commande_mysql::parseDouble(v("total_wrapping_tax_incl"));
        c.totalWrappingTaxExcl = commande_mysql::parseDouble(v("total_wrapping_tax_excl"));
        // The rate of the order's currency against the shop's default one (none or zero: 1).
        if (const double taux = commande_mysql::parseDouble(v("conversion_rate")); taux > 0.0)
            c.conversionRate = taux;
        // Only 1 means true, the same value that modifierStatutCommande writes.
        c.valid = commande_mysql::parseInt(v("valid")) == 1;
        c.gift = commande_mysql::parseInt(v("gift")) == 1;
        // Zero dates read as none: an order without a creation date is dated now.
        c.dateCreation = HelperWorkerMysql::parserDateSafe(v("date_add")).value_or(DateHeure::maintenant());
        // No replacement by the current time here: an order without a modification date keeps
        // none.
        c.dateModification = HelperWorkerMysql::parserDateSafe(v("date_upd"));
        // Recycling, carrier tax and rounding keep the entity's defaults; the secure
        // key, invoice and delivery data and the note are not read.
        return c;
    } catch (const std::exception& e) {
        // The message is built once, so the log entry and the exception carry the same text.
        const QString message =
            traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"), {{QStringLiteral("details"), texteErreur(e)}});
        _debug->erreur(message, commande_mysql::source);
        throw ErreurSimple(message);
    }
}

// Has no try block of its own: numbers are converted leniently, and an exception from elsewhere
// would pass to the caller as it is.
LigneCommande WorkerCommandeMysql::_mapperVersLigneCommande(const Ligne& ligne)
{
    const auto v = [&ligne](const char* colonne) { return ligne.valeur(QLatin1String(colonne)); };
    LigneCommande l;
    l.idLigneCommande = commande_mysql::parseInt(v("id_order_detail"));
    l.idCommande = commande_mysql::parseInt(v("id_order"));
    // Comes from the alias set in recupererLignesCommandeBDD, as does the combination id below it.
    l.idProduit = commande_mysql::parseInt(v("id_product"));
    l.idDeclinaison = commande_mysql::parseInt(v("id_product_attribute"));
    l.idShop = commande_mysql::parseInt(v("id_shop"), 1);
    // The name becomes an empty text when absent, whereas reference and ean13 stay optional.
    l.nomProduit = HelperWorkerMysql::convertirBlobVersString(v("product_name")).value_or(QString());
    l.quantite = commande_mysql::parseInt(v("product_quantity"));
    l.reference = HelperWorkerMysql::convertirBlobVersString(v("product_reference"));
    l.ean13 = HelperWorkerMysql::convertirBlobVersString(v("product_ean13"));
    l.prixProduit = commande_mysql::parseDouble(v("product_price"));
    l.totalTtc = commande_mysql::parseDouble(v("total_price_tax_incl"));
    l.totalHt = commande_mysql::parseDouble(v("total_price_tax_excl"));
    l.prixUnitaireTtc = commande_mysql::parseDouble(v("unit_price_tax_incl"));
    l.prixUnitaireHt = commande_mysql::parseDouble(v("unit_price_tax_excl"));
    l.poids = commande_mysql::parseDouble(v("product_weight"));
    l.tauxTaxe = commande_mysql::parseDouble(v("tax_rate"));
    // Returns, refunds, reductions, eco-tax, shipping, purchase prices and the tax's name and
    // method keep the entity's zero defaults; the other codes and the download are not read.
    return l;
}

// Serves both state reads, so the name is in whichever language the caller bound in the join.
StatutCommande WorkerCommandeMysql::_mapperVersStatutCommande(const Ligne& ligne)
{
    StatutCommande s;
    s.couleur = commande_mysql::couleurStatut(ligne.valeur(QStringLiteral("color")));
    // Required, unlike the ids of orders and lines: a state without an id could not be passed to
    // modifierStatutCommande.
    s.idStatutCommande = lecture::colonneEntierRequis(ligne, QStringLiteral("id_order_state"));
    s.nom = lecture::colonneTexte(ligne, QStringLiteral("name"));
    // Comes from the translated table, so it is empty when the state has no row in that language.
    s.modeleEmail = lecture::colonneTexteOptionnel(ligne, QStringLiteral("template"));
    s.envoyerEmail = commande_mysql::drapeauStatut(ligne, QStringLiteral("send_email"));
    s.facture = commande_mysql::drapeauStatut(ligne, QStringLiteral("invoice"));
    s.livraison = commande_mysql::drapeauStatut(ligne, QStringLiteral("delivery"));
    s.expediee = commande_mysql::drapeauStatut(ligne, QStringLiteral("shipped"));
    s.payee = commande_mysql::drapeauStatut(ligne, QStringLiteral("paid"));
    s.pdfLivraison = commande_mysql::drapeauStatut(ligne, QStringLiteral("pdf_delivery"));
    s.pdfFacture = commande_mysql::drapeauStatut(ligne, QStringLiteral("pdf_invoice"));
    s.supprime = commande_mysql::drapeauStatut(ligne, QStringLiteral("deleted"));
    // The flag that decides the order's valid column when this state is applied.
    s.logable = commande_mysql::drapeauStatut(ligne, QStringLiteral("logable"));
    // Neither unremovable nor hidden, whatever the shop says; the module is not read.
    return s;
}
