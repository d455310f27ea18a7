#pragma once
// A form's on/off switch with its label on the right: the grid's switch drawing, taken by
// the keyboard (Space) as any check box is, its focus drawn around it.
//
//     auto* actif = new InterrupteurFormulaire(traduire("commun.actif"), true);
#include <QAbstractButton>

class InterrupteurFormulaire : public QAbstractButton {
    Q_OBJECT
public:
    InterrupteurFormulaire(const QString& libelle, bool valeur, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evenement) override;
};
