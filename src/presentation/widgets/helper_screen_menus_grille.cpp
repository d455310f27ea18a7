/*
 * Runs the context menus, the column dialogue, the keyboard shortcuts, the sort state and the
 * export messages of a grid page. Both menu coroutines build a list of entries, pass it to one
 * helper that suspends until the menu has closed, then act on the value it returns. A page or grid
 * can be destroyed during such a wait, so those used afterwards are held in a QPointer and tested
 * again. The two key handlers never wait: they return true when they have taken the key.
 */
#include "presentation/widgets/helper_screen.h"

#include "plateforme/attente_fermeture.h"
#include "plateforme/attente_signal.h"
#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/grille/dialogue_reorganisation_colonnes.h"
#include "presentation/widgets/grille/etat_data_grid.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/utils/service_debug.h"

#include <QAction>
#include <QCoro/QCoroTimer>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Opens the entries as a menu at the global position and waits until it closes: the chosen
// entry's value, none when it was closed otherwise.
QCoro::Task<std::optional<QString>> choisirDansMenuGrille(QList<EntreeMenu> entrees, QPoint position)
{
    // Not owned by the page: a page closing meanwhile must not leave this wait hanging.
    QPointer<QMenu> menu = new QMenu;
    menu->setObjectName(QStringLiteral("menuGrille"));
    // Shared with the triggered handler, so the captured value stays valid whichever of the two
    // ends first. It stays empty when no entry is triggered.
    auto choix = std::make_shared<std::optional<QString>>();
    for (const EntreeMenu& entree : entrees)
        HelperScreen::construireActionMenu(menu, entree.icone, entree.libelle, entree.valeur, entree.enabled,
                                           entree.tooltipDesactive);
    QObject::connect(menu, &QMenu::triggered, menu, [choix](QAction* action) { *choix = action->data().toString(); });
    // popup() returns at once, unlike exec(), so no nested event loop runs; the coroutine does the
    // waiting.
    menu->popup(position);
    AttenteSignal fermeture(menu.data(), &QMenu::aboutToHide);
    co_await fermeture;
    // The chosen entry is triggered right after the menu hides.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Without a parent nothing else frees the menu. The QPointer is null if it was destroyed
    // during the wait.
    if (menu)
        menu->deleteLater();
    co_return *choix;
}

} // namespace

// Chooses the entries by the number of rows selected when the menu opens: none or one gives
// entrees, two or more give actionsMultiples. Without a grid the count is 0. The value of the
// chosen entry goes to surAction.
QCoro::Task<> HelperScreen::afficherMenuContextuel(std::function<EntreeMenu(bool multiple, int nombre)> derniereEntree,
                                                   QList<EntreeMenu> entrees, QWidget* page,
                                                   std::function<void(QString)> surAction, QPoint position,
                                                   QPointer<GrilleDonnees> grille, QList<EntreeMenu> actionsMultiples)
{
    // Turns null when the page is destroyed; the raw pointer would dangle after the co_await.
    QPointer<QWidget> pageGardee(page);
    const int nombre = grille ? static_cast<int>(grille->lignesSelectionnees().size()) : 0;
    const bool multiple = nombre > 1;
    QList<EntreeMenu> liste = multiple ? std::move(actionsMultiples) : std::move(entrees);
    // Added after the list is chosen, so it comes last in either case. With three rows selected
    // the call is derniereEntree(true, 3).
    if (derniereEntree)
        liste.append(derniereEntree(multiple, nombre));
    const std::optional<QString> choix = co_await choisirDansMenuGrille(std::move(liste), position);
    if (choix && pageGardee && surAction)
        surAction(*choix);
}

