/*
 * A widget that edits one HTML text in two ways, as a formatted page (_vue showing _editorState)
 * or as source (_codeController), and reports edits through _surChangement. basculerMode carries
 * the text across: to code through PassageEnCode a slice at a time, back by reading the code into
 * a new document. A page left unmodified gives back _htmlCharge, the text it came from, not a
 * rewritten one. Listening to the page and placing the cursor both wait for a timer and for the
 * widget to be visible. obtenirHtml reads the text at once, lireHtml between events.
 */
#include "presentation/widgets/editeur_html/editeur_html_riche.h"

#include "config/constantes_interface.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/barre_outils_editeur.h"
#include "presentation/widgets/editeur_html/document_editeur.h"
#include "presentation/widgets/editeur_html/ecrivain_html.h"
#include "presentation/widgets/editeur_html/lecteur_html.h"
#include "presentation/widgets/editeur_html/mise_en_page_progressive.h"
#include "presentation/widgets/editeur_html/passage_en_code.h"
#include "presentation/widgets/editeur_html/vocabulaire_document.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"
#include "presentation/widgets/pictogrammes.h"

#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The mode every new editor opens in; each switch writes it.
bool& modeCodeProcessus()
{
    // One value shared by all editors of the process, returned by reference so that basculerMode
    // can assign it. The first editor opens on the page.
    static bool modeCode = false;
    return modeCode;
}

} // namespace

