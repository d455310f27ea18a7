/*
 * Shows one colour as hexadecimal text, three slider positions and a preview, and keeps them in
 * step. The shared state is _couleurSelectionnee with its hue, saturation and lightness in _tsl.
 * Typing a complete code sets the colour, then derives _tsl from it; moving a slider fills _tsl
 * first, then derives the colour and rewrites the text. Both paths end in _redessiner, which reads
 * the two members, so they must agree before it runs. afficher wraps the widget in a dialog and
 * suspends until that dialog closes.
 */
#include "presentation/widgets/selecteur_couleur.h"

#include "config/constantes_interface.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/glissiere_degrade.h"
#include "presentation/widgets/pictogrammes.h"

#include <QAction>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The sliders' integer steps: tenths of a degree, thousandths of saturation and lightness,
// fine enough to read as continuous.
constexpr int echelleTeinteSelecteur = 10;
constexpr int echelleFractionSelecteur = 1000;

// Gives one colour channel from its place t on the hue circle, counted in turns. The channel
// climbs from p to q over the first sixth, stays at q until one half, falls back to p by two
// thirds and stays there. With p = 0 and q = 1, t = 1/12 gives 0.5.
double composanteTslCouleur(double p, double q, double t)
{
    // depuisTsl shifts a hue below one turn by a third either way, so t lies between -1/3 and 4/3
    // and a single correction brings it back into range.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

QLabel* texteSelecteurCouleur(const QString& texte, int points, QFont::Weight graisse, const QColor& couleur = {})
{
    auto* libelle = new QLabel(texte);
    // A translation containing markup is shown as written instead of being rendered.
    libelle->setTextFormat(Qt::PlainText);
    QFont police = libelle->font();
    police.setPointSize(points);
    police.setWeight(graisse);
    libelle->setFont(police);
    // The default QColor is invalid, which leaves the label its inherited text colour.
    if (couleur.isValid()) {
        QPalette palette = libelle->palette();
        palette.setColor(QPalette::WindowText, couleur);
        libelle->setPalette(palette);
    }
    return libelle;
}

} // namespace

QString SelecteurCouleur::couleurVersHex(const QColor& couleur)
{
    // rgb() carries the alpha in its top byte. Without the mask an opaque colour would print eight
    // digits; with it, pure blue is padded to "0000FF".
    const QRgb rgb = couleur.rgb() & 0xFFFFFF;
    return u'#' + QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

QColor SelecteurCouleur::hexVersCouleur(const QString& texte)
{
    QString chiffres = texte;
    chiffres.remove(u'#');
    // toUInt alone would also take a sign or white space.
    static const QRegularExpression sixChiffres(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    // Six digits stay within 24 bits, so the conversion below cannot overflow. White is also the
    // answer for a valid "FFFFFF", so a caller cannot tell a refused text from it.
    if (!sixChiffres.match(chiffres).hasMatch())
        return Qt::white;
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | chiffres.toUInt(nullptr, 16)));
}

CouleurTsl SelecteurCouleur::versTsl(const QColor& couleur)
{
    const double r = couleur.red() / 255.0;
    const double v = couleur.green() / 255.0;
    const double b = couleur.blue() / 255.0;
    const double haut = std::max({r, v, b});
    const double bas = std::min({r, v, b});
    CouleurTsl tsl;
    tsl.luminosite = (haut + bas) / 2;
    // Greys, black and white leave here with hue and saturation at 0. Going on would divide by a
    // zero spread.
    if (haut == bas)
        return tsl;
    const double ecart = haut - bas;
    tsl.saturation = tsl.luminosite > 0.5 ? ecart / (2 - haut - bas) : ecart / (haut + bas);
    double teinte = 0;
    // The strongest channel picks the sector, and the two others place the hue inside it, in units
    // of 60 degrees. For #336699 the channels are 0.2, 0.4 and 0.6: lightness 0.4, saturation 0.4
    // / 0.8 = 0.5, and (0.2 - 0.4) / 0.4 + 4 = 3.5, so 210 degrees. In the red sector, adding 6
    // when blue exceeds green keeps the hue from going negative.
    if (haut == r)
        teinte = (v - b) / ecart + (v < b ? 6 : 0);
    else if (haut == v)
        teinte = (b - r) / ecart + 2;
    else
        teinte = (r - v) / ecart + 4;
    tsl.teinte = teinte * 60;
    return tsl;
}

