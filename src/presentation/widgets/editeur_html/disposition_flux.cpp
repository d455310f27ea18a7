/*
 * Places items from left to right and wraps them onto new lines. disposer does the walk for both
 * uses: setGeometry has it move the items, heightForWidth has it compute the height alone.
 */
#include "presentation/widgets/editeur_html/disposition_flux.h"

#include <QWidget>

DispositionFlux::DispositionFlux(QWidget* parent, int espacement) : QLayout(parent), _espacement(espacement) {}

// The layout owns its items, and takeAt hands each one over for deletion.
DispositionFlux::~DispositionFlux()
{
    while (QLayoutItem* element = takeAt(0))
        delete element;
}

void DispositionFlux::addItem(QLayoutItem* element)
{
    _elements.append(element);
}

QLayoutItem* DispositionFlux::takeAt(int index)
{
    if (index < 0 || index >= _elements.size())
        return nullptr;
    return _elements.takeAt(index);
}

// Wrapping can put one item per line, so the minimum is the largest item plus the margins.
QSize DispositionFlux::minimumSize() const
{
    QSize taille;
    for (const QLayoutItem* element : _elements)
        taille = taille.expandedTo(element->minimumSize());
    const QMargins marges = contentsMargins();
    return taille + QSize(marges.left() + marges.right(), marges.top() + marges.bottom());
}

void DispositionFlux::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    disposer(rect, true);
}

int DispositionFlux::disposer(const QRect& rect, bool appliquer) const
{
    const QRect zone = rect.marginsRemoved(contentsMargins());
    int x = zone.x();
    int y = zone.y();
    int hauteurLigne = 0;
    for (QLayoutItem* element : _elements) {
        if (element->widget() && element->widget()->isHidden())
            continue;
        const QSize taille = element->sizeHint();
        // right() is x + width - 1, hence the + 1. In a width of 100, items of 40 spaced by 2
        // start at 0 and 42; a third would end at 124 and wraps. An item wider than the zone stays
        // on a line still empty.
        if (x + taille.width() > zone.right() + 1 && hauteurLigne > 0) {
            x = zone.x();
            y += hauteurLigne + _espacement;
            hauteurLigne = 0;
        }
        if (appliquer)
            element->setGeometry(QRect(QPoint(x, y), taille));
        x += taille.width() + _espacement;
        hauteurLigne = qMax(hauteurLigne, taille.height());
    }
    return y + hauteurLigne - rect.y() + contentsMargins().bottom();
}
