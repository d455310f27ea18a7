/*
 * Holds the shop configuration in memory in front of the SQLite workers: languages, shops, tax
 * groups, the current selections and the preferred image types. Reads answer from memory when they
 * can, otherwise await a worker and keep the result; forced reloads empty a cache before loading
 * it again. Saves that change a selection update memory and then emit a signal, so listeners read
 * the new state. The image type and tax sections build on this: the first picks a type by its area
 * and saves it, the second turns a group's rate into a price conversion. Most failures are logged
 * here, then either rethrown or turned into an empty result.
 */
#include "services/core/gestionnaire_configuration.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_config_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

const QString sourceGestionnaireConfiguration = QStringLiteral("GestionnaireConfiguration");
const QString cleGroupeTaxeProduits = QStringLiteral("meilleur_groupe_taxe_produits");

// The first language flagged as default, else language 1, else the first of the list.
Langue langueParDefautConfiguration(const QList<Langue>& langues)
{
    for (const Langue& langue : langues) {
        if (langue.estParDefaut)
            return langue;
    }
    for (const Langue& langue : langues) {
        if (langue.idLangue == 1)
            return langue;
    }
    // The list must not be empty, as first() needs an element; prechargerLangues checks this
    // before calling.
    return langues.first();
}

// Six decimals, as a price is stored.
double arrondiPrixConfiguration(double prix)
{
    // Rounds by way of decimal text: 12.3456789 becomes "12.345679" and then 12.345679.
    return QString::number(prix, 'f', 6).toDouble();
}

} // namespace

// workerSqlite must not be null: its database is read at once to build _workerConfig, which
// belongs to this manager alone. The other workers are shared with whoever passed them.
GestionnaireConfiguration::GestionnaireConfiguration(std::shared_ptr<ServiceDebug> debug,
                                                     std::shared_ptr<WorkerImageTypeSqlite> workerImageType,
                                                     std::shared_ptr<WorkerLangueSqlite> workerLangue,
                                                     std::shared_ptr<WorkerTaxeSqlite> workerTaxe,
                                                     std::shared_ptr<WorkerBoutiqueSqlite> workerBoutique,
                                                     std::shared_ptr<WorkerSqlite> workerSqlite, QObject* parent)
    : QObject(parent), _debug(std::move(debug)), _workerImageType(std::move(workerImageType)),
      _workerLangue(std::move(workerLangue)), _workerTaxe(std::move(workerTaxe)),
      _workerBoutique(std::move(workerBoutique)),
      _workerConfig(std::make_unique<WorkerConfigSqlite>(workerSqlite->database()))
{
}

// Defined here, where the included header makes WorkerConfigSqlite a complete type, as a
// unique_ptr needs in order to delete it.
GestionnaireConfiguration::~GestionnaireConfiguration() = default;

// --- Loading ---

QCoro::Task<> GestionnaireConfiguration::prechargerTypesImagesOptimaux()
{
    // The values are read one after the other. If a read fails, those before it stay set, the
    // later ones keep what they had, and the caller gets the exception after it is logged.
    try {
        _meilleurTypeImageCategories = co_await _workerConfig->lireMeilleurTypeImageCategories();
        _meilleurTypeImageMarques = co_await _workerConfig->lireMeilleurTypeImageMarques();
        _meilleurTypeImageProduits = co_await _workerConfig->lireMeilleurTypeImageProduits();
        // Notes the version before waiting. If it was 4 and a save of group 7 makes it 5 during
        // the read, the comparison fails and 7 stays, instead of being overwritten by the older
        // value.
        const quint64 versionTaxe = _versionGroupeTaxeProduits;
        const std::optional<int> groupeTaxe = co_await _workerConfig->lireMeilleurGroupeTaxeProduits();
        if (versionTaxe == _versionGroupeTaxeProduits)
            _meilleurGroupeTaxeProduits = groupeTaxe;
        idBoutiqueSelectionnee = co_await _workerConfig->lireIdBoutiqueSelectionnee();
        idPaysParDefaut = co_await _workerConfig->lireIdPaysParDefaut();
    } catch (...) {
        const QString details = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_initialisation_service"), {{QStringLiteral("details"), details}}),
                       sourceGestionnaireConfiguration, std::nullopt, details);
        throw;
    }
    _debug->succes(traduire(QStringLiteral("messages_services_config.service_configuration_initialise")),
                   sourceGestionnaireConfiguration);
}

