/*
 * Shows a category tree as one page of a stack whose other pages are a spinner, an error with a
 * retry action and a plain message. Each state from the bloc picks the page, and a loaded state
 * builds a new model that replaces the one in the view. The selected category is not held by the
 * view: it is asked for through a callback while painting, and clicks or keys report a choice
 * through another callback. A version counter tells a requested rebuild from a mere data refresh,
 * and a generation counter cancels delayed openings meant for a replaced model.
 */
#include "presentation/screens/produits/arbre_categories_produits.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/widgets/navigation/modele_arbre_categories.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/widget_etat_vide.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int hauteurNoeud = 30;
constexpr int espaceChevron = 30;

// Draws one node: the selected one on a light blue rounded box, its icon (a house on the first
// level, a folder below) and name coloured by state, and the product count in a badge.
class DelegueNoeudCategorie : public QStyledItemDelegate {
public:
    // The selection is read through the callback at paint time, so the delegate stores no id that
    // could go stale. An empty callback means that no node is drawn as selected.
    DelegueNoeudCategorie(std::function<std::optional<qint64>()> idSelectionnee, QObject* parent)
        : QStyledItemDelegate(parent), _idSelectionnee(std::move(idSelectionnee))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The fixed height keeps the promise made to the view by setUniformRowHeights; rows of
        // varying height would be laid out wrongly.
        return {QStyledItemDelegate::sizeHint(option, index).width(), hauteurNoeud};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const qint64 id = index.data(ModeleArbreCategories::RoleIdCategorie).toLongLong();
        const bool active = index.data(ModeleArbreCategories::RoleActive).toBool();
        const bool selectionne = _idSelectionnee && _idSelectionnee() == id;
        const qint64 nombre = index.data(ModeleArbreCategories::RoleNombreProduits).toLongLong();
        // A row 200 wide and 30 high starting at x 20 and y 0 gives a box from x 22 to 209, 26
        // high: 2 pixels off the left, top and bottom, and 30 / 3 = 10 off the right.
        const QRect zone = option.rect.adjusted(2, 2, -espaceChevron / 3, -2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (selectionne) {
            QPainterPath chemin;
            chemin.addRoundedRect(QRectF(zone), 6, 6);
            p->fillPath(chemin, ConstantesInterface::couleurBleuTresClair());
            p->setPen(QPen(ConstantesInterface::couleurBleuClair(), 1));
            p->drawPath(chemin);
        }
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(ConstantesInterface::couleurBleuMoyen(), 1.5, Qt::DashLine));
            p->drawRoundedRect(QRectF(zone).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        // Selection wins over activity for the icon, whereas the name further down tests activity
        // first: a selected inactive category gets a dark blue icon and a grey name.
        const QColor couleurIcone = selectionne ? ConstantesInterface::couleurBleuFonce()
                                    : active    ? ConstantesInterface::couleurOrangeFonce()
                                                : ConstantesInterface::couleurGrisFonce();
        const bool premierNiveau = index.data(ModeleArbreCategories::RolePremierNiveau).toBool();
        const QRect icone(zone.left() + 4, zone.center().y() - 9, 18, 18);
        Pictogrammes::icone(premierNiveau ? Pictogramme::accueil : Pictogramme::dossier, couleurIcone).paint(p, icone);

        QFont police = option.font;
        police.setBold(selectionne);
        p->setFont(police);
        const QFontMetrics mesure(police);
        // Right limit for what is still to be drawn; it moves left when a badge takes its place,
        // so the name can never run under the badge.
        int droite = zone.right() - 4;
        QString badge;
        QRect zoneBadge;
        if (nombre > 0) {
            badge = QLocale().toString(nombre);
            QFont petite = police;
            petite.setBold(false);
            // pixelSize() is -1 for a font sized in points, hence the fallback of 10. Otherwise
            // the badge is 2 pixels smaller than the name but at least 9: 13 gives 11, and 10
            // gives 9.
            petite.setPixelSize(std::max(9, police.pixelSize() > 0 ? police.pixelSize() - 2 : 10));
            const int largeur = QFontMetrics(petite).horizontalAdvance(badge) + 12;
            // With the row above, droite is 205; a badge 30 wide starts at x 175 and leaves 169 as
            // the new limit for the name.
            zoneBadge = QRect(droite - largeur, zone.center().y() - 9, largeur, 18);
            droite = zoneBadge.left() - 6;
            QPainterPath chemin;
            chemin.addRoundedRect(QRectF(zoneBadge), 9, 9);
            p->fillPath(chemin, selectionne ? ConstantesInterface::couleurBleuClair() : ConstantesInterface::couleurGrisTresClair());
            p->setFont(petite);
            p->setPen(selectionne ? ConstantesInterface::couleurBleuFonce() : ConstantesInterface::couleurGrisFonce());
            p->drawText(zoneBadge, Qt::AlignCenter, badge);
            p->setFont(police);
        }
        // With the icon ending at x 43 and droite at 169, the name starts at 49 and gets 169 - 43
        // - 6 = 120 pixels. The floor of 0 covers a row too narrow for icon and badge together.
        const QRect zoneNom(icone.right() + 6, zone.top(), std::max(0, droite - icone.right() - 6), zone.height());
        p->setPen(!active      ? ConstantesInterface::couleurGrisFonce()
                  : selectionne ? ConstantesInterface::couleurBleuFonce()
                                : QColor(Qt::black));
        p->drawText(zoneNom, Qt::AlignVCenter | Qt::AlignLeft,
                    mesure.elidedText(index.data().toString(), Qt::ElideRight, zoneNom.width()));
        p->restore();
    }

private:
    std::function<std::optional<qint64>()> _idSelectionnee;
};

} // namespace

