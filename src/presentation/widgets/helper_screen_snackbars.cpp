/*
 * Shows the coloured messages of a page. Each public method picks a colour, a duration and
 * optional extras, then goes through one helper that gives the request to the snackbar host of the
 * page. A null page drops the message.
 */
#include "presentation/widgets/helper_screen.h"

#include "presentation/widgets/hote_snackbars.h"

#include <QColor>
#include <QWidget>

namespace {

// QColor ignores the alpha byte of such a value, so these colours are opaque.
const QColor couleurSnackBarInfo(0xFF3282DC);
const QColor couleurSnackBarSucces(0xFF4CAF50);
const QColor couleurSnackBarErreur(0xFFE53935);
const QColor couleurSnackBarWarning(0xFFFF9800);
constexpr int lignesMaxSnackBarErreur = 5;

void demanderSnackBar(QWidget* page, const QString& texte, const QColor& fond, std::chrono::milliseconds duree,
                      int lignesMax = 0, std::function<void()> action = {})
{
    if (!page)
        return;
    HoteSnackBars::pour(page)->afficher(DemandeSnackBar{page, texte, fond, duree, lignesMax, std::move(action)});
}

} // namespace

void HelperScreen::afficherSnackBarInfo(QWidget* page, const QString& message)
{
    demanderSnackBar(page, message, couleurSnackBarInfo, HoteSnackBars::dureeParDefaut());
}

void HelperScreen::afficherSnackBarSucces(QWidget* page, const QString& message)
{
    demanderSnackBar(page, message, couleurSnackBarSucces, HoteSnackBars::dureeParDefaut());
}

void HelperScreen::afficherSnackBarErreur(QWidget* page, const QString& message)
{
    QString texte = message;
    // Puts the detail on its own line: "Export: disk full" breaks after the colon. Each ": " is
    // replaced, while "10:30" has no space and stays whole. The limit of five lines leaves room
    // for this.
    texte.replace(QStringLiteral(": "), QStringLiteral(":\n"));
    demanderSnackBar(page, texte, couleurSnackBarErreur, HoteSnackBars::dureeParDefaut(), lignesMaxSnackBarErreur);
}

void HelperScreen::afficherSnackBarWarning(QWidget* page, const QString& message,
                                           std::optional<std::chrono::milliseconds> duree)
{
    demanderSnackBar(page, message, couleurSnackBarWarning, duree.value_or(HoteSnackBars::dureeParDefaut()));
}

void HelperScreen::afficherSnackBarAvecAction(QWidget* page, const QString& message, const QColor& couleur,
                                              std::chrono::milliseconds duree, std::function<void()> onAction)
{
    // Without a callback the "OK" still closes it: the snackbar always has its action.
    if (!onAction)
        onAction = [] {};
    // The 0 repeats the default of lignesMax; it is needed only to reach the action argument.
    demanderSnackBar(page, message, couleur, duree, 0, std::move(onAction));
}
