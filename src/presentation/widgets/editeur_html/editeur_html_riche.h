#pragma once
// The control in which a shop description is edited: as a page (WYSIWYG, with its toolbar) or
// as HTML code. The owner gives the description, its accent colour and what to call on each
// change; it reads the result with lireHtml and writes nothing when it is the description given.
//
//     auto* editeur = new EditeurHtmlRiche(description, accent, [this] { marquerModifie(); });
//     …
//     const std::optional<QString> html = co_await editeur->lireHtml();   // none once it is gone
//     if (html && *html != description) enregistrer(*html);
//
// obtenirHtml writes an edited page at once: tens of milliseconds for a megabyte, too long to
// hold the interface for, so owners read through lireHtml.
//
// Until the user edits, the description comes back exactly as given, in either mode: markup
// the page cannot show (classes, inline styles, frames…) is kept as labelled boxes written back
// verbatim. The last mode chosen is the mode of the next editor opened in the process. A
// description too large or too deeply nested to be read as a page stays in code mode, with a
// notice above the code, whatever the mode asked; so does one whose markup cannot be read as a
// page without being changed (tags the parser would have to duplicate).
#include <QCoro/QCoroTask>
#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class BarreOutilsEditeur;
class DocumentEditeur;
class MiseEnPageProgressive;
class PassageEnCode;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QStackedLayout;
class QTimer;
class VueEditeurRiche;

class EditeurHtmlRiche : public QWidget {
    Q_OBJECT
public:
    EditeurHtmlRiche(const QString& htmlInitial, const QColor& accent, std::function<void()> surChangement,
                     QWidget* parent = nullptr);
    ~EditeurHtmlRiche() override;

    // The content as HTML: the code text in code mode (as given while untouched); on the page,
    // the text last loaded while nothing was edited since, else the page written as HTML.
    QString obtenirHtml() const;
    // The same without holding the interface: an edited page is written a few milliseconds at a
    // time between the interface's events, read-only meanwhile; a code view being filled is
    // awaited. Nothing once the editor is gone.
    QCoro::Task<std::optional<QString>> lireHtml();
    // True when obtenirHtml differs from the description given at creation.
    bool contenuModifie() const;
    // True for code mode; asking for the current mode does nothing. To code, a big page is
    // written into the code view in slices, with a progress bar, the view read-only meanwhile;
    // obtenirHtml finishes it at once.
    void basculerMode(bool modeCode);
    bool modeCode() const { return _modeCode; }
    // The code view is still being filled after a switch to code.
    bool conversionEnCours() const;

    // The mode of the next editor: the last one chosen in the process (the page at start).
    static bool modeCodeMemorise();
    // The two-segment switch of the owners: the page on the left, code on the right; a click on
    // a segment runs its action, also when it is the active one.
    static QWidget* construireToggleMode(const QColor& accent, bool modeCode, std::function<void()> surCode,
                                         std::function<void()> surWysiwyg);

    VueEditeurRiche* vue() const { return _vue; }
    QPlainTextEdit* vueCode() const { return _codeController; }
    // Shown above the code while the text cannot be read as a page.
    QLabel* avisCodeSeul() const { return _avisCodeSeul; }
    BarreOutilsEditeur* barreOutils() const { return _barre; }

    // How long after a load the page's changes start being reported.
    static constexpr int delaiEcouteMs = 500;

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    // Empty when the text was read as a page; else the key of the notice saying why it stays as
    // code.
    QString _initialiserEditeur(const QString& html);
    // Shows the notice of this key above the code, or none for an empty key.
    void _signalerCodeSeul(const QString& cleAvis);
    void _traduireProgression();
    // The hint of the empty code view, none while the view waits for its text.
    void _actualiserIndicationCode();
    void _ecouterTransactions();
    void _abonner();
    void _placerCurseurALaFinApresAffichage();
    void _placerSelectionFinDocument();
    void _afficherMode();

    QColor _accent;
    std::function<void()> _surChangement;
    QString _htmlInitial;
    // The text the page was last loaded from.
    QString _htmlCharge;
    bool _modeCode;
    DocumentEditeur* _editorState = nullptr;
    VueEditeurRiche* _vue;
    BarreOutilsEditeur* _barre;
    QPlainTextEdit* _codeController;
    QLabel* _avisCodeSeul;
    QString _cleAvisCodeSeul;
    QProgressBar* _progressionCode;
    QWidget* _pageCode;
    QStackedLayout* _pile;
    QWidget* _pageWysiwyg;
    MiseEnPageProgressive* _miseEnPage;
    PassageEnCode* _passageEnCode;
    QTimer* _delaiEcoute;
    QMetaObject::Connection _abonnement;
    bool _abonnementEnAttente = false;
    bool _curseurEnAttente = false;
    // The caret goes to the end once the page is laid out, unless the user put it somewhere.
    bool _curseurApresMiseEnPage = false;
    // Readings by lireHtml under way: the page stays read-only until the last ends.
    int _lecturesEnCours = 0;
};
