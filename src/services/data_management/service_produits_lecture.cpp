// The product list read: cache-first, per category (mode lazy) or the whole catalogue (mode
// full), through the web service (every shop in turn, merged) or the shop's database.
#include "services/data_management/service_produits.h"
#include "services/data_management/reapplication_modifications.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "donnees/workers/api/worker_produit_api.h"
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "entites/boutique.h"
#include "entites/categorie.h"
#include "entites/langue.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/utils/service_debug.h"

#include <QHash>
#include <QSet>
#include <QtGlobal>

namespace {

const QString sourceLectureProduits = QStringLiteral("ServiceProduits");

// An empty callback is accepted, so callers report progress without testing it first. The label
// arrives as a translation key and is translated at the moment of the call.
void signalerLectureProduits(const RappelProgression& progression, int pourcentage, const QString& cle)
{
    if (progression)
        progression(pourcentage, traduire(cle));
}

// Both web-service methods take the same read road here; the database has its own test in
// obtenirProduits, and a method that is neither ends in a read of the local cache.
bool methodeApiLectureProduits(MethodeOperation methode)
{
    return methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
}

// The products kept from several shops: the first copy of each id, in the order first seen,
// with the shops that listed it.
struct FusionBoutiquesProduits {
    // A QHash has no stable iteration order, so this list alone fixes the order of the merged
    // products; each id in it has an entry in the two hashes below.
    QList<qint64> ordre;
    QHash<qint64, Produit> premiers;
    QHash<qint64, QList<qint64>> boutiques;

    // Called once per shop that was read, in shop order, which decides whose copy wins. If shop 1
    // lists 10 and 11 and shop 2 lists 11 and 12, the order is 10, 11, 12, product 11 keeps shop
    // 1's copy, and its shops are {1, 2}.
    void ajouter(const QList<Produit>& produits, qint64 idShop)
    {
        for (const Produit& p : produits) {
            // An id below 1 identifies no product; letting it in would merge unrelated products
            // under one key.
            if (p.idProduit < 1)
                continue;
            // The subscript creates an empty list on first sight of the id. The reference stays
            // valid below because the later insertions go into another hash.
            QList<qint64>& shops = boutiques[p.idProduit];
            // The same product can occur twice in one list; the shop is still recorded once, so a
            // later row per product and shop is not doubled.
            if (!shops.contains(idShop))
                shops.append(idShop);
            if (!premiers.contains(p.idProduit)) {
                premiers.insert(p.idProduit, p);
                ordre.append(p.idProduit);
            }
        }
    }

    // With avecBoutiques false, shopIds stays as the read left it; with true, it is replaced by
    // the shops gathered in ajouter. The merge itself is not changed, so absentsDe can still be
    // asked afterwards.
    QList<Produit> produits(bool avecBoutiques) const
    {
        QList<Produit> liste;
        liste.reserve(ordre.size());
        for (const qint64 id : ordre) {
            Produit p = premiers.value(id);
            if (avecBoutiques)
                p.shopIds = boutiques.value(id);
            liste.append(p);
        }
        return liste;
    }

    // The products that `idShop` did not list.
    QList<qint64> absentsDe(qint64 idShop) const
    {
        QList<qint64> ids;
        for (const qint64 id : ordre) {
            // Following the order list keeps the result in first-seen order. With shop 1 listing
            // 10 and 11 and shop 2 listing 11 and 12, absentsDe(1) gives {12} and absentsDe(2)
            // gives {10}.
            if (!boutiques.value(id).contains(idShop))
                ids.append(id);
        }
        return ids;
    }
};

// The columns of a product_shop row as a read gives them; every row shares this key index.
const Ligne& modeleProductShopLecture()
{
    // Built once, on the first call, and C++ guarantees that this initialisation is thread-safe,
    // which matters since rows are built off the UI thread. The values here only fill the places:
    // ligneProductShopLecture supplies its own for every column.
    static const Ligne modele{{QStringLiteral("id_product"), 0},    {QStringLiteral("id_shop"), 0},
                              {QStringLiteral("active"), 0},        {QStringLiteral("visibility"), QString()},
                              {QStringLiteral("available_for_order"), 0}, {QStringLiteral("show_price"), 0},
                              {QStringLiteral("online_only"), 0},   {QStringLiteral("price"), 0.0},
                              {QStringLiteral("wholesale_price"), 0.0}, {QStringLiteral("id_tax_rules_group"), 0}};
    return modele;
}

// One allocation per row: a catalogue's rows are built by the tens of thousands while the
// interface thread draws, and every allocation takes the allocator's one lock.
Ligne ligneProductShopLecture(const Produit& p, qint64 idShop)
{
    const Ligne& modele = modeleProductShopLecture();
    // These ten values must stay in the column order of modeleProductShopLecture: the loop below
    // pairs them by position, not by name. Adding, removing or moving a column means doing the
    // same here, otherwise values land under the wrong key or the index runs past the array. The
    // constant 1 is show_price, and a missing tax group becomes 0.
    const QVariant valeurs[] = {p.idProduit,
                                idShop,
                                p.active ? 1 : 0,
                                p.visibility,
                                p.disponibleCommande ? 1 : 0,
                                1,
                                p.enLigne ? 1 : 0,
                                p.prix,
                                p.prixAchat,
                                p.idTaxRulesGroup.value_or(0)};
    QList<Ligne::Entree> entrees;
    // Reserving the exact number of columns keeps the appends below from growing the list in
    // steps.
    entrees.reserve(modele.taille());
    qsizetype i = 0;
    for (const Ligne::Entree& colonne : modele)
        entrees.append({colonne.first, valeurs[i++]});
    return Ligne::surLesClesDe(modele, std::move(entrees));
}

QList<qint64> idsProduitsLecture(const QList<Produit>& produits)
{
    QList<qint64> ids;
    ids.reserve(produits.size());
    for (const Produit& p : produits)
        ids.append(p.idProduit);
    return ids;
}

} // namespace

