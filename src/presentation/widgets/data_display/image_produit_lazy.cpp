#include "presentation/widgets/data_display/image_produit_lazy.h"

#include "plateforme/localisateur_services.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/data_management/service_produits.h"
#include "services/utils/rechargement_images.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTimer>

namespace {

const QColor fondVignetteProduit(0xEE, 0xEE, 0xEE);
const QColor bordVignetteProduit(0xBD, 0xBD, 0xBD);
const QColor grisVignetteProduit(0x9E, 0x9E, 0x9E);

QCoro::Task<std::optional<QString>> cheminImageProduit(Produit produit)
{
    const auto service = obtenirInstance<ServiceProduits>();
    const std::optional<Produit> stocke = co_await service->lireProduitParId(produit.idProduit);
    const Produit lu = stocke.value_or(produit);
    co_return co_await service->lireImageProduit(lu);
}

QCoro::Task<bool> imageProduitLocale(Produit produit)
{
    co_return co_await obtenirInstance<ServiceProduits>()->imageProduitExisteLocalement(produit);
}

// Read through QImage: QPixmap::load keys its own cache by the file's time to the second.
QPixmap imageDecodee(const QString& chemin)
{
    QPixmap image;
    if (QPixmapCache::find(chemin, &image))
        return image;
    image = QPixmap::fromImage(QImage(chemin));
    if (!image.isNull())
        QPixmapCache::insert(chemin, image);
    return image;
}

} // namespace

const ConfigurationImageLazy<Produit>& configurationImagesProduits()
{
    static const ConfigurationImageLazy<Produit> configuration{
        .compteur = &rechargementImagesProduitsNotifier(),
        .chargeurChemin = [](const Produit& p) { return cheminImageProduit(p); },
        .identite = [](const Produit& p) { return p.idImagePrincipale ? QVariant(*p.idImagePrincipale) : QVariant(); },
        .dateModification = [](const Produit& p) -> std::optional<QDateTime> {
            if (!p.dateModification)
                return std::nullopt;
            return p.dateModification->versQDateTime();
        },
        .presenceLocale = [](const Produit& p) { return imageProduitLocale(p); },
        .pictogramme = Pictogramme::inventaire,
    };
    return configuration;
}

WidgetImageProduitLazy::WidgetImageProduitLazy(QObject* parent)
    : WidgetImageProduitLazy(configurationImagesProduits(), parent)
{
}

WidgetImageProduitLazy::WidgetImageProduitLazy(const ConfigurationImageLazy<Produit>& configuration, QObject* parent)
    : QObject(parent), _configuration(configuration)
{
}

VignetteProduit WidgetImageProduitLazy::vignette(const QString& cleLigne, const Produit& produit)
{
    auto entree = _entrees.find(cleLigne);
    const QVariant identite = _configuration.identite(produit);
    const std::optional<QDateTime> date =
        _configuration.dateModification ? _configuration.dateModification(produit) : std::nullopt;
    if (entree == _entrees.end()) {
        auto* chargeur = new ChargeurImageLazy(*_configuration.compteur, this);
        connect(chargeur, &ChargeurImageLazy::etatChange, this, [this, cleLigne] { _lireEtat(cleLigne); });
        entree = _entrees.insert(cleLigne, Entree{chargeur, {}, identite, date, _construction});
        _aLier.insert(cleLigne, produit);
    } else if (entree->identite != identite || entree->dateModification != date || entree->construction != _construction) {
        entree->identite = identite;
        entree->dateModification = date;
        entree->construction = _construction;
        _aLier.insert(cleLigne, produit);
    }
    if (!_aLier.isEmpty() && !_liaisonPrevue) {
        _liaisonPrevue = true;
        QTimer::singleShot(0, this, &WidgetImageProduitLazy::_lierEnAttente);
    }
    return entree->vignette;
}

void WidgetImageProduitLazy::nouvelleConstruction()
{
    ++_construction;
}

void WidgetImageProduitLazy::_lierEnAttente()
{
    _liaisonPrevue = false;
    const QHash<QString, Produit> aLier = std::exchange(_aLier, {});
    for (auto it = aLier.constBegin(); it != aLier.constEnd(); ++it) {
        const auto entree = _entrees.constFind(it.key());
        if (entree != _entrees.constEnd())
            entree->chargeur->lier(lierImageLazy(it.value(), _configuration));
    }
}

void WidgetImageProduitLazy::_lireEtat(const QString& cleLigne)
{
    const auto entree = _entrees.find(cleLigne);
    if (entree == _entrees.end())
        return;
    VignetteProduit vignette;
    vignette.contenu = entree->chargeur->contenu();
    if (vignette.contenu == ChargeurImageLazy::Contenu::image) {
        vignette.image = imageDecodee(entree->chargeur->cheminLocal().value_or(QString()));
        if (vignette.image.isNull())
            vignette.contenu = ChargeurImageLazy::Contenu::imageCassee;
    }
    entree->vignette = std::move(vignette);
    Q_EMIT redessinerDemande();
}

void WidgetImageProduitPetite::peindre(QPainter& peintre, const QRect& cellule, const VignetteProduit& vignette)
{
    const QRect boite(cellule.center().x() - taille / 2 + 1, cellule.center().y() - taille / 2 + 1, taille, taille);
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    peintre.fillPath(forme, fondVignetteProduit);
    const int pictogramme = (taille + taille) / 4;
    const QRect zonePictogramme(boite.center().x() - pictogramme / 2 + 1, boite.center().y() - pictogramme / 2 + 1,
                                pictogramme, pictogramme);
    switch (vignette.contenu) {
    case ChargeurImageLazy::Contenu::image: {
        const QSize ajustee = vignette.image.size().scaled(boite.size(), Qt::KeepAspectRatioByExpanding);
        const QRect cible(boite.center().x() - ajustee.width() / 2 + 1, boite.center().y() - ajustee.height() / 2 + 1,
                          ajustee.width(), ajustee.height());
        QPainterPath decoupe;
        decoupe.addRoundedRect(QRectF(boite).adjusted(1, 1, -1, -1), 3, 3);
        peintre.save();
        peintre.setClipPath(decoupe);
        peintre.drawPixmap(cible, vignette.image);
        peintre.restore();
        break;
    }
    case ChargeurImageLazy::Contenu::chargement: {
        // A still ring: the grid does not animate a cell per frame for a load that is short.
        const QRectF anneau(boite.center().x() - 9, boite.center().y() - 9, 20, 20);
        peintre.setPen(QPen(grisVignetteProduit, 2, Qt::SolidLine, Qt::RoundCap));
        peintre.drawArc(anneau.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
        break;
    }
    case ChargeurImageLazy::Contenu::substitut:
        Pictogrammes::icone(Pictogramme::inventaire, grisVignetteProduit).paint(&peintre, zonePictogramme);
        break;
    case ChargeurImageLazy::Contenu::imageCassee:
        Pictogrammes::icone(Pictogramme::imageCassee, grisVignetteProduit).paint(&peintre, zonePictogramme);
        break;
    }
    peintre.setPen(QPen(bordVignetteProduit, 1));
    peintre.setBrush(Qt::NoBrush);
    peintre.drawPath(forme);
    peintre.restore();
}
