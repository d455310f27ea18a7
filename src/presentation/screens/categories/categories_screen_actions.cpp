// The category page's actions on categories: adding one (under a parent chosen in the editor,
// as a root, or under a node), the node's menu, editing a category (moving it first when its
// parent changed), deleting one with its descendants, opening it or the category listing on the
// shop's site, and editing its description in place.
#include "presentation/screens/categories/categories_screen.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/serveur.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/valeur_observable.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/screens/categories/dialog_ajout_categorie.h"
#include "presentation/screens/categories/dialog_edition_description_categorie.h"
#include "presentation/screens/categories/dialog_suppression_categorie.h"
#include "presentation/screens/categories/vue_arbre_categories.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_categories.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_navigation_web.h"

#include <QMenu>

namespace {

const QString sourceActionsCategories = QStringLiteral("CategoriesScreen");
// Used by the two refusals shown on the page: adding a first category without a database method,
// and deleting a root category through the API.
const QColor orangeActionsCategories(0xFF, 0x98, 0x00);

// True for two of the configured methods, the plain database one and the database-alone one. With
// no category loaded, this decides whether the add button may open the root editor.
bool ajoutParBaseDeDonnees(MethodeOperation methode)
{
    return methode == MethodeOperation::baseDonnees || methode == MethodeOperation::bddSeul;
}

// The editor's "traductions": language id → the six texts, in the editor's order.
TextesCategorieParLangue lireTraductions(const QVariant& valeur)
{
    // An invalid or non-list value gives an empty list here, so the result is empty. The edit
    // handler relies on that to drop a save that has no texts.
    TextesCategorieParLangue traductions;
    for (const QVariant& entree : valeur.toList()) {
        const QVariantMap textes = entree.toMap();
        QMap<QString, QString> parCle;
        // Each language gets all six keys: a text absent from the entry is stored as an empty
        // string, so later lookups by key find a value for each of them.
        for (const char* cle : {"nom", "description", "url_reecrite", "meta_titre", "meta_description", "meta_mots_cles"})
            parCle.insert(QString::fromLatin1(cle), textes.value(QString::fromLatin1(cle)).toString());
        // The language id is the key. An entry without a readable "id_langue" is filed under 0,
        // since toLongLong gives 0 when it cannot convert.
        traductions.inserer(textes.value(QStringLiteral("id_langue")).toLongLong(), parCle);
    }
    return traductions;
}


} // namespace

// --- Adding ---

void CategoriesScreen::_ouvrirDialogueAjoutCategorie()
{
    // One editor at a time: the flag is raised by _ouvrirEditeur and lowered when its dialog
    // closes. The root and sub-category variants and the edit entry test it too, because the menu
    // and the tree call them directly.
    if (_dialogueOuvert)
        return;
    const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat());
    if (charge && !charge->categories.isEmpty()) {
        // With categories to choose from, no parent is preselected and the editor opens in its
        // ordinary add mode. The list is copied into the parameters, so a reload while the editor
        // is open does not change what it was given.
        demarrerDetache(_ouvrirEditeur(QPointer<CategoriesScreen>(this),
                                       ParametresDialogAjoutCategorie{.bloc = _bloc,
                                                                      .categories = charge->categories,
                                                                      .langue = _configuration->lireLangueSelectionnee()},
                                       false));
        return;
    }
    // Reached when nothing is loaded or the loaded list is empty, so there is no parent to offer.
    // A root category is then the one thing that can be added, and it needs a database method;
    // with another method the page shows a message for five seconds instead.
    if (ajoutParBaseDeDonnees(_methodes->lireMethode(TypeOperation::ajouterCategorie))) {
        _ouvrirDialogueAjoutCategorieRacine();
        return;
    }
    HelperScreen::afficherSnackBarAvecAction(this, traduire(QStringLiteral("categories.messages.categorie_racine_bdd_uniquement")),
                                             orangeActionsCategories, std::chrono::seconds(5), [] {});
}

