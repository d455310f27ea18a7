/*
 * Reads the shop's image types in one statement and maps each row to a typed object. Statement and
 * mapping share one try block, so a row that cannot be read is logged like a failed statement and
 * ends the whole read. The caller gets either the full list or the exception.
 */
#include "donnees/workers/mysql/worker_image_type_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

// Exactly one trailing underscore is dropped, because the table name used below starts with its
// own: "ps_" becomes "ps" and then ps_image_type, while "ps__" becomes "ps_" and keeps a double
// underscore in the name.
WorkerImageTypeMysql::WorkerImageTypeMysql(std::shared_ptr<ConnexionMysql> connexion, QString prefixe,
                                           std::shared_ptr<ServiceDebug> debug)
    : _connexion(std::move(connexion)),
      _prefixe(prefixe.endsWith(QLatin1Char('_')) ? prefixe.chopped(1) : prefixe),
      _debug(std::move(debug))
{
}

// The required columns throw when they do not fit, whereas a flag column that is not 1 just reads
// as false. An odd flag therefore never fails the read, but an unreadable width does.
TypeImage WorkerImageTypeMysql::_mapperVersTypeImage(const LigneResultat& ligne)
{
    const Ligne valeurs = ligne.versMap();
    TypeImage type;
    type.id = lecture::colonneEntierRequis(valeurs, QStringLiteral("id_image_type"));
    type.nom = lecture::colonneTexteRequis(valeurs, QStringLiteral("name"));
    type.width = lecture::colonneEntierRequis(valeurs, QStringLiteral("width"));
    type.height = lecture::colonneEntierRequis(valeurs, QStringLiteral("height"));
    type.products = lecture::vautUn(valeurs.valeur(QStringLiteral("products")));
    type.categories = lecture::vautUn(valeurs.valeur(QStringLiteral("categories")));
    type.manufacturers = lecture::vautUn(valeurs.valeur(QStringLiteral("manufacturers")));
    type.suppliers = lecture::vautUn(valeurs.valeur(QStringLiteral("suppliers")));
    type.stores = lecture::vautUn(valeurs.valeur(QStringLiteral("stores")));
    return type;
}

QCoro::Task<QList<TypeImage>> WorkerImageTypeMysql::recupererTypesImagesBDD()
{
    const QString source = QStringLiteral("WorkerImageTypeMysql");
    try {
        const QString sql = QStringLiteral("SELECT `id_image_type`, `name`, `width`, `height`, `products`, `categories`, "
                                           "`manufacturers`, `suppliers`, `stores` FROM %1 ORDER BY name")
                                .arg(HelperWorkerMysql::table(_prefixe, QStringLiteral("_image_type")));
        const ResultatMysql resultat = co_await HelperWorkerMysql::executerRequeteAvecLogs(_connexion, sql, _debug, source);
        QList<TypeImage> types;
        types.reserve(resultat.taille());
        for (const LigneResultat ligne : resultat)
            types.append(_mapperVersTypeImage(ligne));
        co_return types;
    } catch (const std::exception& erreur) {
        // The details too: the key's text has a place for them.
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                {{QStringLiteral("details"), texteErreur(erreur)}}),
                       source, std::nullopt, texteErreur(erreur));
        // Rethrows the same exception with its type intact, so the caller can tell a failed read
        // from a shop without image types.
        throw;
    }
}
