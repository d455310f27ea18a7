#include "presentation/widgets/navigation/modele_arbre_categories.h"

#include "plateforme/date_heure.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <utility>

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

const QString texteAbsentNoeud;

// How many categories ahead the list's walk asks for their texts.
constexpr std::size_t avanceLectureCategories = 8;

// The list read once, in its order: the walks that build a tree then read only these arrays,
// not the categories (far apart in memory). Each distinct id gets a number; the children of
// each number (by parent link; a category whose parent is itself is not its own child) stand
// side by side, in position order.
struct ListeCategoriesIndexee {
    ListeCategoriesIndexee(const QList<Categorie>& categories, qint64 idLangue)
    {
        const auto nombre = static_cast<std::size_t>(categories.size());
        fiches.reserve(nombre);
        numeroDe.reserve(nombre);
        std::vector<int> numeroParent;
        numeroParent.reserve(nombre);
        std::vector<qint64> rangs;
        rangs.reserve(nombre);
        // Numbers stored plus one: a new entry reads 0 (one lookup, not two).
        QHash<qint64, int> numeros;
        numeros.reserve(categories.size() * 2);
        const auto numeroDId = [this, &numeros](qint64 id) {
            int& numero = numeros[id];
            if (numero == 0)
                numero = ++nombreIds;
            return numero - 1;
        };
        const Categorie* debutListe = categories.constData();
        for (std::size_t position = 0; position < nombre; ++position) {
            // Each category's texts lie in a block of their own, away from the list: asked for
            // a few categories ahead, they are there when their turn comes.
            if (position + avanceLectureCategories < nombre)
                __builtin_prefetch(debutListe[position + avanceLectureCategories].traductions.entrees().constData());
            const Categorie& c = debutListe[position];
            if (c.niveauProfondeur == 1)
                premierNiveau.push_back(static_cast<int>(position));
            fiches.emplace_back(&c, traductionDe(c, idLangue), idLangue);
            numeroDe.push_back(numeroDId(c.idCategorie));
            numeroParent.push_back(c.idParent == c.idCategorie ? -1 : numeroDId(c.idParent));
            rangs.push_back(c.position);
        }
        debutGroupe.assign(static_cast<std::size_t>(nombreIds) + 1, 0);
        for (const int parent : numeroParent) {
            if (parent >= 0)
                ++debutGroupe[static_cast<std::size_t>(parent) + 1];
        }
        for (std::size_t i = 1; i < debutGroupe.size(); ++i)
            debutGroupe[i] += debutGroupe[i - 1];
        enfants.resize(static_cast<std::size_t>(debutGroupe.back()));
        std::vector<int> remplis(debutGroupe.begin(), debutGroupe.end() - 1);
        for (std::size_t position = 0; position < nombre; ++position) {
            if (const int parent = numeroParent[position]; parent >= 0)
                enfants[static_cast<std::size_t>(remplis[static_cast<std::size_t>(parent)]++)] = static_cast<int>(position);
        }
        // Stable: equal positions keep the list's order. A shop's list usually comes ordered
        // already: then each group is only checked.
        const auto avant = [&rangs](int a, int b) {
            return rangs[static_cast<std::size_t>(a)] < rangs[static_cast<std::size_t>(b)];
        };
        const auto trier = [&avant](auto debut, auto fin) {
            if (!std::is_sorted(debut, fin, avant))
                std::stable_sort(debut, fin, avant);
        };
        for (int n = 0; n < nombreIds; ++n)
            trier(enfants.begin() + debutGroupe[static_cast<std::size_t>(n)],
                  enfants.begin() + debutGroupe[static_cast<std::size_t>(n) + 1]);
        trier(premierNiveau.begin(), premierNiveau.end());
    }

    // The list positions of the children of the category at `position`.
    std::span<const int> enfantsDe(int position) const
    {
        const auto numero = static_cast<std::size_t>(numeroDe[static_cast<std::size_t>(position)]);
        return std::span<const int>(enfants).subspan(static_cast<std::size_t>(debutGroupe[numero]),
                                                     static_cast<std::size_t>(debutGroupe[numero + 1] - debutGroupe[numero]));
    }

    // Per list position.
    std::vector<CategorieTreeNode> fiches;
    std::vector<int> numeroDe;
    // The positions of depth 1, in position order.
    std::vector<int> premierNiveau;
    int nombreIds = 0;
    std::vector<int> debutGroupe; // per number, then the end
    std::vector<int> enfants;
};

