/*
 * Builds a table out of three views that share one filter model and one selection model, with
 * every column present in all three views and hidden wherever it does not belong. Rows and column
 * settings live in the source model, while widths and column order live in the view headers. User
 * input comes in through the views, has its index mapped from filter rows to model rows, and
 * leaves through the callbacks given at construction or through the grid's signals. Changing a
 * column's frozen side or visibility goes through _repartirColonnes, which hides and shows columns
 * and then sizes the frozen bands.
 */
#include "presentation/widgets/grille/grille_donnees.h"

#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/vue_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/selecteurs/cellule_boutique_selecteur.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A frozen band: its view over a spacer as high as the scrolling view's horizontal bar, so
// that the rows of the three views stay level.
QWidget* bandeFigee(QWidget* parent, QTableView* vue, QWidget* marge)
{
    // Adding the view and the spacer to this layout makes the band their parent.
    // _ajusterVuesFigees relies on that: it reaches the band through the view's parentWidget() to
    // show or hide it.
    auto* bande = new QWidget(parent);
    auto* colonne = new QVBoxLayout(bande);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(vue);
    colonne->addWidget(marge);
    marge->setFixedHeight(0);
    return bande;
}

// The grid's own reorganisation: the dialog on its visibility and order, applied at once.
QCoro::Task<> reorganiserColonnesGrilleDonnees(QPointer<GrilleDonnees> grille)
{
    if (!grille)
        co_return;
    // Shared state, because the dialog and both callbacks below work on the same visibility and
    // order: what the dialog changes there is what appliquer later reads.
    auto visibilite = std::make_shared<QHash<QString, bool>>();
    auto ordre = std::make_shared<QStringList>(grille->ordreChamps());
    const QList<ColonneGrille> colonnes = grille->colonnes();
    QHash<QString, QString> titres;
    for (const ColonneGrille& c : colonnes) {
        visibilite->insert(c.champ, !c.masquee);
        titres.insert(c.champ, c.titre);
    }
    // Copies of the values before the dialog touches them. The second callback puts them back into
    // the shared objects and applies them, which undoes changes already applied.
    const QStringList ordreInitial = *ordre;
    const QHash<QString, bool> visibiliteInitiale = *visibilite;
    // The grid can be destroyed while the coroutine waits on the dialog, so the callback holds a
    // QPointer and tests it at each call.
    const auto appliquer = [grille, visibilite, ordre] {
        if (!grille)
            return;
        for (auto it = visibilite->cbegin(); it != visibilite->cend(); ++it)
            grille->definirColonneVisible(it.key(), it.value());
        grille->definirOrdreChamps(*ordre);
    };
    // A field without a title in the map is shown under its own field name, the default given to
    // value().
    co_await HelperScreen::afficherDialogueReorganisationColonnes(
        visibilite, grille, [titres](const QString& champ) { return titres.value(champ, champ); }, appliquer,
        [visibilite, ordre, ordreInitial, visibiliteInitiale, appliquer] {
            *visibilite = visibiliteInitiale;
            *ordre = ordreInitial;
            appliquer();
        },
        ordre);
}

} // namespace

