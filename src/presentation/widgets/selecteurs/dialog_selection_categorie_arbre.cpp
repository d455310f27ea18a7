/*
 * Shows categories as a tree and turns clicks and keys into one chosen id, or into ticked ids with
 * a default. Each loaded state goes through _chargerCategories, is built into a tree on another
 * thread, then is swapped into the model by _afficherArbre. The choice lives in the dialog's own
 * members, not in the view's selection, and _appliquerSelection pushes it to the rows, the count
 * and the button after a change. Two members guard the asynchronous steps: _construction drops
 * outdated builds, and _reconstruction keeps moves of the current row made by a rebuild from
 * changing the choice.
 */
#include "presentation/widgets/selecteurs/dialog_selection_categorie_arbre.h"

#include "plateforme/attente_fermeture.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QColor bleu(0x32, 0x82, 0xDC);
const QColor gris(0x75, 0x75, 0x75);
const QColor grisClair(0xBD, 0xBD, 0xBD);

using Colonne = ModeleSelectionCategories::Colonne;

// The pages of the body.
enum Page { pageChargement = 0, pageVide = 1, pageArbre = 2 };

} // namespace

// The widgets start without a parent and get one when they are added to a layout or to the stack
// below; the model is owned by the dialog directly.
DialogSelectionCategorieArbre::DialogSelectionCategorieArbre(ParametresSelectionCategorie parametres, QWidget* parent)
    : DialogFermetureUnique(parent),
      _parametres(std::move(parametres)),
      _titre(new QLabel),
      _compte(new QLabel),
      _fermer(new QToolButton),
      _corps(new QStackedWidget),
      _texteVide(new QLabel),
      _arbre(new QTreeView),
      _modele(new ModeleSelectionCategories(this)),
      _annuler(new QPushButton),
      _valider(new QPushButton)
{
    setModal(true);
    resize(largeur, hauteur);
    auto* colonne = new QVBoxLayout(this);

    auto* entete = new QHBoxLayout;
    auto* dossier = new QLabel;
    dossier->setPixmap(Pictogrammes::icone(Pictogramme::dossier, bleu).pixmap(24, 24));
    entete->addWidget(dossier);
    QFont police = _titre->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.2);
    _titre->setFont(police);
    entete->addWidget(_titre, 1);
    QToolButton* fermer = _fermer;
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, gris));
    fermer->setAutoRaise(true);
    fermer->setObjectName(QStringLiteral("boutonFermer"));
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    entete->addWidget(fermer);
    colonne->addLayout(entete);

    _compte->setObjectName(QStringLiteral("compteSelection"));
    _compte->setStyleSheet(QStringLiteral("color: #757575;"));
    _compte->setVisible(_parametres.multiple);
    colonne->addWidget(_compte);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Sunken);
    colonne->addWidget(trait);

    auto* chargement = new QWidget;
    auto* centreChargement = new QVBoxLayout(chargement);
    centreChargement->addWidget(new IndicateurRotatif(bleu, 32, 3), 0, Qt::AlignCenter);
    _corps->insertWidget(pageChargement, chargement);
    auto* vide = new QWidget;
    auto* centreVide = new QVBoxLayout(vide);
    centreVide->addStretch();
    auto* grandDossier = new QLabel;
    grandDossier->setPixmap(Pictogrammes::icone(Pictogramme::dossier, grisClair).pixmap(64, 64));
    centreVide->addWidget(grandDossier, 0, Qt::AlignHCenter);
    _texteVide->setStyleSheet(QStringLiteral("color: #757575;"));
    centreVide->addWidget(_texteVide, 0, Qt::AlignHCenter);
    centreVide->addStretch();
    _corps->insertWidget(pageVide, vide);

    _arbre->setModel(_modele);
    _modele->definirPolice(_arbre->font());
    _arbre->setHeaderHidden(true);
    _arbre->setIndentation(30);
    // Lets the view measure one row and reuse its height, instead of measuring thousands.
    _arbre->setUniformRowHeights(true);
    _arbre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The choice is drawn by the rows' tint; the focus frame shows the current row.
    _arbre->setSelectionMode(QAbstractItemView::NoSelection);
    _arbre->setTextElideMode(Qt::ElideRight);
    // The dialog sees the tree's keys before the tree does, so Enter and Space get the meaning
    // given in eventFilter.
    _arbre->installEventFilter(this);
    _corps->insertWidget(pageArbre, _arbre);
    colonne->addWidget(_corps, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    _annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    _annuler->setVisible(_parametres.multiple);
    // A QDialog's push buttons are auto-default unless told otherwise, and such a button clicks
    // itself on Enter while focused: Enter on this one would cancel.
    _annuler->setAutoDefault(false);
    connect(_annuler, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(_annuler);
    _valider->setObjectName(QStringLiteral("boutonValider"));
    _valider->setAutoDefault(false);
    _valider->setStyleSheet(QStringLiteral("QPushButton { background-color: #3282DC; color: white; padding: 6px 14px; }"
                                           "QPushButton:disabled { background-color: #BDBDBD; }"));
    connect(_valider, &QPushButton::clicked, this, &DialogSelectionCategorieArbre::_validerSelection);
    boutons->addWidget(_valider);
    colonne->addLayout(boutons);

    // In single mode a click both chooses and closes. In multiple mode the column decides: the
    // mark's column only acts on a row already ticked, and the other columns tick or untick the
    // row.
    connect(_arbre, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const qint64 id = index.data(roleId).toLongLong();
        if (!_parametres.multiple) {
            _categorieSelectionnee = id;
            _validerSelection();
        } else if (index.column() == Colonne::colonneDefaut) {
            if (_idsSelectionnees.contains(id))
                _definirCategorieDefaut(id);
        } else {
            _gererClicCategorie(id);
        }
    });

    // Moving through the tree in single mode moves the choice: Enter takes the row in focus.
    connect(_arbre->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& courant) {
        // A rebuild moves the current row by itself. Without the _reconstruction test, falling
        // back to the first row would replace a chosen id that the new tree lacks.
        if (_parametres.multiple || _reconstruction || !courant.isValid())
            return;
        const qint64 id = courant.data(roleId).toLongLong();
        if (_categorieSelectionnee != id) {
            _categorieSelectionnee = id;
            _appliquerSelection();
        }
    });

    // The texts come first with a still empty choice; _initialiser then copies the caller's choice
    // and applies it again.
    _retraduire();
    _initialiser();
}

