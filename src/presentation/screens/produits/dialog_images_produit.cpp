/*
 * Shows a product's images in a dialog: a grid of cards with captions, plus adding by picker or
 * drop, and deleting one or all. The slow work runs in detached coroutines that hold the dialog or
 * tile through a QPointer and test it again after a wait, since the widget may be destroyed
 * meanwhile. The dialog's shared state is the id list, the captions, the connection flags and
 * _occupe, which keeps adding and deleting from overlapping. Methods change that state first, then
 * call _construireGrilleImages to rebuild the cards and _actualiser to pick the page and dress the
 * buttons. Each tile loads its own picture and reloads when the global notifier fires.
 */
#include "presentation/screens/produits/dialog_images_produit.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/images/controle_image_editeur.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_images_produits.h"
#include "services/data_management/service_produits.h"
#include "services/utils/rechargement_images.h"
#include "services/utils/service_debug.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString sourceImages = QStringLiteral("DialogImagesProduit");
// Pixel width of a card, also the side of its square frame and the fallback size when a tile has
// no size yet.
constexpr int largeurCarte = 196;

// Ids travel as text but the services take integers. "12" gives 12; an empty text, "12a" or a
// number too big for 64 bits gives nullopt, so callers must handle a missing value.
std::optional<qint64> idEntier(const QString& texte)
{
    bool ok = false;
    const qint64 id = texte.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The parent may be null, as for the veil of the grid, in which case the caller has to give the
// label a parent later.
QLabel* texteCentre(const QString& texte, QWidget* parent, bool gras = false)
{
    auto* libelle = new QLabel(texte, parent);
    libelle->setAlignment(Qt::AlignCenter);
    libelle->setWordWrap(true);
    if (gras) {
        QFont police = libelle->font();
        police.setBold(true);
        libelle->setFont(police);
    }
    return libelle;
}

QLabel* icone(Pictogramme pictogramme, const QColor& couleur, int taille, QWidget* parent)
{
    auto* libelle = new QLabel(parent);
    libelle->setPixmap(Pictogrammes::icone(pictogramme, couleur).pixmap(taille, taille));
    libelle->setAlignment(Qt::AlignCenter);
    return libelle;
}

} // namespace

// A zone that takes dropped local files, and clicks when told; its border follows the drag.
class ZoneDepotImages : public QFrame {
public:
    // surDepot must hold a callable, because dropEvent calls it without a test. surSurvol may be
    // empty.
    ZoneDepotImages(std::function<void(QStringList)> surDepot, std::function<void(bool)> surSurvol, QWidget* parent)
        : QFrame(parent), _surDepot(std::move(surDepot)), _surSurvol(std::move(surSurvol))
    {
        setAcceptDrops(true);
        // The style sheet set by definirSurvol selects on this object name, so changing one
        // without the other loses the border and the background.
        setObjectName(QStringLiteral("zoneDepotImages"));
        // Draws the resting border, and also calls surSurvol(false) from inside the constructor:
        // whatever that callback uses must already exist.
        definirSurvol(false);
    }

    // An empty function turns clicking off again: the mouse and key handlers test _surClic, and
    // the cursor and focus policy follow it so that the keyboard reaches the zone only when it can
    // act.
    void definirClic(std::function<void()> surClic)
    {
        _surClic = std::move(surClic);
        setCursor(_surClic ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(_surClic ? Qt::StrongFocus : Qt::NoFocus);
    }

    // The one place where the hover state changes, so that the flag, the border (3 px while
    // hovering, 1 px otherwise) and the callback stay in step.
    void definirSurvol(bool survol)
    {
        _survol = survol;
        setStyleSheet(QStringLiteral("QFrame#zoneDepotImages { border: %1px solid %2; border-radius: 8px; background: %3; }")
                          .arg(survol ? 3 : 1)
                          .arg((survol ? ConstantesInterface::couleurBleuFonce() : ConstantesInterface::couleurGrisClair()).name(),
                               ConstantesInterface::couleurGrisTresClair().name()));
        if (_surSurvol)
            _surSurvol(survol);
    }
    bool survol() const { return _survol; }

protected:
    void dragEnterEvent(QDragEnterEvent* evenement) override
    {
        // One local file among the dragged items is enough. Without acceptance here Qt sends this
        // widget no move or drop, so other drags leave the zone unchanged. Extensions are not
        // looked at until the drop.
        if (!cheminsLocaux(evenement->mimeData()).isEmpty()) {
            evenement->acceptProposedAction();
            definirSurvol(true);
        }
    }
    // Can accept without looking again, since moves follow an enter event that was already
    // filtered.
    void dragMoveEvent(QDragMoveEvent* evenement) override { evenement->acceptProposedAction(); }
    void dragLeaveEvent(QDragLeaveEvent*) override { definirSurvol(false); }
    void dropEvent(QDropEvent* evenement) override
    {
        const QStringList chemins = cheminsLocaux(evenement->mimeData());
        // A drop is not followed by a leave event, so the hover look has to be removed here, even
        // when no path is kept.
        definirSurvol(false);
        if (chemins.isEmpty())
            return;
        evenement->acceptProposedAction();
        _surDepot(chemins);
    }
    void mouseReleaseEvent(QMouseEvent* evenement) override
    {
        // The release must still be inside the zone, which lets the user cancel a press by sliding
        // off before letting go.
        if (_surClic && evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()))
            _surClic();
    }
    void keyPressEvent(QKeyEvent* evenement) override
    {
        // Gives the keyboard the same action as a click. Other keys go to the base class, so that
        // Tab or Escape keep their usual effect.
        if (_surClic && (evenement->key() == Qt::Key_Space || evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter)) {
            _surClic();
            return;
        }
        QFrame::keyPressEvent(evenement);
    }

private:
    // Only files of this machine: a link to elsewhere is never fetched.
    static QStringList cheminsLocaux(const QMimeData* donnees)
    {
        QStringList chemins;
        if (!donnees || !donnees->hasUrls())
            return chemins;
        for (const QUrl& url : donnees->urls()) {
            if (url.isLocalFile())
                chemins.append(url.toLocalFile());
        }
        return chemins;
    }