GrilleDonnees::GrilleDonnees(QList<ColonneGrille> colonnes, QList<LigneGrille> lignes, bool editable, bool filtrage,
                             ConfigurationGrille configuration, EvenementsGrille evenements, QWidget* parent)
    : QWidget(parent),
      _modele(new ModeleGrille(std::move(colonnes), this)),
      _filtre(nullptr),
      _configuration(std::move(configuration)),
      _evenements(std::move(evenements)),
      _editable(editable),
      _filtrage(filtrage)
{
    // Created here and not in the initialiser list: members are initialised in the order of their
    // declaration, and _filtre is declared before _configuration, so the delay would be read
    // before it exists.
    _filtre = new ModeleFiltreGrille(_modele, _configuration.delaiFiltre, this);
    _modele->definirEditable(editable);
    // Read from the member, since the parameter was moved from in the initialiser list.
    _modele->definirCouleurs(_evenements.rowColorCallback, _evenements.cellColorCallback);
    _modele->definirLignes(std::move(lignes));

    _vueDebut = new VueGrille(this);
    _vue = new VueGrille(this);
    _vueFin = new VueGrille(this);
    _margeDebut = new QWidget(this);
    _margeFin = new QWidget(this);
    QItemSelectionModel* selection = nullptr;
    // _vue comes first so that its selection model becomes the shared one, which the other two
    // then adopt. The rest of the class can therefore ask _vue for the current cell and selection
    // of the whole grid.
    for (VueGrille* vue : {_vue, _vueDebut, _vueFin}) {
        vue->setModel(_filtre);
        // One delegate per view: a shared one would send each editor's commit to every view.
        vue->setItemDelegate(new DelegueGrille(this));
        if (!selection) {
            selection = vue->selectionModel();
        } else {
            // setSelectionModel does not delete the model it replaces, so the view's own one is
            // kept in hand and deleted once it is no longer in use.
            QItemSelectionModel* propre = vue->selectionModel();
            vue->setSelectionModel(selection);
            delete propre;
        }
        // A column's width never cuts its title, whatever the language makes of it.
        const auto* entete = static_cast<const EnteteGrille*>(vue->horizontalHeader());
        // The wider of the two wins: a column asked at 80 whose title needs 110 starts at 110.
        for (int c = 0; c < _modele->columnCount(); ++c)
            vue->horizontalHeader()->resizeSection(c, qMax(_modele->colonne(c).largeur, entete->largeurTitre(c)));
        connect(vue->horizontalHeader(), &QHeaderView::sectionClicked, this, &GrilleDonnees::_basculerTri);
        // Connected after the first widths are set, because _ajusterVuesFigees needs the bands,
        // which do not exist yet. With a minimum of 60, a drag to 40 calls resizeSection(60),
        // which emits this signal again; that second pass takes the other branch and fits the
        // band. Size 0 is let through because it is what a section being hidden reports.
        connect(vue->horizontalHeader(), &QHeaderView::sectionResized, this, [this, vue](int c, int, int taille) {
            const int minimum = _modele->colonne(c).largeurMinimale;
            if (taille < minimum && taille > 0)
                vue->horizontalHeader()->resizeSection(c, minimum);
            else if (vue != _vue)
                _ajusterVuesFigees();
        });
        connect(vue, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (_evenements.onRowDoubleTap)
                _evenements.onRowDoubleTap(_evenement(index, QCursor::pos()));
        });
        // onSelected answers clicks in select mode alone; moving the current cell with the
        // keyboard or from code does not call it.
        connect(vue, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            if (!_editable && _evenements.onSelected)
                _evenements.onSelected(_evenement(index, QCursor::pos()));
        });
    }
    // The frozen views show no bars, yet their hidden vertical bars still hold the scroll offset.
    // Linking the three bars in both directions keeps the rows level whichever view scrolls, and
    // the exchange ends by itself because QScrollBar emits valueChanged only when its value really
    // changes.
    for (VueGrille* figee : {_vueDebut, _vueFin}) {
        figee->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        figee->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        for (VueGrille* autre : {_vue, _vueDebut, _vueFin}) {
            if (autre != figee)
                connect(figee->verticalScrollBar(), &QScrollBar::valueChanged, autre->verticalScrollBar(),
                        &QScrollBar::setValue);
        }
        connect(_vue->verticalScrollBar(), &QScrollBar::valueChanged, figee->verticalScrollBar(), &QScrollBar::setValue);
    }
    // The range changes when columns no longer fit or fit again, which is when the horizontal bar
    // can come or go and the spacers under the frozen views need another height.
    connect(_vue->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &GrilleDonnees::_ajusterVuesFigees);
    // The rows placed again (a sort, a long list's filter): a current row the filter took away
    // leaves the current cell at its place in the list, as a removal of rows does; the current
    // row in view stays in view (a long list's sort lands after the click, and a product just
    // made current would move out of sight), the columns in view staying.
    connect(_filtre, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        const QModelIndex courant = _vue->selectionModel()->currentIndex();
        _placeCourante = std::nullopt;
        if (!courant.isValid())
            return;
        // Kept as plain numbers, because the index itself becomes invalid if the filter drops its
        // row.
        _placeCourante = PositionCellule{courant.row(), courant.column()};
        const int y = _vue->rowViewportPosition(courant.row());
        // A row partly in view counts as in view: at y = -10 with a height of 30, 20 pixels still
        // show. A row starting exactly at the viewport's height does not count.
        _courantEnVue = y + _vue->rowHeight(courant.row()) > 0 && y < _vue->viewport()->height();
    });
    connect(_filtre, &QAbstractItemModel::layoutChanged, this, [this] {
        QModelIndex courant = _vue->selectionModel()->currentIndex();
        // Taken and cleared in one step, so a place saved for one layout change is not used again
        // by a later one.
        const std::optional<PositionCellule> avant = std::exchange(_placeCourante, std::nullopt);
        if (!courant.isValid() && avant && _filtre->rowCount() > 0) {
            // The saved row is capped to the last one left: with row 7 current and 5 rows
            // remaining, row 4 becomes current. NoUpdate leaves the selection as it is.
            courant = _filtre->index(std::min(avant->ligne, _filtre->rowCount() - 1), avant->colonne);
            _vue->selectionModel()->setCurrentIndex(courant, QItemSelectionModel::NoUpdate);
        }
        if (std::exchange(_courantEnVue, false) && courant.isValid()) {
            // scrollTo may also scroll sideways to reveal the cell, so the horizontal position is
            // noted before and put back after.
            QScrollBar* colonnes = _vue->horizontalScrollBar();
            const int x = colonnes->value();
            vuePourColonne(courant.column())->scrollTo(courant);
            colonnes->setValue(x);
        }
    });
    if (!editable) {
        // Select mode: the columns keep their place and have no menu.
        for (VueGrille* vue : {_vue, _vueDebut, _vueFin})
            vue->horizontalHeader()->setSectionsMovable(false);
    }
    connect(_modele, &ModeleGrille::celluleModifiee, this, [this](const ChangementCellule& changement) {
        if (_evenements.onChanged)
            _evenements.onChanged(changement);
    });
    connect(_filtre, &ModeleFiltreGrille::filtresAppliques, this, [this] {
        for (VueGrille* vue : {_vue, _vueDebut, _vueFin})
            vue->horizontalHeader()->viewport()->update();
    });
    // Several columns may share one redraw source. The set connects it once, otherwise a single
    // request would trigger as many repaints as there are columns using it.
    QSet<QObject*> sources;
    for (int c = 0; c < _modele->columnCount(); ++c) {
        const auto& rendu = _modele->colonne(c).rendu;
        if (rendu && rendu->sourceRedessin && !sources.contains(rendu->sourceRedessin.data())) {
            sources.insert(rendu->sourceRedessin.data());
            // The source is handled as a plain QObject, hence the connection by signal name, which
            // Qt resolves at run time and not at compile time.
            connect(rendu->sourceRedessin.data(), SIGNAL(redessinerDemande()), _vue->viewport(), SLOT(update()));
            connect(rendu->sourceRedessin.data(), SIGNAL(redessinerDemande()), _vueDebut->viewport(), SLOT(update()));
            connect(rendu->sourceRedessin.data(), SIGNAL(redessinerDemande()), _vueFin->viewport(), SLOT(update()));
        }
    }

    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);
    rangee->addWidget(bandeFigee(this, _vueDebut, _margeDebut));
    rangee->addWidget(_vue, 1);
    rangee->addWidget(bandeFigee(this, _vueFin, _margeFin));
    _preparerCelluleBoutiques();
    // Must come after the bands are built: it ends by showing or hiding the parent of each frozen
    // view, and until then that parent is the grid itself.
    _repartirColonnes();
    // Giving focus to the grid sends it to the scrolling view, which receives the keys.
    setFocusProxy(_vue);
}