// Opens the editor in root mode. It works without a loaded list too: the categories then stay
// empty and no parent is preselected.
void CategoriesScreen::_ouvrirDialogueAjoutCategorieRacine()
{
    if (_dialogueOuvert)
        return;
    ParametresDialogAjoutCategorie parametres{.bloc = _bloc,
                                              .langue = _configuration->lireLangueSelectionnee(),
                                              .modeCategorieRacine = true};
    if (const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat())) {
        parametres.categories = charge->categories;
        // The value 1 stands unless a category of depth 0 is found; the first one in list order
        // wins. With depths 2, 0, 0 for ids 7, 4, 9, the preselected parent is 4 and the loop
        // stops there.
        parametres.idParentPreselectionne = 1;
        for (const Categorie& c : charge->categories) {
            if (c.niveauProfondeur == 0) {
                parametres.idParentPreselectionne = c.idCategorie;
                break;
            }
        }
    }
    demarrerDetache(_ouvrirEditeur(QPointer<CategoriesScreen>(this), std::move(parametres), false));
}

// Same add mode as the header button, but with the clicked node preselected as parent. Without a
// loaded list the editor still opens, with an empty list of categories.
void CategoriesScreen::_ouvrirDialogueAjoutSousCategorie(const Categorie& parent)
{
    if (_dialogueOuvert)
        return;
    const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat());
    demarrerDetache(_ouvrirEditeur(QPointer<CategoriesScreen>(this),
                                   ParametresDialogAjoutCategorie{.bloc = _bloc,
                                                                  .categories = charge ? charge->categories : QList<Categorie>{},
                                                                  .langue = _configuration->lireLangueSelectionnee(),
                                                                  .idParentPreselectionne = parent.idCategorie},
                                   false));
}

// Turns the editor's loose map into a typed add event. Missing keys get defaults (active is true,
// image not modified), while the optional parts stay empty, so that the receiver can tell "not
// given" from "given but empty".
void CategoriesScreen::_gererAjoutCategorie(const QVariantMap& resultat)
{
    // A missing parent and an explicit 0 are treated alike: both are replaced by the home
    // category's id looked up in the loaded list. If no list is loaded the id stays 0 in the
    // event.
    qint64 idParent = resultat.value(QStringLiteral("id_parent"), 0).toLongLong();
    if (idParent == 0) {
        if (const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat()))
            idParent = Categorie::lireIdCategorieAccueil(charge->categories);
    }
    // These values are read without a default on purpose of the tests below: an absent key gives
    // an invalid QVariant, which becomes nullopt for the texts and the shops rather than an empty
    // collection.
    const QVariant traductions = resultat.value(QStringLiteral("traductions"));
    const QVariant chemin = resultat.value(QStringLiteral("chemin_image"));
    const QVariant boutiques = resultat.value(QStringLiteral("boutiques_ids"));
    _bloc->add(AjouterCategorie{
        .nom = resultat.value(QStringLiteral("nom")).toString(),
        .active = resultat.value(QStringLiteral("active"), true).toBool(),
        .idParent = idParent,
        .traductions = traductions.isValid() ? std::optional<TextesCategorieParLangue>(lireTraductions(traductions)) : std::nullopt,
        .cheminImage = HelperDialog::texteOptionnel(chemin),
        .imageModifiee = resultat.value(QStringLiteral("image_modifiee"), false).toBool(),
        .boutiquesIds = boutiques.isValid() ? std::optional<QList<qint64>>(HelperDialog::lireIds(boutiques)) : std::nullopt});
}

