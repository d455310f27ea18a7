// The category page's moves by drag and drop: which drops a row accepts, the confirmation with
// its three options, and the move through the shop's database, else through journalled changes
// of the category and of the siblings it displaces.
#include "presentation/screens/categories/categories_screen.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/screens/categories/dialog_deplacement_categorie.h"
#include "presentation/widgets/helper_screen.h"
#include "services/data_management/service_categories.h"
#include "services/utils/service_debug.h"

#include <algorithm>

namespace {

const QString sourceDeplacementsCategories = QStringLiteral("CategoriesScreen");

// Either sign is enough: the root flag, or a parent id of 0. The three move methods use this test
// to keep such a category from going under another parent.
bool estRacineOuSansParent(const Categorie& c)
{
    return c.estCategorieRacine || c.idParent == 0;
}

} // namespace

// Searches the list the bloc holds at the time of the call and returns a copy, so the result stays
// valid if the state changes later. Gives nothing when the categories are not loaded or the id is
// absent.
std::optional<Categorie> CategoriesScreen::_categorieChargee(qint64 id) const
{
    const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat());
    if (!charge)
        return std::nullopt;
    for (const Categorie& c : charge->categories) {
        if (c.idCategorie == id)
            return c;
    }
    return std::nullopt;
}

// Climbs from the category's parent towards the top, looking for the ancestor. With 9 under 5 and
// 5 under 2, category 9 descends from 5 and from 2, but not from itself, since the walk starts one
// level up.
bool CategoriesScreen::_estDescendantDe(const Categorie& categorie, const Categorie& ancetre) const
{
    const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat());
    if (!charge)
        return false;
    // An index from id to parent, built once, makes each step of the climb a lookup instead of a
    // new pass over the list.
    QHash<qint64, qint64> parentDe;
    parentDe.reserve(charge->categories.size());
    for (const Categorie& c : charge->categories) {
        // The first category of the list with each id.
        if (!parentDe.contains(c.idCategorie))
            parentDe.insert(c.idCategorie, c.idParent);
    }
    QSet<qint64> vus;
    qint64 courant = categorie.idParent;
    // Each id once: parent links in a loop end the walk.
    while (courant > 0 && !vus.contains(courant)) {
        if (courant == ancetre.idCategorie)
            return true;
        vus.insert(courant);
        const auto parent = parentDe.constFind(courant);
        // A parent outside the loaded list ends the climb, and the answer is then no.
        if (parent == parentDe.cend())
            return false;
        courant = *parent;
    }
    return false;
}

// With 5 under 2 and 9 under 5, dragging 5 onto 2, 5 or 9 is refused, while a sibling under 2 is
// accepted. The refusal comes before the choice of option, so it covers placing before or after
// the target as well as inside it.
bool CategoriesScreen::_accepterDepot(qint64 idGlissee, qint64 idCible) const
{
    const std::optional<Categorie> glissee = _categorieChargee(idGlissee);
    const std::optional<Categorie> cible = _categorieChargee(idCible);
    if (!glissee || !cible)
        return false;
    // Not on itself, not on its own parent, not on one of its descendants.
    return glissee->idCategorie != cible->idCategorie && glissee->idParent != cible->idCategorie
           && !_estDescendantDe(*cible, *glissee);
}

// Looks both ids up again in the current state and does nothing if one of them is gone. The
// coroutine runs detached and receives copies.
void CategoriesScreen::_gererDepot(qint64 idGlissee, qint64 idCible)
{
    const std::optional<Categorie> glissee = _categorieChargee(idGlissee);
    const std::optional<Categorie> cible = _categorieChargee(idCible);
    if (glissee && cible)
        demarrerDetache(_confirmerDeplacementCategorie(QPointer<CategoriesScreen>(this), *glissee, *cible));
}

// The parameters are taken by value because the coroutine outlives its caller: references would
// dangle at the first suspension. The QPointer turns null if the page is destroyed while the
// dialog is open.
QCoro::Task<> CategoriesScreen::_confirmerDeplacementCategorie(QPointer<CategoriesScreen> page, Categorie glissee,
                                                               Categorie cible)
{
    const qint64 langue = page->idLangueAffichee();
    const QString nomGlissee = glissee.lireNom(langue);
    const QString nomCible = cible.lireNom(langue);
    const std::optional<OptionDeplacement> choix = co_await DialogDeplacementCategorie::demander(page, nomGlissee, nomCible);
    if (!page || !choix)
        co_return;
    switch (*choix) {
    case OptionDeplacement::dans: {
        const qint64 idCible = cible.idCategorie;
        co_await _deplacerCategorieDans(page, glissee, idCible);
        break;
    }
    case OptionDeplacement::avant:
        co_await _placerCategorieAvant(page, glissee, cible);
        break;
    case OptionDeplacement::apres:
        co_await _placerCategorieApres(page, glissee, cible);
        break;
    }
}

