/*
 * Reads, creates, changes and deletes the specific prices of a shop, converting between the shop's
 * storage and the PrixSpecial entity. On the way in, _construirePrixSpecial turns a row into an
 * entity; on the way out, valeursPrix produces the bound values shared by the insert and the
 * update, so the conversions of reductions and open dates stay mirror images of each other.
 * Creation and change run as one job that also dates the product's rows through marquerProduit,
 * while a deletion is a single statement. The list and id reads meant for display swallow their
 * failures, whereas the writes and lirePrixSpeciauxProduitBDD pass them on.
 */
#include "donnees/workers/mysql/worker_prix_speciaux_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <cmath>

namespace prix_special_mysql {

const QString source = QStringLiteral("WorkerPrixSpecialMysql");
// Starts with AND, so it can only follow a WHERE that already has a condition. It takes one bound
// value, the shop; rows of shop 0 apply to every shop and are kept beside it.
const QString conditionShop = QStringLiteral(" AND (id_shop = ? OR id_shop = 0)");
constexpr qint64 dureeParDefautSecondes = 2592000; // 30 days

// The default serves both a NULL and a value that is not an integer; callers pass 1 where 0 would
// change the meaning, as for the starting quantity and the tax flag.
qint64 entier(const QVariant& valeur, qint64 defaut = 0)
{
    return HelperWorkerMysql::convertirVersInt(valeur).value_or(defaut);
}

// The shop's zero date is an open bound and stays one; a missing bound takes the fallback.
DateHeure borne(const QVariant& valeur, const DateHeure& repli)
{
    // Tested before the parsing: a zero date that went on to the next line could end up as the
    // fallback, and an unlimited price would get a real start or end.
    if (lecture::estDateZero(valeur))
        return PrixSpecial::dateZero();
    return lecture::date(valeur).value_or(repli);
}

// The start and end as the shop reads them, its local times (a bound typed by the user is one
// already); the open bound stays the shop's zero date.
QVariantList bornes(const PrixSpecial& prix, const HorlogeBoutique& horloge)
{
    const auto borne = [&horloge](const DateHeure& date) {
        return PrixSpecial::estDateZero(date) ? QStringLiteral("0000-00-00 00:00:00") : horloge.texte(date);
    };
    // Start then end, matching the last two columns of valeursPrix.
    return {borne(prix.from), borne(prix.to)};
}

// The shop holds a percentage reduction as a fraction (0.15 for 15 %), an amount as it is.
bool estPourcentage(const QString& type)
{
    return type == QStringLiteral("percentage");
}

// Inverse of reductionDepuisBase: 15 with type "percentage" is stored as 0.15, while 15 with
// another type stays 15.
double reductionVersBase(const PrixSpecial& prix)
{
    return estPourcentage(prix.reductionType) ? prix.reduction / 100.0 : prix.reduction;
}

// The column keeps six decimals of the fraction, so four of the percent: rounding there gives
// back the percent that was written (0.15 * 100 is not exactly 15 in binary).
double reductionDepuisBase(double stockee, const QString& type)
{
    if (!estPourcentage(type))
        return stockee;
    constexpr double decimalesPourcent = 10000.0;
    // A stored 0.333333 becomes 333333 after both multiplications and the rounding, then 33.3333.
    // A stored 0.15 becomes 150000, then exactly 15, without the binary residue.
    return std::round(stockee * 100.0 * decimalesPourcent) / decimalesPourcent;
}

// The values of id_product to `to`, in the column order of the insert and of the update.
QVariantList valeursPrix(const PrixSpecial& prix, const HorlogeBoutique& horloge)
{
    // Fourteen values: twelve here and the two bounds. The insert puts three more in front and the
    // update one behind, all bound by position, so a column added or moved here must be added or
    // moved in both statements.
    return QVariantList{prix.idProduit, prix.idDeclinaison, prix.idShop, prix.idCurrency,
                        prix.idCountry, prix.idGroup, prix.idCustomer, prix.price,
                        prix.fromQuantity, reductionVersBase(prix), prix.reductionType, prix.reductionTax ? 1 : 0}
           + bornes(prix, horloge);
}

// Inside a write's job, unlogged as the write itself: the product's date, and its shop's row
// (every shop's for shop 0), as a change of the product's prices.
void marquerProduit(TransactionMysql& t, const QString& prefixe, const PrixSpecial& prix, const QString& maintenant)
{
    // The product row is dated whatever the shop of the price; only the second statement is
    // limited to a shop.
    t.executerRequete(QStringLiteral("UPDATE %1 SET `date_upd` = ? WHERE `id_product` = ?")
                          .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product"))),
                      {maintenant, prix.idProduit});
    QVariantList valeurs{maintenant, prix.idProduit};
    QString filtre;
    // The filter text and its value are added together, so the number of placeholders and of bound
    // values stays equal: two for shop 0, three for a given shop.
    if (prix.idShop > 0) {
        filtre = QStringLiteral(" AND `id_shop` = ?");
        valeurs.append(prix.idShop);
    }
    t.executerRequete(QStringLiteral("UPDATE %1 SET `date_upd` = ? WHERE `id_product` = ?%2")
                          .arg(HelperWorkerMysql::table(prefixe, QStringLiteral("product_shop")), filtre),
                      valeurs);
}

ParametresTraduction parametresErreur(const std::exception& erreur)
{
    return {{QStringLiteral("erreur"), texteErreur(erreur)}};
}

// The error text's parameters for the specific price or product `id`.
ParametresTraduction parametresErreur(const std::exception& erreur, qint64 id)
{
    ParametresTraduction parametres = parametresErreur(erreur);
    parametres.insert(QStringLiteral("id"), id);
    return parametres;
}

} // namespace prix_special_mysql

