#pragma once
// The categories page of the home screen: a header with the page's actions and its menu, the
// column headings, and a body that follows the page's own category holder (spinner, progress
// card, error panel, empty panel, or the tree of every category). It decides when the list
// loads again (first showing, emptied cache, another shop, server or language), moves
// categories by drag and drop through the category service, imports and exports categories,
// marks the cells whose change waits in the change queue, and answers the page contract.
//
//     auto* page = new CategoriesScreen(obtenirInstance<CategorieBloc>());
#include "config/enumerations.h"
#include "entites/categorie.h"
#include "presentation/blocs/categorie_state.h"
#include "presentation/screens/contrat_page.h"

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>

class CategorieBloc;
class GestionnaireConfiguration;
class GestionnaireConfigurationMethodes;
class GestionnaireFeedbackSynchronisation;
class GestionnaireServeurs;
class MarquesCellules;
class ModeleArbreCategories;
class QKeyEvent;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class ServiceCategories;
class VueArbreCategories;
enum class OptionDeplacement;
enum class ZoneNoeud;
struct ParametresDialogAjoutCategorie;
template <typename T>
class ValeurObservable;

class CategoriesScreen : public QWidget, public ContratPage {
    Q_OBJECT
public:
    explicit CategoriesScreen(std::shared_ptr<CategorieBloc> bloc, QWidget* parent = nullptr);
    ~CategoriesScreen() override;

    void desactiverPage() override;
    void onPageDevientVisible() override;
    QCoro::Task<> naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut) override;
    QCoro::Task<> naviguerVersCategorie(qint64 idCategorie) override;

    // The five visual steps of a category load, translated now.
    static QList<QVariantMap> obtenirEtapesVisuelles();

    CategorieBloc& bloc() const { return *_bloc; }
    GestionnaireFeedbackSynchronisation& feedback() const { return *_feedback; }
    MarquesCellules* marquesCellules() const { return _marques; }
    VueArbreCategories* vue() const { return _vue; }
    ModeleArbreCategories* modele() const { return _modele; }
    // The tree view is ready: expand and collapse act on it.
    bool arbrePret() const { return _arbrePret; }
    int generationArbre() const { return _generationArbre; }
    const QSet<qint64>& idsEtendusSauvegardes() const { return _idsEtendusSauvegardes; }
    bool pageActive() const { return _pageActive; }
    bool dialogueOuvert() const { return _dialogueOuvert; }
    // The language the tree shows (1 until one is seen).
    qint64 idLangueAffichee() const;

    // The identity of the tree: the generation, then every category's id, parent and position.
    static QString cleArbre(int generation, const QList<Categorie>& categories);
    // Whether `categorie` lies under `ancetre` in the loaded list (false when none is loaded);
    // each id of the walk is met once.
    bool _estDescendantDe(const Categorie& categorie, const Categorie& ancetre) const;
    // The category's descendants in `categories`, depth first (a parent before its subtree),
    // children in list order; each id once.
    static QList<Categorie> _obtenirDescendants(const Categorie& categorie, const QList<Categorie>& categories);

protected:
    void changeEvent(QEvent* evenement) override;

