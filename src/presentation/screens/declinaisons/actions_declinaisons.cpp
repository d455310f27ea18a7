/*
 * Runs the user's commands on a product's combinations, reaching the page through the callbacks
 * and pointers of `_page`. The public methods that open dialogs, delete, synchronise or roll back
 * start a detached coroutine and return at once; definirParDefaut does its work directly. The
 * coroutines receive a QPointer to the object and test it after an await before using it again,
 * because the object may be destroyed while a dialog is open. Requests for the product go out as
 * events added to `_page.produits`, and the product itself is read through `_page.produit()`. The
 * row menu leads back into the same public methods.
 */
#include "presentation/screens/declinaisons/actions_declinaisons.h"

#include "config/constantes_interface.h"
#include "config/enumerations.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/screens/declinaisons/dialog_selection_attributs.h"
#include "presentation/screens/produits/dialog_prix_speciaux.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"

#include <QWidget>

namespace {

// Keys of the grid rows: the id finds a combination's row here and names the id column for the
// batch deletion, and the flag is the cell rewritten when the default changes.
const QString colonneIdActions = QStringLiteral("id_declinaison");
const QString colonneDefautActions = QStringLiteral("default_on");

} // namespace

ActionsDeclinaisons::ActionsDeclinaisons(Page page, QObject* parent) : QObject(parent), _page(std::move(page)) {}

// Tells the page that a dialog opens or closes. The coroutines send true just before the await and
// false just after it, provided this object still exists.
void ActionsDeclinaisons::_dialogue(bool ouvert)
{
    // The notification callbacks may be left empty, and calling an empty std::function throws.
    // `produit` and `remplacerProduit` are called without a test, so the page has to supply them.
    if (_page.dialogueOuvert)
        _page.dialogueOuvert(ouvert);
}

// Finds a combination by id in the page's product, or returns null. The pointer leads into the
// page's own list, so it holds only until that product is replaced: copy what is needed before an
// await or a call to `remplacerProduit`.
const DeclinaisonProduit* ActionsDeclinaisons::_declinaison(qint64 idDeclinaison) const
{
    for (const DeclinaisonProduit& d : _page.produit().declinaisons) {
        if (d.idDeclinaison == idDeclinaison)
            return &d;
    }
    return nullptr;
}

// Updates the page's copy, then the grid, then sends the event. With 11 flagged and 13 chosen,
// `ancien` is 11, the copy flags 13 alone, and only the rows of 11 and 13 are rewritten.
void ActionsDeclinaisons::definirParDefaut(qint64 idDeclinaison)
{
    // Read before the flags change, since afterwards the previous default can no longer be found.
    // It stays empty when no combination is flagged.
    std::optional<qint64> ancien;
    for (const DeclinaisonProduit& d : _page.produit().declinaisons) {
        if (d.estParDefaut) {
            ancien = d.idDeclinaison;
            break;
        }
    }
    const DeclinaisonProduit* choisie = _declinaison(idDeclinaison);
    // An unknown id or the current default ends here, before anything is noted, redrawn or sent.
    if (!choisie || choisie->estParDefaut)
        return;
    // Noted before the product is replaced, because the replacement makes the page draw again and
    // the pending choice must be known by then.
    if (_page.noterDefautEnAttente)
        _page.noterDefautEnAttente(idDeclinaison);
    // The page hands out a const reference, so the flags are changed on a copy that is then given
    // back whole. Setting the flag on all combinations keeps exactly one default, whatever was
    // flagged before.
    Produit copie = _page.produit();
    for (DeclinaisonProduit& d : copie.declinaisons)
        d.estParDefaut = d.idDeclinaison == idDeclinaison;
    // Saved first because `copie` is moved away on the next line. That replacement may also
    // invalidate `choisie`, which is not used below.
    const qint64 idProduit = copie.idProduit;
    _page.remplacerProduit(std::move(copie));
    // The grid shows the choice at once, without being built again.
    if (GrilleDonnees* grille = _page.grille ? _page.grille() : nullptr) {
        ModeleGrille* modele = grille->modele();
        for (int r = 0; r < modele->rowCount(); ++r) {
            const bool defaut = modele->ligne(r).value(colonneIdActions).toLongLong() == idDeclinaison;
            // Only cells whose flag differs are written, so a choice normally touches two rows:
            // the old default and the new one.
            if (modele->ligne(r).value(colonneDefautActions).toBool() != defaut)
                modele->remplacerValeur(r, colonneDefautActions, defaut);
        }
    }
    _page.produits->add(DefinirDeclinaisonParDefaut{.idProduit = idProduit,
                                                    .idNouvelleDeclinaisonDefaut = idDeclinaison,
                                                    .idAncienneDeclinaisonDefaut = ancien});
    HelperScreen::afficherSnackBarSucces(
        _page.page, traduire(QStringLiteral("produits.declinaison_defaut_definie"), {{QStringLiteral("id"), idDeclinaison}}));
}

