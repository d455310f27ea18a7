#pragma once
// The small menu at the top-right corner of an image: align left, centre, right | copy its
// address | replace it | delete it. It stays shown while its replacement dialog is open.
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHash>
#include <QTextCursor>

class QTextEdit;
class QToolButton;

class MenuImageFlottant : public QFrame {
    Q_OBJECT
public:
    // Lives on the view's viewport.
    explicit MenuImageFlottant(QTextEdit* vue);

    // The image it acts on: a cursor on its character, which follows the edits.
    void definirImage(const QTextCursor& image);
    QTextCursor image() const { return _image; }
    // True while its dialog is open: it stays where it is.
    bool estForce() const { return _force; }

    // The button of this tooltip key; its object name is the key.
    QToolButton* bouton(const QString& cleTooltip) const { return _boutons.value(cleTooltip); }

Q_SIGNALS:
    void fermetureDialogue();

private:
    QToolButton* ajouterBouton(const QString& cle, char16_t icone, std::function<void()> action);
    void copierAdresse();
    QCoro::Task<> remplacerImage();
    void retraduire();

    QTextEdit* _vue;
    QTextCursor _image;
    bool _force = false;
    QHash<QString, QToolButton*> _boutons;
};
