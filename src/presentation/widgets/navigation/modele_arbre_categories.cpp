#include "presentation/widgets/navigation/modele_arbre_categories.h"

#include "plateforme/date_heure.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// The category's texts in `idLangue`, in place (a category holds a few languages: a walk of
// them costs less than a copy); none when it has no text in that language.
const CategorieLang* traductionDe(const Categorie& c, qint64 idLangue)
{
    for (const auto& [langue, traduction] : c.traductions.entrees()) {
        if (langue == idLangue)
            return &traduction;
    }
    return nullptr;
}

// The category and its name in `idLangue`, written in place in the node.
void remplirNoeudCompact(CategorieTreeNode& d, const Categorie& c, qint64 idLangue)
{
    d.categorie = c;
    const CategorieLang* t = traductionDe(c, idLangue);
    d.nom = t ? t->nom : c.lireNom(idLangue);
}

// The category and every text of its row in `idLangue`, the translation looked up once and
// read in place (the same texts, fallbacks included, as the category's own readers give).
void remplirNoeudComplet(CategorieTreeNode& d, const Categorie& c, qint64 idLangue)
{
    d.categorie = c;
    if (const CategorieLang* t = traductionDe(c, idLangue)) {
        d.nom = t->nom;
        d.description = t->description;
        d.urlReecrite = t->urlReecrite;
        d.metaTitre = t->metaTitre;
        d.metaDescription = t->metaDescription;
        d.metaMotsCles = t->metaMotsCles;
        return;
    }
    d.nom = c.lireNom(idLangue);
    d.urlReecrite = c.lireUrlReecrite(idLangue);
}