// Runs one editor from opening to closing. Parameters are taken by value because they must live in
// the coroutine frame across the wait; a reference to the caller's temporary would dangle. The
// page comes as a QPointer since it may be destroyed while the dialog is open.
QCoro::Task<> CategoriesScreen::_ouvrirEditeur(QPointer<CategoriesScreen> page, ParametresDialogAjoutCategorie parametres,
                                               bool edition)
{
    // A QCoro task starts running as soon as it is called, so the flag is up before the caller
    // returns and a second click finds it set. Here the page still exists; it must be tested again
    // after the co_await.
    page->_dialogueOuvert = true;
    // The editor's save: the page's handler of its mode, while the page lives.
    parametres.onSauvegarder = [page, edition](QVariantMap resultat) {
        if (!page)
            return;
        if (edition)
            page->_gererModificationCategorie(resultat);
        else
            page->_gererAjoutCategorie(resultat);
    };
    parametres.onAnnuler = [] {};
    // The parameters are moved into the dialog, so both callbacks have to be set before this line.
    // The page is the dialog's parent, so destroying the page destroys the dialog as well.
    auto* dialogue = new DialogAjoutCategorie(std::move(parametres), page);
    dialogue->open();
    AttenteFermeture fermeture(dialogue);
    // open() returns at once, and this wait is what holds the coroutine until the dialog closes.
    // The dialog pointer is used again just when the wait yields a result.
    const std::optional<int> resultat = co_await fermeture;
    if (resultat)
        dialogue->deleteLater();
    if (page)
        page->_dialogueOuvert = false;
}

// --- The node's menu ---

void CategoriesScreen::_afficherMenuContextuel(qint64 idCategorie, QPoint position)
{
    // The id comes from the view, so it is resolved against the loaded list first. If it no longer
    // matches a category, no menu appears.
    const std::optional<Categorie> categorie = _categorieChargee(idCategorie);
    if (!categorie)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuNoeudCategorie"));
    HelperScreen::construireActionMenu(menu, Pictogramme::ajouter, traduire(QStringLiteral("categories.menu_ajouter_sous_categorie")),
                                       QStringLiteral("ajouter_sous_categorie"));
    menu->addSeparator();
    // This entry also receives the category's active flag and the message for inactive entities,
    // because an inactive category has no page to show on the shop's site.
    HelperScreen::construireActionMenu(menu, Pictogramme::ouvrirNavigateur, traduire(QStringLiteral("categories.menu_ouvrir_categorie")),
                                       QStringLiteral("ouvrir_site"), categorie->active,
                                       traduire(QStringLiteral("messages.entite_inactive_non_accessible")));
    HelperScreen::construireActionMenu(menu, Pictogramme::modifier, traduire(QStringLiteral("categories.menu_modifier_categorie")),
                                       QStringLiteral("modifier"));
    HelperScreen::construireActionMenu(menu, Pictogramme::supprimer, traduire(QStringLiteral("categories.supprimer_categorie")),
                                       QStringLiteral("supprimer"));
    // The menu outlives this method, since popup() does not wait. The handler therefore keeps its
    // own copy of the category instead of a reference to the local optional.
    const Categorie choisie = *categorie;
    connect(menu, &QMenu::triggered, this, [this, choisie](QAction* action) {
        _gererActionContextuelle(action->data().toString(), choisie);
    });
    // Qt hides the menu before it emits triggered for the chosen action. Deferred deletion leaves
    // the menu alive until control returns to the event loop, so the choice is still delivered; a
    // direct delete here would lose it.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(position);
}

// The strings must stay equal to those given in _afficherMenuContextuel, as nothing else links the
// two. An unknown value does nothing.
void CategoriesScreen::_gererActionContextuelle(const QString& valeur, const Categorie& categorie)
{
    if (valeur == QLatin1String("ajouter_sous_categorie"))
        _ouvrirDialogueAjoutSousCategorie(categorie);
    else if (valeur == QLatin1String("modifier"))
        _ouvrirDialogueModificationCategorie(categorie);
    else if (valeur == QLatin1String("ouvrir_site"))
        _ouvrirCategorieSurSite(categorie.idCategorie);
    else if (valeur == QLatin1String("supprimer"))
        _confirmerSuppressionCategorie(categorie);
}

