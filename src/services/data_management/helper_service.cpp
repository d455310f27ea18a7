/*
 * Carries the plain steps under the header's templates: reaching the connected server, choosing
 * between web service and database, and wording log lines and progress reports. It also deletes
 * entities in the shop and the local store, and guards changes to shop lists. The services it
 * needs are looked up at each call and nothing is kept between calls. Connection steps come first:
 * a server or MySQL connection is read only after the manager has confirmed that it is connected,
 * and a refusal becomes a ReseauException.
 */
#include "services/data_management/helper_service.h"

#include "donnees/workers/api/contexte_serveur_api.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/drapeau_observable.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

#include <QSet>

namespace {

const QString sourceHelperService = QStringLiteral("HelperService");

} // namespace

std::shared_ptr<ServiceDebug> HelperService::debugPartage()
{
    return obtenirInstance<ServiceDebug>();
}

QCoro::Task<bool> HelperService::connexionAssuree()
{
    // The local pointer lives in the coroutine frame and so keeps the manager alive while the
    // connection is awaited.
    const auto serveurs = obtenirInstance<GestionnaireServeurs>();
    const bool connecte = co_await serveurs->assurerConnexion();
    co_return connecte;
}

QCoro::Task<> HelperService::exigerConnexion()
{
    const bool connecte = co_await connexionAssuree();
    if (!connecte)
        throw ReseauException(traduire(QStringLiteral("erreurs.aucun_serveur_connecte")), 0);
}

QCoro::Task<Serveur> HelperService::serveurConnecte()
{
    // Two cases end in the same exception: no connection could be made, or the manager is
    // connected but no longer has a current server when asked.
    const bool connecte = co_await connexionAssuree();
    std::optional<Serveur> serveur;
    if (connecte)
        serveur = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
    if (!serveur)
        throw ReseauException(traduire(QStringLiteral("erreurs.aucun_serveur_connecte")), 0);
    co_return *serveur;
}

QCoro::Task<std::shared_ptr<ConnexionMysql>> HelperService::connexionMysqlPrete()
{
    // The connection is checked here rather than through exigerConnexion so that the error names
    // MySQL, not the missing server.
    const bool connecte = co_await connexionAssuree();
    if (!connecte)
        throw ReseauException(traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")), 0);
    const std::shared_ptr<ConnexionMysql> connexion = co_await obtenirInstance<GestionnaireConnexionMysql>()->lireConnexion();
    co_return connexion;
}

// The default applies only when there is no connection object; a prefix held by a connection is
// returned as it is, even an empty one.
QString HelperService::prefixeConnexion(const std::shared_ptr<ConnexionMysql>& connexion)
{
    return connexion ? connexion->prefixeTable() : QStringLiteral("ps_");
}

// Any other configured method sends the callers to their database callback. The method table is
// read at each call, so callers that must not switch backend halfway, such as supprimerEntites,
// ask once and keep the answer.
bool HelperService::methodeParApi(TypeOperation operation)
{
    const MethodeOperation methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(operation);
    return methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
}

// The read templates call this after their catch block, since co_await is not allowed in a
// handler, and then rethrow the same exception. If the report to the manager throws, that new
// failure replaces the original one.
QCoro::Task<> HelperService::signalerEchecLecture(std::exception_ptr echec, bool journalEnPremier)
{
    const QString texte = texteErreur(echec);
    // Capturing by reference works across the await because both the text and the lambda live in
    // the coroutine frame.
    const auto journaliser = [&texte] {
        debugPartage()->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                        {{QStringLiteral("details"), texte}}),
                               sourceHelperService, std::nullopt, texte);
    };
    if (journalEnPremier)
        journaliser();
    co_await obtenirInstance<GestionnaireServeurs>()->signalerErreurConnexion(texte);
    if (!journalEnPremier)
        journaliser();
}

// Takes the last dotted segment, capitalises it and adds "s": "commun.entites.langue" gives
// "ServiceLangues". "pays" and "groupetaxes" need their own cases, since the rule would give
// "ServicePayss" and "ServiceGroupetaxess".
QString HelperService::sourceSucces(const QString& cleType)
{
    const QString segment = cleType.section(QLatin1Char('.'), -1);
    if (segment == QLatin1String("pays"))
        return QStringLiteral("ServicePays");
    if (segment == QLatin1String("taxe") || segment == QLatin1String("groupetaxes"))
        return QStringLiteral("ServiceTaxes");
    // A key that is empty or ends with a dot has no last segment; leaving here keeps at(0) below
    // from reading an empty string.
    if (segment.isEmpty())
        return QStringLiteral("Services");
    return QStringLiteral("Service") + segment.at(0).toUpper() + segment.mid(1) + QLatin1Char('s');
}

// Zero takes the singular, as in French: a count of 0 or 1 selects the "_singulier" key and 2 the
// "_pluriel" one.
QString HelperService::libelleType(const QString& cleType, qsizetype nombre)
{
    return traduire(cleType + (nombre <= 1 ? QStringLiteral("_singulier") : QStringLiteral("_pluriel")));
}

