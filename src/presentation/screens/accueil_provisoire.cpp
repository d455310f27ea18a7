/*
 * Fills a column with one translated label per menu section, in the order valeursEnum gives, with
 * the spare height left below them.
 */
#include "presentation/screens/accueil_provisoire.h"

#include "config/enumerations.h"
#include "plateforme/traductions.h"

#include <QLabel>
#include <QVBoxLayout>

AccueilProvisoire::AccueilProvisoire(QWidget* parent) : QWidget(parent)
{
    auto* colonne = new QVBoxLayout(this);
    for (const SectionMenu section : valeursEnum<SectionMenu>())
        colonne->addWidget(new QLabel(traduire(cleLibelleSection(section))));
    colonne->addStretch();
}
