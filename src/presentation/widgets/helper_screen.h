#pragma once
// What every screen shares: the five floating snackbars, the field rules of grid cells and
// entity dialogs (characters accepted while typing, keyboard asked for, check of a committed
// value), and the data grids: cell keys and change marks, columns and grids, the boolean
// switches, row and column menus, the page shortcuts, the saved sort and the export feedback.
// Static members only; the screen issues add their own families beside these. The grid's own
// types (GrilleDonnees, ColonneGrille, OptionsColonne, OptionsDataGrid, MarquesCellules,
// ToggleBoolSecurise, EtatDataGrid, ClesExport) are in presentation/widgets/grille/.
//
//     HelperScreen::afficherSnackBarErreur(this, texte);
//     if (auto filtres = HelperScreen::lireInputFormattersColonne("ean13")) filtres->appliquer(champ);
//     auto* grille = HelperScreen::construireDataGridComplet(true, {HelperScreen::construireColonne("nom", titre)},
//                                                            1, lignes, {.evenements = {.onChanged = …}});
#include <QCoro/QCoroTask>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class GestionnaireFeedbackSynchronisation;
class GestionnaireServeurs;
class GrilleDonnees;
class MarquesCellules;
class QAction;
class QEvent;
class QMenu;
class QWidget;
class ToggleBooleen;
enum class Pictogramme : char16_t;
enum class EtatSuppressionLigne;
enum class TypeEntite;
enum class TypeSynchronisation;
class DrapeauObservable;
template <typename T>
class ValeurObservable;
struct ChangementCellule;
struct ColonneGrille;
struct ConfigurationGrille;
struct DecorationCellule;
struct EtatDataGrid;
struct EvenementsGrille;
struct FiltresSaisie;
struct JournalModification;
struct OngletConfiguration;
struct OptionsColonne;
struct OptionsDataGrid;
class LigneGrille;

// One entry of a row or column menu (see construireActionMenu).
struct EntreeMenu {
    Pictogramme icone;
    QString libelle;
    QString valeur;
    bool enabled = true;
    QString tooltipDesactive;
};

enum class TypeClavier { telephone, nombre, decimal, texte };

// One step of a page synchronisation: the progress reached when it starts, its translated
// text, and what it runs (nothing for a step that only shows progress).
struct EtapeSynchronisation {
    int pourcentage = 0;
    QString message;
    std::function<QCoro::Task<>()> action;
};

// The named options of HelperScreen::supprimerElementsAvecLot.
struct OptionsSuppressionLot {
    QString nomColonneId = QStringLiteral("id");
    // Sends the state holder's deletion of these ids with the cancel flag and the per-item
    // callback (to await after each deleted id), and waits for its outcome.
    std::function<QCoro::Task<bool>(QList<qint64>, std::shared_ptr<DrapeauObservable>,
                                    std::function<QCoro::Task<>(qint64)>)>
        onConfirmationLot;
    std::function<void(QList<qint64>)> onMarquerEnCours;
    std::function<void(QList<qint64>)> onMarquerSelection;
    std::function<void()> onNettoyerMarquage;
    // The queue's clean-up after each deleted id; by default the (kind, id) entity's waiting
    // and failed changes go. A page whose ids are not its entity kind's ids gives its own.
    std::function<QCoro::Task<>(qint64)> nettoyageParId;
    // A line the confirmation adds for these ids (what still uses them), none when there is
    // nothing to say; read before the question shows.
    std::function<QCoro::Task<std::optional<QString>>(QList<qint64>)> avertissementConfirmation;
};

// What a page remembers of its last reload check (its own observable values).
struct ValeursVuesPage {
    ValeurObservable<int>* compteurVideCacheVu = nullptr;
    ValeurObservable<std::optional<qint64>>* langueVue = nullptr;
    ValeurObservable<std::optional<QString>>* serveurVu = nullptr;
    // Only pages that reload on a change of the selected shop give it.
    ValeurObservable<int>* compteurChangementBoutiqueVu = nullptr;
};

// The same values held shared by the page: a check still running keeps them alive after the page is gone.
struct SouvenirsVuesPage {
    std::shared_ptr<ValeurObservable<int>> compteurVideCacheVu;
    std::shared_ptr<ValeurObservable<std::optional<qint64>>> langueVue;
    std::shared_ptr<ValeurObservable<std::optional<QString>>> serveurVu;
    std::shared_ptr<ValeurObservable<int>> compteurChangementBoutiqueVu;
};

class HelperScreen {
public:
    HelperScreen() = delete;

