/*
 * Reads the shop's countries and their translated names from its MySQL tables. Both reads build
 * their SQL with the table prefix, await it through HelperWorkerMysql, which also logs the
 * statement, and turn the rows into entities. The country read maps its rows with _mapperVersPays
 * and the small converters of the pays_mysql namespace, which put a default where a value cannot
 * be read; the translation read hands whole rows to PaysLangue::depuisMap. Nothing is written, so
 * the two reads can be called in either order.
 */
#include "donnees/workers/mysql/worker_pays_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace pays_mysql {

const QString source = QStringLiteral("WorkerPaysMysql");

qint64 entier(const LigneResultat& ligne, const QString& colonne)
{
    return HelperWorkerMysql::convertirVersInt(ligne.valeur(colonne)).value_or(0);
}

QString texte(const LigneResultat& ligne, const QString& colonne)
{
    return HelperWorkerMysql::convertirBlobVersString(ligne.valeur(colonne)).value_or(QString());
}

// Three outcomes: 1 is true, another readable number is false, and `defaut` comes in only when no
// integer can be read. A stored 2 is therefore false even where the default is true.
bool drapeau(const LigneResultat& ligne, const QString& colonne, bool defaut)
{
    const std::optional<qint64> valeur = HelperWorkerMysql::convertirVersInt(ligne.valeur(colonne));
    return valeur ? *valeur == 1 : defaut;
}

DateHeure dateOuMaintenant(const LigneResultat& ligne, const QString& colonne)
{
    return HelperWorkerMysql::parserDateSafe(ligne.valeur(colonne)).value_or(DateHeure::maintenant());
}

} // namespace pays_mysql

WorkerPaysMysql::WorkerPaysMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                 std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)), _prefixe(std::move(prefixe)), _debug(std::move(debug))
{
}

// Unreadable columns get a default instead of failing the row, so one bad value does not cost the
// whole list. `need_zip_code` and `display_tax_label` fall back to true, the other flags to false.
Pays WorkerPaysMysql::_mapperVersPays(const LigneResultat& ligne)
{
    using namespace pays_mysql;
    Pays p;
    p.idPays = entier(ligne, QStringLiteral("id_country"));
    p.idZone = entier(ligne, QStringLiteral("id_zone"));
    p.idCurrency = entier(ligne, QStringLiteral("id_currency"));
    p.isoCode = texte(ligne, QStringLiteral("iso_code"));
    p.callPrefix = entier(ligne, QStringLiteral("call_prefix"));
    p.actif = drapeau(ligne, QStringLiteral("active"), false);
    p.containsStates = drapeau(ligne, QStringLiteral("contains_states"), false);
    p.needIdentificationNumber = drapeau(ligne, QStringLiteral("need_identification_number"), false);
    p.needZipCode = drapeau(ligne, QStringLiteral("need_zip_code"), true);
    p.zipCodeFormat = texte(ligne, QStringLiteral("zip_code_format"));
    p.displayTaxLabel = drapeau(ligne, QStringLiteral("display_tax_label"), true);
    p.dateAdd = dateOuMaintenant(ligne, QStringLiteral("date_add"));
    p.dateUpd = dateOuMaintenant(ligne, QStringLiteral("date_upd"));
    p.nom = texte(ligne, QStringLiteral("name"));
    return p;
}

QCoro::Task<QList<Pays>> WorkerPaysMysql::recupererPaysBDD(qint64 idLangue)
{
    try {
        // The language is tested in the join and not in a WHERE: a country without a name in that
        // language keeps its row, with a NULL name, where a WHERE would drop it. MySQL sorts NULL
        // first in ascending order, which puts those countries at the head.
        const QString sql = QStringLiteral("SELECT c.*, cl.`name` FROM %1 c "
                                           "LEFT JOIN %2 cl ON c.`id_country` = cl.`id_country` AND cl.`id_lang` = ? "
                                           "ORDER BY cl.`name` ASC, c.`iso_code` ASC")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("country")),
                                     HelperWorkerMysql::table(_prefixe, QStringLiteral("country_lang")));
        const QVariantList parametres{idLangue};
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, pays_mysql::source, parametres);
        QList<Pays> pays;
        pays.reserve(resultat.taille());
        for (const LigneResultat ligne : resultat)
            pays.append(_mapperVersPays(ligne));
        co_return pays;
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("erreurs.worker_pays_recuperation"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       pays_mysql::source, std::nullopt, texteErreur(erreur));
        // Passed on after the log, so that the caller can tell a failed read from a shop without
        // countries.
        throw;
    }
}

QCoro::Task<QList<PaysLangue>> WorkerPaysMysql::recupererTraductionsPaysBDD()
{
    try {
        const QString sql = QStringLiteral("SELECT cl.* FROM %1 cl ORDER BY cl.`id_country` ASC, cl.`id_lang` ASC")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("country_lang")));
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, pays_mysql::source);
        QList<PaysLangue> noms;
        noms.reserve(resultat.taille());
        // The conversion is inside the try: a row that depuisMap refuses fails the whole read and
        // is logged like a failed statement.
        for (const LigneResultat ligne : resultat)
            noms.append(PaysLangue::depuisMap(ligne.versMap()));
        co_return noms;
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("erreurs.worker_pays_recuperation_traductions"),
                                {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                       pays_mysql::source, std::nullopt, texteErreur(erreur));
        throw;
    }
}
