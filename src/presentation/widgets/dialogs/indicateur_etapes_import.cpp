/*
 * Paints the whole step strip from one number, the current step, and a table of icons and
 * translation keys. definirEtape stores the step, refreshes the accessible texts and schedules a
 * repaint; paintEvent then picks colours and fonts by comparing each position with that step.
 */
#include "presentation/widgets/dialogs/indicateur_etapes_import.h"

#include "presentation/widgets/dialogs/couleurs_import.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QPainter>
#include <array>

namespace {

constexpr int rayonDisqueImport = 18;
constexpr int largeurEtapeImport = 160;
const QColor grisEtape(0xFFBDBDBD);

struct EtapeImport {
    Pictogramme icone;
    const char* cle;
};
// The position in this table is the step number, from 0. The drawing loop and the width
// calculations use a literal 3, so they must change along with it.
constexpr std::array<EtapeImport, 3> etapesImport{{{Pictogramme::document, "import.etape_selection"},
                                                   {Pictogramme::visibilite, "import.apercu"},
                                                   {Pictogramme::televerser, "import.etape_import"}}};

} // namespace

IndicateurEtapesImport::IndicateurEtapesImport(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IndicateurEtapesImport::definirEtape(int etape)
{
    _etape = etape;
    QStringList libelles;
    for (const EtapeImport& e : etapesImport)
        libelles.append(traduire(QLatin1String(e.cle)));
    // The labels are painted rather than held by child widgets, so assistive tools can read them
    // only from these texts.
    setAccessibleName(libelles.join(QStringLiteral(" › ")));
    setAccessibleDescription(libelles.value(etape));
    update();
}

QSize IndicateurEtapesImport::sizeHint() const
{
    // Painting needs 52 pixels plus one line of text: with a 16 pixel line that is 68, within the
    // 84 returned here.
    return {3 * largeurEtapeImport, 2 * rayonDisqueImport + 3 * fontMetrics().height()};
}

QSize IndicateurEtapesImport::minimumSizeHint() const
{
    return sizeHint();
}

void IndicateurEtapesImport::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    const QColor accent = couleurAccentImport();
    const int largeur = qMax(width(), 3 * largeurEtapeImport);
    const int pas = largeur / 3;
    const int haut = 8 + rayonDisqueImport;
    for (int i = 0; i < 3; ++i) {
        // Each disc sits in the middle of its third: a width of 480 gives a step of 160 and
        // centres at 80, 240 and 400.
        const int centre = pas * i + pas / 2;
        if (i < 2) {
            // The line after disc i is coloured only once step i + 1 is reached: at step 1 the
            // first line has the accent and the second is grey.
            peintre.setPen(QPen(i < _etape ? accent : grisEtape, 2));
            peintre.drawLine(centre + rayonDisqueImport + 6, haut, centre + pas - rayonDisqueImport - 6, haut);
        }
        const bool atteinte = i <= _etape;
        peintre.setPen(i == _etape ? QPen(couleurAccentFonceImport(), 3) : Qt::NoPen);
        peintre.setBrush(atteinte ? accent : grisEtape);
        peintre.drawEllipse(QPoint(centre, haut), rayonDisqueImport, rayonDisqueImport);
        Pictogrammes::icone(etapesImport.at(i).icone, Qt::white)
            .paint(&peintre, QRect(centre - 10, haut - 10, 20, 20));
        QFont police = font();
        police.setBold(i == _etape);
        peintre.setFont(police);
        peintre.setPen(atteinte ? accent : QColor(0xFF9E9E9E));
        const QRect zoneTexte(centre - pas / 2, haut + rayonDisqueImport + 4, pas, fontMetrics().height() + 4);
        // The text is measured with the font actually set, since bold is usually wider, and is cut
        // 8 pixels short of the column so that neighbouring labels do not touch.
        peintre.drawText(zoneTexte, Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(police).elidedText(traduire(QLatin1String(etapesImport.at(i).cle)),
                                                         Qt::ElideRight, pas - 8));
    }
}