QColor SelecteurCouleur::depuisTsl(const CouleurTsl& tsl)
{
    const double s = qBound(0.0, tsl.saturation, 1.0);
    const double l = qBound(0.0, tsl.luminosite, 1.0);
    // The hue is clamped before the modulo, so 370 becomes 360 and then 0, not 10. Both ends of
    // the hue range therefore give the same colour.
    const double h = std::fmod(qBound(0.0, tsl.teinte, 360.0), 360.0) / 360.0;
    double r = l, v = l, b = l;
    if (s > 0) {
        // q and p are the highest and lowest channel values, with the lightness midway between
        // them. Hue 210, saturation 0.5 and lightness 0.4 give q = 0.6 and p = 0.2; the channels
        // come out as 0.2, 0.4 and 0.6, which is #336699 again.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = composanteTslCouleur(p, q, h + 1.0 / 3);
        v = composanteTslCouleur(p, q, h);
        b = composanteTslCouleur(p, q, h - 1.0 / 3);
    }
    return QColor(qRound(r * 255), qRound(v * 255), qRound(b * 255));
}

// The initial colour passes through rgb(), and QColor built from a QRgb ignores the alpha, so the
// state starts opaque. Widgets created here without a parent get one when their layout joins the
// widget's own.
SelecteurCouleur::SelecteurCouleur(const QColor& couleurInitiale, std::function<void(QColor, QString)> onCouleurValidee,
                                   std::function<void()> onAnnule, QWidget* parent)
    : QWidget(parent),
      _onCouleurValidee(std::move(onCouleurValidee)),
      _couleurSelectionnee(couleurInitiale.rgb()),
      _apercu(new QLabel),
      _hex(new QLineEdit),
      _teinte(new GlissiereDegrade),
      _saturation(new GlissiereDegrade),
      _luminosite(new GlissiereDegrade)
{
    setObjectName(QStringLiteral("selecteurCouleur"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(16);

    auto* titre = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::palette, ConstantesInterface::couleurVertFonce()).pixmap(24, 24));
    titre->addWidget(icone);
    titre->addWidget(texteSelecteurCouleur(traduire(QStringLiteral("attributs.choisir_couleur")), 18, QFont::Bold), 1);
    colonne->addLayout(titre);

    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(16);
    // The style sheet written by _redessiner selects the preview by this name; changing one
    // without the other would lose its background.
    _apercu->setObjectName(QStringLiteral("apercuCouleur"));
    _apercu->setFixedSize(60, 60);
    auto* ombre = new QGraphicsDropShadowEffect(_apercu);
    QColor grisOmbre = ConstantesInterface::couleurGrisClair();
    grisOmbre.setAlphaF(0.4);
    ombre->setColor(grisOmbre);
    ombre->setBlurRadius(8);
    ombre->setOffset(0, 2);
    _apercu->setGraphicsEffect(ombre);
    rangee->addWidget(_apercu);
    auto* blocHex = new QVBoxLayout;
    blocHex->setSpacing(2);
    auto* libelleHex = new QLabel(traduire(QStringLiteral("commun.code_hex")));
    libelleHex->setBuddy(_hex);
    blocHex->addWidget(libelleHex);
    _hex->setObjectName(QStringLiteral("champHex"));
    _hex->setAccessibleName(traduire(QStringLiteral("commun.code_hex")));
    _hex->addAction(Pictogrammes::icone(Pictogramme::diese, ConstantesInterface::couleurGrisFonce()), QLineEdit::LeadingPosition);
    // Seven characters hold the "#" and six digits, the only length _onHexChange acts on.
    FiltresSaisie{.caracteresAcceptes = QRegularExpression(QStringLiteral("[0-9A-Fa-f#]")), .longueurMax = 7}.appliquer(_hex);
    _hex->setText(couleurVersHex(_couleurSelectionnee));
    // textEdited reports the user's edits but not setText, so the text written after a slider move
    // does not come back as an edit.
    connect(_hex, &QLineEdit::textEdited, this, &SelecteurCouleur::_onHexChange);
    blocHex->addWidget(_hex);
    rangee->addLayout(blocHex, 1);
    colonne->addLayout(rangee);

    colonne->addWidget(texteSelecteurCouleur(traduire(QStringLiteral("attributs.ajuster_couleur")), 13, QFont::DemiBold,
                                  ConstantesInterface::couleurGrisFonce()));
    QList<QLabel*> libelles;
    const auto ligneGlissiere = [&](GlissiereDegrade* glissiere, const char* nom, const char* cle, int maximum, int pas) {
        auto* ligne = new QHBoxLayout;
        auto* libelle = texteSelecteurCouleur(traduire(QLatin1String(cle)), 12, QFont::Normal);
        // 80 wide, or what the longest translation needs.
        libelle->setMinimumWidth(80);
        libelles.append(libelle);
        libelle->setBuddy(glissiere);
        ligne->addWidget(libelle);
        glissiere->setObjectName(QLatin1String(nom));
        glissiere->setAccessibleName(libelle->text());
        glissiere->setRange(0, maximum);
        glissiere->setSingleStep(pas);
        // A page step is a tenth of the range: 36 degrees of hue, or 0.1 of saturation or
        // lightness.
        glissiere->setPageStep(maximum / 10);
        connect(glissiere, &QAbstractSlider::valueChanged, this, &SelecteurCouleur::_onGlissiereChange);
        ligne->addWidget(glissiere, 1);
        colonne->addLayout(ligne);
    };
    // The arrows move by a degree or by a hundredth.
    ligneGlissiere(_teinte, "glissiereTeinte", "attributs.teinte", 360 * echelleTeinteSelecteur, echelleTeinteSelecteur);
    ligneGlissiere(_saturation, "glissiereSaturation", "attributs.saturation", echelleFractionSelecteur, echelleFractionSelecteur / 100);
    ligneGlissiere(_luminosite, "glissiereLuminosite", "attributs.luminosite", echelleFractionSelecteur, echelleFractionSelecteur / 100);
    // The labels all take the width of the widest one, so the three sliders start at the same
    // abscissa whatever the language.
    int largeurLibelles = 80;
    for (const QLabel* libelle : std::as_const(libelles))
        largeurLibelles = std::max(largeurLibelles, libelle->sizeHint().width());
    for (QLabel* libelle : std::as_const(libelles))
        libelle->setFixedWidth(largeurLibelles);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = new QPushButton(traduire(QStringLiteral("commun.annuler")));
    annuler->setObjectName(QLatin1String(nomBoutonAnnuler));
    annuler->setFlat(true);
    // An auto-default button in a dialog becomes the default when it gets the focus; this one
    // leaves that role to the validation button.
    annuler->setAutoDefault(false);
    connect(annuler, &QPushButton::clicked, this, [onAnnule = std::move(onAnnule)] {
        if (onAnnule)
            onAnnule();
    });
    auto* valider = new QPushButton(Pictogrammes::icone(Pictogramme::coche, Qt::white), traduire(QStringLiteral("commun.valider")));
    valider->setObjectName(QLatin1String(nomBoutonValider));
    valider->setDefault(true);
    valider->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; padding: 6px 14px; }")
                               .arg(ConstantesInterface::couleurVertFonce().name()));
    // The colour and the text can differ: with an unfinished "#12" in the field, the colour is
    // still the last complete one.
    connect(valider, &QPushButton::clicked, this, [this] {
        if (_onCouleurValidee)
            _onCouleurValidee(_couleurSelectionnee, _hex->text());
    });
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    colonne->addLayout(boutons);

    // _tsl must be filled before the first drawing, which takes the slider positions and gradients
    // from it.
    _mettreAJourHSL(_couleurSelectionnee);
    _redessiner();
}

