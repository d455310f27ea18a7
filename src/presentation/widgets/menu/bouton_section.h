#pragma once
// One section button of the top menu: its pictogram and, 6 px to its right, its label on one
// line, centred, cut with an ellipsis when it does not fit; the current section's button has a
// translucent white background and border and a bold label. Drawn white on the menu's blue.
// Its size asks for the whole label in bold, whichever section is current: the menu's layout
// depends on the window's width alone, and a label is cut only when the width runs short.
#include "config/enumerations.h"

#include <QAbstractButton>

class BoutonSection : public QAbstractButton {
    Q_OBJECT
public:
    // Sizes of one layout of the menu: pictogram, label and vertical padding, in pixels.
    struct Gabarit {
        int pictogramme;
        int texte;
        int marge;
    };
    static constexpr Gabarit gabaritUneRangee{20, 14, 6};
    static constexpr Gabarit gabaritDeuxRangees{16, 12, 4};

    BoutonSection(SectionMenu section, Gabarit gabarit, QWidget* parent = nullptr);

    SectionMenu section() const { return _section; }
    bool estActuel() const { return _actuel; }
    void definirActuel(bool actuel);

    // The label as drawn at the button's width: the whole label, or its start and an ellipsis.
    QString libelleAffiche() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;

private:
    QFont _police(bool gras) const;

    SectionMenu _section;
    Gabarit _gabarit;
    bool _actuel = false;
};
