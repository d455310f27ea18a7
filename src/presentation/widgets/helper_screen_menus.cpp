/*
 * Adds entries to context menus and draws them with a layout of their own. construireActionMenu
 * creates the action, picks its colours from its value and tags it with dynamic properties; the
 * first call on a menu also installs the style and font. While the menu is measured and painted,
 * the style finds the tagged action again and applies the custom layout, leaving other items to
 * the base style. The two property names are the only link between the halves, so setter and
 * reader must keep using the same constants.
 */
#include "presentation/widgets/helper_screen.h"

#include "config/constantes_interface.h"
#include "presentation/widgets/pictogrammes.h"

#include <QAction>
#include <QIcon>
#include <algorithm>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

const QColor couleurActionSupprimer(0xE5, 0x39, 0x35);
const QColor couleurActionModifier(0x32, 0x82, 0xDC);
const char* const proprieteActionRouge = "quorbelinActionRouge";
const char* const proprieteEntreeAction = "quorbelinEntreeAction";

constexpr int hauteurEntreeAction = 48;
constexpr int tailleIconeAction = 20;
constexpr int margeEntreeAction = 12;
constexpr int ecartIconeLibelle = 12;
constexpr int taillePoliceAction = 14;

// Matches a word anywhere in the text, ignoring case: "DeleteRow" matches "delete".
bool contientUnMot(const QString& valeur, std::initializer_list<const char*> mots)
{
    for (const char* mot : mots)
        if (valeur.contains(QLatin1String(mot), Qt::CaseInsensitive))
            return true;
    return false;
}

// The action-menu entry an item of `widget` draws, found by its label.
const QAction* entreeActionDe(const QWidget* widget, const QStyleOption* option)
{
    // The style option carries the item's text but no pointer to its action, hence the search by
    // label. If two tagged entries share a label, the first one supplies the properties for both.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (!item || !menu || item->menuItemType != QStyleOptionMenuItem::Normal)
        return nullptr;
    for (const QAction* action : menu->actions())
        if (action->property(proprieteEntreeAction).toBool() && action->text() == item->text)
            return action;
    return nullptr;
}