QCoro::Task<> GestionnaireConfiguration::prechargerLangues()
{
    // An absent list means not read yet, while an empty one means read with nothing found. Both
    // states matter: an empty list also ends the call here, so the database is not asked again
    // until the cache is reset.
    if (_langues)
        co_return;
    try {
        const QList<Langue> langues = co_await _workerLangue->lireLangues();
        _langues = langues;
        _journaliserPremierChargement(_premierChargementLangues, QStringLiteral("commun.entites.langue_pluriel"),
                                      langues.size());
        // Picks a language just when none is selected, so a reload keeps the user's choice. It is
        // set directly and without changementLangueStream, since this is a starting value and not
        // a change.
        if (!_langueSelectionnee && !langues.isEmpty())
            _langueSelectionnee = langueParDefautConfiguration(langues);
    } catch (...) {
        const QString details = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_prechargement_langues"), {{QStringLiteral("details"), details}}),
                       sourceGestionnaireConfiguration, std::nullopt, details);
        // A failure is remembered as an empty list and not rethrown. Later calls return at once
        // until the cache is reset, for example by forcerRechargementLangues.
        _langues = QList<Langue>();
    }
}

QCoro::Task<> GestionnaireConfiguration::prechargerBoutiques()
{
    if (_boutiques)
        co_return;
    try {
        QList<Boutique> boutiques = co_await _workerBoutique->lireBoutiques();
        // Shops are kept by rising id whatever order the worker gives: 3, 1, 2 becomes 1, 2, 3.
        std::stable_sort(boutiques.begin(), boutiques.end(),
                         [](const Boutique& a, const Boutique& b) { return a.idShop < b.idShop; });
        _boutiques = boutiques;
        _journaliserPremierChargement(_premierChargementBoutiques, QStringLiteral("commun.entites.boutique_pluriel"),
                                      boutiques.size());
    } catch (...) {
        const QString details = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_prechargement_boutiques"), {{QStringLiteral("details"), details}}),
                       sourceGestionnaireConfiguration, std::nullopt, details);
        // As for the languages, a failed read counts as loaded and empty, which also makes
        // estMultiBoutique answer false.
        _boutiques = QList<Boutique>();
    }
}

QCoro::Task<> GestionnaireConfiguration::prechargerGroupesTaxes()
{
    // Follows the same rule as the languages and shops: one read, then memory until the cache is
    // reset.
    if (_groupesTaxes)
        co_return;
    try {
        const QList<GroupeTaxes> groupes = co_await _workerTaxe->lireGroupesTaxes();
        _groupesTaxes = groupes;
        _journaliserPremierChargement(_premierChargementGroupesTaxes, QStringLiteral("commun.entites.groupetaxes_pluriel"),
                                      groupes.size());
    } catch (...) {
        const QString details = texteErreur(std::current_exception());
        _debug->erreur(
            traduire(QStringLiteral("erreurs.erreur_prechargement_groupes_taxes"), {{QStringLiteral("details"), details}}),
            sourceGestionnaireConfiguration, std::nullopt, details);
        // The empty list left here tells _conversionPrix that no groups are available, so it does
        // not warn about a missing group for each price.
        _groupesTaxes = QList<GroupeTaxes>();
    }
}

void GestionnaireConfiguration::_journaliserPremierChargement(bool& premier, const QString& cleType, qsizetype nombre)
{
    // The flag is the caller's own, one per kind of data, passed by reference. An empty load does
    // not use it up: loads of 0, 5 and 5 entries, starting from true, write one message, with the
    // count 5.
    if (nombre == 0 || !premier)
        return;
    premier = false;
    _debug->info(traduire(QStringLiteral("logs_debug.chargement_depuis_cache"),
                          {{QStringLiteral("type"), traduire(cleType)}, {QStringLiteral("count"), nombre}}),
                 sourceGestionnaireConfiguration);
}

QCoro::Task<QList<Langue>> GestionnaireConfiguration::obtenirLangues()
{
    // prechargerLangues absorbs a failed read, so the caller gets an empty list both then and when
    // there are no languages, and cannot tell the two apart.
    co_await prechargerLangues();
    co_return _langues.value_or(QList<Langue>());
}