QCoro::Task<std::optional<QColor>> SelecteurCouleur::afficher(QWidget* parent, QColor couleurInitiale)
{
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("dialogSelecteurCouleur"));
    dialogue->setWindowTitle(traduire(QStringLiteral("attributs.choisir_couleur")));
    dialogue->setModal(true);
    dialogue->setFixedWidth(400);
    auto* cadre = new QVBoxLayout(dialogue);
    cadre->setContentsMargins(24, 24, 24, 24);
    // Kept by the dialog: the waiting coroutine reads it once the dialog has closed.
    auto choisie = std::make_shared<std::optional<QColor>>();
    // The callbacks may outlive the dialog, so they reach it through a guarded pointer.
    QPointer<QDialog> garde(dialogue);
    cadre->addWidget(new SelecteurCouleur(
        couleurInitiale,
        [garde, choisie](QColor couleur, QString) {
            *choisie = couleur;
            if (garde)
                garde->accept();
        },
        [garde] {
            if (garde)
                garde->reject();
        }));
    // open() returns at once and leaves the event loop running; the wait happens at the co_await
    // below.
    dialogue->open();
    dialogue->findChild<QLineEdit*>(QStringLiteral("champHex"))->setFocus();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // Without a result the dialog may already have gone with its parent, so it is not touched
    // again.
    if (!resultat)
        co_return std::nullopt;
    // Closing only hides the dialog. Without this it would stay in memory as long as its parent.
    dialogue->deleteLater();
    if (*resultat != QDialog::Accepted)
        co_return std::nullopt;
    co_return *choisie;
}

