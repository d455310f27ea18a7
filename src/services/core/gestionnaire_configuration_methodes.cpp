/*
 * Keeps the method table in the single member `_configuration` and mirrors it as one JSON text in
 * the settings store. Every public change follows the same path: the table in memory is altered
 * first, then `sauvegarderConfiguration` writes all of it, so a failed write leaves memory ahead
 * of the store. The presets go through two private helpers that alter the table without saving,
 * which leaves the write to their callers. `chargerConfigurationMethodes` replaces the whole
 * table, so it has to run before any change that must be kept.
 */
#include "services/core/gestionnaire_configuration_methodes.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_config_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceConfigurationMethodes = QStringLiteral("GestionnaireConfigurationMethodes");
// Serves both as the key of the stored setting and as the column name shown in the error for a
// text of the wrong shape, so both change together.
const QString cleConfigurationMethodes = QStringLiteral("configuration_methodes");

// The stored text read as the table; fails on a text that is not a JSON object.
ConfigurationMethodes lireTableMethodes(const QString& texte)
{
    QString erreur;
    const QVariant json = lireJson(texte.toUtf8(), &erreur);
    // An invalid variant means the text could not be parsed; `erreur` then carries the reason to
    // the caller.
    if (!json.isValid())
        throw ErreurFormat(erreur);
    // Text such as `[1, 2]` is valid JSON but no table. Without this test `value<Ligne>()` would
    // give a default-constructed `Ligne` for a type it cannot convert, and the bad text would pass
    // for an empty table.
    if (json.typeId() != qMetaTypeId<Ligne>())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.colonne.table_attendue"),
                                    {{QStringLiteral("colonne"), cleConfigurationMethodes}}));
    return ConfigurationMethodes::depuisMap(json.value<Ligne>());
}

// The family of an operation: four operations each for categories to customers, then orders,
// configuration and images.
QString familleOperationMethodes(TypeOperation operation)
{
    // The order must follow the enumeration, since the position in this list is computed from the
    // numeric value of the operation.
    static const QStringList familles = {
        QStringLiteral("commun.categories"),     QStringLiteral("commun.produits"),
        QStringLiteral("commun.marques"),        QStringLiteral("commun.fournisseurs"),
        QStringLiteral("commun.colonnes.attributs"), QStringLiteral("commun.colonnes.caracteristiques"),
        QStringLiteral("commun.clients"),
    };
    // Seven families of four cover the values 0 to 27: an operation of value 9 gives 9 / 4 = 2,
    // the brands. An enumerator inserted among them shifts every later one into a wrong family
    // unless the list and the blocks of four are kept in step.
    const int indice = static_cast<int>(operation);
    if (indice < 4 * familles.size())
        return familles.at(indice / 4);
    // Reached from value 28 on. The default takes whatever is not named here, so a new enumerator
    // added at the end is filed under images until it gets its own case.
    switch (operation) {
    case TypeOperation::recupererCommandes:
    case TypeOperation::modifierCommande:
        return QStringLiteral("commun.commandes");
    case TypeOperation::recupererConfiguration:
        return QStringLiteral("commun.configuration");
    default:
        return QStringLiteral("commun.images");
    }
}

} // namespace

// The settings worker is built from what `database()` returns; `workerSqlite` itself is not kept
// by this object.
GestionnaireConfigurationMethodes::GestionnaireConfigurationMethodes(std::shared_ptr<ServiceDebug> debug,
                                                                     std::shared_ptr<WorkerSqlite> workerSqlite)
    : _debug(std::move(debug)), _workerConfig(std::make_unique<WorkerConfigSqlite>(workerSqlite->database()))
{
}

// Defined here because the header only forward-declares `WorkerConfigSqlite`, and destroying the
// `unique_ptr` needs the complete type.
GestionnaireConfigurationMethodes::~GestionnaireConfigurationMethodes() = default;

QCoro::Task<> GestionnaireConfigurationMethodes::chargerConfigurationMethodes()
{
    try {
        const std::optional<QString> texte = co_await _workerConfig->lireConfig(cleConfigurationMethodes);
        // An absent setting and an empty text are treated alike, so an empty text never reaches
        // the JSON reader and is not reported as an error.
        if (!texte || texte->isEmpty()) {
            _debug->avertissement(
                traduire(QStringLiteral("messages_services_config.aucune_configuration_trouvee_utilisation_defaut")),
                sourceConfigurationMethodes);
            _configuration = ConfigurationMethodes();
        } else {
            _configuration = lireTableMethodes(*texte);
        }
    } catch (...) {
        const QString details = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement"), {{QStringLiteral("details"), details}}),
                       sourceConfigurationMethodes, std::nullopt, details);
        // Covers a failed read as well as a text `lireTableMethodes` rejects; a table left from an
        // earlier load is dropped too.
        _configuration = ConfigurationMethodes();
    }
    // Reached on all three paths: it marks the end of the initialisation, not that a stored table
    // was found.
    _debug->succes(traduire(QStringLiteral("messages_services_config.service_configuration_methodes_initialise")),
                   sourceConfigurationMethodes);
}

