#pragma once
// The thumbnails of the product grid's image cell. A grid draws its cells, it holds no widget
// per cell: WidgetImageProduitLazy keeps one ChargeurImageLazy per painted row over the
// process-wide product configuration, and WidgetImageProduitPetite draws what a loader found
// in a 32 × 32 box. A loader is bound outside painting (its rules may look at the file's age)
// and its outcome is read and decoded when it changes, never while painting; the picture is
// kept in QPixmapCache. Rows never painted load nothing. Only the loaders of the rows painted
// last are kept: an older row keeps what its loader found, shown again on its return without
// a new look-up while its picture is in QPixmapCache, until the reload counter moves.
//
//     auto* vignettes = new WidgetImageProduitLazy(page);
//     // in a cell drawing:
//     WidgetImageProduitPetite::peindre(peintre, zone, vignettes->vignette(cleLigne, produit));
#include "entites/produit.h"
#include "presentation/widgets/images/chargeur_image_lazy.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>

class QPainter;
class QRect;

// The product pictures of the whole process: the cover image of the product as the local
// store holds it (the given value when the store has none), downloaded when there is no local
// copy; identity the cover image id, reloaded on a new modification date.
const ConfigurationImageLazy<Produit>& configurationImagesProduits();

// What a thumbnail shows.
struct VignetteProduit {
    ChargeurImageLazy::Contenu contenu = ChargeurImageLazy::Contenu::chargement;
    QPixmap image;
};

class WidgetImageProduitLazy : public QObject {
    Q_OBJECT
public:
    explicit WidgetImageProduitLazy(QObject* parent = nullptr);
    // With another configuration (its reload counter must outlive this object).
    WidgetImageProduitLazy(const ConfigurationImageLazy<Produit>& configuration, QObject* parent = nullptr);

    // The thumbnail of a row as last found. The first ask for a row, or an ask with another
    // product value than the row's last one, binds its loader just after (the loader decides
    // whether that loads again). Reads nothing from disk.
    VignetteProduit vignette(const QString& cleLigne, const Produit& produit);
    // The grid's rows were rebuilt: each row's next ask binds its product value again, so that
    // a file rewritten within the last 10 seconds is read anew.
    void nouvelleConstruction();
    int nombreChargeurs() const { return static_cast<int>(_entrees.size()); }
    // Past this many loaders, those of the rows painted longest ago are dropped.
    static constexpr int limiteChargeurs = 400;

Q_SIGNALS:
    // A thumbnail changed: the cells showing thumbnails are drawn again.
    void redessinerDemande();

private:
    struct Entree {
        ChargeurImageLazy* chargeur = nullptr;
        VignetteProduit vignette;
        QVariant identite;
        std::optional<QDateTime> dateModification;
        quint64 construction = 0;
        quint64 utilisation = 0;
    };
    // What a dropped loader had found, for the same product value.
    struct Trouvee {
        ChargeurImageLazy::Contenu contenu = ChargeurImageLazy::Contenu::substitut;
        QString chemin;
        QVariant identite;
        std::optional<QDateTime> dateModification;
        quint64 construction = 0;
    };
    std::optional<VignetteProduit> _vignetteTrouvee(const QString& cleLigne, const QVariant& identite,
                                                    const std::optional<QDateTime>& date);
    void _lierEnAttente();
    void _lireEtat(const QString& cleLigne);
    void _retirerAnciens();
    void _oublierTrouvees();

    ConfigurationImageLazy<Produit> _configuration;
    QHash<QString, Entree> _entrees;
    QHash<QString, Produit> _aLier;
    QHash<QString, Trouvee> _trouvees;
    quint64 _construction = 0;
    quint64 _horloge = 0;
    bool _liaisonPrevue = false;
};

// The drawing of one thumbnail, centred in the cell: light grey box, grey border, corners of
// 4; the picture covering it, clipped to corners of 3; a spinner while loading; the inventory
// pictogram (16 px) without a picture; the broken-image pictogram for an undecodable file.
class WidgetImageProduitPetite {
public:
    static constexpr int taille = 32;
    static void peindre(QPainter& peintre, const QRect& cellule, const VignetteProduit& vignette);
};
