/*
 * Supplies product thumbnails to a grid that paints its cells, with a bounded number of loaders.
 * vignette() answers from _entrees, or from _trouvees for a row whose loader was dropped, and
 * queues in _aLier what has to be bound. _lierEnAttente() runs later from the event loop: it first
 * trims the loaders, then binds the queue. Each etatChange leads to _lireEtat(), which decodes the
 * file, stores the result and asks for a redraw. A row is in _entrees or in _trouvees, not in
 * both.
 */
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
#include <algorithm>

namespace {

const QColor fondVignetteProduit(0xEE, 0xEE, 0xEE);
const QColor bordVignetteProduit(0xBD, 0xBD, 0xBD);
const QColor grisVignetteProduit(0x9E, 0x9E, 0x9E);

// Reads the product again by its id, since the caller's value may be older than the stored one,
// and falls back on that value when the store has none. The parameter is a copy because the
// coroutine can outlive the caller's object.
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
    // Only a decoded picture is cached; a broken file is read again at the next state change.
    if (!image.isNull())
        QPixmapCache::insert(chemin, image);
    return image;
}

} // namespace

const ConfigurationImageLazy<Produit>& configurationImagesProduits()
{
    // Built on the first call and shared from then on. A product without a main image has an
    // invalid QVariant as identity, so two such values compare equal.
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
    // The counter matters here beyond the loaders: rows answered from _trouvees have no loader
    // left, so this object has to forget them itself.
    connect(_configuration.compteur, &CompteurRechargementImages::valeurChangee, this,
            &WidgetImageProduitLazy::_oublierTrouvees);
}

