#pragma once
// What the brand page and the supplier page share: the header (title, columns, add,
// synchronise, delete, menu, shop language and shop), the information bar with the count, and
// a body that follows the holder's state (the progress card, the error panel, the empty panel
// or the grid); the reload check and the reload, the shop, language and change-queue
// listeners, the keys, the grid (columns, rows, cell marks, pending names, the two-click
// switch, the shops cell, row colours of deletion marks) and the field changes sent from it.
// MarquesScreen and FournisseursScreen give what differs: their holder, list and texts, the
// logo cell and the country column.
#include "config/enumerations.h"
#include "presentation/screens/contrat_page.h"
#include "presentation/screens/marques_fournisseurs/colonnes_marques_fournisseurs.h"
#include "presentation/screens/marques_fournisseurs/etat_catalogue.h"

#include <QColor>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class CelluleArmee;
class DrapeauObservable;
class GestionnaireConfiguration;
class GestionnaireFeedbackSynchronisation;
class GestionnaireServeurs;
class GrilleDonnees;
class MarquesCellules;
class QKeyEvent;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QDialog;
class ServiceNavigationWeb;
class WidgetEtatVide;
struct ContratDialogImport;
struct EntreeMenu;
struct Serveur;
enum class Pictogramme : char16_t;
struct ChangementCellule;
struct ColonneGrille;
struct EtatDataGrid;
struct OptionsColonne;
template <typename T>
class ValeurObservable;

class PageMarquesFournisseurs : public QWidget, public ContratPage {
    Q_OBJECT
public:
    // The texts and kinds that differ between the two pages.
    struct Genre {
        GenreCatalogue catalogue;
        TypeEntite typeEntite;
        TypeSynchronisation typeSynchronisation;
        // The method deciding whether a removed shop stays shown.
        TypeOperation operationModifier;
        Pictogramme pictogramme;
        QString cleTitre;
        QString cleAjouter;
        QString cleSupprimer;
        QString cleSupprimerMultiple;
        QString cleOuvrirSite;
        // The row menu's open and edit entries: their values and labels.
        QString valeurOuvrir;
        QString cleMenuOuvrir;
        QString valeurModifier;
        QString cleMenuModifier;
        // The import's kind and its label key.
        TypeEntiteImport typeImport;
        QString cleLibelleImport;
        // The shop's list page not opened: an error snackbar rather than a warning.
        bool erreurSiListeNonOuverte = false;
        QString cleCompteur;
        QString cleAucun;
        // "commun.entites.marque": the deletion's entity texts.
        QString cleEntite;
        QString cleEtatVide;
        QString cleChargement;
        // "type" of the end-of-add and end-of-load messages.
        QString typeAjoute;
        QString typeCharges;
        QString source;
        // Percentage, message key, pictogram of each visual step.
        QList<std::tuple<int, const char*, Pictogramme>> etapes;
    };

    ~PageMarquesFournisseurs() override;

    void desactiverPage() override;
    void onPageDevientVisible() override;
    QCoro::Task<> naviguerVersProduit(qint64, std::optional<qint64>) override { co_return; }
    QCoro::Task<> naviguerVersCategorie(qint64) override { co_return; }

    // The visual steps of a load, translated now.
    QList<QVariantMap> etapesVisuelles() const;

    bool pageActive() const { return _pageActive; }
    bool dialogueOuvert() const { return _dialogueOuvert; }
    GrilleDonnees* grille() const { return _grille.data(); }
    int generationGrille() const { return _generation; }
    int nombreSelections() const { return _nombreSelections; }
    MarquesCellules* marquesCellules() const { return _marques; }
    GestionnaireFeedbackSynchronisation& feedback() const { return *_feedback; }
    const std::optional<QString>& cleInterrupteurArme() const;
    QToolButton* boutonSupprimer() const { return _boutonSupprimer; }
    QLabel* compteur() const { return _compteur; }
    QWidget* corpsActuel() const;

Q_SIGNALS:
    // The holder ended a deletion (done, cancelled or failed).
    void suppressionTerminee();

protected:
    PageMarquesFournisseurs(Genre genre, QWidget* parent);