WorkerPrixSpeciauxMysql::WorkerPrixSpeciauxMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                                 std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)), _prefixe(HelperWorkerMysql::verifierPrefixe(prefixe)), _debug(std::move(debug))
{
}

QCoro::Task<QList<PrixSpecial>> WorkerPrixSpeciauxMysql::lirePrixSpeciauxProduitBDD(qint64 idProduit)
{
    // `from` is a reserved word of SQL and needs its backticks. In descending order the zero date,
    // the lowest one, puts prices with an open start last.
    const QString requete = QStringLiteral("SELECT * FROM %1 WHERE id_product = ? ORDER BY `from` DESC")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("specific_price")));
    const QVariantList parametres{idProduit};
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, requete, _debug, prix_special_mysql::source, parametres);
    QList<PrixSpecial> prix;
    prix.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat)
        prix.append(_construirePrixSpecial(ligne.versMap()));
    co_return prix;
}

QCoro::Task<QList<PrixSpecial>> WorkerPrixSpeciauxMysql::recupererPrixSpeciauxProduitBDD(qint64 idProduit)
{
    try {
        const QList<PrixSpecial> prix = co_await lirePrixSpeciauxProduitBDD(idProduit);
        co_return prix;
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_recuperation_prix_speciaux_produit"),
                                prix_special_mysql::parametresErreur(e, idProduit)),
                       prix_special_mysql::source);
        // A caller cannot tell this empty list from a product without prices; one that must know
        // uses lirePrixSpeciauxProduitBDD, which lets the exception through.
        co_return QList<PrixSpecial>();
    }
}

QCoro::Task<QSet<qint64>> WorkerPrixSpeciauxMysql::recupererIdsProduitsAvecPrixSpeciauxBDD(std::optional<qint64> idShop)
{
    // Combination 0 marks a price set on the product itself, so a product whose prices are all on
    // combinations is not in this set.
    co_return co_await lireIds(QStringLiteral("id_product"), QStringLiteral("id_product_attribute = 0"), idShop,
                               QStringLiteral("workers.erreur_recuperation_ids_produits_prix_speciaux"));
}

QCoro::Task<QSet<qint64>> WorkerPrixSpeciauxMysql::recupererIdsDeclinaisonsAvecPrixSpeciauxBDD(
    std::optional<qint64> idShop)
{
    co_return co_await lireIds(QStringLiteral("id_product_attribute"), QStringLiteral("id_product_attribute > 0"),
                               idShop, QStringLiteral("workers.erreur_recuperation_ids_declinaisons_prix_speciaux"));
}

