#pragma once
// The compact category tree of the products page: one node per category, under a virtual
// root, children ordered by position, and the item model the tree view shows. Parent links
// come from the shop and may be damaged: a category met twice on one branch is not built
// again, so a cycle cannot loop.
//
//     auto racine = construireArbreCompact(categories, idLangue);
//     auto* modele = new ModeleArbreCategories(std::move(racine), vue);
#include "entites/categorie.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// What one node shows of its category.
struct CategorieCompacte {
    qint64 idCategorie = 0; // 0 for the virtual root
    QString nom;
    qint64 nombreProduits = 0;
    bool active = true;
    friend bool operator==(const CategorieCompacte&, const CategorieCompacte&) = default;
};

struct NoeudCategorie {
    QString cle; // "racine_virtuelle", or the category id in decimal
    CategorieCompacte donnees;
    NoeudCategorie* parent = nullptr;
    std::vector<std::unique_ptr<NoeudCategorie>> enfants;
};

inline const QString cleRacineVirtuelle = QStringLiteral("racine_virtuelle");

// The virtual root with the categories of depth 1 and their descendants; none for an empty
// list. Names in `idLangue`.
std::unique_ptr<NoeudCategorie> construireArbreCompact(const QList<Categorie>& categories, qint64 idLangue);
// The node with that key under `noeud` (itself included), depth first; none when absent.
NoeudCategorie* trouverNoeudParCle(NoeudCategorie* noeud, const QString& cle);
// The ids from the topmost known ancestor down to the category; each id once.
QList<qint64> cheminVersCategorie(const QList<Categorie>& categories, qint64 idCategorie);

class ModeleArbreCategories : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles { RoleIdCategorie = Qt::UserRole + 1, RoleNombreProduits, RoleActive, RolePremierNiveau };

    explicit ModeleArbreCategories(std::unique_ptr<NoeudCategorie> racine, QObject* parent = nullptr);
    ~ModeleArbreCategories() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The index of the category's node; invalid when the tree has none.
    QModelIndex indexDeCategorie(qint64 idCategorie) const;
    NoeudCategorie* racine() const { return _racine.get(); }

private:
    NoeudCategorie* _noeud(const QModelIndex& index) const;
    QModelIndex _indexDe(NoeudCategorie* noeud) const;

    std::unique_ptr<NoeudCategorie> _racine;
};
