/*
 * Holds the small readers and the failure logging that workers apply to decoded answers. Items
 * come back from lireElements as QVariants; estObjet tells which of them are rows, the other
 * readers turn a row's members into flags or optional values, and an error's text goes through
 * texteErreurMasque before it is logged.
 */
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
    // The items as decoded once: never written back as one text and read again.
    co_return co_await HelperWorkerApi::executerRequeteGetElementsJson(cleCollection, chemin, serveur, debug, libelle,
                                                                       options);
}

bool estObjet(const QVariant& valeur)
{
    // Compares the held type exactly, with no conversion, so after a true answer value<Ligne>()
    // gives the stored row itself; a text, a number or a list is refused.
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