void SelecteurCouleur::_onHexChange(const QString& texte)
{
    // An incomplete text changes nothing: the colour stays the last complete one.
    if (texte.size() != 7 || !texte.startsWith(u'#'))
        return;
    _couleurSelectionnee = hexVersCouleur(texte);
    // The typed text is not rewritten, which leaves the user's letter case and cursor alone.
    _mettreAJourHSL(_couleurSelectionnee);
    _redessiner();
}

void SelecteurCouleur::_onGlissiereChange()
{
    // All three sliders are read whichever one moved; a hue position of 2105 means 210.5 degrees.
    _tsl.teinte = static_cast<double>(_teinte->value()) / echelleTeinteSelecteur;
    _tsl.saturation = static_cast<double>(_saturation->value()) / echelleFractionSelecteur;
    _tsl.luminosite = static_cast<double>(_luminosite->value()) / echelleFractionSelecteur;
    // _tsl is not derived back from the rounded colour. At zero saturation versTsl would answer
    // hue 0, and the hue slider would lose its place.
    _couleurSelectionnee = depuisTsl(_tsl);
    _hex->setText(couleurVersHex(_couleurSelectionnee));
    _redessiner();
}

void SelecteurCouleur::_mettreAJourHSL(const QColor& couleur)
{
    _tsl = versTsl(couleur);
}

void SelecteurCouleur::_redessiner()
{
    _apercu->setStyleSheet(QStringLiteral("#apercuCouleur { background-color: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(_couleurSelectionnee.name(), ConstantesInterface::couleurGrisClair().name()));
    const QList<std::pair<GlissiereDegrade*, int>> positions{{_teinte, qRound(_tsl.teinte * echelleTeinteSelecteur)},
                                                             {_saturation, qRound(_tsl.saturation * echelleFractionSelecteur)},
                                                             {_luminosite, qRound(_tsl.luminosite * echelleFractionSelecteur)}};
    for (const auto& [glissiere, valeur] : positions) {
        // Without the blocker, the first setValue would run _onGlissiereChange while the other
        // sliders still hold their old positions, and overwrite _tsl with that mixture.
        const QSignalBlocker bloque(glissiere);
        glissiere->setValue(valeur);
    }
    // Each channel varies linearly between multiples of 60 degrees, so seven stops describe the
    // whole hue circle at the current saturation and lightness.
    QList<QColor> teintes;
    for (int t = 0; t <= 360; t += 60)
        teintes.append(depuisTsl({double(t), _tsl.saturation, _tsl.luminosite}));
    _teinte->definirDegrade(teintes);
    _saturation->definirDegrade({depuisTsl({_tsl.teinte, 0, _tsl.luminosite}), depuisTsl({_tsl.teinte, 1, _tsl.luminosite})});
    // Lightness needs a middle stop because the channels change slope at 0.5; they are linear in
    // saturation, where two stops are enough.
    _luminosite->definirDegrade(
        {depuisTsl({_tsl.teinte, _tsl.saturation, 0}), depuisTsl({_tsl.teinte, _tsl.saturation, 0.5}),
         depuisTsl({_tsl.teinte, _tsl.saturation, 1})});
}