void ActionsDeclinaisons::ouvrirDialogAjoutDeclinaison()
{
    // A QCoro task runs at once up to its first suspension, so the object still exists in the
    // first part of the coroutine; that is why `moi` is tested only after the await.
    demarrerDetache(_ajouter(QPointer<ActionsDeclinaisons>(this)));
}

QCoro::Task<> ActionsDeclinaisons::_ajouter(QPointer<ActionsDeclinaisons> moi)
{
    moi->_dialogue(true);
    const QPointer<QWidget> page(moi->_page.page);
    // Local copies live in the coroutine's frame, so the shared pointer keeps the attributes' bloc
    // alive during the dialog even if this object goes away.
    const std::shared_ptr<AttributsBloc> attributs = moi->_page.attributs;
    const QList<AttributProduit> aucun;
    const std::optional<QList<AttributProduit>> choix = co_await DialogSelectionAttributs::demander(page, attributs, aucun);
    // The object may have been destroyed while the dialog was open. Nothing is left to notify
    // then, and reading `_page` would be invalid.
    if (!moi)
        co_return;
    moi->_dialogue(false);
    // Both a missing answer and an empty list add nothing; a combination needs at least one
    // attribute value here.
    if (!choix || choix->isEmpty())
        co_return;
    // Announced before the event is added, so the page already expects the new combination when a
    // loaded state arrives.
    if (moi->_page.noterAjoutEnAttente)
        moi->_page.noterAjoutEnAttente();
    moi->_page.produits->add(AjouterDeclinaison{.idProduit = moi->_page.produit().idProduit, .attributs = *choix});
}

void ActionsDeclinaisons::ouvrirDialogAttributs(qint64 idDeclinaison)
{
    demarrerDetache(_modifierAttributs(QPointer<ActionsDeclinaisons>(this), idDeclinaison));
}

// Opens the attribute dialog on the present values and hands the answer to the page. Unlike an
// addition, no event is added here: `onAttributsModifies` decides what becomes of the values.
QCoro::Task<> ActionsDeclinaisons::_modifierAttributs(QPointer<ActionsDeclinaisons> moi, qint64 idDeclinaison)
{
    const DeclinaisonProduit* declinaison = moi->_declinaison(idDeclinaison);
    if (!declinaison)
        co_return;
    // Copied before the await: the page may replace its product while the dialog is open, which
    // would leave `declinaison` dangling.
    const QList<AttributProduit> initiaux = declinaison->attributs;
    moi->_dialogue(true);
    const QPointer<QWidget> page(moi->_page.page);
    const std::shared_ptr<AttributsBloc> attributs = moi->_page.attributs;
    const std::optional<QList<AttributProduit>> choix = co_await DialogSelectionAttributs::demander(page, attributs, initiaux);
    if (!moi)
        co_return;
    moi->_dialogue(false);
    // An empty list is passed on too; only a missing answer is dropped.
    if (choix && moi->_page.onAttributsModifies)
        moi->_page.onAttributsModifies(idDeclinaison, *choix);
}

void ActionsDeclinaisons::ouvrirDialogPrixSpeciaux(qint64 idDeclinaison)
{
    demarrerDetache(_prixSpeciaux(QPointer<ActionsDeclinaisons>(this), idDeclinaison));
}

QCoro::Task<> ActionsDeclinaisons::_prixSpeciaux(QPointer<ActionsDeclinaisons> moi, qint64 idDeclinaison)
{
    const DeclinaisonProduit* declinaison = moi->_declinaison(idDeclinaison);
    if (!declinaison)
        co_return;
    // All that the dialog needs is gathered before the await, while `declinaison` is still valid.
    // The subtitle is the product's name, " - " and the joined attribute labels.
    const ParametresPrixSpeciaux parametres{
        .idProduit = moi->_page.produit().idProduit,
        .idDeclinaison = idDeclinaison,
        .sousTitre = moi->_page.produit().nom + QStringLiteral(" - ") + joindreLibelles(declinaison->attributs)};
    moi->_dialogue(true);
    const QPointer<QWidget> page(moi->_page.page);
    co_await DialogPrixSpeciaux::afficher(page, parametres);
    if (moi)
        moi->_dialogue(false);
}