// Action-menu entries: 48 px high, the 20 px pictogram 12 px from the edge, 12 px before the
// 14 px label; the label of the delete entries in red.
class StyleMenuActions : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metrique, const QStyleOption* option, const QWidget* widget) const override
    {
        // Applies to the whole menu, tagged entries or not; other widgets keep the base metric.
        if (metrique == PM_SmallIconSize && qobject_cast<const QMenu*>(widget))
            return tailleIconeAction;
        return QProxyStyle::pixelMetric(metrique, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& taille,
                           const QWidget* widget) const override
    {
        QSize resultat = QProxyStyle::sizeFromContents(type, option, taille, widget);
        if (type != CT_MenuItem || !entreeActionDe(widget, option))
            return resultat;
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const QFontMetrics mesures(item->font);
        // Adds up left margin, icon, gap, label and a double margin on the right: a label 100
        // pixels wide gives 12 + 20 + 12 + 100 + 24 = 168. Text after a tab, where menus put the
        // shortcut, is not counted.
        const int largeur = margeEntreeAction + tailleIconeAction + ecartIconeLibelle
                            + mesures.horizontalAdvance(item->text.section(u'\t', 0, 0)) + 2 * margeEntreeAction;
        // The base width serves as a floor, while the height is fixed whatever the base style
        // computed.
        return {std::max(resultat.width(), largeur), hauteurEntreeAction};
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* peintre,
                     const QWidget* widget) const override
    {
        // A non-null action also proves that the option is a menu item, which is why the cast
        // below is used without a check.
        const QAction* action = element == CE_MenuItem ? entreeActionDe(widget, option) : nullptr;
        if (!action) {
            QProxyStyle::drawControl(element, option, peintre, widget);
            return;
        }
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // The background and the highlight as the menu draws them, then the entry's own content.
        QStyleOptionMenuItem fond(*item);
        // Text and icon are emptied on a copy so that the base style paints only the background;
        // otherwise both would be drawn twice.
        fond.text.clear();
        fond.icon = QIcon();
        QProxyStyle::drawControl(element, &fond, peintre, widget);

        const bool actif = item->state & State_Enabled;
        const bool survole = item->state & State_Selected;
        const QRect zone = item->rect;
        // The + 1 makes up for QRect::center rounding down: with a top of 0 and a height of 48 the
        // centre is 23, so the icon starts at 14 and leaves 14 pixels above and below.
        const QRect icone(zone.left() + margeEntreeAction, zone.center().y() - tailleIconeAction / 2 + 1,
                          tailleIconeAction, tailleIconeAction);
        item->icon.paint(peintre, icone, Qt::AlignCenter, actif ? QIcon::Normal : QIcon::Disabled);

        QColor couleur = item->palette.color(actif ? QPalette::Active : QPalette::Disabled,
                                             survole && actif ? QPalette::HighlightedText : QPalette::Text);
        // Red replaces the highlight colour too, but a disabled entry keeps the disabled text
        // colour.
        if (actif && action->property(proprieteActionRouge).toBool())
            couleur = couleurActionSupprimer;
        // The label starts 12 + 20 + 12 = 44 pixels from the left edge. The + 1 is there because
        // QRect::right is the last pixel inside the rectangle.
        const QRect texte = zone.adjusted(icone.right() + 1 + ecartIconeLibelle - zone.left(), 0, -margeEntreeAction, 0);
        // The menu goes on using this painter for its other items, so font and pen must be put
        // back.
        peintre->save();
        peintre->setFont(item->font);
        peintre->setPen(couleur);
        const QString libelle = item->text.section(u'\t', 0, 0);
        // The mnemonic flag is passed to the eliding as well, so that an ampersand in the label is
        // not measured as a visible character.
        peintre->drawText(texte, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic | Qt::TextSingleLine,
                          QFontMetrics(item->font).elidedText(libelle, Qt::ElideRight, texte.width(), Qt::TextShowMnemonic));
        peintre->restore();
    }
};

} // namespace

// Colours are chosen from valeur, which is also stored as the action's data, and not from the
// displayed label, so translating the label does not change them. The menu owns the returned
// action.
QAction* HelperScreen::construireActionMenu(QMenu* menu, Pictogramme icone, const QString& libelle, const QString& valeur,
                                            bool enabled, const QString& tooltipDesactive)
{
    const bool supprimer = contientUnMot(valeur, {"supprimer", "delete"});
    const bool modifier = contientUnMot(valeur, {"modifier", "edit"}) || icone == Pictogramme::modifier;
    const QColor couleurIcone = modifier    ? couleurActionModifier
                                : supprimer ? couleurActionSupprimer
                                            : ConstantesInterface::couleurGrisFonce();
    auto* action = menu->addAction(Pictogrammes::icone(icone, couleurIcone), libelle);
    action->setData(valeur);
    action->setEnabled(enabled);
    action->setProperty(proprieteEntreeAction, true);
    if (!enabled && !tooltipDesactive.isEmpty()) {
        action->setToolTip(tooltipDesactive);
        // QMenu does not show the tooltips of its actions unless this is turned on, and the
        // setting covers the whole menu.
        menu->setToolTipsVisible(true);
    }
    if (supprimer)
        action->setProperty(proprieteActionRouge, true);
    // Installs style and font once per menu: on later calls the menu already has this style and
    // the block is skipped.
    if (!dynamic_cast<StyleMenuActions*>(menu->style())) {
        auto* style = new StyleMenuActions;
        // QWidget::setStyle does not take ownership, so the menu is made the parent and the style
        // is destroyed with it.
        style->setParent(menu);
        menu->setStyle(style);
        QFont police = menu->font();
        police.setPixelSize(taillePoliceAction);
        police.setWeight(QFont::Normal);
        menu->setFont(police);
    }
    return action;
}
