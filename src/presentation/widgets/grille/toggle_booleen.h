#pragma once
// The boolean switch of the grids and forms (a 36 × 20 track, green when on, grey when off,
// with a white 16 px knob), and its two-click variant for grid cells: a first click arms the
// cell (the switch grows to 1.25), a second click on the armed cell confirms the change. One
// armed-cell holder per grid, so that arming one cell disarms the others.
//
//     auto armee = std::make_shared<CelluleArmee>();
//     options.renderer = ToggleBoolSecurise{.valeur = …, .onConfirmer = …, .onArmer = …,
//                                           .cleCellule = …, .celluleArmee = armee}.rendu();
#include "presentation/widgets/grille/colonne_grille.h"

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QVariantAnimation;

// Draws the switch centred in `zone`: `position` goes from 0 (off: grey, knob left) to 1 (on:
// green, knob right); `echelle` enlarges it around its centre.
void peindreToggleBooleen(QPainter& peintre, const QRectF& zone, qreal position, qreal echelle = 1.0);

// The switch as a widget of its own: a change of value slides over 200 ms.
class ToggleBooleen : public QWidget {
    Q_OBJECT
public:
    explicit ToggleBooleen(bool valeur, QWidget* parent = nullptr);

    bool valeur() const { return _valeur; }
    void definirValeur(bool valeur);
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* evenement) override;

private:
    bool _valeur;
    qreal _position;
    QVariantAnimation* _animation;
};

// The key of the armed switch of one grid, or none; the growth and shrinking take 150 ms.
class CelluleArmee : public QObject {
    Q_OBJECT
public:
    explicit CelluleArmee(QObject* parent = nullptr);

    const std::optional<QString>& cle() const { return _cle; }
    void definir(std::optional<QString> cle);
    // 1.25 for the armed cell once grown, 1 for the others.
    qreal echelle(const QString& cle) const;

Q_SIGNALS:
    void redessinerDemande();

private:
    std::optional<QString> _cle;
    std::optional<QString> _precedente;
    qreal _avancement = 1;
    QVariantAnimation* _animation;
};

// A boolean cell that needs two clicks. Each field is read for the row drawn or clicked.
struct ToggleBoolSecurise {
    std::function<bool(const LigneGrille&)> valeur;
    std::function<void(const LigneGrille&)> onConfirmer;
    std::function<void(const LigneGrille&)> onArmer;
    std::function<bool(const LigneGrille&)> actif;   // unset: every row reacts
    std::function<QString(const LigneGrille&)> cleCellule;
    std::shared_ptr<CelluleArmee> celluleArmee;

    // A click on the armed cell disarms it and confirms; any other click arms the clicked cell.
    void cliquer(const LigneGrille& ligne) const;
    // The cell drawing for a column.
    RenduCellule rendu() const;
};
