/*
 * Serves a grid's rows to Qt views, then sorts and filters them through a proxy while keeping long
 * work off the UI thread or cut into slices. The model keeps an index from mark keys to cells, so
 * that a change of marks redraws the cells concerned. The proxy sorts long lists by integer places
 * computed on a pool thread, and filters them by a sliced pass whose verdicts are shown together.
 * While such work is unfinished, flags decide what the proxy answers. The order of the signal
 * connections matters: some handlers must run before the proxy's own and others after.
 */
#include "presentation/widgets/grille/modele_grille.h"

#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/grille/rangs_tri.h"
#include "presentation/widgets/saisie_decimale.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>
#include <cmath>
#include <algorithm>
#include <utility>

namespace {

// The marks index of new rows is built a millisecond per turn of the event loop, a block of rows
// at a time (a row's keys take microseconds, more on a loaded machine): what the user does while
// it is built (a typed price) waits for no longer than that.
constexpr qint64 dureeTrancheIndexNs = 1'000'000;
constexpr int blocIndex = 16;
// From this many rows (or keys), rows and indexes let go are freed on a worker thread: 50,000
// rows and their index take some 100 ms to free, and far more on a loaded machine.
constexpr qsizetype seuilLiberationHorsFil = 1000;
// A filter's pass tests rows a few milliseconds per turn of the event loop, a block at a time;
// a change of more rows than a block during the pass takes the pass back to them.
constexpr qint64 dureeTrancheFiltreNs = 4'000'000;
constexpr int blocFiltre = 64;
// From this many rows, a sort orders its keys on a pool thread (comparing 50,000 values read from
// the model takes 50 to 150 ms, where comparing their places takes a few), and new rows wait for
// a filter's pass. A change of this many rows at once has its places ordered again rather than
// each changed row compared by its key, and waits for a filter's pass.
constexpr int seuilLongueListe = 2000;
constexpr int seuilChangementEnBloc = 256;

// The places of the keys, ordered on a pool thread, handed to `suite` on the UI thread. The keys
// are read there too when the column reads them from the rows alone (`lecture`), else given.
QCoro::Task<> ordonnerHorsFil(std::vector<QVariant> cles, QList<LigneGrille> lignes, ModeleGrille::LectureTri lecture,
                              std::function<void(std::vector<int>)> suite)
{
    // Named, not a temporary of the awaited expression (the compiler would destroy that twice);
    // the keys, and the rows when they are the last copy, are let go on the pool thread.
    const auto partagees = std::make_shared<std::pair<std::vector<QVariant>, QList<LigneGrille>>>(std::move(cles),
                                                                                                 std::move(lignes));
    const auto ordonner = [partagees, lecture = std::move(lecture)] {
        // Moved into locals of the pool thread's function, so that they are destroyed there when
        // it returns and not with the shared pair on the UI thread.
        std::vector<QVariant> cles = std::move(partagees->first);
        const QList<LigneGrille> lignes = std::move(partagees->second);
        if (lecture) {
            cles.reserve(static_cast<size_t>(lignes.size()));
            for (const LigneGrille& ligne : lignes)
                cles.push_back(lecture(ligne));
        }
        return RangsTri::calculer(std::move(cles));
    };
    std::vector<int> places = co_await calculerHorsFil(ordonner);
    suite(std::move(places));
}

} // namespace

ModeleGrille::ModeleGrille(QList<ColonneGrille> colonnes, QObject* parent)
    : QAbstractTableModel(parent), _colonnes(std::move(colonnes)), _minuterieIndex(new QTimer(this))
{
    // A single shot of 0 ms runs one slice per turn of the event loop; _indexerTranche starts it
    // again while rows remain.
    _minuterieIndex->setSingleShot(true);
    _minuterieIndex->setInterval(0);
    connect(_minuterieIndex, &QTimer::timeout, this, &ModeleGrille::_indexerTranche);
    QSet<MarquesCellules*> suivies;
    for (int i = 0; i < _colonnes.size(); ++i) {
        // When two columns show the same field, the last one is the one found by name.
        _indicesColonnes.insert(_colonnes.at(i).champ, i);
        const auto& marquage = _colonnes.at(i).marquage;
        if (!marquage || !marquage->marques || suivies.contains(marquage->marques.data()))
            continue;
        MarquesCellules* marques = marquage->marques.data();
        // Several columns may share one set of marks. It is connected once, or each change would
        // be announced as many times as there are columns.
        suivies.insert(marques);
        connect(marques, &MarquesCellules::cellulesChangees, this,
                [this, marques](const QSet<QString>& cles) { _surMarquesChangees(marques, cles); });
        // The indexes use the raw address as their key, so the entries have to go with the object;
        // another one could later be created at the same address.
        connect(marques, &QObject::destroyed, this, [this, marques] {
            _cellulesParCle.remove(marques);
            _indexPartiel.remove(marques);
            _clesAAnnoncer.remove(marques);
        });
    }
}

ModeleGrille::~ModeleGrille()
{
    _libererIndex();
    _libererLignes(std::move(_lignes));
}

void ModeleGrille::_libererLignes(QList<LigneGrille> lignes)
{
    // A shorter list is simply freed when this function returns.
    if (lignes.size() >= seuilLiberationHorsFil)
        libererHorsFil(std::make_shared<QList<LigneGrille>>(std::move(lignes)));
}