// Puts the category last among the children of the new parent, so no sibling has to be displaced
// and the list handed to _deplacer is empty.
QCoro::Task<> CategoriesScreen::_deplacerCategorieDans(QPointer<CategoriesScreen> page, Categorie categorie,
                                                       qint64 idNouveauParent)
{
    if (estRacineOuSansParent(categorie)) {
        HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("categories.messages.impossible_deplacer_racine")));
        co_return;
    }
    qint64 position = 0;
    if (const CategoriesChargees* charge = etatCategoriesCharge(page->_bloc->etat())) {
        std::optional<qint64> plusHaute;
        for (const Categorie& c : charge->categories) {
            if (c.idParent == idNouveauParent && (!plusHaute || c.position > *plusHaute))
                plusHaute = c.position;
        }
        // One past the highest position: children at 0, 1 and 4 give 5, and a parent without
        // children gives 0. Gaps are left as they are.
        position = plusHaute ? *plusHaute + 1 : 0;
    }
    const QList<Categorie> aucunFrere;
    co_await _deplacer(page, categorie, idNouveauParent, position, aucunFrere);
}

QCoro::Task<> CategoriesScreen::_placerCategorieAvant(QPointer<CategoriesScreen> page, Categorie glissee, Categorie cible)
{
    // A root or parentless category may still change place among its own siblings; it is refused
    // only when the target has a different parent.
    if (estRacineOuSansParent(glissee) && glissee.idParent != cible.idParent) {
        HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("categories.messages.impossible_deplacer_racine")));
        co_return;
    }
    // This pointer leads into the bloc's state, so it is used up before the co_await below and
    // only copies go further.
    const CategoriesChargees* charge = etatCategoriesCharge(page->_bloc->etat());
    if (!charge)
        co_return;
    // The dragged category takes the target's parent and its exact position. With A at 0, B at 1
    // and C at 2, placing D before B gives position 1 and the siblings C, then B.
    const qint64 idParent = cible.idParent;
    const qint64 position = cible.position;
    // The siblings from that position on, the target among them, shifted highest first.
    QList<Categorie> freres;
    for (const Categorie& c : charge->categories) {
        if (c.idParent == idParent && c.position >= position && c.idCategorie != glissee.idCategorie)
            freres.append(c);
    }
    std::stable_sort(freres.begin(), freres.end(), [](const Categorie& a, const Categorie& b) { return a.position > b.position; });
    co_await _deplacer(page, glissee, idParent, position, freres);
}

QCoro::Task<> CategoriesScreen::_placerCategorieApres(QPointer<CategoriesScreen> page, Categorie glissee, Categorie cible)
{
    if (estRacineOuSansParent(glissee) && glissee.idParent != cible.idParent) {
        HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("categories.messages.impossible_deplacer_racine")));
        co_return;
    }
    const CategoriesChargees* charge = etatCategoriesCharge(page->_bloc->etat());
    if (!charge)
        co_return;
    const qint64 idParent = cible.idParent;
    // One past the target, which therefore stays where it is. With A at 0, B at 1 and C at 2,
    // placing D after B gives position 2 and C as the only sibling to shift.
    const qint64 position = cible.position + 1;
    QList<Categorie> freres;
    for (const Categorie& c : charge->categories) {
        if (c.idParent == idParent && c.position >= position && c.idCategorie != glissee.idCategorie)
            freres.append(c);
    }
    std::stable_sort(freres.begin(), freres.end(), [](const Categorie& a, const Categorie& b) { return a.position > b.position; });
    co_await _deplacer(page, glissee, idParent, position, freres);
}

// Tries the database first. A false result, as opposed to an exception, means the move was not
// done that way, and the API path then takes over with the siblings to shift.
QCoro::Task<> CategoriesScreen::_deplacer(QPointer<CategoriesScreen> page, Categorie categorie, qint64 idNouveauParent,
                                          qint64 position, QList<Categorie> freres)
{
    // The page can be read here because nothing has suspended since the caller tested it. The
    // shared pointer keeps the service alive if the page disappears during the move.
    const std::shared_ptr<ServiceCategories> service = page->_serviceCategories;
    std::optional<QString> echec;
    try {
        const bool parLaBase = co_await service->deplacerCategorie(categorie.idParent, categorie.idCategorie,
                                                                   idNouveauParent, position);
        if (!parLaBase)
            co_await service->deplacerCategorieViaApi(categorie, freres, idNouveauParent, position);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // Logged before the page is tested, so a failure leaves a trace even when nobody is there to
    // see the message.
    if (echec)
        obtenirInstance<ServiceDebug>()->avertissement(*echec, sourceDeplacementsCategories);
    if (!page)
        co_return;
    if (echec) {
        HelperScreen::afficherSnackBarErreur(page, *echec);
        co_return;
    }
    // The list is loaded again because the move changed positions that the page's state still
    // holds in their old form.
    page->_envoyerChargement(false);
    HelperScreen::afficherSnackBarSucces(page, traduire(QStringLiteral("categories.messages.categorie_deplacee_succes")));
}
