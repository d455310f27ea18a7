#pragma once
// The image zone of the product editor: the image shown (filling the zone, rounded corners,
// a small button to remove it), else a zone to click, or to drop files on, to choose one.
// With the database method it only shows an existing image, never offers to choose one, and
// nothing removes it. It decides nothing about the files: it reports the click, the local
// paths dropped and the removal.
//
//     auto* zone = new ZoneImageProduit(estBaseDonnees);
//     connect(zone, &ZoneImageProduit::fichiersDeposes, this, [](QStringList chemins) { … });
#include <QFrame>
#include <QPixmap>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;

class ZoneImageProduit : public QFrame {
    Q_OBJECT
public:
    explicit ZoneImageProduit(bool baseDonnees, QWidget* parent = nullptr);

    static constexpr int hauteur = 200;

    // The image shown; none: the choice zone.
    void definirImage(const std::optional<QString>& chemin);
    bool survolGlisser() const { return _survol; }
    QToolButton* boutonRetirer() const { return _retirer; }

Q_SIGNALS:
    void clicDemande();
    void fichiersDeposes(QStringList chemins);
    void imageRetiree();

protected:
    void mouseReleaseEvent(QMouseEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void dragEnterEvent(QDragEnterEvent* evenement) override;
    void dragLeaveEvent(QDragLeaveEvent* evenement) override;
    void dropEvent(QDropEvent* evenement) override;
    void paintEvent(QPaintEvent* evenement) override;
    void resizeEvent(QResizeEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;

private:
    bool _offreChoix() const { return !_baseDonnees && _image.isNull(); }
    void _redessiner();

    const bool _baseDonnees;
    bool _survol = false;
    QPixmap _image;
    QLabel* _icone;
    QLabel* _titre;
    QLabel* _sousTitre;
    QLabel* _formats;
    QToolButton* _retirer;
};