    // Called with at least one path, never with an empty list.
    std::function<void(QStringList)> _surDepot;
    std::function<void(bool)> _surSurvol;
    std::function<void()> _surClic;
    bool _survol = false;
};

// --- Tile ---

ImageProduitLazy::ImageProduitLazy(QString idImage, std::function<void()> onSupprimer, QWidget* parent)
    : QWidget(parent),
      _idImage(std::move(idImage)),
      _serviceImages(obtenirInstance<ServiceImagesProduits>()),
      _image(new QLabel(this)),
      _supprimer(new QToolButton(this))
{
    // The tile places its two children by hand in resizeEvent, with no layout. The picture starts
    // loading at the end of this constructor, so the label and the button must be ready before
    // that.
    setObjectName(QStringLiteral("tuileImage"));
    _image->setAlignment(Qt::AlignCenter);
    _image->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 6px;")
                              .arg(ConstantesInterface::couleurGrisTresClair().name(), ConstantesInterface::couleurGrisClair().name()));
    _supprimer->setObjectName(QString::fromLatin1(nomBoutonSupprimer));
    _supprimer->setIcon(Pictogrammes::icone(Pictogramme::supprimer, Qt::white));
    _supprimer->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 14px; padding: 4px; }"
                                             "QToolButton:focus { border: 2px solid %2; }")
                                  .arg(ConstantesInterface::couleurRougeClair().name(), ConstantesInterface::couleurBleuFonce().name()));
    _supprimer->setFixedSize(28, 28);
    _supprimer->setToolTip(traduire(QStringLiteral("commun.supprimer_image")));
    _supprimer->setAccessibleName(_supprimer->toolTip());
    // Stays hidden until _afficher finds a loaded path, so that an image still loading cannot be
    // deleted from its tile.
    _supprimer->hide();
    connect(_supprimer, &QToolButton::clicked, this, [onSupprimer = std::move(onSupprimer)] {
        if (onSupprimer)
            onSupprimer();
    });
    // With the tile as context object, Qt drops the connection when the tile is destroyed, which
    // happens at each rebuild of the grid.
    connect(&rechargementImagesProduitsNotifier(), &CompteurRechargementImages::valeurChangee, this,
            [this] { _gererRechargementGlobal(); });
    // A QCoro task starts at once and runs until its first real wait, so the "…" placeholder is
    // set before the constructor returns.
    demarrerDetache(_chargerImage(QPointer<ImageProduitLazy>(this)));
}

void ImageProduitLazy::_gererRechargementGlobal()
{
    demarrerDetache(_chargerImage(QPointer<ImageProduitLazy>(this)));
}

// Works on a QPointer and not on this, because a grid rebuild may delete the tile while the
// service is still reading.
QCoro::Task<> ImageProduitLazy::_chargerImage(QPointer<ImageProduitLazy> tuile)
{
    if (!tuile)
        co_return;
    // Numbers this load so that a late answer can be recognised. If load 1 is waiting when a
    // reload starts load 2, _generation is 2, and load 1 finds 1 != 2 on its return and leaves
    // without touching the tile.
    const int generation = ++tuile->_generation;
    tuile->_chargement = true;
    tuile->_erreur = false;
    tuile->_afficher();
    std::optional<QString> chemin;
    bool echec = false;
    const std::optional<qint64> id = idEntier(tuile->_idImage);
    if (!id) {
        obtenirInstance<ServiceDebug>()->avertissement(
            traduire(QStringLiteral("erreurs.id_image_invalide"), {{QStringLiteral("id"), tuile->_idImage}}), sourceImages);
        echec = true;
    } else {
        // The coroutine keeps its own shared pointer, so the service outlives the wait even if the
        // tile does not.
        const std::shared_ptr<ServiceImagesProduits> service = tuile->_serviceImages;
        const qint64 idImage = *id;
        try {
            chemin = co_await service->lireImageParId(idImage);
        } catch (...) {
            // The exception is turned into a flag, which ends in the same broken-image display as
            // a missing file.
            echec = true;
        }
    }
    // Must come before any use of the tile after the wait: it may be gone, or a newer load may own
    // its state.
    if (!tuile || generation != tuile->_generation)
        co_return;
    // A failed read, an absent path and a path whose file no longer exists all end as "no path",
    // the single case _afficher has to treat as an error.
    tuile->_chemin = (!echec && chemin && QFileInfo::exists(*chemin)) ? chemin : std::nullopt;
    tuile->_erreur = !tuile->_chemin;
    tuile->_chargement = false;
    tuile->_afficher();
}