// Builds the menu of one column header. The third value of each entry is the code compared after
// the wait, so both places must change together. Without a grid, only the visibility and
// reorganise entries are offered.
QCoro::Task<> HelperScreen::afficherMenuContextuelHeader(QWidget* page, QPoint position, bool colonneAffichee,
                                                         QString champ, std::function<void()> reorganiser,
                                                         std::function<void()> basculerVisibilite,
                                                         QPointer<GrilleDonnees> grille)
{
    QPointer<QWidget> pageGardee(page);
    // Used only before the wait. Afterwards the column is looked up again by champ, since this
    // pointer may no longer be valid.
    const ColonneGrille* colonne = grille ? grille->colonne(champ) : nullptr;
    const bool figee = colonne && colonne->figee != PositionFigee::aucune;
    const QColor couleurEpingleFin(0xFF757575);
    QList<EntreeMenu> entrees;
    if (grille) {
        // A frozen column offers only its release, so moving it from the start to the end takes
        // two passes through the menu.
        if (figee) {
            entrees.append({Pictogramme::cadenasOuvert, traduire(QStringLiteral("commun.colonnes.liberer_colonne")),
                            QStringLiteral("unfreeze")});
        } else {
            entrees.append({Pictogramme::epingle, traduire(QStringLiteral("commun.colonnes.figer_debut")),
                            QStringLiteral("freeze_start")});
            entrees.append({Pictogramme::epingle, traduire(QStringLiteral("commun.colonnes.figer_fin")),
                            QStringLiteral("freeze_end")});
        }
        entrees.append({Pictogramme::ajusterLargeur, traduire(QStringLiteral("commun.colonnes.ajuster_largeur")),
                        QStringLiteral("autofit")});
    }
    // Both branches carry the same "toggle" code: only the icon and label tell the direction, and
    // the callback does the switch.
    if (colonneAffichee)
        entrees.append({Pictogramme::visibiliteBarree, traduire(QStringLiteral("commun.masquer_colonne")), QStringLiteral("toggle")});
    else
        entrees.append({Pictogramme::visibilite, traduire(QStringLiteral("commun.afficher_colonne")), QStringLiteral("toggle")});
    entrees.append({Pictogramme::colonnes, traduire(QStringLiteral("commun.colonnes.reorganiser")), QStringLiteral("config")});

    const std::optional<QString> choix = co_await choisirDansMenuGrille(std::move(entrees), position);
    if (!choix || !pageGardee)
        co_return;
    // "toggle" and "config" need only their callbacks, so they are handled before the grid is
    // required.
    if (*choix == QLatin1String("toggle")) {
        if (basculerVisibilite)
            basculerVisibilite();
        co_return;
    }
    if (*choix == QLatin1String("config")) {
        if (reorganiser)
            reorganiser();
        co_return;
    }
    // The grid may have gone, or lost this column, while the menu was open.
    if (!grille || !grille->colonne(champ))
        co_return;
    if (*choix == QLatin1String("freeze_start"))
        grille->definirPositionFigee(champ, PositionFigee::debut);
    else if (*choix == QLatin1String("freeze_end"))
        grille->definirPositionFigee(champ, PositionFigee::fin);
    else if (*choix == QLatin1String("unfreeze"))
        grille->definirPositionFigee(champ, PositionFigee::aucune);
    else if (*choix == QLatin1String("autofit"))
        grille->ajusterLargeur(champ);
}

// Opens the dialogue and completes once it has closed. The visibility map and the order are shared
// pointers, so the caller and the dialogue can work on the same data.
QCoro::Task<> HelperScreen::afficherDialogueReorganisationColonnes(std::shared_ptr<QHash<QString, bool>> visibilite,
                                                                   QWidget* page,
                                                                   std::function<QString(const QString&)> libelle,
                                                                   std::function<void()> surChangement,
                                                                   std::function<void()> surReinitialisation,
                                                                   std::shared_ptr<QStringList> ordre)
{
    if (!page)
        co_return;
    // The parent is the window, not the page: the dialogue outlives a page that is replaced, and
    // goes with its window.
    auto* dialogue = new DialogueReorganisationColonnes(std::move(visibilite), std::move(libelle),
                                                        std::move(surChangement), std::move(surReinitialisation),
                                                        std::move(ordre), page->window());
    dialogue->setObjectName(QStringLiteral("dialogueReorganisationColonnes"));
    // Covers acceptance and rejection alike. The deferred deletion keeps the dialogue alive while
    // its finished signal is still being delivered.
    QObject::connect(dialogue, &QDialog::finished, dialogue, &QObject::deleteLater);
    // Closed by the user, or gone with its window.
    AttenteFermeture fermeture(dialogue);
    // open() does not block, and the waiter already exists by now, so an early close is not
    // missed.
    dialogue->open();
    co_await fermeture;
}

