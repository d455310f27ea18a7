/*
 * Finds, decodes and paints category pictures for rows that are drawn rather than held as widgets.
 * vignette() hands back what is stored for the category id and, on a first ask, queues the
 * category in _aLier; _lierEnAttente() then binds the queued loaders from the event loop. When a
 * loader signals etatChange, _lireEtat() decodes the file, stores the result and emits
 * redessinerDemande(), so that the next painting finds it. peindre() works only from the value it
 * is given.
 */
#include "presentation/widgets/data_display/image_categorie_lazy.h"

#include "plateforme/localisateur_services.h"
#include "services/data_management/service_images_categories.h"
#include "services/utils/rechargement_images.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTimer>

namespace {

const QColor fondVignetteCategorie(0xEE, 0xEE, 0xEE);
const QColor grisVignetteCategorie(0x9E, 0x9E, 0x9E);
const QColor ombreVignetteCategorie(0x32, 0x82, 0xDC, 60);

// Takes the category by value: the coroutine can outlive the caller's object, and its frame needs
// a copy of its own while it is suspended.
QCoro::Task<std::optional<QString>> cheminImageCategorie(Categorie categorie)
{
    const auto service = obtenirInstance<ServiceImagesCategories>();
    co_return co_await service->lireImageCategorie(categorie);
}

// Read through QImage: QPixmap::load keys its own cache by the file's time to the second.
QPixmap imageCategorieDecodee(const QString& chemin)
{
    QPixmap image;
    if (QPixmapCache::find(chemin, &image))
        return image;
    image = QPixmap::fromImage(QImage(chemin));
    // A failed decoding is not cached, so the file is tried again at the next state change.
    if (!image.isNull())
        QPixmapCache::insert(chemin, image);
    return image;
}

} // namespace

const ConfigurationImageLazy<Categorie>& configurationImagesCategories()
{
    static const ConfigurationImageLazy<Categorie> configuration{
        .compteur = &rechargementImagesCategoriesNotifier(),
        .chargeurChemin = [](const Categorie& c) { return cheminImageCategorie(c); },
        .identite = [](const Categorie& c) { return QVariant(c.idCategorie); },
        .dateModification = {},
        .presenceLocale = {},
        .pictogramme = Pictogramme::dossier,
    };
    return configuration;
}

WidgetImageCategorieLazy::WidgetImageCategorieLazy(const Categorie& categorie, QSize taille,
                                                   std::function<void()> surClic, QWidget* parent)
    : WidgetImageLazy(categorie, configurationImagesCategories(),
                      OptionsImageLazy{.taille = taille,
                                       .ajustement = AjustementImage::couvrir,
                                       .pictogramme = std::nullopt,
                                       .surClic = std::move(surClic),
                                       .rayon = 8},
                      parent)
{
}

VignettesCategories::VignettesCategories(QObject* parent) : VignettesCategories(configurationImagesCategories(), parent)
{
}

VignettesCategories::VignettesCategories(const ConfigurationImageLazy<Categorie>& configuration, QObject* parent)
    : QObject(parent), _configuration(configuration)
{
}

// Entries are keyed by the id alone: a later ask with the same id but other field values gets the
// stored image and binds nothing. A new entry answers with the default state, chargement.
VignetteCategorie VignettesCategories::vignette(const Categorie& categorie)
{
    const qint64 id = categorie.idCategorie;
    auto entree = _entrees.find(id);
    if (entree == _entrees.end()) {
        auto* chargeur = new ChargeurImageLazy(*_configuration.compteur, this);
        // Captures the id and not the iterator, which later insertions into the hash could
        // invalidate.
        connect(chargeur, &ChargeurImageLazy::etatChange, this, [this, id] { _lireEtat(id); });
        entree = _entrees.insert(id, Entree{chargeur, {}});
        _aLier.insert(id, categorie);
        // One timer serves all the rows first asked for before it fires: twenty new rows in one
        // painting give one pass.
        if (!_liaisonPrevue) {
            _liaisonPrevue = true;
            QTimer::singleShot(0, this, &VignettesCategories::_lierEnAttente);
        }
    }
    return entree->vignette;
}

