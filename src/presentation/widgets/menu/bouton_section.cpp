/*
 * Paints a menu button as a pictogram and a label centred together, on a translucent background
 * that depends on its state. The layout sizes it from sizeHint, which measures the label in bold,
 * while painting uses the bold font only for the current section. At paint time libelleAffiche
 * cuts the label to the width actually given, and the pictogram and remaining text are then
 * centred as one block. Changing the current section therefore needs a repaint but no new layout;
 * changing the language needs both.
 */
#include "presentation/widgets/menu/bouton_section.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

Pictogramme pictogrammeBoutonSection(SectionMenu section)
{
    switch (section) {
    case SectionMenu::serveurs: return Pictogramme::serveurs;
    case SectionMenu::configuration: return Pictogramme::parametres;
    case SectionMenu::marques: return Pictogramme::usine;
    case SectionMenu::fournisseurs: return Pictogramme::immeuble;
    case SectionMenu::categories: return Pictogramme::dossier;
    case SectionMenu::produits: return Pictogramme::inventaire;
    case SectionMenu::attributs: return Pictogramme::reglages;
    case SectionMenu::caracteristiques: return Pictogramme::listeCaracteristiques;
    case SectionMenu::listeAttente: return Pictogramme::nuageSynchronisation;
    }
    // The switch has no default, which lets the compiler warn about an enumerator without a case;
    // this return only serves a value outside the enumeration.
    return Pictogramme::serveurs;
}

constexpr int ecartPictogrammeLibelleSection = 6;
constexpr int margeHorizontaleBoutonSection = 3;

} // namespace

BoutonSection::BoutonSection(SectionMenu section, Gabarit gabarit, QWidget* parent)
    : QAbstractButton(parent), _section(section), _gabarit(gabarit)
{
    setText(traduire(cleLibelleSection(section)));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves, which the underMouse() test
    // in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    // The buttons of a row share its width, each getting at least its whole label when the row
    // has room.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BoutonSection::definirActuel(bool actuel)
{
    if (_actuel == actuel)
        return;
    _actuel = actuel;
    update();
}

QFont BoutonSection::_police(bool gras) const
{
    QFont police = font();
    police.setPixelSize(_gabarit.texte);
    police.setBold(gras);
    return police;
}

QString BoutonSection::libelleAffiche() const
{
    // In the one-row layout a button 100 px wide leaves 100 - 6 - 20 - 6 = 68 px for the label.
    // The difference can be negative near the minimum width, hence the floor at 0 below.
    const int place = width() - 2 * margeHorizontaleBoutonSection - _gabarit.pictogramme - ecartPictogrammeLibelleSection;
    return QFontMetrics(_police(_actuel)).elidedText(text(), Qt::ElideRight, qMax(0, place));
}

QSize BoutonSection::sizeHint() const
{
    const QFontMetrics mesures(_police(true));
    // The elision measures the glyphs' real extent, which the rounded advance may fall short of.
    const int libelle = qCeil(QFontMetricsF(_police(true)).boundingRect(text()).width()) + 2;
    // With the one-row sizes, a bold label measuring 60.3 px counts for 61 + 2 = 63, so the hint
    // is 6 + 20 + 6 + 63 = 95 px wide. The height follows the taller of pictogram and text.
    return {2 * margeHorizontaleBoutonSection + _gabarit.pictogramme + ecartPictogrammeLibelleSection + libelle,
            2 * _gabarit.marge + qMax(_gabarit.pictogramme, mesures.height())};
}

QSize BoutonSection::minimumSizeHint() const
{
    // Room for the pictogram alone: the layout may squeeze the label away entirely, but not the
    // pictogram.
    return {2 * margeHorizontaleBoutonSection + _gabarit.pictogramme, 2 * _gabarit.marge + _gabarit.pictogramme};
}

void BoutonSection::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    const QRectF cadre = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (_actuel || underMouse() || isDown()) {
        QPainterPath forme;
        forme.addRoundedRect(cadre, 8, 8);
        // The current state wins over pressed, and pressed over hover: about 20 %, 18 % and 10 %
        // white.
        const int opacite = _actuel ? 51 : (isDown() ? 46 : 26);
        peintre.fillPath(forme, QColor(255, 255, 255, opacite));
        if (_actuel) {
            peintre.setPen(QPen(QColor(255, 255, 255, 77), 1));
            peintre.drawPath(forme);
        }
    }
    if (hasFocus()) {
        peintre.setPen(QPen(Qt::white, 1, Qt::DashLine));
        peintre.setBrush(Qt::NoBrush);
        // Drawn 1 px inside the frame with a radius 1 px smaller, so the focus line runs parallel
        // to the current section's border without covering it.
        peintre.drawRoundedRect(cadre.adjusted(1, 1, -1, -1), 7, 7);
    }

    const QFont police = _police(_actuel);
    const QFontMetrics mesures(police);
    const int pictogramme = _gabarit.pictogramme;
    const QString libelle = libelleAffiche();
    const int largeurTexte = mesures.horizontalAdvance(libelle);
    const int largeurContenu = pictogramme + (libelle.isEmpty() ? 0 : ecartPictogrammeLibelleSection + largeurTexte);
    // With a 20 px pictogram and 60 px of text, the content is 86 px wide; a 120 px button starts
    // it at 17 and the text at 17 + 20 + 6 = 43. An empty label also drops the gap, which leaves
    // the pictogram centred by itself.
    const int x = (width() - largeurContenu) / 2;
    const QRect rectPictogramme(x, (height() - pictogramme) / 2, pictogramme, pictogramme);
    Pictogrammes::icone(pictogrammeBoutonSection(_section), Qt::white).paint(&peintre, rectPictogramme);
    if (libelle.isEmpty())
        return;
    peintre.setFont(police);
    peintre.setPen(Qt::white);
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get past the
    // pictogram.
    const QRect rectTexte(rectPictogramme.right() + 1 + ecartPictogrammeLibelleSection, 0, largeurTexte, height());
    peintre.drawText(rectTexte, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, libelle);
}

void BoutonSection::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange) {
        setText(traduire(cleLibelleSection(_section)));
        // The translated label has another width, so the layout must ask for the size hint again.
        updateGeometry();
    }
    QAbstractButton::changeEvent(evenement);
}
