/*
 * Provides brand logos to a lazy image widget and to small thumbnails painted in cells, both
 * through one loading configuration. For cells, a request returns the last known thumbnail at once
 * and queues new or changed brands; a deferred pass binds their loaders, and each loader's state
 * change refreshes the stored thumbnail and asks for a redraw. Painting then works only from that
 * stored result and starts no loading.
 */
#include "presentation/screens/marques_fournisseurs/images_marques.h"

#include "plateforme/localisateur_services.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/data_management/service_marques.h"
#include "services/utils/rechargement_images.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTimer>

namespace {

const QColor fondVignetteMarque(0xEE, 0xEE, 0xEE);
const QColor bordVignetteMarque(0xBD, 0xBD, 0xBD);
const QColor grisVignetteMarque(0x9E, 0x9E, 0x9E);

// The brand is taken by value: the coroutine keeps its own copy across the wait, while the
// configuration's lambda only has a reference that may be gone by then.
QCoro::Task<std::optional<QString>> cheminLogo(Marque marque)
{
    const auto service = obtenirInstance<ServiceMarques>();
    co_return co_await service->lireImageMarque(marque);
}

QCoro::Task<bool> logoLocal(Marque marque)
{
    const auto service = obtenirInstance<ServiceMarques>();
    co_return co_await service->imageMarqueExisteLocalement(marque);
}

// Read through QImage: QPixmap::load keys its own cache by the file's time to the second.
QPixmap logoDecode(const QString& chemin)
{
    QPixmap image;
    // The path alone is the key, so the same path gives the same pixels for as long as the cache
    // holds them.
    if (QPixmapCache::find(chemin, &image))
        return image;
    image = QPixmap::fromImage(QImage(chemin));
    // A failed read is not cached, so the file is tried again at the next request.
    if (!image.isNull())
        QPixmapCache::insert(chemin, image);
    return image;
}

} // namespace

const ConfigurationImageLazy<Marque>& configurationImagesMarques()
{
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    static const ConfigurationImageLazy<Marque> configuration{
        .compteur = &rechargementImagesMarquesNotifier(),
        .chargeurChemin = [](const Marque& m) { return cheminLogo(m); },
        .identite = [](const Marque& m) { return QVariant(m.idMarque); },
        .dateModification = [](const Marque& m) -> std::optional<QDateTime> {
            if (!m.dateModification)
                return std::nullopt;
            return m.dateModification->versQDateTime();
        },
        .presenceLocale = [](const Marque& m) { return logoLocal(m); },
        .pictogramme = Pictogramme::usine,
    };
    return configuration;
}

WidgetImageMarque::WidgetImageMarque(const Marque& marque, int largeur, int hauteur, AjustementImage ajustement,
                                     Pictogramme iconePlaceholder, QWidget* parent)
    : WidgetImageLazy(marque, configurationImagesMarques(),
                      OptionsImageLazy{.taille = QSize(largeur, hauteur),
                                       .ajustement = ajustement,
                                       .pictogramme = iconePlaceholder,
                                       .rayon = 4},
                      parent)
{
}

VignettesMarques::VignettesMarques(QObject* parent) : QObject(parent) {}

VignetteMarque VignettesMarques::vignette(const Marque& marque)
{
    const ConfigurationImageLazy<Marque>& configuration = configurationImagesMarques();
    const std::optional<QDateTime> date = configuration.dateModification(marque);
    auto entree = _entrees.find(marque.idMarque);
    if (entree == _entrees.end()) {
        // Owned by this object, which frees it; the entry's plain pointer stays valid as long as
        // the entry does.
        auto* chargeur = new ChargeurImageLazy(*configuration.compteur, this);
        const qint64 id = marque.idMarque;
        // Captures the id and not the entry, because a later insertion can rehash the table and
        // move its entries.
        connect(chargeur, &ChargeurImageLazy::etatChange, this, [this, id] { _lireEtat(id); });
        entree = _entrees.insert(marque.idMarque, Entree{chargeur, {}, date});
        _aLier.insert(marque.idMarque, marque);
    } else if (entree->dateModification != date) {
        // A new modification date queues another binding, while the former thumbnail stays on
        // display until the loader reports a change.
        entree->dateModification = date;
        _aLier.insert(marque.idMarque, marque);
    }
    // One timer serves the whole batch: forty new brands requested in a row cause one pass, after
    // control returns to the event loop.
    if (!_aLier.isEmpty() && !_liaisonPrevue) {
        _liaisonPrevue = true;
        QTimer::singleShot(0, this, &VignettesMarques::_lierEnAttente);
    }
    return entree->vignette;
}

