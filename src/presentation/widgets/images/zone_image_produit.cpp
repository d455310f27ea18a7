/*
 * Shows either the product's image or an invitation to choose one, and turns user gestures into
 * signals. Three pieces of state decide everything: the fixed database flag, the pixmap and the
 * drag hover flag. Whatever changes one of them then calls _redessiner, which derives the child
 * widgets, cursor, focus policy and drop acceptance from them and schedules the painting of
 * background and outline. The mouse, keyboard and drop handlers go through _offreChoix, so none of
 * them asks for a file while an image is shown or in database mode. The removal button only emits
 * its signal: the image stays until definirImage is called again.
 */
#include "presentation/widgets/images/zone_image_produit.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int rayon = 8;
constexpr int tailleIcone = 40;

// The label is created without a parent; adding it to the zone's layout gives it one, and with it
// an owner. Plain text format makes any markup in a translation appear literally.
QLabel* texteZone(int taille, bool gras = false)
{
    auto* libelle = new QLabel;
    libelle->setTextFormat(Qt::PlainText);
    libelle->setAlignment(Qt::AlignCenter);
    libelle->setWordWrap(true);
    QFont police = libelle->font();
    police.setPixelSize(taille);
    police.setBold(gras);
    libelle->setFont(police);
    return libelle;
}

// Keeps only the URLs that name local files: a drop of two files and a web link yields two paths.
// Null data or data without URLs yields an empty list, which the callers treat as nothing to
// accept.
QStringList cheminsLocaux(const QMimeData* donnees)
{
    QStringList chemins;
    if (!donnees || !donnees->hasUrls())
        return chemins;
    for (const QUrl& url : donnees->urls())
        if (url.isLocalFile())
            chemins.append(url.toLocalFile());
    return chemins;
}
} // namespace

ZoneImageProduit::ZoneImageProduit(bool baseDonnees, QWidget* parent)
    : QFrame(parent),
      _baseDonnees(baseDonnees),
      _icone(new QLabel),
      _titre(texteZone(13, true)),
      _sousTitre(texteZone(11)),
      _formats(texteZone(10)),
      _retirer(new QToolButton(this))
{
    setObjectName(QStringLiteral("zoneImageProduit"));
    setFixedHeight(hauteur);
    setAttribute(Qt::WA_StyledBackground, false);
    // The stretches above and below keep the icon and the two texts centred, with the formats line
    // at the bottom. The removal button stays out of the layout, as it floats over the image's
    // corner.
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 12, 12, 12);
    colonne->addStretch();
    _icone->setAlignment(Qt::AlignCenter);
    colonne->addWidget(_icone);
    colonne->addWidget(_titre);
    colonne->addWidget(_sousTitre);
    colonne->addStretch();
    colonne->addWidget(_formats);

    _retirer->setObjectName(QStringLiteral("retirerImageProduit"));
    _retirer->setIcon(Pictogrammes::icone(Pictogramme::fermer, Qt::white));
    _retirer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    _retirer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    _retirer->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,150); border-radius: 12px; }"));
    // At 24 px a side, the style sheet's 12 px radius makes the button a disc.
    _retirer->setFixedSize(24, 24);
    connect(_retirer, &QToolButton::clicked, this, [this] { Q_EMIT imageRetiree(); });
    _redessiner();
}

// Replaces the image, or returns to the choice zone when there is no path. Both cases end in
// _redessiner, since having an image also decides whether clicks, keys and drops are accepted.
void ZoneImageProduit::definirImage(const std::optional<QString>& chemin)
{
    _image = chemin ? QPixmap(*chemin) : QPixmap();
    // A file the toolkit cannot draw still counts as chosen: the zone shows a plain block.
    if (chemin && _image.isNull()) {
        // One pixel is enough: a pixmap that is not null closes the choice and shows the removal
        // button, and paintEvent stretches it over the whole zone.
        _image = QPixmap(1, 1);
        _image.fill(ConstantesInterface::couleurGrisClair());
    }
    _survol = false;
    _redessiner();
}

