#pragma once
// Fills the editor's code view: with a description at once, or with the page written as HTML a
// few milliseconds at a time between the interface's events (a big description takes longer
// to write, and to lay into the view, than the interface may wait). The view is read-only while
// it is being filled; `avancement` tells how far it is.
//
//     _passage->demarrer(document);            // or demarrer(html) for a text already written
//     if (_passage->enCours()) …               // show the progress until `termine`
//     const QString html = _passage->texte();  // what the view holds, finished first
//
// The view's text comes back exactly as given until the user edits it: Qt's own plain text
// turns non-breaking spaces into spaces and CR LF into LF, which would change a description
// merely opened.
#include <QObject>
#include <QString>
#include <memory>

namespace EcrivainHtml {
class EcritureParTranches;
}
class QPlainTextEdit;
class QTextDocument;
class QTimer;

class PassageEnCode : public QObject {
    Q_OBJECT
public:
    explicit PassageEnCode(QPlainTextEdit* vue, QObject* parent = nullptr);
    ~PassageEnCode() override;

    // The view holds this text, at once.
    void remplir(const QString& html);
    // The view is emptied and then holds the page written as HTML, or the text given: a small
    // description (32 K characters at most) on return, a bigger one from a first slice run now
    // on. The page must not change until it is written.
    void demarrer(const QTextDocument& page);
    void demarrer(const QString& html);
    // What is left is done now.
    void terminer();
    // Stops where it is: the view's text is unfinished until the next filling.
    void abandonner();
    bool enCours() const { return _enCours; }

    // The view's text: as given while the user has not edited it, else as typed (each line ended
    // by "\n", non-breaking spaces kept). Finished first when it is being filled.
    QString texte();

    // The longest a slice runs.
    static constexpr int trancheMs = 8;

signals:
    // From 0 to 100, after each slice.
    void avancement(int pourcent);
    // The view holds the whole text and takes input again.
    void termine();

private:
    void avancer();
    void commencerRemplissage(QString html);
    void finir();

    QPlainTextEdit* _vue;
    QTimer* _tranche;
    std::unique_ptr<EcrivainHtml::EcritureParTranches> _ecriture;
    // The text the view was last given, and how much of it is in the view.
    QString _texte;
    qsizetype _place = 0;
    bool _enCours = false;
};