// The nodes of a tree in the order its walk meets them, the virtual root first, and the place
// of each one's parent.
struct PlacementNoeudsCategories {
    explicit PlacementNoeudsCategories(std::size_t prevus)
    {
        noeuds.reserve(prevus + 1);
        parents.reserve(prevus + 1);
        noeuds.emplace_back();
        parents.push_back(-1);
    }

    // The place of the new node.
    int placer(const CategorieTreeNode& donnees, int parent)
    {
        noeuds.push_back({.donnees = donnees});
        parents.push_back(parent);
        return static_cast<int>(noeuds.size()) - 1;
    }

    std::vector<NoeudCategorie> noeuds;
    std::vector<int> parents;
};

// Places the category at `position` and its descendants under `parent`. `surBranche` marks the
// ids of the ancestors being placed: a child already on the branch closes a cycle and is left out.
void placerRecursifCompact(int position, int parent, const ListeCategoriesIndexee& liste, std::vector<char>& surBranche,
                           PlacementNoeudsCategories& placement)
{
    const int place = placement.placer(liste.fiches[static_cast<std::size_t>(position)], parent);
    const std::span<const int> groupe = liste.enfantsDe(position);
    if (groupe.empty())
        return;
    char& marque = surBranche[static_cast<std::size_t>(liste.numeroDe[static_cast<std::size_t>(position)])];
    marque = 1;
    for (const int enfant : groupe) {
        if (!surBranche[static_cast<std::size_t>(liste.numeroDe[static_cast<std::size_t>(enfant)])])
            placerRecursifCompact(enfant, place, liste, surBranche, placement);
    }
    marque = 0;
}

} // namespace

CategorieTreeNode::CategorieTreeNode(const Categorie* categorie, const CategorieLang* traduction, qint64 idLangue)
    : _categorie(categorie), _traduction(traduction), _idLangue(idLangue), _idCategorie(categorie->idCategorie),
      _nombreProduits(categorie->nombreProduits), _niveauProfondeur(categorie->niveauProfondeur), _active(categorie->active)
{
}

QString CategorieTreeNode::nom() const
{
    return _traduction ? _traduction->nom : _categorie->lireNom(_idLangue);
}

QString CategorieTreeNode::urlReecrite() const
{
    return _traduction ? _traduction->urlReecrite : _categorie->lireUrlReecrite(_idLangue);
}

const QString& CategorieTreeNode::description() const
{
    return _traduction ? _traduction->description : texteAbsentNoeud;
}

const QString& CategorieTreeNode::metaTitre() const
{
    return _traduction ? _traduction->metaTitre : texteAbsentNoeud;
}

const QString& CategorieTreeNode::metaDescription() const
{
    return _traduction ? _traduction->metaDescription : texteAbsentNoeud;
}

const QString& CategorieTreeNode::metaMotsCles() const
{
    return _traduction ? _traduction->metaMotsCles : texteAbsentNoeud;
}

void CategorieTreeNode::annoncerLecture() const
{
    if (!_traduction)
        return;
    const CategorieLang& t = *_traduction;
    for (const QString* texte : {&t.nom, &t.description, &t.urlReecrite, &t.metaTitre, &t.metaDescription, &t.metaMotsCles})
        __builtin_prefetch(texte->constData());
}

void CategorieTreeNode::annoncerTraduction() const
{
    if (!_traduction)
        return;
    const auto* debut = reinterpret_cast<const char*>(_traduction);
    for (std::size_t octet = 0; octet < sizeof(CategorieLang); octet += 64)
        __builtin_prefetch(debut + octet);
}

QString NoeudCategorie::cle() const
{
    return parent ? QString::number(donnees.idCategorie()) : cleRacineVirtuelle;
}

