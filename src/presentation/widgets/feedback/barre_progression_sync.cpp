/*
 * Paints a progress card by hand: icon, title, percentage ring, bar, message box and a row of step
 * markers. The constructor and mettreAJour store the data, then _construireEtapesProgression works
 * out each step's state and calls _disposer, which computes the rectangles that paintEvent reads.
 * Two animations feed the ring's value and the icon's angle, each storing a number and asking for
 * a repaint, while the bar and the colours follow _pourcentage at once. A resize only needs
 * _disposer, since the states do not depend on the size.
 */
#include "presentation/widgets/feedback/barre_progression_sync.h"

#include "plateforme/journal_console.h"
#include "plateforme/localisateur_services.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

namespace {

const QColor bleuFonceBarreSync(0x0D, 0x47, 0xA1);
const QColor grisPisteBarreSync(0xE0, 0xE0, 0xE0);
const QColor grisBoiteBarreSync(0xF5, 0xF5, 0xF5);
// The same grey as the tracks under a separate name, so the circles of steps not begun can change
// alone.
const QColor grisEtapeBarreSync(0xE0, 0xE0, 0xE0);
const QColor grisFonceBarreSync(0x61, 0x61, 0x61);
const QColor orangeBarreSync(0xFF, 0x98, 0x00);
const QColor orangeClairBarreSync(0xFF, 0xE0, 0xB2);
const QColor orangeFonceBarreSync(0xE6, 0x51, 0x00);
constexpr double largeurMaxCarteSync = 560;
constexpr double margeCarteSync = 24;
// Holds the largest circle (36), a gap of 4 and 24 px of text.
constexpr double hauteurRangeeEtapesSync = 64;

// Takes the console given, else the registered one, else a new one. Registration is tested before
// the instance is asked for, and the last resort exists because the log call uses the pointer
// without a check.
std::shared_ptr<JournalConsole> consoleBarreSync(std::shared_ptr<JournalConsole> console)
{
    if (console)
        return console;
    if (LocalisateurServices::instance().estEnregistre<JournalConsole>())
        return obtenirInstance<JournalConsole>();
    return std::make_shared<JournalConsole>();
}

// Works on a copy, so the widget's own font is untouched. Fractional sizes are kept, which the
// shrinking of step texts relies on.
QFont policeBarreSync(const QFont& base, double points, bool gras)
{
    QFont police = base;
    police.setPointSizeF(points);
    police.setBold(gras);
    return police;
}

} // namespace

// Out-of-range percentages are brought back to the nearest bound, so 130 is kept as 100 and -5 as
// 0; the colour, the bar and the ring rely on that range.
BarreProgressionSync::BarreProgressionSync(int pourcentage, QString message, QString titre,
                                           QList<QVariantMap> etapesVisuelles, QMap<QString, double> progressionEtapes,
                                           QWidget* parent, std::shared_ptr<JournalConsole> console)
    : QWidget(parent),
      _pourcentage(std::clamp(pourcentage, 0, 100)),
      _message(std::move(message)),
      _titre(std::move(titre)),
      _etapes(std::move(etapesVisuelles)),
      _progression(std::move(progressionEtapes)),
      _console(consoleBarreSync(std::move(console))),
      _animationValeur(new QVariantAnimation(this)),
      _animationIcone(new QVariantAnimation(this)),
      _rondMessage(new IndicateurRotatif(bleuFonceBarreSync, 14, 2, this))
{
    setObjectName(QStringLiteral("barreProgressionSync"));
    setMinimumSize(280, 420);
    _animationValeur->setDuration(500);
    connect(_animationValeur, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _valeurAffichee = v.toDouble();
        update();
    });
    // One full turn during the first 2 seconds, then still.
    _animationIcone->setDuration(2000);
    _animationIcone->setStartValue(0.0);
    _animationIcone->setEndValue(2 * 3.14159);
    connect(_animationIcone, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _angleIcone = v.toDouble();
        update();
    });
    // Runs once the members are set, so that markers and rectangles exist before the first paint.
    // The geometry is computed again on each resize.
    _construireEtapesProgression(_pourcentage);
    // The ring starts from 0 when the card first shows.
    _animationValeur->setStartValue(0.0);
    _animationValeur->setEndValue(static_cast<double>(_pourcentage));
    _animationValeur->start();
}

BarreProgressionSync::~BarreProgressionSync() = default;