void ModeleGrille::_libererIndex()
{
    qsizetype cles = 0;
    for (const IndexMarques* index : {&_cellulesParCle, &_indexPartiel}) {
        for (const auto& parCle : *index)
            cles += parCle.size();
    }
    // Counts the entries of both indexes, since an index dropped while it is being built can be as
    // large as a finished one.
    if (cles >= seuilLiberationHorsFil)
        libererHorsFil(std::make_shared<std::pair<IndexMarques, IndexMarques>>(std::move(_cellulesParCle),
                                                                               std::move(_indexPartiel)));
    // A moved-from hash is cleared so that both indexes are known to be empty, whichever way was
    // taken.
    _cellulesParCle.clear();
    _indexPartiel.clear();
}

QModelIndex ModeleGrille::index(int rangee, int colonne, const QModelIndex& parent) const
{
    if (parent.isValid() || rangee < 0 || rangee >= _lignes.size() || colonne < 0 || colonne >= _colonnes.size())
        return {};
    return createIndex(rangee, colonne);
}

int ModeleGrille::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_lignes.size());
}

int ModeleGrille::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_colonnes.size());
}

QString ModeleGrille::texteValeur(const QVariant& valeur)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2, stored as 0.30000000000000004,
    // is written "0.3". setData() relies on this to tell a real edit from the same number computed
    // another way.
    if (valeur.typeId() == QMetaType::Double || valeur.typeId() == QMetaType::Float)
        return QString::number(valeur.toDouble(), 'g', 15);
    return valeur.toString();
}

MarqueCellule ModeleGrille::_marque(int rangee, const ColonneGrille& colonne) const
{
    const MarquesCellules* marques = colonne.marquage->marques.data();
    // The cheap tests come first: with no marks at all, no key text is built for the cell, which
    // matters as this runs for cells being painted.
    if (!marques || marques->estVide() || !colonne.marquage->cle)
        return MarqueCellule::aucune;
    return marques->marque(colonne.marquage->cle(_lignes.at(rangee)));
}

QString ModeleGrille::texteCellule(int rangee, int indice) const
{
    const ColonneGrille& colonne = _colonnes.at(indice);
    if (colonne.marquage && colonne.marquage->afficherValeurEnAttente && colonne.marquage->marques
        && colonne.marquage->cle) {
        const MarquesCellules* marques = colonne.marquage->marques.data();
        // The pending text replaces the value only while the key is pending and a text was given
        // for it. In other cases the row's own value is formatted below.
        if (!marques->estVide()) {
            const QString cle = colonne.marquage->cle(_lignes.at(rangee));
            if (marques->estEnValidation(cle)) {
                if (const std::optional<QString> enAttente = marques->valeurEnAttente(cle))
                    return *enAttente;
            }
        }
    }
    const QVariant valeur = _valeur(rangee, indice);
    if (colonne.format)
        return colonne.format(valeur);
    return texteAffiche(valeur);
}

QString ModeleGrille::texteAffiche(const QVariant& valeur)
{
    // Writes the shortest decimal text in the interface's language: 10.5 becomes "10,5" in French.
    // texteValeur() is the form that does not depend on the language.
    if (valeur.typeId() == QMetaType::Double || valeur.typeId() == QMetaType::Float)
        return QLocale().toString(valeur.toDouble(), 'f', QLocale::FloatingPointShortest);
    return valeur.toString();
}

QVariant ModeleGrille::_valeur(int rangee, int indice) const
{
    if (const auto& lecture = _colonnes.at(indice).lecture)
        return lecture(rangee);
    // _positionsChamps is filled only when common names exist, so it must not be indexed without
    // them.
    return _lireChamp(_lignes.at(rangee), _champsCommuns.data(), _champsCommuns ? _positionsChamps.at(indice) : -1,
                      _colonnes.at(indice).champ);
}

QVariant ModeleGrille::_lireChamp(const LigneGrille& ligne, const ChampsLigne* communs, int position, const QString& champ)
{
    // A position is valid only for the very names it was resolved against, hence the comparison of
    // addresses. A row that got names of its own is read by field name. The model's reference in
    // _champsCommuns also keeps a row from extending those names in place.
    if (communs && ligne.champs() == communs)
        return position >= 0 ? ligne.valeurA(position) : QVariant();
    return ligne.value(champ);
}

ModeleGrille::LectureTri ModeleGrille::lectureTri(int indice) const
{
    const ColonneGrille& colonne = _colonnes.at(indice);
    // Such a column reads by row number through its own function, not from a row, so there is
    // nothing to hand to another thread. The caller reads its keys on the UI thread instead.
    if (colonne.lecture)
        return {};
    if (colonne.cleTri)
        return colonne.cleTri;
    // The function captures a reference to the names and the position, not the model, so it can
    // run on a pool thread while the model takes other rows.
    return [champ = colonne.champ, communs = _champsCommuns,
            position = _champsCommuns ? _positionsChamps.at(indice) : -1](const LigneGrille& ligne) {
        return _lireChamp(ligne, communs.data(), position, champ);
    };
}

