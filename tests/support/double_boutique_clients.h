#pragma once
// Customers of the shop double.
#include "description_ressource.h"

namespace tests {

// "customers": `passwd` required (the stored hash, sent back as it is), association "groups";
// a PUT must send back every field the customer holds (the shop would blank its secure key).
DescriptionRessource ressourceClients();

} // namespace tests