// Replaces all the data at once; a step or progression left out of the new values is gone from the
// card.
void BarreProgressionSync::mettreAJour(int pourcentage, QString message, QString titre, QList<QVariantMap> etapesVisuelles,
                                       QMap<QString, double> progressionEtapes)
{
    _pourcentage = std::clamp(pourcentage, 0, 100);
    _message = std::move(message);
    _titre = std::move(titre);
    _etapes = std::move(etapesVisuelles);
    _progression = std::move(progressionEtapes);
    _construireEtapesProgression(_pourcentage);
    _animationValeur->stop();
    // The ring leaves from the value on screen, not from the previous target, so it does not jump
    // when updates follow closely. If it shows 40 on its way to 50 and 70 arrives, it runs from 40
    // to 70.
    _animationValeur->setStartValue(_valeurAffichee);
    _animationValeur->setEndValue(static_cast<double>(_pourcentage));
    _animationValeur->start();
    // The title, message, steps and bar are not animated, so they need this repaint even when the
    // percentage is unchanged.
    update();
}

// Each bound belongs to the band above it: 29 is red, 30 orange, 60 blue and 90 green.
QColor BarreProgressionSync::couleurPourcentage(int pourcentage)
{
    if (pourcentage < 30)
        return {0xE5, 0x39, 0x35};
    if (pourcentage < 60)
        return {0xFF, 0x98, 0x00};
    if (pourcentage < 90)
        return {0x21, 0x96, 0xF3};
    return {0x43, 0xA0, 0x47};
}

QSize BarreProgressionSync::sizeHint() const
{
    // At this width the card takes 520 - 32 = 488 px; its cap of 560 is reached from a width of
    // 592.
    return {520, 480};
}

// Reads _etapes, _progression and _message, which must be set beforehand. Steps are matched to
// their progress by their exact message text, so two steps with the same message share one state.
void BarreProgressionSync::_construireEtapesProgression(int pourcentage)
{
    _marqueurs.clear();
    QString symboles;
    for (const QVariantMap& etape : std::as_const(_etapes)) {
        MarqueurEtape marqueur;
        marqueur.texte = etape.value(QStringLiteral("message")).toString();
        // An empty map (start of a run) leaves every step grey, even the first.
        const auto trouvee = _progression.constFind(marqueur.texte);
        // Presence in the map is what marks a step as begun, even at 0.0. With steps A, B, C and a
        // map of A at 1.0 and B at 0.3, A is done, B is in progress and C is grey.
        if (trouvee == _progression.constEnd())
            marqueur.etat = EtatEtape::nonCommencee;
        else
            marqueur.etat = *trouvee >= 1.0 ? EtatEtape::terminee : EtatEtape::enCours;
        // These symbols serve only the log line below, one per step in order.
        symboles += marqueur.etat == EtatEtape::terminee ? QStringLiteral("🟠")
                    : marqueur.etat == EtatEtape::enCours ? QStringLiteral("🟡")
                                                           : QStringLiteral("⚪");
        _marqueurs.append(marqueur);
    }
    if (!_progression.isEmpty())
        _console->debug(QStringLiteral("🎨 [BARRE_SYNC] ") + symboles + QStringLiteral(" pct=") + QString::number(pourcentage)
                        + QStringLiteral(" \"") + _message + u'"');
    // The presence of steps changes the card's height and their number changes the slots, so the
    // layout follows every rebuild.
    _disposer();
}

