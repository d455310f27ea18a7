/*
 * Changes which columns the combinations grid shows and in what order. Every path, whether a
 * preset view, the stored default, the organisation dialog or a column title's menu, edits the
 * page's shared column model first and then calls reconstruire, which draws from it. Work that
 * waits on storage or on a dialog runs as a detached coroutine holding a QPointer, checked again
 * after each wait because the page may have closed.
 */
#include "presentation/screens/declinaisons/vues_colonnes_declinaisons.h"

#include "config/constantes_interface.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/declinaisons/colonnes_declinaisons.h"
#include "presentation/screens/produits/stockage_vues_colonnes.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <memory>

namespace {

// These two commands travel in the same menu property as the view names, so no view may take
// either value.
const QString valeurChargerVueDeclinaisons = QStringLiteral("charger_defaut");
const QString valeurSauvegarderVueDeclinaisons = QStringLiteral("sauvegarder_defaut");
const char* const proprieteVueDeclinaisons = "valeurVue";

// A value with no icon of its own falls back to the list pictogram.
Pictogramme iconeVueDeclinaisons(const QString& valeur)
{
    if (valeur == QLatin1String("essentiel"))
        return Pictogramme::visibilite;
    if (valeur == QLatin1String("prix_poids"))
        return Pictogramme::pourcentage;
    if (valeur == QLatin1String("stock"))
        return Pictogramme::inventaire;
    if (valeur == valeurChargerVueDeclinaisons)
        return Pictogramme::telecharger;
    if (valeur == valeurSauvegarderVueDeclinaisons)
        return Pictogramme::sauvegarder;
    return Pictogramme::liste;
}

} // namespace

VuesColonnesDeclinaisons::VuesColonnesDeclinaisons(Page page, QObject* parent) : QObject(parent), _page(std::move(page)) {}

// Actions are created without text; the closing call to retraduireMenu labels them, so first
// display and a language change share one path.
void VuesColonnesDeclinaisons::remplirMenu(QMenu* menu)
{
    const auto ajouter = [this, menu](const QString& valeur) {
        QAction* action = menu->addAction(
            Pictogrammes::icone(iconeVueDeclinaisons(valeur), ConstantesInterface::couleurBleuFonce()), QString());
        action->setProperty(proprieteVueDeclinaisons, valeur);
        // With this as context object, the connection ends when either the action or this object
        // is destroyed.
        connect(action, &QAction::triggered, this, [this, valeur] { appliquerVue(valeur); });
    };
    for (const QString& vue : ColonnesDeclinaisons::vues())
        ajouter(vue);
    menu->addSeparator();
    ajouter(valeurChargerVueDeclinaisons);
    ajouter(valeurSauvegarderVueDeclinaisons);
    retraduireMenu(menu);
}

// Finds each action's label from the value stored on it, so the menu can be relabelled without
// being rebuilt.
void VuesColonnesDeclinaisons::retraduireMenu(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        const QString valeur = action->property(proprieteVueDeclinaisons).toString();
        // The separator carries no value and is skipped.
        if (valeur.isEmpty())
            continue;
        QString cle = ColonnesDeclinaisons::cleLibelleVue(valeur);
        if (valeur == valeurChargerVueDeclinaisons)
            cle = QStringLiteral("produits.vue_charger_defaut");
        if (valeur == valeurSauvegarderVueDeclinaisons)
            cle = QStringLiteral("produits.vue_sauvegarder_defaut");
        action->setText(traduire(cle));
    }
}

// The two commands are handled before the view check, which would otherwise reject them as unknown
// views.
void VuesColonnesDeclinaisons::appliquerVue(const QString& valeur)
{
    if (valeur == valeurChargerVueDeclinaisons) {
        chargerVueDefaut(true);
        return;
    }
    if (valeur == valeurSauvegarderVueDeclinaisons) {
        sauvegarderVueDefaut();
        return;
    }
    if (!ColonnesDeclinaisons::vues().contains(valeur))
        return;
    _page.modele->montrerSeulement(ColonnesDeclinaisons::colonnesDeVue(valeur));
    _page.reconstruire();
}

// Passing false loads silently: neither the success message nor the warning that no default exists
// is shown.
void VuesColonnesDeclinaisons::chargerVueDefaut(bool afficherFeedback)
{
    demarrerDetache(_charger(QPointer<VuesColonnesDeclinaisons>(this), afficherFeedback));
}

