/*
 * Holds the shop's categories and answers the events that load, expand, collapse, add, change and
 * delete them. The tree is a flat list linked by parent ids, and a loaded state carries that list,
 * the set of expanded ids and the visible categories computed from both, so a change to either of
 * the first two must recompute the third. Handlers are coroutines: the state can change while they
 * await the service, so they check that the emitter is active and read the state again before
 * emitting a list. Failures are kept as text and emitted after the try block.
 */
#include "presentation/blocs/categorie_bloc.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"
#include "services/data_management/service_categories.h"

#include <QHash>

namespace {

// One record per language of the event's texts; none without texts.
std::optional<TraductionsCategorie> enregistrementsLangues(const AjouterCategorie& e)
{
    if (!e.traductions || e.traductions->estVide())
        return std::nullopt;
    TraductionsCategorie enregistrements;
    for (const auto& [idLangue, textes] : *e.traductions) {
        // The category id is 0 because these records are built before the category is created. A
        // language without a `nom` text takes the event's main name; the other texts get no such
        // fallback.
        enregistrements.inserer(idLangue, CategorieLang{.idCategorie = 0,
                                                        .idShop = 1,
                                                        .idLangue = idLangue,
                                                        .nom = textes.value(QStringLiteral("nom"), e.nom),
                                                        .description = textes.value(QStringLiteral("description")),
                                                        .urlReecrite = textes.value(QStringLiteral("url_reecrite")),
                                                        .metaTitre = textes.value(QStringLiteral("meta_titre")),
                                                        .metaDescription = textes.value(QStringLiteral("meta_description")),
                                                        .metaMotsCles = textes.value(QStringLiteral("meta_mots_cles"))});
    }
    return enregistrements;
}

} // namespace

// Starts in the initial state and ties each event type to its handler; a new event type needs its
// own line here to be handled.
CategorieBloc::CategorieBloc(std::shared_ptr<ServiceCategories> service, QObject* parent)
    : Bloc(CategorieInitial{}, parent), _service(std::move(service))
{
    on<ChargerCategories>(&CategorieBloc::_onChargerCategories);
    on<ToggleExpansionCategorie>(&CategorieBloc::_onToggleExpansionCategorie);
    on<DevelopperToutesCategories>(&CategorieBloc::_onDevelopperToutesCategories);
    on<ReduireToutesCategories>(&CategorieBloc::_onReduireToutesCategories);
    on<AjouterCategorie>(&CategorieBloc::_onAjouterCategorie);
    on<ModifierCategorie>(&CategorieBloc::_onModifierCategorie);
    on<SupprimerCategorie>(&CategorieBloc::_onSupprimerCategorie);
}

// Returns a copy. An empty list can mean either that nothing is loaded or that there are no
// categories.
QList<Categorie> CategorieBloc::categoriesChargees() const
{
    const CategoriesChargees* charge = etatCategoriesCharge(etat());
    return charge ? charge->categories : QList<Categorie>{};
}

