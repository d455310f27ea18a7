#pragma once
// The category trees of the products page and of the category page: one node per category,
// under a virtual root, children ordered by position, and the item model the tree views show.
// Parent links come from the shop and may be damaged: neither tree loops on a cycle.
//
//     auto arbre = construireArbreCompact(categories, idLangue);       // a category per branch
//     auto arbre = construireArbreCategories(categories, idLangue);    // each category once
//     auto* modele = new ModeleArbreCategories(std::move(arbre), vue);
//
// A tree holds a shared copy of the list (not a deep one) and its nodes read their category
// and texts in place there: a load of thousands of categories copies no text and frees one
// block of nodes.
#include "entites/categorie.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <span>
#include <vector>

// What one node shows of its category, in the display language.
class CategorieTreeNode {
public:
    CategorieTreeNode() = default;
    // `traduction`: the category's texts in `idLangue`, none when it has none there.
    CategorieTreeNode(const Categorie* categorie, const CategorieLang* traduction, qint64 idLangue);

    const Categorie& categorie() const { return *_categorie; }
    // The values every row reads, kept next to the node: a walk of the tree then reads no
    // category (they lie far apart in memory).
    qint64 idCategorie() const { return _idCategorie; }
    qint64 nombreProduits() const { return _nombreProduits; }
    qint64 niveauProfondeur() const { return _niveauProfondeur; }
    bool active() const { return _active; }
    // Without texts in the language, the category's own fallbacks: the first name, the made-up
    // URL, empty other texts.
    QString nom() const;
    QString urlReecrite() const;
    const QString& description() const; // HTML
    const QString& metaTitre() const;
    const QString& metaDescription() const;
    const QString& metaMotsCles() const;
    // Asks memory for the six texts at once: a row reads them together (data roles, painting),
    // and each text lies in a block of its own, away from the node. Their fetches overlap
    // instead of waiting for each other.
    void annoncerLecture() const;
    // Asks memory for the block holding the texts (the step before `annoncerLecture`).
    void annoncerTraduction() const;

private:
    const Categorie* _categorie = nullptr;
    const CategorieLang* _traduction = nullptr;
    qint64 _idLangue = 0;
    qint64 _idCategorie = 0;
    qint64 _nombreProduits = 0;
    qint64 _niveauProfondeur = 0;
    bool _active = false;
};

struct NoeudCategorie {
    CategorieTreeNode donnees;
    NoeudCategorie* parent = nullptr;
    std::span<NoeudCategorie* const> enfants;
    int ligne = 0; // its row under its parent

    // "racine_virtuelle", or the category id in decimal.
    QString cle() const;
};

inline const QString cleRacineVirtuelle = QStringLiteral("racine_virtuelle");

// A built tree: its nodes in one block, in depth-first order from the virtual root, and the
// list their payloads read (a shared copy of the caller's). Neither copied nor moved: its
// nodes point into it.
class ArbreCategories {
public:
    // `noeuds`: the nodes in the order of the depth-first walk that built them, the virtual
    // root first (its payload is set here), each with the place of its parent in `parents`
    // (the root's is not read). Siblings take their rows in that order.
    ArbreCategories(QList<Categorie> categories, qint64 idLangue, std::vector<NoeudCategorie> noeuds,
                    const std::vector<int>& parents);
    ArbreCategories(const ArbreCategories&) = delete;
    ArbreCategories& operator=(const ArbreCategories&) = delete;

    NoeudCategorie& racine() { return _noeuds.front(); }
    // The virtual root first, then the categories' nodes.
    std::span<NoeudCategorie> noeuds() { return _noeuds; }

    // Takes the payloads of a tree of the same shape (same categories at the same places), and
    // its list: the other tree is then only to be dropped. False, with both trees unchanged,
    // when the shapes differ.
    bool reprendreDonnees(ArbreCategories& nouvelle);

private:
    QList<Categorie> _categories;
    Categorie _categorieRacine;
    CategorieLang _texteRacine;
    std::vector<NoeudCategorie> _noeuds;
    std::vector<NoeudCategorie*> _enfants; // each node's children side by side
};

// The products page's tree: the virtual root with the categories of depth 1 and every
// descendant by parent link (a category met twice on one branch is not built again); none
// for an empty list. Names in `idLangue`.
std::unique_ptr<ArbreCategories> construireArbreCompact(const QList<Categorie>& categories, qint64 idLangue);
// The category page's tree: the categories of depth 1, those of depth 2 under them, deeper
// ones by parent link; each category at most once in the whole tree. None for a list without
// any category of depth 1. Every text in `idLangue`.
std::unique_ptr<ArbreCategories> construireArbreCategories(const QList<Categorie>& categories, qint64 idLangue);
// The ids from the topmost known ancestor down to the category; each id once.
QList<qint64> cheminVersCategorie(const QList<Categorie>& categories, qint64 idCategorie);

class ModeleArbreCategories : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles {
        RoleIdCategorie = Qt::UserRole + 1,
        RoleNombreProduits,
        RoleActive,
        RolePremierNiveau,
        RoleProfondeur,
        RoleDescription,
        RoleUrlReecrite,
        RoleMetaTitre,
        RoleMetaDescription,
        RoleMetaMotsCles,
    };

    explicit ModeleArbreCategories(std::unique_ptr<ArbreCategories> arbre, QObject* parent = nullptr);
    ~ModeleArbreCategories() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The index of the category's node; invalid when the tree has none. The first lookup
    // indexes the tree's ids (a tree shown without any lookup never pays for it).
    QModelIndex indexDeCategorie(qint64 idCategorie) const;
    // The node's payload; the virtual root's for an invalid index.
    const CategorieTreeNode& donneesDe(const QModelIndex& index) const;

    // Takes the payloads of a tree of the same shape (same keys at the same places), the other
    // tree then only to be dropped, and announces the changed rows, so that the views keep
    // their expansion, current node and focus. False, with nothing changed, when the shapes
    // differ.
    bool actualiserDonnees(ArbreCategories& nouvelle);

private:
    NoeudCategorie* _noeud(const QModelIndex& index) const;
    QModelIndex _indexDe(NoeudCategorie* noeud) const;
    void _indexerIds() const;

    std::unique_ptr<ArbreCategories> _arbre;
    mutable QHash<qint64, NoeudCategorie*> _parId;
    mutable bool _idsIndexes = false;
};
