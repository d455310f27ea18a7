#pragma once
// What every screen shares: the five floating snackbars and the field rules of grid cells and
// entity dialogs (characters accepted while typing, keyboard asked for, check of a committed
// value). Static members only; the screen issues add their own families beside these.
//
//     HelperScreen::afficherSnackBarErreur(this, texte);
//     if (auto filtres = HelperScreen::lireInputFormattersColonne("ean13")) filtres->appliquer(champ);
#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>

class QAction;
class QColor;
class QMenu;
class QWidget;
enum class Pictogramme : char16_t;
struct ChangementCellule;
struct FiltresSaisie;

enum class TypeClavier { telephone, nombre, decimal, texte };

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
    // The filters of a field while typing and pasting; none when it has no rule.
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
};
