/*
 * Handlers turn each settings event into a new state. The single-list loads await a service, then
 * merge their result into the loaded state through _fusionner, while the full load builds a fresh
 * state of its own. Sort and filter handlers work on the state in memory and ask nothing of the
 * shop: the full lists stay as read, and only the filtered lists and the filter maps change. A
 * state is replaced as a whole through emettre, so a pointer taken from etat() must not be kept
 * across a wait.
 */
#include "presentation/blocs/configuration_bloc.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_adresses.h"
#include "services/data_management/service_configuration.h"
#include "services/data_management/service_pays.h"
#include "services/utils/service_debug.h"

#include <algorithm>

namespace {

const QString sourceConfigurationBloc = QStringLiteral("ConfigurationBloc");

// An empty optional means "not given" and keeps the current value. With T itself optional, as for
// the default tax group, a given nullopt still counts as given and clears the field.
template <typename T>
T valeurOu(std::optional<T> nouvelle, const T& actuelle)
{
    return nouvelle ? std::move(*nouvelle) : actuelle;
}

// Stable, so names equal but for case, such as "Home" and "home", keep their relative order in
// both directions.
template <typename T>
void trierParNomConfiguration(QList<T>& liste, bool croissant)
{
    std::stable_sort(liste.begin(), liste.end(), [croissant](const T& a, const T& b) {
        const int ordre = a.nom.compare(b.nom, Qt::CaseInsensitive);
        // Descending needs its own strict test: negating ordre < 0 would make equal names each
        // come before the other, which std::stable_sort does not allow.
        return croissant ? ordre < 0 : ordre > 0;
    });
}

// A language carries the moment it was read, and a country, for which the shop keeps no date,
// the moment of its fetch: records read again that differ only there give way to the records
// already held, so that a reload bringing nothing new publishes nothing.
template <typename T>
QList<T> tenusSiSeulLeMomentDiffere(const QList<T>& tenus, QList<T> lus, void (*reprendreMoment)(T& lu, const T& tenu))
{
    // The four-iterator form also compares lengths, so an added or removed record counts as a
    // difference, and so does a changed order. Each record read is taken by value: the held moment
    // is put into that copy alone, and lus keeps its own moments in case it is returned.
    const bool memes = std::equal(tenus.begin(), tenus.end(), lus.begin(), lus.end(), [reprendreMoment](const T& tenu, T lu) {
        reprendreMoment(lu, tenu);
        return tenu == lu;
    });
    // One real difference is enough to take the whole new list. If two languages are held and only
    // one was renamed, both come back with their newly read moments.
    return memes ? tenus : lus;
}

void reprendreMomentLangue(Langue& lue, const Langue& tenue)
{
    lue.dateAjout = tenue.dateAjout;
}

// Both dates must be taken over: one left out would make every reload look different as soon as
// that date moved.
void reprendreMomentPays(Pays& lu, const Pays& tenu)
{
    lu.dateAdd = tenu.dateAdd;
    lu.dateUpd = tenu.dateUpd;
}

} // namespace

// Works on a copy and leaves this state untouched, so a handler can build the next state from the
// one still published.
ConfigurationChargee ConfigurationChargee::copyWith(Changements c) const
{
    // The values are matched to the fields by position, so this order must follow the declaration
    // order in ConfigurationChargee. Swapping langues and languesFiltrees would still compile, as
    // they share a type. A new field needs its line here too, or each copy would reset it to its
    // default.
    return ConfigurationChargee{
        valeurOu(std::move(c.langues), langues),
        valeurOu(std::move(c.typesImages), typesImages),
        valeurOu(std::move(c.adresses), adresses),
        valeurOu(std::move(c.pays), pays),
        valeurOu(std::move(c.groupesTaxes), groupesTaxes),
        valeurOu(std::move(c.shops), shops),
        valeurOu(std::move(c.meilleursTypesParEntite), meilleursTypesParEntite),
        valeurOu(std::move(c.meilleurGroupeTaxeProduits), meilleurGroupeTaxeProduits),
        valeurOu(std::move(c.languesFiltrees), languesFiltrees),
        valeurOu(std::move(c.typesImagesFiltrees), typesImagesFiltrees),
        valeurOu(std::move(c.groupesTaxesFiltrees), groupesTaxesFiltrees),
        valeurOu(std::move(c.filtresLangues), filtresLangues),
        valeurOu(std::move(c.filtresTypesImages), filtresTypesImages),
    };
}

