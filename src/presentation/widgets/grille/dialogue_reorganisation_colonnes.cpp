/*
 * Keeps a list widget in step with an order and a visibility map shared with the caller. Buttons,
 * keys and eye clicks write to the shared data, call the change callback, then rebuild the list
 * from that data. A drop goes the other way: the list has already changed, and its order is read
 * back into the shared one. While a rebuild runs, a flag keeps its signals from being taken for
 * the user's actions. One event filter serves the list, its viewport and the whole application,
 * the last to notice clicks outside the dialog.
 */
#include "presentation/widgets/grille/dialogue_reorganisation_colonnes.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QColor couleurOeilAffiche(0xFF4CAF50);
const QColor couleurOeilMasque(0xFF9E9E9E);
const QColor couleurAccentReorganisation(0xFF3282DC);

// The theme fills buttons with the accent colour, which would hide a coloured label or arrow:
// the dialog's buttons are text buttons, with a tint under the pointer and a frame on the keyboard's focus.
QString styleBoutonTexteReorganisation(const QColor& couleur)
{
    // The button's colour at 10 % opacity. It is written below as #AARRGGBB, since the plain
    // colour name would drop the alpha and fill the button solidly.
    QColor teinte = couleur;
    teinte.setAlphaF(0.1);
    // The resting border is transparent but already 1 px wide, so that the focus frame appears
    // without shifting the text.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid transparent;"
                          " border-radius: 8px; padding: 6px 12px; }"
                          "QPushButton:hover, QPushButton:pressed { background: %2; }"
                          "QPushButton:focus { border: 1px solid %1; }"
                          "QPushButton:disabled { background: transparent; color: #BDBDBD; }")
        .arg(couleur.name(), teinte.name(QColor::HexArgb));
}
constexpr int tailleOeilReorganisation = 22;

// Each row: the eye (the item's icon), the label in medium weight, the drag handle at the right.
class DelegueReorganisation : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class draws the background, the eye and the label; the handle comes after, on top
    // of them. In a row whose right edge is at 399, it covers 371 to 390.
    void paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem copie(option);
        copie.font.setWeight(QFont::Medium);
        copie.decorationSize = QSize(tailleOeilReorganisation, tailleOeilReorganisation);
        QStyledItemDelegate::paint(peintre, copie, index);
        const QRect poignee(option.rect.right() - 28, option.rect.center().y() - 10, 20, 20);
        Pictogrammes::icone(Pictogramme::poignee, couleurOeilMasque).paint(peintre, poignee);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The 32 extra pixels leave room for the handle, which the base class does not know about.
        return {QStyledItemDelegate::sizeHint(option, index).width() + 32, 44};
    }
};

} // namespace