void GrilleDonnees::_preparerCelluleBoutiques()
{
    bool colonneBoutiques = false;
    for (int c = 0; c < _modele->columnCount(); ++c)
        colonneBoutiques = colonneBoutiques || _modele->colonne(c).selecteurBoutiques;
    if (!colonneBoutiques)
        return;
    // One cell object serves all the shop columns. _indexBoutiques tells which cell a choice is
    // for, so ouvrirMenuBoutiques sets it before the menu opens.
    _celluleBoutiques = new CelluleBoutiqueSelecteur({}, [this](const QList<int>& ids) {
        // The persistent index turns invalid when its row is removed or the model is reset; a
        // choice arriving after that is dropped.
        if (!_indexBoutiques.isValid())
            return;
        QStringList textes;
        for (const int id : ids)
            textes.append(QString::number(id));
        // Ids 1 and 3 are stored as "1,3", the text form that lireIdsBoutiques reads back.
        _modele->setData(_indexBoutiques, textes.join(u','), Qt::EditRole);
    }, this);
    connect(_celluleBoutiques, &CelluleBoutiqueSelecteur::aRedessiner, this, [this] {
        for (VueGrille* vue : {_vue, _vueDebut, _vueFin})
            vue->viewport()->update();
    });
    // The row being chosen changed from elsewhere: the menu follows its ids.
    connect(_modele, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& haut, const QModelIndex& bas) {
        // The test is on rows alone, so a change to another column of the same row also reloads
        // the ids. For example, a change over rows 2 to 5 reaches a menu on row 3.
        if (_indexBoutiques.isValid() && _indexBoutiques.row() >= haut.row() && _indexBoutiques.row() <= bas.row())
            _celluleBoutiques->definirBoutiquesIds(lireIdsBoutiques(_indexBoutiques.data(Qt::EditRole)));
    });
    // New rows: the menu of a row that is gone closes.
    connect(_modele, &QAbstractItemModel::modelReset, this, [this] {
        if (QMenu* menu = _celluleBoutiques->menuOuvert())
            menu->close();
    });
}

