#pragma once
// The full page of one product's combinations, pushed over the products page from a product's
// attributes cell: a title bar (back, title, count, views, organisation, forced refresh, add,
// delete) over the grid of the combinations, one row per combination, on the products page's
// own product and attribute holders. Every loaded state of the product holder shows here too.
// The page shows, navigates and keeps the column views; every edit and action goes through
// `rappelsEdition()`.
//
//     auto* page = new EcranSelectionDeclinaisons({.produits = …, .attributs = …}, produit, onAttributsModifies, idDeclinaison);
//     NavigateurPages::de(this)->empiler(page);
#include "entites/produit.h"
#include "presentation/blocs/produits_state.h"
#include "presentation/screens/declinaisons/colonnes_declinaisons.h"
#include "presentation/screens/declinaisons/rappels_edition_declinaisons.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AttributsBloc;
class CellulesDeclinaisons;
class GestionnaireFeedbackSynchronisation;
class GrilleDonnees;
class MarquesCellules;
class ProduitsBloc;
class QKeyEvent;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class VuesColonnesDeclinaisons;

class EcranSelectionDeclinaisons : public QWidget {
    Q_OBJECT
public:
    struct Blocs {
        std::shared_ptr<ProduitsBloc> produits;
        std::shared_ptr<AttributsBloc> attributs;
    };
    // A new set of attribute values of one combination, for the products page to journal.
    using AttributsModifies = std::function<void(qint64 idDeclinaison, QList<AttributProduit> attributs)>;

    EcranSelectionDeclinaisons(Blocs blocs, Produit produit, AttributsModifies onAttributsModifies,
                               std::optional<qint64> idDeclinaisonInitiale = std::nullopt, QWidget* parent = nullptr);
    ~EcranSelectionDeclinaisons() override;

    // The editing side's hooks.
    RappelsEditionDeclinaisons& rappelsEdition() { return _rappels; }

    // What the editing side reads and changes.
    const Blocs& blocs() const { return _blocs; }
    qint64 idProduit() const { return _produitActuel.idProduit; }
    const Produit& produitActuel() const { return _produitActuel; }
    // The page's copy after a local change: the next actions read it; the cells stay as they are.
    void remplacerProduit(Produit produit);
    const AttributsModifies& onAttributsModifies() const { return _onAttributsModifies; }
    bool estModeApi() const { return _estModeApi; }
    MarquesCellules* marques() const { return _marques; }
    CellulesDeclinaisons* cellules() const { return _cellules; }
    GestionnaireFeedbackSynchronisation& feedback() const { return *_feedback; }
    GrilleDonnees* grille() const { return _grille.data(); }
    // The combination ids of the selected rows.
    QList<qint64> idsSelectionnes() const;
    bool selectionMultiple() const { return _selectionMultiple; }
    // A dialog of the page is showing: the page's keys are left alone meanwhile.
    void definirDialogueOuvert(bool ouvert) { _dialogueOuvert = ouvert; }
    void definirDialogueRollbackOuvert(bool ouvert) { _dialogueRollbackOuvert = ouvert; }
    bool dialogueOuvert() const { return _dialogueOuvert || _dialogueRollbackOuvert; }
    // An addition was sent: the first loaded state bringing combinations that were not there
    // announces and targets them (and makes a sole one the default); an error ends the wait.
    void noterAjoutEnAttente();
    // The user's default choice, shown until a loaded state flags it.
    void noterDefautEnAttente(qint64 idDeclinaison) { _idDefautEnAttente = idDeclinaison; }

    // Column model and views.
    ModeleColonnesDeclinaisons& modeleColonnes() { return _modeleColonnes; }
    VuesColonnesDeclinaisons* vues() const { return _vues; }
    int versionGrille() const { return _versionGrille; }
    // A new grid (key "datagrid_" + next number): sort, filters and selection are lost; the
    // current cell and the keyboard focus stay.
    void reconstruireGrille();
    // The selection dropped and a new grid.
    void viderSelection();
    // A new grid without filters, and the notice.
    void viderFiltres();

protected:
    void changeEvent(QEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;

private:
    QWidget* _construireBarreTitre();
    void _traduire();
    void _appliquerEtat(const ProduitsState& etat);
    void _surProduitsCharges(const ProduitsCharges& charge);
    void _afficherProduit();
    void _construireGrille();
    void _surGrilleChargee(GrilleDonnees* grille);
    void _mettreAJourSelection();
    void _scrollerVersDeclinaison(qint64 idDeclinaison);
    std::optional<int> _ligneDeDeclinaison(qint64 idDeclinaison) const;
    bool _gererTouches(QKeyEvent* evenement);
    void _fermer();

    Blocs _blocs;
    Produit _produitActuel;
    AttributsModifies _onAttributsModifies;
    RappelsEditionDeclinaisons _rappels;
    bool _estModeApi = false;
    std::unique_ptr<GestionnaireFeedbackSynchronisation> _feedback;
    MarquesCellules* _marques;
    CellulesDeclinaisons* _cellules;
    ModeleColonnesDeclinaisons _modeleColonnes;
    VuesColonnesDeclinaisons* _vues;

    QLabel* _titre = nullptr;
    QLabel* _badge = nullptr;
    QToolButton* _boutonVues = nullptr;
    QMenu* _menuVues = nullptr;
    QToolButton* _boutonOrganiser = nullptr;
    QToolButton* _boutonSynchroniser = nullptr;
    QToolButton* _boutonAjouter = nullptr;
    QToolButton* _boutonSupprimer = nullptr;
    QWidget* _hoteGrille = nullptr;
    QVBoxLayout* _dispositionGrille = nullptr;
    QPointer<GrilleDonnees> _grille;

    int _versionGrille = 0;
    QSet<qint64> _idsAvantAjout;
    bool _ajoutEnAttente = false;
    std::optional<qint64> _idDeclinaisonACibler;
    std::optional<qint64> _idDefautEnAttente;
    bool _selectionMultiple = false;
    bool _fermetureEnCours = false;
    bool _dialogueOuvert = false;
    bool _dialogueRollbackOuvert = false;
    int _idTouches = 0;
};
