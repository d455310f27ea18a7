#pragma once
// A slider drawn over a gradient track with a white thumb, as the colour picker's sliders are:
// the gradient shows which colour each position gives. A click or a drag puts the thumb under
// the pointer; the arrows, Page Up/Down, Home and End move it from the keyboard.
#include <QAbstractSlider>
#include <QColor>
#include <QList>

class GlissiereDegrade : public QAbstractSlider {
    Q_OBJECT
public:
    explicit GlissiereDegrade(QWidget* parent = nullptr);

    // Colours spread evenly from the left end to the right one.
    void definirDegrade(QList<QColor> couleurs);
    const QList<QColor>& degrade() const { return _couleurs; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;
    void mouseMoveEvent(QMouseEvent* evenement) override;
    void mouseReleaseEvent(QMouseEvent* evenement) override;

private:
    QRectF _piste() const;
    int _valeurSous(double x) const;

    QList<QColor> _couleurs;
};
