#pragma once
// The products page of the home screen: a toolbar, the foldable category pane and the area
// of the products, on the page's own product and category holders and the shared brand,
// supplier, attribute and feature holders. It decides when the products and categories load
// again (first showing, emptied cache, another shop, server or language), follows the shop
// language and shop selectors, reports the load's progress in its steps, and answers the home
// screen's page contract (global search included).
//
//     auto* page = new ProduitsScreen(ProduitsScreen::Blocs{.produits = …, .categories = …, …});
#include "config/enumerations.h"
#include "presentation/blocs/produits_state.h"
#include "presentation/screens/produits/dialog_description_produit.h"
#include "presentation/screens/produits/dialog_prix_speciaux.h"
#include "presentation/screens/contrat_page.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>

class ArbreCategoriesProduits;
class AttributsBloc;
class CachePrixSpeciaux;
class CaracteristiquesBloc;
class CategorieBloc;
class EditionCelluleProduit;
class FournisseursBloc;
class GrilleProduits;
class GestionnaireConfiguration;
class GestionnaireConfigurationMethodes;
class GestionnaireFeedbackSynchronisation;
class GestionnaireServeurs;
class MarquesBloc;
class MarquesCellules;
class ProduitsBloc;
class QComboBox;
class QKeyEvent;
class QLabel;
class QStackedWidget;
class QToolButton;
class ServeurBloc;
class ServiceCategories;
class VoletCategories;
class VuesColonnesProduits;
class WidgetEtatVide;
template <typename T>
class ValeurObservable;

class ProduitsScreen : public QWidget, public ContratPage {
    Q_OBJECT
public:
    struct Blocs {
        std::shared_ptr<ProduitsBloc> produits;
        std::shared_ptr<CategorieBloc> categories;
        std::shared_ptr<MarquesBloc> marques;
        std::shared_ptr<FournisseursBloc> fournisseurs;
        std::shared_ptr<AttributsBloc> attributs;
        std::shared_ptr<CaracteristiquesBloc> caracteristiques;
        std::shared_ptr<ServeurBloc> serveur;
    };

    explicit ProduitsScreen(Blocs blocs, QWidget* parent = nullptr);
    ~ProduitsScreen() override;

    void desactiverPage() override;
    void onPageDevientVisible() override;
    QCoro::Task<> naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut) override;
    QCoro::Task<> naviguerVersCategorie(qint64 idCategorie) override;

    // The edit road marks the cell of a change it sends; a change the holder refuses before
    // the journal takes it loses that mark when the error or warning comes.
    void marquerCleOptimiste(const QString& cle);

    // The product editor on a product of the list; its result becomes the product's changes.
    void ouvrirDialogueModificationProduit(const Produit& produit);

    // The nine visual steps of a product load, translated now.
    static QList<QVariantMap> obtenirEtapesVisuelles();

    const Blocs& blocs() const { return _blocs; }
    MarquesCellules* marquesCellules() const { return _marquesCellules; }
    ArbreCategoriesProduits* arbre() const { return _arbre; }
    VoletCategories* volet() const { return _volet; }
    GestionnaireFeedbackSynchronisation& feedback() const { return *_feedback; }
    CachePrixSpeciaux& cachePrixSpeciaux() const { return *_cachePrixSpeciaux; }
    GrilleProduits* grilleProduits() const { return _grilleProduits; }
    EditionCelluleProduit* edition() const { return _edition; }
    VuesColonnesProduits* vues() const { return _vues; }
    std::optional<qint64> idCategorieSelectionnee() const { return _idCategorieSelectionnee; }
    const QString& modeFiltreCategorie() const { return _modeFiltreCategorie; }
    bool pageActive() const { return _pageActive; }

protected:
    void changeEvent(QEvent* evenement) override;