// Maps a click in the tree to an editor. The description has its own small dialog, the address and
// meta texts open the full editor on their field, and a click on an id that is no longer loaded is
// ignored.
void CategoriesScreen::_gererClicZone(qint64 idCategorie, ZoneNoeud zone)
{
    const std::optional<Categorie> categorie = _categorieChargee(idCategorie);
    if (!categorie)
        return;
    switch (zone) {
    case ZoneNoeud::description:
        _ouvrirDialogueEditionDescription(*categorie);
        break;
    case ZoneNoeud::urlReecrite:
        _ouvrirDialogueModificationCategorie(*categorie, ChampCategorie::urlReecrite);
        break;
    case ZoneNoeud::metaTitre:
        _ouvrirDialogueModificationCategorie(*categorie, ChampCategorie::metaTitre);
        break;
    case ZoneNoeud::metaDescription:
        _ouvrirDialogueModificationCategorie(*categorie, ChampCategorie::metaDescription);
        break;
    case ZoneNoeud::metaMotsCles:
        _ouvrirDialogueModificationCategorie(*categorie, ChampCategorie::metaMotsCles);
        break;
    // Image, name and active flag open the full editor without an initial field.
    case ZoneNoeud::image:
    case ZoneNoeud::nom:
    case ZoneNoeud::actif:
        _ouvrirDialogueModificationCategorie(*categorie);
        break;
    case ZoneNoeud::aucune:
        break;
    }
}

// --- Editing ---

void CategoriesScreen::_ouvrirDialogueModificationCategorie(const Categorie& categorie, std::optional<ChampCategorie> champInitial)
{
    if (_dialogueOuvert)
        return;
    // A missing list does not prevent editing: the category itself is passed along, and the list
    // of possible parents is then empty.
    const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat());
    demarrerDetache(_ouvrirEditeur(QPointer<CategoriesScreen>(this),
                                   ParametresDialogAjoutCategorie{.bloc = _bloc,
                                                                  .categorie = categorie,
                                                                  .categories = charge ? charge->categories : QList<Categorie>{},
                                                                  .langue = _configuration->lireLangueSelectionnee(),
                                                                  .champInitial = champInitial},
                                   true));
}

