#pragma once
// The category images, wherever the category screens show one. WidgetImageCategorieLazy is a
// lazily loaded image over the one configuration every category image shares (the editor's
// image area); the category tree draws its rows and holds no widget per row, so it asks
// VignettesCategories for each painted row: one loader per row, bound outside painting, its
// picture decoded when it changes, never while painting. Rows never painted load nothing.
//
//     auto* image = new WidgetImageCategorieLazy(categorie, QSize(56, 56), [this] { … });
//     // in a row drawing:
//     VignettesCategories::peindre(peintre, zone, vignettes->vignette(categorie), survolee);
#include "entites/categorie.h"
#include "presentation/widgets/images/widget_image_lazy.h"

#include <QHash>
#include <QObject>
#include <QPixmap>

class QPainter;
class QRect;

// The category pictures of the whole process: the local file of the category's image,
// downloaded from the current server when missing; identity the category id; the folder
// pictogram when there is none.
const ConfigurationImageLazy<Categorie>& configurationImagesCategories();

class WidgetImageCategorieLazy : public WidgetImageLazy {
    Q_OBJECT
public:
    // Covers the box (cropping what overflows), corners of 8; a click runs `surClic` when given.
    WidgetImageCategorieLazy(const Categorie& categorie, QSize taille, std::function<void()> surClic = {},
                             QWidget* parent = nullptr);
};

// What a row's image shows.
struct VignetteCategorie {
    ChargeurImageLazy::Contenu contenu = ChargeurImageLazy::Contenu::chargement;
    QPixmap image;
};

class VignettesCategories : public QObject {
    Q_OBJECT
public:
    explicit VignettesCategories(QObject* parent = nullptr);
    // With another configuration (its reload counter must outlive this object).
    VignettesCategories(const ConfigurationImageLazy<Categorie>& configuration, QObject* parent = nullptr);

    // The image of a category as last found; the first ask for a category binds its loader
    // just after. Reads nothing from disk.
    VignetteCategorie vignette(const Categorie& categorie);
    int nombreChargeurs() const { return static_cast<int>(_entrees.size()); }

    // The drawing of one image in `boite`: light grey rounded box (corners of 8), the picture
    // covering it, a still ring while loading, the folder pictogram without a picture; a soft
    // blue shadow when `survolee`.
    static void peindre(QPainter& peintre, const QRect& boite, const VignetteCategorie& vignette, bool survolee);

Q_SIGNALS:
    // An image changed: the rows are drawn again.
    void redessinerDemande();

private:
    struct Entree {
        ChargeurImageLazy* chargeur = nullptr;
        VignetteCategorie vignette;
    };
    void _lierEnAttente();
    void _lireEtat(qint64 idCategorie);

    ConfigurationImageLazy<Categorie> _configuration;
    QHash<qint64, Entree> _entrees;
    QHash<qint64, Categorie> _aLier;
    bool _liaisonPrevue = false;
};
