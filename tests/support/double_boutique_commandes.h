#pragma once
// Orders and order states of the shop double.
#include "description_ressource.h"

namespace tests {

DescriptionRessource ressourceCommandes();     // "orders", with their "order_rows"
DescriptionRessource ressourceEtatsCommandes(); // "order_states", names per language

} // namespace tests