// Keeps, in list order, the categories whose ancestors are all expanded. The climb from a category
// ends at the root, at a parent missing from `liste`, or at the first collapsed ancestor, and only
// the last of these hides it.
QList<Categorie> CategorieBloc::_filtrerCategoriesSelonExpansion(const QList<Categorie>& liste,
                                                                 const QSet<qint64>& etendues) const
{
    // The root comes from the current loaded state, not from `liste`. Its direct children show
    // whether or not its own id is in the expanded set, because the climb stops on reaching it.
    std::optional<qint64> racine;
    if (const CategoriesChargees* charge = etatCategoriesCharge(etat())) {
        for (const Categorie& c : charge->categories) {
            if (c.estCategorieRacine) {
                racine = c.idCategorie;
                break;
            }
        }
    }
    // The first category of the list with each id.
    QHash<qint64, qsizetype> position;
    // Indexing the ids once lets each step up the tree be a hash lookup instead of a scan of the
    // list.
    for (qsizetype i = 0; i < liste.size(); ++i) {
        if (!position.contains(liste.at(i).idCategorie))
            position.insert(liste.at(i).idCategorie, i);
    }

    QList<Categorie> visibles;
    for (const Categorie& categorie : liste) {
        bool visible = true;
        qint64 parent = categorie.idParent;
        QSet<qint64> vus;
        // Take root 2, then 3 under 2, 4 under 3 and 5 under 4, with only 4 expanded. Category 3
        // shows, since its parent is the root; 4 is hidden by 3; and 5 passes its expanded parent
        // 4 but is still hidden by 3.
        while (visible && (!racine || parent != *racine)) {
            const auto trouve = position.constFind(parent);
            // An ancestor met twice: the links loop, nothing above can hide it.
            if (trouve == position.cend() || vus.contains(parent))
                break;
            vus.insert(parent);
            if (!etendues.contains(parent))
                visible = false;
            parent = liste.at(*trouve).idParent;
        }
        if (visible)
            visibles.append(categorie);
    }
    return visibles;
}

CategoriesChargees CategorieBloc::_charge(QList<Categorie> categories, QSet<qint64> etendues) const
{
    // The filter must run before the return, where the list and the set are moved away.
    QList<Categorie> filtrees = _filtrerCategoriesSelonExpansion(categories, etendues);
    return CategoriesChargees{std::move(categories), std::move(filtrees), std::move(etendues)};
}

// Gathers the category and its descendants breadth-first, then removes them in one pass. With 3
// under 2, 4 under 3, 5 under 4 and 6 under 2, deleting 3 collects 3, 4, 5 and leaves 6. Each
// visited id scans the whole list, so the cost grows with both sizes.
void CategorieBloc::_supprimerAvecDescendants(QList<Categorie>& liste, qint64 idCategorie)
{
    QSet<qint64> aRetirer{idCategorie};
    QList<qint64> aVisiter{idCategorie};
    while (!aVisiter.isEmpty()) {
        const qint64 id = aVisiter.takeFirst();
        for (const Categorie& c : std::as_const(liste)) {
            // Skipping ids already collected makes the search end even if parent links form a loop
            // or a category is its own parent.
            if (c.idParent == id && !aRetirer.contains(c.idCategorie)) {
                aRetirer.insert(c.idCategorie);
                aVisiter.append(c.idCategorie);
            }
        }
    }
    liste.removeIf([&](const Categorie& c) { return aRetirer.contains(c.idCategorie); });
}

