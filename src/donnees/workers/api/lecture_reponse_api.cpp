#include "donnees/workers/api/lecture_reponse_api.h"

#include "config/exceptions.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace lecture_api {

QCoro::Task<QVariantList> lireElements(QString cleCollection, QString chemin, Serveur serveur,
                                       std::shared_ptr<ServiceDebug> debug, QString libelle, OptionsLectureApi options)
{
    const QString json =
        co_await HelperWorkerApi::executerRequeteGetJson(cleCollection, chemin, serveur, debug, libelle, options);
    co_return elementsDepuisJson(json, cleCollection);
}

QVariantList elementsDepuisJson(const QString& json, const QString& cleCollection)
{
    QString erreur;
    const QVariant decode = lireJson(json.toUtf8(), &erreur);
    if (!estObjet(decode))
        throw ErreurFormat(traduire(QStringLiteral("erreurs.reponse_json_illisible"),
                                    {{QStringLiteral("erreur"), erreur}}));
    const std::optional<QVariantList> elements = HelperWorkerApi::normaliserReponseJson(cleCollection, decode);
    if (!elements)
        throw ErreurFormat(traduire(QStringLiteral("erreurs.reponse_collection_inutilisable"),
                                    {{QStringLiteral("collection"), cleCollection},
                                     {QStringLiteral("body"),
                                      HelperWorkerApi::couper(HelperWorkerApi::masquerSecretsCorps(json), 200)}}));
    return *elements;
}

bool estObjet(const QVariant& valeur)
{
    return valeur.typeId() == qMetaTypeId<Ligne>();
}

bool drapeauUn(const QVariant& valeur)
{
    return !lecture::estNul(valeur) && valeur.toString() == QLatin1String("1");
}

std::optional<QString> texteOptionnel(const QVariant& valeur)
{
    if (lecture::estNul(valeur))
        return std::nullopt;
    return valeur.toString();
}

std::optional<DateHeure> dateOptionnelle(const QVariant& valeur)
{
    if (lecture::estDateZero(valeur))
        return std::nullopt;
    return lecture::date(valeur);
}

QString texteErreurMasque(std::exception_ptr erreur)
{
    return HelperWorkerApi::_masquerClesUrl(texteErreur(erreur));
}

void journaliserEchecElement(ServiceDebug& debug, const QString& source, const QString& cle, std::exception_ptr erreur)
{
    debug.ajouterMessage(traduire(cle, {{QStringLiteral("erreur"), texteErreurMasque(erreur)}}),
                         NiveauDebug::avertissement, source);
}

} // namespace lecture_api
