#pragma once
// The loading of one lazily shown image, without any widget: a view, or a grid delegate drawing
// cells, binds it to an entity and draws what contenu() says. It loads at the first binding,
// again when bound to another entity, to a new modification date, or to the same one whose file
// was rewritten less than 10 s ago (an upload), and when its kind's reload counter changes
// (after dropping the decoded picture from QPixmapCache, so the file is read again).
//
// A load started for an entity the loader is no longer bound to, or overtaken by a later load,
// is dropped when it ends: the picture shown is always that of the latest binding.
#include "presentation/widgets/images/configuration_image_lazy.h"

#include <QObject>

class ChargeurImageLazy : public QObject {
    Q_OBJECT
public:
    // What the box shows.
    enum class Contenu { image, chargement, substitut, imageCassee };

    ChargeurImageLazy(CompteurRechargementImages& compteur, QObject* parent = nullptr);

    void lier(LiaisonImageLazy liaison);

    const std::optional<QString>& cheminLocal() const { return _chemin; }
    bool enChargement() const { return _chargement; }
    bool absent() const { return _absent; }
    // Reads the disk: a path whose file has gone shows the broken image.
    Contenu contenu() const;

Q_SIGNALS:
    // Something the box shows has changed: redraw.
    void etatChange();

private:
    void _recharger();
    QCoro::Task<> _charger(quint64 generation, LiaisonImageLazy liaison);
    // Sets the outcome of the load `generation`, unless a later one has started.
    void _terminer(quint64 generation, std::optional<QString> chemin, bool absent);

    std::optional<LiaisonImageLazy> _liaison;
    std::optional<QString> _chemin;
    bool _chargement = false;
    bool _absent = false;
    quint64 _generation = 0;
};