// The set of details used for whole-catalogue reads and for their category markers. It holds
// neither "marque" nor "fournisseur", so passing it to _prechargerDonneesAssociees would start
// neither of those two loads.
ServiceProduits::OptionsProduits ServiceProduits::optionsCompletes()
{
    return {{QStringLiteral("categorie"), true},
            {QStringLiteral("logo"), true},
            {QStringLiteral("attributs"), true},
            {QStringLiteral("caracteristiques"), true},
            {QStringLiteral("quantity"), true}};
}

// Keeps a product when its default category or one of its other categories is in the selection, in
// the order of the input. The parameters are taken by value so that they live in the coroutine
// frame while the other thread works on them by reference.
QCoro::Task<QList<Produit>> ServiceProduits::_filtrerProduitsParCategories(QList<Produit> produits,
                                                                          QList<qint64> idsCategories)
{
    co_return co_await calculerHorsFil([&produits, &idsCategories] {
        // The set makes each membership test constant-time, where searching the list would cost a
        // pass over the selection for every category of every product.
        const QSet<qint64> ids(idsCategories.cbegin(), idsCategories.cend());
        QList<Produit> resultat;
        for (const Produit& p : std::as_const(produits)) {
            // The default category is optional and is tested before being read. With selection {3,
            // 5}, a product whose default is 2 and whose categories are {2, 5} fails here and is
            // kept by the loop below, which stops at the first match.
            bool garde = p.idCategorieDefaut && ids.contains(*p.idCategorieDefaut);
            for (qsizetype i = 0; !garde && i < p.idCategories.size(); ++i)
                garde = ids.contains(p.idCategories.at(i));
            if (garde)
                resultat.append(p);
        }
        // The whole list is let go here, off the UI thread, when the caller handed it over.
        produits = QList<Produit>();
        return resultat;
    });
}

// Fills prixTtc from prix and the tax group. Products without a positive group pass through with
// the prixTtc they already had.
QCoro::Task<QList<Produit>> ServiceProduits::_calculerPrixTTCPourProduits(QList<Produit> produits)
{
    // Each tax group read once, then a catalogue's prices converted off the UI thread.
    QHash<qint64, GestionnaireConfiguration::ConversionPrix> conversions;
    for (const Produit& p : std::as_const(produits)) {
        const qint64 groupe = p.idTaxRulesGroup.value_or(0);
        // Inserting an empty conversion reserves one place per distinct group: 5000 products
        // spread over 3 groups lead to 3 lookups, not 5000.
        if (groupe > 0 && !conversions.contains(groupe))
            conversions.insert(groupe, {});
    }
    // With no tax group to apply there is nothing to convert, and the list goes back without a
    // trip to another thread.
    if (conversions.isEmpty())
        co_return produits;
    // The lookups are awaited here, before the work moves off the thread, so the lambda below only
    // reads a finished table. Assigning to a value during the loop is allowed; inserting a key
    // could invalidate the iterator.
    for (auto it = conversions.begin(); it != conversions.end(); ++it)
        it.value() = co_await serviceConfiguration->conversionPrixTTC(it.key());
    co_return co_await calculerHorsFil([&produits, &conversions] {
        for (Produit& p : produits) {
            // A product without a group looks up 0, which was never inserted, so the search fails
            // and its price is left alone.
            const auto conversion = conversions.constFind(p.idTaxRulesGroup.value_or(0));
            if (conversion != conversions.constEnd())
                p.prixTtc = (*conversion)(p.prix);
        }
        // The captured name is a reference, so a plain return would copy the list; the move hands
        // it on instead.
        return std::move(produits);
    });
}

// Counts of 0 and 1 take the singular label and 2 or more the plural.
void ServiceProduits::_journaliserSuccesLecture(qsizetype nombre)
{
    _debug->succes(traduire(QStringLiteral("messages.recuperation_reussie"),
                            {{QStringLiteral("type"), HelperService::libelleType(QStringLiteral("commun.entites.produit"),
                                                                                 nombre < 2 ? 1 : 2)},
                             {QStringLiteral("count"), static_cast<qint64>(nombre)}}),
                   sourceLectureProduits);
}

// The result is never empty: with no shop known it is {1}. Both remote reads depend on this, since
// they divide by the number of shops for their progress and the database read takes the first id
// without a test.
QCoro::Task<QList<qint64>> ServiceProduits::_idsBoutiques()
{
    const QList<Boutique> boutiques = co_await serviceConfiguration->obtenirBoutiques();
    QList<qint64> ids;
    for (const Boutique& b : boutiques)
        ids.append(b.idShop);
    if (ids.isEmpty())
        ids.append(1);
    co_return ids;
}

