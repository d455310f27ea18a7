#pragma once
// The frame shared by the attribute and feature selection dialogs: a title, a progress
// indicator until the first list arrives, then the body the dialog draws (active cards in a
// scrolling column, then the drop-down that adds one), and "commun.annuler" / "commun.valider".
// The body is drawn again from the dialog's state after each change of the selection.
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class DialogSelectionValeurs : public DialogFermetureUnique {
    Q_OBJECT
public:
    static constexpr int cote = 600;

    bool enChargement() const { return _chargement; }
    // The drop-down that adds a group, none while every group is active.
    QComboBox* listeAjout() const;
    QPushButton* boutonValider() const { return _valider; }
    QPushButton* boutonAnnuler() const { return _annuler; }

protected:
    DialogSelectionValeurs(QString cleTitre, QWidget* parent);

    // Fills the body, emptied before: the cards in `cartes`, the adding part below.
    virtual void _remplir(QVBoxLayout* cartes, QVBoxLayout* ajout) = 0;
    virtual void _validerEtFermer() = 0;

    // Leaves the progress indicator for good.
    void _terminerChargement() { _chargement = false; }
    bool _estOuvert() const { return !ferme() && isVisible(); }
    void _redessiner();
    QScrollArea* _defilement() const { return _zoneCartes; }

    // A bold heading.
    static QLabel* _entete(const QString& cle);
    // A card: its title in bold and a close button that calls `retirer`; the content goes
    // into the returned card's layout.
    QWidget* _carte(const QString& titre, const QString& nomObjet, std::function<void()> retirer);
    // The adding drop-down: its hint, its items (text, id), none chosen; `choisir` gets the id.
    QComboBox* _listeAjout(const QString& nomObjet, const QString& cleIndice, const QList<std::pair<QString, qint64>>& items,
                           std::function<void(qint64)> choisir);

    void changeEvent(QEvent* evenement) override;

private:
    void _retraduire();
    // Tab goes through the cards and the adding drop-down, then the buttons.
    void _ordonnerTabulation(bool focusDansLAncienCorps);

    const QString _cleTitre;
    bool _chargement = true;
    bool _premierCorpsAffiche = false;
    QLabel* _titre;
    QStackedWidget* _pile;
    QWidget* _contenu = nullptr;
    QScrollArea* _zoneCartes = nullptr;
    QPushButton* _annuler;
    QPushButton* _valider;
};
