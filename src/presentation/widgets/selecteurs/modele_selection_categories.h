#pragma once
// The tree of the category picker: the categories from the depth-1 ones down, each parent's
// children by position, each id once (damaged parent links cannot loop), the excluded ones left
// out with their subtrees. Three columns: the name (the home pictogram on the top rows, the tick
// in multiple mode), the default mark (multiple mode) and the count of children. What a row
// shows of the choice (tint, weight, tick, mark) is read from the choice when it is drawn, so a
// change of the choice touches the rows it changes only.
//
//     modele->remplacer(ArbreSelectionCategories::construire(categories, exclus, idLangue));  // off the UI thread
//     modele->definirChoix({.multiple = true, .cochees = {5, 7}, .defaut = 5});
#include "entites/categorie.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <optional>

// What the user has chosen: one category (single mode), or ticked ones and the default one
// (multiple mode).
struct ChoixCategories {
    bool multiple = false;
    std::optional<qint64> choisie{};
    QList<qint64> cochees{};
    std::optional<qint64> defaut{};
};

// The tree as plain values, which another thread may build.
struct ArbreSelectionCategories {
    struct Noeud {
        qint64 id = 0;
        int parent = -1;  // the parent node, -1 for a top row
        int ligne = 0;    // the row under its parent
        QString nom;
        QList<int> enfants;
    };

    // The tree of `categories` less `exclus`, the names in the language `idLangue`.
    static ArbreSelectionCategories construire(const QList<Categorie>& categories, const QList<qint64>& exclus,
                                               qint64 idLangue);

    QList<Noeud> noeuds;
    QList<int> racines;
    QHash<qint64, int> noeudDe;  // by category id
};

class ModeleSelectionCategories : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Colonne { colonneNom = 0, colonneDefaut = 1, colonneEnfants = 2 };
    static constexpr int roleId = Qt::UserRole + 1;

    explicit ModeleSelectionCategories(QObject* parent = nullptr);

    void remplacer(ArbreSelectionCategories arbre);
    void definirChoix(ChoixCategories choix);
    // The font of the chosen row: the view's, heavier.
    void definirPolice(const QFont& police);

    // The first depth-1 category shown, by position.
    std::optional<qint64> premiereRacine() const;
    // The cell of a category, invalid when the tree does not show it.
    QModelIndex indexDe(qint64 id, int colonne = colonneNom) const;
    // The first cell of every row that has children.
    QModelIndexList parents() const;

    QModelIndex index(int ligne, int colonne, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& enfant) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool _estChoisie(qint64 id) const;
    QModelIndex _index(int noeud, int colonne) const;

    ArbreSelectionCategories _arbre;
    ChoixCategories _choix;
    QFont _policeChoisie;
    QIcon _accueil;
    QIcon _defautChoisi;
    QIcon _defautCoche;
    QIcon _defautVide;
};