// Redraws from _chargement and _chemin alone, so it can be called again at any time, as
// resizeEvent does. It shows the placeholder while loading, the broken-image icon without a
// readable picture, and otherwise the cropped image.
void ImageProduitLazy::_afficher()
{
    // Depends on the path and not on decoding: a file that exists but cannot be read as an image
    // shows the broken icon and can still be deleted.
    _supprimer->setVisible(!_chargement && _chemin.has_value());
    if (_chargement) {
        _image->setPixmap(QPixmap());
        _image->setText(QStringLiteral("…"));
        return;
    }
    _image->setText(QString());
    if (!_chemin) {
        _image->setPixmap(Pictogrammes::icone(Pictogramme::imageCassee, ConstantesInterface::couleurGrisFonce()).pixmap(48, 48));
        return;
    }
    QImageReader lecteur(*_chemin);
    // Applies the orientation stored in the file's metadata, so that a photo taken with a turned
    // camera is shown upright.
    lecteur.setAutoTransform(true);
    const QImage image = lecteur.read();
    if (image.isNull()) {
        _image->setPixmap(Pictogrammes::icone(Pictogramme::imageCassee, ConstantesInterface::couleurGrisFonce()).pixmap(48, 48));
        return;
    }
    // Cropped to fill the tile.
    const QSize taille = _image->size().isEmpty() ? QSize(largeurCarte, largeurCarte) : _image->size();
    // Scaling by expanding makes the short side fit and lets the long side overflow; the middle is
    // then cut out. For an 800 x 400 image in a 196 x 196 tile, the scaled size is 392 x 196 and
    // the cut starts at x = (392 - 196) / 2 = 98, y = 0.
    const QImage remplie = image.scaled(taille, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect centre((remplie.width() - taille.width()) / 2, (remplie.height() - taille.height()) / 2, taille.width(),
                       taille.height());
    _image->setPixmap(QPixmap::fromImage(remplie.copy(centre)));
}

void ImageProduitLazy::resizeEvent(QResizeEvent* evenement)
{
    QWidget::resizeEvent(evenement);
    _image->setGeometry(rect());
    // Top right corner with a 6 px gap: in a tile 192 px wide the 28 px button goes to x = 192 -
    // 28 - 6 = 158. It is raised because the label covers the whole tile.
    _supprimer->move(width() - _supprimer->width() - 6, 6);
    _supprimer->raise();
    // The pixmap was cut for the former size, so the file is read and cropped again. While loading
    // there is nothing to redo, as _chargerImage calls _afficher when it ends.
    if (!_chargement && _chemin)
        _afficher();
}

// --- Dialog ---

DialogImagesProduitWidget::DialogImagesProduitWidget(Produit produit, std::function<void(QStringList)> onImagesModifiees,
                                                     QWidget* parent)
    : DialogFermetureUnique(parent),
      _produit(std::move(produit)),
      _onImagesModifiees(std::move(onImagesModifiees)),
      _serviceImages(obtenirInstance<ServiceImagesProduits>()),
      _serviceProduits(obtenirInstance<ServiceProduits>()),
      _gestionnaireServeurs(obtenirInstance<GestionnaireServeurs>())
{
    // The widgets are all created before _actualiser runs and the two loads start, because those
    // use the stack, the grid, the counter and both buttons without testing them.
    setObjectName(QStringLiteral("dialogImagesProduit"));
    setWindowTitle(traduire(QStringLiteral("dialogue_images_produit.titre")));
    resize(700, 600);
    const QColor accent = ConstantesInterface::couleurBleuFonce();
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 16, 20, 16);

    auto* enTete = new QHBoxLayout;
    enTete->addWidget(icone(Pictogramme::galerie, accent, 32, this), 0, Qt::AlignTop);
    auto* textes = new QVBoxLayout;
    auto* titre = new QLabel(windowTitle(), this);
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.3);
    titre->setFont(gras);
    textes->addWidget(titre);
    auto* nom = new QLabel(_produit.nom, this);
    // The product name is data: as plain text, any markup in it is displayed literally and not
    // interpreted.
    nom->setTextFormat(Qt::PlainText);
    nom->setStyleSheet(QStringLiteral("color: %1;").arg(ConstantesInterface::couleurGrisFonce().name()));
    textes->addWidget(nom);
    _compteur = new QLabel(this);
    _compteur->setObjectName(QStringLiteral("compteurImages"));
    _compteur->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
    textes->addWidget(_compteur);
    enTete->addLayout(textes, 1);
    auto* fermer = new QToolButton(this);
    fermer->setObjectName(QString::fromLatin1(nomBoutonFermer));
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce()));
    fermer->setAutoRaise(true);
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(fermer->toolTip());
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    enTete->addWidget(fermer, 0, Qt::AlignTop);
    colonne->addLayout(enTete);

    // The callbacks and coroutines below take this guarded pointer, which becomes null when the
    // dialog is destroyed.
    QPointer<DialogImagesProduitWidget> moi(this);
    // Shared by the grid and the empty page, so a drop on either follows the same path.
    const auto surDepot = [moi](QStringList chemins) {
        if (moi)
            moi->_traiterFichiersGlisses(chemins);
    };
    // _actualiser selects the busy page by index 0 and the others by widget, so the busy page must
    // be added first.
    _zone = new QStackedWidget(this);
    // 0: busy.
    auto* occupe = new QWidget(_zone);
    auto* centre = new QVBoxLayout(occupe);
    centre->addWidget(new IndicateurRotatif(accent, 32, 3, occupe), 0, Qt::AlignCenter);
    _zone->addWidget(occupe);
    // 1: the grid, a drop target with its veil while files hover over it.
    auto* voile = texteCentre(traduire(QStringLiteral("dialogue_images_produit.deposer_images")), nullptr, true);
    _zoneGrille = new ZoneDepotImages(surDepot, [voile](bool survol) { voile->setVisible(survol); }, _zone);
    auto* pileGrille = new QGridLayout(_zoneGrille);
    pileGrille->setContentsMargins(0, 0, 0, 0);
    auto* defilement = new QScrollArea(_zoneGrille);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    _grille = new QWidget(defilement);
    _dispositionGrille = new QGridLayout(_grille);
    _dispositionGrille->setContentsMargins(16, 16, 16, 16);
    _dispositionGrille->setHorizontalSpacing(16);
    _dispositionGrille->setVerticalSpacing(16);
    // Keeps the cards packed in the top left corner; otherwise a short list would be spread over
    // the whole area.
    _dispositionGrille->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    defilement->setWidget(_grille);
    pileGrille->addWidget(defilement, 0, 0);
    // The veil shares cell (0, 0) with the scroll area. Being attached after it, it is stacked on
    // top and covers the cards when shown.
    voile->setParent(_zoneGrille);
    voile->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 204); color: %1;").arg(accent.name()));
    pileGrille->addWidget(voile, 0, 0);
    voile->hide();
    _zone->addWidget(_zoneGrille);
    // 2: no image, the picker on a click and a drop target.
    _zoneVide = new ZoneDepotImages(surDepot, {}, _zone);
    _zoneVide->setObjectName(QStringLiteral("zoneDepotImages"));
    _zoneVide->definirClic([moi] {
        if (moi && !moi->_occupe)
            demarrerDetache(_ajouterImages(moi));
    });
    _zoneVide->setAccessibleName(traduire(QStringLiteral("dialogue_images_produit.cliquer_ajouter")));
    auto* vide = new QVBoxLayout(_zoneVide);
    vide->addStretch(1);
    vide->addWidget(icone(Pictogramme::imageBarree, ConstantesInterface::couleurGrisFonce(), 64, _zoneVide));
    vide->addWidget(texteCentre(traduire(QStringLiteral("dialogue_images_produit.aucune_image")), _zoneVide, true));
    vide->addWidget(texteCentre(traduire(QStringLiteral("dialogue_images_produit.cliquer_ajouter")), _zoneVide));
    vide->addWidget(texteCentre(traduire(QStringLiteral("commun.drag_drop.ou_glisser_deposer")), _zoneVide));
    vide->addWidget(texteCentre(traduire(QStringLiteral("commun.drag_drop.formats_supportes")), _zoneVide));
    vide->addStretch(1);
    _zone->addWidget(_zoneVide);
    // 3: no image on a database-only server: neither clicks nor drops.
    _zoneBddSeule = new QFrame(_zone);
    _zoneBddSeule->setObjectName(QStringLiteral("zoneImagesBddSeule"));
    _zoneBddSeule->setStyleSheet(QStringLiteral("QFrame#zoneImagesBddSeule { background: %1; border-radius: 8px; }")
                                     .arg(ConstantesInterface::couleurGrisTresClair().name()));
    auto* bdd = new QVBoxLayout(_zoneBddSeule);
    bdd->addStretch(1);
    bdd->addWidget(icone(Pictogramme::imageBarree, ConstantesInterface::couleurGrisFonce(), 64, _zoneBddSeule));
    bdd->addWidget(texteCentre(traduire(QStringLiteral("dialogue_images_produit.aucune_image")), _zoneBddSeule, true));
    bdd->addWidget(texteCentre(traduire(QStringLiteral("messages.gestion_images_mode_api_seulement")), _zoneBddSeule));
    bdd->addStretch(1);
    _zone->addWidget(_zoneBddSeule);
    colonne->addWidget(_zone, 1);

    auto* boutons = new QHBoxLayout;
    _ajouter = new QPushButton(traduire(QStringLiteral("dialogue_images_produit.ajouter_images")), this);
    _ajouter->setObjectName(QString::fromLatin1(nomBoutonAjouter));
    // No test is needed in the two button handlers: _ajouterImages and _supprimerToutesImages
    // check the pointer and _occupe themselves.
    connect(_ajouter, &QPushButton::clicked, this, [moi] { demarrerDetache(_ajouterImages(moi)); });
    boutons->addWidget(_ajouter);
    boutons->addStretch(1);
    _toutSupprimer = new QPushButton(traduire(QStringLiteral("commun.tout_supprimer")), this);
    _toutSupprimer->setObjectName(QString::fromLatin1(nomBoutonToutSupprimer));
    connect(_toutSupprimer, &QPushButton::clicked, this, [moi] { demarrerDetache(_supprimerToutesImages(moi)); });
    boutons->addWidget(_toutSupprimer);
    colonne->addLayout(boutons);
    // Push buttons in a QDialog are auto-default, so Return in a caption field would also press
    // one of them. Turning this off leaves Return to save the caption.
    for (QPushButton* b : {_ajouter, _toutSupprimer})
        b->setAutoDefault(false);

    // Gives the page and the buttons a coherent first state from the default flags and the empty
    // list, before any answer arrives.
    _actualiser();
    // The two loads run side by side and may finish in either order. Both rebuild the grid from
    // the current fields, so the one that ends last shows the ids, captions and modes together.
    demarrerDetache(_detecterModesConnexion(moi));
    demarrerDetache(_chargerListeImages(moi));
}