void ModeleGrille::_indexerChamps()
{
    // The first row's names stand for the whole grid. Rows built with others still read correctly,
    // but by a hash lookup per cell.
    _champsCommuns = _lignes.isEmpty() ? QExplicitlySharedDataPointer<const ChampsLigne>()
                                       : _lignes.first().champsPartages();
    _positionsChamps.clear();
    if (!_champsCommuns)
        return;
    _positionsChamps.reserve(_colonnes.size());
    for (const ColonneGrille& colonne : _colonnes)
        _positionsChamps.append(_champsCommuns->position(colonne.champ));
}

QVariant ModeleGrille::data(const QModelIndex& index, int role) const
{
    const int rangee = index.row();
    const int indice = index.column();
    if (rangee < 0 || rangee >= _lignes.size() || indice < 0 || indice >= _colonnes.size())
        return {};
    const ColonneGrille& colonne = _colonnes.at(indice);
    switch (role) {
    case Qt::DisplayRole:
        // Only columns that show pending values give a finished text here; the others give the raw
        // value and leave its writing to the caller.
        if (colonne.marquage && colonne.marquage->afficherValeurEnAttente)
            return texteCellule(rangee, indice);
        return _valeur(rangee, indice);
    case Qt::EditRole:
        return _valeur(rangee, indice);
    case RoleTri:
        if (colonne.cleTri)
            return colonne.cleTri(_lignes.at(rangee));
        return _valeur(rangee, indice);
    case RoleMarque:
        if (!colonne.marquage || !colonne.marquage->appliquerDecoration)
            return static_cast<int>(MarqueCellule::aucune);
        return static_cast<int>(_marque(rangee, colonne));
    case Qt::TextAlignmentRole:
        return static_cast<int>(colonne.alignement);
    case Qt::BackgroundRole: {
        const LigneGrille& ligne = _lignes.at(rangee);
        // The most precise colour wins: the cell's, then the row's, then the column's. Either
        // function may be unset, or give no colour for this row.
        if (_couleurCellule) {
            if (const std::optional<QColor> couleur = _couleurCellule(ligne, colonne.champ))
                return *couleur;
        }
        if (_couleurLigne) {
            if (const std::optional<QColor> couleur = _couleurLigne(ligne))
                return *couleur;
        }
        if (colonne.couleurFond)
            return *colonne.couleurFond;
        return {};
    }
    case Qt::ToolTipRole:
        if (colonne.infobulle)
            return colonne.infobulle(_lignes.at(rangee));
        return {};
    default:
        return {};
    }
}

bool ModeleGrille::setData(const QModelIndex& index, const QVariant& valeur, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const ColonneGrille& colonne = _colonnes.at(index.column());
    // The shop column has no text editor, yet its check menu writes the row's ids.
    const bool choixBoutiques = colonne.selecteurBoutiques && _editable && !colonne.lectureSeule;
    if (!(flags(index) & Qt::ItemIsEditable) && !choixBoutiques)
        return false;
    LigneGrille& ligne = _lignes[index.row()];
    const QVariant ancienne = ligne.value(colonne.champ);
    // An unchanged value is accepted without a signal, so leaving an editor untouched records no
    // change. Null is compared apart because null and "" have the same text, yet going from one to
    // the other is an edit.
    if (texteValeur(ancienne) == texteValeur(valeur) && ancienne.isNull() == valeur.isNull())
        return true;
    // The row's keys are computed from its content. They are taken out of the index before the
    // write and put back after it, or a changed key would leave its old entry behind.
    _indexerLigne(index.row(), false);
    ligne.insert(colonne.champ, valeur);
    _indexerLigne(index.row(), true);
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    Q_EMIT celluleModifiee(ChangementCellule{ligne, colonne.champ, ancienne, valeur});
    return true;
}

Qt::ItemFlags ModeleGrille::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags drapeaux = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const ColonneGrille& colonne = _colonnes.at(index.column());
    // A column drawn by its own renderer opens an editor only if the renderer is editable and does
    // not act on a click.
    const bool renduEditable = !colonne.rendu || (colonne.rendu->editable && !colonne.rendu->surClic);
    // A column with its own reading function is excluded too: setData() writes into the row, which
    // that function does not necessarily read.
    if (_editable && !colonne.lectureSeule && colonne.type != TypeColonne::booleen && renduEditable &&
        !colonne.selecteurBoutiques && !colonne.lecture)
        drapeaux |= Qt::ItemIsEditable;
    return drapeaux;
}

QVariant ModeleGrille::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= _colonnes.size())
        return {};
    if (role == Qt::DisplayRole)
        return _colonnes.at(section).titre;
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(_colonnes.at(section).alignement);
    return {};
}

void ModeleGrille::definirLignes(QList<LigneGrille> lignes)
{
    beginResetModel();
    // The rows, the positions of their fields and the index all change inside the reset, so no
    // view reads new rows through old positions.
    _libererLignes(std::exchange(_lignes, std::move(lignes)));
    _indexerChamps();
    _commencerIndex();
    endResetModel();
}