// The column and the condition go into the SQL text unbound, so they must be fixed text, as the
// two callers pass, and never user input. The parameters are taken by value because a coroutine
// keeps its own copies while it is suspended; a reference could outlive its target.
QCoro::Task<QSet<qint64>> WorkerPrixSpeciauxMysql::lireIds(QString colonne, QString condition,
                                                          std::optional<qint64> idShop, QString cleErreur)
{
    QString requete = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3")
                          .arg(colonne, HelperWorkerMysql::table(_prefixe, QStringLiteral("specific_price")), condition);
    QVariantList parametres;
    // Without a shop the condition is left out and prices of every shop count, which differs from
    // passing 0: that would keep only the rows of shop 0.
    if (idShop) {
        requete += prix_special_mysql::conditionShop;
        parametres.append(*idShop);
    }
    try {
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(
            _connexion, requete, _debug, prix_special_mysql::source, parametres);
        QSet<qint64> ids;
        for (const LigneResultat ligne : resultat)
            ids.insert(lecture::entier(ligne.valeur(0)));
        co_return ids;
    } catch (const std::exception& e) {
        _debug->erreur(traduire(cleErreur, prix_special_mysql::parametresErreur(e)), prix_special_mysql::source);
        co_return QSet<qint64>();
    }
}

QCoro::Task<qint64> WorkerPrixSpeciauxMysql::ajouterPrixSpecial(PrixSpecial prix)
{
    const QString requete =
        QStringLiteral("INSERT INTO %1 (id_specific_price_rule, id_cart, id_shop_group, id_product, "
                       "id_product_attribute, id_shop, id_currency, id_country, id_group, id_customer, price, "
                       "from_quantity, reduction, reduction_type, reduction_tax, `from`, `to`) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("specific_price")));
    const HorlogeBoutique& horloge = _connexion->horlogeBoutique();
    // Never part of a catalogue price rule, a cart or a shop group.
    const QVariantList parametres = QVariantList{0, 0, 0} + prix_special_mysql::valeursPrix(prix, horloge);
    // Taken once, before the job, so the product row and its shop rows get the same time.
    const QString maintenant = horloge.maintenant();
    // The job captures copies of what it uses, so it does not depend on the locals of the
    // suspended coroutine. Insert and dating succeed or fail together.
    std::function<qint64(TransactionMysql&)> travail = [requete, parametres, prix, maintenant,
                                                        prefixe = _prefixe](TransactionMysql& t) {
        // The new id is read from the insert's own result, before the updates of marquerProduit
        // run.
        const qint64 nouveau = t.executerRequete(requete, parametres).dernierIdInsere();
        prix_special_mysql::marquerProduit(t, prefixe, prix, maintenant);
        return nouveau;
    };
    // Declared outside the try so that the success message comes after it and cannot be logged as
    // a failed insert.
    qint64 id = 0;
    try {
        id = co_await HelperWorkerMysql::transaction(_connexion, _debug, prix_special_mysql::source, travail);
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_ajout_prix_special_mysql"),
                                prix_special_mysql::parametresErreur(e)),
                       prix_special_mysql::source);
        throw;
    }
    _debug->succes(traduire(QStringLiteral("workers.prix_special_ajoute_mysql"), {{QStringLiteral("id"), id}}),
                   prix_special_mysql::source);
    co_return id;
}