DialogueReorganisationColonnes::DialogueReorganisationColonnes(std::shared_ptr<QHash<QString, bool>> visibilite,
                                                               std::function<QString(const QString&)> libelle,
                                                               std::function<void()> surChangement,
                                                               std::function<void()> surReinitialisation,
                                                               std::shared_ptr<QStringList> ordre, QWidget* parent)
    : QDialog(parent),
      _visibilite(std::move(visibilite)),
      _libelle(std::move(libelle)),
      _surChangement(std::move(surChangement)),
      _surReinitialisation(std::move(surReinitialisation)),
      _ordre(std::move(ordre)),
      _liste(new QListWidget(this))
{
    setWindowTitle(traduire(QStringLiteral("commun.colonnes.reorganiser")));
    auto* colonne = new QVBoxLayout(this);
    auto* titre = new QLabel(windowTitle(), this);
    QFont police = titre->font();
    police.setPixelSize(18);
    police.setBold(true);
    titre->setFont(police);
    colonne->addWidget(titre);

    _liste->setFixedSize(400, 500);
    _liste->setItemDelegate(new DelegueReorganisation(_liste));
    _liste->setIconSize(QSize(tailleOeilReorganisation, tailleOeilReorganisation));
    _liste->setDragDropMode(QAbstractItemView::InternalMove);
    _liste->setDefaultDropAction(Qt::MoveAction);
    _liste->setSelectionMode(QAbstractItemView::SingleSelection);
    _liste->viewport()->setCursor(Qt::OpenHandCursor);
    _liste->viewport()->installEventFilter(this);
    // A drop inside the list arrives here as a row move of the model.
    connect(_liste->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        if (!_redessinEnCours)
            _lireOrdreDeLaListe();
    });
    colonne->addWidget(_liste);

    auto* deplacements = new QHBoxLayout;
    _monter = new QPushButton(Pictogrammes::icone(Pictogramme::flecheHaut, couleurAccentReorganisation),
                              traduire(QStringLiteral("commun.colonnes.monter")), this);
    _monter->setObjectName(QStringLiteral("boutonMonterColonne"));
    _monter->setToolTip(QStringLiteral("Alt+↑"));
    connect(_monter, &QPushButton::clicked, this, [this] { _deplacerCourante(-1); });
    _descendre = new QPushButton(Pictogrammes::icone(Pictogramme::flecheBas, couleurAccentReorganisation),
                                 traduire(QStringLiteral("commun.colonnes.descendre")), this);
    _descendre->setObjectName(QStringLiteral("boutonDescendreColonne"));
    _descendre->setToolTip(QStringLiteral("Alt+↓"));
    connect(_descendre, &QPushButton::clicked, this, [this] { _deplacerCourante(1); });
    // Their arrows are drawn in the accent colour: text buttons too, or the fill hides them.
    _monter->setStyleSheet(styleBoutonTexteReorganisation(couleurAccentReorganisation));
    _descendre->setStyleSheet(styleBoutonTexteReorganisation(couleurAccentReorganisation));
    deplacements->addWidget(_monter);
    deplacements->addWidget(_descendre);
    deplacements->addStretch(1);
    colonne->addLayout(deplacements);
    connect(_liste, &QListWidget::currentRowChanged, this, [this] { _actualiserBoutons(); });

    auto* boutons = new QHBoxLayout;
    auto* reinitialiser = new QPushButton(Pictogrammes::icone(Pictogramme::rafraichir, ConstantesInterface::couleurOrangeFonce()),
                                          traduire(QStringLiteral("commun.colonnes.ordre_par_defaut")), this);
    reinitialiser->setObjectName(QStringLiteral("boutonOrdreParDefaut"));
    reinitialiser->setStyleSheet(styleBoutonTexteReorganisation(ConstantesInterface::couleurOrangeFonce()));
    // The callback has to put the defaults into the shared order and map itself: the rebuild only
    // reads them back, and the change callback is not called here.
    connect(reinitialiser, &QPushButton::clicked, this, [this] {
        if (_surReinitialisation)
            _surReinitialisation();
        _redessiner();
    });
    auto* fermer = new QPushButton(Pictogrammes::icone(Pictogramme::fermer, couleurAccentReorganisation),
                                   traduire(QStringLiteral("commun.fermer")), this);
    fermer->setObjectName(QStringLiteral("boutonFermer"));
    fermer->setStyleSheet(styleBoutonTexteReorganisation(couleurAccentReorganisation));
    connect(fermer, &QPushButton::clicked, this, &QDialog::accept);
    boutons->addWidget(reinitialiser);
    boutons->addStretch(1);
    boutons->addWidget(fermer);
    colonne->addLayout(boutons);
    // The first row is asked for by number: the new list has no current row to keep, and the
    // buttons and keys act on the current one.
    _redessiner(0);
    _liste->setFocus();
    _liste->installEventFilter(this);
    qApp->installEventFilter(this);
}

DialogueReorganisationColonnes::~DialogueReorganisationColonnes()
{
    qApp->removeEventFilter(this);
}

