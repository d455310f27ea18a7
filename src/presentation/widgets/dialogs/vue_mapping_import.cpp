/*
 * Shows the import mapping as a table whose field column is edited with a drop-down list. A click
 * or a key calls choisirChamp, which starts the edit; the delegate makes the list and opens it one
 * event-loop turn later. When the popup closes, the delegate commits the choice to the model and
 * then closes the editor.
 */
#include "presentation/widgets/dialogs/vue_mapping_import.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/modele_mapping_import.h"

#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

// A list that says when its popup closes, chosen or dismissed.
class ListeChampMapping : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> surFermeture;

    // The list is the timer's context: if it is destroyed before the next turn, the callback is
    // dropped.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // The choice is made once the popup is hidden: read at the next turn.
        if (surFermeture)
            QTimer::singleShot(0, this, surFermeture);
    }
};

// Edits the field column with a drop-down list of "ignore" and the offered labels, opened at
// once: one gesture to open, one to choose.
class DelegueChampMapping : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The view must show ModeleMappingImport directly: through a proxy model this cast would
        // give null.
        const auto* modele = qobject_cast<const ModeleMappingImport*>(index.model());
        auto* liste = new ListeChampMapping(parent);
        liste->setObjectName(QLatin1String(DialogImport::nomChoixMapping));
        liste->setAccessibleName(modele->colonnes().value(index.row()));
        // This entry carries no data, so choosing it makes setModelData write an invalid QVariant,
        // which stands for an ignored column. The labels below carry their own text as data.
        liste->addItem(traduire(QStringLiteral("import.ignorer")));
        QFont italique = liste->font();
        italique.setItalic(true);
        liste->setItemData(0, italique, Qt::FontRole);
        liste->setItemData(0, QColor(0xFF9E9E9E), Qt::ForegroundRole);
        for (const QString& disponible : modele->disponibles())
            liste->addItem(disponible, disponible);
        // createEditor is const, but the signals sent from the callback are not.
        auto* delegue = const_cast<DelegueChampMapping*>(this);
        const QPointer<ListeChampMapping> garde(liste);
        // The commit comes first because closing the editor lets the view discard it. The guard
        // covers a list already gone.
        liste->surFermeture = [delegue, garde] {
            if (!garde)
                return;
            Q_EMIT delegue->commitData(garde);
            Q_EMIT delegue->closeEditor(garde, QAbstractItemDelegate::NoHint);
        };
        // The view places, fills and shows the editor only after this method returns, so the popup
        // waits for the next turn.
        QTimer::singleShot(0, liste, [garde] {
            if (garde && garde->isVisible())
                garde->showPopup();
        });
        return liste;
    }

    void setEditorData(QWidget* editeur, const QModelIndex& index) const override
    {
        auto* liste = static_cast<QComboBox*>(editeur);
        const QVariant label = index.data(Qt::EditRole);
        // findData gives -1 for a label no longer offered, which max turns into 0, "ignore". With
        // "Nom" and "Prix" offered, "Prix" is at 2.
        liste->setCurrentIndex(label.isValid() ? std::max(0, liste->findData(label)) : 0);
    }

    void setModelData(QWidget* editeur, QAbstractItemModel* modele, const QModelIndex& index) const override
    {
        auto* liste = static_cast<QComboBox*>(editeur);
        modele->setData(index, liste->currentData(), Qt::EditRole);
    }
};

} // namespace

VueMappingImport::VueMappingImport(ModeleMappingImport* modele, QWidget* parent) : QTableView(parent)
{
    setModel(modele);
    setItemDelegateForColumn(ModeleMappingImport::colonneChamp, new DelegueChampMapping(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table instead of going from cell to cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed sizes: a row or column measured from its contents would read every row.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 14);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setHighlightSections(false);
    // A single click is not among the edit triggers, so it is handled here, for the field column
    // only.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == ModeleMappingImport::colonneChamp)
            choisirChamp(index.row());
    });
}

// A row outside the model gives an invalid index and nothing happens. The cell becomes current
// before the edit, so the keyboard carries on from that row.
void VueMappingImport::choisirChamp(int rangee)
{
    const QModelIndex champ = model()->index(rangee, ModeleMappingImport::colonneChamp);
    if (!champ.isValid())
        return;
    setCurrentIndex(champ);
    edit(champ);
}

void VueMappingImport::keyPressEvent(QKeyEvent* evenement)
{
    const int touche = evenement->key();
    // These keys open the list of the current row from any column. During an edit they go to the
    // base class.
    const bool ouvre = touche == Qt::Key_Return || touche == Qt::Key_Enter || touche == Qt::Key_Space
                       || touche == Qt::Key_F4 || touche == Qt::Key_F2;
    if (ouvre && state() != QAbstractItemView::EditingState && currentIndex().isValid()
        && evenement->modifiers() == Qt::NoModifier) {
        // Enter must open the list, not press the dialog's default button.
        evenement->accept();
        choisirChamp(currentIndex().row());
        return;
    }
    QTableView::keyPressEvent(evenement);
}