QCoro::Task<std::optional<QVariant>> DialogSelectionCategorieArbre::demander(QWidget* parent,
                                                                             ParametresSelectionCategorie parametres)
{
    auto* dialogue = new DialogSelectionCategorieArbre(std::move(parametres), parent);
    dialogue->open();
    dialogue->_arbre->setFocus();
    // Destroyed before it answers (its window goes first): nothing chosen.
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // The dialog no longer exists on this path, so it is neither read nor scheduled for deletion.
    if (!resultat)
        co_return std::nullopt;
    std::optional<QVariant> reponse;
    // Accepted does not prove there is an answer: single mode can validate with no id, for
    // instance before the first tree arrives, and that counts as nothing chosen.
    if (*resultat == QDialog::Accepted && dialogue->_resultat.isValid())
        reponse = dialogue->_resultat;
    // The answer is copied out before this. Deletion waits for the event loop, so dialog code
    // still on the call stack can finish.
    dialogue->deleteLater();
    co_return reponse;
}

void DialogSelectionCategorieArbre::_initialiser()
{
    _categorieSelectionnee = _parametres.categorieSelectionnee;
    _idsSelectionnees = _parametres.idsSelectionnees;
    _idCategorieDefaut = _parametres.idCategorieDefaut;
    // Read once: later rebuilds of this dialog keep the same language for the category tree.
    _idLangue = obtenirInstance<GestionnaireConfiguration>()->lireIdLangueSelectionnee();
    // Before any tree exists, so that the count and the validate button are already right on the
    // loading page.
    _appliquerSelection();

    // The caller must supply a state holder: the pointer is dereferenced without a test.
    CategorieBloc& bloc = *_parametres.bloc;
    // Every loaded state while the dialog is open replaces the tree; the choice stays.
    bloc.ecouter(this, [this](const CategorieState& etat) {
        if (const CategoriesChargees* charge = etatCategoriesCharge(etat))
            _chargerCategories(charge->categories);
    });
    // A state already loaded is shown without asking for another load. Listening starts before the
    // request, so its answer cannot go unheard.
    if (const CategoriesChargees* charge = etatCategoriesCharge(bloc.etat())) {
        _chargerCategories(charge->categories);
    } else {
        _corps->setCurrentIndex(pageChargement);
        bloc.add(ChargerCategories{});
    }
}

void DialogSelectionCategorieArbre::_chargerCategories(const QList<Categorie>& categories)
{
    // Counted before the empty test, so an empty list also cancels a running build: if build 1 is
    // still running when an empty list makes the count 2, build 1 comes back, finds 1 != 2 and
    // leaves the empty page in place.
    const quint64 construction = ++_construction;
    if (categories.isEmpty()) {
        _chargement = false;
        _corps->setCurrentIndex(pageVide);
        return;
    }
    // At 20,000 categories the tree takes too long to build on the UI thread.
    demarrerDetache(_construireHorsFil(QPointer<DialogSelectionCategorieArbre>(this), construction, categories,
                                       _parametres.idsExclus, _idLangue));
}

