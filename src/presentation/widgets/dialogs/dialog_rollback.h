#pragma once
// Undoes recent changes that already reached the shop: lists the 20 most recent synchronised
// field changes of the current server, lets the user pick some, and writes each one's old
// value back through the change queue, one after another in the order they were picked.
// Picking a change blocks the other listed changes of the same entity field, so two old values
// of one field are not written back by accident (select-all still takes them all).
//
//     if (co_await DialogRollback::afficher(this))
//         recharger();   // something was written back
#include "entites/journal_modification.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class IndicateurRotatif;
class LigneRollback;
enum class TypeEntite;

class DialogRollback : public DialogFermetureUnique {
    Q_OBJECT
public:
    explicit DialogRollback(QWidget* parent = nullptr);

    // Opens the dialog over `parent` (open(), not exec()) and answers once it is closed: true
    // when rollbacks ran, false when the user closed it.
    static QCoro::Task<bool> afficher(QWidget* parent);

    // The translated singular label of an entity kind.
    static QString _obtenirNomTypeEntite(TypeEntite type);

    // Nothing closes the dialog while the rollbacks run (Escape included).
    void done(int resultat) override;

    // Object names, for the keyboard and the tests.
    static constexpr const char* nomCaseTout = "caseToutSelectionner";
    static constexpr const char* nomCompteur = "compteurSelection";
    static constexpr const char* nomBoutonConfirmer = "boutonConfirmerRollback";
    static constexpr const char* nomBoutonAnnuler = "boutonAnnulerRollback";
    static constexpr const char* nomBoutonFermer = "boutonFermerRollback";
    static constexpr const char* nomEtatVide = "etatVideRollback";

private:
    QCoro::Task<> _chargerModifications();
    void _construireLignes();
    void _toggleSelection(qint64 id);
    void _toggleTout();
    bool _estDoublonSelectionne(const JournalModification& modification) const;
    QCoro::Task<> _executerRollback();
    // Draws the selection, the blocked rows, the counter and the buttons from the state.
    void _actualiser();
    void _definirEnCours(bool enCours);

    QList<JournalModification> _modifications;
    QList<qint64> _selection; // in the order picked
    bool _enCours = false;

    QToolButton* _fermer;
    QStackedWidget* _contenu;
    QWidget* _pageListe;
    QCheckBox* _caseTout;
    QLabel* _compteur;
    QVBoxLayout* _colonneLignes;
    QList<LigneRollback*> _lignes;
    QPushButton* _annuler;
    QPushButton* _confirmer;
    IndicateurRotatif* _indicateurConfirmer;
};
