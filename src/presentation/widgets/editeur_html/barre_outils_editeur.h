#pragma once
// The editor's toolbar: bold, italic, underline, strikethrough | headings 1 to 3 | bulleted
// list, numbered list, quote | alignments | text and background colour | link | table, image |
// clearing. Icon buttons with tooltips, wrapping when narrow, reached with Tab and pressed with
// Space; the format buttons follow the selection.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QHash>
#include <QWidget>
#include <functional>

class QMenu;
class QTextEdit;
class QToolButton;
enum class FormatTexte;
enum class Pictogramme : char16_t;

class BarreOutilsEditeur : public QWidget {
    Q_OBJECT
public:
    BarreOutilsEditeur(QTextEdit* vue, const QColor& accent, QWidget* parent = nullptr);

    // The button whose tooltip key this is ("editeur.toolbar.bold"…); its object name is the key.
    QToolButton* bouton(const QString& cleTooltip) const;

    // Asks an image address and inserts the image after the block at the end of the selection.
    QCoro::Task<> insererImageParDialogue();

public Q_SLOTS:
    void mettreAJour();

private:
    QToolButton* ajouterBouton(Pictogramme icone, const QString& cle, std::function<void()> action);
    void ajouterSeparateur();
    QMenu* menuCouleurs(bool fond);
    void retraduire();
    QCoro::Task<> afficherDialogLien();

    QTextEdit* _vue;
    QColor _accent;
    QHash<QString, QToolButton*> _boutons;
    QHash<QToolButton*, std::pair<Pictogramme, FormatTexte>> _boutonsFormat;
};