// Merges the editor's result into the loaded category, marks the changed cells, then sends one
// edit event or starts a move followed by that event. A result without an id or texts, or a page
// without a loaded list, ends it silently. The exception for an unknown category passes through
// the save callback to its caller.
void CategoriesScreen::_gererModificationCategorie(const QVariantMap& resultat)
{
    if (!resultat.contains(QStringLiteral("id_categorie")))
        return;
    const TextesCategorieParLangue textes = lireTraductions(resultat.value(QStringLiteral("traductions")));
    if (textes.estVide())
        return;
    const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat());
    if (!charge)
        return;
    const qint64 id = resultat.value(QStringLiteral("id_categorie")).toLongLong();
    // The current loaded version is the basis of the merge, not the copy the editor was opened
    // with. Fields the editor does not return are thus taken from the latest load.
    const std::optional<Categorie> ancienne = _categorieChargee(id);
    if (!ancienne)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.categorie_introuvable"), {{QStringLiteral("id"), id}}));

    // Starting from the existing texts keeps the languages the editor did not return. With texts
    // in languages 1 and 2 and a result for 2 alone, language 1 goes out unchanged.
    TraductionsCategorie traductions = ancienne->traductions;
    for (const auto& [idLangue, t] : textes)
        traductions.inserer(idLangue, CategorieLang{.idCategorie = id,
                                                    .idShop = 1,
                                                    .idLangue = idLangue,
                                                    .nom = t.value(QStringLiteral("nom")),
                                                    .description = t.value(QStringLiteral("description")),
                                                    .urlReecrite = t.value(QStringLiteral("url_reecrite")),
                                                    .metaTitre = t.value(QStringLiteral("meta_titre")),
                                                    .metaDescription = t.value(QStringLiteral("meta_description")),
                                                    .metaMotsCles = t.value(QStringLiteral("meta_mots_cles"))});
    // An absent key and a 0 mean different things here: absent keeps the present parent, while 0
    // selects the home category. With parent 5 and a home category of id 2, no key gives 5 and a
    // returned 0 gives 2.
    qint64 idParent = resultat.contains(QStringLiteral("id_parent")) ? resultat.value(QStringLiteral("id_parent")).toLongLong()
                                                                      : ancienne->idParent;
    if (idParent == 0)
        idParent = Categorie::lireIdCategorieAccueil(charge->categories);
    const QList<qint64> boutiques =
        resultat.contains(QStringLiteral("boutiques_ids")) ? HelperDialog::lireIds(resultat.value(QStringLiteral("boutiques_ids"))) : ancienne->shopIds;
    const bool active = resultat.value(QStringLiteral("active"), ancienne->active).toBool();

    // The cells of the language shown whose text changed, and the active flag.
    QStringList cles;
    const qint64 langue = idLangueAffichee();
    // Texts are compared just when the shown language exists both before and after the merge. A
    // language that gains its first text marks no text cell.
    const std::optional<CategorieLang> avant = ancienne->traductions.chercher(langue);
    const std::optional<CategorieLang> apres = traductions.chercher(langue);
    if (avant && apres) {
        // The field names given here become part of the cell keys. They follow the field spelling
        // ("metaTitre"), not the editor's map keys ("meta_titre").
        const auto comparer = [&](const QString& a, const QString& b, const char* champ) {
            if (a != b)
                cles.append(HelperScreen::genererCleCellule(TypeEntite::categorie, id, QString::fromLatin1(champ)));
        };
        comparer(avant->nom, apres->nom, "nom");
        comparer(avant->description, apres->description, "description");
        comparer(avant->urlReecrite, apres->urlReecrite, "urlReecrite");
        comparer(avant->metaTitre, apres->metaTitre, "metaTitre");
        comparer(avant->metaDescription, apres->metaDescription, "metaDescription");
        comparer(avant->metaMotsCles, apres->metaMotsCles, "metaMotsCles");
    }
    if (active != ancienne->active)
        cles.append(HelperScreen::genererCleCellule(TypeEntite::categorie, id, QStringLiteral("active")));
    if (!cles.isEmpty())
        _marquerCellulesOptimistes(cles);

    const QVariant chemin = resultat.value(QStringLiteral("chemin_image"));
    const std::optional<QString> cheminImage = HelperDialog::texteOptionnel(chemin);
    const bool imageModifiee = resultat.value(QStringLiteral("image_modifiee"), false).toBool();
    // The parent is deliberately absent from this copy: it still holds the old one. The test below
    // decides whether a move has to come first.
    const Categorie modifiee = ancienne->copyWith({.active = active,
                                                   .dateMiseAJour = DateHeure::maintenant(),
                                                   .traductions = traductions,
                                                   .shopIds = boutiques});
    // Same parent means no move, and the single event carries everything. The comparison uses the
    // resolved id, so a returned 0 that resolves to the present parent does not cause a move.
    if (idParent == ancienne->idParent) {
        _bloc->add(ModifierCategorie{.categorie = modifiee, .cheminImage = cheminImage, .imageModifiee = imageModifiee});
        return;
    }
    // Another parent: the category moves first, as a drop inside that parent does, so that
    // the tree and the depths follow; the other changes go on the category read back.
    demarrerDetache(_deplacerPuisModifier(QPointer<CategoriesScreen>(this), *ancienne, idParent, modifiee, cheminImage,
                                          imageModifiee));
}