    // --- What each kind gives ---
    virtual void _envoyerChargement(bool forcer, std::function<void(int, const QString&)> progression) = 0;
    virtual void _envoyerModification(qint64 id, QString champ, std::optional<QVariant> ancienne, QVariant valeur,
                                      std::optional<qint64> idLangue) = 0;
    virtual void _envoyerSuppression(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                     std::function<void(int, int)> progression) = 0;
    virtual QList<LigneGrille> _lignes(qint64 idLangue) const = 0;
    virtual bool _contient(qint64 id) const = 0;
    virtual QList<qint64> _boutiquesDe(qint64 id) const = 0;
    // The shown entity's shops, until the next loaded list.
    virtual void _remplacerBoutiques(qint64 id, QList<qint64> ids) = 0;
    // The holder's current state, as the page reads it.
    virtual EtatCatalogue _etatCourant() const = 0;
    // A column of the kind's own (the logo, the country); false for the shared drawings.
    virtual bool _habillerColonne(const DefinitionColonneCatalogue&, OptionsColonne&) { return false; }
    // A field change from a cell, before it is sent: its old and new values as the holder takes them.
    virtual void _preparerModification(qint64, const QString&, QVariant&, QVariant&) const {}
    virtual void _ouvrirDialogueAjout() {}
    virtual void _ouvrirDialogueModification(qint64) {}
    // Row menu entries of the kind's own, between the edit entry and the delete one, and their action.
    virtual QList<EntreeMenu> _entreesMenuLigne(qint64 id) const;
    virtual void _gererActionLigneSupplementaire(const QString&, qint64) {}
    // The importer of one row and the existence check of the kind.
    virtual ContratDialogImport _contratImport() const = 0;
    virtual void _exporter() = 0;
    // The shop's page of one shown entity, or of the whole list without an id; none for an entity no
    // longer shown.
    virtual std::optional<QString> _urlSite(const ServiceNavigationWeb& web, const Serveur& serveur,
                                            std::optional<qint64> id) const = 0;
    virtual void _ouvrirRollback();
    // After an add succeeded: the success snackbar (the brand page may upload a logo instead).
    virtual void _apresAjout(const EtatCatalogue& etat);
    // A loaded list arrived, before the page shows it.
    virtual void _avantListeChargee() {}

    // The end of the kind's constructor: texts, and the body for the holder's current state.
    void _initialiser();
    // Before the kind's own members go: the grid reads them while it is torn down.
    void _detruireGrille();
    // Every state of the holder, its list already taken by the kind.
    void _appliquerEtat(const EtatCatalogue& etat);
    // A fresh grid: generation + 1, the controller dropped.
    void _mettreAJourColonnes();
    // Marks the cell pending, checks the server, and sends the change (with the selected
    // language for a per-language field).
    void _modifierParChamp(qint64 id, QString champ, QVariant ancienne, QVariant valeur);
    void _modifierBoutiques(qint64 id, QList<qint64> ids);
    QString _cleCellule(qint64 id, const QString& champ) const;
    qint64 _idLangueAffichee() const;
    void _redessinerGrille();
    // Shows an editor over the page with the dialog-open flag set until it closes.
    void _afficherDialogue(QDialog* dialogue);
    // What an editor's result changes in the fields both kinds have: the name (shown at once as
    // pending), the active flag, the shops (compared sorted). Each change is one field change.
    void _envoyerChangementsResultat(qint64 id, const QVariantMap& resultat, const QString& nom, bool actif,
                                     const QList<qint64>& boutiques);
    // The per-language texts of the result ("traductions"): for each language, every field whose
    // text differs from the entity's record (all of them when it has none). `champs` pairs the
    // result's keys with the field names; `record` gives the entity's texts by field name.
    void _envoyerTraductionsResultat(qint64 id, const QVariantMap& resultat, const QList<std::pair<QString, QString>>& champs,
                                     const std::function<std::optional<QHash<QString, QString>>(qint64)>& record);
    // The row's id cell as an integer, 0 when it has none.
    static qint64 idDeLigne(const LigneGrille& ligne);