QCoro::Task<> CategorieBloc::_onChargerCategories(ChargerCategories evenement, Emetteur emettre)
{
    std::optional<QString> details;
    try {
        emettre(CategorieChargement{});
        const QList<Categorie> categories =
            co_await _service->obtenirCategories(evenement.forcerSynchronisation, evenement.onProgression);
        if (!emettre.estActif())
            co_return;
        // A load starts with no expanded category; the earlier expansion is not carried over.
        emettre(_charge(categories, {}));
    } catch (...) {
        // The exception has to be turned into text here, since std::current_exception returns null
        // once the handler is left.
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(CategorieErreur{traduire(QStringLiteral("erreurs.erreur_chargement_categories")), *details});
}

QCoro::Task<> CategorieBloc::_onToggleExpansionCategorie(ToggleExpansionCategorie evenement, Emetteur emettre)
{
    const CategoriesChargees* charge = etatCategoriesCharge(etat());
    if (!charge)
        co_return;
    QSet<qint64> etendues = charge->categoriesEtendues;
    // QSet::remove returns true when the id was present, so one test does the toggle: an expanded
    // id is removed, a collapsed one is inserted.
    if (!etendues.remove(evenement.idCategorie))
        etendues.insert(evenement.idCategorie);
    emettre(charge->copyWith({.categoriesFiltrees = _filtrerCategoriesSelonExpansion(charge->categories, etendues),
                              .categoriesEtendues = etendues}));
}

QCoro::Task<> CategorieBloc::_onDevelopperToutesCategories(DevelopperToutesCategories, Emetteur emettre)
{
    const CategoriesChargees* charge = etatCategoriesCharge(etat());
    if (!charge)
        co_return;
    QSet<qint64> etendues;
    // Leaves go into the set too, which does not affect the filter: it looks up only ids that are
    // some category's parent.
    for (const Categorie& c : charge->categories)
        etendues.insert(c.idCategorie);
    emettre(charge->copyWith({.categoriesFiltrees = _filtrerCategoriesSelonExpansion(charge->categories, etendues),
                              .categoriesEtendues = etendues}));
}

QCoro::Task<> CategorieBloc::_onReduireToutesCategories(ReduireToutesCategories, Emetteur emettre)
{
    const CategoriesChargees* charge = etatCategoriesCharge(etat());
    if (!charge)
        co_return;
    // With an empty set, what stays visible is the categories whose parent is the root or is
    // absent from the list.
    const QSet<qint64> aucune;
    emettre(charge->copyWith({.categoriesFiltrees = _filtrerCategoriesSelonExpansion(charge->categories, aucune),
                              .categoriesEtendues = aucune}));
}

QCoro::Task<> CategorieBloc::_onAjouterCategorie(AjouterCategorie evenement, Emetteur emettre)
{
    std::optional<QString> details;
    try {
        const std::optional<TraductionsCategorie> enregistrements = enregistrementsLangues(evenement);
        // The optional is filled from the start, so without texts the service receives an empty
        // description rather than none. When there is a record for language 1, its description
        // replaces it.
        std::optional<QString> description = QString();
        if (enregistrements && enregistrements->contient(1))
            description = enregistrements->valeur(1).description;
        const Categorie creee = co_await _service->ajouterCategorie(evenement.active, evenement.boutiquesIds,
                                                                    evenement.idParent, evenement.nom, enregistrements,
                                                                    description);
        // The service reports a failed upload in the log: the category exists all the same.
        if (evenement.imageModifiee && evenement.cheminImage && !evenement.cheminImage->isEmpty())
            static_cast<void>(co_await _service->uploaderImageCategorie(creee, *evenement.cheminImage));
        // Leaving here undoes nothing: the category has already been created by the service, and
        // only the new state goes unemitted.
        if (!emettre.estActif())
            co_return;

        QList<Categorie> categories;
        QSet<qint64> etendues;
        // The state is read after the awaits, so the new category joins the list current now.
        // Without a loaded list, the whole list is read from the service without forcing a
        // synchronisation, and the new category is not appended separately.
        if (const CategoriesChargees* charge = etatCategoriesCharge(etat())) {
            categories = charge->categories;
            // Being in the list does not make it visible: under a collapsed parent it stays out of
            // the filtered list.
            categories.append(creee);
            etendues = charge->categoriesEtendues;
        } else {
            const RappelProgression sansProgression;
            categories = co_await _service->obtenirCategories(false, sansProgression);
            if (!emettre.estActif())
                co_return;
        }
        const QString message = traduire(QStringLiteral("messages_debug.categorie_ajoutee_succes"),
                                         {{QStringLiteral("nom"), evenement.nom}});
        emettre(CategorieAjouteeSucces{_charge(categories, etendues), creee, message});
    } catch (...) {
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(CategorieErreur{traduire(QStringLiteral("commun.erreur_ajout_categorie")), *details});
}

// Works in two stages: the new values are shown at once, then the service records them and the
// category is read back to replace them.
QCoro::Task<> CategorieBloc::_onModifierCategorie(ModifierCategorie evenement, Emetteur emettre)
{
    const qint64 id = evenement.categorie.idCategorie;
    if (const CategoriesChargees* charge = etatCategoriesCharge(etat())) {
        QList<Categorie> optimiste = charge->categories;
        for (Categorie& c : optimiste) {
            if (c.idCategorie == id) {
                // Replaces the whole record, so the event must carry a complete category and not
                // only the changed fields.
                c = evenement.categorie;
                break;
            }
        }
        // Filtering again matters when the parent changed: a category moved under a collapsed one
        // disappears from view at once. `charge` must not be used after this emit, which replaces
        // the state it came from.
        emettre(_charge(optimiste, charge->categoriesEtendues));
    }

    std::optional<QString> avertissement;
    std::optional<QString> details;
    try {
        const bool connecte =
            co_await _service->modifierCategorie(evenement.categorie, evenement.cheminImage, evenement.imageModifiee);
        if (!emettre.estActif() || !etatCategoriesCharge(etat()))
            co_return;
        const std::optional<Categorie> relue = co_await _service->lireCategorieParId(id);
        // The state may have changed during the read: the list is the one current now.
        const CategoriesChargees* charge = etatCategoriesCharge(etat());
        // If the category cannot be read back, the optimistic list stays as the current state.
        if (!emettre.estActif() || !charge || !relue)
            co_return;
        QList<Categorie> categories = charge->categories;
        for (Categorie& c : categories) {
            if (c.idCategorie == id) {
                c = *relue;
                break;
            }
        }
        CategoriesChargees nouveau = _charge(categories, charge->categoriesEtendues);
        // The list is updated in both cases; the service's answer only decides whether it is
        // emitted inside CategorieModifiee or as a plain loaded state.
        if (connecte) {
            emettre(CategorieModifiee{std::move(nouveau), *relue});
        } else {
            emettre(std::move(nouveau));
        }
    } catch (const LimitationApiException& e) {
        // This handler must stay ahead of the catch-all, which would otherwise turn the refusal
        // into a general error without the list.
        avertissement = e.texte();
    } catch (...) {
        details = texteErreur(std::current_exception());
    }
    if (avertissement) {
        // The category keeps its optimistic values: the service recorded the other changes.
        const CategoriesChargees* charge = emettre.estActif() ? etatCategoriesCharge(etat()) : nullptr;
        if (charge) {
            // The copy is taken first because emitting the warning replaces the state `charge`
            // points to. Emitting the copy last makes the loaded list the current state again
            // after the warning.
            const CategoriesChargees conserve = charge->copyWith({});
            emettre(CategoriesAvertissement{*avertissement, conserve.categories, conserve.categoriesFiltrees,
                                            conserve.categoriesEtendues});
            emettre(conserve);
        }
    } else if (details) {
        emettre(CategorieErreur{traduire(QStringLiteral("blocs.erreur_modification_categorie")), *details});
    }
}

QCoro::Task<> CategorieBloc::_onSupprimerCategorie(SupprimerCategorie evenement, Emetteur emettre)
{
    std::optional<QString> details;
    try {
        // Only the chosen id is sent to the service; its descendants are dropped from the local
        // list afterwards.
        const QList<qint64> ids{evenement.idCategorie};
        co_await _service->supprimerCategories(ids);
        const CategoriesChargees* charge = emettre.estActif() ? etatCategoriesCharge(etat()) : nullptr;
        if (charge) {
            QList<Categorie> restantes = charge->categories;
            _supprimerAvecDescendants(restantes, evenement.idCategorie);
            // The expanded set is left as it is. Ids of removed categories may remain in it
            // without effect, because the filter stops at a parent missing from the list before it
            // consults the set.
            emettre(charge->copyWith({.categories = restantes,
                                      .categoriesFiltrees = _filtrerCategoriesSelonExpansion(restantes,
                                                                                             charge->categoriesEtendues)}));
        }
    } catch (...) {
        details = texteErreur(std::current_exception());
    }
    if (details)
        emettre(CategorieErreur{traduire(QStringLiteral("blocs.erreur_suppression_categorie")), *details});
}
