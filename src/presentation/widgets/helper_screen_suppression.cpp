/*
 * Deletes the selected rows of a grid after a confirmation. The main coroutine copies the ids,
 * clears the selection, asks the user, then deletes as a tracked batch or one by one, and after
 * each successful single deletion removes the waiting changes of that entity. Marking callbacks
 * and a background colour show the state of the rows meanwhile. Since page and grid may vanish
 * during the waits, their guarded pointers are tested before going on.
 */
#include "presentation/widgets/helper_screen.h"

#include "config/constantes_interface.h"
#include "config/enumerations.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/gestionnaire_suppression_globale.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "services/core/gestionnaire_queue_modifications.h"

#include <QPointer>
#include <QTableView>

namespace {

const QColor couleurSuppressionSelectionnee(0xFFFFF5F5);
const QColor rougeSuppression(0xFFE53935);

void redessinerGrilleSuppression(GrilleDonnees* grille)
{
    if (!grille)
        return;
    // The grid is drawn by up to three views, each of which may be absent. A table view paints its
    // cells on its viewport, so that is the widget to update.
    for (QTableView* vue : {grille->vueDebut(), grille->vuePrincipale(), grille->vueFin()}) {
        if (vue)
            vue->viewport()->update();
    }
}

// A page hidden behind another section is still there: its deletion goes on.
bool pageSuppressionAffichee(const QPointer<QWidget>& page)
{
    return !page.isNull();
}

// A supplied nettoyage replaces the default clean-up of the queue; it does not run in addition to
// it.
QCoro::Task<> nettoyerApresSuppression(qint64 id, TypeEntite type, std::function<QCoro::Task<>(qint64)> nettoyage)
{
    if (nettoyage) {
        co_await nettoyage(id);
        co_return;
    }
    const QList<qint64> supprime(1, id);
    co_await HelperScreen::verifierEtNettoyerQueueAvantSuppression(supprime, type);
}

} // namespace

// No state means no special background, and the caller keeps its own.
std::optional<QColor> HelperScreen::couleurFondSuppression(std::optional<EtatSuppressionLigne> etat)
{
    if (!etat)
        return std::nullopt;
    if (*etat == EtatSuppressionLigne::selectionnee)
        return couleurSuppressionSelectionnee;
    return ConstantesInterface::couleurRougeTresClair();
}

QCoro::Task<QList<qint64>> HelperScreen::verifierEtNettoyerQueueAvantSuppression(QList<qint64> ids, TypeEntite type)
{
    try {
        // One try covers the whole loop, so the first failure also ends the clean-up for the ids
        // after it. The ids are returned unchanged either way.
        auto queue = obtenirInstance<GestionnaireQueueModifications>();
        for (const qint64 id : ids)
            co_await queue->supprimerModificationsParEntite(type, id);
    } catch (...) {
        // The queue logs its own failures; the deletion goes on without the clean-up.
    }
    co_return ids;
}