QList<int> GrilleDonnees::lireIdsBoutiques(const QVariant& valeur)
{
    QList<int> ids;
    // Strings are ruled out first, so that text always goes to the comma parsing below, whatever
    // conversions QVariant offers.
    if (valeur.typeId() != QMetaType::QString && valeur.canConvert<QVariantList>()) {
        for (const QVariant& id : valeur.value<QVariantList>())
            ids.append(id.toInt());
        return ids;
    }
    // Empty parts and parts that are not whole numbers are left out: "1, x,,3" gives 1 and 3. An
    // empty or null value gives an empty list.
    for (const QString& texte : valeur.toString().split(u',', Qt::SkipEmptyParts)) {
        bool nombre = false;
        const int id = texte.trimmed().toInt(&nombre);
        if (nombre)
            ids.append(id);
    }
    return ids;
}

bool GrilleDonnees::ouvrirMenuBoutiques(QTableView* vue, const QModelIndex& index)
{
    if (!_celluleBoutiques || !index.isValid())
        return false;
    // The index comes from a view, so it counts filtered rows; the model is written with source
    // indexes, and that is the kind kept in _indexBoutiques.
    const QModelIndex source = _filtre->mapToSource(index);
    const ColonneGrille& colonne = _modele->colonne(source.column());
    if (!colonne.selecteurBoutiques || !_editable || colonne.lectureSeule)
        return false;
    // Closed before _indexBoutiques moves on, so that anything the old menu reports while closing
    // still goes to its own row.
    if (QMenu* ouvert = _celluleBoutiques->menuOuvert())
        ouvert->close();
    _indexBoutiques = QPersistentModelIndex(source);
    _celluleBoutiques->definirBoutiquesIds(lireIdsBoutiques(source.data(Qt::EditRole)));
    return _celluleBoutiques->ouvrirMenu(vue->viewport(), vue->visualRect(index)) != nullptr;
}

QModelIndex GrilleDonnees::celluleMenuBoutiques() const
{
    // _indexBoutiques keeps its value after the menu closes, so it is the open menu, not a valid
    // index, that tells whether a cell is being chosen.
    if (!_celluleBoutiques || !_celluleBoutiques->menuOuvert())
        return {};
    return _indexBoutiques;
}

GrilleDonnees::~GrilleDonnees()
{
    // The views and their headers go while the grid is whole: the base class would hide them
    // later, and a header sizing itself then would read this grid half destroyed.
    const QList<QWidget*> enfants = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Direct children are enough: the frozen views and their spacers belong to the bands and go
    // with them, and a recursive list would delete them twice. The models are not widgets, so they
    // are still there while the views are destroyed.
    qDeleteAll(enfants);
}

QTableView* GrilleDonnees::vuePrincipale() const { return _vue; }
QTableView* GrilleDonnees::vueDebut() const { return _vueDebut; }
QTableView* GrilleDonnees::vueFin() const { return _vueFin; }

QTableView* GrilleDonnees::vuePourColonne(int colonne) const
{
    // A column out of range falls back to the scrolling view, so callers can use the result
    // without a null test.
    if (colonne < 0 || colonne >= _modele->columnCount())
        return _vue;
    switch (_modele->colonne(colonne).figee) {
    case PositionFigee::debut:
        return _vueDebut;
    case PositionFigee::fin:
        return _vueFin;
    case PositionFigee::aucune:
        break;
    }
    return _vue;
}

void GrilleDonnees::_repartirColonnes()
{
    // The three conditions exclude one another: a visible column shows in exactly one view, and a
    // masked one in none.
    for (int c = 0; c < _modele->columnCount(); ++c) {
        const ColonneGrille& colonne = _modele->colonne(c);
        _vueDebut->setColumnHidden(c, colonne.masquee || colonne.figee != PositionFigee::debut);
        _vue->setColumnHidden(c, colonne.masquee || colonne.figee != PositionFigee::aucune);
        _vueFin->setColumnHidden(c, colonne.masquee || colonne.figee != PositionFigee::fin);
    }
    _ajusterVuesFigees();
}

