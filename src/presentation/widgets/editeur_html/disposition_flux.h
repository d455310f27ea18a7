/*
 * Derives the height for a width and the items' positions from one private pass, so that what is
 * announced to Qt matches what is laid out.
 */
#pragma once
// A row of widgets that wraps onto further lines when it runs out of width.
#include <QLayout>
#include <QList>

class DispositionFlux : public QLayout {
public:
    explicit DispositionFlux(QWidget* parent = nullptr, int espacement = 2);
    ~DispositionFlux() override;

    void addItem(QLayoutItem* element) override;
    int count() const override { return static_cast<int>(_elements.size()); }
    // value() gives null for an index out of range, the end mark QLayout expects.
    QLayoutItem* itemAt(int index) const override { return _elements.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run: the height of 0 has no effect, since wrapping depends on width.
    int heightForWidth(int largeur) const override { return disposer(QRect(0, 0, largeur, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    int disposer(const QRect& rect, bool appliquer) const;
    QList<QLayoutItem*> _elements;
    int _espacement;
};