void ModeleGrille::actualiserLignes(QList<LigneGrille> lignes)
{
    // The caller guarantees the same number of rows. The change is then told as new values and not
    // as a reset, which would make the views lose their selection.
    Q_ASSERT(lignes.size() == _lignes.size());
    _libererLignes(std::exchange(_lignes, std::move(lignes)));
    _indexerChamps();
    _commencerIndex();
    // Without rows there is no valid corner to announce. No roles are given, which means that any
    // of them may have changed.
    if (!_lignes.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ModeleGrille::ajouterLigne(LigneGrille ligne)
{
    const int rangee = static_cast<int>(_lignes.size());
    beginInsertRows({}, rangee, rangee);
    _lignes.append(std::move(ligne));
    // The first row added to an empty grid brings the names; later rows are compared with them.
    if (!_champsCommuns)
        _indexerChamps();
    _indexerLigne(rangee, true);
    endInsertRows();
}

void ModeleGrille::remplacerValeur(int rangee, const QString& champ, const QVariant& valeur)
{
    // Unlike setData(), this ignores the editing rules and does not emit celluleModifiee. A field
    // without a column is still written, but no cell is announced for it.
    if (rangee < 0 || rangee >= _lignes.size())
        return;
    _indexerLigne(rangee, false);
    _lignes[rangee].insert(champ, valeur);
    _indexerLigne(rangee, true);
    const int indice = indiceColonne(champ);
    if (indice >= 0)
        Q_EMIT dataChanged(index(rangee, indice), index(rangee, indice), {Qt::DisplayRole, Qt::EditRole});
}

void ModeleGrille::definirCouleurs(CouleurLigne ligne, CouleurCellule cellule)
{
    _couleurLigne = std::move(ligne);
    _couleurCellule = std::move(cellule);
}

void ModeleGrille::_ajouterCellule(QHash<size_t, CellulesCle>& index, const QString& cle, QPair<int, int> cellule)
{
    // The index keeps a hash in place of the key's text. Two keys with the same hash share an
    // entry, and the only effect is that a cell too many is redrawn. The first cell is stored in
    // the entry itself, so a key with one cell needs no list.
    const size_t empreinte = qHash(cle);
    const auto trouve = index.find(empreinte);
    if (trouve == index.end())
        index.insert(empreinte, CellulesCle{cellule, {}});
    else
        trouve->autres.append(cellule);
}

// To remove, call it while the row still has its old content: the key to look for is computed
// again from the row. Only marks that already have an entry in the index are patched.
void ModeleGrille::_indexerLigne(int rangee, bool ajouter)
{
    const auto patcher = [this, rangee, ajouter](IndexMarques& parMarques) {
        for (auto index = parMarques.begin(); index != parMarques.end(); ++index) {
            for (int c = 0; c < _colonnes.size(); ++c) {
                const auto& marquage = _colonnes.at(c).marquage;
                if (!marquage || marquage->marques.data() != index.key() || !marquage->cle)
                    continue;
                const QString cle = marquage->cle(_lignes.at(rangee));
                if (ajouter) {
                    _ajouterCellule(*index, cle, {rangee, c});
                    continue;
                }
                const auto cellules = index->find(qHash(cle));
                if (cellules == index->end())
                    continue;
                const QPair<int, int> cellule(rangee, c);
                // With cells (4, 2) and (9, 2) under one key, removing the first moves (9, 2) into
                // its place; removing that one too erases the entry.
                if (cellules->premiere != cellule)
                    cellules->autres.removeOne(cellule);
                else if (!cellules->autres.isEmpty())
                    cellules->premiere = cellules->autres.takeFirst();
                else
                    index->erase(cellules);
            }
        }
    };
    patcher(_cellulesParCle);
    // During the build, only rows the slices have passed are in the partial index; a later row is
    // read with its new content when its turn comes. Once the build is over _lignesIndexees is -1
    // and this is false for every row.
    if (rangee < _lignesIndexees)
        patcher(_indexPartiel);
}

void ModeleGrille::_indexerLignes(IndexMarques& index, int debut, int fin) const
{
    for (int c = 0; c < _colonnes.size(); ++c) {
        const auto& marquage = _colonnes.at(c).marquage;
        if (!marquage || !marquage->marques || !marquage->cle)
            continue;
        auto& parCle = index[marquage->marques.data()];
        for (int r = debut; r < fin; ++r)
            _ajouterCellule(parCle, marquage->cle(_lignes.at(r)), {r, c});
    }
}

void ModeleGrille::_reserverIndex()
{
    // Room for every key at once: growing a table of hundreds of thousands of keys would
    // hold one slice long.
    QHash<MarquesCellules*, qsizetype> colonnes;
    for (const ColonneGrille& colonne : std::as_const(_colonnes)) {
        if (colonne.marquage && colonne.marquage->marques && colonne.marquage->cle)
            ++colonnes[colonne.marquage->marques.data()];
    }
    // Two marked columns sharing one set of marks over 50,000 rows reserve 100,000 keys. The entry
    // is created even for a grid without rows, which lets rows appended later be indexed, as
    // _indexerLigne() patches existing entries only.
    for (auto it = colonnes.constBegin(); it != colonnes.constEnd(); ++it)
        _indexPartiel[it.key()].reserve(*it * _lignes.size());
}

void ModeleGrille::_commencerIndex()
{
    // Keys waiting to be announced are dropped with the old index: both callers announce the whole
    // grid as changed. _lignesIndexees counts the rows done, from 0 up to the total, and -1 means
    // that the index is complete.
    _libererIndex();
    _clesAAnnoncer.clear();
    _lignesIndexees = 0;
    _minuterieIndex->start();
}

void ModeleGrille::_indexerTranche()
{
    if (_lignesIndexees < 0)
        return;
    const int total = static_cast<int>(_lignes.size());
    if (_lignesIndexees == 0)
        _reserverIndex();
    QElapsedTimer duree;
    duree.start();
    // The clock is read once per block, so a slice may run over by the time of one block. The
    // total is read again at each slice, which takes in the rows appended since the last one.
    while (_lignesIndexees < total && duree.nsecsElapsed() < dureeTrancheIndexNs) {
        const int fin = std::min(_lignesIndexees + blocIndex, total);
        _indexerLignes(_indexPartiel, _lignesIndexees, fin);
        _lignesIndexees = fin;
    }
    if (_lignesIndexees < total) {
        _minuterieIndex->start();
        return;
    }
    // The finished index is put in place and the build marked as over before anything is
    // announced, so a listener that changes a row patches the right index.
    _cellulesParCle = std::exchange(_indexPartiel, {});
    _lignesIndexees = -1;
    const auto annonces = std::exchange(_clesAAnnoncer, {});
    for (auto parMarques = annonces.constBegin(); parMarques != annonces.constEnd(); ++parMarques) {
        for (auto cle = parMarques->constBegin(); cle != parMarques->constEnd(); ++cle)
            _annoncer(_cellulesParCle, parMarques.key(), cle.key(), *cle);
    }
}

void ModeleGrille::_surMarquesChangees(MarquesCellules* marques, const QSet<QString>& cles)
{
    if (_lignes.isEmpty() || cles.isEmpty())
        return;
    if (_lignesIndexees < 0) {
        for (const QString& cle : cles)
            _annoncer(_cellulesParCle, marques, cle, 0);
        return;
    }
    // The index is still being built: the rows done are announced now, the others once it is
    // (building it all now would hold the UI thread over every row).
    for (const QString& cle : cles) {
        _annoncer(_indexPartiel, marques, cle, 0);
        // The number kept is the row from which the key is still to be announced. If a key changes
        // at 160 rows done and again at 320, 320 replaces 160: the second change has already
        // announced every row below 320.
        _clesAAnnoncer[marques].insert(cle, _lignesIndexees);
    }
}

void ModeleGrille::_annoncer(const IndexMarques& parMarques, MarquesCellules* marques, const QString& cle, int depuis)
{
    const auto trouve = parMarques.constFind(marques);
    if (trouve == parMarques.constEnd())
        return;
    const auto cellules = trouve->constFind(qHash(cle));
    if (cellules == trouve->constEnd())
        return;
    // The display role goes along with the mark because a pending value may replace the text
    // shown. Rows before `depuis` were announced from the partial index.
    const auto annoncer = [this, depuis](QPair<int, int> cellule) {
        const auto [r, c] = cellule;
        if (r >= depuis)
            Q_EMIT dataChanged(index(r, c), index(r, c), {RoleMarque, Qt::DisplayRole});
    };
    annoncer(cellules->premiere);
    for (const QPair<int, int>& autre : cellules->autres)
        annoncer(autre);
}

ModeleFiltreGrille::ModeleFiltreGrille(ModeleGrille* source, std::chrono::milliseconds delai, QObject* parent)
    : QSortFilterProxyModel(parent), _source(source), _minuterie(new QTimer(this)), _minuteriePasse(new QTimer(this))
{
    // Connected before the proxy takes its source: the places are right before it places the rows.
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& haut, const QModelIndex& bas, const QList<int>& roles) {
                _surValeursChangees(haut.row(), bas.row(), roles);
            });
    connect(source, &QAbstractItemModel::modelReset, this, &ModeleFiltreGrille::_surLignesRemplacees);
    connect(source, &QAbstractItemModel::layoutChanged, this, &ModeleFiltreGrille::_surLignesRemplacees);
    connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int premiere, int derniere) {
        // -1 marks a row whose place is not known: places {0, 1, 2} with a row inserted at 1
        // become {0, -1, 1, 2}.
        if (_colonnePlaces >= 0 && premiere <= static_cast<int>(_places.size()))
            _places.insert(_places.begin() + premiere, derniere - premiere + 1, -1);
        // The running computation was given the former number of rows, so its places would no
        // longer match; it is started again.
        if (_calculEnCours)
            _ordonnerCles();
    });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int premiere, int derniere) {
        // The places left keep their order in spite of the gap: {2, 0, 1} without its middle row
        // is {2, 1}.
        if (_colonnePlaces >= 0 && derniere < static_cast<int>(_places.size()))
            _places.erase(_places.begin() + premiere, _places.begin() + derniere + 1);
        if (_calculEnCours)
            _ordonnerCles();
    });
    // Handlers connected above run before the proxy's own, those connected below run after it.
    // Moving this call would change what the proxy reads while it handles a signal.
    setSourceModel(source);
    setSortRole(ModeleGrille::RoleTri);
    _minuterie->setSingleShot(true);
    _minuterie->setInterval(delai);
    connect(_minuterie, &QTimer::timeout, this, [this] { _commencerPasse(); });
    _minuteriePasse->setSingleShot(true);
    _minuteriePasse->setInterval(0);
    connect(_minuteriePasse, &QTimer::timeout, this, &ModeleFiltreGrille::_filtrerTranche);
    // Rows changed while the pass runs are tested again (the proxy has already placed them by
    // the filters it shows); other rows, or rows moved, test every row again.
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& haut, const QModelIndex& bas) {
        // The flag was raised by _surValeursChangees() earlier in this same signal. The proxy has
        // now kept the shown rows as they were, so the flag comes down and a pass tests them for
        // real.
        if (std::exchange(_lireAffiches, false)) {
            _affiches = {};
            if (_rangeePasse < 0) {
                _commencerPasse(false);
                return;
            }
        }
        // Rows the pass has not reached yet will be read with their new values anyway.
        if (_rangeePasse < 0 || haut.row() >= _rangeePasse)
            return;
        const int fin = std::min(bas.row(), _rangeePasse - 1);
        // A long range would hold the UI thread if it were tested here, so the pass goes back and
        // tests it in slices.
        if (fin - haut.row() >= blocFiltre) {
            _reprendreDepuis(haut.row());
            return;
        }
        for (int r = haut.row(); r <= fin; ++r)
            _verdicts[r] = _accepte(r, _filtresPasse);
    });
    const auto toutReprendre = [this] { _reprendreDepuis(0); };
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // New rows are all shown for the moment; without a pass to follow, they would remain so in
        // spite of the filters.
        if (_toutAccepter && _rangeePasse < 0)
            _commencerPasse(false);
        _reprendreDepuis(0);
    });
    connect(source, &QAbstractItemModel::layoutChanged, this, toutReprendre);
    connect(source, &QAbstractItemModel::rowsInserted, this, toutReprendre);
    connect(source, &QAbstractItemModel::rowsRemoved, this, toutReprendre);
}

