#pragma once
// Tab in reading order for a body built after the page: Qt appends a widget created later
// (a grid, cards built once a list came) at the end of the window's focus chain, behind the
// controls of the window's other areas. Called once the body is placed in `hote` (a widget
// that stays where the page built it), it moves every focusable widget inside `hote` right
// after the focusable widget that precedes `hote` in the chain, keeping their order (Qt's
// setTabOrder ignores widgets that take no focus).
//
//     _disposition->addWidget(grille);
//     OrdreTabulation::suivreLecture(_hoteGrille);
#include <QList>
#include <QWidget>

namespace OrdreTabulation {

inline void suivreLecture(QWidget* hote)
{
    if (!hote)
        return;
    const auto prendFocus = [](const QWidget* w) { return w->focusPolicy() != Qt::NoFocus; };
    QWidget* precedent = nullptr;
    for (QWidget* w = hote->previousInFocusChain(); w && w != hote; w = w->previousInFocusChain()) {
        if (!hote->isAncestorOf(w) && prendFocus(w)) {
            precedent = w;
            break;
        }
    }
    if (!precedent)
        return;
    QList<QWidget*> dedans;
    for (QWidget* w = hote->nextInFocusChain(); w && w != hote; w = w->nextInFocusChain()) {
        if (hote->isAncestorOf(w) && prendFocus(w))
            dedans.append(w);
    }
    for (QWidget* w : std::as_const(dedans)) {
        QWidget::setTabOrder(precedent, w);
        precedent = w;
    }
}

} // namespace OrdreTabulation