// Expects a non-null grille, which is used before any test. apresDialogue runs after a refusal as
// well as after a confirmation, but not when the page has gone.
QCoro::Task<> HelperScreen::supprimerElementsAvecLot(QString cleAucuneSelection, QWidget* page, QString prefixeEntite,
                                                     QString champNom, std::function<QCoro::Task<bool>(qint64)> supprimerUn,
                                                     std::function<void()> apresDialogue, GrilleDonnees* grille,
                                                     TypeEntite type, OptionsSuppressionLot options)
{
    QPointer<QWidget> garde(page);
    QPointer<GrilleDonnees> grilleGardee(grille);
    const QList<LigneGrille> lignes = grille->valeursSelectionnees();
    if (lignes.isEmpty()) {
        afficherSnackBarErreur(page, traduire(cleAucuneSelection));
        co_return;
    }
    // Copied now because the selection is cleared before the dialogue opens; all later steps work
    // from this list.
    QList<qint64> ids;
    for (const LigneGrille& ligne : lignes)
        ids.append(ligne.value(options.nomColonneId).toLongLong());
    const QString entite =
        traduire(prefixeEntite + (ids.size() == 1 ? QStringLiteral("_singulier") : QStringLiteral("_pluriel")));
    // Only a single row with a non-empty name is named in the dialogue.
    std::optional<QString> nom;
    if (lignes.size() == 1) {
        const QString texte = lignes.first().value(champNom).toString();
        if (!texte.isEmpty())
            nom = texte;
    }

    std::optional<QString> avertissement;
    if (options.avertissementConfirmation) {
        auto lecture = options.avertissementConfirmation(ids);
        avertissement = co_await std::move(lecture);
        // The warning may take time to compute, and the raw grille pointer is used again below.
        if (!garde || !grilleGardee)
            co_return;
    }

    // Marked by id before the selection is cleared, so the rows concerned can stay visible behind
    // the dialogue.
    if (options.onMarquerSelection)
        options.onMarquerSelection(ids);
    grille->effacerCelluleCourante();
    grille->effacerSelection();

    // Built before the await: an aggregate temporary inside a co_await expression is not safe
    // with every compiler we build on.
    DemandeConfirmation demande{.titre = traduire(QStringLiteral("commun.confirmer_suppression")),
                                .texte = traduire(QStringLiteral("commun.confirmer_suppression_elements"),
                                                  {{QStringLiteral("count"), ids.size()}, {QStringLiteral("entite"), entite}}),
                                .libelleRefus = traduire(QStringLiteral("commun.annuler")),
                                .libelleConfirmation = traduire(QStringLiteral("commun.supprimer")),
                                .couleurConfirmation = rougeSuppression,
                                .pictogrammeTitre = Pictogramme::supprimer,
                                .couleurTitre = rougeSuppression};
    if (avertissement)
        demande.texte = *demande.texte + QStringLiteral("\n\n") + *avertissement;
    if (nom)
        demande.ligneGras = QStringLiteral("Nom : ") + *nom;
    const bool confirme = co_await DialogConfirmation::demander(page, std::move(demande));
    // The page gone meanwhile, the dialog with it: nothing of the page is left to clean.
    if (!pageSuppressionAffichee(garde))
        co_return;
    // Captures by reference, which holds because it is called only inside this coroutine, whose
    // frame keeps the locals across the waits.
    auto nettoyer = [&] {
        if (options.onNettoyerMarquage)
            options.onNettoyerMarquage();
        redessinerGrilleSuppression(grilleGardee);
    };
    if (!confirme) {
        nettoyer();
        if (apresDialogue)
            apresDialogue();
        co_return;
    }
    if (apresDialogue)
        apresDialogue();
    if (options.onMarquerEnCours)
        options.onMarquerEnCours(ids);
    redessinerGrilleSuppression(grilleGardee);
    // The callbacks just above are the caller's code and may have closed the page.
    if (!pageSuppressionAffichee(garde))
        co_return;

    // An entity's waiting changes go only once it is gone from the shop: a deletion that
    // fails, is cancelled or refused keeps the user's changes to entities that still exist.
    bool reussi = false;
    // The batch path needs at least two ids and its callback; otherwise the rows are deleted one
    // by one.
    if (ids.size() >= 2 && options.onConfirmationLot) {
        GestionnaireSuppressionGlobale::demarrerLot(page, static_cast<int>(ids.size()));
        // Named before the await: a std::function or shared pointer made inside the co_await
        // expression would be a temporary that GCC destroys twice.
        const std::function<QCoro::Task<>(qint64)> parElement =
            [type, nettoyage = options.nettoyageParId](qint64 id) -> QCoro::Task<> {
                // The captures live in the closure, not in the coroutine frame, so the function
                // object must outlive the tasks it starts.
                GestionnaireSuppressionGlobale::incrementerProgression();
                co_await nettoyerApresSuppression(id, type, nettoyage);
            };
        const std::shared_ptr<DrapeauObservable> annulation = GestionnaireSuppressionGlobale::annulationNotifier();
        try {
            reussi = co_await options.onConfirmationLot(ids, annulation, parElement);
        } catch (...) {
            // Ends the batch on the failing path too, before the exception goes on to the caller;
            // otherwise it would stay open.
            GestionnaireSuppressionGlobale::terminerLot();
            throw;
        }
        GestionnaireSuppressionGlobale::terminerLot();
    } else {
        // A refusal does not stop the loop. With ids 4, 5 and 6 and 5 refused, 4 and 6 are still
        // deleted and cleaned, and reussi ends false.
        reussi = true;
        for (const qint64 id : ids) {
            if (co_await supprimerUn(id))
                co_await nettoyerApresSuppression(id, type, options.nettoyageParId);
            else
                reussi = false;
        }
    }
    // After a complete success the marking is left alone; it is removed only when something was
    // not deleted.
    if (!reussi)
        nettoyer();
}
