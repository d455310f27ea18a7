#pragma once
// Orders, their lines, order states and order histories of the shop double.
#include "description_ressource.h"

namespace tests {

DescriptionRessource ressourceCommandes();     // "orders", with their "order_rows"
DescriptionRessource ressourceDevises();       // "currencies": an order's id_currency names one
DescriptionRessource ressourceEtatsCommandes(); // "order_states", names per language
DescriptionRessource ressourceLignesCommandes(); // "order_details"
// "order_histories": a new entry sets its order's current_state, as the shop does.
DescriptionRessource ressourceHistoriquesCommandes();

} // namespace tests