// Static with a QPointer because the dialog can be destroyed during the wait, and a member
// coroutine would then resume on a dead object. The lists are taken by value since the caller
// returns before the build ends.
QCoro::Task<> DialogSelectionCategorieArbre::_construireHorsFil(QPointer<DialogSelectionCategorieArbre> moi,
                                                                quint64 construction, QList<Categorie> categories,
                                                                QList<qint64> exclus, qint64 idLangue)
{
    // The captured references point to the parameters kept in this coroutine's frame, which stays
    // alive while it is suspended here.
    ArbreSelectionCategories arbre = co_await calculerHorsFil([&categories, &exclus, idLangue] {
        return ArbreSelectionCategories::construire(categories, exclus, idLangue);
    });
    // Closed, or a newer state replaced the tree meanwhile.
    if (!moi || construction != moi->_construction)
        co_return;
    moi->_afficherArbre(std::move(arbre));
}

void DialogSelectionCategorieArbre::_afficherArbre(ArbreSelectionCategories arbre)
{
    _chargement = false;
    // The current row and the focus survive the rebuild.
    const QModelIndex courant = _arbre->currentIndex();
    // The id is kept rather than the index, because replacing the model's content makes old
    // indexes meaningless.
    const std::optional<qint64> idCourant =
        courant.isValid() ? std::optional<qint64>(courant.data(roleId).toLongLong()) : std::nullopt;
    const bool avaitFocus = _arbre->hasFocus();

    // Stays set until the queued step below has placed the current row; until then currentChanged
    // is ignored.
    _reconstruction = true;
    _modele->remplacer(std::move(arbre));
    // The tree opens fully: each row stored as open while the view's layout waits, so that it
    // is laid out once (opening the rows one by one, or all at once, costs far more at 20,000).
    for (const QModelIndex& parent : _modele->parents())
        _arbre->expand(parent);
    // Single mode with nothing chosen: the first top category.
    if (!_parametres.multiple && _categorieSelectionnee.value_or(0) == 0)
        _categorieSelectionnee = _modele->premiereRacine();
    // The mark and the count at fixed widths: sized to their contents, they were measured over
    // the rows again at each change of the current row.
    QHeaderView* entete = _arbre->header();
    // Otherwise the last column would take the spare width, which is meant for the names.
    entete->setStretchLastSection(false);
    entete->setSectionResizeMode(Colonne::colonneNom, QHeaderView::Stretch);
    entete->setSectionResizeMode(Colonne::colonneDefaut, QHeaderView::Fixed);
    entete->setSectionResizeMode(Colonne::colonneEnfants, QHeaderView::Fixed);
    // The icon's width plus 16 pixels of room: a 16-pixel icon gives a 32-pixel column.
    entete->resizeSection(Colonne::colonneDefaut, style()->pixelMetric(QStyle::PM_SmallIconSize) + 16);
    entete->resizeSection(Colonne::colonneEnfants, _arbre->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    _arbre->setColumnHidden(Colonne::colonneDefaut, !_parametres.multiple);
    // The choice is given again now that the rows are new and a first category may just have been
    // chosen.
    _appliquerSelection();
    _corps->setCurrentIndex(pageArbre);

    std::optional<qint64> cible = idCourant;
    // With no earlier current row, the tree opens on the default category or on the chosen one.
    if (!cible)
        cible = _parametres.multiple ? _idCategorieDefaut : _categorieSelectionnee;
    // The current row once the view has laid the open tree out (its own step, queued by the
    // rebuild before this one): making it current scrolls to it, which lays the tree out at once.
    const quint64 construction = _construction;
    QTimer::singleShot(0, this, [this, cible, avaitFocus, construction] {
        // Another list may have arrived before this queued step ran; its own rebuild then places
        // the row.
        if (construction != _construction)
            return;
        QModelIndex index = cible ? _modele->indexDe(*cible) : QModelIndex();
        // The wanted category may be absent from the new tree, for instance excluded or no longer
        // loaded; the first row stands in for it.
        if (!index.isValid())
            index = _modele->index(0, Colonne::colonneNom);
        _arbre->setCurrentIndex(index);
        // Cleared only after setCurrentIndex(), whose currentChanged signal must still be ignored.
        _reconstruction = false;
        if (avaitFocus)
            _arbre->setFocus();
    });
}

// Ticks or unticks, and moves the default along. From {5, 9} with default 5, a click on 5 leaves
// {9} with default 9; a click on 9 then leaves no id and no default; a click on 7 gives {7} with
// default 7.
void DialogSelectionCategorieArbre::_gererClicCategorie(qint64 id)
{
    if (_idsSelectionnees.removeOne(id)) {
        if (_idCategorieDefaut == id)
            _idCategorieDefaut = _idsSelectionnees.isEmpty() ? std::nullopt : std::optional<qint64>(_idsSelectionnees.first());
    } else {
        _idsSelectionnees.append(id);
        if (!_idCategorieDefaut)
            _idCategorieDefaut = id;
    }
    _appliquerSelection();
}

// Does not check that the id is ticked: both callers test that first.
void DialogSelectionCategorieArbre::_definirCategorieDefaut(qint64 id)
{
    _idCategorieDefaut = id;
    _appliquerSelection();
}

void DialogSelectionCategorieArbre::_validerSelection()
{
    if (_parametres.multiple) {
        // Enter gets here even while the validate button is disabled, so an empty choice is
        // refused again and the dialog stays open.
        if (_idsSelectionnees.isEmpty())
            return;
        // The form may pass ticked ids without a default: {5, 9} then answers with 5.
        if (!_idCategorieDefaut)
            _idCategorieDefaut = _idsSelectionnees.first();
        _resultat = QVariantMap{{cleIds, QVariant::fromValue(_idsSelectionnees)}, {cleDefaut, *_idCategorieDefaut}};
    } else if (_categorieSelectionnee) {
        _resultat = *_categorieSelectionnee;
    }
    accept();
}

void DialogSelectionCategorieArbre::_appliquerSelection()
{
    _modele->definirChoix({.multiple = _parametres.multiple,
                           .choisie = _categorieSelectionnee,
                           .cochees = _idsSelectionnees,
                           .defaut = _idCategorieDefaut});
    // Counts of 0 and 1 take the singular word. The button depends on this count in multiple mode
    // only; single mode leaves it enabled.
    const int nombre = static_cast<int>(_idsSelectionnees.size());
    _compte->setText(traduire(
        QStringLiteral("commun.categories_selectionnees"),
        {{QStringLiteral("count"), nombre},
         {QStringLiteral("entite"), traduire(nombre > 1 ? QStringLiteral("commun.entites.categorie_pluriel")
                                                         : QStringLiteral("commun.entites.categorie_singulier"))}}));
    _valider->setEnabled(!_parametres.multiple || nombre > 0);
}

bool DialogSelectionCategorieArbre::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == _arbre && evenement->type() == QEvent::KeyPress) {
        auto* touche = static_cast<QKeyEvent*>(evenement);
        const QModelIndex courant = _arbre->currentIndex();
        if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) {
            _validerSelection();
            // Stops the key here, even when validation was refused, so the tree does not handle it
            // as well.
            return true;
        }
        if (_parametres.multiple && touche->key() == Qt::Key_Space && courant.isValid()) {
            const qint64 id = courant.data(roleId).toLongLong();
            // Ctrl+Space on an unticked row changes nothing, but the key is still consumed.
            if (touche->modifiers() & Qt::ControlModifier) {
                if (_idsSelectionnees.contains(id))
                    _definirCategorieDefaut(id);
            } else {
                _gererClicCategorie(id);
            }
            return true;
        }
    }
    return QDialog::eventFilter(objet, evenement);
}