// Both services are looked up once and kept for the life of the holder. Each event type is tied to
// one handler here, so a new event needs its own registration.
ConfigurationBloc::ConfigurationBloc(QObject* parent)
    : Bloc(ConfigurationInitial{}, parent),
      _configuration(obtenirInstance<GestionnaireConfiguration>()),
      _debug(obtenirInstance<ServiceDebug>())
{
    on<ChargerDonneesConfiguration>(&ConfigurationBloc::_surChargerDonnees);
    on<FiltrerLangues>(&ConfigurationBloc::_surFiltrerLangues);
    on<FiltrerTypesImages>(&ConfigurationBloc::_surFiltrerTypesImages);
    on<ViderFiltres>(&ConfigurationBloc::_surViderFiltres);
    on<TrierLangues>(&ConfigurationBloc::_surTrierLangues);
    on<TrierTypesImages>(&ConfigurationBloc::_surTrierTypesImages);
    // One load of a kind at a time: a second one of the same list waits for the first.
    on<ChargerLangues>(&ConfigurationBloc::_surChargerLangues, Traitement::sequentiel);
    on<ChargerTypesImages>(&ConfigurationBloc::_surChargerTypesImages, Traitement::sequentiel);
    on<ChargerAdresses>(&ConfigurationBloc::_surChargerAdresses, Traitement::sequentiel);
    on<ChargerPays>(&ConfigurationBloc::_surChargerPays, Traitement::sequentiel);
    on<ChargerGroupesTaxes>(&ConfigurationBloc::_surChargerGroupesTaxes, Traitement::sequentiel);
    on<ChargerBoutiques>(&ConfigurationBloc::_surChargerBoutiques, Traitement::sequentiel);
}

// Static and given its own shared pointer, so it goes on working if the holder goes during one of
// its waits. The three reads run one after the other.
QCoro::Task<MeilleursTypesParEntite> ConfigurationBloc::_lireMeilleursTypes(std::shared_ptr<GestionnaireConfiguration> configuration)
{
    MeilleursTypesParEntite carte;
    try {
        const std::optional<QString> categories = co_await configuration->lireMeilleurTypeImageCategories();
        const std::optional<QString> marques = co_await configuration->lireMeilleurTypeImageMarques();
        const std::optional<QString> produits = co_await configuration->lireMeilleurTypeImageProduits();
        carte.insert(QStringLiteral("categories"), categories);
        carte.insert(QStringLiteral("produits"), produits);
        carte.insert(QStringLiteral("marques"), marques);
        // No read exists for suppliers: the key is present with no value, which differs from the
        // empty map left by a failure.
        carte.insert(QStringLiteral("fournisseurs"), std::nullopt);
    } catch (...) {
        // The page then shows no best type; the load itself goes on.
        carte.clear();
    }
    co_return carte;
}

// Takes the state as it is now, not as it was when the load began, so a list published by another
// load during the wait is kept. From any state but the loaded one, an error included, it starts
// from empty lists: addresses arriving first give a loaded state with addresses and nothing else.
void ConfigurationBloc::_fusionner(Emetteur emettre, ConfigurationChargee::Changements changements) const
{
    if (const auto* chargee = std::get_if<ConfigurationChargee>(&etat())) {
        emettre(chargee->copyWith(std::move(changements)));
        return;
    }
    emettre(ConfigurationChargee{}.copyWith(std::move(changements)));
}