MethodeOperation GestionnaireConfigurationMethodes::lireMethode(TypeOperation operation) const
{
    return _configuration.lireMethode(operation);
}

QList<MethodeOperation> GestionnaireConfigurationMethodes::lireMethodesDisponibles(TypeOperation operation)
{
    return ConfigurationMethodes::lireMethodesDisponibles(operation);
}

ModeRecuperationDonnees GestionnaireConfigurationMethodes::lireModeRecuperation() const
{
    return _configuration.lireModeRecuperation();
}

QCoro::Task<> GestionnaireConfigurationMethodes::definirMethode(TypeOperation operation, MethodeOperation methode)
{
    try {
        // Tested before anything is touched, so a refused method leaves both the table and the
        // store as they were.
        if (!ConfigurationMethodes::estMethodeDisponible(operation, methode))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.methode_indisponible")));
        _configuration.definirMethode(operation, methode);
        // A failed save has already been logged inside; the catch below logs it a second time and
        // passes it on.
        co_await sauvegarderConfiguration();
    } catch (...) {
        const QString details = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement"), {{QStringLiteral("details"), details}}),
                       sourceConfigurationMethodes, std::nullopt, details);
        throw;
    }
}

QCoro::Task<> GestionnaireConfigurationMethodes::definirModeRecuperationGlobal(ModeRecuperationDonnees mode)
{
    _configuration.definirModeRecuperation(mode);
    // Outside the try block on purpose of order: when this save fails, the exception leaves the
    // method before any server profile is read or modified.
    co_await sauvegarderConfiguration();

    // The profile in use keeps the mode, so that the next connection of it applies it again.
    try {
        // Looked up inside the try block, so a failing lookup ends in the warning below like any
        // other failure of the copy.
        const auto serveurs = obtenirInstance<GestionnaireServeurs>();
        std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
        if (!serveur) {
            const QList<Serveur> tous = co_await serveurs->lireServeurs();
            serveur = GestionnaireServeurs::serveurDonneesLocales(tous);
        }
        // An equal mode skips the profile write. Without a current server and without a fallback
        // one, nothing is copied and nothing is logged.
        if (serveur && serveur->modeRecuperation != mode) {
            // Only the mode is filled in, so it is the one change handed to `copyWith`.
            Serveur::Changements changements;
            changements.modeRecuperation = mode;
            co_await serveurs->modifierServeur(serveur->copyWith(changements));
            _debug->info(traduire(QStringLiteral("messages_debug.mode_serveur_synchronise"),
                                  {{QStringLiteral("mode"), nomValeur(mode)}}),
                         sourceConfigurationMethodes);
        }
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->avertissement(traduire(QStringLiteral("messages_debug.impossible_synchroniser_mode_serveur"),
                                       {{QStringLiteral("erreur"), erreur}}),
                              sourceConfigurationMethodes);
    }
}

QCoro::Task<> GestionnaireConfigurationMethodes::definirModeRecuperation()
{
    co_await definirModeRecuperationGlobal(ModeRecuperationDonnees::full);
}

QCoro::Task<> GestionnaireConfigurationMethodes::configurerApiPourTout()
{
    // The products mode is left alone, and an operation that does not allow the API keeps the
    // method it had.
    appliquerMethodePartout(MethodeOperation::api);
    co_await sauvegarderConfiguration();
}

QCoro::Task<> GestionnaireConfigurationMethodes::configurerBddPourTout()
{
    appliquerMethodePartout(MethodeOperation::baseDonnees);
    co_await sauvegarderConfiguration();
}

QCoro::Task<> GestionnaireConfigurationMethodes::configurerModeApiEtBdd()
{
    appliquerModeApiEtBdd();
    co_await sauvegarderConfiguration();
}

QCoro::Task<> GestionnaireConfigurationMethodes::configurerMethodesSelonServeur(ModeConnexion mode,
                                                                                ModeRecuperationDonnees modeRecuperation)
{
    try {
        // A mode matching none of the cases would leave the methods unchanged, while the products
        // mode below would still be set and saved.
        switch (mode) {
        case ModeConnexion::apiSeul:
            appliquerMethodePartout(MethodeOperation::api);
            break;
        case ModeConnexion::bddSeul:
            appliquerMethodePartout(MethodeOperation::baseDonnees);
            break;
        case ModeConnexion::apiEtBdd:
            appliquerModeApiEtBdd();
            break;
        }
        // Set before the save so that the preset and the mode go out in one write. Unlike
        // `definirModeRecuperationGlobal`, nothing is copied to a server profile here.
        _configuration.definirModeRecuperation(modeRecuperation);
        co_await sauvegarderConfiguration();
        _debug->info(traduire(QStringLiteral("messages_debug.mode_recuperation_applique"),
                              {{QStringLiteral("mode"), nomValeur(modeRecuperation)}}),
                     sourceConfigurationMethodes);
    } catch (...) {
        // The exception stops here. Whatever was set before it stays in `_configuration` and is
        // used by later reads, even though the store may still hold the previous table.
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_configuration_methodes"), {{QStringLiteral("erreur"), erreur}}),
                       sourceConfigurationMethodes, std::nullopt, erreur);
    }
}

