#pragma once
// The import of catalogue data from a file, in three steps: the file and the mapping of its
// columns, the preview of the rows, and their import one after the other through the caller's
// callback, which alone writes to the shop. The caller gives the kind of entity, its translated
// name and three callbacks; it ignores the result and does its reload in `onTermine`, called at
// the end of every run while the dialog stays open.
//
//     ContratDialogImport contrat{.typeEntite = TypeEntiteImport::marques,
//                                 .libelleEntite = traduire("commun.marques"),
//                                 .onImporterLigne = …, .verifierExistence = …, .onTermine = …};
//     co_await DialogImport::afficher(this, contrat);
#include "config/enumerations.h"
#include "entites/langue.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"
#include "presentation/widgets/dialogs/ligne_import.h"
#include "services/utils/helper_import_mapping.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AnimationStatutImport;
class GestionnaireConfigurationMethodes;
class GrilleDonnees;
class IndicateurEtapesImport;
class IndicateurRotatif;
class ModeleMappingImport;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SelecteurBoutiquePopup;
class ZoneDepotImport;
struct ResultatImportLigne;

// What the caller hands the dialog, fixed for its life; every member is required.
struct ContratDialogImport {
    TypeEntiteImport typeEntite = TypeEntiteImport::produits;
    QString libelleEntite;
    // Imports one row; awaited once per row, never two at a time.
    std::function<QCoro::Task<ResultatImportLigne>(DonneesImportLigne, bool estMiseAJour)> onImporterLigne;
    // True when an entity of this kind with this id exists; awaited while the preview is prepared.
    std::function<QCoro::Task<bool>(qint64)> verifierExistence;
    std::function<void()> onTermine;
};

class DialogImport : public DialogFermetureUnique {
    Q_OBJECT
public:
    explicit DialogImport(ContratDialogImport contrat, QWidget* parent = nullptr);
    ~DialogImport() override;

    // Opens the dialog over `parent` (open(), never exec()) and answers once it is closed: true
    // through "commun.terminer", false otherwise.
    static QCoro::Task<bool> afficher(QWidget* parent, ContratDialogImport contrat);

    // A run cannot be closed (its buttons ask it to stop).
    void done(int resultat) override;

    int etape() const { return _etape; }
    const QList<LigneImport>& lignes() const { return _lignes; }
    const MappingColonnes& mapping() const { return _mapping; }
    ModeImportLangue modeLangue() const { return _modeLangue; }
    // The shop's languages, once read (read in the background after opening).
    const QList<Langue>& langues() const { return _langues; }
    const QList<int>& boutiquesIds() const { return _boutiquesIds; }
    bool importEnCours() const { return _importEnCours; }

