#pragma once
// The star of the default combination's column: filled in the accent blue on the default row,
// filled in a half-transparent blue under the pointer, outlined in dark grey elsewhere, 18 px,
// centred in the cell. A click anywhere in the cell, or Space or Enter on it, calls its tap.
//
//     auto* etoile = new CelluleParDefautInteractif(page);
//     options.renderer = etoile->rendu(estParDefaut, [](const LigneGrille& l) { … });
//     // once the grid is built:
//     etoile->suivre(grille);
#include "presentation/widgets/grille/colonne_grille.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class GrilleDonnees;
class QPainter;

class CelluleParDefautInteractif : public QObject {
    Q_OBJECT
public:
    static constexpr int taille = 18;

    explicit CelluleParDefautInteractif(QString champ, QString champId, QObject* parent = nullptr);

    // Follows the pointer over the grid's views (a grid built again is followed again).
    void suivre(GrilleDonnees* grille);
    // The id of the row whose star is under the pointer.
    std::optional<qint64> idSurvole() const { return _survol; }

    RenduCellule rendu(std::function<bool(const LigneGrille&)> estParDefaut,
                       std::function<void(const LigneGrille&)> onTap) const;

    // The star centred in `zone`: filled or outlined.
    static void peindreEtoile(QPainter& peintre, const QRectF& zone, bool pleine, const QColor& couleur);

Q_SIGNALS:
    void redessinerDemande();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void _definirSurvol(std::optional<qint64> id);

    const QString _champ;
    const QString _champId;
    QPointer<GrilleDonnees> _grille;
    std::optional<qint64> _survol;
};