ModeleArbreCategories* ArbreCategoriesProduits::modele() const
{
    return _modele;
}

// Builds the four pages before applying any state, because _appliquerEtat and the event filter use
// them without testing for null.
ArbreCategoriesProduits::ArbreCategoriesProduits(std::shared_ptr<CategorieBloc> bloc, Rappels rappels, QWidget* parent)
    : QWidget(parent), _bloc(std::move(bloc)), _rappels(std::move(rappels))
{
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    _pile = new QStackedWidget(this);
    colonne->addWidget(_pile);

    _chargement = new QWidget(_pile);
    auto* centre = new QVBoxLayout(_chargement);
    centre->addStretch(1);
    centre->addWidget(new IndicateurRotatif(ConstantesInterface::couleurBleuMoyen(), 32, 3, _chargement), 0, Qt::AlignCenter);
    centre->addStretch(1);
    _pile->addWidget(_chargement);

    _hoteErreur = new QWidget(_pile);
    new QVBoxLayout(_hoteErreur);
    _hoteErreur->layout()->setContentsMargins(0, 0, 0, 0);
    _pile->addWidget(_hoteErreur);

    _vue = new QTreeView(_pile);
    _vue->setObjectName(QStringLiteral("arbreCategoriesProduits"));
    _vue->setHeaderHidden(true);
    _vue->setIndentation(20);
    _vue->setUniformRowHeights(true);
    _vue->setRootIsDecorated(true);
    _vue->setExpandsOnDoubleClick(false);
    // The view's own selection stays off because the delegate draws it from the callback. The
    // current index still exists and serves keyboard movement.
    _vue->setSelectionMode(QAbstractItemView::NoSelection);
    _vue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _vue->setFrameShape(QFrame::NoFrame);
    _vue->setItemDelegate(new DelegueNoeudCategorie(_rappels.idSelectionnee, _vue));
    // Two filters are needed: mouse presses arrive at the viewport, key presses at the view
    // itself.
    _vue->viewport()->installEventFilter(this);
    _vue->installEventFilter(this);
    connect(_vue, &QTreeView::clicked, this, [this](const QModelIndex& index) { _choisir(index); });
    _pile->addWidget(_vue);

    _message = new QLabel(_pile);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setTextFormat(Qt::PlainText);
    _pile->addWidget(_message);

    // The present state is applied by hand before listening, so the right page shows even if the
    // bloc does not change again.
    _appliquerEtat(_bloc->etat());
    _bloc->ecouter(this, [this](const CategorieState& etat) { _appliquerEtat(etat); });
}

