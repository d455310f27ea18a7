/*
 * Turns a flat list of categories into a tree of numbered nodes and serves it to Qt views.
 * construire() makes the tree as a plain value, remplacer() installs it under a model reset, and
 * definirChoix() stores the choice and announces the rows it affects. Each index carries its
 * node's number as internal id, which data(), parent() and rowCount() use to reach the node
 * directly, so an index is good only until the next remplacer(). The choice is held by category
 * id, apart from the tree, and so outlives a replacement.
 */
#include "presentation/widgets/selecteurs/modele_selection_categories.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QBrush>
#include <QSet>
#include <algorithm>

namespace {

const QColor bleuChoix(0x32, 0x82, 0xDC);
// The blue of the choice at an opacity of 26 out of 255, about a tenth, so the text stays readable
// over it.
const QColor teinteChoix(0x32, 0x82, 0xDC, 26);
const QColor grisEnfants(0x75, 0x75, 0x75);
const QColor grisDefautVide(0xBD, 0xBD, 0xBD);

} // namespace

// The icons are made once here because data() is asked for them at each drawing of a cell.
ModeleSelectionCategories::ModeleSelectionCategories(QObject* parent)
    : QAbstractItemModel(parent),
      _accueil(Pictogrammes::icone(Pictogramme::accueil, grisEnfants)),
      _defautChoisi(Pictogrammes::icone(Pictogramme::radioCoche, bleuChoix)),
      _defautCoche(Pictogrammes::icone(Pictogramme::radioVide, grisEnfants)),
      _defautVide(Pictogrammes::icone(Pictogramme::radioVide, grisDefautVide))
{
    _policeChoisie.setWeight(QFont::DemiBold);
}

ArbreSelectionCategories ArbreSelectionCategories::construire(const QList<Categorie>& categories,
                                                               const QList<qint64>& exclus, qint64 idLangue)
{
    // One pass to group the children by parent, one sort per parent: at 20,000 categories a scan
    // of the whole list for each node took seconds.
    const QSet<qint64> caches(exclus.cbegin(), exclus.cend());
    // These lists point into `categories`, which must stay unchanged until the nodes are made.
    QList<const Categorie*> racines;
    QHash<qint64, QList<const Categorie*>> enfants;
    for (const Categorie& c : categories) {
        // Dropping the category is enough to drop its subtree: its children are still grouped
        // under its id, but the walk never arrives there. A descendant that is itself at depth 1
        // still shows as a top row.
        if (caches.contains(c.idCategorie))
            continue;
        // The depth alone makes a top row. A deeper category whose chain of parents does not lead
        // up to one is never reached, and stays out of the tree.
        if (c.niveauProfondeur == 1)
            racines.append(&c);
        if (c.idParent != c.idCategorie)
            enfants[c.idParent].append(&c);
    }
    // Equal positions keep the order of the input list, since the sorts are stable.
    const auto parPosition = [](const Categorie* a, const Categorie* b) { return a->position < b->position; };
    std::stable_sort(racines.begin(), racines.end(), parPosition);
    for (QList<const Categorie*>& freres : enfants)
        std::stable_sort(freres.begin(), freres.end(), parPosition);

    ArbreSelectionCategories arbre;
    arbre.noeuds.reserve(categories.size());
    // Depth first, each top row's subtree before the next, by a stack of its own: a long chain of
    // parents cannot exhaust the call stack.
    struct APlacer {
        const Categorie* categorie;
        int parent;
    };
    QList<APlacer> pile;
    // Pushed last to first, because the stack gives back its end. With top rows A and B, and C and
    // D under A, the stack goes from [B, A] to [B, D, C], so the nodes come out as A, C, D, B.
    for (auto r = racines.crbegin(); r != racines.crend(); ++r)
        pile.append({*r, -1});
    while (!pile.isEmpty()) {
        const APlacer suivant = pile.takeLast();
        const qint64 id = suivant.categorie->idCategorie;
        // An id already placed is skipped with its children. This ends a loop of parent links and
        // drops duplicates: the first place reached wins.
        if (arbre.noeudDe.contains(id))
            continue;
        const int noeud = static_cast<int>(arbre.noeuds.size());
        // This reference may point inside arbre.noeuds, so it is used up before the append to that
        // list, which could move the nodes.
        QList<int>& freres = suivant.parent < 0 ? arbre.racines : arbre.noeuds[suivant.parent].enfants;
        // The row is the number of siblings already placed, so skipped entries leave no gap.
        const int ligne = static_cast<int>(freres.size());
        freres.append(noeud);
        arbre.noeuds.append(Noeud{.id = id, .parent = suivant.parent, .ligne = ligne, .nom = suivant.categorie->lireNom(idLangue)});
        arbre.noeudDe.insert(id, noeud);
        const QList<const Categorie*> sous = enfants.value(id);
        for (auto e = sous.crbegin(); e != sous.crend(); ++e)
            pile.append({*e, noeud});
    }
    return arbre;
}

