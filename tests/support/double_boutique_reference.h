#pragma once
// The shop's reference data in the shop double: languages, countries (names per language),
// shops, image types, tax rule groups with their rules and taxes, configuration entries.
#include "description_ressource.h"

#include <QList>

namespace tests {

DescriptionRessource ressourceLangues();
DescriptionRessource ressourcePays();
DescriptionRessource ressourceBoutiques();
DescriptionRessource ressourceTypesImages();
DescriptionRessource ressourceGroupesTaxes();
DescriptionRessource ressourceReglesTaxes(); // one rule a country of a group
DescriptionRessource ressourceTaxes();
DescriptionRessource ressourceConfigurations();

// All of the above.
QList<DescriptionRessource> ressourcesReference();

} // namespace tests
