/*
 * Turns the edit of one field into one write to the local store through callbacks the calling
 * service supplies, so nothing here knows the tables. The routes are tried in a fixed order
 * (special treatment, shop list, per-language column, plain column) and the first that takes the
 * field ends the run. The arguments are taken by value because the coroutine may suspend and still
 * needs them afterwards. An exception from a callback or a conversion is not caught and reaches
 * the caller.
 */
#include "services/data_management/service_entite_base.h"

#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/helper_service.h"
#include "services/utils/service_debug.h"

ServiceEntiteBase::ServiceEntiteBase(std::shared_ptr<ServiceDebug> debug)
    : _debug(std::move(debug)),
      serviceMethodes(obtenirInstance<GestionnaireConfigurationMethodes>()),
      serviceConfiguration(obtenirInstance<GestionnaireConfiguration>()),
      gestionnaireConnexion(obtenirInstance<GestionnaireConnexionMysql>()),
      gererServeurs(obtenirInstance<GestionnaireServeurs>())
{
}

ServiceEntiteBase::~ServiceEntiteBase() = default;

std::optional<int> ServiceEntiteBase::idShopPourFiltre() const
{
    const std::optional<int> id = serviceConfiguration->idBoutiqueSelectionnee;
    if (id && *id >= 1)
        return id;
    return std::nullopt;
}

QCoro::Task<> ServiceEntiteBase::modifierChampLocalement(QString champ, std::optional<qint64> idLangue,
                                                         QHash<QString, QString> colonnesEntite,
                                                         QHash<QString, QString> colonnesLangue,
                                                         EcritureColonne ecrireColonne, EcritureLangue ecrireLangue,
                                                         EcritureBoutiques ecrireBoutiques, QString valeur,
                                                         QHash<QString, ConversionChamp> conversionsSpeciales,
                                                         TraitementSpecifique traitementSpecifique)
{
    // Comes first so that it can claim any field, even "shopIds" or "active"; when it answers
    // false, the rules below still apply.
    if (traitementSpecifique) {
        const bool traite = co_await traitementSpecifique(champ, valeur);
        if (traite)
            co_return;
    }

    if (champ == QLatin1String("shopIds")) {
        const QList<qint64> shopIds = HelperService::lireListeBoutiques(valeur);
        co_await ecrireBoutiques(shopIds);
        co_return;
    }

    const auto colonneLangue = colonnesLangue.constFind(champ);
    if (colonneLangue != colonnesLangue.constEnd()) {
        if (!idLangue) {
            _debug->erreur(traduire(QStringLiteral("commun.modification_necessite_langue"),
                                    {{QStringLiteral("champ"), champ}}),
                           nomService());
            co_return;
        }
        const QString colonne = *colonneLangue;
        co_await ecrireLangue(*idLangue, colonne, QVariant(valeur));
        co_return;
    }

    // A field missing from the map keeps its own name: with only nom mapped to name, "nom" goes to
    // name and "active" to active.
    const QString colonne = colonnesEntite.value(champ, champ);
    QVariant converti;
    // A conversion given for the field wins over the built-in rule for "active"; other fields go
    // on as the text they came in.
    const auto conversion = conversionsSpeciales.constFind(champ);
    if (conversion != conversionsSpeciales.constEnd())
        converti = (*conversion)(valeur);
    else if (champ == QLatin1String("active"))
        converti = lecture::booleenShop(QVariant(valeur), false) ? 1 : 0;
    else
        converti = valeur;
    co_await ecrireColonne(colonne, converti);
}
