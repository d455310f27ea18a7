#pragma once
// The category tree in which a form picks one category (single mode) or several with a
// default one (multiple mode). It shows the categories of the state holder's loaded state
// (and asks for a load when there is none), from the depth-1 categories down, each excluded
// category hidden with its subtree; a newly loaded state replaces the tree and keeps the
// choice, the current node and the focus. Single mode: a click or Enter chooses. Multiple
// mode: a click or Space ticks a row, a click on its mark (or Ctrl+Space) makes a ticked row
// the default; "commun.valider" or Enter closes with the ticked ids and the default.
//
//     ParametresSelectionCategorie parametres{.bloc = bloc, .idsSelectionnees = {5, 9}, .multiple = true};
//     const std::optional<QVariant> choix = co_await DialogSelectionCategorieArbre::demander(this, parametres);
//   (the parameters are named first: GCC 12 destroys a braced temporary inside co_await twice)
#include "entites/categorie.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"
#include "presentation/widgets/selecteurs/modele_selection_categories.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <optional>

class CategorieBloc;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;

struct ParametresSelectionCategorie {
    std::shared_ptr<CategorieBloc> bloc;
    // Single mode: the chosen id.
    std::optional<qint64> categorieSelectionnee{};
    // Multiple mode: the ticked ids, in the order they were ticked, and the default one.
    QList<qint64> idsSelectionnees{};
    std::optional<qint64> idCategorieDefaut{};
    // Not offered, with their subtrees.
    QList<qint64> idsExclus{};
    bool multiple = false;
};

class DialogSelectionCategorieArbre : public DialogFermetureUnique {
    Q_OBJECT
public:
    static constexpr int largeur = 600;
    static constexpr int hauteur = 700;
    // The result map's keys (multiple mode).
    static inline const QString cleIds = QStringLiteral("ids");
    static inline const QString cleDefaut = QStringLiteral("defaut");
    // The data roles of the tree's items.
    static constexpr int roleId = ModeleSelectionCategories::roleId;

    explicit DialogSelectionCategorieArbre(ParametresSelectionCategorie parametres, QWidget* parent = nullptr);

    // Opens the dialog over `parent` (open(), not exec()) and answers once it is closed: the
    // chosen id (single mode) or the map {"ids": QList<qint64>, "defaut": qint64} (multiple
    // mode); nothing when it was closed without validating.
    static QCoro::Task<std::optional<QVariant>> demander(QWidget* parent, ParametresSelectionCategorie parametres);

    // What validating gave; invalid when closed otherwise.
    QVariant resultat() const { return _resultat; }
    std::optional<qint64> categorieSelectionnee() const { return _categorieSelectionnee; }
    const QList<qint64>& idsSelectionnees() const { return _idsSelectionnees; }
    std::optional<qint64> idCategorieDefaut() const { return _idCategorieDefaut; }
    QTreeView* arbre() const { return _arbre; }
    ModeleSelectionCategories* modele() const { return _modele; }
    bool enChargement() const { return _chargement; }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;

private:
    void _initialiser();
    void _chargerCategories(const QList<Categorie>& categories);
    // The tree built on another thread, then shown unless the dialog is gone or a newer
    // rebuild started.
    static QCoro::Task<> _construireHorsFil(QPointer<DialogSelectionCategorieArbre> moi, quint64 construction,
                                            QList<Categorie> categories, QList<qint64> exclus, qint64 idLangue);
    void _afficherArbre(ArbreSelectionCategories arbre);
    void _gererClicCategorie(qint64 id);
    void _definirCategorieDefaut(qint64 id);
    void _validerSelection();
    // The choice to the tree's rows, the count and the validate button.
    void _appliquerSelection();
    void _retraduire();

    ParametresSelectionCategorie _parametres;
    std::optional<qint64> _categorieSelectionnee;
    QList<qint64> _idsSelectionnees;
    std::optional<qint64> _idCategorieDefaut;
    bool _chargement = true;
    qint64 _idLangue = 1;
    QVariant _resultat;
    // While the tree is rebuilt, its current row says nothing of the choice.
    bool _reconstruction = false;
    // The rebuilds asked: only the last one shows its tree and sets the current row.
    quint64 _construction = 0;

    QLabel* _titre;
    QLabel* _compte;
    QToolButton* _fermer;
    QStackedWidget* _corps;
    QLabel* _texteVide;
    QTreeView* _arbre;
    ModeleSelectionCategories* _modele;
    QPushButton* _annuler;
    QPushButton* _valider;
};