// Recomputes everything that depends on the state, and can be called repeatedly. The order matters
// for the subtitle only: its final visibility is settled after its text.
void ZoneImageProduit::_redessiner()
{
    const bool image = !_image.isNull();
    // Blocked means database mode with nothing to show; an existing image is displayed normally in
    // that mode, only without its removal button.
    const bool bloque = _baseDonnees && !image;
    setAcceptDrops(_offreChoix());
    setFocusPolicy(_offreChoix() ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(_offreChoix() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(bloque ? traduire(QStringLiteral("messages.gestion_images_mode_api_seulement")) : QString());
    setAccessibleName(traduire(QStringLiteral("categories.popup_ajout_modification.cliquer_ajouter_image")));

    for (QWidget* w : {static_cast<QWidget*>(_icone), static_cast<QWidget*>(_titre), static_cast<QWidget*>(_sousTitre)})
        w->setVisible(!image);
    _formats->setVisible(!image);
    _retirer->setVisible(image && !_baseDonnees);

    const QColor couleur = bloque ? ConstantesInterface::couleurGrisFonce()
                                  : (_survol ? ConstantesInterface::couleurBleuFonce() : ConstantesInterface::couleurGrisFonce());
    const Pictogramme pictogramme = bloque ? Pictogramme::imageBarree : (_survol ? Pictogramme::telecharger : Pictogramme::image);
    _icone->setPixmap(Pictogrammes::icone(pictogramme, couleur).pixmap(tailleIcone, tailleIcone));
    if (bloque) {
        _titre->setText(traduire(QStringLiteral("commun.gestion_image")));
        _sousTitre->setText(traduire(QStringLiteral("commun.disponible_mode_api")));
    } else if (_survol) {
        _titre->setText(traduire(QStringLiteral("commun.drag_drop.deposer_image")));
        _sousTitre->clear();
    } else {
        _titre->setText(traduire(QStringLiteral("categories.popup_ajout_modification.cliquer_ajouter_image")));
        _sousTitre->setText(traduire(QStringLiteral("commun.drag_drop.ou_glisser_deposer")));
    }
    // The loop above made the subtitle visible whenever there is no image; it is hidden again when
    // the hover state has cleared its text, so that it takes no room in the column.
    _sousTitre->setVisible(!image && !_sousTitre->text().isEmpty());
    _formats->setText(traduire(QStringLiteral("categories.popup_ajout_modification.formats_taille")));
    // Keeps the button 8 px from the top right corner: in a zone 300 px wide, x = 300 - 24 - 8 =
    // 268. resizeEvent repeats this because no layout moves the button.
    _retirer->move(width() - _retirer->width() - 8, 8);
    update();
}

void ZoneImageProduit::resizeEvent(QResizeEvent* evenement)
{
    QFrame::resizeEvent(evenement);
    _retirer->move(width() - _retirer->width() - 8, 8);
}

void ZoneImageProduit::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _redessiner();
    QFrame::changeEvent(evenement);
}

void ZoneImageProduit::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    // An inset of 1 px leaves room for the outer half of the 2 px pen used on hover and focus.
    const QRectF zone = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath contour;
    contour.addRoundedRect(zone, rayon, rayon);
    if (!_image.isNull()) {
        // Cropped to cover the zone.
        const QPixmap couverture = _image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The excess is cut equally on both sides: a 400 x 400 image in a 400 x 200 zone keeps its
        // scaled size, and the origin (0, 100) shows its middle 200 rows.
        const QPoint origine((couverture.width() - width()) / 2, (couverture.height() - height()) / 2);
        peintre.setClipPath(contour);
        peintre.drawPixmap(0, 0, couverture, origine.x(), origine.y(), width(), height());
        return;
    }
    // There is no image past this point, so the database flag alone means blocked.
    const bool bloque = _baseDonnees;
    peintre.fillPath(contour, bloque ? ConstantesInterface::couleurGrisTresClair()
                                     : (_survol ? ConstantesInterface::couleurBleuTresClair() : QColor(0xFA, 0xFA, 0xFA)));
    QPen trait(_survol ? ConstantesInterface::couleurBleuFonce() : ConstantesInterface::couleurGrisClair(), _survol ? 2 : 1);
    // Dashes mark a zone that is ready to receive a file; hover and the blocked state have a solid
    // line. The focus pen below replaces whichever pen was chosen here.
    if (!_survol && !bloque)
        trait.setStyle(Qt::DashLine);
    if (hasFocus())
        trait = QPen(palette().highlight().color(), 2);
    peintre.setPen(trait);
    peintre.drawPath(contour);
}

void ZoneImageProduit::mouseReleaseEvent(QMouseEvent* evenement)
{
    QFrame::mouseReleaseEvent(evenement);
    if (_offreChoix() && evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()))
        Q_EMIT clicDemande();
}

void ZoneImageProduit::keyPressEvent(QKeyEvent* evenement)
{
    const int touche = evenement->key();
    if (_offreChoix() && (touche == Qt::Key_Space || touche == Qt::Key_Return || touche == Qt::Key_Enter)) {
        Q_EMIT clicDemande();
        return;
    }
    QFrame::keyPressEvent(evenement);
}

void ZoneImageProduit::dragEnterEvent(QDragEnterEvent* evenement)
{
    // Leaving the event unaccepted tells Qt that this widget does not take the drag, so no drop
    // follows and the hover look is never entered.
    if (!_offreChoix() || cheminsLocaux(evenement->mimeData()).isEmpty())
        return;
    evenement->acceptProposedAction();
    _survol = true;
    _redessiner();
}

void ZoneImageProduit::dragLeaveEvent(QDragLeaveEvent* evenement)
{
    QFrame::dragLeaveEvent(evenement);
    _survol = false;
    _redessiner();
}

void ZoneImageProduit::dropEvent(QDropEvent* evenement)
{
    // A drop ends the drag without a leave event, so the hover state has to be cleared here, even
    // when the drop is then refused.
    _survol = false;
    _redessiner();
    const QStringList chemins = cheminsLocaux(evenement->mimeData());
    if (!_offreChoix() || chemins.isEmpty())
        return;
    evenement->acceptProposedAction();
    // Emitted last, once the zone has left its hover look, because a receiver may call
    // definirImage straight away.
    Q_EMIT fichiersDeposes(chemins);
}