void ModeleFiltreGrille::definirFiltre(int colonne, const QString& texte)
{
    if (texte.isEmpty())
        _filtresSaisis.remove(colonne);
    else
        _filtresSaisis.insert(colonne, texte);
    // Each keystroke starts the delay again, so the pass begins once typing pauses. A pass already
    // running goes on with its own copy of the filters.
    _minuterie->start();
}

void ModeleFiltreGrille::effacerFiltres()
{
    // Both timers and the running pass are stopped first, or an earlier pass could finish later
    // and bring the old filters back. Without filters each row is accepted, so no pass is needed.
    _minuterie->stop();
    _minuteriePasse->stop();
    _rangeePasse = -1;
    _verdicts = {};
    _toutAccepter = false;
    _filtresPasse.clear();
    _filtresSaisis.clear();
    _filtresAppliques.clear();
    _montrerLignesFiltrees();
    Q_EMIT filtresAppliques();
}

void ModeleFiltreGrille::_commencerPasse(bool premiereTrancheImmediate)
{
    // The typed filters are copied and their numbers read once for the whole pass. Starting again
    // while a pass runs replaces it, since the verdicts and the row reached are both reset.
    _filtresPasse.clear();
    for (auto it = _filtresSaisis.constBegin(); it != _filtresSaisis.constEnd(); ++it)
        _filtresPasse.insert(it.key(), _lireFiltre(it.value()));
    _verdicts.assign(static_cast<size_t>(_source->rowCount()), false);
    _rangeePasse = 0;
    // The first slice at once: a short grid shows its rows without a turn of the event loop.
    _minuteriePasse->stop();
    if (premiereTrancheImmediate)
        _filtrerTranche();
    else
        _minuteriePasse->start();
}