// Loads htmlInitial into both views before it starts listening to the page. _barre is given _vue
// and _passageEnCode is given _codeController, so the class must declare those two views first:
// members are initialised in the order of their declaration.
EditeurHtmlRiche::EditeurHtmlRiche(const QString& htmlInitial, const QColor& accent, std::function<void()> surChangement,
                                   QWidget* parent)
    : QWidget(parent),
      _accent(accent),
      _surChangement(std::move(surChangement)),
      _htmlInitial(htmlInitial),
      _modeCode(modeCodeProcessus()),
      _vue(new VueEditeurRiche(accent)),
      _barre(new BarreOutilsEditeur(_vue, accent)),
      _codeController(new QPlainTextEdit),
      _avisCodeSeul(new QLabel),
      _progressionCode(new QProgressBar),
      _pageCode(new QWidget),
      _pile(new QStackedLayout(this)),
      _pageWysiwyg(new QWidget),
      _miseEnPage(new MiseEnPageProgressive(this)),
      _passageEnCode(new PassageEnCode(_codeController, this)),
      _delaiEcoute(new QTimer(this))
{
    auto* colonne = new QVBoxLayout(_pageWysiwyg);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(_barre);
    auto* trait = new QFrame;
    trait->setFixedHeight(1);
    trait->setStyleSheet(QStringLiteral("background-color: #E0E0E0;"));
    colonne->addWidget(trait);
    colonne->addWidget(_vue, 1);
    // Second half of a placement put off by _placerCurseurALaFinApresAffichage: the cursor goes to
    // the end once the layout is complete, if the page is still the view shown.
    connect(_miseEnPage, &MiseEnPageProgressive::pageTerminee, this, [this] {
        if (!_curseurApresMiseEnPage)
            return;
        _curseurApresMiseEnPage = false;
        if (isVisible() && !_modeCode)
            _placerSelectionFinDocument();
    });
    // A cursor that moves in the meantime cancels the wait, so the user is not pulled away from
    // the place just chosen.
    connect(_vue, &QTextEdit::cursorPositionChanged, this, [this] { _curseurApresMiseEnPage = false; });
    // The view keeps this callback, so it holds the toolbar through a QPointer that turns null if
    // the toolbar is deleted first.
    _vue->definirInsertionImage([barre = QPointer<BarreOutilsEditeur>(_barre)] {
        if (barre)
            demarrerDetache(barre->insererImageParDialogue());
    });

    _codeController->setObjectName(QStringLiteral("vueCodeHtml"));
    _codeController->setFrameShape(QFrame::NoFrame);
    _actualiserIndicationCode();
    QFont monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospace.setPixelSize(13);
    _codeController->setFont(monospace);
    QPalette sombre = _codeController->palette();
    sombre.setColor(QPalette::Base, ConstantesInterface::couleurGrisFonce());
    sombre.setColor(QPalette::Text, Qt::white);
    sombre.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 140));
    _codeController->setPalette(sombre);
    // Tab moves to the next widget and is not typed into the code.
    _codeController->setTabChangesFocus(true);
    // Filled before textChanged is connected below, so a signal sent during this call does not
    // reach _surChangement.
    _passageEnCode->remplir(htmlInitial);
    connect(_codeController, &QPlainTextEdit::textChanged, this, [this] {
        if (_surChangement)
            _surChangement();
    });

    _avisCodeSeul->setObjectName(QStringLiteral("avisCodeSeul"));
    _avisCodeSeul->setTextFormat(Qt::PlainText);
    _avisCodeSeul->setWordWrap(true);
    _avisCodeSeul->setStyleSheet(QStringLiteral("background: #FFF3E0; color: #5D4037; padding: 8px 12px;"));
    _avisCodeSeul->hide();
    auto* colonneCode = new QVBoxLayout(_pageCode);
    colonneCode->setContentsMargins(0, 0, 0, 0);
    colonneCode->setSpacing(0);
    colonneCode->addWidget(_avisCodeSeul);
    _progressionCode->setObjectName(QStringLiteral("progressionCode"));
    _progressionCode->setRange(0, 100);
    _progressionCode->hide();
    _traduireProgression();
    colonneCode->addWidget(_progressionCode);
    // The bar's range is 0 to 100, so the signal's value is taken as a percentage.
    connect(_passageEnCode, &PassageEnCode::avancement, _progressionCode, &QProgressBar::setValue);
    connect(_passageEnCode, &PassageEnCode::termine, this, [this] {
        _progressionCode->hide();
        _actualiserIndicationCode();
        _placerCurseurALaFinApresAffichage();
    });
    colonneCode->addWidget(_codeController, 1);

    _pile->addWidget(_pageWysiwyg);
    _pile->addWidget(_pageCode);

    // Each start gives one call of _abonner after delaiEcouteMs; until then, changes to a newly
    // loaded page are not reported.
    _delaiEcoute->setSingleShot(true);
    _delaiEcoute->setInterval(delaiEcouteMs);
    connect(_delaiEcoute, &QTimer::timeout, this, &EditeurHtmlRiche::_abonner);
    // The notice is kept as a key so that it can be translated again here. The page is repainted
    // because opaque blocks translate their title while being drawn.
    connect(&Traductions::instance(), &Traductions::langueChangee, this, [this] {
        _actualiserIndicationCode();
        if (!_cleAvisCodeSeul.isEmpty())
            _avisCodeSeul->setText(traduire(_cleAvisCodeSeul));
        _traduireProgression();
        _vue->viewport()->update();
    });

    // The page is built in both modes, ready for a switch; a text it cannot hold opens as code,
    // for this editor only.
    const QString cleAvis = _initialiserEditeur(htmlInitial);
    if (!cleAvis.isEmpty()) {
        _modeCode = true;
        _signalerCodeSeul(cleAvis);
    }
    _ecouterTransactions();
    _afficherMode();
    _placerCurseurALaFinApresAffichage();
}

EditeurHtmlRiche::~EditeurHtmlRiche()
{
    // _surChangement is destroyed before the base class deletes the document, a child of this
    // widget. Without this, a late signal from the document would call a function that is gone.
    disconnect(_abonnement);
}

bool EditeurHtmlRiche::modeCodeMemorise()
{
    return modeCodeProcessus();
}

// Replaces the page with a new document read from html. Returns an empty string when the page can
// be used, or else the key of the notice explaining why the text must stay as code. The document
// and _htmlCharge are replaced in both cases.
QString EditeurHtmlRiche::_initialiserEditeur(const QString& html)
{
    auto* document = new DocumentEditeur(this);
    QFont police = _vue->font();
    police.setPixelSize(16);
    document->setDefaultFont(police);
    const LecteurHtml::Lecture lecture = LecteurHtml::charger(*document, html);
    // After the reading, so that the text is laid out as a whole, and before the view receives the
    // document, so that it is drawn with our handlers.
    document->preparerDessin();
    DocumentEditeur* ancien = _editorState;
    _editorState = document;
    // The view and the layout follower move to the new document before the old one is deleted, so
    // neither is left on a dead one.
    _vue->setDocument(document);
    _curseurApresMiseEnPage = false;
    _miseEnPage->suivre(document);
    delete ancien;
    // Kept word for word: obtenirHtml and lireHtml return it as long as the document is not
    // modified.
    _htmlCharge = html;
    switch (lecture) {
    case LecteurHtml::Lecture::lue:
        return {};
    case LecteurHtml::Lecture::horsBornes:
        return QStringLiteral("editeur.html_code_seul");
    case LecteurHtml::Lecture::illisible:
        break;
    }
    // The page would open blank: whatever the user typed there would replace the description.
    return QStringLiteral("editeur.html_code_illisible");
}