QCoro::Task<QList<Boutique>> GestionnaireConfiguration::obtenirBoutiques()
{
    co_await prechargerBoutiques();
    co_return _boutiques.value_or(QList<Boutique>());
}

QCoro::Task<QList<GroupeTaxes>> GestionnaireConfiguration::obtenirGroupesTaxes()
{
    // An empty list here can mean a failed read, already logged by prechargerGroupesTaxes.
    co_await prechargerGroupesTaxes();
    co_return _groupesTaxes.value_or(QList<GroupeTaxes>());
}

QCoro::Task<QList<TypeImage>> GestionnaireConfiguration::obtenirTypesImages()
{
    try {
        // Image types are not kept in memory: each call reads them from the worker again.
        const QList<TypeImage> types = co_await _workerImageType->lireTypesImages();
        // Zero takes the singular form as well as one.
        const QString cleType = types.size() <= 1 ? QStringLiteral("commun.entites.type_image_singulier")
                                                  : QStringLiteral("commun.entites.type_image_pluriel");
        _debug->succes(traduire(QStringLiteral("messages.recuperation_reussie"),
                                {{QStringLiteral("type"), traduire(cleType)}, {QStringLiteral("count"), types.size()}}),
                       sourceGestionnaireConfiguration);
        co_return types;
    } catch (...) {
        const QString details = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"), {{QStringLiteral("details"), details}}),
                       sourceGestionnaireConfiguration, std::nullopt, details);
    }
    co_return QList<TypeImage>();
}

QCoro::Task<> GestionnaireConfiguration::forcerRechargementLangues()
{
    // The reset must come first, because prechargerLangues returns at once while a list is held.
    invaliderCacheLangues();
    co_await prechargerLangues();
    // Sent after the load, so listeners find the new list. It is also sent when the read failed,
    // and the list is then empty.
    emit languesRechargeesStream();
}

QCoro::Task<> GestionnaireConfiguration::forcerRechargementBoutiques()
{
    invaliderCacheBoutiques();
    co_await prechargerBoutiques();
    QStringList ids;
    // The ids are gathered for the log message alone; they come out sorted, as prechargerBoutiques
    // ordered the shops.
    for (const Boutique& boutique : _boutiques.value_or(QList<Boutique>()))
        ids.append(QString::number(boutique.idShop));
    _debug->succes(traduire(QStringLiteral("messages_debug.cache_boutiques_recharge"),
                            {{QStringLiteral("nombre"), static_cast<qint64>(ids.size())},
                             {QStringLiteral("ids"), ids.join(QStringLiteral(", "))}}),
                   sourceGestionnaireConfiguration);
    // The saved selection replaces the one in memory before listeners are told. This read is
    // outside any try here: if it throws, the caller gets the exception and the signal is not
    // sent.
    idBoutiqueSelectionnee = co_await _workerConfig->lireIdBoutiqueSelectionnee();
    emit boutiquesRechargeesStream();
}

QCoro::Task<> GestionnaireConfiguration::forcerRechargementGroupesTaxes()
{
    // Same order as the other reloads, reset and then load, but no signal follows; a caller that
    // needs to refresh a view does so after awaiting this.
    invaliderCacheGroupesTaxes();
    co_await prechargerGroupesTaxes();
}

void GestionnaireConfiguration::invaliderCacheLangues()
{
    // Drops the list without reading anything: the next prechargerLangues or obtenirLangues goes
    // to the database. The selected language is kept.
    _langues.reset();
}

void GestionnaireConfiguration::invaliderCacheBoutiques()
{
    // Until the next load, lireBoutiqueSelectionnee gives none and estMultiBoutique gives false,
    // since neither loads the shops itself.
    _boutiques.reset();
}

void GestionnaireConfiguration::invaliderCacheGroupesTaxes()
{
    _groupesTaxes.reset();
}

void GestionnaireConfiguration::invaliderCacheCategories()
{
    categories.reset();
    // Sent after the reset, so a directly connected listener that looks at the categories finds
    // them gone. The attribute, characteristic and address resets below send nothing.
    emit categoriesModifieesStream();
}

void GestionnaireConfiguration::invaliderCacheAttributs()
{
    groupesAttributs.reset();
}

void GestionnaireConfiguration::invaliderCacheCaracteristiques()
{
    caracteristiques.reset();
}

