#include "presentation/widgets/helper_screen.h"

#include "presentation/widgets/pictogrammes.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

const QColor couleurActionSupprimer(0xE5, 0x39, 0x35);
const char* const proprieteActionRouge = "quorbelinActionRouge";

// Action menus: 20 px pictograms, and the label of the entries marked red drawn in red.
class StyleMenuActions : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metrique, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metrique == PM_SmallIconSize && qobject_cast<const QMenu*>(widget))
            return 20;
        return QProxyStyle::pixelMetric(metrique, option, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* peintre,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const auto* menu = qobject_cast<const QMenu*>(widget);
        if (element == CE_MenuItem && item && menu && !(item->state & State_Selected)) {
            for (const QAction* action : menu->actions()) {
                if (action->property(proprieteActionRouge).toBool() && action->text() == item->text && action->isEnabled()) {
                    QStyleOptionMenuItem rouge(*item);
                    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                        rouge.palette.setColor(role, couleurActionSupprimer);
                    QProxyStyle::drawControl(element, &rouge, peintre, widget);
                    return;
                }
            }
        }
        QProxyStyle::drawControl(element, option, peintre, widget);
    }
};

} // namespace

QAction* HelperScreen::construireActionMenu(QMenu* menu, Pictogramme icone, const QString& libelle, const QString& valeur,
                                            bool enabled, const QString& tooltipDesactive)
{
    const bool supprimer = valeur == QLatin1String("supprimer");
    auto* action = menu->addAction(Pictogrammes::icone(icone, supprimer ? couleurActionSupprimer : QColor(0x61, 0x61, 0x61)),
                                   libelle);
    action->setData(valeur);
    action->setEnabled(enabled);
    if (!enabled && !tooltipDesactive.isEmpty()) {
        action->setToolTip(tooltipDesactive);
        menu->setToolTipsVisible(true);
    }
    if (supprimer)
        action->setProperty(proprieteActionRouge, true);
    if (!dynamic_cast<StyleMenuActions*>(menu->style())) {
        auto* style = new StyleMenuActions;
        style->setParent(menu);
        menu->setStyle(style);
    }
    return action;
}