void VignettesCategories::_lierEnAttente()
{
    // Lowered before the binding, so that a row asked for meanwhile plans a pass of its own.
    _liaisonPrevue = false;
    // The batch is moved out first: an insertion into _aLier during the loop then cannot disturb
    // the iteration.
    const QHash<qint64, Categorie> aLier = std::exchange(_aLier, {});
    for (auto it = aLier.constBegin(); it != aLier.constEnd(); ++it) {
        const auto entree = _entrees.constFind(it.key());
        if (entree != _entrees.constEnd())
            entree->chargeur->lier(lierImageLazy(it.value(), _configuration));
    }
}

void VignettesCategories::_lireEtat(qint64 idCategorie)
{
    const auto entree = _entrees.find(idCategorie);
    if (entree == _entrees.end())
        return;
    VignetteCategorie vignette;
    vignette.contenu = entree->chargeur->contenu();
    if (vignette.contenu == ChargeurImageLazy::Contenu::image) {
        vignette.image = imageCategorieDecodee(entree->chargeur->cheminLocal().value_or(QString()));
        if (vignette.image.isNull())
            vignette.contenu = ChargeurImageLazy::Contenu::imageCassee;
    }
    // Replaces the whole value, so a picture found earlier does not linger once the state is no
    // longer image.
    entree->vignette = std::move(vignette);
    Q_EMIT redessinerDemande();
}

void VignettesCategories::peindre(QPainter& peintre, const QRect& boite, const VignetteCategorie& vignette, bool survolee)
{
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    if (survolee) {
        QPainterPath ombre;
        // Drawn before the box, which hides all but the rim: a 56 × 56 box gets a 62 × 62 shadow,
        // reaching 1 above and 5 below.
        ombre.addRoundedRect(QRectF(boite).adjusted(-3, -1, 3, 5), 11, 11);
        peintre.fillPath(ombre, ombreVignetteCategorie);
    }
    QPainterPath forme;
    forme.addRoundedRect(QRectF(boite), 8, 8);
    peintre.fillPath(forme, fondVignetteCategorie);
    const int pictogramme = (boite.width() + boite.height()) / 4;
    // The + 1 makes up for QRect::center() rounding down on even sizes: in a 56 box at 0 the
    // centre is 27 and the pictogram 28, so it starts at 27 - 14 + 1 = 14, with 14 left on both
    // sides.
    const QRect zonePictogramme(boite.center().x() - pictogramme / 2 + 1, boite.center().y() - pictogramme / 2 + 1,
                                pictogramme, pictogramme);
    switch (vignette.contenu) {
    case ChargeurImageLazy::Contenu::image: {
        // Expanding fills the box on both axes: a 200 × 100 picture in a 56 × 56 box becomes 112 ×
        // 56, starts at x = -28, and the clip cuts 28 from each side.
        const QSize ajustee = vignette.image.size().scaled(boite.size(), Qt::KeepAspectRatioByExpanding);
        const QRect cible(boite.center().x() - ajustee.width() / 2 + 1, boite.center().y() - ajustee.height() / 2 + 1,
                          ajustee.width(), ajustee.height());
        peintre.setClipPath(forme);
        peintre.drawPixmap(cible, vignette.image);
        break;
    }
    case ChargeurImageLazy::Contenu::chargement: {
        const QRectF anneau(boite.center().x() - 9, boite.center().y() - 9, 20, 20);
        peintre.setPen(QPen(grisVignetteCategorie, 2, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: from twelve o'clock, 270 degrees clockwise,
        // leaving the upper left quarter open. The inset of 1 is half the pen's width and keeps
        // the stroke inside the ring's square.
        peintre.drawArc(anneau.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
        break;
    }
    case ChargeurImageLazy::Contenu::substitut:
        Pictogrammes::icone(Pictogramme::dossier, grisVignetteCategorie).paint(&peintre, zonePictogramme);
        break;
    case ChargeurImageLazy::Contenu::imageCassee:
        Pictogrammes::icone(Pictogramme::imageCassee, grisVignetteCategorie).paint(&peintre, zonePictogramme);
        break;
    }
    peintre.restore();
}