void GestionnaireConfiguration::invaliderCacheAdresses()
{
    adresses.reset();
}

void GestionnaireConfiguration::viderCacheMemoire()
{
    // Works on memory alone: nothing is deleted from the database, and no signal is sent from
    // here.
    _meilleurTypeImageCategories.reset();
    _meilleurTypeImageMarques.reset();
    _meilleurTypeImageProduits.reset();
    // From here lireIdLangueSelectionnee answers 1, until a load picks the default language or one
    // is saved.
    _langueSelectionnee.reset();
    _langues.reset();
    _groupesTaxes.reset();
    _boutiques.reset();
    idPaysParDefaut.reset();
    idBoutiqueSelectionnee.reset();
    pays.reset();
    adresses.reset();
    categories.reset();
    groupesAttributs.reset();
    caracteristiques.reset();
    prixSpeciaux.reset();
    // Rises at each emptying, so a value noted earlier that no longer matches shows the cache was
    // emptied in between.
    ++_compteurCache;
}

void GestionnaireConfiguration::notifierDonneesRechargees()
{
    // Kept apart from viderCacheMemoire, which sends nothing, so a reload can be placed between
    // the emptying and this signal.
    emit cacheVideStream();
}

// --- Selections ---

qint64 GestionnaireConfiguration::lireIdLangueSelectionnee() const
{
    // Gives 1 when nothing is selected, so callers get an id in all cases but cannot tell a real
    // choice of 1 from the fallback.
    return _langueSelectionnee ? _langueSelectionnee->idLangue : 1;
}

void GestionnaireConfiguration::sauvegarderLangueSelectionnee(const Langue& langue)
{
    // Compared by id alone, and before the assignment that would make both sides equal.
    const bool change = !_langueSelectionnee || _langueSelectionnee->idLangue != langue.idLangue;
    // Stored even when the id is the same, so other fields of the language are refreshed; the
    // signal is sent just for a new id. The selection is held in memory and not written to the
    // database here.
    _langueSelectionnee = langue;
    if (change)
        emit changementLangueStream(langue);
}

QCoro::Task<std::optional<Langue>> GestionnaireConfiguration::lireLangueParId(qint64 idLangue)
{
    try {
        co_await prechargerLangues();
        for (const Langue& langue : _langues.value_or(QList<Langue>())) {
            if (langue.idLangue == idLangue)
                co_return langue;
        }
        // Caught just below: an unknown id takes the same path as an error, is logged with its id,
        // and the caller gets none instead of an exception.
        throw ErreurSimple(traduire(QStringLiteral("erreurs.langue_introuvable"), {{QStringLiteral("id"), idLangue}}));
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        const QString details = QStringLiteral("langue ID %1: %2").arg(idLangue).arg(erreur);
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"), {{QStringLiteral("details"), details}}),
                       sourceGestionnaireConfiguration, std::nullopt, erreur);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<int>> GestionnaireConfiguration::lireIdBoutiqueSelectionnee()
{
    // A held 0 counts as a value and is returned: it is what definirBoutiqueSelectionnee stores
    // for no particular shop.
    if (idBoutiqueSelectionnee)
        co_return *idBoutiqueSelectionnee;
    try {
        const std::optional<int> lu = co_await _workerConfig->lireIdBoutiqueSelectionnee();
        // When nothing is saved, memory is left empty, so the next call asks the database again.
        if (lu)
            idBoutiqueSelectionnee = lu;
        co_return lu;
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("debug.gestionnaire_config_erreur_recuperation_id_boutique"),
                                {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                       sourceGestionnaireConfiguration);
    }
    co_return std::nullopt;
}

std::optional<Boutique> GestionnaireConfiguration::lireBoutiqueSelectionnee() const
{
    // Synchronous, so it loads nothing: it needs both the selected id and the shop list already in
    // memory, and gives none otherwise.
    if (!idBoutiqueSelectionnee || !_boutiques)
        return std::nullopt;
    for (const Boutique& boutique : *_boutiques) {
        if (boutique.idShop == *idBoutiqueSelectionnee)
            return boutique;
    }
    return std::nullopt;
}

QCoro::Task<> GestionnaireConfiguration::definirBoutiqueSelectionnee(std::optional<Boutique> boutique)
{
    // Noted before the assignment below, as the test after the save needs the old value.
    const std::optional<int> precedente = idBoutiqueSelectionnee;
    // No shop is stored as 0 and not as an absent value, so later reads answer from memory.
    const int nouvelle = boutique ? static_cast<int>(boutique->idShop) : 0;
    idBoutiqueSelectionnee = nouvelle;
    co_await _workerConfig->sauvegarderIdBoutiqueSelectionnee(nouvelle);
    // The save takes place even for the same shop, but the reset and the signal do not. Going from
    // no value to 0 counts as a change, since an empty optional differs from 0.
    if (precedente == nouvelle)
        co_return;
    // Counts actual changes of shop, so that a value noted before a wait shows afterwards whether
    // the shop changed.
    ++_compteurBoutique;
    // Filled for one shop: the listeners of the change must find them gone.
    categories.reset();
    groupesAttributs.reset();
    caracteristiques.reset();
    prixSpeciaux.reset();
    emit changementBoutiqueStream(nouvelle);
}

QCoro::Task<> GestionnaireConfiguration::supprimerBoutiqueSelectionnee()
{
    try {
        // The database comes first: if it fails, the selection in memory is still there and the
        // caller gets the exception.
        co_await _workerConfig->supprimerBoutiqueSelectionnee();
        // Left absent and not 0, so the next lireIdBoutiqueSelectionnee reads the database again.
        // No change signal is sent here.
        idBoutiqueSelectionnee.reset();
        _debug->info(traduire(QStringLiteral("debug.gestionnaire_config_boutique_supprimee")), sourceGestionnaireConfiguration);
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("debug.gestionnaire_config_erreur_suppression_boutique"),
                                {{QStringLiteral("erreur"), erreur}}),
                       sourceGestionnaireConfiguration, std::nullopt, erreur);
        throw;
    }
}