// The French plural starts at 2: 1 gives "1 image disponible" and 2 gives "2 images disponibles".
// The text for 0 is built as well, but _actualiser hides the counter then.
QString DialogImagesProduitWidget::texteCompteur(qsizetype nombre)
{
    const QString s = nombre >= 2 ? QStringLiteral("s") : QString();
    return QString::number(nombre) + QStringLiteral(" image") + s + QStringLiteral(" disponible") + s;
}

// Judges by the file name only, ignoring case, and returns the paths unchanged and in their order:
// "Photo.JPG" is kept as written, "notes.txt" is left out. The content is checked later, in
// _envoyerFichiers.
QStringList DialogImagesProduitWidget::fichiersAcceptes(const QStringList& chemins)
{
    QStringList gardes;
    for (const QString& chemin : chemins) {
        const QString bas = chemin.toLower();
        for (const char* extension : {".jpg", ".jpeg", ".png", ".gif", ".webp"}) {
            if (bas.endsWith(QLatin1String(extension))) {
                gardes.append(chemin);
                break;
            }
        }
    }
    return gardes;
}

// Null while the busy page or the database-only page is showing, since neither takes drops.
QWidget* DialogImagesProduitWidget::zoneDepotActive() const
{
    QWidget* courante = _zone->currentWidget();
    return courante == _zoneGrille || courante == _zoneVide ? courante : nullptr;
}

