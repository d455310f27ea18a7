#pragma once
// The tree of the category page: one drawn row per category (no widget per row) with its
// image, name and id, description preview, SEO badges, active badge and product count, the
// change marks of its cells, and the drag and drop of categories onto each other. The view
// decides nothing: the page says which drops it accepts, what a drop does and what a click on
// a zone of a row opens.
//
//     auto* vue = new VueArbreCategories(marques, {.accepterDepot = …, .deposer = …, …}, parent);
//     vue->setModel(modele);
#include <QTreeView>
#include <functional>
#include <optional>

class MarquesCellules;
class VignettesCategories;

// The parts of a row that answer a click.
enum class ZoneNoeud { aucune, image, nom, description, urlReecrite, metaTitre, metaDescription, metaMotsCles, actif };

class VueArbreCategories : public QTreeView {
    Q_OBJECT
public:
    // The private type of a dragged category: its id in decimal.
    static inline const QString typeMime = QStringLiteral("application/x-quorbelin-categorie");
    static constexpr int hauteurLigne = 76;
    static constexpr int largeurSeo = 280;
    static constexpr int largeurInfos = 55;

    struct Rappels {
        // Whether the category `glissee` may be dropped on the category `cible`.
        std::function<bool(qint64 glissee, qint64 cible)> accepterDepot;
        std::function<void(qint64 glissee, qint64 cible)> deposer;
        // A drag starts: the page saves the expansion.
        std::function<void()> glissementCommence;
        // A click on a zone of a row (never `aucune`).
        std::function<void(qint64 idCategorie, ZoneNoeud zone)> clicZone;
        // The menu of a row, at a global position (secondary click or the menu key).
        std::function<void(qint64 idCategorie, QPoint position)> menuContextuel;
        // A description edited and not confirmed yet, in the display language.
        std::function<std::optional<QString>(qint64 idCategorie)> descriptionRemplacee;
    };

    VueArbreCategories(MarquesCellules* marques, Rappels rappels, QWidget* parent = nullptr);
    ~VueArbreCategories() override;

    // The part of a row's rectangle under a point of the viewport.
    static ZoneNoeud zoneA(const QRect& rangee, const QPoint& point);
    // The rectangle of a zone in a row's rectangle.
    static QRect rectangleZone(const QRect& rangee, ZoneNoeud zone);

    std::optional<qint64> idGlisse() const { return _idGlisse; }
    std::optional<qint64> idCible() const { return _idCible; }
    const Rappels& rappels() const { return _rappels; }
    MarquesCellules* marques() const { return _marques; }
    VignettesCategories* vignettes() const { return _vignettes; }

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* evenement) override;
    void dragMoveEvent(QDragMoveEvent* evenement) override;
    void dragLeaveEvent(QDragLeaveEvent* evenement) override;
    void dropEvent(QDropEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;
    void mouseReleaseEvent(QMouseEvent* evenement) override;
    void contextMenuEvent(QContextMenuEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    // The dragged category's id carried by the event's data; none for another drag.
    static std::optional<qint64> _idPorte(const QMimeData* donnees);
    qint64 _idDe(const QModelIndex& index) const;
    void _definirCible(std::optional<qint64> id);
    QPixmap _carte(const QModelIndex& index) const;

    MarquesCellules* _marques;
    VignettesCategories* _vignettes;
    Rappels _rappels;
    std::optional<qint64> _idGlisse;
    std::optional<qint64> _idCible;
    QPoint _pointPression;
};