// Always yields a value, 1 when no selection is stored. The optional is only there to match the
// parameter of the cache read that receives it.
QCoro::Task<std::optional<qint64>> ServiceProduits::_boutiqueSelectionneeEnregistree()
{
    const std::optional<int> id = co_await serviceConfiguration->lireIdBoutiqueSelectionnee();
    co_return std::optional<qint64>(id.value_or(1));
}

// The cache read in one place: products for the shop of the current filter, then prices with tax,
// then the category filter. The caller chooses whether success is logged; the early cache answers
// of obtenirProduits stay silent.
QCoro::Task<QList<Produit>> ServiceProduits::_lireLocalFiltre(std::optional<qint64> idLangue,
                                                              std::optional<QList<qint64>> selection, bool journaliser)
{
    const std::optional<int> shop = idShopPourFiltre();
    const std::optional<qint64> idShop = shop ? std::optional<qint64>(*shop) : std::nullopt;
    QList<Produit> produits = co_await workerLocal->lireProduits(idLangue, idShop);
    produits = co_await _calculerPrixTTCPourProduits(std::move(produits));
    // No selection means no category filter at all, while a present but empty one would match no
    // product.
    if (selection)
        produits = co_await _filtrerProduitsParCategories(std::move(produits), *selection);
    if (journaliser)
        _journaliserSuccesLecture(produits.size());
    co_return produits;
}

// --- obtenirProduits ---

QCoro::Task<QList<Produit>> ServiceProduits::obtenirProduits(OptionsProduits options, bool forcer, QVariant categories,
                                                             std::optional<qint64> idLangue,
                                                             RappelProgression onProgression)
{
    // Method and mode are read once, so the choice between the roads at the end rests on the
    // values seen at the start, even though several awaits lie between.
    const MethodeOperation methode = serviceMethodes->lireMethode(TypeOperation::recupererProduits);
    const ModeRecuperationDonnees mode = serviceMethodes->lireModeRecuperation();
    const bool seulementGroupes = mode == ModeRecuperationDonnees::lazy;
    // The language passed by the caller wins, then the one selected in the configuration, then 1.
    qint64 langue = 1;
    if (idLangue) {
        langue = *idLangue;
    } else if (const std::optional<Langue> choisie = serviceConfiguration->lireLangueSelectionnee()) {
        langue = choisie->idLangue;
    }
    const std::optional<QList<qint64>> selection = HelperWorkerApi::normaliserListeOuElementUnique<qint64>(categories);

    // Lazy mode loads by category, so without one there is nothing to fetch. This test comes
    // before the forced path: forcing does not turn a lazy read into a whole-catalogue read.
    if (mode == ModeRecuperationDonnees::lazy && !selection) {
        _debug->info(traduire(QStringLiteral("debug.mode_lazy_aucune_categorie")), sourceLectureProduits);
        co_return QList<Produit>();
    }

    if (!forcer) {
        // Without a selection a single cached product is enough to answer from the cache; with
        // one, the categories must be marked as loaded. When either test passes, the method ends
        // here, before any preloading.
        if (!selection) {
            const qint64 nombre = co_await workerLocal->compterProduits();
            if (nombre > 0) {
                const QList<Produit> locaux = co_await _lireLocalFiltre(langue, std::nullopt, false);
                co_return locaux;
            }
        } else {
            // Asked with the complete options, whereas the lazy branch further down asks with the
            // caller's own options; the two answers can therefore differ for the same categories.
            const bool marquees = co_await workerLocal->sontCategoriesSynchronisees(*selection, optionsCompletes());
            if (marquees) {
                const QList<Produit> locaux = co_await _lireLocalFiltre(langue, selection, false);
                co_return locaux;
            }
        }
    }

    // Runs before the products are read, in both modes. Its attribute, feature and category loads
    // turn their own failures into a warning or silence, so they do not stop the product read.
    co_await _prechargerDonneesAssociees(options, seulementGroupes, onProgression);

    const std::optional<int> filtre = idShopPourFiltre();
    const std::optional<qint64> idShop = filtre ? std::optional<qint64>(*filtre) : std::nullopt;

    if (mode == ModeRecuperationDonnees::full) {
        // A selection whose categories are not all loaded makes the whole catalogue come again.
        const bool forcerLecture = forcer || selection.has_value();
        // A forced read answers the cache read after the fetch: the fetch does not read it too.
        const bool relire = !forcerLecture;
        // The four functions are named locals because a coroutine lambda reads its captures from
        // the lambda object itself: that object must live until the awaited call below has
        // finished.
        const HelperService::Compteur compter = [this]() -> QCoro::Task<qint64> {
            co_return co_await workerLocal->compterProduits();
        };
        const HelperService::LectureLocale<Produit> lireLocal =
            [this](std::optional<qint64> l, std::optional<qint64> s) -> QCoro::Task<QList<Produit>> {
            co_return co_await workerLocal->lireProduits(l, s);
        };
        // No category is passed although a selection may exist: full mode fetches the whole
        // catalogue and applies the selection afterwards.
        const HelperService::Recuperation<Produit> parApi = [this, onProgression, relire](std::optional<qint64> l)
            -> QCoro::Task<QList<Produit>> {
            co_return co_await recupererProduitsAPI(std::nullopt, l, std::nullopt, onProgression, relire);
        };
        const HelperService::Recuperation<Produit> parBdd = [this, onProgression, relire](std::optional<qint64> l)
            -> QCoro::Task<QList<Produit>> {
            co_return co_await recupererProduitsBDD(optionsCompletes(), l, std::nullopt, onProgression, relire);
        };
        // Cleared first because, of the roads below, the web-service one sets it; after a database
        // or cache read, the value left by an earlier incomplete read would otherwise block the
        // marking.
        _derniereLectureIncomplete = false;
        QList<Produit> produits = co_await HelperService::recupererAvecConfiguration<Produit>(
            QStringLiteral("commun.entites.produit"), compter, forcerLecture, lireLocal, parApi, parBdd,
            TypeOperation::recupererProduits, langue, idShop, !selection.has_value());
        produits = co_await _calculerPrixTTCPourProduits(std::move(produits));
        // A first read that could not reach the shop answers nothing, and one that some shop
        // failed answers the cache: no category is loaded then.
        if (!produits.isEmpty() && !_derniereLectureIncomplete)
            co_await _marquerToutesLesCategoriesSync();
        // Without a selection the whole list is the answer; with one, the filter follows and the
        // success message gives the filtered count.
        if (!selection)
            co_return produits;
        const QList<Produit> filtres = co_await _filtrerProduitsParCategories(std::move(produits), *selection);
        _journaliserSuccesLecture(filtres.size());
        co_return filtres;
    }

    // Mode lazy, with a selection.
    const bool parApi = methodeApiLectureProduits(methode);
    const bool parBdd = methode == MethodeOperation::baseDonnees;
    // A forced read goes to the shop without looking at the markers. When the method is neither
    // web service nor database, this value has no effect, since both branches below also require
    // their own road.
    bool lireDistant = forcer;
    if (!forcer && (parApi || parBdd)) {
        // The caller's options are used here, so categories that failed the stricter test at the
        // start can still be accepted from the cache if they cover what was asked.
        const bool marquees = co_await workerLocal->sontCategoriesSynchronisees(*selection, options);
        lireDistant = !marquees;
    }
    if (lireDistant && parApi) {
        // The web-service read takes one category or several through separate parameters, and at
        // most one of the two is set. Selection {7} gives une = 7 and no list; {7, 9} gives no
        // single id and the list of two.
        const std::optional<qint64> une =
            selection->size() == 1 ? std::optional<qint64>(selection->first()) : std::nullopt;
        const std::optional<QList<qint64>> plusieurs =
            selection->size() > 1 ? selection : std::optional<QList<qint64>>();
        const QList<Produit> lus = co_await recupererProduitsAPI(une, langue, plusieurs, onProgression);
        co_return lus;
    }
    if (lireDistant && parBdd) {
        const QList<Produit> lus = co_await recupererProduitsBDD(options, langue, selection, onProgression);
        co_return lus;
    }
    // Reached when the categories are already loaded or when the method names no remote source.
    // Unlike the early cache answers, this one is logged.
    const QList<Produit> locaux = co_await _lireLocalFiltre(langue, selection, true);
    co_return locaux;
}

