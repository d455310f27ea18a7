#pragma once
// The three steps of the import dialog as discs joined by lines: the steps reached in the accent
// colour, the current one ringed in dark blue with its label in bold, the later ones grey.
#include <QWidget>

class IndicateurEtapesImport : public QWidget {
public:
    explicit IndicateurEtapesImport(QWidget* parent = nullptr);

    void definirEtape(int etape);
    int etape() const { return _etape; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evenement) override;

private:
    int _etape = 0;
};