QString HelperService::libellePluriel(const QString& cleType)
{
    return traduire(cleType + QStringLiteral("_pluriel"));
}

void HelperService::journaliserChargementCache(const QString& cleType, qsizetype nombre)
{
    debugPartage()->info(traduire(QStringLiteral("logs_debug.chargement_depuis_cache"),
                                  {{QStringLiteral("type"), libelleType(cleType, nombre)},
                                   {QStringLiteral("count"), static_cast<qint64>(nombre)}}),
                         sourceHelperService);
}

void HelperService::journaliserSucces(const QString& cleType, qsizetype nombre, const QString& source)
{
    debugPartage()->succes(traduire(QStringLiteral("messages.recuperation_reussie"),
                                    {{QStringLiteral("type"), libelleType(cleType, nombre)},
                                     {QStringLiteral("count"), static_cast<qint64>(nombre)}}),
                           source);
}

void HelperService::signalerCle(const RappelProgression& progression, int pourcentage, const QString& cle,
                                const std::optional<QString>& type)
{
    // An empty callback means nobody follows the progress, so the translation is skipped as well.
    if (!progression)
        return;
    ParametresTraduction parametres;
    if (type)
        parametres.insert(QStringLiteral("type"), *type);
    progression(pourcentage, traduire(cle, parametres));
}

void HelperService::signalerNombreBoutiques(const RappelProgression& progression, int pourcentage, qsizetype nombre)
{
    if (progression)
        progression(pourcentage, traduire(QStringLiteral("messages_synchronisation.boutiques_a_synchroniser"),
                                          {{QStringLiteral("nombre"), nombre}}));
}

// The rank starts at 1. In the all-shops fetch the percentage runs from 50 to 75: with three shops
// the reports carry 58, 67 and 75.
void HelperService::signalerBoutique(const RappelProgression& progression, int pourcentage, qint64 idShop,
                                     qsizetype rang, qsizetype total)
{
    if (progression)
        progression(pourcentage, traduire(QStringLiteral("messages_synchronisation.boutique_en_cours"),
                                          {{QStringLiteral("id"), idShop},
                                           {QStringLiteral("rang"), rang},
                                           {QStringLiteral("total"), total}}));
}

void HelperService::signalerNombre(const RappelProgression& progression, int pourcentage, qsizetype nombre,
                                   const QString& type)
{
    if (!progression)
        return;
    progression(pourcentage, traduire(QStringLiteral("logs_debug.entites_recuperees_count"),
                                      {{QStringLiteral("count"), static_cast<qint64>(nombre)},
                                       {QStringLiteral("type"), type}}));
}

void HelperService::journaliserAucuneBoutique()
{
    debugPartage()->avertissement(traduire(QStringLiteral("multiboutique.aucune_boutique_cache_fallback")),
                                  sourceHelperService);
}

void HelperService::journaliserBoutique(qint64 idShop, const QString& detail)
{
    debugPartage()->debug(traduire(QStringLiteral("debug.boutique_detail"),
                                   {{QStringLiteral("id"), idShop}, {QStringLiteral("detail"), detail}}),
                          sourceHelperService);
}

void HelperService::journaliserElementsEcartes(const QString& cleType, const QString& boutique, qsizetype nombre)
{
    debugPartage()->avertissement(traduire(QStringLiteral("multiboutique.elements_inutilisables_cache_conserve"),
                                           {{QStringLiteral("type"), libellePluriel(cleType)},
                                            {QStringLiteral("boutique"), boutique},
                                            {QStringLiteral("count"), static_cast<qint64>(nombre)}}),
                                  sourceHelperService);
}

// The result is display text, not an id to compute with: either the shop's number or a translated
// phrase.
QString HelperService::boutiqueLue()
{
    std::optional<int> boutique;
    // The context is fetched only when it is registered; otherwise the text for all shops is used,
    // as it is for a selection of zero or less.
    if (LocalisateurServices::instance().estEnregistre<ContexteServeurApi>())
        boutique = obtenirInstance<ContexteServeurApi>()->boutiqueSelectionnee();
    if (boutique && *boutique > 0)
        return QString::number(*boutique);
    return traduire(QStringLiteral("multiboutique.toutes_boutiques"));
}

// The text is returned so that the all-shops fetch can keep the latest one and quote it in its
// exception if no shop answers.
QString HelperService::echecBoutique(std::exception_ptr echec, qint64 idShop, const QString& type)
{
    const QString texte = texteErreur(echec);
    debugPartage()->avertissement(traduire(QStringLiteral("multiboutique.erreur_recuperation_boutique"),
                                           {{QStringLiteral("id"), idShop},
                                            {QStringLiteral("type"), type},
                                            {QStringLiteral("erreur"), texte}}),
                                  sourceHelperService);
    return texte;
}

