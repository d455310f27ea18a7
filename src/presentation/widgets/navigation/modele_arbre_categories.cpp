#include "presentation/widgets/navigation/modele_arbre_categories.h"

#include "plateforme/date_heure.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

CategorieTreeNode noeudCompact(const Categorie& c, qint64 idLangue)
{
    return CategorieTreeNode{.categorie = c, .nom = c.lireNom(idLangue)};
}

CategorieTreeNode noeudComplet(const Categorie& c, qint64 idLangue)
{
    return CategorieTreeNode{.categorie = c,
                             .nom = c.lireNom(idLangue),
                             .description = c.lireDescription(idLangue),
                             .urlReecrite = c.lireUrlReecrite(idLangue),
                             .metaTitre = c.lireMetaTitre(idLangue),
                             .metaDescription = c.lireMetaDescription(idLangue),
                             .metaMotsCles = c.lireMetaMotsCles(idLangue)};
}

// The virtual root: a category made for the purpose, never drawn.
std::unique_ptr<NoeudCategorie> racineVirtuelle()
{
    Categorie c;
    c.nright = 999;
    c.active = true;
    c.idBoutiqueDefaut = 1;
    c.dateAjout = DateHeure::maintenant();
    c.dateMiseAJour = c.dateAjout;
    auto racine = std::make_unique<NoeudCategorie>();
    racine->cle = cleRacineVirtuelle;
    racine->donnees = CategorieTreeNode{.categorie = c, .nom = QStringLiteral("Racine Virtuelle")};
    return racine;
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
    noeud->donnees = noeudCompact(categorie, idLangue);
    noeud->parent = parent;
    surBranche.insert(categorie.idCategorie);
    for (const Categorie* enfant : triesParPosition(enfantsDe.value(categorie.idCategorie))) {
        if (surBranche.contains(enfant->idCategorie))
            continue;
        noeud->enfants.push_back(construireNoeudRecursifCompact(*enfant, enfantsDe, idLangue, surBranche, noeud.get()));
    }
    surBranche.remove(categorie.idCategorie);
    return noeud;
}

} // namespace

std::unique_ptr<NoeudCategorie> construireArbreCompact(const QList<Categorie>& categories, qint64 idLangue)
{
    if (categories.isEmpty())
        return nullptr;
    auto racine = racineVirtuelle();

    QHash<qint64, QList<const Categorie*>> enfantsDe;
    QList<const Categorie*> premierNiveau;
    for (const Categorie& c : categories) {
        // A category whose parent is itself is not its own child.
        if (c.idParent != c.idCategorie)
            enfantsDe[c.idParent].append(&c);
        if (c.niveauProfondeur == 1)
            premierNiveau.append(&c);
    }
    QSet<qint64> surBranche;
    for (const Categorie* c : triesParPosition(premierNiveau))
        racine->enfants.push_back(construireNoeudRecursifCompact(*c, enfantsDe, idLangue, surBranche, racine.get()));
    return racine;
}

namespace {

// The node of `categorie` and its subtree: its children by parent link, by position, each id
// taken once in the whole tree (`vus`), so that damaged links cannot loop or repeat a node.
std::unique_ptr<NoeudCategorie> construireNoeudRecursif(const Categorie& categorie,
                                                        const QHash<qint64, QList<const Categorie*>>& enfantsDe,
                                                        qint64 idLangue, QSet<qint64>& vus, NoeudCategorie* parent)
{
    auto noeud = std::make_unique<NoeudCategorie>();
    noeud->cle = QString::number(categorie.idCategorie);
    noeud->donnees = noeudComplet(categorie, idLangue);
    noeud->parent = parent;
    // Depth first with an explicit stack: a chain of 20,000 levels does not exhaust the stack.
    struct Ouvert {
        NoeudCategorie* noeud;
        QList<const Categorie*> enfants;
        qsizetype suivant = 0;
    };
    std::vector<Ouvert> pile;
    pile.push_back({noeud.get(), triesParPosition(enfantsDe.value(categorie.idCategorie))});
    while (!pile.empty()) {
        Ouvert& haut = pile.back();
        if (haut.suivant >= haut.enfants.size()) {
            pile.pop_back();
            continue;
        }
        const Categorie* enfant = haut.enfants.at(haut.suivant++);
        if (vus.contains(enfant->idCategorie))
            continue;
        vus.insert(enfant->idCategorie);
        auto fils = std::make_unique<NoeudCategorie>();
        fils->cle = QString::number(enfant->idCategorie);
        fils->donnees = noeudComplet(*enfant, idLangue);
        fils->parent = haut.noeud;
        NoeudCategorie* brut = fils.get();
        haut.noeud->enfants.push_back(std::move(fils));
        pile.push_back({brut, triesParPosition(enfantsDe.value(enfant->idCategorie))});
    }
    return noeud;
}

} // namespace