QCoro::Task<> CategoriesScreen::_deplacerPuisModifier(QPointer<CategoriesScreen> page, Categorie ancienne,
                                                      qint64 idNouveauParent, Categorie modifiee,
                                                      std::optional<QString> cheminImage, bool imageModifiee)
{
    // The category goes after the last child of its new parent. Children at positions 0, 1 and 4
    // give 5, since the highest position counts and not the number of children; no child, or no
    // loaded list, gives 0.
    qint64 position = 0;
    if (const CategoriesChargees* charge = etatCategoriesCharge(page->_bloc->etat())) {
        std::optional<qint64> plusHaute;
        for (const Categorie& c : charge->categories) {
            if (c.idParent == idNouveauParent && (!plusHaute || c.position > *plusHaute))
                plusHaute = c.position;
        }
        position = plusHaute ? *plusHaute + 1 : 0;
    }
    // The service is held by this coroutine's own shared pointer, because the page may be
    // destroyed during the waits below and its members with it.
    const std::shared_ptr<ServiceCategories> service = page->_serviceCategories;
    std::optional<QString> echec;
    std::optional<Categorie> deplacee;
    try {
        const bool parLaBase = co_await service->deplacerCategorie(ancienne.idParent, ancienne.idCategorie,
                                                                   idNouveauParent, position);
        // False means the move was not done through the database, so it is made through the API
        // instead. The sibling list is empty because a category placed last pushes no other one
        // along.
        if (!parLaBase) {
            const QList<Categorie> aucunFrere;
            co_await service->deplacerCategorieViaApi(ancienne, aucunFrere, idNouveauParent, position);
        }
        // Read back after the move, so that the edit starts from the parent, position and depth
        // the move has produced.
        deplacee = co_await service->lireCategorieParId(ancienne.idCategorie);
    } catch (...) {
        // Any failure of the three awaited calls ends up as text here, and is logged even when the
        // page is gone; the message on screen needs the page.
        echec = texteErreur(std::current_exception());
    }
    if (echec)
        obtenirInstance<ServiceDebug>()->avertissement(*echec, sourceActionsCategories);
    if (!page)
        co_return;
    // Two cases share this branch: a call that failed, and a move that passed but whose category
    // could not be read back, reported as not found with its id. Neither sends the edit. The list
    // is loaded again because the move may already have happened.
    if (echec || !deplacee) {
        HelperScreen::afficherSnackBarErreur(
            page, echec.value_or(traduire(QStringLiteral("erreurs.categorie_introuvable"),
                                          {{QStringLiteral("id"), ancienne.idCategorie}})));
        page->_envoyerChargement(false);
        co_return;
    }
    // Just the edited fields are laid over the category read back. Sending `modifiee` itself would
    // carry the old parent and undo the purpose of the move.
    const Categorie aEnvoyer = deplacee->copyWith({.active = modifiee.active,
                                                   .dateMiseAJour = modifiee.dateMiseAJour,
                                                   .traductions = modifiee.traductions,
                                                   .shopIds = modifiee.shopIds});
    page->_bloc->add(ModifierCategorie{.categorie = aEnvoyer, .cheminImage = cheminImage, .imageModifiee = imageModifiee});
}

// Both places must be told: the page's own set, which remembers which marks it made, and the marks
// object that the cells are drawn from. Called before the edit event so that the cells change at
// once.
void CategoriesScreen::_marquerCellulesOptimistes(const QStringList& cles)
{
    for (const QString& cle : cles) {
        _clesOptimistes.insert(cle);
        _marques->ajouterCleOptimiste(cle);
    }
}

// --- Deleting ---

