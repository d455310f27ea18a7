/*
 * Sizes and draws the image boxes and opaque boxes that stand for single object characters in a
 * text document, without loading a resource. Once the text is in place, preparerDessin creates the
 * layout and registers one handler per object type. The layout then asks a handler's intrinsicSize
 * how much room to reserve, and later calls its drawObject with that rectangle. Image boxes and
 * opaque blocks depend on the page width worked out by largeurPage.
 */
#include "presentation/widgets/editeur_html/document_editeur.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/vocabulaire_document.h"
#include "presentation/widgets/pictogrammes.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextImageFormat>

namespace {

constexpr QSizeF tailleImageParDefaut(200, 120);
const QColor couleurBordureBoite(0x9E, 0x9E, 0x9E);

// Width a box may take on a line: the text width, or the page width when none is set, less both
// margins and 8 more. A width of 800 with margins of 4 gives 800 - 8 - 8 = 784; with neither width
// set the answer is 600. A very narrow page can give a tiny or negative result, so callers must
// allow for it.
qreal largeurPage(const QTextDocument* document)
{
    const qreal largeur = document->textWidth() > 0 ? document->textWidth() : document->pageSize().width();
    return largeur > 0 ? largeur - 2 * document->documentMargin() - 8 : 600;
}

} // namespace

DocumentEditeur::DocumentEditeur(QObject* parent) : QTextDocument(parent) {}

void DocumentEditeur::preparerDessin()
{
    const bool miseEnPage = isLayoutEnabled();
    // Layout is held off while documentLayout() creates it, so that no pass runs with Qt's own
    // image handler before ours takes its place. The handlers are children of the document and
    // live as long as it does.
    setLayoutEnabled(false);
    documentLayout()->registerHandler(QTextFormat::ImageObject, new DessinImageBoite(this));
    documentLayout()->registerHandler(VocabulaireDocument::typeObjetOpaque, new DessinOpaque(this));
    setLayoutEnabled(miseEnPage);
}

QSizeF DocumentEditeur::tailleImage(const QTextFormat& format) const
{
    const QTextImageFormat image = format.toImageFormat();
    QSizeF taille = tailleImageParDefaut;
    // Width and height are replaced separately: an image with a height of 300 and no width takes
    // 200 × 300.
    if (image.hasProperty(QTextFormat::ImageWidth) && image.width() > 0)
        taille.setWidth(image.width());
    if (image.hasProperty(QTextFormat::ImageHeight) && image.height() > 0)
        taille.setHeight(image.height());
    const qreal maximum = largeurPage(this);
    // Both sides shrink by the same factor, so the proportions hold: 1568 × 600 on a page of 784
    // becomes 784 × 300. A maximum of 40 or less is ignored, as it would shrink the box to almost
    // nothing or make its size negative.
    if (taille.width() > maximum && maximum > 40)
        taille *= maximum / taille.width();
    return taille;
}

QVariant DocumentEditeur::loadResource(int, const QUrl&)
{
    return {};
}

QSizeF DessinImageBoite::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    if (auto* editeur = qobject_cast<DocumentEditeur*>(document))
        return editeur->tailleImage(format);
    return tailleImageParDefaut;
}

