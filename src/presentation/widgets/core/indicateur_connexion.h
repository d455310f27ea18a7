#pragma once
// The connection light of the status bar: a coloured dot with a soft halo and a white symbol
// telling the state of the current server's connection. It only draws what it is given.
#include "config/enumerations.h"

#include <QWidget>

class IndicateurConnexionWidget : public QWidget {
    Q_OBJECT
public:
    // `taille`: the dot's diameter in logical pixels (the status bar gives 12); the widget adds
    // room around it for the halo.
    IndicateurConnexionWidget(EtatConnexion etat, int taille, QWidget* parent = nullptr);

    EtatConnexion etat() const { return _etat; }
    int taille() const { return _taille; }

    // The dot's colour for a state; the status bar writes the state's text in the same one.
    static QColor couleurEtat(EtatConnexion etat);
    // Room on each side of the dot for the halo (blur 4 px, spread 1 px).
    static constexpr int margeHalo = 5;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evenement) override;

private:
    const EtatConnexion _etat;
    const int _taille;
};
