/*
 * Sets the style, then the palette, then the style sheet, and last installs the keyboard handling.
 * The palette starts from the standard palette of the style just set, so the style has to come
 * first. The style sheet overrides the look of the controls its selectors name, and the others are
 * drawn by Fusion from the palette.
 */
#include "presentation/theme_application.h"

#include "config/constantes_interface.h"
#include "presentation/widgets/clavier_application.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

const QColor couleurPrimaire(0x21, 0x96, 0xF3);
const QColor couleurBarreTitre(0x32, 0x82, 0xDC);
const QColor couleurPouceDefilement(0x9E, 0x9E, 0x9E);

// Fusion draws every control from the palette, so the colours look the same on every desktop;
// the proxy only removes the tooltip delay.
class StyleQuorbelin : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style given to it.
    StyleQuorbelin() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint indice, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* retour) const override
    {
        if (indice == SH_ToolTip_WakeUpDelay)
            return 0;
        return QProxyStyle::styleHint(indice, option, widget, retour);
    }
};

QString feuilleDeStyle()
{
    const QString grisClair = ConstantesInterface::couleurGrisClair().name();
    const QString barre = couleurBarreTitre.name();
    // The arguments of arg fill the placeholders in order: %1 bar blue, %2 light grey, %3 thumb
    // grey, %4 lighter bar blue for hover, %5 darker bar blue for pressed, %6 primary blue.
    // Editable text fields keep 2px between edge and text in both states (1px border plus 1px
    // padding, or a 2px border alone), so the text does not shift when the focus arrives.
    return QStringLiteral(R"(
QMenuBar, QToolBar { background: %1; color: white; }
QMenuBar::item { background: transparent; color: white; padding: 6px 10px; }
QMenuBar::item:selected { background: %4; }
QFrame[carte="true"] { background: %2; border-radius: 4px; }
QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 6px 16px; }
QPushButton:hover { background: %4; }
QPushButton:pressed { background: %5; }
QPushButton:disabled { background: %2; color: %3; }
QTextEdit[readOnly="false"], QPlainTextEdit[readOnly="false"] { border: 1px solid %3; border-radius: 4px; padding: 1px; }
QTextEdit[readOnly="false"]:focus, QPlainTextEdit[readOnly="false"]:focus { border: 2px solid %6; padding: 0; }
QScrollBar:vertical { width: 10px; background: %2; border-radius: 8px; margin: 0; }
QScrollBar:horizontal { height: 10px; background: %2; border-radius: 8px; margin: 0; }
QScrollBar::handle { background: %3; border-radius: 8px; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)")
        .arg(barre, grisClair, couleurPouceDefilement.name(), couleurBarreTitre.lighter(115).name(),
             couleurBarreTitre.darker(115).name(), couleurPrimaire.name());
}

} // namespace

void appliquerThemeApplication(QApplication& application)
{
    // QApplication takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(new StyleQuorbelin);

    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Highlight, couleurPrimaire);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, couleurPrimaire);
    QApplication::setPalette(palette);

    application.setStyleSheet(feuilleDeStyle());
    installerClavierApplication(application);
}
