#include "presentation/blocs/produits_bloc.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "presentation/blocs/outils_blocs.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_produits.h"

#include <QDateTime>
#include <utility>

namespace {

using Liste = QList<Produit>;
using Aide = HelperOperationsBloc<Produit, ProduitsBloc::Emetteur>;

// Milliseconds since the epoch, always later than the one returned before: two loads of the
// same list within one millisecond still publish two states.
qint64 horodatageMs()
{
    static qint64 dernier = 0;
    dernier = std::max(QDateTime::currentMSecsSinceEpoch(), dernier + 1);
    return dernier;
}

// The first category asked for: the id itself, or the first of a non-empty list.
std::optional<qint64> premiereCategorie(const QVariant& categories)
{
    if (!categories.isValid() || categories.isNull())
        return std::nullopt;
    if (categories.metaType() == QMetaType::fromType<QList<qint64>>()) {
        const auto liste = categories.value<QList<qint64>>();
        return liste.isEmpty() ? std::nullopt : std::optional<qint64>(liste.first());
    }
    bool ok = false;
    const qint64 id = categories.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

ProduitsState erreur(const QString& message, const QString& details)
{
    return ProduitsErreur{message, details};
}

int indexDe(const Liste& liste, qint64 idProduit)
{
    for (int i = 0; i < liste.size(); ++i) {
        if (liste.at(i).idProduit == idProduit)
            return i;
    }
    return -1;
}

void remplacerOuAjouter(Liste& liste, const Produit& produit)
{
    const int index = indexDe(liste, produit.idProduit);
    if (index < 0)
        liste.append(produit);
    else
        liste[index] = produit;
}

QCoro::Task<> modifierChamp(std::shared_ptr<ServiceProduits> service, ModifierProduitParChamp e)
{
    co_await service->modifierProduitParChamp(e.champ, e.idProduit, texteValeurChamp(e.nouvelleValeur),
                                              texteValeurChamp(e.ancienneValeur), e.idDeclinaison, e.idLangue, e.boutique);
}

// The editor's save: the categories first, then each field changed; a failure stops there.
QCoro::Task<> enregistrerDepuisDialog(std::shared_ptr<ServiceProduits> service, ModifierProduitDepuisDialog e)
{
    if (e.idsCategories && e.idCategorieDefaut)
        co_await service->modifierCategoriesProduit(*e.idCategorieDefaut, e.idProduit, *e.idsCategories);
    for (const QVariantMap& m : std::as_const(e.modifications)) {
        const QVariant ancienne = m.value(QStringLiteral("ancienne"));
        const QVariant langue = m.value(QStringLiteral("idLangue"));
        const std::optional<QString> ancienneTexte =
            ancienne.isValid() && !ancienne.isNull() ? std::optional<QString>(texteValeurChamp(ancienne)) : std::nullopt;
        const std::optional<qint64> idLangue =
            langue.isValid() && !langue.isNull() ? std::optional<qint64>(langue.toLongLong()) : std::nullopt;
        co_await service->modifierProduitParChamp(m.value(QStringLiteral("champ")).toString(), e.idProduit,
                                                  texteValeurChamp(m.value(QStringLiteral("nouvelle"))), ancienneTexte,
                                                  std::nullopt, idLangue);
    }
}

// The creation, the created product kept for the success state.
QCoro::Task<Produit> ajouterEtRetenir(std::shared_ptr<ServiceProduits> service, NouveauProduit valeurs,
                                      std::shared_ptr<std::optional<Produit>> cree)
{
    Produit produit = co_await service->ajouterProduit(std::move(valeurs));
    *cree = produit;
    co_return produit;
}

// The created product read back by its id, or as the creation returned it when the local
// store gives none: the list and the success state name that product, never a neighbour.
QCoro::Task<std::optional<Produit>> relireOuGarder(std::shared_ptr<ServiceProduits> service, Produit cree,
                                                   std::shared_ptr<std::optional<Produit>> retenu)
{
    const std::optional<Produit> relu = co_await service->lireProduitParId(cree.idProduit);
    *retenu = relu.value_or(cree);
    co_return *retenu;
}

QCoro::Task<std::optional<Produit>> relire(std::shared_ptr<ServiceProduits> service, qint64 idProduit, bool synchroniser)
{
    if (synchroniser)
        co_return co_await service->obtenirProduitParIdAvecSync(idProduit);
    co_return co_await service->lireProduitParId(idProduit);
}

// The product read again. A field change of it that ran during the read may have been written
// after it, while the screens already show the change: read once more when the change is done,
// nothing when it still runs (the change publishes the list once it is done).
QCoro::Task<std::optional<Produit>> relireHorsChangement(std::shared_ptr<ServiceProduits> service, qint64 idProduit,
                                                         bool synchroniser,
                                                         std::shared_ptr<QHash<qint64, ChangementsProduit>> changements)
{
    const quint64 avant = changements->value(idProduit).generation;
    std::optional<Produit> relu = co_await relire(service, idProduit, synchroniser);
    ChangementsProduit& apres = (*changements)[idProduit];
    if (apres.enCours > 0) {
        apres.rafraichissementRetenu = true;
        co_return std::nullopt;
    }
    // A change started and finished meanwhile: its write is done, the store now has it.
    if (apres.generation != avant)
        relu = co_await service->lireProduitParId(idProduit);
    co_return relu;
}

// The end of a change counted since it was asked: true when a refresh or a load held back
// while it ran now waits for the list to be published.
bool finirChangement(QHash<qint64, ChangementsProduit>& changements, qint64 idProduit)
{
    ChangementsProduit& fin = changements[idProduit];
    --fin.enCours;
    ++fin.generation;
    return fin.enCours == 0 && std::exchange(fin.rafraichissementRetenu, false);
}

} // namespace

void ProduitsBloc::add(ProduitsEvent evenement)
{
    // The editor's save is a change of the product's fields like a cell's.
    std::optional<qint64> idChange;
    if (const auto* champ = std::get_if<ModifierProduitParChamp>(&evenement))
        idChange = champ->idProduit;
    else if (const auto* dialog = std::get_if<ModifierProduitDepuisDialog>(&evenement))
        idChange = dialog->idProduit;
    if (idChange) {
        ChangementsProduit& changements = (*_changements)[*idChange];
        ++changements.enCours;
        ++changements.generation;
    }
    Bloc<ProduitsEvent, ProduitsState>::add(std::move(evenement));
}

void ProduitsBloc::_reporterDansListeActuelle(const Liste& liste, qint64 idProduit)
{
    if (_produits.get() == &liste)
        return;
    const int source = indexDe(liste, idProduit);
    const int cible = indexDe(*_produits, idProduit);
    if (source >= 0 && cible >= 0)
        (*_produits)[cible] = liste.at(source);
}

ProduitsState ProduitsBloc::_etatListe() const
{
    return ProduitsCharges{_produits, _produits, std::nullopt, horodatageMs()};
}

std::optional<Produit> ProduitsBloc::produitActuel(qint64 idProduit) const
{
    const int index = indexDe(*_produits, idProduit);
    return index < 0 ? std::nullopt : std::optional<Produit>(_produits->at(index));
}

std::optional<BoutiqueJournal> boutiqueSelectionneeMaintenant()
{
    if (!LocalisateurServices::instance().estEnregistre<GestionnaireConfiguration>())
        return std::nullopt;
    const std::optional<int> selection = obtenirInstance<GestionnaireConfiguration>()->idBoutiqueSelectionnee;
    if (!selection)
        return std::nullopt;
    return BoutiqueJournal{*selection};
}

ProduitsBloc::ProduitsBloc(std::shared_ptr<ServiceProduits> service, QObject* parent)
    : Bloc(ProduitsInitial{}, parent),
      _service(std::move(service)),
      _produits(std::make_shared<Liste>()),
      _changements(std::make_shared<QHash<qint64, ChangementsProduit>>())
{
    on<ChargerProduits>(&ProduitsBloc::_onChargerProduits, Traitement::sequentiel);
    on<FiltrerProduits>(&ProduitsBloc::_onFiltrerProduits);
    on<ModifierProduitParChamp>(&ProduitsBloc::_onModifierProduitParChamp, Traitement::sequentiel);
    on<ModifierCategoriesProduit>(&ProduitsBloc::_onModifierCategoriesProduit, Traitement::sequentiel);
    on<ModifierAttributsProduit>(&ProduitsBloc::_onModifierAttributsProduit, Traitement::sequentiel);
    on<ModifierCaracteristiquesProduit>(&ProduitsBloc::_onModifierCaracteristiquesProduit, Traitement::sequentiel);
    on<AjouterDeclinaison>(&ProduitsBloc::_onAjouterDeclinaison);
    on<SupprimerDeclinaison>(&ProduitsBloc::_onSupprimerDeclinaison);
    on<DefinirDeclinaisonParDefaut>(&ProduitsBloc::_onDefinirDeclinaisonParDefaut);
    on<SupprimerProduits>(&ProduitsBloc::_onSupprimerProduits);
    on<AjouterProduit>(&ProduitsBloc::_onAjouterProduit);
    on<RafraichirProduit>(&ProduitsBloc::_onRafraichirProduit, Traitement::sequentiel);
    on<RafraichirProduits>(&ProduitsBloc::_onRafraichirProduits, Traitement::sequentiel);
    on<ModifierProduitDepuisDialog>(&ProduitsBloc::_onModifierProduitDepuisDialog, Traitement::sequentiel);
}

QCoro::Task<> ProduitsBloc::_onChargerProduits(ChargerProduits evenement, Emetteur emettre)
{
    auto service = _service;
    const auto changements = _changements;
    std::optional<QString> details;
    try {
        emettre(ProduitsChargement{});
        const QHash<qint64, ChangementsProduit> avant = *changements;
        Liste liste = co_await service->obtenirProduits(evenement.colonnesVisibles, evenement.forcerSynchronisation,
                                                        evenement.categories, evenement.idLangue, evenement.onProgression);
        if (!emettre.estActif())
            co_return;
        // A product whose field change ran during the read may be read as it was before: read
        // again once the change is written; a change still running puts its own read-back in
        // the new list and publishes it.
        QList<qint64> arelire;
        for (auto c = changements->begin(); c != changements->end(); ++c) {
            if (c->generation == avant.value(c.key()).generation && c->enCours == 0)
                continue;
            if (c->enCours > 0)
                c->rafraichissementRetenu = true;
            else
                arelire.append(c.key());
        }
        for (const qint64 id : std::as_const(arelire)) {
            const int index = indexDe(liste, id);
            if (index < 0)
                continue;
            if (const std::optional<Produit> relu = co_await service->lireProduitParId(id))
                liste[index] = *relu;
        }
        if (!emettre.estActif())
            co_return;
        _produits = std::make_shared<Liste>(std::move(liste));
        emettre(ProduitsCharges{_produits, _produits, premiereCategorie(evenement.categories), horodatageMs()});
    } catch (...) {
        details = texteErreur(std::current_exception());
    }
    // The working list keeps what it held.
    if (details)
        emettre(ProduitsErreur{traduire(QStringLiteral("erreurs.erreur_chargement_produits")), *details});
}

QCoro::Task<> ProduitsBloc::_onFiltrerProduits(FiltrerProduits, Emetteur emettre)
{
    if (const auto* charge = std::get_if<ProduitsCharges>(&etat()))
        emettre(ProduitsCharges{_produits, _produits, charge->idCategorie, horodatageMs()});
    co_return;
}

QCoro::Task<> ProduitsBloc::_onModifierProduitParChamp(ModifierProduitParChamp evenement, Emetteur emettre)
{
    auto service = _service;
    auto liste = _produits;
    const qint64 id = evenement.idProduit;
    std::optional<QString> avertissement;
    // A product's shops are shown from the list: it is published again once they changed.
    Aide::ConstructeurListe etatApres;
    if (evenement.champ == QLatin1String("shopIds"))
        etatApres = [this](const Liste&) { return _etatListe(); };
    // Counted as under way since it was asked (add).
    const auto changements = _changements;
    try {
        auto tache = Aide::executerModificationParChamp(
            emettre, *liste, [service, evenement] { return modifierChamp(service, evenement); },
            [service, id] { return relire(service, id, false); }, [id](const Liste& l) { return indexDe(l, id); },
            traduire(QStringLiteral("blocs.erreur_modification_produit")), &erreur, etatApres);
        co_await std::move(tache);
    } catch (const LimitationApiException& e) {
        // Nothing was changed: the list stays on screen, with the reason.
        avertissement = e.texte();
    }
    // A refresh held back while the change ran: the list, which now holds the product read
    // back after it, in its place.
    const bool publier = finirChangement(*changements, id);
    // The holder is gone when its window closed meanwhile: nothing of it may be touched.
    if (!emettre.estActif())
        co_return;
    // A load replaced the working list meanwhile: the product read back goes into it too.
    _reporterDansListeActuelle(*liste, id);
    if (avertissement) {
        emettre(ProduitsAvertissement{*avertissement, _produits});
        emettre(_etatListe());
    } else if (publier) {
        emettre(_etatListe());
    }
}

QCoro::Task<> ProduitsBloc::_modifierPuisRelire(Emetteur emettre, qint64 idProduit,
                                                std::function<QCoro::Task<>()> modification, QString cleErreur,
                                                bool etatApres)
{
    auto service = _service;
    auto liste = _produits;
    std::optional<QString> details;
    try {
        co_await modification();
        const std::optional<Produit> relu = co_await service->lireProduitParId(idProduit);
        if (relu) {
            auto detachement = Aide::detacherHorsFil(emettre, *liste);
            co_await std::move(detachement);
            remplacerOuAjouter(*liste, *relu);
        }
        if (etatApres && emettre.estActif())
            emettre(_etatListe());
    } catch (...) {
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(ProduitsErreur{traduire(cleErreur), *details});
}

QCoro::Task<> ProduitsBloc::_onModifierCategoriesProduit(ModifierCategoriesProduit evenement, Emetteur emettre)
{
    auto service = _service;
    auto tache = _modifierPuisRelire(
        emettre, evenement.idProduit,
        [service, evenement] {
            return service->modifierCategoriesProduit(evenement.idCategorieDefaut, evenement.idProduit,
                                                      evenement.idsCategories);
        },
        QStringLiteral("blocs.erreur_modification_categories"), false);
    co_await std::move(tache);
}

QCoro::Task<> ProduitsBloc::_onModifierAttributsProduit(ModifierAttributsProduit evenement, Emetteur emettre)
{
    auto service = _service;
    auto tache = _modifierPuisRelire(
        emettre, evenement.idProduit,
        [service, evenement] {
            return service->modifierAttributsProduit(evenement.attributs, evenement.idDeclinaison, evenement.idProduit);
        },
        QStringLiteral("blocs.erreur_modification_attributs"), false);
    co_await std::move(tache);
}

QCoro::Task<> ProduitsBloc::_onModifierCaracteristiquesProduit(ModifierCaracteristiquesProduit evenement,
                                                               Emetteur emettre)
{
    auto service = _service;
    auto tache = _modifierPuisRelire(
        emettre, evenement.idProduit,
        [service, evenement] {
            return service->modifierCaracteristiquesProduit(evenement.caracteristiques, evenement.idProduit,
                                                            evenement.idDeclinaison);
        },
        QStringLiteral("blocs.erreur_modification_caracteristiques"), false);
    co_await std::move(tache);
}

QCoro::Task<> ProduitsBloc::_onAjouterDeclinaison(AjouterDeclinaison evenement, Emetteur emettre)
{
    auto service = _service;
    auto tache = _modifierPuisRelire(
        emettre, evenement.idProduit,
        [service, evenement] { return service->ajouterDeclinaison(evenement.attributs, evenement.idProduit); },
        QStringLiteral("blocs.erreur_ajout_declinaison"), true);
    co_await std::move(tache);
}

QCoro::Task<> ProduitsBloc::_onSupprimerDeclinaison(SupprimerDeclinaison evenement, Emetteur emettre)
{
    auto service = _service;
    auto tache = _modifierPuisRelire(
        emettre, evenement.idProduit,
        [service, evenement] { return service->supprimerDeclinaison(evenement.idDeclinaison, evenement.idProduit); },
        QStringLiteral("blocs.erreur_suppression_declinaison"), true);
    co_await std::move(tache);
}

QCoro::Task<> ProduitsBloc::_onDefinirDeclinaisonParDefaut(DefinirDeclinaisonParDefaut evenement, Emetteur emettre)
{
    auto service = _service;
    auto tache = _modifierPuisRelire(
        emettre, evenement.idProduit,
        [service, evenement] {
            return service->definirDeclinaisonParDefaut(evenement.idAncienneDeclinaisonDefaut,
                                                        evenement.idNouvelleDeclinaisonDefaut, evenement.idProduit);
        },
        QStringLiteral("blocs.erreur_modification_produit"), false);
    co_await std::move(tache);
}

QCoro::Task<> ProduitsBloc::_onSupprimerProduits(SupprimerProduits evenement, Emetteur emettre)
{
    auto service = _service;
    auto liste = _produits;
    auto tache = Aide::executerSuppression(
        emettre, *liste, static_cast<int>(evenement.idsProduits.size()), QStringLiteral("commun.entites.produit"),
        [service, evenement](Aide::RappelParId parId) {
            return service->supprimerProduits(evenement.idsProduits, evenement.annulation, parId);
        },
        [](Liste& l, qint64 id) { l.removeIf([id](const Produit& p) { return p.idProduit == id; }); },
        [this](const Liste&, qint64 id) -> ProduitsState {
            return SuppressionProduitProgressive{_produits, _produits, id};
        },
        [](const QString& message) -> ProduitsState { return ProduitSupprime{message}; },
        [this](const Liste&) { return _etatListe(); },
        traduire(QStringLiteral("blocs.erreur_suppression_produits")), &erreur, evenement.onProgression);
    co_await std::move(tache);
}

QCoro::Task<> ProduitsBloc::_onAjouterProduit(AjouterProduit evenement, Emetteur emettre)
{
    auto service = _service;
    auto liste = _produits;
    auto cree = std::make_shared<std::optional<Produit>>();
    const std::optional<QString> cheminImage = evenement.cheminImage;
    const QString messageSucces =
        traduire(QStringLiteral("blocs.produit_ajoute_succes"), {{QStringLiteral("nom"), evenement.valeurs.nom}});
    auto tache = Aide::executerAjout<Produit>(
        emettre, *liste,
        [service, valeurs = evenement.valeurs, cree] { return ajouterEtRetenir(service, valeurs, cree); },
        [service, cree](Produit produit) { return relireOuGarder(service, produit, cree); },
        [](const Produit& p) { return p.idProduit; }, messageSucces, traduire(QStringLiteral("blocs.erreur_ajout_produit")),
        [cree, cheminImage](const QString& message) -> ProduitsState {
            return ProduitAjouteAvecSucces{message, cree->value_or(Produit{}), cheminImage};
        },
        [this](const Liste&) { return _etatListe(); }, &erreur);
    co_await std::move(tache);
}

QCoro::Task<> ProduitsBloc::_onRafraichirProduit(RafraichirProduit evenement, Emetteur emettre)
{
    auto service = _service;
    auto liste = _produits;
    const qint64 id = evenement.idProduit;
    const bool synchroniser = evenement.synchroniser;
    const auto changements = _changements;
    auto tache = Aide::executerRafraichissement(
        emettre, *liste,
        [service, id, synchroniser, changements] { return relireHorsChangement(service, id, synchroniser, changements); },
        [id](const Liste& l) { return indexDe(l, id); }, traduire(QStringLiteral("blocs.erreur_rafraichissement_produit")),
        [this](const Liste&) { return _etatListe(); }, &erreur);
    co_await std::move(tache);
}

QCoro::Task<> ProduitsBloc::_onRafraichirProduits(RafraichirProduits evenement, Emetteur emettre)
{
    auto service = _service;
    std::optional<QString> details;
    try {
        QHash<qint64, Produit> relus;
        for (const qint64 id : std::as_const(evenement.idsProduits)) {
            if (const std::optional<Produit> relu = co_await service->lireProduitParId(id))
                relus.insert(id, *relu);
        }
        if (!emettre.estActif())
            co_return;
        // The list's products are copied on a pool thread first: it shares them with the grid's
        // copy of what it shows. The list is held meanwhile, as a load may replace it; the former
        // one may then have no other holder.
        auto tenue = _produits;
        auto detachement = Aide::detacherHorsFil(emettre, *tenue);
        co_await std::move(detachement);
        libererHorsFil(std::move(tenue));
        if (!emettre.estActif())
            co_return;
        // Laid on the list as it is now; only the products it shows: a run changes rows, it adds none.
        bool change = false;
        for (Produit& p : *_produits) {
            const auto relu = relus.constFind(p.idProduit);
            if (relu != relus.constEnd()) {
                p = *relu;
                change = true;
            }
        }
        if (change)
            emettre(_etatListe());
    } catch (...) {
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(erreur(traduire(QStringLiteral("blocs.erreur_rafraichissement_produit")), *details));
}

QCoro::Task<> ProduitsBloc::_onModifierProduitDepuisDialog(ModifierProduitDepuisDialog evenement, Emetteur emettre)
{
    auto service = _service;
    auto liste = _produits;
    // Counted as under way since it was asked (add).
    const auto changements = _changements;
    const qint64 id = evenement.idProduit;
    std::optional<QString> details;
    try {
        auto enregistrement = enregistrerDepuisDialog(service, evenement);
        co_await std::move(enregistrement);
        const std::optional<Produit> relu = co_await service->lireProduitParId(id);
        // Only a product the list shows is replaced: the dialog edits a row, it adds none.
        if (relu && indexDe(*liste, id) >= 0 && emettre.estActif()) {
            auto detachement = Aide::detacherHorsFil(emettre, *liste);
            co_await std::move(detachement);
            const int index = indexDe(*liste, id);
            if (index >= 0)
                (*liste)[index] = *relu;
        }
    } catch (...) {
        // The changes already made stay made.
        details = texteErreur(std::current_exception());
    }
    const bool publier = finirChangement(*changements, id);
    if (!emettre.estActif())
        co_return;
    // A load replaced the working list meanwhile: the product read back goes into it too.
    _reporterDansListeActuelle(*liste, id);
    if (details)
        emettre(ProduitsErreur{traduire(QStringLiteral("blocs.erreur_modification_produit")), *details});
    if (!details || publier)
        emettre(_etatListe());
}