private:
    QWidget* _construireEnTete();
    QWidget* _construireTitresColonnes();
    void _traduire();
    void _actualiserBoutonRacine();

    // --- State ---
    void _appliquerEtat(const CategorieState& etat);
    void _ecouterEtatPage(const CategorieState& etat);
    void _afficherCorpsCharge(const QList<Categorie>& categories);
    void _afficherEtatVide();
    void _afficherErreur(const QString& message);
    void _afficherArbre(const QList<Categorie>& categories);
    void _quandArbrePret(int generation);
    void _sauvegarderEtatExpansion();
    void _restaurerExpansion(const QSet<qint64>& ids);
    void _developperTout();
    void _reduireTout();

    // --- Loads ---
    void _verifierServeurSiNecessaire();
    void _chargerAvecFeedback(bool forcer);
    void _synchroniserCategories();
    void _forcerRechargementComplet();
    void _envoyerChargement(bool forcer);
    void _onProgression(int pourcentage, const QString& message);
    void _ecouterFlux();

    // --- Header and menu ---
    void _gererMenu(const QString& valeur);
    void _informerSuppression();
    void _exporterCategories();
    void _importerCategories();
    bool _gererTouches(QKeyEvent* evenement);
    void _ouvrirDialogueRollback();
    static QCoro::Task<> _exporter(QPointer<CategoriesScreen> page);
    static QCoro::Task<> _importer(QPointer<CategoriesScreen> page);
    static QCoro::Task<> _rollback(QPointer<CategoriesScreen> page);

    // --- Actions on categories (categories_screen_actions.cpp) ---
    void _ouvrirDialogueAjoutCategorie();
    void _ouvrirDialogueAjoutCategorieRacine();
    void _ouvrirDialogueAjoutSousCategorie(const Categorie& parent);
    void _gererAjoutCategorie(const QVariantMap& resultat);
    // The editor opened over the page, the dialog-open flag set until it closes.
    static QCoro::Task<> _ouvrirEditeur(QPointer<CategoriesScreen> page, ParametresDialogAjoutCategorie parametres,
                                        bool edition);
    void _afficherMenuContextuel(qint64 idCategorie, QPoint position);
    void _gererActionContextuelle(const QString& valeur, const Categorie& categorie);
    void _gererClicZone(qint64 idCategorie, ZoneNoeud zone);
    void _ouvrirDialogueModificationCategorie(const Categorie& categorie,
                                              std::optional<ChampCategorie> champInitial = std::nullopt);
    // Fails with "erreurs.categorie_introuvable" for a category no longer loaded.
    void _gererModificationCategorie(const QVariantMap& resultat);
    static QCoro::Task<> _deplacerPuisModifier(QPointer<CategoriesScreen> page, Categorie ancienne, qint64 idNouveauParent,
                                               Categorie modifiee, std::optional<QString> cheminImage, bool imageModifiee);
    void _marquerCellulesOptimistes(const QStringList& cles);
    void _confirmerSuppressionCategorie(const Categorie& categorie);
    static QCoro::Task<> _demanderSuppression(QPointer<CategoriesScreen> page, Categorie categorie);
    void _supprimerCategorie(qint64 idCategorie);
    void _ouvrirCategorieSurSite(std::optional<qint64> idCategorie);
    static QCoro::Task<> _ouvrirSurSite(QPointer<CategoriesScreen> page, std::optional<qint64> idCategorie);
    void _ouvrirDialogueEditionDescription(const Categorie& categorie);

    // --- Moves (categories_screen_deplacements.cpp) ---
    bool _accepterDepot(qint64 idGlissee, qint64 idCible) const;
    void _gererDepot(qint64 idGlissee, qint64 idCible);
    std::optional<Categorie> _categorieChargee(qint64 id) const;
    static QCoro::Task<> _confirmerDeplacementCategorie(QPointer<CategoriesScreen> page, Categorie glissee, Categorie cible);
    static QCoro::Task<> _deplacerCategorieDans(QPointer<CategoriesScreen> page, Categorie categorie, qint64 idNouveauParent);
    static QCoro::Task<> _placerCategorieAvant(QPointer<CategoriesScreen> page, Categorie glissee, Categorie cible);
    static QCoro::Task<> _placerCategorieApres(QPointer<CategoriesScreen> page, Categorie glissee, Categorie cible);
    // The move through the database, else through journalled changes that shift `freres`.
    static QCoro::Task<> _deplacer(QPointer<CategoriesScreen> page, Categorie categorie, qint64 idNouveauParent,
                                   qint64 position, QList<Categorie> freres);

    std::shared_ptr<CategorieBloc> _bloc;
    std::shared_ptr<GestionnaireServeurs> _gererServeurs;
    std::shared_ptr<GestionnaireConfiguration> _configuration;
    std::shared_ptr<GestionnaireConfigurationMethodes> _methodes;
    std::shared_ptr<ServiceCategories> _serviceCategories;
    std::unique_ptr<GestionnaireFeedbackSynchronisation> _feedback;
    MarquesCellules* _marques = nullptr;
    int _idGestionnaireTouches = -1;

    bool _pageActive = false;
    bool _dialogueOuvert = false;
    bool _verificationEnCours = false;
    bool _rechargementDu = false;
    // What the last reload check saw; shared with a check still running when the page goes.
    std::shared_ptr<ValeurObservable<std::optional<QString>>> _serveurVu;
    std::shared_ptr<ValeurObservable<std::optional<qint64>>> _idLangueVue;
    std::shared_ptr<ValeurObservable<int>> _compteurCacheVu;
    std::shared_ptr<ValeurObservable<int>> _compteurChangementBoutiqueVu;
    // Descriptions edited in place and not confirmed yet: category id → language id → text.
    QHash<qint64, QHash<qint64, QString>> _descriptionsRemplacees;
    // Keys the page marked pending itself, until the queue or the holder reports them.
    QSet<QString> _clesOptimistes;

    int _generationArbre = 0;
    QString _cleArbre;
    bool _arbrePret = false;
    QSet<qint64> _idsEtendusSauvegardes;
    // The loaded list the tree shows.
    QList<Categorie> _categoriesAffichees;

    QLabel* _titre = nullptr;
    QLabel* _iconeTitre = nullptr;
    QToolButton* _boutonRacine = nullptr;
    QToolButton* _boutonAjouter = nullptr;
    QToolButton* _boutonSynchroniser = nullptr;
    QToolButton* _boutonSupprimer = nullptr;
    QToolButton* _boutonMenu = nullptr;
    QMenu* _menu = nullptr;
    QWidget* _titresColonnes = nullptr;
    QStackedWidget* _corps = nullptr;
    QWidget* _chargement = nullptr;
    QWidget* _progression = nullptr;
    QWidget* _hoteErreur = nullptr;
    QWidget* _hoteVide = nullptr;
    QLabel* _etatInconnu = nullptr;
    VueArbreCategories* _vue = nullptr;
    // The model the view shows, a child of the page.
    ModeleArbreCategories* _modele = nullptr;
};