// An empty key hides the notice and stops it from being translated again on a change of language.
void EditeurHtmlRiche::_signalerCodeSeul(const QString& cleAvis)
{
    _cleAvisCodeSeul = cleAvis;
    if (!cleAvis.isEmpty())
        _avisCodeSeul->setText(traduire(cleAvis));
    _avisCodeSeul->setVisible(!cleAvis.isEmpty());
}

void EditeurHtmlRiche::_traduireProgression()
{
    const QString texte = traduire(QStringLiteral("editeur.html_ecriture_code"));
    // The bar writes its percentage where "%p" stands.
    _progressionCode->setFormat(texte + QStringLiteral(" %p %"));
    _progressionCode->setAccessibleName(texte);
}

// Depends on enCours(), so it must be called again whenever a conversion starts, ends or is
// abandoned.
void EditeurHtmlRiche::_actualiserIndicationCode()
{
    // Under the progress bar the view is empty only until its text comes: no hint meanwhile.
    _codeController->setPlaceholderText(_passageEnCode->enCours() ? QString()
                                                                  : traduire(QStringLiteral("dialogs.produit.hint_html")));
}

// Drops the current subscription and starts the delay, or starts it over if it was running, before
// _abonner connects again.
void EditeurHtmlRiche::_ecouterTransactions()
{
    disconnect(_abonnement);
    _abonnementEnAttente = false;
    _delaiEcoute->start();
}

void EditeurHtmlRiche::_abonner()
{
    // In code mode the textChanged of the code view reports the edits; basculerMode starts the
    // delay again on the way back.
    if (_modeCode)
        return;
    if (!isVisible()) {
        // Not shown yet: listening starts when it is.
        _abonnementEnAttente = true;
        return;
    }
    // Dropping the former connection first keeps one edit from calling _surChangement twice.
    disconnect(_abonnement);
    _abonnement = connect(_editorState, &QTextDocument::contentsChanged, this, [this] {
        if (_surChangement)
            _surChangement();
    });
}

void EditeurHtmlRiche::showEvent(QShowEvent* evenement)
{
    QWidget::showEvent(evenement);
    // With the delay still running there is nothing to do: its timeout calls _abonner, which will
    // then find the widget visible.
    if (_abonnementEnAttente && !_delaiEcoute->isActive()) {
        _abonnementEnAttente = false;
        _abonner();
    }
    if (_curseurEnAttente)
        _placerCurseurALaFinApresAffichage();
}

// Puts the cursor at the end and gives the focus to the view in use. While hidden it just leaves a
// flag, which showEvent picks up by calling this again.
void EditeurHtmlRiche::_placerCurseurALaFinApresAffichage()
{
    _curseurEnAttente = true;
    if (!isVisible())
        return;
    _curseurEnAttente = false;
    QPointer<EditeurHtmlRiche> garde(this);
    QTimer::singleShot(0, this, [this, garde] {
        // The widget may have been hidden or switched to the other mode since the timer was set,
        // so the state is read again at each turn of the event loop.
        if (!garde || !isVisible())
            return;
        if (_modeCode) {
            QTextCursor curseur = _codeController->textCursor();
            curseur.movePosition(QTextCursor::End);
            _codeController->setTextCursor(curseur);
            _codeController->setFocus();
            return;
        }
        QTimer::singleShot(0, this, [this, garde] {
            if (!garde || !isVisible() || _modeCode)
                return;
            // The end of a page still being laid out would be laid out at once.
            if (_miseEnPage->terminee())
                _placerSelectionFinDocument();
            else
                _curseurApresMiseEnPage = true;
        });
    });
}

