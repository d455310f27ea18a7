#pragma once
// The product resources of the shop double: products, combinations, stock rows (which the
// shop only lets a write update) and the products' suppliers.
#include "description_ressource.h"

namespace tests {

DescriptionRessource ressourceProduits();     // "products", any number of images each
DescriptionRessource ressourceDeclinaisons(); // "combinations"
DescriptionRessource ressourceStocks();       // "stock_availables": POST and DELETE refused
DescriptionRessource ressourceLiensProduitsFournisseurs(); // "product_suppliers"

} // namespace tests