void GrilleDonnees::_ajusterVuesFigees()
{
    // The spacers take the bar's height only while it shows. Without this the frozen views would
    // be taller than the scrolling area and the last rows would not line up.
    const int barre = _vue->horizontalScrollBar()->isVisible() ? _vue->horizontalScrollBar()->height() : 0;
    for (auto [vue, marge] : {std::pair{_vueDebut, _margeDebut}, std::pair{_vueFin, _margeFin}}) {
        int largeur = 0;
        for (int c = 0; c < _modele->columnCount(); ++c) {
            if (!vue->isColumnHidden(c))
                largeur += vue->horizontalHeader()->sectionSize(c);
        }
        // The whole band is hidden, spacer included, so that a side without columns takes no room
        // in the row.
        vue->parentWidget()->setVisible(largeur > 0);
        // The frame is counted on both sides: columns of 80 and 120 with a frame of 1 give 202.
        vue->setFixedWidth(largeur + 2 * vue->frameWidth());
        marge->setFixedHeight(barre);
    }
}

void GrilleDonnees::definirLignes(QList<LigneGrille> lignes)
{
    _modele->definirLignes(std::move(lignes));
}

void GrilleDonnees::ajouterLigne(LigneGrille ligne)
{
    _modele->ajouterLigne(std::move(ligne));
}

int GrilleDonnees::nombreLignes() const
{
    return _filtre->rowCount();
}

int GrilleDonnees::ligneModele(int ligneAffichee) const
{
    // Turns a place on screen into a place in the model: after a sort, the row shown first may be,
    // say, model row 4.
    return _filtre->mapToSource(_filtre->index(ligneAffichee, 0)).row();
}

const ColonneGrille* GrilleDonnees::colonne(const QString& champ) const
{
    const int indice = _modele->indiceColonne(champ);
    // Points at the model's own entry, not a copy, so it must not be kept beyond the life of the
    // grid.
    return indice < 0 ? nullptr : &_modele->colonne(indice);
}

QList<ColonneGrille> GrilleDonnees::colonnes() const
{
    QList<ColonneGrille> liste = _modele->colonnes();
    // The user's resizing changes the headers and not the model's entries, so the copies are
    // filled with the live widths before they are returned.
    for (int c = 0; c < liste.size(); ++c)
        liste[c].largeur = largeurColonne(liste.at(c).champ);
    return liste;
}

int GrilleDonnees::largeurColonne(const QString& champ) const
{
    const int indice = _modele->indiceColonne(champ);
    if (indice < 0)
        return 0;
    // The width is read from the view that owns the column, as the other two keep a width of their
    // own for it. QHeaderView gives 0 for a hidden section.
    return vuePourColonne(indice)->horizontalHeader()->sectionSize(indice);
}

void GrilleDonnees::definirPositionFigee(const QString& champ, PositionFigee position)
{
    const int indice = _modele->indiceColonne(champ);
    if (indice < 0)
        return;
    // Read before the side changes: vuePourColonne chooses by that side, and afterwards it would
    // return the width held by the new view.
    const int largeur = largeurColonne(champ);
    _modele->colonneModifiable(indice).figee = position;
    // The new view still hides the column at this point; QHeaderView remembers the size and uses
    // it when _repartirColonnes shows the section.
    vuePourColonne(indice)->horizontalHeader()->resizeSection(indice, largeur);
    _repartirColonnes();
}

void GrilleDonnees::retraduireColonnes(const QList<ColonneGrille>& colonnes)
{
    for (const ColonneGrille& nouvelle : colonnes) {
        const int indice = _modele->indiceColonne(nouvelle.champ);
        if (indice < 0)
            continue;
        ColonneGrille& colonne = _modele->colonneModifiable(indice);
        // Three properties alone are taken over, so the given columns may carry other widths,
        // sides or visibility without effect. Unknown fields are skipped, and grid columns missing
        // from the list keep their texts.
        colonne.titre = nouvelle.titre;
        colonne.choix = nouvelle.choix;
        colonne.indiceRecherche = nouvelle.indiceRecherche;
    }
    for (QTableView* vue : {vueDebut(), vuePrincipale(), vueFin()}) {
        vue->horizontalHeader()->viewport()->update();
        vue->viewport()->update();
    }
}

void GrilleDonnees::definirColonneVisible(const QString& champ, bool visible)
{
    const int indice = _modele->indiceColonne(champ);
    if (indice < 0)
        return;
    _modele->colonneModifiable(indice).masquee = !visible;
    _repartirColonnes();
}

