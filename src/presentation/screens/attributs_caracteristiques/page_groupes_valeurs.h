#pragma once
// The one frame of the attribute and feature pages: a header, then a body that follows the
// holder's states (progress card, error panel, empty panel, or the groups panel above the
// values panel with a divider the user drags). It answers the home screen's page contract,
// checks on showing whether the shop, language, server or cache changed, follows the language,
// shop and change-queue streams, owns the page shortcuts and the rollback dialog. What differs
// between the twins (holder, rows, columns, dialogs, texts) comes from the subclass.
#include "presentation/screens/contrat_page.h"
#include "services/data_management/helper_service.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class DrapeauObservable;
class GestionnaireConfiguration;
class GestionnaireFeedbackSynchronisation;
class GestionnaireServeurs;
class GrilleDonnees;
class MarquesCellules;
class QDialog;
class QKeyEvent;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SeparateurPanneaux;
class WidgetEtatVide;
struct ChangementCellule;
struct EtatDataGrid;
struct ColonneGrille;
enum class Pictogramme : char16_t;
enum class TypeSynchronisation;
enum class TypeEntite;
enum class EtatSuppressionLigne;
template <typename T>
class ValeurObservable;
class LigneGrille;

// A holder state as the frame reads it; the subclass keeps the typed list itself.
struct EtatGroupesValeurs {
    enum class Genre { initial, chargement, chargees, erreur, avertissement, reussie, progressiveGroupe, progressiveValeur };
    Genre genre = Genre::initial;
    QString message;
    std::optional<qint64> idSelectionne;
};

class PageGroupesValeurs : public QWidget, public ContratPage {
    Q_OBJECT
public:
    // The texts (translation keys) and kinds that tell the twins apart.
    struct Parametres {
        QString nomObjet;
        Pictogramme icone;
        QString cleTitre;
        QString cleTitreGroupes;
        QString cleCompteurGroupes;
        QString cleAjouterGroupe;
        QString cleModifierGroupe;
        QString cleSupprimerGroupe;
        QString cleSupprimerGroupes;
        QString cleTitreValeurs;
        QString cleAfficherTout;
        QString cleCompteurValeurs;
        QString cleAjouterValeur;
        QString cleSelectionnerPourAjouter;
        QString cleModifierValeur;
        QString cleSupprimerValeur;
        QString cleSupprimerValeurs;
        QString cleEtatVideTitre;
        QString cleEtatVideDescription;
        QString cleChargement;
        // The progress text while a group's values load.
        QString cleChargementValeurs;
        // The selected group's chip, with "id"; empty: "Groupe #" and the id.
        QString clePuceSelection;
        QString typeCompte;
        TypeSynchronisation type;
        QString cleEtapeValeurs;
        Pictogramme iconeEtapeValeurs;
        // The attribute page loads at its first showing before its reload check does.
        bool chargerAuPremierPassage = false;
        // The feature page counts a shop change it followed as seen.
        bool boutiqueSuivieCommeVue = false;
    };

    ~PageGroupesValeurs() override;

    void desactiverPage() override;
    void onPageDevientVisible() override;
    QCoro::Task<> naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut) override;
    QCoro::Task<> naviguerVersCategorie(qint64 idCategorie) override;

    bool pageActive() const { return _pageActive; }
    double ratioSeparation() const { return _ratio; }
    GrilleDonnees* grilleGroupes() const { return _grilleGroupes; }
    GrilleDonnees* grilleValeurs() const { return _grilleValeurs; }
    GestionnaireFeedbackSynchronisation& feedback() const { return *_feedback; }
    GestionnaireFeedbackSynchronisation& feedbackValeurs() const { return *_feedbackValeurs; }

    // Moves the divider by a vertical drag of `deplacement` pixels.
    void deplacerSeparateur(int deplacement);

Q_SIGNALS:
    // The holder emitted a state and the page applied it.
    void etatBlocApplique();