// Stacks the parts from top to bottom with a running y. It depends on the widget's size, its font,
// the markers and the message, and must run again when one of them changes.
void BarreProgressionSync::_disposer()
{
    const double largeur = std::min<double>(width() - 32, largeurMaxCarteSync);
    const QFontMetricsF titre(policeBarreSync(font(), 13, true));
    // These terms repeat the increments of y below, in the same order; a change to one must be
    // made in the other or the card will not fit its content. With steps they add up to 356 plus
    // the title's height, before the padding.
    const double hauteurContenu = 48 + 12 + titre.height() + 16 + 120 + 20 + 8 + 16 + 36 + 16
                                  + (_marqueurs.isEmpty() ? 0 : hauteurRangeeEtapesSync);
    const double hauteur = hauteurContenu + 2 * margeCarteSync;
    // Centred in the widget, but never closer than 8 px to the top: when the widget is too short,
    // the bottom is cut and the title stays visible.
    _carte = QRectF((width() - largeur) / 2, std::max(8.0, (height() - hauteur) / 2), largeur, hauteur);
    const double interieur = largeur - 2 * margeCarteSync;
    const double gauche = _carte.left() + margeCarteSync;
    double y = _carte.top() + margeCarteSync;
    _icone = QRectF(_carte.center().x() - 24, y, 48, 48);
    y += 48 + 12;
    _zoneTitre = QRectF(gauche, y, interieur, titre.height());
    y += titre.height() + 16;
    _anneau = QRectF(_carte.center().x() - 60, y, 120, 120);
    y += 120 + 20;
    _barre = QRectF(gauche, y, interieur, 8);
    y += 8 + 16;
    _boiteMessage = QRectF(gauche, y, interieur, 36);
    y += 36 + 16;
    _rangeeEtapes = QRectF(gauche, y, interieur, _marqueurs.isEmpty() ? 0 : hauteurRangeeEtapesSync);

    // Each step gets W / n: the circle 0.45 of it within 20–36 px, the text 0.13 within 6–9 pt.
    const qsizetype n = _marqueurs.size();
    if (n > 0) {
        // With 440 px inside and 4 steps, a slot is 110 wide and both sizes reach their maximum,
        // 36 px and 9 pt. With 10 steps it is 44 wide, and 19.8 and 5.72 are raised to 20 px and 6
        // pt.
        const double emplacement = interieur / static_cast<double>(n);
        const double diametre = std::clamp(0.45 * emplacement, 20.0, 36.0);
        const double points = std::clamp(0.13 * emplacement, 6.0, 9.0);
        for (qsizetype i = 0; i < n; ++i) {
            MarqueurEtape& marqueur = _marqueurs[i];
            const double centre = gauche + emplacement * (static_cast<double>(i) + 0.5);
            marqueur.cercle = QRectF(centre - diametre / 2, y, diametre, diametre);
            // The text gets its whole slot less 2 px on each side, so neighbouring texts keep 4 px
            // apart.
            marqueur.zoneTexte = QRectF(gauche + emplacement * static_cast<double>(i) + 2, y + diametre + 4, emplacement - 4,
                                        hauteurRangeeEtapesSync - diametre - 4);
            marqueur.taillePolice = points;
        }
    }
    const QFontMetricsF petit(policeBarreSync(font(), 9, false));
    // The spinner is placed from the text's measured width because the text is drawn centred. For
    // a text 100 wide it starts 50 + 22 = 72 px left of the centre; the 7 is half of the 14 given
    // to its constructor.
    const double largeurTexte = std::min(petit.horizontalAdvance(_message), interieur - 40);
    _rondMessage->move(static_cast<int>(_boiteMessage.center().x() - largeurTexte / 2 - 22),
                       static_cast<int>(_boiteMessage.center().y() - 7));
}

void BarreProgressionSync::resizeEvent(QResizeEvent* evenement)
{
    QWidget::resizeEvent(evenement);
    _disposer();
}

void BarreProgressionSync::showEvent(QShowEvent* evenement)
{
    QWidget::showEvent(evenement);
    // The flag lets the icon turn on the first showing only; hiding and showing the card again
    // does not restart it.
    if (!_iconeTournee) {
        _iconeTournee = true;
        _animationIcone->start();
    }
}