void ModeleSelectionCategories::remplacer(ArbreSelectionCategories arbre)
{
    // The reset makes the views drop their indexes, whose node numbers would mean other categories
    // in the new tree.
    beginResetModel();
    _arbre = std::move(arbre);
    endResetModel();
}

void ModeleSelectionCategories::definirChoix(ChoixCategories choix)
{
    // The rows whose look changes: the chosen or default one before and after, the ticked or
    // unticked ones.
    QSet<qint64> changees;
    for (const std::optional<qint64>& id : {_choix.choisie, choix.choisie, _choix.defaut, choix.defaut}) {
        if (id)
            changees.insert(*id);
    }
    // Going from {5, 7} to {7, 9} marks 5 and 9 as changed and leaves 7 alone.
    const QSet<qint64> avant(_choix.cochees.cbegin(), _choix.cochees.cend());
    const QSet<qint64> apres(choix.cochees.cbegin(), choix.cochees.cend());
    changees.unite(QSet<qint64>(avant).subtract(apres));
    changees.unite(QSet<qint64>(apres).subtract(avant));
    // Stored before the signals go out, since a view may answer dataChanged by calling data() at
    // once. The old choice is no longer needed by then.
    _choix = std::move(choix);
    for (const qint64 id : std::as_const(changees)) {
        // A chosen id may be missing from the tree, for instance when excluded; it has no row to
        // refresh.
        const auto noeud = _arbre.noeudDe.constFind(id);
        if (noeud != _arbre.noeudDe.constEnd())
            Q_EMIT dataChanged(_index(*noeud, colonneNom), _index(*noeud, colonneEnfants));
    }
}

void ModeleSelectionCategories::definirPolice(const QFont& police)
{
    _policeChoisie = police;
    _policeChoisie.setWeight(QFont::DemiBold);
}

std::optional<qint64> ModeleSelectionCategories::premiereRacine() const
{
    return _arbre.racines.isEmpty() ? std::nullopt : std::optional<qint64>(_arbre.noeuds.at(_arbre.racines.first()).id);
}

QModelIndex ModeleSelectionCategories::indexDe(qint64 id, int colonne) const
{
    const auto noeud = _arbre.noeudDe.constFind(id);
    return noeud == _arbre.noeudDe.constEnd() ? QModelIndex() : _index(*noeud, colonne);
}

QModelIndexList ModeleSelectionCategories::parents() const
{
    QModelIndexList liste;
    // Nodes are numbered depth first, so a parent comes before the parents beneath it.
    for (int n = 0; n < _arbre.noeuds.size(); ++n) {
        if (!_arbre.noeuds.at(n).enfants.isEmpty())
            liste.append(_index(n, colonneNom));
    }
    return liste;
}

QModelIndex ModeleSelectionCategories::_index(int noeud, int colonne) const
{
    // The row was recorded at construction, which spares a search among the siblings.
    return createIndex(_arbre.noeuds.at(noeud).ligne, colonne, static_cast<quintptr>(noeud));
}