bool GestionnaireConfiguration::estMultiBoutique() const
{
    // Also false while the shops are not loaded, so a caller that depends on the answer should
    // await prechargerBoutiques first.
    return _boutiques && _boutiques->size() > 1;
}

QCoro::Task<std::optional<int>> GestionnaireConfiguration::lireMeilleurGroupeTaxeProduits()
{
    if (_meilleurGroupeTaxeProduits)
        co_return *_meilleurGroupeTaxeProduits;
    try {
        // Paired with the increments in the save and the removal: the number moves when one of
        // them completes, which is how the test after the wait notices it.
        const quint64 version = _versionGroupeTaxeProduits;
        const std::optional<int> lu = co_await _workerConfig->lireMeilleurGroupeTaxeProduits();
        // Saved or removed meanwhile: that change holds, not what was read before it.
        if (version != _versionGroupeTaxeProduits)
            co_return _meilleurGroupeTaxeProduits;
        // An absent value is returned but not remembered, so the following call reads again.
        if (lu)
            _meilleurGroupeTaxeProduits = lu;
        co_return lu;
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("meilleur groupe taxe produits: ") + erreur}}),
                       sourceGestionnaireConfiguration, std::nullopt, erreur);
    }
    co_return std::nullopt;
}

QCoro::Task<> GestionnaireConfiguration::sauvegarderMeilleurGroupeTaxeProduits(int idGroupe)
{
    try {
        // Written to the database before memory changes: a failed save leaves the old group, the
        // version and the listeners untouched, and is rethrown after being logged.
        co_await _workerConfig->sauvegarderMeilleurGroupeTaxeProduits(idGroupe);
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_sauvegarde_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("meilleur groupe taxe produits: ") + erreur}}),
                       sourceGestionnaireConfiguration, std::nullopt, erreur);
        throw;
    }
    _meilleurGroupeTaxeProduits = idGroupe;
    // Makes a read that is still waiting discard its result. It moves together with the value and
    // before the signal, so listeners see both updated.
    ++_versionGroupeTaxeProduits;
    emit changementTaxeStream(idGroupe);
}

QCoro::Task<> GestionnaireConfiguration::retirerMeilleurGroupeTaxeProduits()
{
    try {
        // Deletes the saved entry itself, so a later read finds no group, which differs from a
        // saved group 0.
        co_await _workerConfig->supprimerConfig(cleGroupeTaxeProduits);
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_suppression_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("meilleur groupe taxe produits: ") + erreur}}),
                       sourceGestionnaireConfiguration, std::nullopt, erreur);
        throw;
    }
    _meilleurGroupeTaxeProduits.reset();
    // Needed for a removal too: a read begun before it could otherwise put the removed group back
    // in memory.
    ++_versionGroupeTaxeProduits;
    emit changementTaxeStream(std::nullopt);
    _debug->info(traduire(QStringLiteral("configuration.taxe_retiree")), sourceGestionnaireConfiguration);
}

