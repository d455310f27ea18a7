/*
 * Turns a set of checkable buttons into a single choice: the layout shares the width between them,
 * and an exclusive button group keeps one checked and ties each to its integer value. A click goes
 * from the group's idClicked straight out as valeurChangee, while definirValeur moves the check in
 * silence.
 */
#include "presentation/widgets/controle_segmente.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

ControleSegmente::ControleSegmente(QWidget* parent)
    : QWidget(parent), _groupe(new QButtonGroup(this)), _rangee(new QHBoxLayout(this))
{
    _rangee->setContentsMargins(0, 0, 0, 0);
    _rangee->setSpacing(0);
    _groupe->setExclusive(true);
    connect(_groupe, &QButtonGroup::idClicked, this, &ControleSegmente::valeurChangee);
    // The checked option reads as the selected segment, the others as plain outlined ones.
    setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #BDBDBD; padding: 6px 4px; background: white; color: #424242; }"
        "QPushButton:checked { background: #E3F2FD; color: #1565C0; border-color: #2196F3; }"
        "QPushButton:focus { border: 2px solid #1976D2; }"));
}

QPushButton* ControleSegmente::ajouterOption(int valeur, const QString& libelle, const QString& infobulle,
                                             const QString& nomObjet)
{
    auto* bouton = new QPushButton(libelle, this);
    bouton->setObjectName(nomObjet);
    bouton->setCheckable(true);
    bouton->setToolTip(infobulle);
    bouton->setAccessibleDescription(infobulle);
    bouton->setAutoDefault(false);
    bouton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (_groupe->buttons().isEmpty())
        bouton->setChecked(true);
    // The value becomes the group's id, so it must be unique and not -1: Qt would then pick an id
    // itself, and valeur() returns -1 for an empty row.
    _groupe->addButton(bouton, valeur);
    _rangee->addWidget(bouton, 1);
    return bouton;
}

int ControleSegmente::valeur() const
{
    return _groupe->checkedId();
}

void ControleSegmente::definirValeur(int valeur)
{
    // Silences the group only: the buttons still emit their own toggled. A value with no button
    // leaves the choice as it was.
    const QSignalBlocker blocage(_groupe);
    if (auto* bouton = _groupe->button(valeur))
        bouton->setChecked(true);
}