QList<Categorie> CategoriesScreen::_obtenirDescendants(const Categorie& categorie, const QList<Categorie>& categories)
{
    // One pass groups the children by parent, so the walk does not scan the whole list for each
    // node. The pointers refer to elements of `categories`, which must stay unchanged until the
    // method returns; the results are copies.
    QHash<qint64, QList<const Categorie*>> enfantsDe;
    for (const Categorie& c : categories)
        enfantsDe[c.idParent].append(&c);
    QList<Categorie> descendants;
    // The starting id counts as seen, so a loop in the parent links that leads back to it cannot
    // list the category among its own descendants.
    QSet<qint64> vus{categorie.idCategorie};
    // Depth first, a parent before its subtree; each id once, so damaged links end the walk.
    std::vector<const Categorie*> pile;
    // value() gives an empty list for a category without children and, unlike operator[], adds no
    // entry to the hash.
    const QList<const Categorie*> premiers = enfantsDe.value(categorie.idCategorie);
    // Pushed in reverse because the stack gives back the last one first. If 1 has children 2 and
    // 3, and 2 has child 4, the stack is 3, 2; popping 2 pushes 4, and the result is 2, 4, 3.
    for (auto it = premiers.crbegin(); it != premiers.crend(); ++it)
        pile.push_back(*it);
    while (!pile.empty()) {
        const Categorie* c = pile.back();
        pile.pop_back();
        // The test is made on popping, not on pushing, so an id that was stacked twice is still
        // listed once.
        if (vus.contains(c->idCategorie))
            continue;
        vus.insert(c->idCategorie);
        descendants.append(*c);
        const QList<const Categorie*> enfants = enfantsDe.value(c->idCategorie);
        for (auto it = enfants.crbegin(); it != enfants.crend(); ++it)
            pile.push_back(*it);
    }
    return descendants;
}

// A root category is refused when deletions go through the API, with a message for ten seconds and
// no dialog. Other cases go on to the confirmation.
void CategoriesScreen::_confirmerSuppressionCategorie(const Categorie& categorie)
{
    if (categorie.estCategorieRacine && _methodes->lireMethode(TypeOperation::supprimerCategorie) == MethodeOperation::api) {
        HelperScreen::afficherSnackBarAvecAction(this, traduire(QStringLiteral("erreurs.impossible_supprimer_categorie_racine_api")),
                                                 orangeActionsCategories, std::chrono::seconds(10), [] {});
        return;
    }
    demarrerDetache(_demanderSuppression(QPointer<CategoriesScreen>(this), categorie));
}

// Gathers the names in the shown language, then waits for the user's answer. The category is a
// copy because the loaded list can change while the dialog is open.
QCoro::Task<> CategoriesScreen::_demanderSuppression(QPointer<CategoriesScreen> page, Categorie categorie)
{
    const qint64 langue = page->idLangueAffichee();
    // This points into the page's current state, which may be replaced during the wait, so it is
    // read entirely before the co_await. Without a loaded list the dialog gets no descendants.
    const CategoriesChargees* charge = etatCategoriesCharge(page->_bloc->etat());
    QList<QPair<QString, qint64>> descendants;
    if (charge) {
        for (const Categorie& d : _obtenirDescendants(categorie, charge->categories))
            descendants.append({d.lireNom(langue), d.idCategorie});
    }
    const QString nom = categorie.lireNom(langue);
    const bool confirme = co_await DialogSuppressionCategorie::demander(page, nom, descendants);
    if (page && confirme)
        page->_supprimerCategorie(categorie.idCategorie);
}

// The event holds the id of the chosen category alone; the descendants gathered for the
// confirmation are not part of it.
void CategoriesScreen::_supprimerCategorie(qint64 idCategorie)
{
    _bloc->add(SupprimerCategorie{.idCategorie = idCategorie});
}

// --- The shop's site ---

void CategoriesScreen::_ouvrirCategorieSurSite(std::optional<qint64> idCategorie)
{
    demarrerDetache(_ouvrirSurSite(QPointer<CategoriesScreen>(this), idCategorie));
}