// Loads what product rows refer to by id. A caller waits for the slowest load rather than for the
// sum of them all.
QCoro::Task<> ServiceProduits::_prechargerDonneesAssociees(OptionsProduits options, bool seulementGroupes,
                                                           RappelProgression onProgression)
{
    // The loads start one after the other without waiting, then are awaited together.
    signalerLectureProduits(onProgression, 100, QStringLiteral("sync_etapes.connexion"));
    signalerLectureProduits(onProgression, 0, QStringLiteral("commun.colonnes.attributs"));
    // A QCoro task starts running as soon as it is called and goes on until it first suspends, so
    // this line and the next already put both loads in progress.
    QCoro::Task<> attributs = _prechargerAttributs(seulementGroupes);
    QCoro::Task<> caracteristiques = _prechargerCaracteristiques(seulementGroupes);
    signalerLectureProduits(onProgression, 0, QStringLiteral("commun.marques"));
    // An option that is absent counts as false, so these names are loaded only on request.
    const bool marques = options.value(QStringLiteral("marque"), false);
    const bool fournisseurs = options.value(QStringLiteral("fournisseur"), false);
    // These loads catch their own failures.
    std::optional<QCoro::Task<>> nomsMarques;
    // The optional leaves room for no task at all; it is filled only when the load is wanted, and
    // tested again before the await.
    std::optional<QCoro::Task<>> nomsFournisseurs;
    if (marques)
        nomsMarques.emplace(obtenirInstance<ServiceMarques>()->chargerNomsSiManquants());
    if (fournisseurs)
        nomsFournisseurs.emplace(obtenirInstance<ServiceFournisseurs>()->chargerNomsSiManquants());
    if (!marques && !fournisseurs)
        signalerLectureProduits(onProgression, 100, QStringLiteral("commun.marques"));
    signalerLectureProduits(onProgression, 0, QStringLiteral("commun.categories"));
    // This load reports its own completion, which is why no 100 is signalled for the categories at
    // the end.
    QCoro::Task<> categories = _prechargerCategories(onProgression);
    // Awaiting in this order does not hold up the other loads, which are already under way. All of
    // them must be awaited before the method reports the last steps as finished.
    co_await std::move(attributs);
    co_await std::move(caracteristiques);
    if (nomsMarques)
        co_await std::move(*nomsMarques);
    if (nomsFournisseurs)
        co_await std::move(*nomsFournisseurs);
    co_await std::move(categories);
    signalerLectureProduits(onProgression, 100, QStringLiteral("commun.colonnes.attributs"));
    // A zero-length sleep gives control back to the event loop, so the progress just reported can
    // be handled before the next step is announced.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    signalerLectureProduits(onProgression, 100, QStringLiteral("commun.marques"));
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

// A failed attribute load becomes a warning and the method still ends normally, so the product
// read goes on.
QCoro::Task<> ServiceProduits::_prechargerAttributs(bool seulementGroupes)
{
    std::exception_ptr echec;
    try {
        const OptionsLectureAttributs lecture{.forcerSynchronisation = false, .seulementGroupes = seulementGroupes};
        co_await obtenirInstance<ServiceAttributs>()->obtenirGroupes(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        _debug->avertissement(traduire(QStringLiteral("messages_debug.avertissement_prechargement_attributs"),
                                       {{QStringLiteral("erreur"), texteErreur(echec)}}),
                              sourceLectureProduits);
}

// Works like _prechargerAttributs: the exception is kept, then reported as a warning, and never
// reaches the awaiting preload.
QCoro::Task<> ServiceProduits::_prechargerCaracteristiques(bool seulementGroupes)
{
    std::exception_ptr echec;
    try {
        const OptionsLectureCaracteristiques lecture{.forcerSynchronisation = false, .seulementGroupes = seulementGroupes};
        co_await obtenirInstance<ServiceCaracteristiques>()->obtenirCaracteristiques(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        _debug->avertissement(traduire(QStringLiteral("messages_debug.avertissement_prechargement_caracteristiques"),
                                       {{QStringLiteral("erreur"), texteErreur(echec)}}),
                              sourceLectureProduits);
}

// Collects the attribute and feature ids the products refer to, then lets the two services check
// them and load what is missing. Failure here costs a warning, not the product list.
QCoro::Task<> ServiceProduits::_chargerTraductionsManquantesPourProduits(QList<Produit> produits)
{
    QSet<qint64> valeurs;
    QSet<qint64> caracteristiques;
    // Off the UI thread, where the list handed over is let go too.
    co_await executerHorsFil([&produits, &valeurs, &caracteristiques] {
        for (const Produit& p : std::as_const(produits)) {
            for (const DeclinaisonProduit& d : p.declinaisons) {
                for (const AttributProduit& a : d.attributs) {
                    // Ids of 0 or less refer to no stored value and are not asked for.
                    if (a.idAttribut > 0)
                        valeurs.insert(a.idAttribut);
                }
            }
            for (const CaracteristiqueProduit& c : p.caracteristiques) {
                if (c.idFeature > 0)
                    caracteristiques.insert(c.idFeature);
            }
        }
        produits = QList<Produit>();
    });
    std::exception_ptr echec;
    try {
        std::optional<QCoro::Task<>> attributs;
        std::optional<QCoro::Task<>> textes;
        // With no id collected the service is not called at all. When both kinds are present, both
        // loads are started before the first is awaited.
        if (!valeurs.isEmpty())
            attributs.emplace(obtenirInstance<ServiceAttributs>()->verifierEtChargerValeursManquantes(
                QList<qint64>(valeurs.cbegin(), valeurs.cend())));
        if (!caracteristiques.isEmpty())
            textes.emplace(obtenirInstance<ServiceCaracteristiques>()->verifierEtChargerValeursManquantes(
                QList<qint64>(caracteristiques.cbegin(), caracteristiques.cend())));
        if (attributs)
            co_await std::move(*attributs);
        if (textes)
            co_await std::move(*textes);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        _debug->avertissement(traduire(QStringLiteral("workers.erreur_chargement_lazy_traductions"),
                                       {{QStringLiteral("erreur"), texteErreur(echec)}}),
                              sourceLectureProduits);
}

QCoro::Task<> ServiceProduits::_prechargerCategories(RappelProgression onProgression)
{
    try {
        co_await obtenirInstance<ServiceCategories>()->obtenirCategories(false);
        signalerLectureProduits(onProgression, 100, QStringLiteral("commun.categories"));
    } catch (...) {
        // The products are read all the same; the category names wait for their own read.
    }
}

// Marks every category the service knows, not just those holding a product. A category that is
// empty in the shop then also counts as loaded and does not cause another fetch.
QCoro::Task<> ServiceProduits::_marquerToutesLesCategoriesSync()
{
    try {
        const QList<Categorie> categories = co_await obtenirInstance<ServiceCategories>()->obtenirCategories(false);
        QList<qint64> ids;
        for (const Categorie& c : categories)
            ids.append(c.idCategorie);
        if (!ids.isEmpty())
            co_await workerLocal->marquerCategoriesSynchronisees(ids, optionsCompletes());
    } catch (...) {
        // Unmarked categories are only read again.
    }
}

// --- Web-service road ---

QCoro::Task<QList<Produit>> ServiceProduits::recupererProduitsAPI(std::optional<qint64> idCategorie,
                                                                  std::optional<qint64> idLangue,
                                                                  std::optional<QList<qint64>> idsCategories,
                                                                  RappelProgression onProgression, bool relire)
{
    // A list takes precedence over a single id when both are given. The two forms become one value
    // here, so the rest of the method deals with a single selection.
    const QVariant demande = idsCategories ? QVariant::fromValue(*idsCategories)
                             : idCategorie ? QVariant::fromValue<qint64>(*idCategorie)
                                           : QVariant();
    const std::optional<QList<qint64>> selection = HelperWorkerApi::normaliserListeOuElementUnique<qint64>(demande);
    if (serviceMethodes->lireModeRecuperation() == ModeRecuperationDonnees::lazy && !selection)
        co_return QList<Produit>();
    // Changes sent while the shop answers may be missing from its answer.
    const ReapplicationModifications::Lecture lecture(TypeEntite::produit);
    // Taken before the first request and handed to the step that puts pending changes back, so
    // that it can tell what happened during the read.
    const std::optional<DateHeure> debutLecture = lecture.debut();

    signalerLectureProduits(onProgression, 0, QStringLiteral("commun.produits"));
    const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
    const QList<qint64> boutiques = co_await _idsBoutiques();
    const qsizetype n = boutiques.size();
    // The selection is split again into the two forms the worker expects: a single id, or a list
    // of at least two.
    const std::optional<qint64> une = selection && selection->size() == 1 ? std::optional<qint64>(selection->first())
                                                                          : std::nullopt;
    const std::optional<QList<qint64>> plusieurs =
        selection && selection->size() > 1 ? selection : std::optional<QList<qint64>>();

    // Shops are read one after the other and each is awaited, so the merge is never touched by two
    // threads at once.
    FusionBoutiquesProduits fusion;
    // Shops whose products were read, saved where needed and merged, in reading order; the first
    // decides under which shop the merged list is saved.
    QList<qint64> reussies;
    QString derniereErreur;
    // One counter for the whole loop, created before the first request. Its total decides later
    // whether the read is complete, and differences give the number for each shop.
    const SuiviElementsEcartes ecartes({QStringLiteral("products")});
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 idShop = boutiques.at(i);
        // The shops share the first half of the scale: with three shops the values are 0, 17 and
        // 33.
        signalerLectureProduits(onProgression, qRound(static_cast<double>(i) / n * 50), QStringLiteral("commun.produits"));
        WorkerProduitApi::ProgressionLots lots;
        if (onProgression) {
            // The flag is shared so that copies of the callback see the same state, and it is new
            // for each shop. The first batch report closes the product step once, before details
            // are shown.
            const auto premier = std::make_shared<bool>(true);
            lots = [onProgression, premier](int termine, int total, const QString& type) {
                if (*premier) {
                    *premier = false;
                    signalerLectureProduits(onProgression, 100, QStringLiteral("commun.produits"));
                }
                // A total of 0 counts as finished, which also avoids a division by zero. With 3 of
                // 8 done the value is 38, since 37.5 is rounded up.
                const int pourcentage = total > 0 ? qRound(static_cast<double>(termine) / total * 100) : 100;
                signalerLectureProduits(onProgression, pourcentage,
                                        type == QLatin1String("stock") ? QStringLiteral("sync_etapes.stocks")
                                                                       : QStringLiteral("commun.declinaisons"));
            };
        }
        // The failure is kept per shop so that the loop goes on to the next one.
        std::exception_ptr echec;
        const qsizetype ecartesAvant = ecartes.nombre();
        try {
            QList<Produit> lus = co_await api->recupererProduitsPourBoutiqueAPI(une, idShop, plusieurs, lots);
            // The counter keeps growing across shops, so the difference is this shop's share: 2
            // before and 5 after means 3 items set aside here.
            if (ecartes.nombre() > ecartesAvant)
                HelperService::journaliserElementsEcartes(QStringLiteral("commun.entites.produit"),
                                                          QString::number(idShop), ecartes.nombre() - ecartesAvant);
            // The first shop that answers is the one the merged list is saved for, which
            // writes these same rows again: only the other shops are saved here.
            if (!reussies.isEmpty())
                co_await workerLocal->sauvegarderProduits(lus, idShop);
            // The answer is emptied inside the same task, so its memory is released off the UI
            // thread as well. Nothing may use lus after this.
            co_await executerHorsFil([&fusion, &lus, idShop] {
                fusion.ajouter(lus, idShop);
                lus = QList<Produit>();
            });
            // Comes last in the block: an error while saving or merging also leaves the shop out
            // of this list, and the read then counts as incomplete.
            reussies.append(idShop);
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec) {
            // Only the latest text is kept for the exception thrown when no shop succeeds; each
            // failure has its own warning anyway.
            derniereErreur = lecture_api::texteErreurMasque(echec);
            // An unusable answer too: its shop's products are missing from what is saved.
            _debug->avertissement(traduire(QStringLiteral("messages_debug.lecture_boutique_echouee"),
                                           {{QStringLiteral("id"), idShop}, {QStringLiteral("erreur"), derniereErreur}}),
                                  sourceLectureProduits);
        }
    }
    // No shop answered: nothing is known, so the cache and the markers stay as they are.
    if (reussies.isEmpty())
        throw ReseauException(traduire(QStringLiteral("erreurs.toutes_boutiques_echouees"),
                                       {{QStringLiteral("erreur"), derniereErreur}}),
                              static_cast<int>(n));

    signalerLectureProduits(onProgression, 100, QStringLiteral("commun.produits"));
    signalerLectureProduits(onProgression, 100, QStringLiteral("sync_etapes.stocks"));
    signalerLectureProduits(onProgression, 100, QStringLiteral("commun.declinaisons"));

    // The shops are written into each product because the product_shop rows below are built from
    // shopIds.
    QList<Produit> fusionnes = co_await calculerHorsFil([&fusion] { return fusion.produits(true); });
    // Saved under the first shop that answered; when a shop failed, or an answer held items
    // the read set aside, products may be missing from the list: nothing is pruned and no
    // category counts as loaded.
    const qint64 boutiqueSauvegarde = reussies.first();
    // Two shops read out of three gives false; so does three out of three with a single item set
    // aside. Only a true value lets the save step prune and mark.
    const bool complet = reussies.size() == n && ecartes.nombre() == 0;
    _derniereLectureIncomplete = !complet;
    co_await _sauvegarderEtMarquerCategories(selection, optionsCompletes(), boutiqueSauvegarde, onProgression,
                                             fusionnes, complet);
    // An empty merged list produces no rows, and sending none could be taken for a shop without
    // products, so the product_shop step is skipped.
    if (!fusionnes.isEmpty()) {
        QList<Ligne> lignes = co_await calculerHorsFil([&fusionnes] {
            QList<Ligne> construites;
            construites.reserve(fusionnes.size());
            for (const Produit& p : std::as_const(fusionnes)) {
                // One row for each pair of product and shop: products listed by {1}, {1, 2} and
                // {2} give four rows.
                for (const qint64 shop : p.shopIds)
                    construites.append(ligneProductShopLecture(p, shop));
            }
            return construites;
        });
        co_await workerLocal->synchroniserProductShop(std::move(lignes));
        // The merged list was saved under one shop, including products which that shop did not
        // list. They are taken out of it again here, so this must come after the save.
        co_await workerLocal->retirerProduitsDeBoutique(fusion.absentsDe(boutiqueSauvegarde), boutiqueSauvegarde);
    }
    // The shop's rows replaced the local ones: the changes not sent yet go back over them.
    co_await reappliquerModificationsEnAttente(idsProduitsLecture(fusionnes), debutLecture);
    // The answer's products go on alone: the cache is read back once they are let go.
    co_await executerHorsFil([&fusion] { fusion = FusionBoutiquesProduits(); });
    // The cache is read back for the shop stored as selected, which need not be the one the merged
    // list was saved under.
    const std::optional<qint64> shopLecture = co_await _boutiqueSelectionneeEnregistree();
    const QList<Produit> resultat =
        co_await _enrichirEtFiltrerDepuisSqlite(selection, idLangue, shopLecture, onProgression, std::move(fusionnes), relire);
    co_return resultat;
}

// --- Database road ---

QCoro::Task<QList<Produit>> ServiceProduits::recupererProduitsBDD(OptionsProduits options, std::optional<qint64> idLangue,
                                                                  std::optional<QList<qint64>> idsCategories,
                                                                  RappelProgression onProgression, bool relire)
{
    // An empty list is treated like no list, so in lazy mode it ends the read just below instead
    // of fetching everything.
    const std::optional<QList<qint64>> selection =
        idsCategories && !idsCategories->isEmpty() ? idsCategories : std::optional<QList<qint64>>();
    if (serviceMethodes->lireModeRecuperation() == ModeRecuperationDonnees::lazy && !selection)
        co_return QList<Produit>();
    // Changes sent while the shop answers may be missing from its answer.
    const ReapplicationModifications::Lecture lecture(TypeEntite::produit);
    const std::optional<DateHeure> debutLecture = lecture.debut();

    signalerLectureProduits(onProgression, 0, QStringLiteral("commun.produits"));
    const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
    // The connection takes the first 30 percent; the shops then share the next 40, so four shops
    // report 30, 40, 50 and 60.
    signalerLectureProduits(onProgression, 30, QStringLiteral("commun.produits"));
    const QList<qint64> boutiques = co_await _idsBoutiques();
    const qsizetype n = boutiques.size();

    FusionBoutiquesProduits fusion;
    WorkerProduitMysql::LegendesImages legendes;
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 idShop = boutiques.at(i);
        signalerLectureProduits(onProgression, 30 + qRound(static_cast<double>(i) / n * 40),
                                QStringLiteral("commun.produits"));
        // No exception is caught here, unlike on the web-service road: one failing shop ends the
        // whole read. Nothing has been marked as loaded by then, though shops already read have
        // been saved.
        QList<Produit> lus = co_await bdd->recupererProduitsBDD(options, idShop, selection);
        co_await workerLocal->sauvegarderProduits(lus, idShop);
        co_await executerHorsFil([&fusion, &lus, idShop] {
            fusion.ajouter(lus, idShop);
            lus = QList<Produit>();
        });
        // Gathered after each shop's read and written once after the loop.
        legendes.insert(bdd->legendesImagesPrechargees());
    }
    if (!legendes.isEmpty())
        co_await workerLocal->sauvegarderLegendesImages(legendes);

    signalerLectureProduits(onProgression, 100, QStringLiteral("commun.produits"));
    signalerLectureProduits(onProgression, 100, QStringLiteral("sync_etapes.stocks"));
    signalerLectureProduits(onProgression, 100, QStringLiteral("commun.declinaisons"));

    // The shops are not filled in, since the product_shop rows are read from the database itself
    // rather than built from shopIds.
    QList<Produit> gardes = co_await calculerHorsFil([&fusion] { return fusion.produits(false); });
    const qint64 boutiqueSauvegarde = boutiques.first();
    // The list counts as complete because reaching this line means that every shop was read
    // without an exception.
    co_await _sauvegarderEtMarquerCategories(selection, options, boutiqueSauvegarde, onProgression, gardes, true);
    const QList<Ligne> lignes = co_await bdd->recupererProductShopBDD();
    co_await workerLocal->synchroniserProductShop(lignes);
    // Needed for the same reason as on the web-service road: the merged list was saved under the
    // first shop, with products that only other shops list.
    co_await workerLocal->retirerProduitsDeBoutique(fusion.absentsDe(boutiqueSauvegarde), boutiqueSauvegarde);

    // Comes after the last write of shop data, which would otherwise cover the pending changes
    // again, and before the cache is read back, so that the result shows them.
    co_await reappliquerModificationsEnAttente(idsProduitsLecture(gardes), debutLecture);
    co_await executerHorsFil([&fusion] { fusion = FusionBoutiquesProduits(); });
    const std::optional<qint64> shopLecture = co_await _boutiqueSelectionneeEnregistree();
    const QList<Produit> resultat =
        co_await _enrichirEtFiltrerDepuisSqlite(selection, idLangue, shopLecture, onProgression, std::move(gardes), relire);
    co_return resultat;
}

// --- Shared steps ---

QCoro::Task<> ServiceProduits::_sauvegarderEtMarquerCategories(std::optional<QList<qint64>> selection,
                                                               OptionsProduits options, qint64 idShop,
                                                               RappelProgression onProgression, QList<Produit> produits,
                                                               bool complet)
{
    signalerLectureProduits(onProgression, 0, QStringLiteral("sync_etapes.sauvegarde"));
    // A complete list may replace what the cache holds, within the selection passed along. An
    // incomplete one is only added, because a product missing from it may still exist in the shop.
    if (complet)
        co_await workerLocal->synchroniserProduits(produits, idShop, selection);
    else
        co_await workerLocal->sauvegarderProduits(produits, idShop);
    signalerLectureProduits(onProgression, 40, QStringLiteral("sync_etapes.sauvegarde"));

    QList<qint64> aMarquer;
    // An empty result marks nothing, even when complete, so the same categories are fetched again
    // next time.
    if (complet && !produits.isEmpty()) {
        if (selection) {
            // The whole selection is marked, including a category in which no product was found,
            // since it was part of the request.
            aMarquer = *selection;
        } else {
            // Without a selection the categories come from the products themselves, each once and
            // in order of appearance: {2, 5} and {5, 8} give 2, 5, 8.
            QSet<qint64> vues;
            for (const Produit& p : std::as_const(produits)) {
                for (const qint64 id : p.idCategories) {
                    if (!vues.contains(id)) {
                        vues.insert(id);
                        aMarquer.append(id);
                    }
                }
            }
        }
    }
    // Marking follows the save: if the save throws, no category is recorded as loaded without its
    // products being in the cache.
    if (!aMarquer.isEmpty())
        co_await workerLocal->marquerCategoriesSynchronisees(aMarquer, options);
    signalerLectureProduits(onProgression, 60, QStringLiteral("sync_etapes.sauvegarde"));
}

// Last step of both remote roads: completes missing translations, then answers from the cache
// rather than from the products just received, so that the result has the same form as a
// cache-first read.
QCoro::Task<QList<Produit>> ServiceProduits::_enrichirEtFiltrerDepuisSqlite(std::optional<QList<qint64>> selection,
                                                                           std::optional<qint64> idLangue,
                                                                           std::optional<qint64> idShop,
                                                                           RappelProgression onProgression,
                                                                           QList<Produit> produits, bool relire)
{
    if (!produits.isEmpty()) {
        signalerLectureProduits(onProgression, 70, QStringLiteral("sync_etapes.sauvegarde"));
        // Handed over: the products read from the shop are let go before the cache is read back,
        // rather than held beside it.
        co_await _chargerTraductionsManquantesPourProduits(std::move(produits));
    }
    signalerLectureProduits(onProgression, 85, QStringLiteral("sync_etapes.sauvegarde"));
    // The caller reads the cache itself in this case. The empty list returned here does not mean
    // that the shop has no products, and a caller passing false must not read it that way.
    if (!relire) {
        signalerLectureProduits(onProgression, 100, QStringLiteral("sync_etapes.sauvegarde"));
        signalerLectureProduits(onProgression, 100, QStringLiteral("sync_etapes.termine"));
        co_return QList<Produit>();
    }
    QList<Produit> locaux = co_await workerLocal->lireProduits(idLangue, idShop);
    // The cached products go through the same tax conversion as in _lireLocalFiltre, so both paths
    // give the same prices.
    locaux = co_await _calculerPrixTTCPourProduits(std::move(locaux));
    signalerLectureProduits(onProgression, 100, QStringLiteral("sync_etapes.sauvegarde"));
    if (!selection) {
        signalerLectureProduits(onProgression, 100, QStringLiteral("sync_etapes.termine"));
        co_return locaux;
    }
    const QList<Produit> filtres = co_await _filtrerProduitsParCategories(std::move(locaux), *selection);
    signalerLectureProduits(onProgression, 100, QStringLiteral("sync_etapes.termine"));
    // Success is logged here for a selection only, with the number of products left after the
    // filter.
    _journaliserSuccesLecture(filtres.size());
    co_return filtres;
}
