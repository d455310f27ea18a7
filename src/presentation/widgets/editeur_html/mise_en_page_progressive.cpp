#include "presentation/widgets/editeur_html/mise_en_page_progressive.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

namespace {

// How far each request for layout reaches; Qt lays out at least 1,000 characters per request.
constexpr int pasCaracteres = 1000;

bool blocDispose(const QTextBlock& bloc)
{
    const QTextLayout* disposition = bloc.layout();
    return disposition && disposition->lineCount() > 0;
}

} // namespace

MiseEnPageProgressive::MiseEnPageProgressive(QObject* parent) : QObject(parent), _tranche(new QTimer(this))
{
    _tranche->setSingleShot(true);
    _tranche->setInterval(0);
    connect(_tranche, &QTimer::timeout, this, &MiseEnPageProgressive::avancer);
}

void MiseEnPageProgressive::suivre(QTextDocument* document)
{
    if (_disposition)
        _disposition->removeEventFilter(this);
    _tranche->stop();
    _document = document;
    _disposition = document ? document->documentLayout() : nullptr;
    if (_disposition)
        _disposition->installEventFilter(this);
    terminee();
}

// Qt lays a page out from its start: the page is finished once its last block is.
bool MiseEnPageProgressive::pageFinie() const
{
    if (!_document || !_disposition || _document->pageSize().isNull())
        return true;
    return blocDispose(_document->lastBlock());
}

bool MiseEnPageProgressive::terminee()
{
    if (pageFinie()) {
        _tranche->stop();
        return true;
    }
    if (!_tranche->isActive()) {
        // The slices start where Qt's layout stopped: the first block not laid out.
        int bas = 0;
        int haut = _document->blockCount() - 1;
        while (bas < haut) {
            const int milieu = bas + (haut - bas) / 2;
            if (blocDispose(_document->findBlockByNumber(milieu)))
                bas = milieu + 1;
            else
                haut = milieu;
        }
        _position = _document->findBlockByNumber(bas).position();
        _tranche->start();
    }
    return false;
}

void MiseEnPageProgressive::avancer()
{
    if (pageFinie()) {
        emit pageTerminee();
        return;
    }
    QElapsedTimer chrono;
    chrono.start();
    QTextBlock bloc;
    do {
        _position = qMin(_position + pasCaracteres, _document->characterCount() - 1);
        bloc = _document->findBlock(_position);
        _disposition->blockBoundingRect(bloc);
    } while (!pageFinie() && chrono.elapsed() < trancheMs);
    if (pageFinie()) {
        // Qt's own timers pass again, and the last one reports the page's final size.
        emit pageTerminee();
        return;
    }
    // The view sizes its scroll bar from what is laid out so far (it reads the layout's own
    // progress; the size given only stands for it).
    const QRectF fait = _disposition->blockBoundingRect(bloc);
    emit _disposition->documentSizeChanged(QSizeF(_document->textWidth(), fait.bottom()));
    _tranche->start();
}

bool MiseEnPageProgressive::eventFilter(QObject* objet, QEvent* evenement)
{
    // Qt's layout timers: a lazy step that may be 200,000 characters long, or the report of a
    // size while the page grows. Both wait until the page is finished.
    if (objet == _disposition && evenement->type() == QEvent::Timer && !terminee())
        return true;
    return QObject::eventFilter(objet, evenement);
}