    // Snackbars: nothing happens when the page is gone. Information blue, success green, error
    // red (each ": " ends its line, 5 lines at most), warning orange; 1 s unless told.
    static void afficherSnackBarInfo(QWidget* page, const QString& message);
    static void afficherSnackBarSucces(QWidget* page, const QString& message);
    static void afficherSnackBarErreur(QWidget* page, const QString& message);
    static void afficherSnackBarWarning(QWidget* page, const QString& message,
                                       std::optional<std::chrono::milliseconds> duree = std::nullopt);
    // Stays after its duration until its "OK" runs `onAction` or it is dismissed.
    static void afficherSnackBarAvecAction(QWidget* page, const QString& message, const QColor& couleur,
                                           std::chrono::milliseconds duree, std::function<void()> onAction);

    // One entry of an action menu: the pictogram (20 px), the label, and the value the choice
    // reads back from QAction::data(). A disabled entry explains why in its tooltip; the
    // "supprimer" entry is drawn in red.
    static QAction* construireActionMenu(QMenu* menu, Pictogramme icone, const QString& libelle, const QString& valeur,
                                         bool enabled = true, const QString& tooltipDesactive = {});

    // The maximum length of a reference code ("ean13", "upc", "isbn"), as the connected shop
    // declares it; none for other fields.
    static std::optional<int> lireLimiteLongueur(const QString& champ);
    // The filters of a field while typing and pasting; none when it has no rule. A field that
    // takes a decimal number gets SaisieDecimale's rule (FiltresSaisie::decimal).
    static std::optional<FiltresSaisie> lireInputFormattersColonne(const QString& champ, bool estModeApi = true);
    static TypeClavier lireTypeClavier(const QString& champ);
    // The input-method hints of a keyboard kind.
    static Qt::InputMethodHints indicesClavier(TypeClavier type);
    // The translated reason a committed value is refused, or none when it is acceptable.
    static std::optional<QString> validerValeurNumerique(const QString& champ, const QString& valeur, bool estModeApi);
    // In API mode a short ISBN padded with zeros to 13 digits; none when the value stays.
    static std::optional<QString> normaliserIdentifiantProduit(const QString& champ, const QString& valeur,
                                                                bool estModeApi);
    // True when product changes go through the web service or the Admin API.
    static bool estModeApiPourProduits();
    // Calls `surChangement` with the row's id, the field, the old and the new value; nothing
    // when the row has no "id".
    static QCoro::Task<> gererSoumissionCellule(
        ChangementCellule changement,
        std::function<QCoro::Task<>(qint64 id, QString champ, QVariant ancienne, QVariant nouvelle)> surChangement);
    // A number typed in a cell, by the shared input rule (SaisieDecimale::lire).
    static std::optional<double> lireDecimal(const QString& texte);

    // Cell keys and change marks. A key is the entity kind's name, the id, the combination id
    // when there is one, and the journalled field, joined by "_" ("produit_12_34_declinaison_prixAjout").
    static QString genererCleCellule(TypeEntite type, qint64 idEntite, const QString& champ,
                                     std::optional<qint64> idDeclinaison = std::nullopt);
    // The keys of one journal entry: its field's, plus the combination-field key for a
    // combination; a category entry naming several fields ("description, metaTitre") gives
    // one key per field.
    static QStringList clesCellulesEntree(const JournalModification& entree);
    // The keys of the entries waiting or being sent; an entry of a combination gives both the
    // product-field key and the combination-field key.
    static QSet<QString> extraireCellulesEnValidation(const QList<JournalModification>& entrees);
    // The same for the failed entries.
    static QSet<QString> extraireCellulesEnErreur(const QList<JournalModification>& entrees);
    static DecorationCellule decorationCelluleEnValidation();
    static DecorationCellule decorationCelluleErreur();
    // Pending wins over failed; none when neither.
    static std::optional<DecorationCellule> decorationCelluleCombinee(bool enErreur, bool enValidation);
    // The column's cells drawn inside a box carrying their mark (when `appliquerDecoration`),
    // found by `cle` in `marques`; only the cells whose mark changes are drawn again.
    static OptionsColonne wrapperCelluleCombinee(OptionsColonne options, MarquesCellules* marques,
                                                 std::function<QString(const LigneGrille&)> cle,
                                                 bool appliquerDecoration = true);
    // A marked text cell that shows the pending value of its key when the marks hold one; with
    // `estCliquable` and `onClicSimple`, one click anywhere on the cell calls it.
    static OptionsColonne wrapperCelluleAvecValeur(OptionsColonne options, MarquesCellules* marques,
                                                   std::function<QString(const LigneGrille&)> cle,
                                                   bool estCliquable = false,
                                                   std::function<void(const LigneGrille&)> onClicSimple = {},
                                                   std::optional<int> taillePolice = std::nullopt);