void HelperService::journaliserLectureIncomplete(const QString& type, qsizetype echecs, qsizetype boutiques)
{
    debugPartage()->avertissement(traduire(QStringLiteral("multiboutique.lecture_incomplete_cache_conserve"),
                                           {{QStringLiteral("type"), type},
                                            {QStringLiteral("echecs"), static_cast<qint64>(echecs)},
                                            {QStringLiteral("total"), static_cast<qint64>(boutiques)}}),
                                  sourceHelperService);
}

// The fallback wording covers a last failure whose own text was empty.
QString HelperService::texteToutesBoutiquesEchouees(const QString& derniereErreur)
{
    return traduire(QStringLiteral("erreurs.toutes_boutiques_echouees"),
                    {{QStringLiteral("erreur"), derniereErreur.isEmpty() ? QStringLiteral("Unknown error") : derniereErreur}});
}

// The number counts merged entities: ids 5 and 6 from one shop with 6 and 7 from another make 3.
// The shop count covers every shop tried, failed ones included.
void HelperService::journaliserTotal(qsizetype nombre, const QString& type, qsizetype boutiques)
{
    debugPartage()->succes(traduire(QStringLiteral("multiboutique.total_unique"),
                                    {{QStringLiteral("nombre"), static_cast<qint64>(nombre)},
                                     {QStringLiteral("type"), type},
                                     {QStringLiteral("boutiques"), static_cast<qint64>(boutiques)}}),
                           sourceHelperService);
}

QCoro::Task<> HelperService::supprimerEntites(QList<qint64> ids, RappelSuppression parId,
                                              SuppressionIds suppressionLocale, SuppressionIds suppressionApi,
                                              SuppressionIds suppressionBdd, TypeOperation operation,
                                              std::shared_ptr<DrapeauObservable> annulation)
{
    // Chosen once before any deletion, so a change of the configured method during the awaits
    // cannot split one list between two backends.
    const SuppressionIds suppressionDistante = methodeParApi(operation) ? suppressionApi : suppressionBdd;
    // Without a per-id callback the list goes out in one piece, and the cancel flag is not
    // consulted.
    if (!parId) {
        co_await suppressionDistante(ids);
        co_await suppressionLocale(ids);
        co_return;
    }
    const int total = static_cast<int>(ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        // At this point i ids are completely deleted, so it doubles as the count reported: a
        // cancel seen at i = 2 of 5 reports 2 out of 5. A cancel set while an id is being deleted
        // takes effect before the next one.
        if (annulation && annulation->valeur())
            throw SuppressionAnnuleeException(QStringLiteral("Suppression annulée par l'utilisateur"), i, total);
        const qint64 id = ids.at(i);
        debugPartage()->debug(traduire(QStringLiteral("logs_debug.suppression_progressive"),
                                       {{QStringLiteral("index"), QString::number(i + 1)},
                                        {QStringLiteral("total"), QString::number(total)},
                                        {QStringLiteral("id"), QString::number(id)}}),
                              sourceHelperService);
        const QList<qint64> seul{id};
        // The shop comes first: if it refuses, the local row is still there and matches the shop.
        // The callback runs last, so it hears only of ids gone from both sides.
        co_await suppressionDistante(seul);
        co_await suppressionLocale(seul);
        co_await parId(id);
    }
}

QList<qint64> HelperService::lireListeBoutiques(const QString& valeur)
{
    QList<qint64> ids;
    // Only truly empty pieces are skipped. "1, ,3" still holds a piece made of a space, which
    // trims to nothing and fails the conversion. An empty string gives an empty list, and
    // duplicates are kept.
    const QStringList pieces = valeur.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (!ok)
            throw ErreurTypeValeur(QStringLiteral("shopIds"), ErreurTypeValeur::Attendu::entier);
        ids.append(id);
    }
    return ids;
}

std::optional<QString> HelperService::verifierRetraitBoutiquesAutorise(const QString& champ,
                                                                       const QString& nouvelleValeur,
                                                                       const QList<qint64>& shopIdsActuels,
                                                                       TypeOperation operation)
{
    if (champ != QLatin1String("shopIds"))
        return std::nullopt;
    // Parsed whatever the configured method is, so a malformed list is refused for database
    // changes too.
    const QList<qint64> nouvelles = lireListeBoutiques(nouvelleValeur);
    // What remains after the new ids are taken out is what the change would drop: {1, 2, 3} with
    // "1,3" leaves {2}, while "1,2,3,4" leaves nothing. Added shops therefore never trigger the
    // exception.
    QSet<qint64> retirees(shopIdsActuels.cbegin(), shopIdsActuels.cend());
    for (const qint64 id : nouvelles)
        retirees.remove(id);
    if (!retirees.isEmpty() && methodeParApi(operation))
        throw LimitationApiException(traduire(QStringLiteral("erreurs.limitation_api_retrait_boutique")));
    // Built from the current ids in their given order. An entity without shops gives an empty
    // string, which differs from the nullopt that marks another field.
    QStringList texte;
    for (const qint64 id : shopIdsActuels)
        texte.append(QString::number(id));
    return texte.join(QLatin1Char(','));
}