QCoro::Task<> GestionnaireConfigurationMethodes::appliquerModeRecuperationServeur(ModeRecuperationDonnees modeRecuperation)
{
    try {
        // Same path as `configurerMethodesSelonServeur` without the preset: the save still writes
        // the methods, unchanged, because the table is stored whole.
        _configuration.definirModeRecuperation(modeRecuperation);
        co_await sauvegarderConfiguration();
        _debug->info(traduire(QStringLiteral("messages_debug.mode_recuperation_applique"),
                              {{QStringLiteral("mode"), nomValeur(modeRecuperation)}}),
                     sourceConfigurationMethodes);
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_configuration_methodes"), {{QStringLiteral("erreur"), erreur}}),
                       sourceConfigurationMethodes, std::nullopt, erreur);
    }
}

QCoro::Task<> GestionnaireConfigurationMethodes::sauvegarderConfiguration()
{
    try {
        // The inverse of `lireTableMethodes`: table to map, map to JSON, UTF-8 bytes to text. A
        // change to one direction needs the same change in the other, or stored tables stop
        // loading.
        const QString texte = QString::fromUtf8(ecrireJson(QVariant::fromValue(_configuration.versMap())));
        co_await _workerConfig->sauvegarderConfig(cleConfigurationMethodes, texte, QStringLiteral("json"));
        _debug->succes(traduire(QStringLiteral("configuration.methodes.messages.configuration_sauvegardee")),
                       sourceConfigurationMethodes);
    } catch (...) {
        const QString details = texteErreur(std::current_exception());
        const QString message =
            traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"), {{QStringLiteral("details"), details}});
        _debug->erreur(message, sourceConfigurationMethodes, std::nullopt, details);
        // The original exception type is lost here: callers get an `ErreurSimple` whose text
        // already contains the details.
        throw ErreurSimple(message);
    }
}

MapOrdonnee<QString, int> GestionnaireConfigurationMethodes::lireStatistiquesUtilisation() const
{
    const QString api = QStringLiteral("API");
    const QString baseDonnees = QStringLiteral("Base de données");
    const QString apiSeul = QStringLiteral("API seul");
    // Filled with zeros first, so a label that no operation uses is still present in the result.
    MapOrdonnee<QString, int> statistiques{{api, 0}, {baseDonnees, 0}, {apiSeul, 0}};
    for (const TypeOperation operation : valeursEnum<TypeOperation>()) {
        // Goes through `lireMethode`, so operations without a stored method are counted under
        // their default. With 3 `api`, 1 `baseDonnees`, 1 `bddSeul` and 2 `apiSeul`, the counts
        // are 3, 2 and 2.
        switch (lireMethode(operation)) {
        case MethodeOperation::api:
            ++statistiques[api];
            break;
        case MethodeOperation::baseDonnees:
        // Both database methods share one count, whereas `apiSeul` is counted apart from `api`.
        case MethodeOperation::bddSeul:
            ++statistiques[baseDonnees];
            break;
        case MethodeOperation::apiSeul:
            ++statistiques[apiSeul];
            break;
        }
    }
    return statistiques;
}

MapOrdonnee<QString, QList<TypeOperation>> GestionnaireConfigurationMethodes::lireOperationsParCategorie()
{
    // Built from the enumeration alone, not from the table, which is why the method can be static.
    MapOrdonnee<QString, QList<TypeOperation>> familles;
    for (const TypeOperation operation : valeursEnum<TypeOperation>())
        familles[familleOperationMethodes(operation)].append(operation);
    return familles;
}

void GestionnaireConfigurationMethodes::appliquerMethodePartout(MethodeOperation methode)
{
    for (const TypeOperation operation : valeursEnum<TypeOperation>()) {
        // Skipping instead of failing lets one preset run over operations with different allowed
        // methods. The caller must save afterwards.
        if (ConfigurationMethodes::estMethodeDisponible(operation, methode))
            _configuration.definirMethode(operation, methode);
    }
}

void GestionnaireConfigurationMethodes::appliquerModeApiEtBdd()
{
    for (const TypeOperation operation : valeursEnum<TypeOperation>()) {
        // The choice rests on the text `nomValeur` gives, lowered so that the two words match
        // wherever they stand and whatever their capitals. An operation whose name lacks both goes
        // to the database, including a new one that adds or deletes under another verb.
        const QString nom = nomValeur(operation).toLower();
        const MethodeOperation methode = nom.contains(QLatin1String("ajouter")) || nom.contains(QLatin1String("supprimer"))
                                             ? MethodeOperation::api
                                             : MethodeOperation::baseDonnees;
        // A disallowed choice leaves the previous method in place, not the default one, so the
        // result can depend on what the table held before.
        if (ConfigurationMethodes::estMethodeDisponible(operation, methode))
            _configuration.definirMethode(operation, methode);
    }
}
