#pragma once
// Lays out a page shown in a text view a few milliseconds at a time, between the interface's
// events, until all of it is laid out. Qt lays a page out lazily too, but its steps double up to
// 200,000 characters (well over 100 ms on a big description), and whatever needs the end of the
// page (the caret put there) lays all the rest out at once. While the page is unfinished, Qt's
// own layout timers are held and these slices do the work; the view's scroll bar follows them.
//
//     _miseEnPage->suivre(document);           // once the view holds the document
//     if (!_miseEnPage->terminee()) …          // the end of the page is not laid out yet
#include <QObject>
#include <QPointer>

class QAbstractTextDocumentLayout;
class QTextDocument;
class QTimer;

class MiseEnPageProgressive : public QObject {
    Q_OBJECT
public:
    explicit MiseEnPageProgressive(QObject* parent = nullptr);

    // Follows this document from now on (and no longer the previous one); starts at once when
    // its page is unfinished.
    void suivre(QTextDocument* document);
    // True when the whole page is laid out (or there is no page to lay out); otherwise starts
    // the slices if they were not running.
    bool terminee();

    // The longest a slice runs.
    static constexpr int trancheMs = 8;

signals:
    // The whole page has just been laid out by the slices.
    void pageTerminee();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    bool pageFinie() const;
    void avancer();

    QPointer<QTextDocument> _document;
    QPointer<QAbstractTextDocumentLayout> _disposition;
    QTimer* _tranche;
    // Where the next slice starts, in characters.
    int _position = 0;
};