std::unique_ptr<NoeudCategorie> nouveauNoeud(const Categorie& c, NoeudCategorie* parent)
{
    auto noeud = std::make_unique<NoeudCategorie>();
    noeud->cle = QString::number(c.idCategorie);
    noeud->parent = parent;
    return noeud;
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

using GroupeEnfants = QList<const Categorie*>;

// Takes the id as seen: false when it was already (one lookup, not two).
bool premiereVisite(QSet<qint64>& vus, qint64 id)
{
    const qsizetype avant = vus.size();
    vus.insert(id);
    return vus.size() != avant;
}

// In position order (stable: equal positions keep the list's order). A shop's list usually
// comes ordered already: then it is only checked.
void trierParPosition(GroupeEnfants& groupe)
{
    const auto avant = [](const Categorie* a, const Categorie* b) { return a->position < b->position; };
    if (!std::is_sorted(groupe.cbegin(), groupe.cend(), avant))
        std::stable_sort(groupe.begin(), groupe.end(), avant);
}

// The categories grouped by parent id, each group sorted once, and those of depth 1 in order.
// A category whose parent is itself is not its own child.
struct EnfantsParParent {
    explicit EnfantsParParent(const QList<Categorie>& categories)
    {
        for (const Categorie& c : categories) {
            if (c.idParent != c.idCategorie)
                groupes[c.idParent].append(&c);
            if (c.niveauProfondeur == 1)
                premierNiveau.append(&c);
        }
        for (GroupeEnfants& groupe : groupes)
            trierParPosition(groupe);
        trierParPosition(premierNiveau);
    }

    // The children of `id`, none when it has none (valid while the groups live).
    const GroupeEnfants* de(qint64 id) const
    {
        const auto it = groupes.constFind(id);
        return it == groupes.constEnd() ? nullptr : &*it;
    }

    QHash<qint64, GroupeEnfants> groupes;
    GroupeEnfants premierNiveau;
};

// Builds the node of `categorie` and its descendants. `surBranche` holds the ids of the
// ancestors being built: a child already on the branch closes a cycle and is left out.
std::unique_ptr<NoeudCategorie> construireNoeudRecursifCompact(const Categorie& categorie, const EnfantsParParent& enfants,
                                                               qint64 idLangue, QSet<qint64>& surBranche,
                                                               NoeudCategorie* parent)
{
    auto noeud = nouveauNoeud(categorie, parent);
    remplirNoeudCompact(noeud->donnees, categorie, idLangue);
    const GroupeEnfants* groupe = enfants.de(categorie.idCategorie);
    if (!groupe)
        return noeud;
    surBranche.insert(categorie.idCategorie);
    noeud->enfants.reserve(static_cast<std::size_t>(groupe->size()));
    for (const Categorie* enfant : *groupe) {
        if (surBranche.contains(enfant->idCategorie))
            continue;
        noeud->enfants.push_back(construireNoeudRecursifCompact(*enfant, enfants, idLangue, surBranche, noeud.get()));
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
    const EnfantsParParent enfants(categories);
    QSet<qint64> surBranche;
    for (const Categorie* c : enfants.premierNiveau)
        racine->enfants.push_back(construireNoeudRecursifCompact(*c, enfants, idLangue, surBranche, racine.get()));
    return racine;
}

namespace {

// Adds under `noeud` the subtree of each of its category's children, by parent link and by
// position, each id taken once in the whole tree (`vus`), so that damaged links cannot loop
// or repeat a node.
void construireSousArbre(NoeudCategorie* noeud, const EnfantsParParent& enfants, qint64 idLangue, QSet<qint64>& vus)
{
    // Depth first with an explicit stack: a chain of 20,000 levels does not exhaust the stack.
    struct Ouvert {
        NoeudCategorie* noeud;
        const GroupeEnfants* enfants;
        qsizetype suivant = 0;
    };
    std::vector<Ouvert> pile;
    if (const GroupeEnfants* groupe = enfants.de(noeud->donnees.categorie.idCategorie)) {
        noeud->enfants.reserve(static_cast<std::size_t>(groupe->size()));
        pile.push_back({noeud, groupe});
    }
    while (!pile.empty()) {
        Ouvert& haut = pile.back();
        if (haut.suivant >= haut.enfants->size()) {
            pile.pop_back();
            continue;
        }
        const Categorie* enfant = haut.enfants->at(haut.suivant++);
        if (!premiereVisite(vus, enfant->idCategorie))
            continue;
        NoeudCategorie* parent = haut.noeud;
        parent->enfants.push_back(nouveauNoeud(*enfant, parent));
        NoeudCategorie* fils = parent->enfants.back().get();
        remplirNoeudComplet(fils->donnees, *enfant, idLangue);
        // `haut` is not used past here: the push may move the stack.
        if (const GroupeEnfants* groupe = enfants.de(enfant->idCategorie)) {
            fils->enfants.reserve(static_cast<std::size_t>(groupe->size()));
            pile.push_back({fils, groupe});
        }
    }
}

} // namespace

std::unique_ptr<NoeudCategorie> construireArbreCategories(const QList<Categorie>& categories, qint64 idLangue)
{
    const EnfantsParParent enfants(categories);
    if (enfants.premierNiveau.isEmpty())
        return nullptr;
    auto racine = racineVirtuelle();
    QSet<qint64> vus;
    vus.reserve(categories.size());
    for (const Categorie* c : enfants.premierNiveau)
        vus.insert(c->idCategorie);
    racine->enfants.reserve(static_cast<std::size_t>(enfants.premierNiveau.size()));
    for (const Categorie* c : enfants.premierNiveau) {
        racine->enfants.push_back(nouveauNoeud(*c, racine.get()));
        NoeudCategorie* noeud = racine->enfants.back().get();
        remplirNoeudComplet(noeud->donnees, *c, idLangue);
        // Right under the first level, only categories of depth 2.
        const GroupeEnfants* groupe = enfants.de(c->idCategorie);
        if (!groupe)
            continue;
        for (const Categorie* enfant : *groupe) {
            if (enfant->niveauProfondeur != 2 || !premiereVisite(vus, enfant->idCategorie))
                continue;
            noeud->enfants.push_back(nouveauNoeud(*enfant, noeud));
            NoeudCategorie* fils = noeud->enfants.back().get();
            remplirNoeudComplet(fils->donnees, *enfant, idLangue);
            construireSousArbre(fils, enfants, idLangue, vus);
        }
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
        for (std::size_t i = 0; i < noeud->enfants.size(); ++i) {
            noeud->enfants[i]->ligne = static_cast<int>(i);
            pile.push_back(noeud->enfants[i].get());
        }
    }
}

void ModeleArbreCategories::_indexerIds() const
{
    _idsIndexes = true;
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
        for (auto it = noeud->enfants.rbegin(); it != noeud->enfants.rend(); ++it)
            pile.push_back(it->get());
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
    if (!_idsIndexes)
        _indexerIds();
    return _indexDe(_parId.value(idCategorie));
}