// Publishing the loading state drops the lists held until now, and the result is built from
// scratch: addresses, countries and filters are empty afterwards until their own events fill them.
QCoro::Task<> ConfigurationBloc::_surChargerDonnees(ChargerDonneesConfiguration evenement, Emetteur emettre)
{
    emettre(ConfigurationChargement{});
    const bool forcer = evenement.forcerSynchronisation;
    // Past the first wait the holder may be gone with its page: the handler keeps what it uses.
    const auto configuration = _configuration;
    const auto debug = _debug;
    // Set only in the catch below. The success path leaves by co_return inside the try, so the
    // lines after the catch run only with an exception held here.
    std::exception_ptr echec;
    try {
        QList<Langue> langues;
        QList<TypeImage> types;
        QList<GroupeTaxes> groupes;
        QList<Boutique> boutiques;
        // The lists are read one after the other, and the first that throws ends the whole load:
        // nothing is published in part.
        if (forcer) {
            const auto service = obtenirInstance<ServiceConfiguration>();
            langues = co_await service->obtenirLangues(true, evenement.onProgression);
            types = co_await service->obtenirTypesImages(true, evenement.onProgression);
            groupes = co_await service->obtenirGroupesTaxes(true, evenement.onProgression);
            boutiques = co_await service->obtenirBoutiques(true, evenement.onProgression);
            // Every page reloads its data when it is next shown.
            configuration->viderCacheMemoire();
        } else {
            // Without forcing, the lists come from the manager instead of the service, and the
            // progress callback is not called from here.
            langues = co_await configuration->obtenirLangues();
            types = co_await configuration->obtenirTypesImages();
            groupes = co_await configuration->obtenirGroupesTaxes();
            boutiques = co_await configuration->obtenirBoutiques();
        }
        // This call handles its own failures, so a missing best type gives an empty map and does
        // not lead to the catch below.
        const MeilleursTypesParEntite meilleurs = co_await _lireMeilleursTypes(configuration);
        // The default tax group is optional as well: a failed read leaves it unset, and the lists
        // are still published.
        std::optional<int> groupeDefaut;
        try {
            groupeDefaut = co_await configuration->lireMeilleurGroupeTaxeProduits();
        } catch (...) {
            groupeDefaut.reset();
        }
        if (forcer) {
            debug->succes(traduire(QStringLiteral("messages_synchronisation.synchronisation_terminee_langues_types_images_taxes"),
                                    {{QStringLiteral("langues"), QString::number(langues.size())},
                                     {QStringLiteral("types"), QString::number(types.size())},
                                     {QStringLiteral("taxes"), QString::number(groupes.size())}}),
                           sourceConfigurationBloc);
            // These reloads come after the memory cache was emptied and before the state is
            // published. They sit inside the outer try, so a failure in either ends in the error
            // state.
            co_await configuration->forcerRechargementLangues();
            co_await configuration->forcerRechargementBoutiques();
        }
        ConfigurationChargee chargee;
        chargee.langues = langues;
        chargee.typesImages = types;
        chargee.groupesTaxes = groupes;
        chargee.shops = boutiques;
        chargee.meilleursTypesParEntite = meilleurs;
        chargee.meilleurGroupeTaxeProduits = groupeDefaut;
        // The shown lists start as the full ones, which matches the empty filter maps of a new
        // state.
        chargee.languesFiltrees = langues;
        chargee.typesImagesFiltrees = types;
        chargee.groupesTaxesFiltrees = groupes;
        emettre(std::move(chargee));
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    const QString details = texteErreur(echec);
    debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement"), {{QStringLiteral("details"), details}}),
                  sourceConfigurationBloc);
    // The title tells a failed synchronisation from a failed plain load, and the cause goes along
    // as details. The single-list loads publish their error without details.
    emettre(ConfigurationErreur{traduire(forcer ? QStringLiteral("erreurs.erreur_synchronisation_configuration")
                                                : QStringLiteral("erreurs.erreur_chargement_configuration")),
                                details});
}

// Replaces both the full and the shown list of languages and leaves the other lists as they are.
QCoro::Task<> ConfigurationBloc::_surChargerLangues(ChargerLangues evenement, Emetteur emettre)
{
    bool echec = false;
    // Copied before the first wait, because the member cannot be reached once the holder is gone.
    const auto configuration = _configuration;
    try {
        QList<Langue> langues = co_await obtenirInstance<ServiceConfiguration>()->obtenirLangues(
            evenement.forcerSynchronisation, evenement.onProgression);
        // Placed before the check on the page, so the manager is asked to reload even when nobody
        // is left to see the result.
        if (evenement.forcerSynchronisation)
            co_await configuration->forcerRechargementLangues();
        // The page went while the shop answered, and its holder with it: nothing to show.
        if (!emettre.estActif())
            co_return;
        // etat() may be read only after the check above, as it belongs to the holder. With no
        // loaded state there is nothing to compare with, and the list read is used as it came.
        if (const auto* chargee = std::get_if<ConfigurationChargee>(&etat()))
            langues = tenusSiSeulLeMomentDiffere(chargee->langues, std::move(langues), &reprendreMomentLangue);
        // Designated fields must keep the declaration order of Changements. Those left out stay
        // empty and so keep their current value.
        _fusionner(emettre, {.langues = langues, .languesFiltrees = langues});
    } catch (...) {
        echec = true;
    }
    // The service logged the cause already.
    if (echec)
        emettre(ConfigurationErreur{traduire(QStringLiteral("erreurs.erreur_chargement_langues")), std::nullopt});
}

