/*
 * Turns the flat category list into an owned tree and serves that tree to Qt views.
 * construireArbreCompact groups the categories by parent id, then builds each branch downwards;
 * the model takes ownership of the resulting root. Each valid model index carries a raw pointer to
 * its node, so the nodes must not be moved or freed while a view holds indexes. Looking up a
 * category goes through the node's decimal key, while cheminVersCategorie works on the flat list
 * alone, without the tree.
 */
#include "presentation/screens/produits/modele_arbre_categories.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

CategorieCompacte compacte(const Categorie& c, qint64 idLangue)
{
    return CategorieCompacte{c.idCategorie, c.lireNom(idLangue), c.nombreProduits, c.active};
}

// The categories in position order (stable: equal positions keep the list's order).
QList<const Categorie*> triesParPosition(QList<const Categorie*> liste)
{
    std::stable_sort(liste.begin(), liste.end(), [](const Categorie* a, const Categorie* b) { return a->position < b->position; });
    return liste;
}

// Builds the node of `categorie` and its descendants. `surBranche` holds the ids of the
// ancestors being built: a child already on the branch closes a cycle and is left out.
std::unique_ptr<NoeudCategorie> construireNoeudRecursifCompact(const Categorie& categorie,
                                                               const QHash<qint64, QList<const Categorie*>>& enfantsDe,
                                                               qint64 idLangue, QSet<qint64>& surBranche,
                                                               NoeudCategorie* parent)
{
    auto noeud = std::make_unique<NoeudCategorie>();
    noeud->cle = QString::number(categorie.idCategorie);
    noeud->donnees = compacte(categorie, idLangue);
    noeud->parent = parent;
    surBranche.insert(categorie.idCategorie);
    for (const Categorie* enfant : triesParPosition(enfantsDe.value(categorie.idCategorie))) {
        if (surBranche.contains(enfant->idCategorie))
            continue;
        noeud->enfants.push_back(construireNoeudRecursifCompact(*enfant, enfantsDe, idLangue, surBranche, noeud.get()));
    }
    // The id leaves the set once its subtree is done, so the set holds the current branch alone.
    // With 1 above 2 and 2 above 1, the inner 1 is skipped, yet a category reached through two
    // separate branches is built in both.
    surBranche.remove(categorie.idCategorie);
    return noeud;
}

} // namespace

std::unique_ptr<NoeudCategorie> construireArbreCompact(const QList<Categorie>& categories, qint64 idLangue)
{
    if (categories.isEmpty())
        return nullptr;
    auto racine = std::make_unique<NoeudCategorie>();
    racine->cle = cleRacineVirtuelle;
    racine->donnees = CategorieCompacte{0, QStringLiteral("Racine Virtuelle"), 0, true};

    // Both containers point into `categories`, which must stay unchanged until the tree is built.
    // The nodes hold their own values, so the tree outlives the list.
    QHash<qint64, QList<const Categorie*>> enfantsDe;
    QList<const Categorie*> premierNiveau;
    for (const Categorie& c : categories) {
        // A category whose parent is itself is not its own child.
        if (c.idParent != c.idCategorie)
            enfantsDe[c.idParent].append(&c);
        // Only depth 1 starts a branch: a deeper category whose parent is absent from the list is
        // never reached and stays out of the tree.
        if (c.niveauProfondeur == 1)
            premierNiveau.append(&c);
    }
    QSet<qint64> surBranche;
    for (const Categorie* c : triesParPosition(premierNiveau))
        racine->enfants.push_back(construireNoeudRecursifCompact(*c, enfantsDe, idLangue, surBranche, racine.get()));
    return racine;
}

NoeudCategorie* trouverNoeudParCle(NoeudCategorie* noeud, const QString& cle)
{
    if (!noeud)
        return nullptr;
    if (noeud->cle == cle)
        return noeud;
    for (const auto& enfant : noeud->enfants) {
        if (NoeudCategorie* trouve = trouverNoeudParCle(enfant.get(), cle))
            return trouve;
    }
    return nullptr;
}

QList<qint64> cheminVersCategorie(const QList<Categorie>& categories, qint64 idCategorie)
{
    QHash<qint64, qint64> parentDe;
    for (const Categorie& c : categories) {
        // The first category of the list with each id.
        if (!parentDe.contains(c.idCategorie))
            parentDe.insert(c.idCategorie, c.idParent);
    }
    QList<qint64> chemin;
    QSet<qint64> vus;
    qint64 courant = idCategorie;
    // An id met twice: the parent links loop, the path stops there.
    while (courant > 0 && !vus.contains(courant)) {
        vus.insert(courant);
        // Prepending puts the topmost ancestor first: for 5 under 2, with 2 under 0, the result is
        // 2, 5.
        chemin.prepend(courant);
        const auto parent = parentDe.constFind(courant);
        // An id absent from the list still enters the path, then ends it, since its parent is
        // unknown.
        if (parent == parentDe.cend())
            break;
        courant = *parent;
    }
    return chemin;
}

ModeleArbreCategories::ModeleArbreCategories(std::unique_ptr<NoeudCategorie> racine, QObject* parent)
    : QAbstractItemModel(parent), _racine(std::move(racine))
{
}

ModeleArbreCategories::~ModeleArbreCategories() = default;

NoeudCategorie* ModeleArbreCategories::_noeud(const QModelIndex& index) const
{
    // The invalid index stands for the virtual root, which is null when the list was empty.
    if (!index.isValid())
        return _racine.get();
    return static_cast<NoeudCategorie*>(index.internalPointer());
}

QModelIndex ModeleArbreCategories::_indexDe(NoeudCategorie* noeud) const
{
    // The root itself has no index, so the depth 1 categories appear as the view's top-level rows.
    if (!noeud || !noeud->parent)
        return {};
    const auto& freres = noeud->parent->enfants;
    for (std::size_t i = 0; i < freres.size(); ++i) {
        if (freres[i].get() == noeud)
            return createIndex(static_cast<int>(i), 0, noeud);
    }
    return {};
}

QModelIndex ModeleArbreCategories::index(int row, int column, const QModelIndex& parent) const
{
    NoeudCategorie* p = _noeud(parent);
    if (!p || column != 0 || row < 0 || row >= static_cast<int>(p->enfants.size()))
        return {};
    return createIndex(row, 0, p->enfants[static_cast<std::size_t>(row)].get());
}

QModelIndex ModeleArbreCategories::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return _indexDe(_noeud(index)->parent);
}

int ModeleArbreCategories::rowCount(const QModelIndex& parent) const
{
    // Qt's convention for tree models: children hang from column 0 alone.
    if (parent.column() > 0)
        return 0;
    NoeudCategorie* p = _noeud(parent);
    return p ? static_cast<int>(p->enfants.size()) : 0;
}

int ModeleArbreCategories::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ModeleArbreCategories::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const NoeudCategorie* n = _noeud(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return n->donnees.nom;
    case RoleIdCategorie:
        return n->donnees.idCategorie;
    case RoleNombreProduits:
        return n->donnees.nombreProduits;
    case RoleActive:
        return n->donnees.active;
    case RolePremierNiveau:
        // True when the parent is the virtual root, the one node without a parent.
        return n->parent && !n->parent->parent;
    default:
        return {};
    }
}

QModelIndex ModeleArbreCategories::indexDeCategorie(qint64 idCategorie) const
{
    // A category built on several branches gives the first one met depth first. An unknown id
    // gives a null node, hence an invalid index.
    return _indexDe(trouverNoeudParCle(_racine.get(), QString::number(idCategorie)));
}
