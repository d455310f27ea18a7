/*
 * Turns a pictogram code into a QIcon whose engine draws the matching font glyph as text whenever
 * an image is asked for. icone wraps the engine, paint does the drawing, and the pixmap methods
 * run paint on a transparent image.
 */
#include "presentation/widgets/pictogrammes.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

// Where Debian's fonts-material-design-icons-iconfont puts the font.
const QString cheminPolicePictogrammes =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

class MoteurPictogramme : public QIconEngine {
public:
    MoteurPictogramme(Pictogramme pictogramme, QColor couleur) : _pictogramme(pictogramme), _couleur(couleur) {}

    void paint(QPainter* peintre, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QFont police(Pictogrammes::famillePolice());
        // The shorter side sets the glyph size, at least 1 because a font refuses a pixel size of
        // zero.
        police.setPixelSize(qMax(1, qMin(rect.width(), rect.height())));
        peintre->save();
        peintre->setRenderHint(QPainter::TextAntialiasing);
        peintre->setFont(police);
        QColor couleur = _couleur;
        // A disabled icon keeps 38% of its colour's own opacity: 1.0 becomes 0.38, and 0.5 becomes
        // 0.19.
        if (mode == QIcon::Disabled)
            couleur.setAlphaF(couleur.alphaF() * 0.38);
        peintre->setPen(couleur);
        peintre->drawText(rect, Qt::AlignCenter, QString(QChar(static_cast<char16_t>(_pictogramme))));
        peintre->restore();
    }

    QPixmap pixmap(const QSize& taille, QIcon::Mode mode, QIcon::State etat) override
    {
        return scaledPixmap(taille, mode, etat, 1.0);
    }

    QPixmap scaledPixmap(const QSize& taille, QIcon::Mode mode, QIcon::State etat, qreal echelle) override
    {
        // The image holds device pixels while paint works in logical ones: a size of 24 by 24 at
        // scale 2 gives 48 by 48 pixels, drawn as 24 by 24.
        QPixmap image(taille * echelle);
        image.setDevicePixelRatio(echelle);
        image.fill(Qt::transparent);
        QPainter peintre(&image);
        paint(&peintre, QRect(QPoint(), taille), mode, etat);
        return image;
    }

    QIconEngine* clone() const override { return new MoteurPictogramme(_pictogramme, _couleur); }

private:
    Pictogramme _pictogramme;
    QColor _couleur;
};

} // namespace

QString Pictogrammes::famillePolice()
{
    // Loaded once, at the first call. If the file cannot be loaded, the usual family name is used,
    // which works when the system already knows the font.
    static const QString famille = [] {
        const int id = QFontDatabase::addApplicationFont(cheminPolicePictogrammes);
        const QStringList familles = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return familles.isEmpty() ? QStringLiteral("Material Icons") : familles.first();
    }();
    return famille;
}

QIcon Pictogrammes::icone(Pictogramme pictogramme, const QColor& couleur)
{
    return QIcon(new MoteurPictogramme(pictogramme, couleur));
}