// The best types are read again with the image types, and both go out in one state so that the
// page never shows one without the other. If a best type cannot be read, the empty map replaces
// the earlier one.
QCoro::Task<> ConfigurationBloc::_surChargerTypesImages(ChargerTypesImages evenement, Emetteur emettre)
{
    bool echec = false;
    try {
        const auto configuration = _configuration;
        const QList<TypeImage> types = co_await obtenirInstance<ServiceConfiguration>()->obtenirTypesImages(
            evenement.forcerSynchronisation, evenement.onProgression);
        const MeilleursTypesParEntite meilleurs = co_await _lireMeilleursTypes(configuration);
        if (!emettre.estActif())
            co_return;
        _fusionner(emettre, {.typesImages = types, .meilleursTypesParEntite = meilleurs, .typesImagesFiltrees = types});
    } catch (...) {
        echec = true;
    }
    // An error takes the place of the loaded state, lists included, so the next single load starts
    // again from empty lists.
    if (echec)
        emettre(ConfigurationErreur{traduire(QStringLiteral("erreurs.erreur_chargement_types_images")), std::nullopt});
}

QCoro::Task<> ConfigurationBloc::_surChargerGroupesTaxes(ChargerGroupesTaxes evenement, Emetteur emettre)
{
    bool echec = false;
    try {
        const QList<GroupeTaxes> groupes = co_await obtenirInstance<ServiceConfiguration>()->obtenirGroupesTaxes(
            evenement.forcerSynchronisation, evenement.onProgression);
        if (!emettre.estActif())
            co_return;
        _fusionner(emettre, {.groupesTaxes = groupes});
    } catch (...) {
        echec = true;
    }
    if (echec)
        emettre(ConfigurationErreur{traduire(QStringLiteral("erreurs.erreur_chargement_groupes_taxes")), std::nullopt});
}

// When forced, the manager reloads its shops before the new list is published, so a failed reload
// gives the error state instead of the list.
QCoro::Task<> ConfigurationBloc::_surChargerBoutiques(ChargerBoutiques evenement, Emetteur emettre)
{
    bool echec = false;
    try {
        const auto configuration = _configuration;
        const QList<Boutique> boutiques = co_await obtenirInstance<ServiceConfiguration>()->obtenirBoutiques(
            evenement.forcerSynchronisation, evenement.onProgression);
        if (evenement.forcerSynchronisation)
            co_await configuration->forcerRechargementBoutiques();
        if (!emettre.estActif())
            co_return;
        _fusionner(emettre, {.shops = boutiques});
    } catch (...) {
        echec = true;
    }
    if (echec)
        emettre(ConfigurationErreur{traduire(QStringLiteral("erreurs.erreur_chargement_boutiques")), std::nullopt});
}

// Addresses have their own service, and the manager takes no part, so a forced load has no second
// step.
QCoro::Task<> ConfigurationBloc::_surChargerAdresses(ChargerAdresses evenement, Emetteur emettre)
{
    bool echec = false;
    try {
        const QList<Adresse> adresses = co_await obtenirInstance<ServiceAdresses>()->obtenirAdresses(
            evenement.forcerSynchronisation, evenement.onProgression);
        if (!emettre.estActif())
            co_return;
        _fusionner(emettre, {.adresses = adresses});
    } catch (...) {
        echec = true;
    }
    if (echec)
        emettre(ConfigurationErreur{traduire(QStringLiteral("erreurs.erreur_chargement_adresses")), std::nullopt});
}

// Countries are compared with the held ones without their two dates. If only dateUpd moved, the
// held list is published again and the state compares equal.
QCoro::Task<> ConfigurationBloc::_surChargerPays(ChargerPays evenement, Emetteur emettre)
{
    bool echec = false;
    try {
        QList<Pays> pays =
            co_await obtenirInstance<ServicePays>()->obtenirPays(evenement.forcerSynchronisation, evenement.onProgression);
        if (!emettre.estActif())
            co_return;
        if (const auto* chargee = std::get_if<ConfigurationChargee>(&etat()))
            pays = tenusSiSeulLeMomentDiffere(chargee->pays, std::move(pays), &reprendreMomentPays);
        _fusionner(emettre, {.pays = pays});
    } catch (...) {
        echec = true;
    }
    if (echec)
        emettre(ConfigurationErreur{traduire(QStringLiteral("erreurs.erreur_chargement_pays")), std::nullopt});
}