ArbreCategories::ArbreCategories(QList<Categorie> categories, qint64 idLangue, std::vector<NoeudCategorie> noeuds,
                                 const std::vector<int>& parents)
    : _categories(std::move(categories)), _noeuds(std::move(noeuds))
{
    // The virtual root: a category made for the purpose, never drawn.
    _categorieRacine.nright = 999;
    _categorieRacine.active = true;
    _categorieRacine.idBoutiqueDefaut = 1;
    _categorieRacine.dateAjout = DateHeure::maintenant();
    _categorieRacine.dateMiseAJour = _categorieRacine.dateAjout;
    _texteRacine.nom = QStringLiteral("Racine Virtuelle");
    _noeuds.front().donnees = CategorieTreeNode(&_categorieRacine, &_texteRacine, idLangue);

    // Each parent's block of children in `_enfants`: counted, then filled in walk order.
    const std::size_t nombre = _noeuds.size();
    std::vector<int> debut(nombre + 1, 0);
    for (std::size_t n = 1; n < nombre; ++n)
        ++debut[static_cast<std::size_t>(parents[n]) + 1];
    for (std::size_t n = 1; n <= nombre; ++n)
        debut[n] += debut[n - 1];
    _enfants.resize(nombre - 1);
    std::vector<int> remplis(nombre, 0);
    NoeudCategorie* base = _noeuds.data();
    for (std::size_t n = 1; n < nombre; ++n) {
        const auto p = static_cast<std::size_t>(parents[n]);
        NoeudCategorie& noeud = base[n];
        noeud.parent = base + p;
        noeud.ligne = remplis[p]++;
        _enfants[static_cast<std::size_t>(debut[p] + noeud.ligne)] = &noeud;
    }
    for (std::size_t n = 0; n < nombre; ++n)
        base[n].enfants = std::span<NoeudCategorie* const>(_enfants.data() + debut[n], static_cast<std::size_t>(remplis[n]));
}

bool ArbreCategories::reprendreDonnees(ArbreCategories& nouvelle)
{
    // The same categories in the same walk order, each under the same parent: the same tree.
    if (_noeuds.size() != nouvelle._noeuds.size())
        return false;
    const NoeudCategorie* base = _noeuds.data();
    const NoeudCategorie* baseNouvelle = nouvelle._noeuds.data();
    for (std::size_t i = 1; i < _noeuds.size(); ++i) {
        const NoeudCategorie& a = _noeuds[i];
        const NoeudCategorie& b = nouvelle._noeuds[i];
        if (a.donnees.idCategorie() != b.donnees.idCategorie() || a.parent - base != b.parent - baseNouvelle)
            return false;
    }
    // The root keeps its own payload: the new one's lives in the other tree.
    for (std::size_t i = 1; i < _noeuds.size(); ++i)
        _noeuds[i].donnees = nouvelle._noeuds[i].donnees;
    _categories = std::move(nouvelle._categories);
    return true;
}

std::unique_ptr<ArbreCategories> construireArbreCompact(const QList<Categorie>& categories, qint64 idLangue)
{
    if (categories.isEmpty())
        return nullptr;
    // Shared, not copied: the payloads point into this copy, which the tree keeps.
    QList<Categorie> copie = categories;
    const ListeCategoriesIndexee liste(std::as_const(copie), idLangue);
    PlacementNoeudsCategories placement(liste.fiches.size());
    std::vector<char> surBranche(static_cast<std::size_t>(liste.nombreIds), 0);
    for (const int position : liste.premierNiveau)
        placerRecursifCompact(position, 0, liste, surBranche, placement);
    return std::make_unique<ArbreCategories>(std::move(copie), idLangue, std::move(placement.noeuds), placement.parents);
}

namespace {

// Places the descendants of the category at `position` (placed at `place`), by parent link and
// by position, each id taken once in the whole tree (`vus`), so that damaged links cannot loop
// or repeat a node.
void placerSousArbre(int position, int place, const ListeCategoriesIndexee& liste, std::vector<char>& vus, PlacementNoeudsCategories& placement)
{
    // Depth first with an explicit stack: a chain of 20,000 levels does not exhaust the stack.
    struct Ouvert {
        int place;
        std::span<const int> enfants;
    };
    std::vector<Ouvert> pile;
    if (const std::span<const int> groupe = liste.enfantsDe(position); !groupe.empty())
        pile.push_back({place, groupe});
    while (!pile.empty()) {
        Ouvert& haut = pile.back();
        if (haut.enfants.empty()) {
            pile.pop_back();
            continue;
        }
        const int enfant = haut.enfants.front();
        haut.enfants = haut.enfants.subspan(1);
        char& vu = vus[static_cast<std::size_t>(liste.numeroDe[static_cast<std::size_t>(enfant)])];
        if (vu)
            continue;
        vu = 1;
        const int fils = placement.placer(liste.fiches[static_cast<std::size_t>(enfant)], haut.place);
        // `haut` is not used past here: the push may move the stack.
        if (const std::span<const int> groupe = liste.enfantsDe(enfant); !groupe.empty())
            pile.push_back({fils, groupe});
    }
}

} // namespace

