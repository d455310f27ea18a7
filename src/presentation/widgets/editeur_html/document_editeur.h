#pragma once
// The editor's document. It never loads anything a description names: an image is drawn as a
// box of its size holding its address, an opaque element as a labelled box, and no resource
// (image, style sheet) is ever read from the network or the disk.
#include <QSizeF>
#include <QTextDocument>
#include <QTextObjectInterface>

class DocumentEditeur : public QTextDocument {
    Q_OBJECT
public:
    explicit DocumentEditeur(QObject* parent = nullptr);

    // Makes the document's layout, with the drawing of image and opaque characters, once the
    // description is read and before it is shown: while it is read, each change would lay the
    // document out again. Qt's own image drawing, which reads files, never lays out anything.
    void preparerDessin();

    // The size an image character takes on screen: its width and height (200 × 120 when it has
    // none), scaled down to the width of the page.
    QSizeF tailleImage(const QTextFormat& format) const;

protected:
    QVariant loadResource(int type, const QUrl& nom) override;
};

// Draws image characters as boxes with their address.
class DessinImageBoite : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* peintre, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

// Draws opaque characters as labelled boxes: as wide as the page when they stand as a block.
class DessinOpaque : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* peintre, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};