    // Grids. The shared settings (Enter toggles editing, Tab wraps at the row's edge without
    // extending a selection, whole rows selected, 48 px rows unless told, 30 px titles,
    // filters 300 ms after the last keystroke); the read-only ones fill the grid's width.
    static ConfigurationGrille obtenirConfigurationGrille(std::optional<int> hauteurLigne = std::nullopt);
    static ConfigurationGrille obtenirConfigurationGrilleLecture(std::optional<int> rowHeight = std::nullopt);
    // A column: `width`, else the entry of `largeurMap`, else 100 px; at least `minimumWidth`
    // (60); read-only when `readOnly` or not `allowEditing`; no column menu with a custom title.
    static ColonneGrille construireColonne(const QString& champ, const QString& titre, OptionsColonne options);
    static ColonneGrille construireColonne(const QString& champ, const QString& titre);
    // The grid "datagrid_" + `numero` (a screen changes the number to build a fresh grid). Not
    // editable: the select mode, the columns neither move nor have a menu. Hands the grid to
    // onLoaded once built.
    static GrilleDonnees* construireDataGridComplet(bool editable, QList<ColonneGrille> colonnes, int numero,
                                                    QList<LigneGrille> lignes, OptionsDataGrid options,
                                                    QWidget* parent = nullptr);
    // The building step of construireDataGridComplet, every part resolved.
    static GrilleDonnees* construireDataGrid(bool editable, QList<ColonneGrille> colonnes, const QString& cle,
                                             QList<LigneGrille> lignes, ConfigurationGrille configuration,
                                             bool allowFiltering, EvenementsGrille evenements, QWidget* parent);
    // The 36 × 20 switch, sliding over 200 ms when its value changes.
    static ToggleBooleen* construireToggleBooleen(bool valeur, QWidget* parent = nullptr);
    // 150 ms later, the last row's first cell made current and shown; nothing on an empty grid
    // or a grid gone meanwhile.
    static void scrollerVersDerniereLigne(GrilleDonnees* grille);
    // A read-only settings tab: its header band (icon, title, extra buttons, count chip, the
    // synchronise button) over its grid, or over the empty-state panel when it has no rows.
    static QWidget* construireOngletConfiguration(OngletConfiguration onglet, QWidget* parent = nullptr);

    // Menus of the grids, opened at a global position and awaited. The row menu: the single-row
    // entries, or `actionsMultiples` when several rows are selected, then the entry built from
    // (several selected, count); `surAction` gets the chosen value, nothing when closed.
    static QCoro::Task<> afficherMenuContextuel(std::function<EntreeMenu(bool multiple, int nombre)> derniereEntree,
                                                QList<EntreeMenu> entrees, QWidget* page,
                                                std::function<void(QString)> surAction, QPoint position,
                                                QPointer<GrilleDonnees> grille, QList<EntreeMenu> actionsMultiples = {});
    // The column menu: freeze or unfreeze and fit (with a live grid), hide or show, reorganise.
    static QCoro::Task<> afficherMenuContextuelHeader(QWidget* page, QPoint position, bool colonneAffichee,
                                                      QString champ, std::function<void()> reorganiser,
                                                      std::function<void()> basculerVisibilite,
                                                      QPointer<GrilleDonnees> grille);
    // The columns reordered by drag and switched on and off, on the caller's own map and list
    // (a field missing from the map counts as hidden); returns when the dialog closes.
    static QCoro::Task<> afficherDialogueReorganisationColonnes(std::shared_ptr<QHash<QString, bool>> visibilite,
                                                                QWidget* page,
                                                                std::function<QString(const QString&)> libelle,
                                                                std::function<void()> surChangement,
                                                                std::function<void()> surReinitialisation,
                                                                std::shared_ptr<QStringList> ordre);
    // The grid's sort, kept across a rebuild.
    static EtatDataGrid sauvegarderEtatDataGrid(const GrilleDonnees* grille);
    // Sorts again by the saved column; nothing when the grid has no such column.
    static void restaurerEtatDataGrid(GrilleDonnees* grille, const EtatDataGrid& etat);
    // Ctrl (Cmd on macOS) with N, F or Z on the active page, no dialog open, no cell edited:
    // add, clear filters (when given), roll back. True when handled.
    static bool gererRaccourcisGlobaux(bool dialogueOuvert, bool enEdition, QEvent* evenement,
                                       std::function<void()> ajouter, std::function<void()> rollback,
                                       bool pageActive, std::function<void()> onCtrlF = {});
    // Escape while something is selected calls `effacer`; true when handled.
    static bool gererEchapSelection(QEvent* evenement, bool selection1, bool selection2, std::function<void()> effacer);
    // An export with its outcome shown: a warning for an empty list (the callback is not
    // called), the plural success text with "count" and "format", or the error logged and
    // shown. True when the export wrote its file.
    template <typename T>
    static QCoro::Task<bool> exporterAvecFeedback(QString cleErreur, QString cleSucces, QString cleListeVide,
                                                  QWidget* page,
                                                  std::function<QCoro::Task<bool>(QList<T>, QWidget*)> exporter,
                                                  QList<T> elements, QString source, QString entite)
    {
        const auto nombre = elements.size();
        return _exporterAvecFeedback(std::move(cleErreur), std::move(cleSucces), std::move(cleListeVide), page,
                                     [exporter, elements](QWidget* p) { return exporter(elements, p); }, nombre,
                                     std::move(source), std::move(entite));
    }