void GrilleDonnees::ajusterLargeur(const QString& champ)
{
    const int indice = _modele->indiceColonne(champ);
    if (indice < 0)
        return;
    QTableView* vue = vuePourColonne(indice);
    vue->resizeColumnToContents(indice);
    // The content can be narrower than allowed: 35 pixels of text with a minimum of 60 end at 60.
    const int minimum = _modele->colonne(indice).largeurMinimale;
    if (vue->horizontalHeader()->sectionSize(indice) < minimum)
        vue->horizontalHeader()->resizeSection(indice, minimum);
    _ajusterVuesFigees();
}

QList<int> GrilleDonnees::colonnesVisiblesOrdonnees() const
{
    QList<int> ordre;
    for (QTableView* vue : {static_cast<QTableView*>(_vueDebut), static_cast<QTableView*>(_vue),
                            static_cast<QTableView*>(_vueFin)}) {
        const QHeaderView* entete = vue->horizontalHeader();
        // Walks the places on screen and asks which model column stands there. As a shown column
        // is hidden in the two other views, it enters the list once.
        for (int v = 0; v < entete->count(); ++v) {
            const int c = entete->logicalIndex(v);
            if (!vue->isColumnHidden(c))
                ordre.append(c);
        }
    }
    return ordre;
}

QStringList GrilleDonnees::ordreChamps() const
{
    QStringList champs;
    // One header is enough to name every field, since each view has a section for every column,
    // even those it hides.
    const QHeaderView* entete = _vue->horizontalHeader();
    for (int v = 0; v < entete->count(); ++v)
        champs.append(_modele->colonne(entete->logicalIndex(v)).champ);
    return champs;
}

void GrilleDonnees::definirOrdreChamps(const QStringList& champs)
{
    // Advances for known fields only: with "b", "x", "a" and no column "x", b goes to place 0 and
    // a to place 1. Columns that are not listed end up after the listed ones.
    int place = 0;
    for (const QString& champ : champs) {
        const int indice = _modele->indiceColonne(champ);
        if (indice < 0)
            continue;
        // All three headers get the same move, so a column keeps its place when it is later frozen
        // or released. visualIndex is asked again each time because earlier moves have shifted the
        // sections.
        for (VueGrille* vue : {_vue, _vueDebut, _vueFin}) {
            QHeaderView* entete = vue->horizontalHeader();
            entete->moveSection(entete->visualIndex(indice), place);
        }
        ++place;
    }
}

std::optional<PositionCellule> GrilleDonnees::celluleCourante() const
{
    const QModelIndex courant = _vue->selectionModel()->currentIndex();
    if (!courant.isValid())
        return std::nullopt;
    return PositionCellule{courant.row(), courant.column()};
}

void GrilleDonnees::definirCelluleCourante(int ligne, int colonne)
{
    const QModelIndex index = _filtre->index(ligne, colonne);
    if (!index.isValid())
        return;
    QTableView* vue = vuePourColonne(colonne);
    // Noted before anything moves: focus follows the cell to its view if the grid already had it,
    // and is not taken from another control otherwise.
    const bool avaitFocus = _vue->hasFocus() || _vueDebut->hasFocus() || _vueFin->hasFocus();
    _vue->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    vue->scrollTo(index);
    if (avaitFocus)
        vue->setFocus();
}

