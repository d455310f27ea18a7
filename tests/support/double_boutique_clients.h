#pragma once
// Customers of the shop double.
#include "description_ressource.h"

namespace tests {

// "customers": `passwd` required (the stored hash, sent back as it is), `secure_key` and
// `last_passwd_gen` read-only, association "groups".
DescriptionRessource ressourceClients();

} // namespace tests