QCoro::Task<> GestionnaireConfiguration::sauvegarderIdPaysParDefaut(int idPays)
{
    idPaysParDefaut = idPays;
    // Neither logged nor caught here: a failed save reaches the caller as an exception.
    co_await _workerConfig->sauvegarderIdPaysParDefaut(idPays);
}

// --- Best image types ---

GestionnaireConfiguration::ProprietesGenreImage GestionnaireConfiguration::_proprietes(GenreImage genre)
{
    // Gives, for one kind of image, the TypeImage flag that marks a type as usable for it, the
    // target area in pixels (4900, 10000 or 22500) and the words for the log messages. There is no
    // default label, so compilers that warn about unhandled enumerators can point out a new kind
    // here; at run time it would be treated as products.
    switch (genre) {
    case GenreImage::categories:
        return {&TypeImage::categories, 70 * 70, QStringLiteral("catégories"), QStringLiteral("meilleur type image: ")};
    case GenreImage::marques:
        return {&TypeImage::manufacturers, 100 * 100, QStringLiteral("marques/fabricants"),
                QStringLiteral("meilleur type image marques: ")};
    case GenreImage::produits:
        break;
    }
    return {&TypeImage::products, 150 * 150, QStringLiteral("produits"), QStringLiteral("meilleur type image produits: ")};
}

std::optional<QString>& GestionnaireConfiguration::_meilleurTypeImage(GenreImage genre)
{
    // Returns a reference to the field itself, so the read and the save can assign through it. The
    // mapping must stay in step with the switches that choose the worker's methods.
    switch (genre) {
    case GenreImage::categories:
        return _meilleurTypeImageCategories;
    case GenreImage::marques:
        return _meilleurTypeImageMarques;
    case GenreImage::produits:
        break;
    }
    return _meilleurTypeImageProduits;
}

QCoro::Task<std::optional<QString>> GestionnaireConfiguration::_calculerEtSauvegarderMeilleurType(GenreImage genre,
                                                                                                   QList<TypeImage> types)
{
    const ProprietesGenreImage g = _proprietes(genre);
    try {
        // Looks for the type whose area is nearest to the target, among those flagged for this
        // kind. The distance starts at the largest value, so the first candidate is accepted
        // whatever its size.
        std::optional<TypeImage> meilleur;
        qint64 meilleureDistance = std::numeric_limits<qint64>::max();
        for (const TypeImage& type : types) {
            // drapeau is a pointer to a member, which lets one loop test a different flag for each
            // kind.
            if (!(type.*g.drapeau))
                continue;
            // For categories the target is 4900: 45 x 45 is 2875 away, 98 x 98 is 4704 away and
            // 125 x 125 is 10725 away, so the first wins. Proportions do not count: 49 x 100 has a
            // distance of 0.
            const qint64 distance = std::abs(type.width * type.height - g.surfaceCible);
            // Strictly smaller, so of two types at the same distance the one listed first is kept.
            if (distance < meilleureDistance) {
                meilleur = type;
                meilleureDistance = distance;
            }
        }
        // With an empty list or no flagged type, nothing is saved: the previous choice stays in
        // memory and in the database, and the caller gets none.
        if (!meilleur) {
            _debug->avertissement(traduire(QStringLiteral("messages_services_config.aucun_type_image_trouve"),
                                           {{QStringLiteral("entity"), g.libelle}}),
                                  sourceGestionnaireConfiguration);
            co_return std::nullopt;
        }
        co_await _sauvegarderMeilleurType(genre, meilleur->nom);
        _debug->succes(traduire(QStringLiteral("messages_debug.meilleur_type_image_calcule_sauvegarde"),
                                {{QStringLiteral("type"), meilleur->nom},
                                 {QStringLiteral("largeur"), meilleur->width},
                                 {QStringLiteral("hauteur"), meilleur->height}}),
                       sourceGestionnaireConfiguration);
        co_return meilleur->nom;
    } catch (...) {
        // A failed save arrives here after _sauvegarderMeilleurType has logged and rethrown it. It
        // is logged again as a failed calculation, and the caller gets none instead of an
        // exception.
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_calcul_donnees"), {{QStringLiteral("details"), g.prefixe + erreur}}),
                       sourceGestionnaireConfiguration, std::nullopt, erreur);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> GestionnaireConfiguration::_lireMeilleurType(GenreImage genre)
{
    // Returns a copy of the remembered name; the database is read when there is none.
    if (const std::optional<QString>& enMemoire = _meilleurTypeImage(genre))
        co_return QString(*enMemoire);
    try {
        std::optional<QString> lu;
        switch (genre) {
        case GenreImage::categories:
            lu = co_await _workerConfig->lireMeilleurTypeImageCategories();
            break;
        case GenreImage::marques:
            lu = co_await _workerConfig->lireMeilleurTypeImageMarques();
            break;
        case GenreImage::produits:
            lu = co_await _workerConfig->lireMeilleurTypeImageProduits();
            break;
        }
        // An absent name is not remembered, so a type computed and saved later is found by the
        // next read.
        if (lu)
            _meilleurTypeImage(genre) = lu;
        co_return lu;
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_donnees"),
                                {{QStringLiteral("details"), _proprietes(genre).prefixe + erreur}}),
                       sourceGestionnaireConfiguration, std::nullopt, erreur);
    }
    co_return std::nullopt;
}