// Static, with a guarded pointer in place of this, because the object can be destroyed while the
// settings are being read.
QCoro::Task<> VuesColonnesDeclinaisons::_charger(QPointer<VuesColonnesDeclinaisons> moi, bool afficherFeedback)
{
    const QString cle = ColonnesDeclinaisons::cleVueDefaut;
    const std::optional<QString> texte = co_await StockageVuesColonnes::lire(cle);
    if (!moi)
        co_return;
    // A missing entry and a text that does not parse both end as nullopt, so the current columns
    // stay as they are in either case.
    const std::optional<QStringList> colonnes = texte ? ColonnesDeclinaisons::lireVueDefaut(texte->toUtf8()) : std::nullopt;
    if (!colonnes) {
        if (afficherFeedback)
            HelperScreen::afficherSnackBarWarning(moi->_page.page, traduire(QStringLiteral("produits.vue_defaut_aucune")));
        co_return;
    }
    moi->_page.modele->montrerSeulement(*colonnes);
    moi->_page.reconstruire();
    if (afficherFeedback)
        HelperScreen::afficherSnackBarSucces(moi->_page.page, traduire(QStringLiteral("produits.vue_defaut_chargee")));
}

void VuesColonnesDeclinaisons::sauvegarderVueDefaut()
{
    demarrerDetache(_sauvegarder(QPointer<VuesColonnesDeclinaisons>(this)));
}

QCoro::Task<> VuesColonnesDeclinaisons::_sauvegarder(QPointer<VuesColonnesDeclinaisons> moi)
{
    const QString cle = ColonnesDeclinaisons::cleVueDefaut;
    // The model is serialised before the first wait, while the object still exists, so what gets
    // written is the layout at the time of the click.
    const QByteArray json = ColonnesDeclinaisons::jsonVueDefaut(*moi->_page.modele);
    co_await StockageVuesColonnes::ecrire(cle, json);
    // Losing the page during the write only drops the message.
    if (moi)
        HelperScreen::afficherSnackBarSucces(moi->_page.page, traduire(QStringLiteral("produits.vue_defaut_sauvegardee")));
}

void VuesColonnesDeclinaisons::afficherDialogueOrganisation()
{
    demarrerDetache(_organiser(QPointer<VuesColonnesDeclinaisons>(this)));
}

// Dialog and callbacks share the two copies through shared_ptr, which keeps them valid until the
// last holder lets go.
QCoro::Task<> VuesColonnesDeclinaisons::_organiser(QPointer<VuesColonnesDeclinaisons> moi)
{
    if (moi->_page.definirDialogueOuvert)
        moi->_page.definirDialogueOuvert(true);
    ModeleColonnesDeclinaisons* modele = moi->_page.modele;
    // The dialog edits its own copies; each change is carried into the model and shown.
    auto visibilite = std::make_shared<QHash<QString, bool>>(modele->colonnesVisibles);
    auto ordre = std::make_shared<QStringList>(modele->ordreColonnes);
    // The dialog has already edited the copies when this runs, so both are carried over whole.
    const auto appliquer = [moi, visibilite, ordre] {
        if (!moi)
            return;
        moi->_page.modele->colonnesVisibles = *visibilite;
        moi->_page.modele->ordreColonnes = *ordre;
        moi->_page.reconstruire();
    };
    // The copies are refreshed from the reset model too; otherwise the dialog would show the old
    // layout and its next change would bring it back.
    const auto reinitialiser = [moi, visibilite, ordre] {
        if (!moi)
            return;
        *moi->_page.modele = ModeleColonnesDeclinaisons::initial();
        *visibilite = moi->_page.modele->colonnesVisibles;
        *ordre = moi->_page.modele->ordreColonnes;
        moi->_page.reconstruire();
    };
    QWidget* page = moi->_page.page;
    const std::function<QString(const QString&)> libelle = &ColonnesDeclinaisons::libelleColonne;
    co_await HelperScreen::afficherDialogueReorganisationColonnes(visibilite, page, libelle, appliquer, reinitialiser,
                                                                  ordre);
    // Checked again after the wait: the flag raised before the dialog is lowered only if this
    // object still exists.
    if (moi && moi->_page.definirDialogueOuvert)
        moi->_page.definirDialogueOuvert(false);
}

// The menu gets the visibility as it is on opening, a column unknown to the model counting as
// hidden.
void VuesColonnesDeclinaisons::afficherMenuContextuelColonne(QPoint position, const QString& champ)
{
    const bool affichee = _page.modele->colonnesVisibles.value(champ, false);
    QPointer<VuesColonnesDeclinaisons> moi(this);
    // Hiding a fixed column changes its flag; the column stays shown.
    const auto basculer = [moi, champ] {
        if (!moi)
            return;
        QHash<QString, bool>& visibles = moi->_page.modele->colonnesVisibles;
        // Flips the flag as it stands when the entry is chosen, not as it was on opening: true
        // becomes false, and an absent column becomes visible.
        visibles.insert(champ, !visibles.value(champ, false));
        moi->_page.reconstruire();
    };
    const auto organiser = [moi] {
        if (moi)
            moi->afficherDialogueOrganisation();
    };
    // The grid is passed as a QPointer because a rebuild can replace it while the menu is open.
    demarrerDetache(HelperScreen::afficherMenuContextuelHeader(_page.page, position, affichee, champ, organiser, basculer,
                                                               QPointer<GrilleDonnees>(_page.grille())));
}