std::unique_ptr<NoeudCategorie> construireArbreCategories(const QList<Categorie>& categories, qint64 idLangue)
{
    QHash<qint64, QList<const Categorie*>> enfantsDe;
    QList<const Categorie*> premierNiveau;
    for (const Categorie& c : categories) {
        if (c.idParent != c.idCategorie)
            enfantsDe[c.idParent].append(&c);
        if (c.niveauProfondeur == 1)
            premierNiveau.append(&c);
    }
    if (premierNiveau.isEmpty())
        return nullptr;
    auto racine = racineVirtuelle();
    QSet<qint64> vus;
    vus.reserve(categories.size());
    premierNiveau = triesParPosition(premierNiveau);
    for (const Categorie* c : std::as_const(premierNiveau))
        vus.insert(c->idCategorie);
    for (const Categorie* c : std::as_const(premierNiveau)) {
        auto noeud = std::make_unique<NoeudCategorie>();
        noeud->cle = QString::number(c->idCategorie);
        noeud->donnees = noeudComplet(*c, idLangue);
        noeud->parent = racine.get();
        // Right under the first level, only categories of depth 2.
        for (const Categorie* enfant : triesParPosition(enfantsDe.value(c->idCategorie))) {
            if (enfant->niveauProfondeur != 2 || vus.contains(enfant->idCategorie))
                continue;
            vus.insert(enfant->idCategorie);
            noeud->enfants.push_back(construireNoeudRecursif(*enfant, enfantsDe, idLangue, vus, noeud.get()));
        }
        racine->enfants.push_back(std::move(noeud));
    }
    return racine;
}

NoeudCategorie* trouverNoeudParCle(NoeudCategorie* noeud, const QString& cle)
{
    std::vector<NoeudCategorie*> pile;
    if (noeud)
        pile.push_back(noeud);
    while (!pile.empty()) {
        NoeudCategorie* courant = pile.back();
        pile.pop_back();
        if (courant->cle == cle)
            return courant;
        for (auto it = courant->enfants.rbegin(); it != courant->enfants.rend(); ++it)
            pile.push_back(it->get());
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
        chemin.prepend(courant);
        const auto parent = parentDe.constFind(courant);
        if (parent == parentDe.cend())
            break;
        courant = *parent;
    }
    return chemin;
}

ModeleArbreCategories::ModeleArbreCategories(std::unique_ptr<NoeudCategorie> racine, QObject* parent)
    : QAbstractItemModel(parent), _racine(std::move(racine))
{
    if (!_racine)
        return;
    std::vector<NoeudCategorie*> pile{_racine.get()};
    while (!pile.empty()) {
        NoeudCategorie* noeud = pile.back();
        pile.pop_back();
        if (noeud != _racine.get() && !_parId.contains(noeud->donnees.categorie.idCategorie))
            _parId.insert(noeud->donnees.categorie.idCategorie, noeud);
        // Children pushed last first: the walk meets the nodes in reading order, and an id
        // shown twice (the products tree allows it) points to its first node.
        for (std::size_t i = noeud->enfants.size(); i-- > 0;) {
            noeud->enfants[i]->ligne = static_cast<int>(i);
            pile.push_back(noeud->enfants[i].get());
        }
    }
}

ModeleArbreCategories::~ModeleArbreCategories() = default;

NoeudCategorie* ModeleArbreCategories::_noeud(const QModelIndex& index) const
{
    if (!index.isValid())
        return _racine.get();
    return static_cast<NoeudCategorie*>(index.internalPointer());
}

QModelIndex ModeleArbreCategories::_indexDe(NoeudCategorie* noeud) const
{
    if (!noeud || !noeud->parent)
        return {};
    return createIndex(noeud->ligne, 0, noeud);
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
    const CategorieTreeNode& d = n->donnees;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return d.nom;
    case RoleIdCategorie:
        return d.categorie.idCategorie;
    case RoleNombreProduits:
        return d.categorie.nombreProduits;
    case RoleActive:
        return d.categorie.active;
    case RolePremierNiveau:
        return n->parent && !n->parent->parent;
    case RoleProfondeur:
        return d.categorie.niveauProfondeur;
    case RoleDescription:
        return d.description;
    case RoleUrlReecrite:
        return d.urlReecrite;
    case RoleMetaTitre:
        return d.metaTitre;
    case RoleMetaDescription:
        return d.metaDescription;
    case RoleMetaMotsCles:
        return d.metaMotsCles;
    default:
        return {};
    }
}

Qt::ItemFlags ModeleArbreCategories::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

const CategorieTreeNode& ModeleArbreCategories::donneesDe(const QModelIndex& index) const
{
    return _noeud(index)->donnees;
}

bool ModeleArbreCategories::actualiserDonnees(const NoeudCategorie& nouvelle)
{
    // The shapes first, so that a mismatch changes nothing.
    std::vector<std::pair<const NoeudCategorie*, const NoeudCategorie*>> paires{{_racine.get(), &nouvelle}};
    for (std::size_t i = 0; i < paires.size(); ++i) {
        const auto [ancien, neuf] = paires[i];
        if (!ancien || ancien->cle != neuf->cle || ancien->enfants.size() != neuf->enfants.size())
            return false;
        for (std::size_t j = 0; j < neuf->enfants.size(); ++j)
            paires.emplace_back(ancien->enfants[j].get(), neuf->enfants[j].get());
    }
    for (const auto& [ancien, neuf] : paires)
        const_cast<NoeudCategorie*>(ancien)->donnees = neuf->donnees;
    // One announcement per group of siblings.
    for (const auto& [ancien, neuf] : paires) {
        if (ancien->enfants.empty())
            continue;
        auto* noeud = const_cast<NoeudCategorie*>(ancien);
        const QModelIndex parent = _indexDe(noeud);
        Q_EMIT dataChanged(index(0, 0, parent), index(static_cast<int>(noeud->enfants.size()) - 1, 0, parent));
    }
    return true;
}

QModelIndex ModeleArbreCategories::indexDeCategorie(qint64 idCategorie) const
{
    return _indexDe(_parId.value(idCategorie));
}