private:
    QWidget* _construireBarreOutils();
    QWidget* _construireZoneProduits();
    void _traduire();
    void _ecouterBlocs();
    void _ecouterFlux();

    void _appliquerEtatProduits(const ProduitsState& etat);
    // The loaded list into the grid, with the reference lists of its select columns, then
    // the specific-price markers once read.
    // The brand, supplier and tax group choices of the column model, from the page's lists.
    void _poserChoixColonnes();
    // The same, then shown by the grid's columns.
    void _actualiserChoixColonnes();
    void _afficherProduits(const ListeProduits& produits);
    // The grid in place of the loading state; the loading progress ends.
    void _montrerGrille();
    void _actualiserZoneProduits();
    void _actualiserBoutonSupprimer();

    void _verifierServeurSiNecessaire();
    void _recharger(bool forcer);
    void _forcerRechargementComplet();
    void _synchroniserProduits();
    void _chargerProduitsSelonMode();
    void _envoyerChargementSimple();
    void _envoyerChargementCategories(bool forcer = false);
    void _chargerDonneesReferenceSiNecessaire();
    void _onProgressionProduits(int pourcentage, const QString& message);
    void _gererClicCategorie(qint64 idCategorie);
    void _deselectionnerCategorie();
    void _reessayerCategories();
    void _selectionnerProduitParId(qint64 idProduit);
    void _choisirModeFiltre(const QString& mode);
    bool _gererTouches(QKeyEvent* evenement);
    // The row menu of a product (right click, the menu key): the shown active flag, where it
    // opens, the row's combination.
    void _gererClicDroitProduit(const Produit& produit, bool actif, QPoint position,
                                std::optional<DeclinaisonProduit> declinaison);
    void _ouvrirRollback();

    static QCoro::Task<> _chargerSelonMode(QPointer<ProduitsScreen> page);
    static QCoro::Task<> _etapeRecharger(QPointer<ProduitsScreen> page, bool forcer);
    static QCoro::Task<> _etapeSynchroniser(QPointer<ProduitsScreen> page);
    static QCoro::Task<> _lireGroupesTaxes(QPointer<ProduitsScreen> page);
    static QCoro::Task<> _rollback(QPointer<ProduitsScreen> page);

    // The product editor and what the page makes of its result (produits_screen_issues.cpp).
    void _ouvrirDialogueAjoutProduit();
    void _gererAjoutProduit(const QVariantMap& resultat);
    void _modifierBoutiquesProduit(qint64 idProduit, const QList<qint64>& idsBoutiques);
    void _ouvrirDialogueProduit(const std::optional<Produit>& produit);
    static QCoro::Task<> _uploaderImageApresCreationReussie(QPointer<ProduitsScreen> page, Produit produit, QString chemin);
    static QCoro::Task<> _gererModificationProduit(QPointer<ProduitsScreen> page, Produit ouvert, QVariantMap resultat);
    static QCoro::Task<> _prechargerCachePrixSpeciaux(QPointer<ProduitsScreen> page);
    // The progress callback handed with every product load.
    std::function<void(int, const QString&)> _rappelProgression();

    // The row menu, the toolbar's actions menu, the cell dialogs, the deletion, the imports and
    // exports (actions_produits.cpp).
    void _construireMenuActions();
    void _traduireMenuActions();
    void _gererActionMenu(const QString& valeur);
    void _gererChoixLigne(const QString& valeur, const Produit& produit, const std::optional<DeclinaisonProduit>& declinaison);
    void _ouvrirDialogPrixSpeciaux(const Produit& produit, std::optional<DeclinaisonProduit> declinaison);
    // The combinations page pushed over this one, on the row's combination when it has one;
    // `fin` when it is gone.
    void _ouvrirDeclinaisons(const Produit& produit, const std::optional<DeclinaisonProduit>& declinaison,
                             std::function<void()> fin);
    void _ouvrirDialogImages(const Produit& produit);
    void _enregistrerDescriptions(const Produit& produit, bool estDescriptionCourte, const TextesParLangue& textes);
    void _supprimerProduitsSelectionnes();
    void _marquerSuppression(const QList<qint64>& ids, EtatSuppressionLigne etat);
    void _importerProduits();
    void _importerDeclinaisons();
    void _importer(bool declinaisons);
    void _appliquerApresImport();
    static QCoro::Task<> _attendrePrixSpeciaux(QPointer<ProduitsScreen> page, ParametresPrixSpeciaux parametres);
    static QCoro::Task<> _ouvrirDialogDescription(QPointer<ProduitsScreen> page, qint64 idProduit, bool estDescriptionCourte);
    static QCoro::Task<> _ouvrirSite(QPointer<ProduitsScreen> page, std::optional<Produit> produit,
                                     std::optional<DeclinaisonProduit> declinaison);
    static QCoro::Task<> _exporterProduits(QPointer<ProduitsScreen> page);
    static QCoro::Task<> _exporterDeclinaisons(QPointer<ProduitsScreen> page);
    static QCoro::Task<std::optional<QString>> _lireUrlBaseImages(QPointer<ProduitsScreen> page);
    // The mass actions (actions_masse_produits.cpp).
    void _ouvrirDialogActionMasse(TypeActionMasse type);
    static QCoro::Task<> _actionMasse(QPointer<ProduitsScreen> page, TypeActionMasse type);
    static QCoro::Task<> _appliquerActionMasse(QPointer<ProduitsScreen> page, QList<qint64> ids,
                                               QList<QPair<qint64, qint64>> declinaisons, QVariantMap resultat,
                                               CibleActionMasse cible);
    // While a batch deletion runs: the step the shared deletion runs for each product gone
    // (progress and the product's journal entries cleared).
    std::function<QCoro::Task<>(qint64)> _parElementLot;
    bool _trierParIdApresImport = false;
    bool _recreerGrilleApresImport = false;

    Blocs _blocs;
    std::shared_ptr<GestionnaireConfiguration> _configuration;
    std::shared_ptr<GestionnaireConfigurationMethodes> _methodes;
    std::shared_ptr<GestionnaireServeurs> _gererServeurs;
    std::shared_ptr<ServiceCategories> _serviceCategories;
    std::unique_ptr<GestionnaireFeedbackSynchronisation> _feedback;
    std::unique_ptr<CachePrixSpeciaux> _cachePrixSpeciaux;
    MarquesCellules* _marquesCellules = nullptr;
    int _idGestionnaireTouches = -1;

    bool _pageActive = false;
    bool _rechargementCompletEnAttente = false;
    // The load after a rollback wrote values back: its list is only drawn.
    bool _rechargementApresRollback = false;
    bool _dialogueOuvert = false;
    bool _verificationEnCours = false;
    // The last state of the product holder was a load running.
    bool _chargementProduits = false;
    // A loaded list waits for its rows before the grid replaces the loading state.
    bool _attenteLignes = false;
    std::optional<qint64> _idCategorieSelectionnee;
    QString _modeFiltreCategorie = QStringLiteral("actuelle");
    QString _modeAffichage = QStringLiteral("produits");
    QHash<QString, bool> _colonnesVisibles;
    QList<QVariantMap> _marques;
    QList<QVariantMap> _fournisseurs;
    QList<QVariantMap> _groupesTaxes;
    int _nombreSelections = 0;
    std::optional<qint64> _idProduitASelectionner;
    // The products shown: the holder's working list.
    ListeProduits _produits;
    // Keys marked by the edit road whose change has not been answered by the holder yet.
    QSet<QString> _clesOptimistes;
    // What the last reload check saw; shared with a check still running when the page goes.
    std::shared_ptr<ValeurObservable<std::optional<QString>>> _serveurVu;
    std::shared_ptr<ValeurObservable<std::optional<qint64>>> _idLangueVue;
    std::shared_ptr<ValeurObservable<int>> _compteurCacheVu;
    std::shared_ptr<ValeurObservable<int>> _compteurChangementBoutiqueVu;

    QWidget* _titre = nullptr;
    QComboBox* _selecteurFiltre = nullptr;
    QComboBox* _selecteurAffichage = nullptr;
    QToolButton* _boutonVues = nullptr;
    QToolButton* _boutonReorganiser = nullptr;
    QToolButton* _boutonAjouter = nullptr;
    QToolButton* _boutonSynchroniser = nullptr;
    QToolButton* _boutonSupprimer = nullptr;
    QToolButton* _boutonActions = nullptr;
    ArbreCategoriesProduits* _arbre = nullptr;
    VoletCategories* _volet = nullptr;
    QStackedWidget* _pileProduits = nullptr;
    GrilleProduits* _grilleProduits = nullptr;
    EditionCelluleProduit* _edition = nullptr;
    VuesColonnesProduits* _vues = nullptr;
    // The stored default view is applied once, silently, on the first visit.
    bool _vueDefautChargee = false;
    QLabel* _resumeProduits = nullptr;
    QWidget* _hoteErreurProduits = nullptr;
    QPointer<WidgetEtatVide> _erreurProduits;
};