QCoro::Task<> GestionnaireConfiguration::_sauvegarderMeilleurType(GenreImage genre, QString nom)
{
    // The name is a by-value parameter because it is used after the wait, when a caller's string
    // might no longer exist.
    try {
        switch (genre) {
        case GenreImage::categories:
            co_await _workerConfig->sauvegarderMeilleurTypeImageCategories(nom);
            break;
        case GenreImage::marques:
            co_await _workerConfig->sauvegarderMeilleurTypeImageMarques(nom);
            break;
        case GenreImage::produits:
            co_await _workerConfig->sauvegarderMeilleurTypeImageProduits(nom);
            break;
        }
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_sauvegarde_donnees"),
                                {{QStringLiteral("details"), _proprietes(genre).prefixe + erreur}}),
                       sourceGestionnaireConfiguration, std::nullopt, erreur);
        // Passed on so the line that updates memory is skipped: memory and database then still
        // agree on the old name.
        throw;
    }
    _meilleurTypeImage(genre) = nom;
}

QCoro::Task<std::optional<QString>> GestionnaireConfiguration::calculerEtSauvegarderMeilleurTypeImage(QList<TypeImage> types)
{
    // The public calls for the three kinds differ in the genre they pass; the shared work is in
    // the private method. The list is taken by value, then moved, so it stays valid through the
    // waits.
    co_return co_await _calculerEtSauvegarderMeilleurType(GenreImage::categories, std::move(types));
}

QCoro::Task<std::optional<QString>> GestionnaireConfiguration::calculerEtSauvegarderMeilleurTypeImageMarques(QList<TypeImage> types)
{
    co_return co_await _calculerEtSauvegarderMeilleurType(GenreImage::marques, std::move(types));
}

QCoro::Task<std::optional<QString>> GestionnaireConfiguration::calculerEtSauvegarderMeilleurTypeImageProduits(QList<TypeImage> types)
{
    co_return co_await _calculerEtSauvegarderMeilleurType(GenreImage::produits, std::move(types));
}

QCoro::Task<std::optional<QString>> GestionnaireConfiguration::lireMeilleurTypeImageCategories()
{
    // The reads give none on failure, after logging it in _lireMeilleurType.
    co_return co_await _lireMeilleurType(GenreImage::categories);
}

QCoro::Task<std::optional<QString>> GestionnaireConfiguration::lireMeilleurTypeImageMarques()
{
    co_return co_await _lireMeilleurType(GenreImage::marques);
}

QCoro::Task<std::optional<QString>> GestionnaireConfiguration::lireMeilleurTypeImageProduits()
{
    co_return co_await _lireMeilleurType(GenreImage::produits);
}

QCoro::Task<> GestionnaireConfiguration::sauvegarderMeilleurTypeImageCategories(QString nom)
{
    // Unlike the reads, the saves let an exception reach the caller once it is logged.
    co_await _sauvegarderMeilleurType(GenreImage::categories, std::move(nom));
}