// Needs no request, since the full lists are still in the state. It also undoes a sort, because
// sorting touches the shown lists only.
QCoro::Task<> ConfigurationBloc::_surViderFiltres(ViderFiltres, Emetteur emettre)
{
    const auto* chargee = std::get_if<ConfigurationChargee>(&etat());
    if (!chargee)
        co_return;
    // The empty maps must be given explicitly: a field left out would keep the current filter.
    emettre(chargee->copyWith({.languesFiltrees = chargee->langues,
                               .typesImagesFiltrees = chargee->typesImages,
                               .filtresLangues = QMap<QString, std::optional<QString>>{},
                               .filtresTypesImages = QVariantMap{}}));
}

// Sorts what is shown, so an active filter stays in force. The direction is not kept in the state.
QCoro::Task<> ConfigurationBloc::_surTrierLangues(TrierLangues evenement, Emetteur emettre)
{
    const auto* chargee = std::get_if<ConfigurationChargee>(&etat());
    if (!chargee)
        co_return;
    try {
        QList<Langue> triees = chargee->languesFiltrees;
        trierParNomConfiguration(triees, evenement.croissant);
        // On a failure before this point nothing is published, and the shown list stays as it was.
        emettre(chargee->copyWith({.languesFiltrees = triees}));
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recherche_langues"), {{QStringLiteral("details"), texteErreur(e)}}),
                       sourceConfigurationBloc);
    }
}

QCoro::Task<> ConfigurationBloc::_surTrierTypesImages(TrierTypesImages evenement, Emetteur emettre)
{
    const auto* chargee = std::get_if<ConfigurationChargee>(&etat());
    if (!chargee)
        co_return;
    try {
        // A copy is sorted, because the published state is read-only here.
        QList<TypeImage> tries = chargee->typesImagesFiltrees;
        trierParNomConfiguration(tries, evenement.croissant);
        emettre(chargee->copyWith({.typesImagesFiltrees = tries}));
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_tri_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("types images: ") + texteErreur(e)}}),
                       sourceConfigurationBloc);
    }
}

// Each filter starts from the full list, so filters do not add up: "fra" followed by "fr" can
// bring languages back. The result is in the order of the full list, whatever sort came before.
QCoro::Task<> ConfigurationBloc::_surFiltrerLangues(FiltrerLangues evenement, Emetteur emettre)
{
    const auto* chargee = std::get_if<ConfigurationChargee>(&etat());
    if (!chargee)
        co_return;
    try {
        const QString texte = evenement.texte.trimmed();
        QList<Langue> gardees;
        // The text " en " is trimmed to "en" and keeps "English", but also "French", which holds
        // those letters. An empty text is found in every name, so nothing is left out.
        for (const Langue& l : chargee->langues)
            if (l.nom.contains(texte, Qt::CaseInsensitive) || l.isoCode.contains(texte, Qt::CaseInsensitive))
                gardees.append(l);
        QMap<QString, std::optional<QString>> filtres;
        // An empty text stores no entry, which gives the same empty map as ViderFiltres.
        if (!texte.isEmpty())
            filtres.insert(QStringLiteral("texte"), texte);
        emettre(chargee->copyWith({.languesFiltrees = gardees, .filtresLangues = filtres}));
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recherche_langues"), {{QStringLiteral("details"), texteErreur(e)}}),
                       sourceConfigurationBloc);
    }
}

// Works like the language filter, but only the name is searched.
QCoro::Task<> ConfigurationBloc::_surFiltrerTypesImages(FiltrerTypesImages evenement, Emetteur emettre)
{
    const auto* chargee = std::get_if<ConfigurationChargee>(&etat());
    if (!chargee)
        co_return;
    try {
        const QString texte = evenement.texte.trimmed();
        QList<TypeImage> gardes;
        for (const TypeImage& t : chargee->typesImages)
            if (t.nom.contains(texte, Qt::CaseInsensitive))
                gardes.append(t);
        QVariantMap filtres;
        if (!texte.isEmpty())
            filtres.insert(QStringLiteral("texte"), texte);
        emettre(chargee->copyWith({.typesImagesFiltrees = gardes, .filtresTypesImages = filtres}));
    } catch (const std::exception& e) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_filtrage_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("types images: ") + texteErreur(e)}}),
                       sourceConfigurationBloc);
    }
}