// An explicit main image on the product wins, even if its id is not in the list, in which case no
// card is marked. Without one, the first id of the list counts as the main image.
bool DialogImagesProduitWidget::_estImagePrincipale(const QString& idImage) const
{
    if (_produit.idImagePrincipale && !_produit.idImagePrincipale->isEmpty())
        return idImage == *_produit.idImagePrincipale;
    return !_idsImages.isEmpty() && _idsImages.constFirst() == idImage;
}

// Changing the flag and refreshing go together, so that the spinner page and the disabled buttons
// cannot disagree with _occupe. Whoever sets it to true must see that it is set back on each path
// where the dialog stays open.
void DialogImagesProduitWidget::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _actualiser();
}

// Derives the whole look from _occupe, _idsImages and _bddSeulement and changes none of them, so
// it can be called at any time. It does not touch the cards; after a change of ids
// _construireGrilleImages must run too.
void DialogImagesProduitWidget::_actualiser()
{
    _compteur->setText(texteCompteur(_idsImages.size()));
    _compteur->setVisible(!_idsImages.isEmpty());
    // Busy comes first, then the presence of images; the connection mode only chooses between the
    // two empty pages.
    if (_occupe)
        _zone->setCurrentIndex(0);
    else if (!_idsImages.isEmpty())
        _zone->setCurrentWidget(_zoneGrille);
    else
        _zone->setCurrentWidget(_bddSeulement ? _zoneBddSeule : static_cast<QWidget*>(_zoneVide));
    _toutSupprimer->setVisible(!_idsImages.isEmpty());
    const QString infobulle = _bddSeulement ? traduire(QStringLiteral("messages.gestion_images_mode_api_seulement")) : QString();
    const QColor accent = ConstantesInterface::couleurBleuFonce();
    const QColor gris = ConstantesInterface::couleurGrisFonce();
    // While busy the buttons are disabled but keep their colour; on a database-only server they
    // also turn grey and get a tooltip that gives the reason.
    const auto habiller = [&](QPushButton* bouton, Pictogramme pictogramme, const QColor& couleur) {
        bouton->setEnabled(!_occupe && !_bddSeulement);
        bouton->setToolTip(infobulle);
        bouton->setIcon(Pictogrammes::icone(pictogramme, Qt::white));
        bouton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 12px; border-radius: 4px; }"
                                             "QPushButton:focus { border: 2px solid %2; }")
                                  .arg((_bddSeulement ? gris : couleur).name(), ConstantesInterface::couleurOrangeFonce().name()));
    };
    habiller(_ajouter, Pictogramme::ajouterPhoto, accent);
    habiller(_toutSupprimer, Pictogramme::viderCaches, ConstantesInterface::couleurRougeClair());
}

// Discards the cards and builds new ones from _idsImages. Text typed in a caption but not saved
// with Return is lost, and the tiles load their images again.
void DialogImagesProduitWidget::_construireGrilleImages()
{
    // takeAt returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so both have to be deleted.
    while (QLayoutItem* element = _dispositionGrille->takeAt(0)) {
        delete element->widget();
        delete element;
    }
    // Three cards to a row: index 4 goes to row 4 / 3 = 1, column 4 % 3 = 1. Three cards of 196 px
    // with two gaps and two margins of 16 px take 652 px, within the 660 px that the initial width
    // of 700 leaves between the dialog's margins.
    for (qsizetype i = 0; i < _idsImages.size(); ++i)
        _dispositionGrille->addWidget(_construireCarteImage(_idsImages.at(i)), static_cast<int>(i / 3), static_cast<int>(i % 3));
}

// The look of a card is fixed here from the current flags and captions; a later change of either
// shows only after a rebuild.
QWidget* DialogImagesProduitWidget::_construireCarteImage(const QString& idImage)
{
    auto* carte = new QWidget(_grille);
    carte->setObjectName(QString::fromLatin1(nomCarte));
    // Keeps the id on the widget, so that a card can be matched to its image from outside.
    carte->setProperty("idImage", idImage);
    carte->setFixedWidth(largeurCarte);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    auto* cadre = new QFrame(carte);
    cadre->setObjectName(QStringLiteral("cadreImage"));
    const bool principale = _estImagePrincipale(idImage);
    cadre->setProperty("principale", principale);
    cadre->setStyleSheet(QStringLiteral("QFrame#cadreImage { border: %1px solid %2; border-radius: 8px; }")
                             .arg(principale ? 2 : 1)
                             .arg((principale ? ConstantesInterface::couleurBleuFonce() : ConstantesInterface::couleurGrisClair()).name()));
    cadre->setFixedSize(largeurCarte, largeurCarte);
    auto* dansCadre = new QVBoxLayout(cadre);
    dansCadre->setContentsMargins(2, 2, 2, 2);
    QPointer<DialogImagesProduitWidget> moi(this);
    // The id is captured by value: the parameter refers to an element of _idsImages, and that list
    // is replaced while cards still exist.
    dansCadre->addWidget(new ImageProduitLazy(idImage, [moi, idImage] { demarrerDetache(_supprimerImage(moi, idImage)); }, cadre));
    colonne->addWidget(cadre);
    auto* legende = new QLineEdit(carte);
    legende->setObjectName(QString::fromLatin1(nomLegende));
    legende->setFixedHeight(32);
    legende->setAlignment(Qt::AlignCenter);
    // An image without a caption gives an empty text, which lets the placeholder appear.
    if (const std::optional<qint64> id = idEntier(idImage))
        legende->setText(_legendes.value(*id));
    // Captions cannot be edited in API-only mode; the field stays visible but disabled, with the
    // reason in its tooltip.
    if (_apiSeulement) {
        legende->setEnabled(false);
        legende->setPlaceholderText(traduire(QStringLiteral("dialogue_images_produit.legende_indisponible")));
        legende->setToolTip(traduire(QStringLiteral("dialogue_images_produit.legende_indisponible_api")));
    } else {
        legende->setPlaceholderText(traduire(QStringLiteral("dialogue_images_produit.legende")));
    }
    legende->setAccessibleName(traduire(QStringLiteral("dialogue_images_produit.legende")));
    // Return is what saves; leaving the field does not. The raw legende pointer is valid here
    // because the field itself emits the signal, and its text is copied into the coroutine before
    // any wait.
    connect(legende, &QLineEdit::returnPressed, this, [moi, idImage, legende] {
        if (moi)
            demarrerDetache(_modifierLegendeImage(moi, idImage, legende->text()));
    });
    colonne->addWidget(legende);
    return carte;
}