void ModeleFiltreGrille::_reprendreDepuis(int rangee)
{
    if (_rangeePasse < 0)
        return;
    _verdicts.resize(static_cast<size_t>(_source->rowCount()));
    // The pass can only be taken back, not moved forward: at row 640, a change at row 100 resumes
    // from 100, and one at row 900 leaves it at 640.
    _rangeePasse = std::min(_rangeePasse, rangee);
}

void ModeleFiltreGrille::_filtrerTranche()
{
    if (_rangeePasse < 0)
        return;
    const int total = _source->rowCount();
    QElapsedTimer duree;
    duree.start();
    while (_rangeePasse < total && duree.nsecsElapsed() < dureeTrancheFiltreNs) {
        const int fin = std::min(_rangeePasse + blocFiltre, total);
        for (int r = _rangeePasse; r < fin; ++r)
            _verdicts[r] = _accepte(r, _filtresPasse);
        _rangeePasse = fin;
    }
    if (_rangeePasse < total) {
        _minuteriePasse->start();
        return;
    }
    // The applied filters change only now, with every row tested. Until then the proxy goes on
    // answering by the former ones.
    _filtresAppliques = std::exchange(_filtresPasse, {});
    _toutAccepter = false;
    // Raised just for the time the proxy asks about its rows: the verdicts are read instead of
    // testing each row again. Later questions, as for an edited row, are answered from
    // _filtresAppliques.
    _lireVerdicts = true;
    _montrerLignesFiltrees();
    _lireVerdicts = false;
    _rangeePasse = -1;
    _verdicts = {};
    Q_EMIT filtresAppliques();
}

// invalidate() sorts again as well as filtering, which stays quick on a long list because
// lessThan() compares places.
void ModeleFiltreGrille::_montrerLignesFiltrees()
{
    // A long list shows its new rows as one new layout: told range by range, the rows of a sorted
    // list come and go in thousands of ranges, each a pass of the views over every row.
    if (_source->rowCount() >= seuilLongueListe)
        invalidate();
    else
        invalidateRowsFilter();
}

