#pragma once
// The base of the entity services: the managers every service works with, taken from the
// service locator once at construction, its name (the source of its log lines), the shop
// filter of cache reads, and the dispatcher that writes one edited field into the local store.
// Each service holds its own local-store worker and builds its shop workers per operation
// through HelperService.
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class GestionnaireConfiguration;
class GestionnaireConfigurationMethodes;
class GestionnaireConnexionMysql;
class GestionnaireServeurs;
class ServiceDebug;

class ServiceEntiteBase {
public:
    // The service's writes into the local store, given by each service to the dispatcher.
    using EcritureColonne = std::function<QCoro::Task<>(QString nomColonne, QVariant valeur)>;
    using EcritureLangue = std::function<QCoro::Task<>(qint64 idLangue, QString nomColonne, QVariant valeur)>;
    using EcritureBoutiques = std::function<QCoro::Task<>(QList<qint64> shopIds)>;
    using ConversionChamp = std::function<QVariant(const QString& valeur)>;
    // Answers whether it wrote the field itself.
    using TraitementSpecifique = std::function<QCoro::Task<bool>(QString champ, QString valeur)>;

    explicit ServiceEntiteBase(std::shared_ptr<ServiceDebug> debug);
    virtual ~ServiceEntiteBase();
    ServiceEntiteBase(const ServiceEntiteBase&) = delete;
    ServiceEntiteBase& operator=(const ServiceEntiteBase&) = delete;

    virtual QString nomService() const = 0;

    // The selected shop when it is 1 or more; none (no shop filter) for every shop or none read.
    std::optional<int> idShopPourFiltre() const;

protected:
    // Writes one field as the screens and the journal name it: a special treatment first when
    // given; "shopIds" as the list of its comma-separated ids (empty pieces dropped; a piece
    // that is no integer fails); a field of the per-language map into that column of the
    // language (without a language nothing is written and the error is logged); any other
    // field into its mapped column, else the column of its own name, which the writer checks
    // against its table (an unknown name fails before anything else happens). The value is
    // converted when a conversion is given; the field "active" becomes 1 or 0.
    QCoro::Task<> modifierChampLocalement(QString champ, std::optional<qint64> idLangue,
                                          QHash<QString, QString> colonnesEntite, QHash<QString, QString> colonnesLangue,
                                          EcritureColonne ecrireColonne, EcritureLangue ecrireLangue,
                                          EcritureBoutiques ecrireBoutiques, QString valeur,
                                          QHash<QString, ConversionChamp> conversionsSpeciales = {},
                                          TraitementSpecifique traitementSpecifique = {});

    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<GestionnaireConfigurationMethodes> serviceMethodes;
    std::shared_ptr<GestionnaireConfiguration> serviceConfiguration;
    std::shared_ptr<GestionnaireConnexionMysql> gestionnaireConnexion;
    std::shared_ptr<GestionnaireServeurs> gererServeurs;
};
