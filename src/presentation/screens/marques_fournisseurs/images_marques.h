#pragma once
// Brand logos as the brand page shows them. The one lazy-image configuration of brands (the
// brand service's local logo, downloaded when missing, reloaded by the brand-images counter);
// WidgetImageMarque, a lazy image view of one brand's logo (the logo dialog); and, for the
// grid's logo cell, VignettesMarques (one loader per painted row, no widget per cell) with
// WidgetImageMarquePetite, the 32 × 32 drawing of what a loader found.
//
//     auto* vignettes = new VignettesMarques(page);
//     WidgetImageMarquePetite::peindre(peintre, zone, vignettes->vignette(marque));
#include "entites/marque.h"
#include "presentation/widgets/images/chargeur_image_lazy.h"
#include "presentation/widgets/images/widget_image_lazy.h"

#include <QHash>
#include <QObject>
#include <QPixmap>

class QPainter;
class QRect;

// Identity the brand id, reloaded on a new modification date; the factory as placeholder.
const ConfigurationImageLazy<Marque>& configurationImagesMarques();

class WidgetImageMarque : public WidgetImageLazy {
    Q_OBJECT
public:
    WidgetImageMarque(const Marque& marque, int largeur, int hauteur, AjustementImage ajustement,
                      Pictogramme iconePlaceholder, QWidget* parent = nullptr);
};

struct VignetteMarque {
    ChargeurImageLazy::Contenu contenu = ChargeurImageLazy::Contenu::chargement;
    QPixmap image;
};

class VignettesMarques : public QObject {
    Q_OBJECT
public:
    explicit VignettesMarques(QObject* parent = nullptr);

    // The logo of a brand as last found; the first ask, or one with a new modification date,
    // binds the brand's loader just after (never while painting).
    VignetteMarque vignette(const Marque& marque);
    int nombreChargeurs() const { return static_cast<int>(_entrees.size()); }

Q_SIGNALS:
    // A logo changed: the logo cells are drawn again.
    void redessinerDemande();

private:
    struct Entree {
        ChargeurImageLazy* chargeur = nullptr;
        VignetteMarque vignette;
        std::optional<QDateTime> dateModification;
    };
    void _lierEnAttente();
    void _lireEtat(qint64 idMarque);

    QHash<qint64, Entree> _entrees;
    QHash<qint64, Marque> _aLier;
    bool _liaisonPrevue = false;
};

// Centred in the cell: light grey box with rounded corners, the logo covering it, a still ring
// while loading, the factory without logo, a broken image for an undecodable file.
class WidgetImageMarquePetite {
public:
    static constexpr int taille = 32;
    static void peindre(QPainter& peintre, const QRect& cellule, const VignetteMarque& vignette);
};
