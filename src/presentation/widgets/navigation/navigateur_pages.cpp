/*
 * Records, for each page pushed onto a QStackedWidget, what was shown and focused before it, so
 * that taking the page off can restore both. empiler adds a record and switches the stack; depiler
 * unwinds the records down to the given page and restores from that page's own. fermer and the
 * back button find both navigator and page by climbing the parents from a widget.
 */
#include "presentation/widgets/navigation/navigateur_pages.h"

#include "presentation/widgets/bouton_infobulle_traduite.h"
#include "presentation/widgets/pictogrammes.h"

#include <QStackedWidget>
#include <QToolButton>

NavigateurPages::NavigateurPages(QStackedWidget* pile) : QObject(pile), _pile(pile)
{
    setObjectName(QStringLiteral("navigateurPages"));
}

NavigateurPages* NavigateurPages::de(const QWidget* widget)
{
    // A stack without a navigator of its own is passed over, and the climb goes on to an outer
    // stack.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QStackedWidget*>(w)) {
            if (auto* navigateur = w->findChild<NavigateurPages*>(QString(), Qt::FindDirectChildrenOnly))
                return navigateur;
        }
    }
    return nullptr;
}

QWidget* NavigateurPages::pageCourante() const
{
    return _pages.isEmpty() ? nullptr : _pages.constLast().page.data();
}

void NavigateurPages::empiler(QWidget* page)
{
    QWidget* fenetre = _pile->window();
    // Taken before the stack switches, since the switch changes the current widget and can move
    // the focus.
    _pages.append({page, _pile->currentWidget(), fenetre ? fenetre->focusWidget() : nullptr});
    _pile->addWidget(page);
    _pile->setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
}

void NavigateurPages::depiler(QWidget* page)
{
    qsizetype position = -1;
    for (qsizetype i = 0; i < _pages.size(); ++i) {
        if (_pages.at(i).page == page) {
            position = i;
            break;
        }
    }
    if (position < 0)
        return;
    // Copied, as the loop removes this record too. With A, B and C pushed, taking off A removes C,
    // B, then A, and shows what lay under A.
    const PagePleine bas = _pages.at(position);
    // The pages pushed over it go with it, the top one first.
    while (_pages.size() > position) {
        const PagePleine haut = _pages.takeLast();
        if (!haut.page)
            continue;
        // removeWidget leaves the page a child of the stack, so it is hidden and deleted here.
        // deleteLater lets a click handler inside the page return first.
        _pile->removeWidget(haut.page);
        haut.page->hide();
        haut.page->deleteLater();
    }
    if (bas.dessous && _pile->indexOf(bas.dessous) >= 0)
        _pile->setCurrentWidget(bas.dessous);
    if (bas.focus)
        bas.focus->setFocus(Qt::OtherFocusReason);
    Q_EMIT pageDepilee();
}

bool NavigateurPages::fermer(const QWidget* widget)
{
    NavigateurPages* navigateur = de(widget);
    if (!navigateur)
        return false;
    // The pushed page that holds the widget: the ancestor that is a page of the stack.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        for (const PagePleine& p : navigateur->_pages) {
            if (p.page == w) {
                navigateur->depiler(p.page);
                return true;
            }
        }
    }
    return false;
}

QToolButton* NavigateurPages::construireBoutonRetour(QWidget* parent)
{
    auto* bouton = new BoutonInfobulleTraduite(QStringLiteral("commun.retour"), parent);
    bouton->setObjectName(QStringLiteral("boutonRetour"));
    bouton->setIcon(Pictogrammes::icone(Pictogramme::retour, QColor(0x42, 0x42, 0x42)));
    bouton->setIconSize(QSize(24, 24));
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(bouton, &QToolButton::clicked, bouton, [bouton] { fermer(bouton); });
    return bouton;
}