// --- Loading ---

QCoro::Task<> DialogImagesProduitWidget::_detecterModesConnexion(QPointer<DialogImagesProduitWidget> dialogue)
{
    // Read before any test of the pointer, so this must be started while the dialog is alive, as
    // the constructor does.
    const std::shared_ptr<GestionnaireServeurs> serveurs = dialogue->_gestionnaireServeurs;
    std::optional<Serveur> serveur;
    try {
        serveur = co_await serveurs->lireServeurActuel();
    } catch (...) {
        // A failure is only logged: both mode flags keep their values and the dialog goes on as
        // for an unknown server.
        obtenirInstance<ServiceDebug>()->avertissement(texteErreur(std::current_exception()), sourceImages);
    }
    if (!dialogue || dialogue->ferme())
        co_return;
    if (serveur) {
        dialogue->_bddSeulement = serveur->modeConnexion == ModeConnexion::bddSeul;
        dialogue->_apiSeulement = serveur->modeConnexion == ModeConnexion::apiSeul;
    }
    // Set whatever the outcome, so it means that detection has ended and not that a server was
    // found.
    dialogue->_modesLus = true;
    // Caption fields are enabled or disabled when a card is created, so cards built before the
    // mode was known must be replaced. If the list has not arrived yet, this builds nothing and
    // _chargerListeImages will use the new flags.
    dialogue->_construireGrilleImages();
    dialogue->_actualiser();
}

// Reads the product again, takes its image ids, then their captions, and publishes them together
// at the end, so that the grid never shows new ids with old captions. _envoyerFichiers also awaits
// it after an upload.
QCoro::Task<> DialogImagesProduitWidget::_chargerListeImages(QPointer<DialogImagesProduitWidget> dialogue)
{
    if (!dialogue || dialogue->ferme())
        co_return;
    dialogue->_definirOccupe(true);
    const std::shared_ptr<ServiceProduits> produits = dialogue->_serviceProduits;
    // Copied out of the dialog because the values are used after waits during which the dialog may
    // disappear.
    const Produit donne = dialogue->_produit;
    const qint64 idProduit = donne.idProduit;
    std::optional<QString> echec;
    QStringList ids;
    QMap<qint64, QString> legendes;
    try {
        const std::optional<Produit> lu = co_await produits->lireProduitParId(idProduit);
        // If the product is no longer found, the copy held by the dialog supplies the ids. If the
        // dialog is gone, an empty list lets the coroutine run on to the test below.
        ids = dialogue ? dialogue->_serviceImages->lireIdsImagesProduit(lu.value_or(donne)) : QStringList{};
        QList<qint64> entiers;
        for (const QString& id : std::as_const(ids)) {
            // An id that is not a number has no caption to look up, but it stays in ids and so
            // still gets a card.
            if (const std::optional<qint64> entier = idEntier(id))
                entiers.append(*entier);
        }
        legendes = co_await produits->lireLegendesImages(entiers);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!dialogue || dialogue->ferme())
        co_return;
    const std::shared_ptr<ServiceDebug> debug = obtenirInstance<ServiceDebug>();
    // On failure the former list and grid stay in place, and the error goes to the log.
    if (echec) {
        debug->erreur(traduire(QStringLiteral("debug.dialog_images_erreur_chargement_ids"), {{QStringLiteral("erreur"), *echec}}),
                      sourceImages);
    } else {
        dialogue->_idsImages = ids;
        dialogue->_legendes = legendes;
        debug->debug(traduire(QStringLiteral("debug.dialog_images_ids_images_recuperes"),
                              {{QStringLiteral("count"), ids.size()}, {QStringLiteral("nom"), donne.nom}}),
                     sourceImages);
        dialogue->_construireGrilleImages();
    }
    dialogue->_listeLue = true;
    // Frees the dialog after success and failure alike, otherwise the spinner would stay and the
    // buttons would remain disabled.
    dialogue->_definirOccupe(false);
}

// --- Adding ---

QCoro::Task<> DialogImagesProduitWidget::_ajouterImages(QPointer<DialogImagesProduitWidget> dialogue)
{
    if (!dialogue || dialogue->_occupe)
        co_return;
    // Taken before the picker opens, so that a second click or a drop made meanwhile is ignored.
    dialogue->_definirOccupe(true);
    const std::shared_ptr<SelecteurFichiers> selecteur = obtenirInstance<SelecteurFichiers>();
    const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                                 QStringLiteral("webp")};
    const QStringList chemins = co_await selecteur->choisirFichiersOuverture(extensions);
    if (!dialogue)
        co_return;
    // Nothing chosen: the busy state taken above has to be given back here, as no other step will
    // do it.
    if (chemins.isEmpty()) {
        dialogue->_definirOccupe(false);
        co_return;
    }
    // _occupe is still true and passes to _envoyerFichiers, which releases it.
    co_await _envoyerFichiers(dialogue, chemins);
}