std::unique_ptr<ArbreCategories> construireArbreCategories(const QList<Categorie>& categories, qint64 idLangue)
{
    // Shared, not copied: the payloads point into this copy, which the tree keeps.
    QList<Categorie> copie = categories;
    const ListeCategoriesIndexee liste(std::as_const(copie), idLangue);
    if (liste.premierNiveau.empty())
        return nullptr;
    std::vector<char> vus(static_cast<std::size_t>(liste.nombreIds), 0);
    for (const int position : liste.premierNiveau)
        vus[static_cast<std::size_t>(liste.numeroDe[static_cast<std::size_t>(position)])] = 1;
    PlacementNoeudsCategories placement(liste.fiches.size());
    for (const int position : liste.premierNiveau) {
        const int place = placement.placer(liste.fiches[static_cast<std::size_t>(position)], 0);
        // Right under the first level, only categories of depth 2.
        for (const int enfant : liste.enfantsDe(position)) {
            const CategorieTreeNode& fiche = liste.fiches[static_cast<std::size_t>(enfant)];
            char& vu = vus[static_cast<std::size_t>(liste.numeroDe[static_cast<std::size_t>(enfant)])];
            if (fiche.niveauProfondeur() != 2 || vu)
                continue;
            vu = 1;
            placerSousArbre(enfant, placement.placer(fiche, place), liste, vus, placement);
        }
    }
    return std::make_unique<ArbreCategories>(std::move(copie), idLangue, std::move(placement.noeuds), placement.parents);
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

ModeleArbreCategories::ModeleArbreCategories(std::unique_ptr<ArbreCategories> arbre, QObject* parent)
    : QAbstractItemModel(parent), _arbre(std::move(arbre))
{
}

void ModeleArbreCategories::_indexerIds() const
{
    _idsIndexes = true;
    if (!_arbre)
        return;
    // The nodes lie in reading order, the virtual root first: an id shown twice (the products
    // tree allows it) points to its first node.
    for (NoeudCategorie& noeud : _arbre->noeuds().subspan(1)) {
        if (!_parId.contains(noeud.donnees.idCategorie()))
            _parId.insert(noeud.donnees.idCategorie(), &noeud);
    }
}

ModeleArbreCategories::~ModeleArbreCategories() = default;

NoeudCategorie* ModeleArbreCategories::_noeud(const QModelIndex& index) const
{
    if (!index.isValid())
        return _arbre ? &_arbre->racine() : nullptr;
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
    NoeudCategorie* noeud = p->enfants[static_cast<std::size_t>(row)];
    // A row's index comes before its data, and the next row's soon after.
    noeud->donnees.annoncerLecture();
    if (static_cast<std::size_t>(row) + 1 < p->enfants.size())
        p->enfants[static_cast<std::size_t>(row) + 1]->donnees.annoncerTraduction();
    return createIndex(row, 0, noeud);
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
        return d.nom();
    case RoleIdCategorie:
        return d.idCategorie();
    case RoleNombreProduits:
        return d.nombreProduits();
    case RoleActive:
        return d.active();
    case RolePremierNiveau:
        return n->parent && !n->parent->parent;
    case RoleProfondeur:
        return d.niveauProfondeur();
    case RoleDescription:
        return d.description();
    case RoleUrlReecrite:
        return d.urlReecrite();
    case RoleMetaTitre:
        return d.metaTitre();
    case RoleMetaDescription:
        return d.metaDescription();
    case RoleMetaMotsCles:
        return d.metaMotsCles();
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

bool ModeleArbreCategories::actualiserDonnees(ArbreCategories& nouvelle)
{
    if (!_arbre || !_arbre->reprendreDonnees(nouvelle))
        return false;
    // One announcement per group of siblings.
    for (NoeudCategorie& noeud : _arbre->noeuds()) {
        if (noeud.enfants.empty())
            continue;
        const QModelIndex parent = _indexDe(&noeud);
        Q_EMIT dataChanged(index(0, 0, parent), index(static_cast<int>(noeud.enfants.size()) - 1, 0, parent));
    }
    return true;
}

QModelIndex ModeleArbreCategories::indexDeCategorie(qint64 idCategorie) const
{
    if (!_idsIndexes)
        _indexerIds();
    return _indexDe(_parId.value(idCategorie));
}
