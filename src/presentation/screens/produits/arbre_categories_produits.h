#pragma once
// The category tree of the products page: follows the page's category holder (spinner, error
// with retry, the tree, no category), draws each node (selected, inactive, product count) and
// reports clicks and Enter to the page, which decides what a choice loads. Raising the tree's
// version rebuilds it collapsed; 100 ms after it is ready the first level opens, with the path
// to the selected category. The node that has the keyboard focus keeps it through a rebuild.
#include "presentation/blocs/categorie_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CategorieBloc;
class ModeleArbreCategories;
class QLabel;
class QStackedWidget;
class QTreeView;
class WidgetEtatVide;

class ArbreCategoriesProduits : public QWidget {
    Q_OBJECT
public:
    struct Rappels {
        std::function<std::optional<qint64>()> idSelectionnee;
        // The language of the names (1 when the page has none).
        std::function<qint64()> idLangue;
        // A node chosen by click or Enter (never the virtual root).
        std::function<void(qint64 idCategorie)> choisir;
        // A click in the tree that no node takes.
        std::function<void()> clicHorsNoeud;
        std::function<void()> reessayer;
        // Each loaded state of the holder.
        std::function<void()> categoriesChargees;
    };

    ArbreCategoriesProduits(std::shared_ptr<CategorieBloc> bloc, Rappels rappels, QWidget* parent = nullptr);
    ~ArbreCategoriesProduits() override;

    // The tree built again from the holder's list, collapsed, then opened as when ready.
    void reconstruire();
    // Opens the nodes from the top of the tree down to the category; nothing before the tree
    // is ready or for a category it does not hold.
    void developperCheminVersCategorie(qint64 idCategorie);
    // The selected node changed: draw again.
    void redessiner();

    QTreeView* vue() const { return _vue; }
    ModeleArbreCategories* modele() const;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;

private:
    void _appliquerEtat(const CategorieState& etat);
    void _afficherArbre(const QList<Categorie>& categories, bool nouvelleVersion);
    void _ouvrirQuandPret();
    void _choisir(const QModelIndex& index);
    void _traduire();

    std::shared_ptr<CategorieBloc> _bloc;
    Rappels _rappels;
    QStackedWidget* _pile = nullptr;
    QWidget* _chargement = nullptr;
    QWidget* _hoteErreur = nullptr;
    QPointer<WidgetEtatVide> _erreur;
    QTreeView* _vue = nullptr;
    QLabel* _message = nullptr;
    QPointer<ModeleArbreCategories> _modele;
    std::optional<QString> _cleMessage;
    // The version the shown tree was built for; the one asked for.
    int _versionVue = -1;
    int _version = 0;
    // Raised at each rebuild: an opening planned for an older tree does nothing.
    int _generation = 0;
    bool _ouverturePrevue = false;
};