ArbreCategoriesProduits::~ArbreCategoriesProduits() = default;

// Maps each state to a page. Only a loaded state touches the model, so the tree's open nodes
// survive a pass through loading or error.
void ArbreCategoriesProduits::_appliquerEtat(const CategorieState& etat)
{
    if (std::holds_alternative<CategorieInitial>(etat) || std::holds_alternative<CategorieChargement>(etat)) {
        _pile->setCurrentWidget(_chargement);
        return;
    }
    if (const auto* erreur = std::get_if<CategorieErreur>(&etat)) {
        // The error page holds one widget at a time; deleting the former one also takes it out of
        // the layout.
        delete _erreur;
        _erreur = new WidgetEtatVide(Pictogramme::erreur, TexteEtatVide::cle(QStringLiteral("commun.erreur_chargement")),
                                     TexteEtatVide(erreur->message), TexteEtatVide::cle(QStringLiteral("commun.reessayer")),
                                     [this] {
                                         if (_rappels.reessayer)
                                             _rappels.reessayer();
                                     },
                                     ConstantesInterface::couleurRougeClair(), nullptr, _hoteErreur);
        _hoteErreur->layout()->addWidget(_erreur);
        _pile->setCurrentWidget(_hoteErreur);
        return;
    }
    if (const CategoriesChargees* charge = etatCategoriesCharge(etat)) {
        // Differing versions mean that the tree in the view predates the last reconstruire(), so
        // its open nodes must not be carried over.
        _afficherArbre(charge->categories, _versionVue != _version);
        if (_rappels.categoriesChargees)
            _rappels.categoriesChargees();
        return;
    }
    _cleMessage = QStringLiteral("messages.etat_inconnu");
    _message->setText(traduire(*_cleMessage));
    _pile->setCurrentWidget(_message);
}

// Replaces the model, then restores the current node and, within one version, the open nodes. They
// are remembered by category id because indexes of the old model mean nothing in the new one.
void ArbreCategoriesProduits::_afficherArbre(const QList<Categorie>& categories, bool nouvelleVersion)
{
    // Without a language callback, language id 1 is used. A null result shows the message and
    // leaves _versionVue as it was, so a pending new version is still seen as new at the next
    // load.
    std::unique_ptr<ArbreCategories> arbre = construireArbreCompact(categories, _rappels.idLangue ? _rappels.idLangue() : 1);
    if (!arbre) {
        _cleMessage = QStringLiteral("categories.aucune_categorie");
        _message->setText(traduire(*_cleMessage));
        _pile->setCurrentWidget(_message);
        return;
    }
    // What the old tree showed: its open nodes (kept within one version) and the focused node.
    QSet<qint64> ouverts;
    std::optional<qint64> idCourant;
    // Read before the model and the page change, so that focus is given back only to a view that
    // had it.
    const bool avaitFocus = _vue->hasFocus();
    if (_modele) {
        const QModelIndex courant = _vue->currentIndex();
        if (courant.isValid())
            idCourant = courant.data(ModeleArbreCategories::RoleIdCategorie).toLongLong();
        if (!nouvelleVersion) {
            // Walks down from the invalid root index through open nodes only; a node left open
            // beneath a closed one is not remembered.
            QList<QModelIndex> aVisiter{QModelIndex()};
            while (!aVisiter.isEmpty()) {
                const QModelIndex parent = aVisiter.takeLast();
                for (int i = 0; i < _modele->rowCount(parent); ++i) {
                    const QModelIndex enfant = _modele->index(i, 0, parent);
                    if (_vue->isExpanded(enfant)) {
                        ouverts.insert(enfant.data(ModeleArbreCategories::RoleIdCategorie).toLongLong());
                        aVisiter.append(enfant);
                    }
                }
            }
        }
    }
    // The old model is deleted only once the view has the new one, since setModel() does not
    // delete the model it replaces.
    auto* ancien = _modele.data();
    _modele = new ModeleArbreCategories(std::move(arbre), _vue);
    _vue->setModel(_modele);
    delete ancien;
    // Makes any opening still waiting on its timer recognise that its model is gone.
    ++_generation;
    for (const qint64 id : std::as_const(ouverts))
        _vue->expand(_modele->indexDeCategorie(id));
    if (idCourant) {
        const QModelIndex courant = _modele->indexDeCategorie(*idCourant);
        if (courant.isValid())
            _vue->setCurrentIndex(courant);
    }
    _pile->setCurrentWidget(_vue);
    if (avaitFocus)
        _vue->setFocus(Qt::OtherFocusReason);
    if (nouvelleVersion)
        _versionVue = _version;
    // A tree rebuilt before its planned opening ran is opened in its turn.
    if (nouvelleVersion || _ouverturePrevue)
        _ouvrirQuandPret();
}