// Opens one category's page, or the category listing when no id is given. Failures are turned into
// a log entry and a message, so none leaves this detached task.
QCoro::Task<> CategoriesScreen::_ouvrirSurSite(QPointer<CategoriesScreen> page, std::optional<qint64> idCategorie)
{
    // Both services are taken before the first wait and kept by shared pointers, so the later
    // steps do not depend on the page for them.
    const std::shared_ptr<GestionnaireServeurs> serveurs = page->_gererServeurs;
    const std::shared_ptr<ServiceNavigationWeb> web = obtenirInstance<ServiceNavigationWeb>();
    std::optional<QString> echec;
    try {
        const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
        if (!page)
            co_return;
        if (!serveur) {
            HelperScreen::afficherSnackBarWarning(page, traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
            co_return;
        }
        QString adresse;
        if (!idCategorie) {
            adresse = web->construireUrlPageCategories(*serveur);
        } else {
            // The list may have been unloaded while the server was being read. That case ends
            // quietly, whereas a loaded list without the category is reported as an error.
            if (!etatCategoriesCharge(page->_bloc->etat()))
                co_return;
            const std::optional<Categorie> categorie = page->_categorieChargee(*idCategorie);
            // Caught by the handler at the end of this same function, so the text is both logged
            // and shown inside the generic error message.
            if (!categorie)
                throw ErreurSimple(traduire(QStringLiteral("erreurs.categorie_introuvable"), {{QStringLiteral("id"), *idCategorie}}));
            adresse = web->construireUrlCategorie(*serveur, *categorie);
        }
        // Two kinds of failure are kept apart: false means the link could not be opened and gets
        // its own message, while an exception goes through the handler. The page is tested again
        // since this wait may outlast it.
        const bool ouvert = co_await web->ouvrirUrl(adresse);
        if (page && !ouvert)
            HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("messages.erreur_ouverture_lien")));
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!echec)
        co_return;
    obtenirInstance<ServiceDebug>()->erreur(*echec, sourceActionsCategories);
    if (page)
        HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("commun.erreur_generique"), {{QStringLiteral("erreur"), *echec}}));
}

// --- The description in place ---

void CategoriesScreen::_ouvrirDialogueEditionDescription(const Categorie& categorie)
{
    // The save callback is kept by the dialog and runs later, so it holds a guarded pointer to the
    // page and a copy of the category.
    QPointer<CategoriesScreen> moi(this);
    auto* dialogue = new DialogEditionDescriptionCategorie(
        categorie,
        [moi, categorie](QMap<qint64, QString> descriptions) {
            if (!moi)
                return;
            QHash<qint64, QString> remplacees;
            for (auto it = descriptions.cbegin(); it != descriptions.cend(); ++it)
                remplacees.insert(it.key(), it.value());
            // Replaces the category's whole entry with every description returned, including
            // languages without a stored text. If 1 and 2 come back and the category has a text in
            // 1 alone, the entry holds both but the edit event changes 1.
            moi->_descriptionsRemplacees.insert(categorie.idCategorie, remplacees);
            // Only the languages the category has a text in take the new description.
            TraductionsCategorie traductions = categorie.traductions;
            for (const CategorieLang& t : categorie.traductions.valeurs()) {
                if (!descriptions.contains(t.idLangue))
                    continue;
                // Copying the existing entry keeps the name, address and meta texts of that
                // language; the edit event carries whole entries, so a fresh one would blank them.
                CategorieLang nouvelle = t;
                nouvelle.description = descriptions.value(t.idLangue);
                traductions.inserer(t.idLangue, nouvelle);
            }
            const Categorie modifiee = categorie.copyWith({.dateMiseAJour = DateHeure::maintenant(), .traductions = traductions});
            moi->_marquerCellulesOptimistes(
                {HelperScreen::genererCleCellule(TypeEntite::categorie, categorie.idCategorie, QStringLiteral("description"))});
            // No path and an unmodified flag: this edit leaves the image out. It goes straight to
            // the holder, as a description change cannot involve a move.
            moi->_bloc->add(ModifierCategorie{.categorie = modifiee, .cheminImage = std::nullopt, .imageModifiee = false});
            // Asks for a repaint without waiting for the edit's outcome, now that the replaced
            // text and the mark are both recorded.
            moi->_vue->viewport()->update();
        },
        this);
    // finished is emitted whether the dialog is accepted or rejected, so both ways of closing free
    // it. Closing the page first frees it through its parent.
    connect(dialogue, &QDialog::finished, dialogue, &QObject::deleteLater);
    dialogue->open();
}