ModeleFiltreGrille::Filtre ModeleFiltreGrille::_lireFiltre(const QString& texte)
{
    Filtre filtre;
    filtre.texte = texte;
    filtre.nombre = SaisieDecimale::lire(texte);
    // "10.5" typed in French finds "10,5": the number as the interface writes it.
    if (filtre.nombre)
        filtre.texteLangue = QString(texte.trimmed()).replace(u'.', QLocale().decimalPoint());
    return filtre;
}

// Filters search the text the user sees. A column with a format goes straight to the formatted
// text; a switch or a choice is searched by its label, as its stored value is not what is shown.
QString ModeleFiltreGrille::_texteFiltre(int rangee, int indice) const
{
    const ColonneGrille& colonne = _source->colonne(indice);
    const QModelIndex cellule = _source->index(rangee, indice);
    if (!colonne.format) {
        const QVariant valeur = cellule.data(Qt::EditRole);
        // A switch shows on or off: "Oui" finds the rows switched on.
        if (valeur.typeId() == QMetaType::Bool)
            return traduire(valeur.toBool() ? QStringLiteral("commun.oui") : QStringLiteral("commun.non"));
        for (const ChoixColonne& choix : colonne.choix) {
            if (choix.valeur == valeur)
                return choix.libelle;
        }
    }
    return _source->texteCellule(rangee, indice);
}

void ModeleFiltreGrille::sort(int colonne, Qt::SortOrder ordre)
{
    _colonneDemandee = colonne;
    _ordreDemande = ordre;
    // The sort is put off here and done by _appliquerPlaces() when the places arrive. Asking for
    // the reverse order of a column already ordered does not come this way: its places serve both
    // directions.
    if (colonne >= 0 && _source->rowCount() >= seuilLongueListe
        && (colonne != _colonnePlaces || _placesProvisoires)) {
        _ordonnerCles();
        return;
    }
    // A computation for another sort is void.
    ++_generationPlaces;
    // From here a late result carries an old generation number and is ignored.
    _calculEnCours = false;
    QSortFilterProxyModel::sort(colonne, ordre);
}

bool ModeleFiltreGrille::lessThan(const QModelIndex& gauche, const QModelIndex& droite) const
{
    // Places are indexed by source row and hold for one column. While they are provisional, rows
    // without one all count as 0, so they compare equal and the proxy's stable sort leaves them in
    // source order.
    if (gauche.column() == _colonnePlaces) {
        const auto place = [this](int rangee) {
            if (rangee < static_cast<int>(_places.size()))
                return _places[static_cast<size_t>(rangee)];
            return _placesProvisoires ? 0 : -1;
        };
        const int a = place(gauche.row());
        const int b = place(droite.row());
        // Two known places are compared as integers. If either is -1, the keys themselves are
        // compared, which fits in only as long as the places follow the same order as
        // RangsTri::cleAvant.
        if (_placesProvisoires || (a >= 0 && b >= 0))
            return a < b;
    }
    return RangsTri::cleAvant(gauche.data(sortRole()), droite.data(sortRole()));
}

void ModeleFiltreGrille::_ordonnerCles()
{
    const int colonne = _colonneDemandee;
    // A new number voids the computation under way, which cannot be stopped but will find its
    // number out of date. With no column asked for, voiding it is all that is done.
    const int generation = ++_generationPlaces;
    _changeesPendantCalcul.clear();
    _calculEnCours = colonne >= 0;
    if (!_calculEnCours)
        return;
    // The keys are read on the pool thread from a copy of the rows (the model may change its own
    // meanwhile), unless the column reads them from elsewhere.
    ModeleGrille::LectureTri lecture = _source->lectureTri(colonne);
    // A QList copy shares its data until one side writes, so taking it costs little even for a
    // long grid.
    QList<LigneGrille> lignes = lecture ? _source->lignes() : QList<LigneGrille>();
    std::vector<QVariant> cles;
    if (!lecture) {
        const int total = _source->rowCount();
        cles.reserve(static_cast<size_t>(total));
        for (int r = 0; r < total; ++r)
            cles.push_back(_source->data(_source->index(r, colonne), sortRole()));
    }
    demarrerDetache(ordonnerHorsFil(std::move(cles), std::move(lignes), std::move(lecture),
                                    [moi = QPointer<ModeleFiltreGrille>(this), generation, colonne](std::vector<int> places) {
                                        // If column 1 is asked for as generation 5 and column 3 as
                                        // generation 6, the places of column 1 come back to find 6
                                        // and are dropped. The guarded pointer covers a proxy
                                        // destroyed in the meantime.
                                        if (moi && generation == moi->_generationPlaces)
                                            moi->_appliquerPlaces(colonne, std::move(places));
                                    }));
}

void ModeleFiltreGrille::_appliquerPlaces(int colonne, std::vector<int> places)
{
    _calculEnCours = false;
    // Rows are added or taken away only with a new computation.
    Q_ASSERT(places.size() == static_cast<size_t>(_source->rowCount()));
    // These rows changed after the keys were copied, so the computed places describe their former
    // values. At -1 they are compared by their present keys.
    for (const int rangee : std::as_const(_changeesPendantCalcul)) {
        if (rangee < static_cast<int>(places.size()))
            places[static_cast<size_t>(rangee)] = -1;
    }
    _changeesPendantCalcul.clear();
    // All three are set before the sort below, because lessThan() reads them during it.
    _places = std::move(places);
    _colonnePlaces = colonne;
    _placesProvisoires = false;
    // The proxy places its rows again only when its sort changes.
    if (sortColumn() == colonne && sortOrder() == _ordreDemande)
        QSortFilterProxyModel::sort(-1);
    QSortFilterProxyModel::sort(colonne, _ordreDemande);
}