void GrilleDonnees::effacerCelluleCourante()
{
    _vue->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

QList<int> GrilleDonnees::lignesSelectionnees() const
{
    QList<int> lignes;
    // selectedRows gives filter rows in no promised order, hence the mapping and the sort: model
    // rows 7 and 2 come back as 2 and 7. valeursSelectionnees follows that same order.
    for (const QModelIndex& index : _vue->selectionModel()->selectedRows())
        lignes.append(_filtre->mapToSource(index).row());
    std::sort(lignes.begin(), lignes.end());
    return lignes;
}

QList<LigneGrille> GrilleDonnees::valeursSelectionnees() const
{
    QList<LigneGrille> valeurs;
    for (const int ligne : lignesSelectionnees())
        valeurs.append(_modele->ligne(ligne));
    return valeurs;
}

void GrilleDonnees::effacerSelection()
{
    _vue->selectionModel()->clearSelection();
}

bool GrilleDonnees::estEnEdition() const
{
    return _vue->enEdition() || _vueDebut->enEdition() || _vueFin->enEdition();
}

void GrilleDonnees::commencerEdition()
{
    const QModelIndex courant = _vue->selectionModel()->currentIndex();
    if (!_editable || !courant.isValid())
        return;
    QTableView* vue = vuePourColonne(courant.column());
    // Focus goes first to the view that shows the column; the same cell is hidden in the two
    // others and could not be edited there.
    vue->setFocus();
    vue->edit(courant);
}

void GrilleDonnees::terminerEdition()
{
    for (VueGrille* vue : {_vue, _vueDebut, _vueFin}) {
        // Focus returns to the view whose editor was closed, so keyboard use goes on from the same
        // cell; views that were not editing are left alone.
        if (vue->terminerEdition())
            vue->setFocus();
    }
}

std::optional<QString> GrilleDonnees::champTrie() const
{
    if (_colonneTriee < 0)
        return std::nullopt;
    return _modele->colonne(_colonneTriee).champ;
}

void GrilleDonnees::trier(const QString& champ, Qt::SortOrder ordre)
{
    const int indice = _modele->indiceColonne(champ);
    if (indice < 0)
        return;
    // Recorded before the sort, so that code reacting to the model's signals during it already
    // reads the new column and order. The triable flag is not tested here, but in _basculerTri,
    // for clicks on titles.
    _colonneTriee = indice;
    _ordreTri = ordre;
    _filtre->sort(indice, ordre);
    for (VueGrille* vue : {_vue, _vueDebut, _vueFin})
        vue->horizontalHeader()->viewport()->update();
    Q_EMIT triChange();
}

void GrilleDonnees::_basculerTri(int colonne)
{
    if (colonne < 0 || !_modele->colonne(colonne).triable)
        return;
    // Ascending, descending, then the rows' own order.
    if (_colonneTriee != colonne) {
        trier(_modele->colonne(colonne).champ, Qt::AscendingOrder);
    } else if (_ordreTri == Qt::AscendingOrder) {
        trier(_modele->colonne(colonne).champ, Qt::DescendingOrder);
    } else {
        // _ordreTri stays at descending here, so ordreTri() has meaning only while champTrie()
        // holds a field. With -1 stored, the next click on any sortable title starts again at
        // ascending.
        _colonneTriee = -1;
        _filtre->sort(-1);
        for (VueGrille* vue : {_vue, _vueDebut, _vueFin})
            vue->horizontalHeader()->viewport()->update();
        Q_EMIT triChange();
    }
}

void GrilleDonnees::afficherDerniereLigne()
{
    const int derniere = nombreLignes() - 1;
    const QList<int> colonnes = colonnesVisiblesOrdonnees();
    if (derniere < 0 || colonnes.isEmpty())
        return;
    definirCelluleCourante(derniere, colonnes.first());
    _vue->scrollToBottom();
}

bool GrilleDonnees::executerRaccourci(QKeyEvent& evenement)
{
    int touche = evenement.key();
    // Keypad keys are matched like their main keyboard twins, since the table is looked up with
    // the exact combination.
    Qt::KeyboardModifiers modificateurs = evenement.modifiers() & ~Qt::KeypadModifier;
    // Shift+Tab may arrive as Backtab, or as Tab with Shift. Both become Shift+Backtab, so one
    // entry in the table covers them.
    if (touche == Qt::Key_Backtab || (touche == Qt::Key_Tab && (modificateurs & Qt::ShiftModifier))) {
        touche = Qt::Key_Backtab;
        modificateurs |= Qt::ShiftModifier;
    }
    const auto action = _configuration.raccourcis.value(QKeyCombination(modificateurs, Qt::Key(touche)).toCombined());
    if (!action)
        return false;
    if (action->executer(evenement, *this))
        return true;
    // The action exists but declined the event. For other keys that hands the event back to the
    // caller; for Tab it means there was no further cell, so focus leaves the grid.
    if (touche != Qt::Key_Tab && touche != Qt::Key_Backtab)
        return false;
    quitterGrille(touche == Qt::Key_Tab);
    return true;
}

void GrilleDonnees::quitterGrille(bool suivant)
{
    terminerEdition();
    // The window's focus chain from the grid itself, its own views and editors skipped: the
    // first control beyond them that takes Tab, as Qt would choose it.
    QWidget* cible = this;
    // The chain is circular, so coming back to the grid means that no other control qualifies, and
    // focus stays where it is.
    for (;;) {
        cible = suivant ? cible->nextInFocusChain() : cible->previousInFocusChain();
        if (!cible || cible == this)
            return;
        if (isAncestorOf(cible) || cible->window() != window())
            continue;
        // A control with a focus proxy is passed over, as it would only hand the focus to another
        // widget.
        if ((cible->focusPolicy() & Qt::TabFocus) && cible->isVisible() && cible->isEnabled() && !cible->focusProxy())
            break;
    }
    cible->setFocus(suivant ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void GrilleDonnees::ouvrirFiltre(int colonne)
{
    if (!_filtrage || colonne < 0 || !_modele->colonne(colonne).filtrable)
        return;
    QTableView* vue = vuePourColonne(colonne);
    auto* entete = static_cast<EnteteGrille*>(vue->horizontalHeader());
    // Made without a parent, as a popup window that deletes itself on closing, so nothing here
    // keeps a pointer to it.
    auto* champ = new QLineEdit;
    champ->setObjectName(QStringLiteral("filtre_") + _modele->colonne(colonne).champ);
    champ->setWindowFlags(Qt::Popup);
    champ->setAttribute(Qt::WA_DeleteOnClose);
    champ->setClearButtonEnabled(true);
    champ->setPlaceholderText(traduire(QStringLiteral("commun.colonnes.filtrer")));
    // Set before textChanged is connected, so reopening the field on an active filter does not
    // apply that filter again.
    champ->setText(_filtre->filtre(colonne));
    // A narrow column still gets a usable field: at 90 pixels wide the field takes 180, at 250 it
    // takes 250.
    champ->setFixedWidth(qMax(180, entete->sectionSize(colonne)));
    champ->move(entete->mapToGlobal(QPoint(entete->sectionViewportPosition(colonne), entete->height())));
    connect(champ, &QLineEdit::textChanged, this, [this, colonne](const QString& texte) {
        _filtre->definirFiltre(colonne, texte);
    });
    connect(champ, &QLineEdit::returnPressed, champ, &QWidget::close);
    auto* fermer = new QAction(champ);
    fermer->setShortcut(Qt::Key_Escape);
    // Limits Escape to the moment when the field itself has focus.
    fermer->setShortcutContext(Qt::WidgetShortcut);
    champ->addAction(fermer);
    connect(fermer, &QAction::triggered, champ, &QWidget::close);
    champ->setAccessibleName(_modele->colonne(colonne).titre);
    champ->show();
    champ->setFocus();
}

EvenementLigneGrille GrilleDonnees::_evenement(const QModelIndex& index, const QPoint& positionGlobale) const
{
    // Callbacks receive the model row, which stays meaningful whatever the sort or filter; the
    // field and values are read from the same source row.
    const QModelIndex source = _filtre->mapToSource(index);
    return EvenementLigneGrille{source.row(), _modele->colonne(source.column()).champ, _modele->ligne(source.row()),
                                positionGlobale};
}

bool GrilleDonnees::_ouvrirLigneClavier(VueGrille* vue, const QModelIndex& index)
{
    if (_editable || !_evenements.onRowDoubleTap || !index.isValid())
        return false;
    // No pointer is involved, so the centre of the cell stands in for the cursor position that a
    // double click reports.
    _evenements.onRowDoubleTap(_evenement(index, vue->viewport()->mapToGlobal(vue->visualRect(index).center())));
    return true;
}

void GrilleDonnees::_surMenuColonne(int colonne, const QPoint& positionGlobale)
{
    if (colonne < 0 || !_modele->colonne(colonne).menuColonne)
        return;
    const QString champ = _modele->colonne(colonne).champ;
    if (isSignalConnected(QMetaMethod::fromSignal(&GrilleDonnees::menuColonneDemande))) {
        Q_EMIT menuColonneDemande(champ, positionGlobale);
        return;
    }
    // Nobody answers for the grid: the column menu on the grid's own columns.
    QPointer<GrilleDonnees> moi(this);
    // Captured when the menu opens, so the toggle does the opposite of what the menu was given,
    // even if the column changes meanwhile.
    const bool visible = !_modele->colonne(colonne).masquee;
    demarrerDetache(HelperScreen::afficherMenuContextuelHeader(
        this, positionGlobale, visible, champ,
        [moi] {
            if (moi)
                demarrerDetache(reorganiserColonnesGrilleDonnees(moi));
        },
        [moi, champ, visible] {
            if (moi)
                moi->definirColonneVisible(champ, !visible);
        },
        this));
}

void GrilleDonnees::_surMenuLigne(VueGrille* vue, const QPoint& positionVue, bool clavier)
{
    // From the keyboard the current cell is used and positionVue is ignored. A click on empty
    // space below the rows gives an invalid index, and no callback runs.
    const QModelIndex index = clavier ? vue->currentIndex() : vue->indexAt(positionVue);
    if (!index.isValid() || !_evenements.onRowSecondaryTap)
        return;
    const QPoint position = clavier ? vue->visualRect(index).center() : positionVue;
    _evenements.onRowSecondaryTap(_evenement(index, vue->viewport()->mapToGlobal(position)));
}