QCoro::Task<> GestionnaireConfiguration::sauvegarderMeilleurTypeImageMarques(QString nom)
{
    co_await _sauvegarderMeilleurType(GenreImage::marques, std::move(nom));
}

QCoro::Task<> GestionnaireConfiguration::sauvegarderMeilleurTypeImageProduits(QString nom)
{
    co_await _sauvegarderMeilleurType(GenreImage::produits, std::move(nom));
}

// --- Prices with or without tax ---

QCoro::Task<std::optional<GroupeTaxes>> GestionnaireConfiguration::lireGroupeTaxesParId(qint64 idGroupe)
{
    // Loads the groups on first use, so callers need not prepare anything. An unknown id gives
    // none without a log entry; _conversionPrix decides whether to warn.
    co_await prechargerGroupesTaxes();
    for (const GroupeTaxes& groupe : _groupesTaxes.value_or(QList<GroupeTaxes>())) {
        if (groupe.id == idGroupe)
            co_return groupe;
    }
    co_return std::nullopt;
}

QCoro::Task<double> GestionnaireConfiguration::calculerPrixTTC(qint64 idGroupe, double prixHt)
{
    // With a rate of 20, a price of 10 without tax gives 10 x 1.2 = 12.
    const ConversionPrix conversion = co_await _conversionPrix(idGroupe, true);
    co_return conversion(prixHt);
}

QCoro::Task<double> GestionnaireConfiguration::calculerPrixHT(qint64 idGroupe, double prixTtc)
{
    // The reverse division: at a rate of 20, 12 gives 10, and 10 gives 8.333333 after rounding to
    // six decimals.
    const ConversionPrix conversion = co_await _conversionPrix(idGroupe, false);
    co_return conversion(prixTtc);
}

QCoro::Task<GestionnaireConfiguration::ConversionPrix> GestionnaireConfiguration::conversionPrixTTC(qint64 idGroupe)
{
    // One lookup yields a plain function that can then be applied to a whole list of prices
    // without waiting again, where calculerPrixTTC looks the group up at each call.
    co_return co_await _conversionPrix(idGroupe, true);
}

QCoro::Task<GestionnaireConfiguration::ConversionPrix> GestionnaireConfiguration::_conversionPrix(qint64 idGroupe,
                                                                                                 bool versTtc)
{
    try {
        const std::optional<GroupeTaxes> groupe = co_await lireGroupeTaxesParId(idGroupe);
        // A group that is listed but has no rate is handled like one that is not found. A rate of
        // 0 is a rate: its factor is 1.
        if (groupe && groupe->taux) {
            const double facteur = 1.0 + *groupe->taux / 100.0;
            // Captures two values and no pointer to the manager, so the function can be kept after
            // both the coroutine and the manager are gone. It keeps the rate it was made with,
            // even if the groups are reloaded.
            co_return [facteur, versTtc](double prix) {
                return arrondiPrixConfiguration(versTtc ? prix * facteur : prix / facteur);
            };
        }
        // Warns just when groups are available. With an empty list, after a failed read or before
        // any data, a missing group says nothing about the id.
        if (_groupesTaxes && !_groupesTaxes->isEmpty()) {
            const ParametresTraduction id{{QStringLiteral("id"), idGroupe}};
            _debug->avertissement(versTtc ? traduire(QStringLiteral("service_taxes.groupe_taxe_introuvable_prix_ht"), id)
                                          : traduire(QStringLiteral("service_taxes.groupe_taxe_introuvable_prix_ttc"), id),
                                  sourceGestionnaireConfiguration);
        }
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        const ParametresTraduction parametres{{QStringLiteral("erreur"), erreur}};
        _debug->erreur(versTtc ? traduire(QStringLiteral("service_taxes.erreur_calcul_prix_ttc"), parametres)
                               : traduire(QStringLiteral("service_taxes.erreur_calcul_prix_ht"), parametres),
                       sourceGestionnaireConfiguration, std::nullopt, erreur);
    }
    // Reached when there is no usable rate or an error occurred: the price comes back exactly as
    // given, without even the rounding, so 9.1234567 stays 9.1234567. Callers get a function they
    // can call in this case too.
    co_return [](double prix) { return prix; };
}
