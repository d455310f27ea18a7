#pragma once
// Specific prices of the shop double.
#include "description_ressource.h"

namespace tests {

// "specific_prices": a percentage as a fraction, "0000-00-00 00:00:00" for an open start or end.
DescriptionRessource ressourcePrixSpeciaux();

} // namespace tests