// Goes back from the last block to the first one that can take typed text. When there is none,
// cursor and focus stay as they are.
void EditeurHtmlRiche::_placerSelectionFinDocument()
{
    for (QTextBlock bloc = _editorState->lastBlock(); bloc.isValid(); bloc = bloc.previous()) {
        const TypeBloc type = VocabulaireDocument::typeBloc(bloc);
        if (type == TypeBloc::image || type == TypeBloc::opaque || type == TypeBloc::separateur)
            continue;
        QTextCursor curseur(bloc);
        // length() counts the block's separator: for "abc" at position 10 it is 4, and 10 + 4 - 1
        // = 13 falls just after the "c".
        curseur.setPosition(bloc.position() + bloc.length() - 1);
        _vue->setTextCursor(curseur);
        _vue->setFocus();
        return;
    }
}

void EditeurHtmlRiche::_afficherMode()
{
    _pile->setCurrentWidget(_modeCode ? _pageCode : _pageWysiwyg);
}

// Answers at once. For a modified page that means writing the whole document in this call;
// lireHtml does the same work in slices.
QString EditeurHtmlRiche::obtenirHtml() const
{
    if (_modeCode)
        return _passageEnCode->texte();
    // Untouched, the page gives back what it was loaded from: the conversion would drop what
    // the page cannot hold and rewrite the rest.
    if (!_editorState->isModified())
        return _htmlCharge;
    return EcrivainHtml::ecrire(*_editorState);
}

// Gives the same text as obtenirHtml without holding up the interface, or nullopt when the editor
// is destroyed meanwhile. Each turn of the loop starts from the current mode and document, so a
// reading overtaken by a change simply begins again.
QCoro::Task<std::optional<QString>> EditeurHtmlRiche::lireHtml()
{
    QPointer<EditeurHtmlRiche> garde(this);
    while (garde) {
        if (_modeCode) {
            if (!_passageEnCode->enCours())
                co_return _passageEnCode->texte();
            // The view fills itself a slice at a time: its text once it is whole.
            co_await QCoro::sleepFor(std::chrono::milliseconds(PassageEnCode::trancheMs));
            continue;
        }
        if (!_editorState->isModified())
            co_return _htmlCharge;
        // The page is written between the interface's events; nothing is typed there meanwhile.
        // A page changed in between (by a command, or replaced by a switch) is written again.
        QPointer<DocumentEditeur> document(_editorState);
        // The revision grows with each change to the document, so an equal number after a pause
        // means that the writer's position still holds.
        const int revision = document->revision();
        // Readings can overlap: the view becomes editable again when the last of them ends, not
        // the first.
        ++_lecturesEnCours;
        _vue->setReadOnly(true);
        std::optional<QString> html;
        {
            EcrivainHtml::EcritureParTranches ecriture(*document);
            while (true) {
                const QDeadlineTimer echeance(PassageEnCode::trancheMs, Qt::PreciseTimer);
                if (ecriture.avancer(echeance)) {
                    html = ecriture.prendre();
                    break;
                }
                // Lets the event loop run once. Anything may have happened by the time it returns,
                // including the deletion of this widget.
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                // garde must be tested first, as the other tests read members. The writer refers
                // to the document, so all of this has to pass before avancer is called again.
                if (!garde || !document || document != _editorState || document->revision() != revision || _modeCode)
                    break;
            }
        }
        // Nothing that belongs to the widget, the counter included, may be touched once it is
        // gone.
        if (!garde)
            co_return std::nullopt;
        if (--_lecturesEnCours == 0)
            _vue->setReadOnly(false);
        // Still empty when the inner loop was broken off: the outer loop then starts over.
        if (html)
            co_return html;
    }
    co_return std::nullopt;
}

bool EditeurHtmlRiche::contenuModifie() const
{
    // Compares texts, not edits. A change typed and then undone by hand can still count, as the
    // modified page is written anew and may differ from the initial markup.
    return obtenirHtml() != _htmlInitial;
}

bool EditeurHtmlRiche::conversionEnCours() const
{
    return _passageEnCode->enCours();
}

