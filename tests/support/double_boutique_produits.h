#pragma once
// The product resources of the shop double: products, combinations and stock rows (which the
// shop only lets a write update).
#include "description_ressource.h"

namespace tests {

DescriptionRessource ressourceProduits();     // "products", any number of images each
DescriptionRessource ressourceDeclinaisons(); // "combinations"
DescriptionRessource ressourceStocks();       // "stock_availables": POST and DELETE refused

} // namespace tests