    void changeEvent(QEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;

    const Genre _genre;
    std::shared_ptr<GestionnaireServeurs> _gererServeurs;
    std::shared_ptr<GestionnaireConfiguration> _configuration;
    std::unique_ptr<GestionnaireFeedbackSynchronisation> _feedback;
    std::shared_ptr<ServiceNavigationWeb> _serviceNavigationWeb;
    bool _dialogueOuvert = false;
    std::optional<qint64> _idARevele;
    bool _trierParId = false;
    std::unique_ptr<EtatDataGrid> _etatGrilleSauvegarde;

private:
    QWidget* _construireEntete();
    QWidget* _construireBarreInformation();
    void _traduire();
    void _ecouterFlux();
    void _verifierEtRecharger();
    void _recharger(bool forcer);
    std::function<void(int, const QString&)> _rappelProgression();
    void _reinitialiserStateManager();
    void _mettreAJourNombreSelections();
    void _actualiserBoutonSupprimer();
    void _actualiserCompteur();
    void _afficherCorps();
    // The shown rows take the values of the page's list, cell by cell; a list of other entities
    // rebuilds the grid.
    void _actualiserLignes();
    void _construireDataGrid();
    QList<ColonneGrille> _construireColonnes();
    OptionsColonne _optionsColonne(const DefinitionColonneCatalogue& d);
    void _surGrilleChargee(GrilleDonnees* grille);
    void _revelerId(qint64 id);
    void _surCelluleModifiee(const ChangementCellule& changement);
    void _basculerActif(const LigneGrille& ligne);
    std::optional<QColor> _couleurLigne(const LigneGrille& ligne) const;
    void _effacerSelection();
    bool _gererTouches(QKeyEvent* evenement);
    void _viderFiltres();
    void _reessayer();
    void _gererActionMenu(const QString& valeur);
    void _synchroniser();
    void _afficherMenuContextuelColonne(const QString& champ, QPoint position);
    void _afficherDialogueReorganisation();
    void _supprimerSelection();
    void _gererClicDroit(qint64 id, bool ouvrable, QPoint position);
    void _gererActionLigne(const QString& valeur, qint64 id);
    void _ouvrirSite(std::optional<qint64> id);
    void _importer();
    static QCoro::Task<> _ouvrirSurSite(QPointer<PageMarquesFournisseurs> page, std::optional<qint64> id);
    static QCoro::Task<> _lancerImport(QPointer<PageMarquesFournisseurs> page);
    static QCoro::Task<> _attendreDialogue(QPointer<PageMarquesFournisseurs> page, QPointer<QDialog> dialogue);
    static QCoro::Task<> _lancerSynchronisation(QPointer<PageMarquesFournisseurs> page);
    static QCoro::Task<> _reorganiser(QPointer<PageMarquesFournisseurs> page);
    static QCoro::Task<> _supprimer(QPointer<PageMarquesFournisseurs> page);
    static QCoro::Task<> _lancerRecharge(QPointer<PageMarquesFournisseurs> page, bool forcer);
    // Sends the waiting field changes one after the other, in the order they were made.
    static QCoro::Task<> _viderEnvois(QPointer<PageMarquesFournisseurs> page);
    static QCoro::Task<> _rollback(QPointer<PageMarquesFournisseurs> page);

    MarquesCellules* _marques = nullptr;
    std::shared_ptr<CelluleArmee> _celluleArmee;
    int _idGestionnaireTouches = -1;
    bool _pageActive = false;
    bool _verificationEnCours = false;
    std::shared_ptr<ValeurObservable<std::optional<QString>>> _serveurVu;
    std::shared_ptr<ValeurObservable<std::optional<qint64>>> _idLangueVue;
    std::shared_ptr<ValeurObservable<int>> _compteurCacheVu;
    std::shared_ptr<ValeurObservable<int>> _compteurChangementBoutiqueVu;
    // Names set by the edit dialog, by cell key, until the next loaded list.
    QHash<QString, QString> _nomsEnAttente;
    // Switches toggled in the grid, by cell key, until the next loaded list.
    QHash<QString, bool> _actifsModifies;
    QHash<qint64, EtatSuppressionLigne> _marquesSuppression;
    std::shared_ptr<QHash<QString, bool>> _colonnesVisibles;
    QHash<QString, int> _largeursColonnes;
    std::shared_ptr<QStringList> _ordreColonnes;
    struct EnvoiChamp {
        qint64 id;
        QString champ;
        QVariant ancienne;
        QVariant valeur;
    };
    QList<EnvoiChamp> _envois;
    // While a deletion batch runs: what each deleted entity goes through.
    std::function<QCoro::Task<>(qint64)> _parElementLot;
    bool _suppressionReussie = false;
    bool _envoiEnCours = false;
    // Keys marked by a cell edit that the holder may refuse before the journal takes it.
    QSet<QString> _clesOptimistes;
    // Kept across a rebuild: the current row's id, its column, whether the grid had the focus.
    std::optional<qint64> _idCourantARestaurer;
    int _colonneCouranteARestaurer = 0;
    bool _focusARestaurer = false;
    int _generation = 0;
    int _nombreSelections = 0;
    EtatCatalogue::Genre _genreCorps = EtatCatalogue::Genre::initial;

    QLabel* _titre = nullptr;
    QToolButton* _boutonReorganiser = nullptr;
    QToolButton* _boutonAjouter = nullptr;
    QToolButton* _boutonSynchroniser = nullptr;
    QToolButton* _boutonSupprimer = nullptr;
    QToolButton* _boutonMenu = nullptr;
    QLabel* _compteur = nullptr;
    QLabel* _aideEdition = nullptr;
    QLabel* _aideSelection = nullptr;
    QStackedWidget* _corps = nullptr;
    QWidget* _hoteChargement = nullptr;
    QWidget* _hoteErreur = nullptr;
    QPointer<WidgetEtatVide> _erreur;
    WidgetEtatVide* _vide = nullptr;
    QWidget* _hoteGrille = nullptr;
    QVBoxLayout* _dispositionGrille = nullptr;
    QPointer<GrilleDonnees> _grille;
};