// Switches between page and code. Going back to the page can be refused when the code cannot be
// read as one; the editor then stays in code mode and shows the notice.
void EditeurHtmlRiche::basculerMode(bool modeCode)
{
    if (modeCode == _modeCode)
        return;
    // Stops listening to the page first, so neither the switch nor a pending delay reports a
    // change; the way back to the page starts it again.
    disconnect(_abonnement);
    _delaiEcoute->stop();
    if (modeCode) {
        // The page is written into the code view in slices, read-only until it is whole.
        _modeCode = true;
        // The choice is remembered for editors opened later.
        modeCodeProcessus() = true;
        _afficherMode();
        // The bar may still show the value of an earlier conversion.
        _progressionCode->setValue(0);
        _progressionCode->show();
        // Untouched, the page gives back what it was loaded from: the conversion would drop what
        // the page cannot hold and rewrite the rest.
        if (_editorState->isModified())
            _passageEnCode->demarrer(*_editorState);
        else
            _passageEnCode->demarrer(_htmlCharge);
        // Comes after demarrer, since the hint depends on enCours().
        _actualiserIndicationCode();
        return;
    }
    const bool pageIntacte = _passageEnCode->enCours();
    if (pageIntacte) {
        // Back before the code was whole: nothing could be typed there, the page is as it was.
        _passageEnCode->abandonner();
        _progressionCode->hide();
        _actualiserIndicationCode();
    } else {
        // The text is read into a new document even if the user changed nothing in the code; the
        // page's former document is deleted.
        const QString cleAvis = _initialiserEditeur(_passageEnCode->texte());
        _signalerCodeSeul(cleAvis);
        // Still not readable as a page: the code stays, and so does the mode remembered.
        if (!cleAvis.isEmpty())
            return;
    }
    _modeCode = false;
    modeCodeProcessus() = false;
    // Listens to the document now in place, which may be a new one.
    _ecouterTransactions();
    _afficherMode();
    // A newly read page gets its cursor at the end; one that was kept still has its own cursor and
    // just takes the focus.
    if (!pageIntacte)
        _placerCurseurALaFinApresAffichage();
    else if (isVisible())
        _vue->setFocus();
}

// Builds the two-part switch. The frame has no parent: the caller must place it or delete it. The
// active side is fixed by modeCode at this point, so a change of mode needs a new switch.
QWidget* EditeurHtmlRiche::construireToggleMode(const QColor& accent, bool modeCode, std::function<void()> surCode,
                                                std::function<void()> surWysiwyg)
{
    auto* cadre = new QFrame;
    cadre->setObjectName(QStringLiteral("toggleModeEditeur"));
    // The selector by name keeps the border off the child widgets.
    cadre->setStyleSheet(QStringLiteral("#toggleModeEditeur { border: 1px solid %1; border-radius: 8px; background: white; }")
                             .arg(accent.name()));
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(1, 1, 1, 1);
    rangee->setSpacing(0);
    // Adds one half of the switch: white on the accent colour when active, the reverse otherwise.
    // coins rounds the outer corners alone.
    const auto segment = [&](Pictogramme icone, const QString& cle, bool actif, std::function<void()> action,
                             const char* nom, const char* coins) {
        auto* bouton = new QPushButton(Pictogrammes::icone(icone, actif ? QColor(Qt::white) : accent), traduire(cle));
        bouton->setObjectName(QLatin1String(nom));
        bouton->setFlat(true);
        bouton->setCursor(Qt::PointingHandCursor);
        bouton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 12px; color: %1; background: %2; %3 }")
                                  .arg(actif ? QStringLiteral("white") : accent.name(),
                                       actif ? accent.name() : QStringLiteral("white"), QLatin1String(coins)));
        // The button owns its copy of the action, which may be empty and is then ignored.
        QObject::connect(bouton, &QPushButton::clicked, bouton, [action = std::move(action)] {
            if (action)
                action();
        });
        rangee->addWidget(bouton);
    };
    // Inside a border of 1 pixel with a radius of 8, a radius of 8 - 1 = 7 makes the button's
    // corners follow the frame.
    segment(Pictogramme::modifier, QStringLiteral("commun.wysiwyg"), !modeCode, std::move(surWysiwyg), "segmentWysiwyg",
            "border-top-left-radius: 7px; border-bottom-left-radius: 7px;");
    auto* separation = new QFrame;
    separation->setFixedWidth(1);
    separation->setStyleSheet(QStringLiteral("background-color: %1;").arg(accent.name()));
    rangee->addWidget(separation);
    segment(Pictogramme::code, QStringLiteral("commun.code"), modeCode, std::move(surCode), "segmentCode",
            "border-top-right-radius: 7px; border-bottom-right-radius: 7px;");
    return cadre;
}
