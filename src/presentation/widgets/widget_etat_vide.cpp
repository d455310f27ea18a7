/*
 * Builds a vertically centred column of pictogram, title, optional description and optional
 * buttons. The constructor decides which parts exist and leaves the labels blank; a single
 * translation step then writes their texts, and runs again when the interface language changes.
 * Each text carries a flag saying whether it is a key to look up or words to show as they are. The
 * static makers at the end are presets over the same constructor.
 */
#include "presentation/widgets/widget_etat_vide.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The leading FF is the alpha byte of a QRgb value; this QColor constructor ignores it and makes
// the colour opaque.
const QColor grisEtatVide(0xFF757575);
const QColor rougeEtatVide(0xFFE53935);
const QColor bleuActionEtatVide(0xFF3282DC);

// The label comes back without text or parent: the column that receives it gives it a parent, and
// _traduire gives it its text.
QLabel* texteCentreEtatVide(const QString& nom, int points, bool gras)
{
    auto* libelle = new QLabel;
    libelle->setObjectName(nom);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setAlignment(Qt::AlignCenter);
    QFont police = libelle->font();
    police.setPointSize(points);
    police.setBold(gras);
    libelle->setFont(police);
    QPalette palette = libelle->palette();
    palette.setColor(QPalette::WindowText, grisEtatVide);
    libelle->setPalette(palette);
    return libelle;
}

} // namespace

TexteEtatVide TexteEtatVide::cle(const QString& cleTraduction)
{
    // The constructor takes its argument as literal text; the flag set next is what makes lire()
    // look it up.
    TexteEtatVide texte(cleTraduction);
    texte.estCle = true;
    return texte;
}

QString TexteEtatVide::lire() const
{
    return estCle ? traduire(texte) : texte;
}

WidgetEtatVide::WidgetEtatVide(Pictogramme pictogramme, const TexteEtatVide& titre,
                               const std::optional<TexteEtatVide>& description,
                               const std::optional<TexteEtatVide>& libelleAction, std::function<void()> action,
                               std::optional<QColor> couleurPictogramme, QWidget* boutonSupplementaire, QWidget* parent)
    : QWidget(parent), _titre(titre), _description(description), _libelleAction(libelleAction)
{
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(32, 32, 32, 32);
    colonne->setSpacing(0);
    // This stretch and the one at the end share the free height equally, which keeps the content
    // in the middle.
    colonne->addStretch();

    auto* icone = new QLabel;
    icone->setObjectName(QStringLiteral("pictogrammeEtatVide"));
    icone->setPixmap(Pictogrammes::icone(pictogramme, couleurPictogramme.value_or(grisEtatVide)).pixmap(64, 64));
    icone->setAlignment(Qt::AlignCenter);
    colonne->addWidget(icone);
    colonne->addSpacing(16);
    _libelleTitre = texteCentreEtatVide(QStringLiteral("titreEtatVide"), 18, true);
    colonne->addWidget(_libelleTitre);
    if (description) {
        colonne->addSpacing(8);
        _libelleDescription = texteCentreEtatVide(QStringLiteral("descriptionEtatVide"), 14, false);
        colonne->addWidget(_libelleDescription);
    }
    // An empty std::function tests false. When either part is missing _boutonAction stays null,
    // which _traduire and erreur check before using it.
    if (libelleAction && action) {
        colonne->addSpacing(16);
        _boutonAction = new QPushButton(Pictogrammes::icone(Pictogramme::ajouter, Qt::white), QString());
        _boutonAction->setObjectName(QStringLiteral("actionEtatVide"));
        _boutonAction->setStyleSheet(QStringLiteral("QPushButton#actionEtatVide { background-color: %1; color: white;"
                                                    " border-radius: 4px; padding: 8px 16px; }")
                                         .arg(bleuActionEtatVide.name()));
        // The parameter is moved into the connection and must not be read after this line.
        connect(_boutonAction, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        colonne->addWidget(_boutonAction, 0, Qt::AlignHCenter);
    }
    // Adding the page's button to the column makes it a child of this panel, which then deletes
    // it.
    if (boutonSupplementaire) {
        colonne->addSpacing(8);
        colonne->addWidget(boutonSupplementaire, 0, Qt::AlignHCenter);
    }
    colonne->addStretch();
    // Comes last because it needs the label and button pointers set above; until now they carry no
    // text.
    _traduire();
}

void WidgetEtatVide::_traduire()
{
    _libelleTitre->setText(_titre.lire());
    // The description label exists only if _description has a value, so reading it here is sound;
    // the button and _libelleAction are tied in the same way.
    if (_libelleDescription)
        _libelleDescription->setText(_description->lire());
    if (_boutonAction)
        _boutonAction->setText(_libelleAction->lire());
}

void WidgetEtatVide::changeEvent(QEvent* evenement)
{
    // Literal texts are simply written again unchanged; those made from a key are looked up in the
    // new language.
    if (evenement->type() == QEvent::LanguageChange)
        _traduire();
    QWidget::changeEvent(evenement);
}

WidgetEtatVide* WidgetEtatVide::aucunResultat(std::function<void()> action, QWidget* parent)
{
    return new WidgetEtatVide(Pictogramme::rechercheBarree, TexteEtatVide::cle(QStringLiteral("commun.aucun_resultat")),
                              TexteEtatVide::cle(QStringLiteral("commun.aucun_resultat_description")),
                              TexteEtatVide::cle(QStringLiteral("commun.vider_filtres")), std::move(action), std::nullopt,
                              nullptr, parent);
}

WidgetEtatVide* WidgetEtatVide::erreur(const QString& message, std::function<void()> action, QWidget* parent)
{
    // The message is wrapped as literal text, so it is not looked up as a key and does not change
    // with the interface language. Without a reason, no description label is made.
    return erreur(TexteEtatVide(message), std::nullopt, std::move(action), parent);
}

WidgetEtatVide* WidgetEtatVide::erreur(const TexteEtatVide& titre, const std::optional<TexteEtatVide>& raison,
                                       std::function<void()> action, QWidget* parent)
{
    // The red applies to the pictogram; title and reason keep the grey set by texteCentreEtatVide.
    auto* panneau = new WidgetEtatVide(Pictogramme::erreurContour, titre, raison,
                                       TexteEtatVide::cle(QStringLiteral("commun.reessayer")), std::move(action),
                                       rougeEtatVide, nullptr, parent);
    // A retry adds nothing: its button shows the reload sign.
    if (panneau->_boutonAction)
        panneau->_boutonAction->setIcon(Pictogrammes::icone(Pictogramme::rafraichir, Qt::white));
    return panneau;
}