void VignettesMarques::_lierEnAttente()
{
    _liaisonPrevue = false;
    // The flag is cleared and the queue emptied before the loop. If binding leads to another
    // vignette() call, that brand enters a fresh queue with its own timer instead of altering the
    // table being walked.
    const QHash<qint64, Marque> aLier = std::exchange(_aLier, {});
    for (auto it = aLier.constBegin(); it != aLier.constEnd(); ++it) {
        const auto entree = _entrees.constFind(it.key());
        if (entree != _entrees.constEnd())
            entree->chargeur->lier(lierImageLazy(it.value(), configurationImagesMarques()));
    }
}

void VignettesMarques::_lireEtat(qint64 idMarque)
{
    const auto entree = _entrees.find(idMarque);
    if (entree == _entrees.end())
        return;
    VignetteMarque vignette;
    vignette.contenu = entree->chargeur->contenu();
    if (vignette.contenu == ChargeurImageLazy::Contenu::image) {
        vignette.image = logoDecode(entree->chargeur->cheminLocal().value_or(QString()));
        // A file that cannot be decoded is shown as a broken image, so the image state always
        // comes with pixels to draw.
        if (vignette.image.isNull())
            vignette.contenu = ChargeurImageLazy::Contenu::imageCassee;
    }
    // Stored before the signal, so a redraw triggered directly by it reads the new thumbnail.
    entree->vignette = std::move(vignette);
    Q_EMIT redessinerDemande();
}

void WidgetImageMarquePetite::peindre(QPainter& peintre, const QRect& cellule, const VignetteMarque& vignette)
{
    // QRect::center() rounds down for even sizes, and the + 1 makes up for it. With a size of 40
    // in a cell from 0 to 59, the centre is 29 and the box starts at 10, leaving 10 pixels on both
    // sides.
    const QRect boite(cellule.center().x() - taille / 2 + 1, cellule.center().y() - taille / 2 + 1, taille, taille);
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    peintre.fillPath(forme, fondVignetteMarque);
    const int pictogramme = taille / 2;
    const QRect zonePictogramme(boite.center().x() - pictogramme / 2 + 1, boite.center().y() - pictogramme / 2 + 1,
                                pictogramme, pictogramme);
    switch (vignette.contenu) {
    case ChargeurImageLazy::Contenu::image: {
        // Fills the box and lets the excess be clipped: a 200 x 100 logo in a 40 box becomes 80 x
        // 40, with 20 pixels cut on each side.
        const QSize ajustee = vignette.image.size().scaled(boite.size(), Qt::KeepAspectRatioByExpanding);
        const QRect cible(boite.center().x() - ajustee.width() / 2 + 1, boite.center().y() - ajustee.height() / 2 + 1,
                          ajustee.width(), ajustee.height());
        QPainterPath decoupe;
        decoupe.addRoundedRect(QRectF(boite).adjusted(1, 1, -1, -1), 3, 3);
        // The inner save confines the clip to the logo; the border drawn at the end must not be
        // cut by it.
        peintre.save();
        peintre.setClipPath(decoupe);
        peintre.drawPixmap(cible, vignette.image);
        peintre.restore();
        break;
    }
    case ChargeurImageLazy::Contenu::chargement: {
        const QRectF anneau(boite.center().x() - 9, boite.center().y() - 9, 20, 20);
        peintre.setPen(QPen(grisVignetteMarque, 2, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: the arc starts at the top and runs 270 degrees
        // clockwise. The 1-pixel inset keeps the 2-pixel pen inside the ring's rectangle.
        peintre.drawArc(anneau.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
        break;
    }
    case ChargeurImageLazy::Contenu::substitut:
        Pictogrammes::icone(Pictogramme::usine, grisVignetteMarque).paint(&peintre, zonePictogramme);
        break;
    case ChargeurImageLazy::Contenu::imageCassee:
        Pictogrammes::icone(Pictogramme::imageCassee, grisVignetteMarque).paint(&peintre, zonePictogramme);
        break;
    }
    // The border comes last so that it lies over the content, and without a brush, which would
    // fill the shape and hide it.
    peintre.setPen(QPen(bordVignetteMarque, 1));
    peintre.setBrush(Qt::NoBrush);
    peintre.drawPath(forme);
    peintre.restore();
}