void ActionsDeclinaisons::supprimerDeclinaison(qint64 idDeclinaison)
{
    demarrerDetache(_supprimerUne(QPointer<ActionsDeclinaisons>(this), idDeclinaison));
}

// Asks for confirmation, then sends the deletion. The labels are put into the question before the
// await, and afterwards only the id is used, so a product replaced meanwhile does no harm to the
// pointer.
QCoro::Task<> ActionsDeclinaisons::_supprimerUne(QPointer<ActionsDeclinaisons> moi, qint64 idDeclinaison)
{
    const DeclinaisonProduit* declinaison = moi->_declinaison(idDeclinaison);
    if (!declinaison)
        co_return;
    const QColor rouge = ConstantesInterface::couleurRougeClair();
    DemandeConfirmation demande{
        .titre = traduire(QStringLiteral("produits.supprimer_declinaison_titre")),
        .texte = traduire(QStringLiteral("produits.supprimer_declinaison_confirmation"),
                          {{QStringLiteral("attributs"), joindreLibelles(declinaison->attributs)}}),
        .libelleRefus = traduire(QStringLiteral("commun.annuler")),
        .libelleConfirmation = traduire(QStringLiteral("commun.supprimer")),
        .couleurConfirmation = rouge,
        .pictogrammeTitre = Pictogramme::supprimer,
        .couleurTitre = rouge};
    moi->_dialogue(true);
    const QPointer<QWidget> page(moi->_page.page);
    // The request is moved into the call, so `demande` must not be read below.
    const bool confirme = co_await DialogConfirmation::demander(page, std::move(demande));
    if (!moi)
        co_return;
    moi->_dialogue(false);
    if (!confirme)
        co_return;
    moi->_page.produits->add(SupprimerDeclinaison{.idProduit = moi->_page.produit().idProduit, .idDeclinaison = idDeclinaison});
    HelperScreen::afficherSnackBarSucces(moi->_page.page, traduire(QStringLiteral("produits.declinaison_supprimee")));
}

void ActionsDeclinaisons::supprimerDeclinaisonsSelectionnees(std::function<void()> fin)
{
    demarrerDetache(_supprimerSelection(QPointer<ActionsDeclinaisons>(this), std::move(fin)));
}

// Prepares the callbacks of the batch deletion and leaves the confirmation and the loop to
// HelperScreen. `moi` is not used after the await, so it needs no test there.
QCoro::Task<> ActionsDeclinaisons::_supprimerSelection(QPointer<ActionsDeclinaisons> moi, std::function<void()> fin)
{
    GrilleDonnees* grille = moi->_page.grille ? moi->_page.grille() : nullptr;
    if (!grille)
        co_return;
    // The product's id and bloc are copied so that the callbacks do not depend on this object
    // during a long batch. The id also stays that of the product whose rows were selected.
    const qint64 idProduit = moi->_page.produit().idProduit;
    const std::shared_ptr<ProduitsBloc> produits = moi->_page.produits;
    // A coroutine lambda reads its captures from the lambda object itself, so that object must
    // outlive the run; this local stays in the frame until the batch ends. The result true means
    // that the event was added, not that the shop has answered.
    std::function<QCoro::Task<bool>(qint64)> supprimerUn = [produits, idProduit](qint64 id) -> QCoro::Task<bool> {
        produits->add(SupprimerDeclinaison{.idProduit = idProduit, .idDeclinaison = id});
        co_return true;
    };
    OptionsSuppressionLot options;
    options.nomColonneId = colonneIdActions;
    // The queue files a combination's changes under its product: only this product's changes
    // of the deleted combination go, never another product's whose id is the same number.
    options.nettoyageParId = [idProduit](qint64 id) -> QCoro::Task<> {
        co_await obtenirInstance<GestionnaireQueueModifications>()->supprimerModificationsDeclinaison(idProduit, id);
    };
    co_await HelperScreen::supprimerElementsAvecLot(QStringLiteral("produits.aucune_declinaison"), moi->_page.page,
                                                    QStringLiteral("commun.entites.declinaison"), QStringLiteral("attributs"),
                                                    supprimerUn, fin, grille, TypeEntite::produit, options);
}

void ActionsDeclinaisons::synchroniserDeclinaisons()
{
    demarrerDetache(_synchroniser(QPointer<ActionsDeclinaisons>(this)));
}

