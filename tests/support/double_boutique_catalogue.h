#pragma once
// The catalogue's side resources of the shop double: attribute groups and values, features
// and feature values, categories, brands, suppliers and addresses.
#include "description_ressource.h"

namespace tests {

DescriptionRessource ressourceGroupesAttributs();       // "product_options", with their values
DescriptionRessource ressourceValeursAttributs();       // "product_option_values"
DescriptionRessource ressourceCaracteristiques();       // "product_features"
DescriptionRessource ressourceValeursCaracteristiques(); // "product_feature_values"
DescriptionRessource ressourceCategories();             // "categories", one image each
DescriptionRessource ressourceMarques();                // "manufacturers", one logo each
DescriptionRessource ressourceFournisseurs();           // "suppliers"
DescriptionRessource ressourceAdresses();               // "addresses"

} // namespace tests
