#pragma once
// The category trees of the products page and of the category page: one node per category,
// under a virtual root, children ordered by position, and the item model the tree views show.
// Parent links come from the shop and may be damaged: neither tree loops on a cycle.
//
//     auto racine = construireArbreCompact(categories, idLangue);       // names only
//     auto racine = construireArbreCategories(categories, idLangue);    // every text of a row
//     auto* modele = new ModeleArbreCategories(std::move(racine), vue);
#include "entites/categorie.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// What one node shows of its category, in the display language.
struct CategorieTreeNode {
    Categorie categorie;
    QString nom;
    QString description; // HTML
    QString urlReecrite;
    QString metaTitre;
    QString metaDescription;
    QString metaMotsCles;
};

struct NoeudCategorie {
    QString cle; // "racine_virtuelle", or the category id in decimal
    CategorieTreeNode donnees;
    NoeudCategorie* parent = nullptr;
    int ligne = 0; // its row under its parent, set by the model
    std::vector<std::unique_ptr<NoeudCategorie>> enfants;
};

inline const QString cleRacineVirtuelle = QStringLiteral("racine_virtuelle");

// The products page's tree: the virtual root with the categories of depth 1 and every
// descendant by parent link (a category met twice on one branch is not built again); none
// for an empty list. Names in `idLangue`, no other text.
std::unique_ptr<NoeudCategorie> construireArbreCompact(const QList<Categorie>& categories, qint64 idLangue);
// The category page's tree: the categories of depth 1, those of depth 2 under them, deeper
// ones by parent link; each category at most once in the whole tree. None for a list without
// any category of depth 1. Every text in `idLangue`.
std::unique_ptr<NoeudCategorie> construireArbreCategories(const QList<Categorie>& categories, qint64 idLangue);
// The node with that key under `noeud` (itself included), depth first; none when absent.
NoeudCategorie* trouverNoeudParCle(NoeudCategorie* noeud, const QString& cle);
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

    explicit ModeleArbreCategories(std::unique_ptr<NoeudCategorie> racine, QObject* parent = nullptr);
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
    NoeudCategorie* racine() const { return _racine.get(); }

    // Takes the payloads of a tree of the same shape (same keys at the same places) and
    // announces the changed rows, so that the views keep their expansion, current node and
    // focus. False, with nothing changed, when the shapes differ.
    bool actualiserDonnees(const NoeudCategorie& nouvelle);

private:
    NoeudCategorie* _noeud(const QModelIndex& index) const;
    QModelIndex _indexDe(NoeudCategorie* noeud) const;
    void _indexerIds() const;

    std::unique_ptr<NoeudCategorie> _racine;
    mutable QHash<qint64, NoeudCategorie*> _parId;
    mutable bool _idsIndexes = false;
};