QModelIndex ModeleSelectionCategories::index(int ligne, int colonne, const QModelIndex& parent) const
{
    // Children hang from the first column only. rowCount() keeps the same rule, and the two must
    // agree or a view would ask for rows refused here.
    if (ligne < 0 || colonne < 0 || colonne > colonneEnfants || (parent.isValid() && parent.column() != colonneNom))
        return {};
    const QList<int>& lignes = parent.isValid() ? _arbre.noeuds.at(static_cast<int>(parent.internalId())).enfants : _arbre.racines;
    if (ligne >= lignes.size())
        return {};
    return createIndex(ligne, colonne, static_cast<quintptr>(lignes.at(ligne)));
}

QModelIndex ModeleSelectionCategories::parent(const QModelIndex& enfant) const
{
    if (!enfant.isValid())
        return {};
    const int parent = _arbre.noeuds.at(static_cast<int>(enfant.internalId())).parent;
    // The parent is given in the first column whatever the column of the child, as index() accepts
    // no other.
    return parent < 0 ? QModelIndex() : _index(parent, colonneNom);
}

int ModeleSelectionCategories::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(_arbre.racines.size());
    if (parent.column() != colonneNom)
        return 0;
    return static_cast<int>(_arbre.noeuds.at(static_cast<int>(parent.internalId())).enfants.size());
}

int ModeleSelectionCategories::columnCount(const QModelIndex&) const
{
    return colonneEnfants + 1;
}

bool ModeleSelectionCategories::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

bool ModeleSelectionCategories::_estChoisie(qint64 id) const
{
    // In multiple mode the highlighted row is the default one, not the ticked ones. An empty
    // optional equals no id, so without a choice no row stands out.
    return _choix.multiple ? _choix.defaut == id : _choix.choisie == id;
}

QVariant ModeleSelectionCategories::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const ArbreSelectionCategories::Noeud& noeud = _arbre.noeuds.at(static_cast<int>(index.internalId()));
    // Answered before the column is looked at, so the id can be read from any cell of the row.
    if (role == roleId)
        return noeud.id;
    const bool choisie = _estChoisie(noeud.id);
    // Also independent of the column, which tints the row across its whole width.
    if (role == Qt::BackgroundRole)
        return choisie ? QBrush(teinteChoix) : QVariant();
    switch (index.column()) {
    case colonneNom:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return noeud.nom;
        case Qt::DecorationRole:
            return noeud.parent < 0 ? _accueil : QVariant();
        case Qt::FontRole:
            return choisie ? _policeChoisie : QVariant();
        case Qt::ForegroundRole:
            return choisie ? QBrush(bleuChoix) : QVariant();
        case Qt::CheckStateRole:
            // With no value at all the view draws no tick box, whereas Unchecked would draw an
            // empty one.
            if (!_choix.multiple)
                return {};
            return static_cast<int>(_choix.cochees.contains(noeud.id) ? Qt::Checked : Qt::Unchecked);
        default:
            return {};
        }
    case colonneDefaut:
        if (!_choix.multiple)
            return {};
        // With 5 and 7 ticked and 5 as default, row 5 gets the filled mark, row 7 the darker empty
        // one and the other rows the paler empty one.
        if (role == Qt::DecorationRole)
            return choisie ? _defautChoisi : (_choix.cochees.contains(noeud.id) ? _defautCoche : _defautVide);
        if (role == Qt::ToolTipRole)
            return traduire(QStringLiteral("commun.categorie_par_defaut"));
        return {};
    case colonneEnfants:
        switch (role) {
        case Qt::DisplayRole:
            // The pill counts the children as the tree shows them.
            return noeud.enfants.isEmpty() ? QVariant() : QString::number(noeud.enfants.size());
        case Qt::ForegroundRole:
            return QBrush(grisEnfants);
        case Qt::TextAlignmentRole:
            return static_cast<int>(Qt::AlignCenter);
        default:
            return {};
        }
    default:
        return {};
    }
}

Qt::ItemFlags ModeleSelectionCategories::flags(const QModelIndex& index) const
{
    // The rows are not user-checkable, so a view does not toggle a tick by itself: ticks change
    // through definirChoix().
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