QCoro::Task<> WorkerPrixSpeciauxMysql::modifierPrixSpecial(PrixSpecial prix)
{
    const QString requete =
        QStringLiteral("UPDATE %1 SET id_product = ?, id_product_attribute = ?, id_shop = ?, id_currency = ?, "
                       "id_country = ?, id_group = ?, id_customer = ?, price = ?, from_quantity = ?, reduction = ?, "
                       "reduction_type = ?, reduction_tax = ?, `from` = ?, `to` = ? WHERE id_specific_price = ?")
            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("specific_price")));
    const HorlogeBoutique& horloge = _connexion->horlogeBoutique();
    // The price's id comes last, for the WHERE, after the fourteen values of the SET.
    const QVariantList parametres = prix_special_mysql::valeursPrix(prix, horloge) + QVariantList{prix.idSpecificPrice};
    std::function<void(TransactionMysql&)> travail = [requete, parametres, prix, maintenant = horloge.maintenant(),
                                                      prefixe = _prefixe](TransactionMysql& t) {
        // The row takes all its values from `prix`, including those the caller did not change, so
        // `prix` must be complete and not just hold the changed fields.
        t.executerRequete(requete, parametres);
        prix_special_mysql::marquerProduit(t, prefixe, prix, maintenant);
    };
    try {
        co_await HelperWorkerMysql::transaction(_connexion, _debug, prix_special_mysql::source, travail);
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_modification_prix_special_mysql"),
                                prix_special_mysql::parametresErreur(e, prix.idSpecificPrice)),
                       prix_special_mysql::source);
        throw;
    }
    _debug->succes(traduire(QStringLiteral("workers.prix_special_modifie_mysql"),
                            {{QStringLiteral("id"), prix.idSpecificPrice}}),
                   prix_special_mysql::source);
}

QCoro::Task<> WorkerPrixSpeciauxMysql::supprimerPrixSpecial(qint64 idPrixSpecial)
{
    const QString requete = QStringLiteral("DELETE FROM %1 WHERE id_specific_price = ?")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("specific_price")));
    const QVariantList parametres{idPrixSpecial};
    try {
        // A single statement is whole by itself and needs no job.
        co_await HelperWorkerMysql::executerRequete(_connexion, requete, parametres);
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_suppression_prix_special_mysql"),
                                prix_special_mysql::parametresErreur(e, idPrixSpecial)),
                       prix_special_mysql::source);
        throw;
    }
    _debug->succes(traduire(QStringLiteral("workers.prix_special_supprime_mysql"), {{QStringLiteral("id"), idPrixSpecial}}),
                   prix_special_mysql::source);
}

PrixSpecial WorkerPrixSpeciauxMysql::_construirePrixSpecial(const Ligne& ligne)
{
    // Short access to a column by name; the name must be Latin-1 text.
    const auto v = [&ligne](const char* colonne) { return ligne.valeur(QLatin1String(colonne)); };
    // Read once for both bounds, so a price with neither start nor end covers exactly the default
    // duration.
    const DateHeure maintenant = DateHeure::maintenant();
    PrixSpecial p;
    p.idSpecificPrice = prix_special_mysql::entier(v("id_specific_price"));
    p.idProduit = prix_special_mysql::entier(v("id_product"));
    p.idDeclinaison = prix_special_mysql::entier(v("id_product_attribute"));
    p.idShop = prix_special_mysql::entier(v("id_shop"));
    p.idCurrency = prix_special_mysql::entier(v("id_currency"));
    p.idCountry = prix_special_mysql::entier(v("id_country"));
    p.idGroup = prix_special_mysql::entier(v("id_group"));
    p.idCustomer = prix_special_mysql::entier(v("id_customer"));
    p.price = _convertirDecimal(v("price"));
    p.fromQuantity = prix_special_mysql::entier(v("from_quantity"), 1);
    const QVariant type = v("reduction_type");
    // Settled before the reduction is read, because the type decides whether the stored number is
    // multiplied by 100: 0.2 reads as 20 for a percentage and as 0.2 for an amount.
    p.reductionType = lecture::estNul(type) ? QStringLiteral("percentage") : type.toString();
    p.reduction = prix_special_mysql::reductionDepuisBase(_convertirDecimal(v("reduction")), p.reductionType);
    // A missing flag reads as 1 and so as true; a stored 0 gives false.
    p.reductionTax = prix_special_mysql::entier(v("reduction_tax"), 1) == 1;
    p.from = prix_special_mysql::borne(v("from"), maintenant);
    p.to = prix_special_mysql::borne(v("to"), maintenant.ajouterSecondes(prix_special_mysql::dureeParDefautSecondes));
    return p;
}

double WorkerPrixSpeciauxMysql::_convertirDecimal(const QVariant& valeur)
{
    return HelperWorkerMysql::convertirVersDouble(valeur).value_or(0.0);
}
