#pragma once
// Categories of the shop double.
#include "description_ressource.h"

namespace tests {

DescriptionRessource ressourceCategories(); // "categories", names and links per language

} // namespace tests