// A known row whose identity, date and build number are unchanged costs one look-up. When one of
// them differs, the product is queued for binding again and the previous thumbnail stays on show
// until the loader reports a change.
VignetteProduit WidgetImageProduitLazy::vignette(const QString& cleLigne, const Produit& produit)
{
    auto entree = _entrees.find(cleLigne);
    const QVariant identite = _configuration.identite(produit);
    const std::optional<QDateTime> date =
        _configuration.dateModification ? _configuration.dateModification(produit) : std::nullopt;
    if (entree == _entrees.end()) {
        // A remembered outcome is returned without creating a loader, so the row does not count
        // towards limiteChargeurs.
        if (std::optional<VignetteProduit> trouvee = _vignetteTrouvee(cleLigne, identite, date))
            return *std::move(trouvee);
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
    // The counter grows at each ask, so every entry has a distinct value and a larger one means
    // painted more recently. _retirerAnciens() relies on this.
    entree->utilisation = ++_horloge;
    if ((!_aLier.isEmpty() || _entrees.size() > limiteChargeurs) && !_liaisonPrevue) {
        _liaisonPrevue = true;
        QTimer::singleShot(0, this, &WidgetImageProduitLazy::_lierEnAttente);
    }
    return entree->vignette;
}

void WidgetImageProduitLazy::nouvelleConstruction()
{
    // Nothing is reloaded here: entries and remembered outcomes carry the number they were made
    // with, and vignette() sees the difference when the row is next asked for.
    ++_construction;
}

std::optional<VignetteProduit> WidgetImageProduitLazy::_vignetteTrouvee(const QString& cleLigne, const QVariant& identite,
                                                                       const std::optional<QDateTime>& date)
{
    const auto trouvee = _trouvees.constFind(cleLigne);
    if (trouvee == _trouvees.constEnd())
        return std::nullopt;
    // Also filled by the check below: for an image, QPixmapCache::find() comes last and puts the
    // picture into this value, while the other states need no picture.
    VignetteProduit vignette;
    vignette.contenu = trouvee->contenu;
    // Another product value or a rebuilt grid asks the rules again, as does a picture no
    // longer in memory (painting reads no file).
    const bool valable = trouvee->identite == identite && trouvee->dateModification == date
                         && trouvee->construction == _construction
                         && (vignette.contenu != ChargeurImageLazy::Contenu::image
                             || QPixmapCache::find(trouvee->chemin, &vignette.image));
    if (!valable) {
        // Erased before the caller creates a loader, which keeps the row out of both tables at
        // once.
        _trouvees.erase(trouvee);
        return std::nullopt;
    }
    return vignette;
}

void WidgetImageProduitLazy::_lierEnAttente()
{
    _liaisonPrevue = false;
    // Has to come before the queue is taken, because it removes the dropped rows from _aLier.
    _retirerAnciens();
    // Moved out so that rows queued during the binding go to a fresh table and a later pass,
    // without disturbing this loop.
    const QHash<QString, Produit> aLier = std::exchange(_aLier, {});
    for (auto it = aLier.constBegin(); it != aLier.constEnd(); ++it) {
        const auto entree = _entrees.constFind(it.key());
        if (entree != _entrees.constEnd())
            entree->chargeur->lier(lierImageLazy(it.value(), _configuration));
    }
}

void WidgetImageProduitLazy::_retirerAnciens()
{
    if (_entrees.size() <= limiteChargeurs)
        return;
    // Down to half the limit at once, so that the sort runs once per many new rows.
    QList<quint64> utilisations;
    utilisations.reserve(_entrees.size());
    for (const Entree& entree : std::as_const(_entrees))
        utilisations.append(entree.utilisation);
    const qsizetype gardees = limiteChargeurs / 2;
    // A partial sort is enough to find the threshold. With 401 entries used at 1 to 401, 200 are
    // kept: the element 200 from the end is 202, so 202 to 401 stay and 201 loaders go.
    std::nth_element(utilisations.begin(), utilisations.end() - gardees, utilisations.end());
    const quint64 seuil = *(utilisations.end() - gardees);
    for (auto it = _entrees.begin(); it != _entrees.end();) {
        if (it->utilisation >= seuil) {
            ++it;
            continue;
        }
        ChargeurImageLazy* chargeur = it->chargeur;
        // A loader that is still loading has no outcome to remember; the row's next ask starts
        // with a new one.
        if (chargeur->contenu() != ChargeurImageLazy::Contenu::chargement)
            _trouvees.insert(it.key(), Trouvee{it->vignette.contenu, chargeur->cheminLocal().value_or(QString()),
                                               it->identite, it->dateModification, it->construction});
        _aLier.remove(it.key());
        // Destroying the loader also ends its etatChange connection, so no late signal arrives for
        // this row.
        delete chargeur;
        it = _entrees.erase(it);
    }
}

void WidgetImageProduitLazy::_oublierTrouvees()
{
    if (_trouvees.isEmpty())
        return;
    // The decoded pictures go too: they are cached by path, and a file rewritten under the same
    // path would otherwise still show its old content.
    for (const Trouvee& trouvee : std::as_const(_trouvees))
        QPixmapCache::remove(trouvee.chemin);
    // Cleared before the signal, so that a redraw finds nothing remembered and creates loaders.
    _trouvees.clear();
    // The rows on screen shown from memory get a loader again.
    Q_EMIT redessinerDemande();
}

// The row may have lost its entry, hence the look-up by key. A file that cannot be decoded turns
// the state into imageCassee, so a stored state of image comes with a picture that is not null.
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
    // Centres the box whatever the cell's size: in a 60 × 40 cell at 0 the centre is (29, 19) and
    // the box starts at (14, 4), leaving equal margins on opposite sides.
    const QRect boite(cellule.center().x() - taille / 2 + 1, cellule.center().y() - taille / 2 + 1, taille, taille);
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath forme;
    // The half pixel places the 1 px border, which is drawn on this same path, exactly on the
    // box's outer row of pixels.
    forme.addRoundedRect(QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    peintre.fillPath(forme, fondVignetteProduit);
    const int pictogramme = (taille + taille) / 4;
    const QRect zonePictogramme(boite.center().x() - pictogramme / 2 + 1, boite.center().y() - pictogramme / 2 + 1,
                                pictogramme, pictogramme);
    switch (vignette.contenu) {
    case ChargeurImageLazy::Contenu::image: {
        const QSize ajustee = vignette.image.size().scaled(boite.size(), Qt::KeepAspectRatioByExpanding);
        // The overflow is shared between both sides: a 64 × 32 picture keeps its size in the 32
        // box, starts 16 before it and ends 16 after it.
        const QRect cible(boite.center().x() - ajustee.width() / 2 + 1, boite.center().y() - ajustee.height() / 2 + 1,
                          ajustee.width(), ajustee.height());
        QPainterPath decoupe;
        decoupe.addRoundedRect(QRectF(boite).adjusted(1, 1, -1, -1), 3, 3);
        // This inner save limits the clip to the picture; without it the border drawn at the end
        // would be cut away.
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
        // Three quarters of a turn clockwise from the top, in sixteenths of a degree.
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
    // The border comes last, over whatever the state has drawn.
    peintre.setPen(QPen(bordVignetteProduit, 1));
    // drawPath() also fills with the current brush, so a brush left by the caller would cover the
    // picture.
    peintre.setBrush(Qt::NoBrush);
    peintre.drawPath(forme);
    peintre.restore();
}