// Catches Enter when the focus is outside the tree. The other keys go to QDialog, whose handling
// of Escape closes the dialog without an answer.
void DialogSelectionCategorieArbre::keyPressEvent(QKeyEvent* evenement)
{
    if (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter) {
        _validerSelection();
        return;
    }
    QDialog::keyPressEvent(evenement);
}

// Qt sends LanguageChange when a translator is installed or removed, so an open dialog changes its
// texts in place.
void DialogSelectionCategorieArbre::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _retraduire();
    QDialog::changeEvent(evenement);
}

void DialogSelectionCategorieArbre::_retraduire()
{
    const QString titre = traduire(_parametres.multiple ? QStringLiteral("commun.selection_categories")
                                                        : QStringLiteral("commun.placeholder_categorie"));
    setWindowTitle(titre);
    _titre->setText(titre);
    const QString fermer = traduire(QStringLiteral("commun.fermer"));
    _fermer->setToolTip(fermer);
    _fermer->setAccessibleName(fermer);
    _texteVide->setText(traduire(QStringLiteral("categories.aucune_categorie")));
    _annuler->setText(traduire(QStringLiteral("commun.annuler")));
    _valider->setText(traduire(QStringLiteral("commun.valider")));
    // The count is a translated sentence too, and this is where it gets rebuilt.
    _appliquerSelection();
}