void BarreProgressionSync::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::TextAntialiasing);
    // Taken from the real percentage, not the animated one, so the ring has its final colour while
    // it is still filling.
    const QColor couleur = couleurPourcentage(_pourcentage);

    // The card and its soft shadow.
    for (int i = 6; i > 0; --i) {
        // Six faint layers, the widest first, add up near the card and thin out to one at the rim.
        // The shift of 2 px makes the shadow fall slightly downwards.
        QColor ombre(0, 0, 0, 6);
        peintre.setPen(Qt::NoPen);
        peintre.setBrush(ombre);
        peintre.drawRoundedRect(_carte.adjusted(-i, -i + 2, i, i + 2), 12 + i, 12 + i);
    }
    peintre.setBrush(Qt::white);
    peintre.drawRoundedRect(_carte, 12, 12);

    // The sync icon, turned by the elapsed fraction of its first 2 seconds.
    peintre.save();
    // With the origin at the icon's centre, the rotation turns it in place. The restore afterwards
    // keeps the rest of the card upright.
    peintre.translate(_icone.center());
    // The minus sign turns it anticlockwise. The same 3.14159 is used for the animation's end
    // value, so the last frame is a full 360 degrees and the icon ends upright.
    peintre.rotate(-_angleIcone * 180.0 / 3.14159);
    Pictogrammes::icone(Pictogramme::synchronisation, bleuFonceBarreSync)
        .paint(&peintre, QRect(-24, -24, 48, 48));
    peintre.restore();

    peintre.setPen(Qt::black);
    peintre.setFont(policeBarreSync(font(), 13, true));
    peintre.drawText(_zoneTitre, Qt::AlignCenter | Qt::TextSingleLine,
                     peintre.fontMetrics().elidedText(_titre, Qt::ElideRight, static_cast<int>(_zoneTitre.width())));

    // The ring: a light grey track, the value in the percentage colour from the top, clockwise.
    const QRectF piste = _anneau.adjusted(4, 4, -4, -4);
    peintre.setBrush(Qt::NoBrush);
    peintre.setPen(QPen(grisPisteBarreSync, 8));
    peintre.drawEllipse(piste);
    QPen arc(couleur, 8);
    // Qt's default square cap would run past both ends and show more than the value.
    arc.setCapStyle(Qt::FlatCap);
    peintre.setPen(arc);
    // Angles are in sixteenths of a degree, 90 * 16 is the top, and a negative span runs
    // clockwise. At 25 % the span is -1440, a quarter turn.
    peintre.drawArc(piste, 90 * 16, -static_cast<int>(_valeurAffichee / 100.0 * 360 * 16));
    peintre.setFont(policeBarreSync(font(), 20, true));
    peintre.setPen(couleur);
    peintre.drawText(_anneau, Qt::AlignCenter, QString::number(qRound(_valeurAffichee)) + u'%');

    // The bar, set at once, with its gradient from 70 % opacity to the full colour.
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(grisPisteBarreSync);
    peintre.drawRoundedRect(_barre, 4, 4);
    // At 0 only the track shows.
    if (_pourcentage > 0) {
        const QRectF rempli(_barre.left(), _barre.top(), _barre.width() * _pourcentage / 100.0, _barre.height());
        // The gradient spans the filled part, not the whole track, so the full colour is reached
        // at the bar's leading end at any percentage.
        QLinearGradient degrade(rempli.topLeft(), rempli.topRight());
        QColor debut = couleur;
        debut.setAlphaF(0.7);
        degrade.setColorAt(0, debut);
        degrade.setColorAt(1, couleur);
        peintre.setBrush(degrade);
        peintre.drawRoundedRect(rempli, 4, 4);
    }

    // The message box: the spinner (a child) and the step's text, centred.
    peintre.setBrush(grisBoiteBarreSync);
    peintre.drawRoundedRect(_boiteMessage, 8, 8);
    peintre.setFont(policeBarreSync(font(), 9, false));
    peintre.setPen(grisFonceBarreSync);
    // Used only for its width, as the limit for eliding: a box of 440 allows 388 px of text. The
    // text itself is centred in the whole box, and the narrower limit leaves space for the
    // spinner.
    const QRectF zoneMessage = _boiteMessage.adjusted(40, 0, -12, 0);
    peintre.drawText(_boiteMessage.adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     peintre.fontMetrics().elidedText(_message, Qt::ElideRight, static_cast<int>(zoneMessage.width())));

    // The step markers.
    for (const MarqueurEtape& marqueur : std::as_const(_marqueurs)) {
        QColor fond = grisEtapeBarreSync;
        QColor icone = grisFonceBarreSync;
        QColor texte = grisFonceBarreSync;
        bool gras = false;
        // Reset for each marker, because the previous one left its text pen set and the circle
        // would get an outline.
        peintre.setPen(Qt::NoPen);
        if (marqueur.etat == EtatEtape::enCours) {
            fond = orangeClairBarreSync;
            icone = orangeFonceBarreSync;
            texte = orangeBarreSync;
            gras = true;
            peintre.setPen(QPen(orangeBarreSync, 2));
        } else if (marqueur.etat == EtatEtape::terminee) {
            fond = orangeBarreSync;
            icone = Qt::white;
            texte = orangeBarreSync;
        }
        peintre.setBrush(fond);
        peintre.drawEllipse(marqueur.cercle);
        // The marker's place in the list is also its step's index, since the markers are built one
        // per step in the same order. The constant view keeps the list from detaching, so the
        // pointer difference is valid.
        const qsizetype index = &marqueur - _marqueurs.constData();
        bool ok = false;
        const int code = _etapes.value(index).value(QStringLiteral("icone")).toInt(&ok);
        // The map holds the icon as an integer cast to Pictogramme. A missing, non-numeric or
        // non-positive value gives the synchronisation icon.
        const Pictogramme pictogramme = ok && code > 0 ? static_cast<Pictogramme>(code) : Pictogramme::synchronisation;
        const double cote = marqueur.cercle.width() / 2;
        Pictogrammes::icone(pictogramme, icone)
            .paint(&peintre, QRectF(marqueur.cercle.center().x() - cote / 2, marqueur.cercle.center().y() - cote / 2, cote, cote)
                                 .toRect());
        // The text shrinks to its slot when too long, never grows.
        QFont police = policeBarreSync(font(), marqueur.taillePolice, gras);
        const double naturelle = QFontMetricsF(police).horizontalAdvance(marqueur.texte);
        // Width is taken as proportional to size: a text 212 wide at 9 pt in a slot of 106 is
        // drawn at 4.5 pt. The floor of 1 keeps the size positive, as setPointSizeF requires.
        if (naturelle > marqueur.zoneTexte.width() && naturelle > 0)
            police.setPointSizeF(std::max(1.0, marqueur.taillePolice * marqueur.zoneTexte.width() / naturelle));
        peintre.setFont(police);
        peintre.setPen(texte);
        peintre.drawText(marqueur.zoneTexte, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, marqueur.texte);
    }
}