    // Object names, for the keyboard and the tests.
    static constexpr const char* nomBoutonPrincipal = "boutonPrincipalImport";
    static constexpr const char* nomBoutonAnnuler = "boutonAnnulerImport";
    static constexpr const char* nomBoutonPrecedent = "boutonPrecedentImport";
    static constexpr const char* nomBoutonFermer = "boutonFermerImport";
    static constexpr const char* nomZoneDepot = "zoneDepotImport";
    static constexpr const char* nomBoutonSelectionner = "boutonSelectionnerFichier";
    static constexpr const char* nomBoutonExemple = "boutonTelechargerExemple";
    static constexpr const char* nomBoutonChanger = "boutonChangerFichier";
    static constexpr const char* nomInfoFichier = "infoFichierImport";
    static constexpr const char* nomModeLangue = "modeLangueImport";
    static constexpr const char* nomErreurMapping = "erreurMappingImport";
    static constexpr const char* nomTableauMapping = "tableauMappingImport";
    static constexpr const char* nomChoixMapping = "choixMapping";      // the field's list, while open
    static constexpr const char* nomLigneApercu = "ligneApercuMapping";
    static constexpr const char* nomLignePrecedente = "lignePrecedenteMapping";
    static constexpr const char* nomLigneSuivante = "ligneSuivanteMapping";
    static constexpr const char* nomIgnorerErreurs = "ignorerErreursImport";
    static constexpr const char* nomInfoApercu = "infoApercuImport";
    static constexpr const char* nomTableauApercu = "tableauApercuImport";
    static constexpr const char* nomAucunMapping = "aucunMappingImport";
    static constexpr const char* nomTableauImport = "tableauImport";
    static constexpr const char* nomProgression = "progressionImport";
    static constexpr const char* nomPourcentage = "pourcentageImport";
    static constexpr const char* nomBarre = "barreImport";
    static constexpr const char* nomResume = "resumeImport";
    static constexpr const char* nomSelecteurBoutiques = "selecteurBoutiquesImport";

protected:
    void changeEvent(QEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    // Start-up and the shop rule.
    QCoro::Task<> _chargerLangues();
    MethodeOperation _determinerMethode() const;
    bool _doitForcerToutesBoutiques() const;
    void _surBoutiquesChangees(QList<int> ids);

    // Loading a file.
    QCoro::Task<> _selectionnerFichier();
    QCoro::Task<> _traiterFichierGlisse(QString chemin);
    void _appliquerResultatParsing(ResultatParsingImport resultat);
    static bool _detecterColonnesMultilingues(const QStringList& colonnes);
    void _changerModeLangue(ModeImportLangue mode);
    void _choisirLabel(const QString& colonne, std::optional<QString> label);
    void _deplacerApercu(int pas);
    QCoro::Task<> _telechargerFichierExemple();
    QCoro::Task<> _passerAuPreview();

    // Preview and run.
    QCoro::Task<> _preparerLignesImport();
    void _passerALImport();
    QCoro::Task<> _demarrerImport();
    void _annulerImport();
    void _appliquerResultat(int rangee, const ResultatImportLigne& resultat);
    void _terminerLigne(int rangee);

    // The frame.
    void _construireEnTete(QVBoxLayout* colonne);
    void _construireBarreActions(QVBoxLayout* colonne);
    void _construireContenuEtape();
    // The texts of the new language: the frame's, and the current step built again in place.
    void _traduireTextes();
    void _actualiserCadre();
    void _allerAEtape(int etape);
    void _fermerSansResultat();
    bool _estOuvert() const { return !ferme(); }

    // The steps.
    QWidget* _construireEtapeSelection();
    QWidget* _construireSectionFichierEtLangues();
    QWidget* _construireInfoFichier();
    QWidget* _construireOptionsLangue();
    QWidget* _construireLigneMappingHeader();
    QWidget* _construireTableauMapping();
    void _remplirModesLangue();
    void _actualiserMapping();
    void _actualiserLigneApercu();
    QWidget* _construireEtapePreview();
    QWidget* _construireResumeValidation();
    QWidget* _construireEtapeImport();
    QWidget* _construireBarreProgression();
    void _actualiserProgression();
    void _defilerImportVersFin();

    const ContratDialogImport _contrat;

    // The dialog's state.
    int _etape = 0;
    std::optional<ResultatParsingImport> _resultatParsing;
    std::optional<QString> _dossier;
    MappingColonnes _mapping;
    ConfigMappingEntite _config;
    QList<LigneImport> _lignes;
    bool _survolEnCours = false;
    bool _importEnCours = false;
    bool _arretDemande = false;
    int _nbTraitees = 0;
    int _nbSucces = 0;
    int _nbAvertissements = 0;
    int _nbErreurs = 0;
    bool _ignorerErreurs = true;
    int _indexApercu = 0;
    std::optional<QString> _erreurMapping;
    int _defilementSelection = 0;
    int _defilementApercu = 0;
    int _defilementImport = 0;
    // A file's texts go to the dialog's language unless the file names theirs: copying one text
    // over every language is the user's choice.
    ModeImportLangue _modeLangue = ModeImportLangue::uneSeuleLangue;
    QList<Langue> _langues;
    std::optional<Langue> _langueChoisie;
    QList<int> _boutiquesIds;
    quint64 _generationBoutiques = 0;
    MethodeOperation _methodeUtilisee;
    std::shared_ptr<GestionnaireConfigurationMethodes> _serviceMethodes;
    bool _preparationEnCours = false;

    // The frame's widgets.
    QLabel* _titre = nullptr;
    SelecteurBoutiquePopup* _selecteurBoutiques = nullptr;
    QToolButton* _fermer = nullptr;
    IndicateurEtapesImport* _indicateur = nullptr;
    QVBoxLayout* _zoneContenu = nullptr;
    QWidget* _contenu = nullptr;
    QPushButton* _precedent = nullptr;
    QPushButton* _annuler = nullptr;
    QPushButton* _principal = nullptr;
    IndicateurRotatif* _indicateurPrincipal = nullptr;
    bool _focusARendre = false;   // the main button had the keyboard when it was disabled

    // The current step's widgets (owned by `_contenu`).
    QPointer<QScrollArea> _defilementEtape;
    QPointer<ZoneDepotImport> _zoneDepot;
    QPointer<QComboBox> _choixModeLangue;
    QPointer<QLabel> _libelleErreurMapping;
    QPointer<QLabel> _libelleLigneApercu;
    QPointer<QToolButton> _boutonLignePrecedente;
    QPointer<QToolButton> _boutonLigneSuivante;
    QPointer<ModeleMappingImport> _modeleMapping;
    QPointer<GrilleDonnees> _tableauApercu;
    QPointer<GrilleDonnees> _tableauImport;
    QPointer<QLabel> _libelleProgression;
    QPointer<QLabel> _libellePourcentage;
    QPointer<QProgressBar> _barre;
    QPointer<QWidget> _resume;
    AnimationStatutImport* _animation = nullptr;
};
