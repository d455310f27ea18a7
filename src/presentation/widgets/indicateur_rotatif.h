#pragma once
// A small turning arc: work in progress of unknown length.
#include <QWidget>

class QVariantAnimation;

class IndicateurRotatif : public QWidget {
public:
    IndicateurRotatif(const QColor& couleur, int taille, int epaisseur, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void showEvent(QShowEvent* evenement) override;
    void hideEvent(QHideEvent* evenement) override;

private:
    QColor _couleur;
    int _epaisseur;
    int _angle = 0;
    QVariantAnimation* _animation;
};