// Forces a reload through the shared progress display. The work itself is a single event with
// `synchroniser` set, where the reload after a rollback leaves it unset.
QCoro::Task<> ActionsDeclinaisons::_synchroniser(QPointer<ActionsDeclinaisons> moi)
{
    // The progress object is dereferenced below, so a page without one gets no synchronisation.
    if (!moi->_page.feedback)
        co_return;
    const std::shared_ptr<ProduitsBloc> produits = moi->_page.produits;
    const qint64 idProduit = moi->_page.produit().idProduit;
    std::function<QCoro::Task<>()> rafraichir = [produits, idProduit]() -> QCoro::Task<> {
        produits->add(RafraichirProduit{.idProduit = idProduit, .synchroniser = true});
        co_return;
    };
    // There is one step, at 0 percent, and its action is the same function that is passed as the
    // refresh.
    const QList<EtapeSynchronisation> etapes{
        EtapeSynchronisation{.pourcentage = 0, .message = traduire(QStringLiteral("sync_etapes.connexion")), .action = rafraichir}};
    // Held in a local because the call below receives a plain reference, which must stay valid
    // across the await.
    const std::shared_ptr<GestionnaireServeurs> serveurs = obtenirInstance<GestionnaireServeurs>();
    const QPointer<QWidget> page(moi->_page.page);
    const QString titre = traduire(QStringLiteral("produits.synchronisation_declinaisons"));
    co_await HelperScreen::demarrerSynchronisationAvecFeedback(rafraichir, page, {}, *serveurs, *moi->_page.feedback, titre,
                                                               TypeSynchronisation::produits, {}, etapes, true);
}

void ActionsDeclinaisons::ouvrirDialogueRollback()
{
    demarrerDetache(_rollback(QPointer<ActionsDeclinaisons>(this)));
}

QCoro::Task<> ActionsDeclinaisons::_rollback(QPointer<ActionsDeclinaisons> moi)
{
    // A second request while the rollback dialog is open ends here, so two of them cannot be
    // stacked.
    if (moi->_rollbackOuvert)
        co_return;
    moi->_rollbackOuvert = true;
    if (moi->_page.dialogueRollbackOuvert)
        moi->_page.dialogueRollbackOuvert(true);
    const QPointer<QWidget> page(moi->_page.page);
    const bool restaure = co_await DialogRollback::afficher(page);
    if (!moi)
        co_return;
    // Reset before the refresh is sent, so the dialog can be opened again whether or not something
    // was restored.
    moi->_rollbackOuvert = false;
    if (moi->_page.dialogueRollbackOuvert)
        moi->_page.dialogueRollbackOuvert(false);
    // The old values were written back: the cells read them again, else they would keep
    // showing what was undone.
    if (restaure)
        moi->_page.produits->add(RafraichirProduit{.idProduit = moi->_page.produit().idProduit, .synchroniser = false});
}

void ActionsDeclinaisons::afficherMenuLigne(qint64 id, QPoint positionGlobale)
{
    // The last text of an entry is the value that `surAction` receives. It must match one of the
    // comparisons below, otherwise choosing the entry does nothing.
    const QList<EntreeMenu> entrees{
        {Pictogramme::etiquette, traduire(QStringLiteral("produits.modifier_attributs")), QStringLiteral("attributs")},
        {Pictogramme::offre, traduire(QStringLiteral("produits.prix_speciaux.titre")), QStringLiteral("prix_speciaux")},
        {Pictogramme::etoile, traduire(QStringLiteral("produits.definir_par_defaut")), QStringLiteral("par_defaut")}};
    // Several rows selected: the menu offers only the deletion, which still acts on this row.
    std::function<EntreeMenu(bool, int)> suppression = [](bool, int) {
        return EntreeMenu{Pictogramme::supprimer, traduire(QStringLiteral("commun.supprimer")), QStringLiteral("supprimer")};
    };
    // The menu is detached and may answer after this object is gone, hence the guarded pointer in
    // the callback instead of `this`.
    QPointer<ActionsDeclinaisons> moi(this);
    std::function<void(QString)> surAction = [moi, id](const QString& valeur) {
        if (!moi)
            return;
        if (valeur == QLatin1String("supprimer"))
            moi->supprimerDeclinaison(id);
        else if (valeur == QLatin1String("attributs"))
            moi->ouvrirDialogAttributs(id);
        else if (valeur == QLatin1String("prix_speciaux"))
            moi->ouvrirDialogPrixSpeciaux(id);
        else if (valeur == QLatin1String("par_defaut"))
            moi->definirParDefaut(id);
    };
    const QPointer<GrilleDonnees> grille(_page.grille ? _page.grille() : nullptr);
    demarrerDetache(HelperScreen::afficherMenuContextuel(suppression, entrees, _page.page, surAction,
                                                        positionGlobale, grille, {}));
}
