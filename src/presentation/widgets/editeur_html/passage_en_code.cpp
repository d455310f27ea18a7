#include "presentation/widgets/editeur_html/passage_en_code.h"

#include "presentation/widgets/editeur_html/ecrivain_html.h"

#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// Qt looks for a word break across a whole line before cutting it anywhere, which takes
// seconds on a line of hundreds of kilobytes without spaces (minified or hostile HTML): such
// a text is cut anywhere at once.
void choisirCoupure(QPlainTextEdit* code, const QString& texte)
{
    constexpr qsizetype ligneLongue = 10000;
    qsizetype debutLigne = 0;
    bool longue = false;
    while (!longue) {
        const qsizetype fin = texte.indexOf(QLatin1Char('\n'), debutLigne);
        longue = (fin < 0 ? texte.size() : fin) - debutLigne > ligneLongue;
        if (fin < 0)
            break;
        debutLigne = fin + 1;
    }
    code->setWordWrapMode(longue ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// How much text goes into the view at a time: a few milliseconds of Qt's work.
constexpr qsizetype morceauCaracteres = 16 * 1024;
// Up to this size a description takes a few milliseconds: it is all there on return, however
// busy the machine.
constexpr qsizetype tailleEnUneFois = 32 * 1024;

} // namespace

PassageEnCode::PassageEnCode(QPlainTextEdit* vue, QObject* parent)
    : QObject(parent), _vue(vue), _tranche(new QTimer(this))
{
    _tranche->setSingleShot(true);
    _tranche->setInterval(0);
    connect(_tranche, &QTimer::timeout, this, &PassageEnCode::avancer);
}

PassageEnCode::~PassageEnCode() = default;

void PassageEnCode::remplir(const QString& html)
{
    abandonner();
    _texte = html;
    _place = html.size();
    choisirCoupure(_vue, html);
    // Not the owner's edit: nothing is reported.
    const QSignalBlocker silence(_vue);
    _vue->setPlainText(html);
}

void PassageEnCode::demarrer(const QTextDocument& page)
{
    abandonner();
    _ecriture = std::make_unique<EcrivainHtml::EcritureParTranches>(page);
    _enCours = true;
    _vue->setReadOnly(true);
    {
        const QSignalBlocker silence(_vue);
        _vue->clear();
    }
    emit avancement(0);
    if (page.characterCount() <= tailleEnUneFois)
        terminer();
    else
        avancer();
}

void PassageEnCode::demarrer(const QString& html)
{
    abandonner();
    _enCours = true;
    _vue->setReadOnly(true);
    emit avancement(0);
    commencerRemplissage(html);
    if (html.size() <= tailleEnUneFois)
        terminer();
    else
        avancer();
}

void PassageEnCode::commencerRemplissage(QString html)
{
    _texte = std::move(html);
    _place = 0;
    choisirCoupure(_vue, _texte);
    const QSignalBlocker silence(_vue);
    _vue->clear();
    // As setPlainText does: the filling is no step the user could undo.
    _vue->document()->setUndoRedoEnabled(false);
}

void PassageEnCode::avancer()
{
    if (!_enCours)
        return;
    const QDeadlineTimer echeance(trancheMs, Qt::PreciseTimer);
    if (_ecriture) {
        if (!_ecriture->avancer(echeance)) {
            emit avancement(static_cast<int>(_ecriture->avancement() * 50));
            _tranche->start();
            return;
        }
        const QString html = _ecriture->prendre();
        _ecriture.reset();
        commencerRemplissage(html);
    }
    QTextCursor fin(_vue->document());
    fin.movePosition(QTextCursor::End);
    // A piece at least per slice, however late the slice started.
    do {
        qsizetype longueur = qMin(morceauCaracteres, _texte.size() - _place);
        // A pair of surrogates stays whole.
        if (_place + longueur < _texte.size() && _texte.at(_place + longueur - 1).isHighSurrogate())
            ++longueur;
        const QSignalBlocker silence(_vue);
        fin.insertText(QStringView(_texte).sliced(_place, longueur).toString());
        _place += longueur;
    } while (_place < _texte.size() && !echeance.hasExpired());
    if (_place < _texte.size()) {
        emit avancement(50 + static_cast<int>(50 * _place / qMax<qsizetype>(1, _texte.size())));
        _tranche->start();
        return;
    }
    finir();
}

void PassageEnCode::finir()
{
    _tranche->stop();
    _enCours = false;
    _vue->document()->setUndoRedoEnabled(true);
    _vue->document()->setModified(false);
    _vue->setReadOnly(false);
    emit avancement(100);
    emit termine();
}

void PassageEnCode::terminer()
{
    if (!_enCours)
        return;
    if (_ecriture) {
        const QString html = _ecriture->prendre();
        _ecriture.reset();
        commencerRemplissage(html);
    }
    if (_place < _texte.size()) {
        QTextCursor fin(_vue->document());
        fin.movePosition(QTextCursor::End);
        const QSignalBlocker silence(_vue);
        fin.insertText(QStringView(_texte).sliced(_place).toString());
        _place = _texte.size();
    }
    finir();
}

void PassageEnCode::abandonner()
{
    if (!_enCours)
        return;
    _tranche->stop();
    _ecriture.reset();
    _enCours = false;
    _vue->document()->setUndoRedoEnabled(true);
    _vue->setReadOnly(false);
}

QString PassageEnCode::texte()
{
    terminer();
    if (!_vue->document()->isModified())
        return _texte;
    // The raw text ends each line with a paragraph separator (a line break typed with Shift has
    // its own), and keeps every other character.
    QString brut = _vue->document()->toRawText();
    for (QChar& c : brut) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return brut;
}
