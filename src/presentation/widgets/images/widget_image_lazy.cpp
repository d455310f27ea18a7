/*
 * Paints a fixed-size thumbnail whose content is decided by a loader it owns as a child. When the
 * loader signals a change of state, the spinner is shown or hidden and a repaint is scheduled;
 * painting then asks contenuAffiche which of the cases applies. Decoding happens inside that
 * question, through the application-wide QPixmapCache keyed by the local path, so a file that
 * cannot be decoded is discovered there and not by the loader. The grey box is painted first, the
 * picture or pictogram next and the border last.
 */
#include "presentation/widgets/images/widget_image_lazy.h"

#include "presentation/widgets/indicateur_rotatif.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {

constexpr int tailleIndicateurImageLazy = 20;
const QColor fondImageLazy(0xEE, 0xEE, 0xEE);
const QColor bordImageLazy(0xBD, 0xBD, 0xBD);
const QColor grisPictogrammeImageLazy(0x9E, 0x9E, 0x9E);

} // namespace

WidgetImageLazy::WidgetImageLazy(CompteurRechargementImages& compteur, Pictogramme substitut, OptionsImageLazy options,
                                 QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _substitut(substitut),
      _chargeur(new ChargeurImageLazy(compteur, this)),
      _indicateur(new IndicateurRotatif(grisPictogrammeImageLazy, tailleIndicateurImageLazy, 2, this))
{
    // The size is set first because the centring below reads width() and height(): a 40 px box
    // puts the 20 px spinner at (10, 10). The size being fixed, it is placed only once.
    setFixedSize(_options.taille);
    _indicateur->move((width() - tailleIndicateurImageLazy) / 2, (height() - tailleIndicateurImageLazy) / 2);
    _indicateur->hide();
    if (_options.surClic)
        setCursor(Qt::PointingHandCursor);
    // Connected before the public constructor's body binds the first entity, so a state change
    // emitted during that binding is already followed.
    connect(_chargeur, &ChargeurImageLazy::etatChange, this, &WidgetImageLazy::_suivreEtat);
}

int WidgetImageLazy::taillePictogramme() const
{
    return (width() + height()) / 4;
}

void WidgetImageLazy::_suivreEtat()
{
    _indicateur->setVisible(_chargeur->contenu() == ChargeurImageLazy::Contenu::chargement);
    update();
}

QPixmap WidgetImageLazy::_image() const
{
    const QString chemin = _chargeur->cheminLocal().value_or(QString());
    QPixmap image;
    if (QPixmapCache::find(chemin, &image))
        return image;
    // Read through QImage: QPixmap::load keeps its own cache keyed by the file's time to the
    // second, which would show a file rewritten within the same second as it was.
    image = QPixmap::fromImage(QImage(chemin));
    // A null pixmap is not cached, so an undecodable file is read again at the next call and shows
    // up as soon as it can be decoded.
    if (!image.isNull())
        QPixmapCache::insert(chemin, image);
    return image;
}

ChargeurImageLazy::Contenu WidgetImageLazy::contenuAffiche() const
{
    const ChargeurImageLazy::Contenu contenu = _chargeur->contenu();
    if (contenu == ChargeurImageLazy::Contenu::image && _image().isNull())
        return ChargeurImageLazy::Contenu::imageCassee;
    return contenu;
}

void WidgetImageLazy::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the 1 px border on pixel centres: a 40 px box runs from 0.5 to
    // 39.5 and nothing is cut at the edge.
    const QRectF boite = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath forme;
    forme.addRoundedRect(boite, _options.rayon, _options.rayon);
    peintre.fillPath(forme, fondImageLazy);

    const ChargeurImageLazy::Contenu contenu = contenuAffiche();
    const int taille = taillePictogramme();
    const QRect rectPictogramme((width() - taille) / 2, (height() - taille) / 2, taille, taille);
    if (contenu == ChargeurImageLazy::Contenu::image) {
        const QPixmap image = _image();
        const Qt::AspectRatioMode mode = _options.ajustement == AjustementImage::couvrir
                                             ? Qt::KeepAspectRatioByExpanding
                                             : Qt::KeepAspectRatio;
        // For a 200 x 100 picture in a 40 x 40 box, couvrir gives 80 x 40 drawn from x = -20, the
        // sides being clipped; contenir gives 40 x 20 drawn from y = 10.
        const QSize ajustee = image.size().scaled(size(), mode);
        const QRect cible((width() - ajustee.width()) / 2, (height() - ajustee.height()) / 2, ajustee.width(),
                          ajustee.height());
        QPainterPath decoupe;
        // The clip lies 1 px inside the box, hence the radius one smaller; the floor keeps a
        // radius of 0 from going negative.
        const qreal rayon = qMax(0, _options.rayon - 1);
        decoupe.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), rayon, rayon);
        peintre.save();
        peintre.setClipPath(decoupe);
        peintre.drawPixmap(cible, image);
        peintre.restore();
    } else if (contenu == ChargeurImageLazy::Contenu::substitut) {
        Pictogrammes::icone(_substitut, grisPictogrammeImageLazy).paint(&peintre, rectPictogramme);
    } else if (contenu == ChargeurImageLazy::Contenu::imageCassee) {
        Pictogrammes::icone(Pictogramme::imageCassee, grisPictogrammeImageLazy).paint(&peintre, rectPictogramme);
    }
    peintre.setPen(QPen(bordImageLazy, 1));
    peintre.setBrush(Qt::NoBrush);
    peintre.drawPath(forme);
}

void WidgetImageLazy::mouseReleaseEvent(QMouseEvent* evenement)
{
    // The release must fall inside the widget, so dragging off before letting go cancels the
    // click.
    if (_options.surClic && evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint())) {
        _options.surClic();
        return;
    }
    QWidget::mouseReleaseEvent(evenement);
}