void DialogueReorganisationColonnes::_redessiner(int courante)
{
    _redessinEnCours = true;
    // Must be read before the list is cleared, which loses the current row. It is kept by
    // position, not by field.
    if (courante < 0)
        courante = _liste->currentRow();
    _liste->clear();
    for (const QString& champ : *_ordre) {
        const bool affiche = _visibilite->value(champ, false);
        // Giving the list as parent appends the item, so row i of the list is entry i of the
        // shared order; the moves by row number rely on this.
        auto* item = new QListWidgetItem(
            Pictogrammes::icone(affiche ? Pictogramme::visibilite : Pictogramme::visibiliteBarree,
                                affiche ? couleurOeilAffiche : couleurOeilMasque),
            _libelle ? _libelle(champ) : champ, _liste);
        // The field name travels with the item, because the label may differ from it: a drop and a
        // click on the eye find the column by this.
        item->setData(Qt::UserRole, champ);
        item->setData(Qt::UserRole + 1, affiche);
        // Without the drop flag on the items, a dragged row can land between two others but not
        // onto one, which would overwrite it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    if (courante >= 0 && courante < _liste->count())
        _liste->setCurrentRow(courante);
    _redessinEnCours = false;
    // Called here because the row changes signalled during the rebuild were ignored.
    _actualiserBoutons();
}

void DialogueReorganisationColonnes::_actualiserBoutons()
{
    // Not while the list is emptied and filled again: a focused button switched off for that
    // moment would hand the focus on.
    if (_redessinEnCours)
        return;
    // With three columns, row 0 can only go down, row 2 only up, and no current row (-1) switches
    // both buttons off.
    const int courante = _liste->currentRow();
    _monter->setEnabled(courante > 0);
    _descendre->setEnabled(courante >= 0 && courante + 1 < _liste->count());
}

// From the order A, B, C with C current, -1 gives A, C, B and row 1 becomes current, so repeated
// presses carry the same column along. At either end, or with no current row, nothing changes and
// no callback runs.
void DialogueReorganisationColonnes::_deplacerCourante(int pas)
{
    const int depuis = _liste->currentRow();
    const int vers = depuis + pas;
    if (depuis < 0 || vers < 0 || vers >= _ordre->size())
        return;
    _ordre->move(depuis, vers);
    if (_surChangement)
        _surChangement();
    _redessiner(vers);
}

// 34 pixels wide, the 22 of the eye and 12 of margin, and as high as the row, so a press just
// beside the icon still counts.
QRect DialogueReorganisationColonnes::zoneOeil(int rangee) const
{
    const QRect ligne = _liste->visualItemRect(_liste->item(rangee));
    return {ligne.left(), ligne.top(), tailleOeilReorganisation + 12, ligne.height()};
}

void DialogueReorganisationColonnes::basculer(const QString& champ)
{
    _visibilite->insert(champ, !_visibilite->value(champ, false));
    if (_surChangement)
        _surChangement();
    _redessiner();
}

void DialogueReorganisationColonnes::deplacer(int depuis, int vers)
{
    // QList::move needs both indexes inside the list; a move onto itself is left out so that no
    // change is reported.
    if (depuis < 0 || depuis >= _ordre->size() || vers < 0 || vers >= _ordre->size() || depuis == vers)
        return;
    // `vers` is the place after the move: from A, B, C, D, moving 0 to 2 gives B, C, A, D.
    _ordre->move(depuis, vers);
    if (_surChangement)
        _surChangement();
    _redessiner(vers);
}

void DialogueReorganisationColonnes::_lireOrdreDeLaListe()
{
    QStringList nouvelOrdre;
    for (int i = 0; i < _liste->count(); ++i)
        nouvelOrdre.append(_liste->item(i)->data(Qt::UserRole).toString());
    // A row dropped back where it was is not reported as a change.
    if (nouvelOrdre == *_ordre)
        return;
    *_ordre = nouvelOrdre;
    if (_surChangement)
        _surChangement();
    // Queued, because the view is still handling the drop when the model signals the move:
    // rebuilding now would delete the items it is working on.
    QMetaObject::invokeMethod(this, [this] { _redessiner(); }, Qt::QueuedConnection);
}

bool DialogueReorganisationColonnes::eventFilter(QObject* objet, QEvent* evenement)
{
    // The application's filter sees these keys before the list's own does. Returning true stops
    // the event there, so one press does not act twice.
    if (objet == _liste && evenement->type() == QEvent::KeyPress) {
        const auto* touche = static_cast<QKeyEvent*>(evenement);
        // Tested by bit, not by equality, since some platforms add the keypad modifier to the
        // arrow keys.
        const bool modificateur = touche->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
        if (modificateur && (touche->key() == Qt::Key_Up || touche->key() == Qt::Key_Down)) {
            // Taken even when the column is already at the end, so that the list does not move its
            // current row instead.
            _deplacerCourante(touche->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (touche->key() == Qt::Key_Space && touche->modifiers() == Qt::NoModifier && _liste->currentItem()) {
            // The field name is a copy, so it outlives the item, which the rebuild deletes.
            basculer(_liste->currentItem()->data(Qt::UserRole).toString());
            return true;
        }
    }
    // The filter is in place from the constructor on, so presses made while the dialog is not
    // shown must be let through.
    if (evenement->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* souris = static_cast<QMouseEvent*>(evenement);
        // Null when the press is being delivered to a window object that is not a widget; such a
        // press does not close the dialog.
        auto* widget = qobject_cast<QWidget*>(objet);
        if (objet == _liste->viewport()) {
            QListWidgetItem* item = _liste->itemAt(souris->position().toPoint());
            // A press on the eye is consumed, so it neither selects the row nor starts a drag;
            // anywhere else in the row the list handles it as usual.
            if (item && zoneOeil(_liste->row(item)).contains(souris->position().toPoint())) {
                basculer(item->data(Qt::UserRole).toString());
                return true;
            }
        } else if (widget && widget->window() != this && !QApplication::activePopupWidget()) {
            // A click outside the dialog closes it.
            reject();
        }
    }
    return QDialog::eventFilter(objet, evenement);
}