void DessinImageBoite::drawObject(QPainter* peintre, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    const QTextImageFormat image = format.toImageFormat();
    peintre->save();
    peintre->setRenderHint(QPainter::Antialiasing);
    peintre->setPen(QPen(couleurBordureBoite, 1));
    peintre->setBrush(QColor(0xF5, 0xF5, 0xF5));
    // The half-pixel inset keeps the 1-pixel border inside rect and sharp.
    peintre->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QRectF interieur = rect.adjusted(8, 8, -8, -8);
    QFont police = peintre->font();
    police.setPixelSize(12);
    const QFontMetricsF mesures(police);
    QString texte = image.name();
    // The size written is the one the format declares; the box itself may have been scaled down by
    // tailleImage.
    if (image.hasProperty(QTextFormat::ImageWidth) && image.hasProperty(QTextFormat::ImageHeight))
        texte += QStringLiteral("\n%1 × %2").arg(image.width()).arg(image.height());
    const QStringList lignes = texte.split(QLatin1Char('\n'));
    const qreal hauteurTexte = lignes.size() * mesures.height();
    // The pictogram above the address, both in the middle of the box (its menu takes the top).
    const qreal cote = qMin<qreal>(32, qMin(interieur.width(), interieur.height() - hauteurTexte - 4));
    // For a box of 200 × 120 with two text lines of 15, the inside is 184 × 104, cote is min(32,
    // 70) = 32 and the stack is 32 + 4 + 30 = 66 high, so it starts 33 above the centre, 27 below
    // the top of the box.
    const qreal haut = interieur.center().y() - (qMax<qreal>(cote, 0) + 4 + hauteurTexte) / 2;
    // In a low box cote can be tiny or negative: below 8 the pictogram is left out and the text
    // starts at the top of the inside.
    if (cote >= 8) {
        QFont glyphe(Pictogrammes::famillePolice());
        glyphe.setPixelSize(qRound(cote));
        peintre->setFont(glyphe);
        peintre->setPen(couleurBordureBoite);
        peintre->drawText(QRectF(interieur.center().x() - cote / 2, haut, cote, cote), Qt::AlignCenter,
                          QString(QChar(static_cast<char16_t>(Pictogramme::image))));
    }
    peintre->setFont(police);
    peintre->setPen(QColor(0x61, 0x61, 0x61));
    QStringList coupees;
    // Cut in the middle, a long address keeps its start and its file name.
    for (const QString& ligne : lignes)
        coupees << mesures.elidedText(ligne, Qt::ElideMiddle, interieur.width());
    const QRectF zoneTexte(interieur.left(), cote >= 8 ? haut + cote + 4 : interieur.top(), interieur.width(),
                           interieur.bottom() - (cote >= 8 ? haut + cote + 4 : interieur.top()));
    peintre->drawText(zoneTexte, Qt::AlignHCenter | Qt::AlignTop, coupees.join(QLatin1Char('\n')));
    peintre->restore();
}

QSizeF DessinOpaque::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    const QFontMetricsF mesures(document->defaultFont());
    // A block takes three lines of the default font: with a line height of 20 it is 3 × 20 + 12 =
    // 72 high.
    if (format.boolProperty(VocabulaireDocument::opaqueEnBloc))
        return QSizeF(largeurPage(document), 3 * mesures.height() + 12);
    // Inline, the last line of the label alone is shown, here as in drawObject. The 12 added are
    // the 6 pixels of padding on either side; past 300 the box stops growing and the label is
    // elided.
    const QString libelle = format.stringProperty(VocabulaireDocument::libelleOpaque).section(QLatin1Char('\n'), -1);
    return QSizeF(qMin(mesures.horizontalAdvance(libelle) + 12, 300.0), mesures.height() + 2);
}

void DessinOpaque::drawObject(QPainter* peintre, const QRectF& rect, QTextDocument* document, int, const QTextFormat& format)
{
    peintre->save();
    peintre->setRenderHint(QPainter::Antialiasing);
    peintre->setPen(QPen(couleurBordureBoite, 1, Qt::DashLine));
    peintre->setBrush(QColor(0xFA, 0xFA, 0xFA));
    peintre->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    peintre->setPen(QColor(0x61, 0x61, 0x61));
    QFont police = document->defaultFont();
    const QString libelle = format.stringProperty(VocabulaireDocument::libelleOpaque);
    if (format.boolProperty(VocabulaireDocument::opaqueEnBloc)) {
        const QRectF interieur = rect.adjusted(8, 4, -8, -4);
        QFont titre = police;
        titre.setPixelSize(11);
        titre.setBold(true);
        peintre->setFont(titre);
        const QFontMetricsF mesuresTitre(titre);
        peintre->drawText(interieur, Qt::AlignLeft | Qt::AlignTop,
                          mesuresTitre.elidedText(traduire(QStringLiteral("editeur.html_conserve")), Qt::ElideRight,
                                                  interieur.width()));
        peintre->setFont(police);
        const QFontMetricsF mesures(police);
        QStringList lignes;
        // Lines are elided one by one, because elidedText takes its argument as a single line.
        for (const QString& ligne : libelle.split(QLatin1Char('\n')))
            lignes << mesures.elidedText(ligne, Qt::ElideRight, interieur.width());
        peintre->drawText(interieur.adjusted(0, mesuresTitre.height() + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          lignes.join(QLatin1Char('\n')));
    } else {
        peintre->setFont(police);
        const QFontMetricsF mesures(police);
        peintre->drawText(rect.adjusted(6, 0, -6, 0), Qt::AlignCenter,
                          mesures.elidedText(libelle.section(QLatin1Char('\n'), -1), Qt::ElideRight, rect.width() - 12));
    }
    peintre->restore();
}
