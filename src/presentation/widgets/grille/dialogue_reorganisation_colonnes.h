#pragma once
// The dialog that reorders a grid's columns by drag and switches them on and off with an eye,
// working on the caller's own visibility map and field list: every change is there at once
// and reported by `surChangement`. By keyboard, Alt (or Ctrl) with Up or Down moves the current
// column, as its two buttons do, and Space switches its eye. It closes with its button, Escape
// or a click outside it.
#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class QListWidget;
class QPushButton;

class DialogueReorganisationColonnes : public QDialog {
    Q_OBJECT
public:
    DialogueReorganisationColonnes(std::shared_ptr<QHash<QString, bool>> visibilite,
                                   std::function<QString(const QString&)> libelle, std::function<void()> surChangement,
                                   std::function<void()> surReinitialisation, std::shared_ptr<QStringList> ordre,
                                   QWidget* parent);
    ~DialogueReorganisationColonnes() override;

    QListWidget* liste() const { return _liste; }
    // Where a row's eye is, in the list's viewport.
    QRect zoneOeil(int rangee) const;
    // A click on the field's eye: shown becomes hidden and the reverse (missing counts as hidden).
    void basculer(const QString& champ);
    // The field at `depuis` goes to `vers`, as a drop does.
    void deplacer(int depuis, int vers);

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    // The list drawn again from the caller's list, `courante` made the current row.
    void _redessiner(int courante = -1);
    // The current column one place up (-1) or down (+1).
    void _deplacerCourante(int pas);
    void _actualiserBoutons();
    void _lireOrdreDeLaListe();

    std::shared_ptr<QHash<QString, bool>> _visibilite;
    std::function<QString(const QString&)> _libelle;
    std::function<void()> _surChangement;
    std::function<void()> _surReinitialisation;
    std::shared_ptr<QStringList> _ordre;
    QListWidget* _liste;
    QPushButton* _monter = nullptr;
    QPushButton* _descendre = nullptr;
    bool _redessinEnCours = false;
};