// A missing or unsorted grid gives a default state. restaurerEtatDataGrid sorts only when both the
// field and the order are set.
EtatDataGrid HelperScreen::sauvegarderEtatDataGrid(const GrilleDonnees* grille)
{
    if (!grille || !grille->champTrie())
        return {};
    return EtatDataGrid{grille->champTrie(), grille->ordreTri()};
}

// A saved field that the grid does not have leaves the current sort as it is.
void HelperScreen::restaurerEtatDataGrid(GrilleDonnees* grille, const EtatDataGrid& etat)
{
    if (!grille || !etat.champTrie || !etat.ordre || !grille->colonne(*etat.champTrie))
        return;
    grille->trier(*etat.champTrie, *etat.ordre);
}

// Handles Ctrl+N, Ctrl+F and Ctrl+Z on an active page with no dialogue open. During an edit it
// returns false, which leaves keys such as Ctrl+Z to the field being edited.
bool HelperScreen::gererRaccourcisGlobaux(bool dialogueOuvert, bool enEdition, QEvent* evenement,
                                          std::function<void()> ajouter, std::function<void()> rollback,
                                          bool pageActive, std::function<void()> onCtrlF)
{
    if (!pageActive || dialogueOuvert || !evenement || evenement->type() != QEvent::KeyPress)
        return false;
    // The cast relies on the KeyPress test above.
    const auto* touche = static_cast<const QKeyEvent*>(evenement);
    // Cmd on macOS arrives as Qt's ControlModifier.
    if (!(touche->modifiers() & Qt::ControlModifier) || enEdition)
        return false;
    switch (touche->key()) {
    case Qt::Key_N:
        if (ajouter)
            ajouter();
        return true;
    case Qt::Key_F:
        // Unlike N and Z, which are taken even without a callback, F is left to other handlers
        // when there is none.
        if (!onCtrlF)
            return false;
        onCtrlF();
        return true;
    case Qt::Key_Z:
        if (rollback)
            rollback();
        return true;
    default:
        return false;
    }
}

// Takes Escape only when at least one selection exists; otherwise the key stays available for
// other uses.
bool HelperScreen::gererEchapSelection(QEvent* evenement, bool selection1, bool selection2, std::function<void()> effacer)
{
    if (!evenement || evenement->type() != QEvent::KeyPress)
        return false;
    if (static_cast<const QKeyEvent*>(evenement)->key() != Qt::Key_Escape || !(selection1 || selection2))
        return false;
    if (effacer)
        effacer();
    return true;
}

// Returns true only when exporter reports a written export. An empty list warns without calling
// exporter, and an exception is logged, shown and turned into false. A plain false from exporter
// shows no message.
QCoro::Task<bool> HelperScreen::_exporterAvecFeedback(QString cleErreur, QString cleSucces, QString cleListeVide,
                                                      QWidget* page, std::function<QCoro::Task<bool>(QWidget*)> exporter,
                                                      qsizetype nombre, QString source, QString entite)
{
    QPointer<QWidget> pageGardee(page);
    if (nombre == 0) {
        if (pageGardee)
            afficherSnackBarWarning(pageGardee, traduire(cleListeVide));
        co_return false;
    }
    // Kept outside the try, so that logging and display run after the handler has ended.
    QString erreur;
    try {
        const bool ecrit = co_await exporter(page);
        if (ecrit && pageGardee)
            afficherSnackBarSucces(pageGardee, traduire(cleSucces, {{QStringLiteral("count"), nombre},
                                                                    {QStringLiteral("format"), QStringLiteral("Excel/CSV/JSON")}}));
        co_return ecrit;
    } catch (...) {
        erreur = texteErreur(std::current_exception());
    }
    try {
        obtenirInstance<ServiceDebug>()->erreur(
            traduire(QStringLiteral("erreurs.erreur_export_helper_screen"),
                     {{QStringLiteral("type"), entite}, {QStringLiteral("erreur"), erreur}}),
            source, std::nullopt, erreur);
    } catch (...) {
        // The export's failure is shown below even when it cannot be logged.
    }
    if (pageGardee)
        afficherSnackBarErreur(pageGardee, traduire(cleErreur, {{QStringLiteral("erreur"), erreur}}));
    co_return false;
}