// Unsupported files in a mixed drop are left out without a message: "a.png" with "b.txt" sends
// a.png alone. The error appears when none is left, and it is tested before _occupe, so it shows
// even during other work.
void DialogImagesProduitWidget::_traiterFichiersGlisses(const QStringList& chemins)
{
    const QStringList gardes = fichiersAcceptes(chemins);
    if (gardes.isEmpty()) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.drag_drop.erreur_format_image")));
        return;
    }
    if (_occupe)
        return;
    _definirOccupe(true);
    // Like _ajouterImages, sets the busy state before handing over, as _envoyerFichiers expects.
    demarrerDetache(_envoyerFichiers(QPointer<DialogImagesProduitWidget>(this), gardes));
}

// Expects _occupe to be already true and releases it at the end. The list is taken by value, since
// a detached call outlives the caller's own list.
QCoro::Task<> DialogImagesProduitWidget::_envoyerFichiers(QPointer<DialogImagesProduitWidget> dialogue, QStringList chemins)
{
    // Only the files that pass the editors' image check are sent. The others are named in one
    // message, after each reason (too large, not an image), so that it stays short.
    QStringList gardes;
    // Pairs of a reason and its file names, in order of first appearance. If a.png and c.png are
    // refused for one reason and b.png for another, the message has two lines: the first reason
    // with "a.png, c.png", then the second with "b.png".
    QList<std::pair<QString, QStringList>> refus;
    for (const QString& chemin : std::as_const(chemins)) {
        // No value means the file passes; a value is the reason to display.
        const std::optional<QString> raison = co_await ControleImageEditeur::refus(chemin);
        if (!dialogue || dialogue->ferme())
            co_return;
        if (!raison) {
            gardes.append(chemin);
            continue;
        }
        auto groupe = std::find_if(refus.begin(), refus.end(), [&](const auto& r) { return r.first == *raison; });
        // insert may move the elements, so the iterator it returns replaces the old one before the
        // name is appended.
        if (groupe == refus.end())
            groupe = refus.insert(refus.end(), {*raison, {}});
        groupe->second.append(QFileInfo(chemin).fileName());
    }
    if (!refus.isEmpty()) {
        QStringList lignes;
        for (const auto& [raison, noms] : std::as_const(refus))
            lignes.append(raison + QStringLiteral(": ") + noms.join(QStringLiteral(", ")));
        HelperScreen::afficherSnackBarErreur(dialogue, lignes.join(u'\n'));
    }
    // The refusals have already been shown, so it only remains to leave the busy state.
    if (gardes.isEmpty()) {
        dialogue->_definirOccupe(false);
        co_return;
    }
    const std::shared_ptr<ServiceProduits> produits = dialogue->_serviceProduits;
    const Produit produit = dialogue->_produit;
    std::optional<QString> echec;
    int reussis = 0;
    try {
        // Files go one after the other. A false answer is just not counted and the next file
        // follows; an exception ends the loop and the files after it are not sent.
        for (const QString& chemin : std::as_const(gardes)) {
            const bool envoye = co_await produits->uploaderImageProduit(produit, chemin);
            reussis += envoye ? 1 : 0;
        }
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!dialogue || dialogue->ferme())
        co_return;
    if (echec) {
        HelperScreen::afficherSnackBarErreur(
            dialogue, traduire(QStringLiteral("dialogue_images_produit.erreur_ajout")) + QStringLiteral(": ") + *echec);
    } else if (reussis == 0) {
        HelperScreen::afficherSnackBarErreur(dialogue, traduire(QStringLiteral("dialogue_images_produit.erreur_upload_toutes")));
    } else {
        // The reload comes before the callback, which must receive the list with the new images.
        // It also ends the busy state by itself, so the call at the end then changes nothing.
        co_await _chargerListeImages(dialogue);
        if (!dialogue)
            co_return;
        if (dialogue->_onImagesModifiees)
            dialogue->_onImagesModifiees(dialogue->_idsImages);
        // The count is that of the uploads that succeeded, which may be less than the number of
        // files chosen.
        HelperScreen::afficherSnackBarSucces(
            dialogue, traduire(QStringLiteral("dialogue_images_produit.images_ajoutees_succes"), {{QStringLiteral("count"), reussis}}));
    }
    dialogue->_definirOccupe(false);
}

// --- Captions ---

QCoro::Task<> DialogImagesProduitWidget::_modifierLegendeImage(QPointer<DialogImagesProduitWidget> dialogue, QString idImage,
                                                               QString texte)
{
    // Needs a live dialog on entry, which the returnPressed handler checks before starting it.
    const std::optional<qint64> id = idEntier(idImage);
    if (!id || dialogue->_apiSeulement)
        co_return;
    const std::shared_ptr<ServiceProduits> produits = dialogue->_serviceProduits;
    const qint64 idEntierImage = *id;
    const bool enregistre = co_await produits->modifierLegendeImage(idEntierImage, texte);
    // Keeps the local map equal to what was saved, so that the next rebuild shows the new caption.
    // When the save is refused the map is unchanged, and a rebuild brings the former text back.
    if (dialogue && enregistre)
        dialogue->_legendes.insert(idEntierImage, texte);
}

// --- Deleting ---

