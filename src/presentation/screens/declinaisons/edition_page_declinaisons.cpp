/*
 * Connects a combinations page to the two objects that carry out its edits: one for cell changes
 * and the date picker, one for the default combination, attributes, row menu, additions,
 * deletions, synchronisation and rollback. User gestures go from the page through its hook
 * structure to these objects, which reach back through the callbacks given to them here. Both
 * objects get the page as their Qt parent, so they are destroyed with it. They share the same
 * functions for reading the product, replacing it and flagging an open dialog.
 */
#include "presentation/screens/declinaisons/edition_page_declinaisons.h"

#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/screens/declinaisons/actions_declinaisons.h"
#include "presentation/screens/declinaisons/ecran_selection_declinaisons.h"
#include "presentation/screens/declinaisons/edition_cellule_declinaison.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"

#include <QPointer>

namespace {

// The value written into the combination's row of the page's grid.
void ecrireCelluleDeclinaison(GrilleDonnees* grille, qint64 idDeclinaison, const QString& cle, const QVariant& valeur)
{
    // The grid is asked of the page at each write, not kept, so a rebuilt grid is the one that
    // gets written.
    if (!grille)
        return;
    ModeleGrille* modele = grille->modele();
    // A column missing from the grid's model has no cell to refresh, so the write is dropped.
    if (modele->indiceColonne(cle) < 0)
        return;
    // Rows are found by combination id because a row number held by the caller could be outdated
    // after a sort or a rebuild.
    for (int r = 0; r < modele->rowCount(); ++r) {
        if (modele->ligne(r).value(QStringLiteral("id_declinaison")).toLongLong() == idDeclinaison)
            modele->remplacerValeur(r, cle, valeur);
    }
}

} // namespace

// Call once per page: a second call would replace the hooks and leave the first pair of objects
// alive until the page goes.
void brancherEditionDeclinaisons(EcranSelectionDeclinaisons* page)
{
    const QPointer<EcranSelectionDeclinaisons> garde(page);
    const std::function<const Produit&()> produit = [page]() -> const Produit& { return page->produitActuel(); };
    const std::function<void(Produit)> remplacer = [page](Produit p) { page->remplacerProduit(std::move(p)); };
    const std::function<void(bool)> dialogue = [page](bool ouvert) { page->definirDialogueOuvert(ouvert); };

    auto* edition = new EditionCelluleDeclinaison(
        EditionCelluleDeclinaison::Page{
            .page = page,
            .produits = page->blocs().produits,
            .marques = page->marques(),
            .produit = produit,
            .remplacerProduit = remplacer,
            .estModeApi = page->estModeApi(),
            .dialogueOuvert = dialogue,
            .ecrireCellule = [page](qint64 id, const QString& cle,
                                    const QVariant& valeur) { ecrireCelluleDeclinaison(page->grille(), id, cle, valeur); }},
        page);
    auto* actions = new ActionsDeclinaisons(
        ActionsDeclinaisons::Page{
            .page = page,
            .produits = page->blocs().produits,
            .attributs = page->blocs().attributs,
            .produit = produit,
            .remplacerProduit = remplacer,
            .grille = [page] { return page->grille(); },
            .dialogueOuvert = dialogue,
            .onAttributsModifies = page->onAttributsModifies(),
            .dialogueRollbackOuvert = [page](bool ouvert) { page->definirDialogueRollbackOuvert(ouvert); },
            .noterAjoutEnAttente = [page] { page->noterAjoutEnAttente(); },
            .noterDefautEnAttente = [page](qint64 id) { page->noterDefautEnAttente(id); },
            .feedback = &page->feedback()},
        page);

    // Taken by reference, so the assignments below land in the page's own hooks and not in a copy.
    RappelsEditionDeclinaisons& rappels = page->rappelsEdition();
    rappels.modificationCellule = [edition](const ChangementCellule& c) { edition->gererModificationCellule(c); };
    rappels.modifierDeclinaison = [edition](qint64 id, const QString& champ, const QVariant& valeur) {
        edition->modifierDeclinaison(id, champ, valeur);
    };
    rappels.ouvrirDatePicker = [edition](qint64 id, const QString& texte) { edition->ouvrirDatePicker(id, texte); };
    rappels.definirParDefaut = [actions](qint64 id) { actions->definirParDefaut(id); };
    rappels.ouvrirDialogAttributs = [actions](qint64 id) { actions->ouvrirDialogAttributs(id); };
    rappels.menuLigne = [actions](qint64 id, QPoint position) { actions->afficherMenuLigne(id, position); };
    rappels.ajouter = [actions] { actions->ouvrirDialogAjoutDeclinaison(); };
    // The selection is emptied only when the deletion calls back, and garde reads as null if the
    // page was destroyed in the meantime.
    rappels.supprimerSelection = [actions, garde] {
        actions->supprimerDeclinaisonsSelectionnees([garde] {
            if (garde)
                garde->viderSelection();
        });
    };
    rappels.synchroniser = [actions] { actions->synchroniserDeclinaisons(); };
    rappels.rollback = [actions] { actions->ouvrirDialogueRollback(); };
}