void ModeleFiltreGrille::_surValeursChangees(int haut, int bas, const QList<int>& roles)
{
    // A change of marks alone changes no key nor text.
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole))
        return;
    if (bas - haut + 1 >= seuilChangementEnBloc && _source->rowCount() >= seuilLongueListe && !_filtresSaisis.isEmpty()) {
        // The rows shown stay so until the pass: the proxy would test every changed row now.
        _affiches.assign(static_cast<size_t>(_source->rowCount()), false);
        for (int ligne = 0; ligne < rowCount(); ++ligne)
            _affiches[static_cast<size_t>(mapToSource(index(ligne, 0)).row())] = true;
        _lireAffiches = true;
    }
    // Without places or a computation in progress, lessThan() reads the keys directly and has
    // nothing out of date.
    if (_colonnePlaces < 0 && !_calculEnCours)
        return;
    if (bas - haut + 1 >= seuilChangementEnBloc && _source->rowCount() >= seuilLongueListe) {
        // Places left from an earlier sort are of no use to an unsorted list; they are dropped,
        // and a later sort computes them afresh.
        if (sortColumn() < 0 && !_calculEnCours) {
            _places.clear();
            _colonnePlaces = -1;
            return;
        }
        // Most rows changed (another language): they keep their former places meanwhile.
        if (sortColumn() >= 0 && _colonnePlaces != sortColumn()) {
            // Places of another column would give a wrong order. Without any, the rows compare as
            // equal until the new ones arrive.
            _places.clear();
            _colonnePlaces = sortColumn();
        }
        // Set before the proxy handles this signal, so it compares former places and reads no keys
        // of the changed rows.
        _placesProvisoires = true;
        _ordonnerCles();
        return;
    }
    for (int r = haut; r <= bas; ++r) {
        // The row is noted for the computation, which may have read its old value, and separately
        // loses its current place. With rows 3 to 5 changed, those three are compared by key and
        // the others still by place.
        if (_calculEnCours)
            _changeesPendantCalcul.push_back(r);
        if (!_placesProvisoires && r < static_cast<int>(_places.size()))
            _places[static_cast<size_t>(r)] = -1;
    }
}

void ModeleFiltreGrille::_surLignesRemplacees()
{
    // New rows all show until the pass has tested them: the proxy would test every one now.
    if (!_filtresSaisis.isEmpty() && _source->rowCount() >= seuilLongueListe)
        _toutAccepter = true;
    // Remembered because sort() returned without sorting when it launched the computation. If the
    // new rows are few, the requested sort still has to be carried out by a new one.
    const bool calculait = _calculEnCours;
    ++_generationPlaces;
    _calculEnCours = false;
    _places.clear();
    _colonnePlaces = -1;
    _placesProvisoires = false;
    if (_source->rowCount() < seuilLongueListe && !calculait)
        return;
    // New rows show in their own order until their keys are ordered.
    if (sortColumn() >= 0) {
        // An empty list of provisional places makes the rows equal, so the proxy can place them
        // without reading a key.
        _colonnePlaces = sortColumn();
        _placesProvisoires = true;
    }
    _ordonnerCles();
}

bool ModeleFiltreGrille::filterAcceptsRow(int rangee, const QModelIndex&) const
{
    // The order of these tests matters: new rows waiting for a pass are shown first of all, then
    // the note of the shown rows, then the verdicts of a finished pass. The filters themselves are
    // tested only when none of these applies.
    if (_toutAccepter)
        return true;
    if (_lireAffiches)
        return rangee < static_cast<int>(_affiches.size()) && _affiches[static_cast<size_t>(rangee)];
    if (_lireVerdicts)
        return _verdicts[rangee];
    return _accepte(rangee, _filtresAppliques);
}

bool ModeleFiltreGrille::_accepte(int rangee, const QHash<int, Filtre>& filtres) const
{
    // A row must pass the filter of each filtered column. Within one column it is enough to match
    // by typed text, by the number as the language writes it, or by value.
    for (auto it = filtres.constBegin(); it != filtres.constEnd(); ++it) {
        const Filtre& filtre = it.value();
        const QString texte = _texteFiltre(rangee, it.key());
        if (texte.contains(filtre.texte, Qt::CaseInsensitive))
            continue;
        if (!filtre.nombre)
            return false;
        // An empty text is contained in any other and would let every row through, hence the first
        // test.
        if (!filtre.texteLangue.isEmpty() && texte.contains(filtre.texteLangue, Qt::CaseInsensitive))
            continue;
        // By value: "1872" finds "1 872,00 €".
        bool nombre = false;
        // Read from the edit role, so the raw value is compared whatever the format shows. A cell
        // that does not convert to a number fails. The tolerance absorbs binary rounding, while
        // 10.51 is still refused for "10.5".
        const double valeur = _source->index(rangee, it.key()).data(Qt::EditRole).toDouble(&nombre);
        if (!nombre || std::abs(valeur - *filtre.nombre) > 1e-9)
            return false;
    }
    return true;
}