QCoro::Task<> DialogImagesProduitWidget::_supprimerImage(QPointer<DialogImagesProduitWidget> dialogue, QString idImage)
{
    // Started from a tile's delete button, which stays outside the busy logic of _actualiser,
    // hence the test here.
    if (!dialogue || dialogue->_occupe)
        co_return;
    const DemandeConfirmation demande{.titre = traduire(QStringLiteral("commun.confirmer_suppression")),
                                      .texte = traduire(QStringLiteral("commun.dialogue.message_suppression")),
                                      .libelleRefus = traduire(QStringLiteral("commun.annuler")),
                                      .libelleConfirmation = traduire(QStringLiteral("commun.supprimer_image")),
                                      .couleurConfirmation = ConstantesInterface::couleurRougeClair()};
    const bool confirme = co_await DialogConfirmation::demander(dialogue, demande);
    if (!confirme || !dialogue || dialogue->ferme())
        co_return;
    // Set after the confirmation, so that a refusal leaves the dialog exactly as it was.
    dialogue->_definirOccupe(true);
    const std::shared_ptr<ServiceProduits> produits = dialogue->_serviceProduits;
    const Produit produit = dialogue->_produit;
    std::optional<Produit> relu;
    bool echec = false;
    try {
        const std::optional<qint64> id = idEntier(idImage);
        // Thrown only to reach the catch below, so that a bad id is logged and reported like a
        // failure of the service.
        if (!id)
            throw std::runtime_error(
                traduire(QStringLiteral("erreurs.id_image_invalide"), {{QStringLiteral("id"), idImage}}).toStdString());
        const qint64 idASupprimer = *id;
        relu = co_await produits->supprimerImageProduit(produit, idASupprimer);
    } catch (...) {
        obtenirInstance<ServiceDebug>()->erreur(texteErreur(std::current_exception()), sourceImages);
        echec = true;
    }
    if (!dialogue || dialogue->ferme())
        co_return;
    // The service hands back the product as it is after the deletion; no product counts as a
    // failure, and the list and the grid are then left alone.
    if (echec || !relu) {
        HelperScreen::afficherSnackBarErreur(dialogue, traduire(QStringLiteral("commun.erreur_suppression")));
    } else {
        dialogue->_idsImages = dialogue->_serviceImages->lireIdsImagesProduit(*relu);
        // Needed besides _definirOccupe, which refreshes the page and the buttons but not the
        // cards. It also moves the main-image border when the first image was the main one by
        // default.
        dialogue->_construireGrilleImages();
        if (dialogue->_onImagesModifiees)
            dialogue->_onImagesModifiees(dialogue->_idsImages);
        HelperScreen::afficherSnackBarSucces(dialogue, traduire(QStringLiteral("commun.dialogue.image_supprimee_succes")));
    }
    dialogue->_definirOccupe(false);
}

// Deletes the images one by one, keeping the product returned by the last success, from which the
// remaining list is read at the end.
QCoro::Task<> DialogImagesProduitWidget::_supprimerToutesImages(QPointer<DialogImagesProduitWidget> dialogue)
{
    if (!dialogue || dialogue->_occupe)
        co_return;
    const DemandeConfirmation demande{
        .titre = traduire(QStringLiteral("dialogue_images_produit.confirmer_suppression_toutes")),
        .texte = traduire(QStringLiteral("dialogue_images_produit.message_suppression_toutes"),
                          {{QStringLiteral("count"), dialogue->_idsImages.size()}}),
        .libelleRefus = traduire(QStringLiteral("commun.annuler")),
        .libelleConfirmation = traduire(QStringLiteral("commun.supprimer_image")),
        .couleurConfirmation = ConstantesInterface::couleurRougeClair()};
    const bool confirme = co_await DialogConfirmation::demander(dialogue, demande);
    if (!confirme || !dialogue || dialogue->ferme())
        co_return;
    dialogue->_definirOccupe(true);
    const std::shared_ptr<ServiceProduits> produits = dialogue->_serviceProduits;
    const Produit produit = dialogue->_produit;
    // The loop runs over a copy because the dialog, and its list with it, may be destroyed during
    // a wait.
    const QStringList copie = dialogue->_idsImages;
    std::optional<Produit> dernier;
    int supprimees = 0;
    bool echec = false;
    try {
        for (const QString& idImage : copie) {
            const std::optional<qint64> id = idEntier(idImage);
            // An id that is not a number is skipped without stopping the others: with "4", "x" and
            // "7", two deletions are asked for.
            if (!id)
                continue;
            const qint64 idASupprimer = *id;
            const std::optional<Produit> relu = co_await produits->supprimerImageProduit(produit, idASupprimer);
            if (relu) {
                ++supprimees;
                dernier = relu;
            }
        }
    } catch (...) {
        // The exception stops the loop, but the images deleted before it stay deleted and dernier
        // still describes the result.
        obtenirInstance<ServiceDebug>()->erreur(texteErreur(std::current_exception()), sourceImages);
        echec = true;
    }
    if (!dialogue || dialogue->ferme())
        co_return;
    // Runs after a partial failure too, so the grid shows what really remains. Without any success
    // the list is left as it was.
    if (dernier) {
        dialogue->_idsImages = dialogue->_serviceImages->lireIdsImagesProduit(*dernier);
        dialogue->_construireGrilleImages();
    }
    // Called whatever the outcome, so the receiver may get an unchanged list.
    if (dialogue->_onImagesModifiees)
        dialogue->_onImagesModifiees(dialogue->_idsImages);
    // An exception gives the error message even if some images were deleted. Without one, a single
    // deletion is enough for the success message, which states the actual number.
    if (echec || supprimees == 0)
        HelperScreen::afficherSnackBarErreur(dialogue, traduire(QStringLiteral("dialogue_images_produit.erreur_suppression_toutes")));
    else
        HelperScreen::afficherSnackBarSucces(dialogue, traduire(QStringLiteral("dialogue_images_produit.toutes_images_supprimees_succes"),
                                                                {{QStringLiteral("count"), supprimees}}));
    dialogue->_definirOccupe(false);
}