// Opens the first level and the path to the selected category 100 ms later. If generation 3
// planned an opening and a rebuild makes it 4, the first timer returns without clearing
// _ouverturePrevue; the rebuild has seen that flag and planned its own opening, which does the
// work.
void ArbreCategoriesProduits::_ouvrirQuandPret()
{
    _ouverturePrevue = true;
    const int generation = _generation;
    QPointer<ArbreCategoriesProduits> moi(this);
    QTimer::singleShot(100, this, [moi, generation] {
        if (!moi || !moi->_modele || moi->_generation != generation)
            return;
        moi->_ouverturePrevue = false;
        for (int i = 0; i < moi->_modele->rowCount(); ++i)
            moi->_vue->expand(moi->_modele->index(i, 0));
        if (moi->_rappels.idSelectionnee) {
            if (const std::optional<qint64> id = moi->_rappels.idSelectionnee())
                moi->developperCheminVersCategorie(*id);
        }
    });
}

// Starts a new version, dropping the open nodes. If nothing is loaded yet, only the counter moves,
// and the next loaded state finds the versions different and opens the tree afresh.
void ArbreCategoriesProduits::reconstruire()
{
    ++_version;
    _vue->collapseAll();
    if (const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat()))
        _afficherArbre(charge->categories, true);
}

// Opens nodes without choosing one or moving the current index. It needs both a model and a loaded
// state, and otherwise does nothing.
void ArbreCategoriesProduits::developperCheminVersCategorie(qint64 idCategorie)
{
    const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat());
    if (!_modele || !charge)
        return;
    // Ids without a node (the shop's root above the first level) are passed over.
    for (const qint64 id : cheminVersCategorie(charge->categories, idCategorie)) {
        const QModelIndex index = _modele->indexDeCategorie(id);
        if (index.isValid())
            _vue->expand(index);
    }
}

// Must be called when the selected category changes elsewhere: the view does not know of that
// selection and would not repaint for it.
void ArbreCategoriesProduits::redessiner()
{
    _vue->viewport()->update();
}

// Shared by clicks and keys. Id 0, which toLongLong() also gives for missing data, is never
// reported as a choice.
void ArbreCategoriesProduits::_choisir(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const qint64 id = index.data(ModeleArbreCategories::RoleIdCategorie).toLongLong();
    if (id != 0 && _rappels.choisir)
        _rappels.choisir(id);
}

bool ArbreCategoriesProduits::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == _vue->viewport() && evenement->type() == QEvent::MouseButtonPress) {
        const auto* souris = static_cast<QMouseEvent*>(evenement);
        // The event comes from the viewport, so its position is already in the coordinates that
        // indexAt() expects. The press is not consumed, and the view still handles it.
        if (!_vue->indexAt(souris->position().toPoint()).isValid() && _rappels.clicHorsNoeud)
            _rappels.clicHorsNoeud();
    } else if (objet == _vue && evenement->type() == QEvent::KeyPress) {
        const auto* touche = static_cast<QKeyEvent*>(evenement);
        if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter || touche->key() == Qt::Key_Space) {
            _choisir(_vue->currentIndex());
            // Consumes the key so that the view does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(objet, evenement);
}

void ArbreCategoriesProduits::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _traduire();
    QWidget::changeEvent(evenement);
}

// The message is kept as a key, not only as text, so it can be translated again when the language
// changes.
void ArbreCategoriesProduits::_traduire()
{
    if (_cleMessage)
        _message->setText(traduire(*_cleMessage));
}