protected:
    PageGroupesValeurs(Parametres parametres, QWidget* parent);
    // Called last by the subclass's constructor, once its holder is there.
    void _initialiser();
    void changeEvent(QEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

    // What the subclass gives.
    virtual EtatGroupesValeurs _etatCourant() const = 0;
    virtual void _ecouterBloc(std::function<void()> surEtat) = 0;
    virtual void _envoyerChargement(bool forcer, RappelProgression progression) = 0;
    virtual void _envoyerSelection(std::optional<qint64> id) = 0;
    virtual int _nombreGroupes() const = 0;
    virtual int _nombreValeurs() const = 0;
    virtual QList<LigneGrille> _lignesGroupes(qint64 idLangue) const = 0;
    virtual QList<LigneGrille> _lignesValeurs(qint64 idLangue) const = 0;
    virtual QList<ColonneGrille> _colonnesGroupes() = 0;
    virtual QList<ColonneGrille> _colonnesValeurs() = 0;
    virtual QString _champIdGroupe() const = 0;
    virtual QString _champIdValeur() const = 0;
    virtual void _ouvrirDialogueAjoutGroupe() = 0;
    virtual void _ouvrirDialogueAjoutValeur() = 0;
    // What the deletion of the selected rows of a grid says and sends.
    struct TextesSuppression {
        QString cleAucuneSelection;
        QString cleEntite;
        QString champNom;
        TypeEntite type;
    };
    virtual TextesSuppression _textesSuppression(bool groupes) const = 0;
    virtual void _envoyerSuppression(bool groupes, QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                     std::function<void(int, int)> progression) = 0;
    // The groups grid was built: where it reveals a new row.
    virtual void _grilleGroupesChargee(GrilleDonnees*) {}
    virtual void _grilleValeursChargee(GrilleDonnees*) {}
    // A committed cell of a grid.
    virtual void _surChangementCellule(bool groupes, const ChangementCellule& changement) = 0;
    // The editor of a row, from its menu's "modifier".
    virtual void _ouvrirEdition(bool groupes, qint64 id) = 0;
    // Every group (or every value of every group) to a file, whatever the selection.
    virtual void _exporter(bool groupes) = 0;
    // A newly loaded list: forget what the cells showed before it.
    virtual void _listeRechargee() {}
    // An add is under way: its loaded state, not its success, rebuilds the grids.
    virtual bool _ajoutEnCours() const = 0;

    // For the subclass's flows.
    qint64 _idLangue() const;
    std::optional<qint64> _idSelectionne() const;
    void _definirDialogueOuvert(bool ouvert) { _dialogueOuvert = ouvert; }
    // Opens a dialog over the page; the page's shortcuts rest until it closes.
    void _ouvrirDialogue(QDialog* dialogue);
    // The language selected in the session (names and texts are written for it).
    std::optional<qint64> _idLangueSelectionnee() const;
    void _reinitialiserGrilleGroupes();
    void _reinitialiserGrilleValeurs();
    void _reconstruireGrilles(bool groupes, bool valeurs);
    // A new list: a grid holding the same rows in the same order takes the new values in place
    // (its sort, filters, scroll and current row stay); any other is built again.
    void _actualiserGrilles();
    void _chargerValeursGroupe(std::optional<qint64> id);
    void _afficherMenuColonne(bool groupes, const QString& champ, const QPoint& position);
    // The selected rows of a grid marked, confirmed, then deleted (several as a cancellable batch).
    void _supprimerSelection(bool groupes);
    MarquesCellules* _marques() const { return _marquesCellules; }
    GestionnaireConfiguration& _configurationSession() const { return *_configuration; }
    std::shared_ptr<QHash<QString, bool>> _visibiliteGroupes = std::make_shared<QHash<QString, bool>>();
    std::shared_ptr<QStringList> _ordreGroupes = std::make_shared<QStringList>();
    std::shared_ptr<QHash<QString, bool>> _visibiliteValeurs = std::make_shared<QHash<QString, bool>>();
    std::shared_ptr<QStringList> _ordreValeurs = std::make_shared<QStringList>();
    // The default column orders the reorganisation dialog's reset brings back.
    QStringList _ordreGroupesDefaut;
    QStringList _ordreValeursDefaut;
    virtual QString _nomColonne(bool groupes, const QString& champ) const = 0;

private:
    QWidget* _construireEntete();
    QWidget* _construirePanneau(bool groupes);
    void _traduire();
    void _appliquerEtat();
    void _afficherCorps();
    void _actualiserBandeaux();
    void _ecouterFlux();
    void _verifierServeurSiNecessaire();
    void _recharger(bool forcer);
    RappelProgression _rappelProgression();
    QList<QVariantMap> _etapesVisuelles() const;
    bool _gererTouches(QKeyEvent* evenement);
    void _effacerSelections();
    void _viderFiltres(bool groupes);
    void _reorganiser(bool groupes);
    void _appliquerRatio();
    void _suivreSelection(bool groupes, GrilleDonnees* grille);
    // Where the keyboard is in a grid about to be rebuilt: the current row's id, its shown row
    // and its column's field. None when the keyboard is elsewhere.
    struct PlaceClavier {
        qint64 id = 0;
        int ligne = -1;
        QString champ;
    };
    static std::optional<PlaceClavier> _placeClavier(GrilleDonnees* grille, const QString& champId);
    // The keyboard back in the rebuilt grid: on the same row, else on the row that took its
    // place (the row was deleted).
    static void _rendrePlaceClavier(GrilleDonnees* grille, const QString& champId, const PlaceClavier& place);
    void _afficherMenuLigne(bool groupes, qint64 id, const QPoint& position);
    void _synchroniser();
    static QCoro::Task<> _supprimer(QPointer<PageGroupesValeurs> page, bool groupes);
    static QCoro::Task<bool> _confirmerLot(QPointer<PageGroupesValeurs> page, bool groupes, QList<qint64> ids,
                                           std::shared_ptr<DrapeauObservable> annulation,
                                           std::function<QCoro::Task<>(qint64)> parElement);
    static QCoro::Task<> _rollback(QPointer<PageGroupesValeurs> page);
    static QCoro::Task<> _reorganiserColonnes(QPointer<PageGroupesValeurs> page, bool groupes);

    Parametres _p;
    std::shared_ptr<GestionnaireConfiguration> _configuration;
    std::shared_ptr<GestionnaireServeurs> _gererServeurs;
    std::unique_ptr<GestionnaireFeedbackSynchronisation> _feedback;
    std::unique_ptr<GestionnaireFeedbackSynchronisation> _feedbackValeurs;
    MarquesCellules* _marquesCellules = nullptr;
    int _idGestionnaireTouches = -1;
    std::shared_ptr<ValeurObservable<std::optional<QString>>> _serveurVu;
    std::shared_ptr<ValeurObservable<std::optional<qint64>>> _idLangueVue;
    std::shared_ptr<ValeurObservable<int>> _compteurCacheVu;
    std::shared_ptr<ValeurObservable<int>> _compteurBoutiqueVu;

    bool _pageActive = false;
    bool _premierPassage = false;
    bool _verificationEnCours = false;
    bool _dialogueOuvert = false;
    int _generationGroupes = 0;
    int _generationValeurs = 0;
    int _selectionGroupes = 0;
    int _selectionValeurs = 0;
    double _ratio = 0.5;
    QHash<qint64, EtatSuppressionLigne> _marquesGroupes;
    QHash<qint64, EtatSuppressionLigne> _marquesValeurs;
    // The sorts kept across a forced synchronisation, applied once to the next grids.
    std::unique_ptr<EtatDataGrid> _triGroupesSauve;
    std::unique_ptr<EtatDataGrid> _triValeursSauve;

    QLabel* _titre = nullptr;
    QToolButton* _boutonSynchroniser = nullptr;
    QStackedWidget* _corps = nullptr;
    QWidget* _hoteErreur = nullptr;
    QPointer<WidgetEtatVide> _panneauErreur;
    WidgetEtatVide* _panneauVide = nullptr;
    QWidget* _panneaux = nullptr;
    QVBoxLayout* _disposition = nullptr;
    QWidget* _panneauGroupes = nullptr;
    QWidget* _panneauValeurs = nullptr;
    SeparateurPanneaux* _separateur = nullptr;
    QVBoxLayout* _hoteGrilleGroupes = nullptr;
    QVBoxLayout* _hoteGrilleValeurs = nullptr;
    QPointer<GrilleDonnees> _grilleGroupes;
    QPointer<GrilleDonnees> _grilleValeurs;
    struct Bandeau {
        QLabel* titre = nullptr;
        QLabel* compteur = nullptr;
        QLabel* puceGroupe = nullptr;
        QToolButton* effacerGroupe = nullptr;
        QToolButton* reorganiser = nullptr;
        QToolButton* ajouter = nullptr;
        QToolButton* supprimer = nullptr;
        QToolButton* menu = nullptr;
    };
    Bandeau _bandeauGroupes;
    Bandeau _bandeauValeurs;
};
