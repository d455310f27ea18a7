/*
 * Reads supplier addresses from the shop's address table and inserts new ones, through the shared
 * connection and the logging query helper. A read runs one SELECT and passes its rows through
 * adresseDepuisLigne, which normalises the column types before Adresse::depuisMap builds the
 * entity. An insertion fills the columns the caller has no value for with fixed texts, and gives
 * back the id that the database assigned.
 */
#include "donnees/workers/mysql/worker_adresse_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace adresse_mysql {

const QString source = QStringLiteral("WorkerAdresseMysql");

// `id_state` is absent from this list because adresseDepuisLigne treats it apart: there, a missing
// state must not become 0.
const QStringList& colonnesEntieres()
{
    static const QStringList colonnes{QStringLiteral("id_address"),  QStringLiteral("id_country"),
                                      QStringLiteral("id_customer"), QStringLiteral("id_manufacturer"),
                                      QStringLiteral("id_supplier"), QStringLiteral("id_warehouse"),
                                      QStringLiteral("active"),      QStringLiteral("deleted")};
    return colonnes;
}

} // namespace adresse_mysql

// The prefix is completed before it is checked, so the check sees the form that goes into the
// table names: "shop" is verified as "shop_".
WorkerAdresseMysql::WorkerAdresseMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                       std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)),
      _prefixe(HelperWorkerMysql::verifierPrefixe(HelperWorkerMysql::prefixeTermine(prefixe))),
      _debug(std::move(debug))
{
}

Adresse WorkerAdresseMysql::adresseDepuisLigne(const LigneResultat& ligne)
{
    Ligne valeurs;
    // Goes through whatever columns the row has, so the SELECT * needs no column list here; a
    // column in neither special case is treated as text.
    for (const auto& [colonne, valeur] : ligne.versMap()) {
        if (adresse_mysql::colonnesEntieres().contains(colonne))
            valeurs.inserer(colonne, HelperWorkerMysql::convertirVersInt(valeur).value_or(0));
        else if (colonne == QLatin1String("id_state")) {
            // An invalid QVariant keeps "no state" distinct from a state with id 0.
            const std::optional<qint64> etat = HelperWorkerMysql::convertirVersInt(valeur);
            valeurs.inserer(colonne, etat ? QVariant(*etat) : QVariant());
        } else {
            // Binary-collated texts arrive as bytes and are turned into text here; a value that
            // gives no text, such as NULL, is passed on as it is.
            const std::optional<QString> texte = HelperWorkerMysql::convertirBlobVersString(valeur);
            valeurs.inserer(colonne, texte ? QVariant(*texte) : valeur);
        }
    }
    return Adresse::depuisMap(valeurs);
}

QCoro::Task<QList<Adresse>> WorkerAdresseMysql::recupererAdressesBDD()
{
    // A NULL `id_supplier` is left out too, since NULL != 0 is not true in SQL.
    const QString sql =
        QStringLiteral("SELECT * FROM %1 WHERE `id_supplier` != 0 AND `id_customer` = 0 AND `deleted` = 0")
            .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("address")));
    const ResultatMysql resultat =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, adresse_mysql::source);
    QList<Adresse> adresses;
    adresses.reserve(resultat.taille());
    for (const LigneResultat ligne : resultat)
        adresses.append(adresseDepuisLigne(ligne));
    co_return adresses;
}

QCoro::Task<qint64> WorkerAdresseMysql::ajouterAdresse(QString address1, QString city, qint64 idCountry,
                                                       qint64 idSupplier, std::optional<QString> phone,
                                                       std::optional<QString> postcode)
{
    // The try block also covers the reading of the shop clock, so a failure there is logged like
    // one of the insertion.
    try {
        const QString sql = QStringLiteral("INSERT INTO %1 (`id_country`, `id_supplier`, `alias`, `lastname`, "
                                           "`firstname`, `address1`, `address2`, `postcode`, `city`, `phone`, "
                                           "`phone_mobile`, `date_add`, `date_upd`, `deleted`) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("address")));
        // Not a null text: that one would be bound as NULL.
        const QString vide = QStringLiteral("");
        // Read once from the shop's clock and bound twice, so `date_add` and `date_upd` are equal
        // on a new row.
        const QString maintenant = _connexion->horlogeBoutique().maintenant();
        // Bound by position: these thirteen values must follow the order of the column list above,
        // whose last column, `deleted`, is the literal 0 and takes no parameter.
        const QVariantList parametres{idCountry,
                                      idSupplier,
                                      QStringLiteral("Adresse principale"),
                                      QStringLiteral("-"),
                                      QStringLiteral("-"),
                                      address1,
                                      vide,
                                      postcode.value_or(vide),
                                      city,
                                      phone.value_or(vide),
                                      vide,
                                      maintenant,
                                      maintenant};
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, adresse_mysql::source, parametres);
        co_return resultat.dernierIdInsere();
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("workers.erreur_ajout_adresse_mysql"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       adresse_mysql::source, std::nullopt, texteErreur(erreur));
        // Rethrown after logging, so that the caller does not take a failed insertion for a new
        // id.
        throw;
    }
}