    // Page reload check and synchronisation. Once the next frame is drawn, compares what the
    // page saw at its last check with the current values and, on a difference, calls
    // `recharger` (forced only for another server); the in-progress flag guards against
    // overlapping checks and is always cleared at the end.
    static void verifierEtRechargerSiNecessaire(ValeursVuesPage vues, QWidget* page, std::function<void(bool)> recharger,
                                                std::function<void(bool)> definirVerificationEnCours,
                                                bool verificationEnCours);
    // The same for a page holding its values shared: `recharger` runs and `*verificationEnCours`
    // (a member of the page) is written only while the page lives.
    static void verifierPageSiNecessaire(SouvenirsVuesPage souvenirs, QWidget* page, bool* verificationEnCours,
                                         std::function<void(bool)> recharger);
    // The reload reason ("cache_vide", "changement_boutique", "changement_serveur",
    // "changement_langue", "premiere_visite") or none; updates the remembered values.
    static QCoro::Task<std::optional<QString>> verifierBesoinRechargement(ValeursVuesPage vues);
    // Makes sure a server is current, offers to drop the waiting changes of the same kinds
    // when forced, then runs the steps with the page's feedback. True when the steps ran.
    static QCoro::Task<bool> demarrerSynchronisationAvecFeedback(
        std::function<QCoro::Task<>()> chargement, QWidget* page, QList<QVariantMap> etapesVisuelles,
        GestionnaireServeurs& serveurs, GestionnaireFeedbackSynchronisation& feedback, QString titre,
        TypeSynchronisation type, std::function<QCoro::Task<>()> actionAvantSynchronisation = {},
        std::optional<QList<EtapeSynchronisation>> etapes = std::nullopt, bool forcerSynchronisation = true);
    // The entity kinds whose waiting changes a forced synchronisation of this kind overwrites.
    static std::optional<QList<TypeEntite>> typesEntitesPourSynchronisation(TypeSynchronisation type);
    // False with the error snackbar when no server is current.
    static QCoro::Task<bool> verifierServeurConnecte(QWidget* page, GestionnaireServeurs& serveurs);

    // Deleting the selected rows: marks them, asks for confirmation, then deletes them one by
    // one (as a cancellable batch with the shared progress snackbar when there are several and
    // the screen gives onConfirmationLot). The waiting and failed changes of an entity are
    // dropped from the queue once its deletion succeeded. Done when the flow has ended.
    static QCoro::Task<> supprimerElementsAvecLot(QString cleAucuneSelection, QWidget* page, QString prefixeEntite,
                                                  QString champNom, std::function<QCoro::Task<bool>(qint64)> supprimerUn,
                                                  std::function<void()> apresDialogue, GrilleDonnees* grille,
                                                  TypeEntite type, OptionsSuppressionLot options = {});
    // The entities' waiting and failed changes dropped from the queue (a change being sent is
    // kept); stops quietly at the first failure. The same ids.
    static QCoro::Task<QList<qint64>> verifierEtNettoyerQueueAvantSuppression(QList<qint64> ids, TypeEntite type);
    // The tint of a row marked for deletion; none for an unmarked row.
    static std::optional<QColor> couleurFondSuppression(std::optional<EtatSuppressionLigne> etat);

private:
    static QCoro::Task<> _verifierEtRecharger(ValeursVuesPage vues, QPointer<QWidget> page,
                                              std::function<void(bool)> recharger,
                                              std::function<void(bool)> definirVerificationEnCours);
    static QCoro::Task<bool> _exporterAvecFeedback(QString cleErreur, QString cleSucces, QString cleListeVide,
                                                   QWidget* page, std::function<QCoro::Task<bool>(QWidget*)> exporter,
                                                   qsizetype nombre, QString source, QString entite);
};
