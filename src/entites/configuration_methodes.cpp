/*
 * Keeps two tables, operation to method and key to retrieval mode, and converts them to and from
 * the map that is stored. A new object starts from the default tables, while one read from a map
 * holds just what that map named, so gaps are filled when a value is read and not when it is
 * loaded. Reading a method checks the stored choice against what the operation can use, whereas
 * writing one does not. The label functions at the end go from enumerator to translation key to
 * translated text and touch neither table.
 */
#include "entites/configuration_methodes.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"

#include <array>
#include <utility>

namespace {

using O = TypeOperation;
using M = MethodeOperation;

// The default table, in the order the method screen and the stored form list it.
const std::array<std::pair<TypeOperation, MethodeOperation>, 33> tableParDefaut{{
    {O::recupererCategories, M::baseDonnees},
    {O::ajouterCategorie, M::api},
    {O::modifierCategorie, M::baseDonnees},
    {O::supprimerCategorie, M::api},
    {O::recupererProduits, M::baseDonnees},
    {O::ajouterProduit, M::api},
    {O::modifierProduit, M::baseDonnees},
    {O::supprimerProduit, M::api},
    {O::recupererMarques, M::baseDonnees},
    {O::ajouterMarque, M::api},
    {O::modifierMarque, M::baseDonnees},
    {O::supprimerMarque, M::api},
    {O::recupererFournisseurs, M::baseDonnees},
    {O::ajouterFournisseur, M::api},
    {O::modifierFournisseur, M::baseDonnees},
    {O::supprimerFournisseur, M::api},
    {O::recupererAttributs, M::baseDonnees},
    {O::ajouterAttribut, M::api},
    {O::modifierAttribut, M::baseDonnees},
    {O::supprimerAttribut, M::api},
    {O::recupererCaracteristiques, M::baseDonnees},
    {O::ajouterCaracteristique, M::api},
    {O::modifierCaracteristique, M::baseDonnees},
    {O::supprimerCaracteristique, M::api},
    {O::recupererConfiguration, M::baseDonnees},
    {O::gestionImages, M::apiSeul},
    {O::legendesImages, M::bddSeul},
    {O::recupererClients, M::baseDonnees},
    {O::ajouterClient, M::api},
    {O::modifierClient, M::baseDonnees},
    {O::supprimerClient, M::api},
    {O::recupererCommandes, M::baseDonnees},
    {O::modifierCommande, M::baseDonnees},
}};

// These three strings are the keys of the stored form, and reading and writing share them.
// Changing one leaves settings already saved under the old key unread.
const QString cleProduits = QStringLiteral("produits");
const QString cleMethodes = QStringLiteral("methodes");
const QString cleModes = QStringLiteral("modes_recuperation");

// A nested map of the stored form: nothing when absent or null, else it must be a map.
std::optional<Ligne> sousTable(const Ligne& map, const QString& cle)
{
    const QVariant valeur = map.valeur(cle);
    if (!valeur.isValid() || valeur.isNull())
        return std::nullopt;
    // The type id must match exactly: a QVariantMap holding the same entries is refused as well.
    // That is why versMap wraps its tables with QVariant::fromValue as Ligne.
    if (valeur.typeId() == qMetaTypeId<Ligne>())
        return valeur.value<Ligne>();
    throw ErreurSimple(traduire(QStringLiteral("erreurs.colonne.table_attendue"), {{QStringLiteral("colonne"), cle}}));
}

QString cleLibelle(MethodeOperation methode)
{
    // There is no default branch, so a compiler with switch warnings on can point out an
    // enumerator added without a label. The empty return after the switch is reached just for a
    // value outside the listed cases, and the empty key then goes to traduire.
    switch (methode) {
    case M::api: return QStringLiteral("configuration.methodes.libelle_api");
    case M::baseDonnees: return QStringLiteral("serveurs.base_donnees");
    case M::apiSeul: return QStringLiteral("configuration.methodes.libelle_api_seul");
    case M::bddSeul: return QStringLiteral("configuration.methodes.libelle_bdd_seul");
    }
    return {};
}

QString cleLibelle(TypeOperation operation)
{
    // Keys come from two groups: several additions reuse the shared "commun." texts, while
    // ajouterCategorie has its own text under "configuration.methodes.operations.". A new
    // operation needs a case here as well as a row in the default table.
    switch (operation) {
    case O::recupererCategories: return QStringLiteral("configuration.methodes.operations.recuperer_categories");
    case O::ajouterCategorie: return QStringLiteral("configuration.methodes.operations.ajouter_categorie");
    case O::modifierCategorie: return QStringLiteral("configuration.methodes.operations.modifier_categorie");
    case O::supprimerCategorie: return QStringLiteral("configuration.methodes.operations.supprimer_categorie");
    case O::recupererProduits: return QStringLiteral("configuration.methodes.operations.recuperer_produits");
    case O::ajouterProduit: return QStringLiteral("commun.ajouter_produit");
    case O::modifierProduit: return QStringLiteral("configuration.methodes.operations.modifier_produit");
    case O::supprimerProduit: return QStringLiteral("configuration.methodes.operations.supprimer_produit");
    case O::recupererMarques: return QStringLiteral("configuration.methodes.operations.recuperer_marques");
    case O::ajouterMarque: return QStringLiteral("commun.ajouter_marque");
    case O::modifierMarque: return QStringLiteral("configuration.methodes.operations.modifier_marque");
    case O::supprimerMarque: return QStringLiteral("configuration.methodes.operations.supprimer_marque");
    case O::recupererFournisseurs: return QStringLiteral("configuration.methodes.operations.recuperer_fournisseurs");
    case O::ajouterFournisseur: return QStringLiteral("commun.ajouter_fournisseur");
    case O::modifierFournisseur: return QStringLiteral("configuration.methodes.operations.modifier_fournisseur");
    case O::supprimerFournisseur: return QStringLiteral("configuration.methodes.operations.supprimer_fournisseur");
    case O::recupererAttributs: return QStringLiteral("configuration.methodes.operations.recuperer_attributs");
    case O::ajouterAttribut: return QStringLiteral("commun.ajouter_attribut");
    case O::modifierAttribut: return QStringLiteral("configuration.methodes.operations.modifier_attribut");
    case O::supprimerAttribut: return QStringLiteral("configuration.methodes.operations.supprimer_attribut");
    case O::recupererCaracteristiques:
        return QStringLiteral("configuration.methodes.operations.recuperer_caracteristiques");
    case O::ajouterCaracteristique: return QStringLiteral("commun.ajouter_caracteristique");
    case O::modifierCaracteristique:
        return QStringLiteral("configuration.methodes.operations.modifier_caracteristique");
    case O::supprimerCaracteristique:
        return QStringLiteral("configuration.methodes.operations.supprimer_caracteristique");
    case O::recupererClients: return QStringLiteral("configuration.methodes.operations.recuperer_clients");
    case O::ajouterClient: return QStringLiteral("commun.ajouter_client");
    case O::modifierClient: return QStringLiteral("configuration.methodes.operations.modifier_client");
    case O::supprimerClient: return QStringLiteral("configuration.methodes.operations.supprimer_client");
    case O::recupererCommandes: return QStringLiteral("configuration.methodes.operations.recuperer_commandes");
    case O::modifierCommande: return QStringLiteral("configuration.methodes.operations.modifier_commande");
    case O::recupererConfiguration: return QStringLiteral("configuration.methodes.operations.recuperer_configuration");
    case O::gestionImages: return QStringLiteral("configuration.methodes.operations.gestion_images");
    case O::legendesImages: return QStringLiteral("configuration.methodes.operations.legendes_images");
    }
    return {};
}

} // namespace

ConfigurationMethodes::ConfigurationMethodes()
    : methodes(obtenirConfigurationParDefaut()), modesRecuperation(obtenirModesRecuperationParDefaut())
{
}

// Replaces both tables whole, so no default survives: given a methods table with one entry, the
// result holds exactly that entry. Both arguments are taken by value and moved in, which lets
// depuisMap hand over its tables without copying them.
ConfigurationMethodes ConfigurationMethodes::avecMethodes(TableMethodes methodes, TableModes modesRecuperation)
{
    ConfigurationMethodes configuration;
    configuration.methodes = std::move(methodes);
    configuration.modesRecuperation = std::move(modesRecuperation);
    return configuration;
}

ConfigurationMethodes::TableMethodes ConfigurationMethodes::obtenirConfigurationParDefaut()
{
    TableMethodes table;
    // The array's size is written out as 33 and must follow its rows. An extra row without a
    // larger size does not compile, but a size above the number of rows would add
    // value-initialised pairs, and this loop would insert them as if they were real entries.
    for (const auto& [operation, methode] : tableParDefaut)
        table.inserer(operation, methode);
    return table;
}

ConfigurationMethodes::TableModes ConfigurationMethodes::obtenirModesRecuperationParDefaut()
{
    return TableModes{{cleProduits, ModeRecuperationDonnees::lazy}};
}

ConfigurationMethodes ConfigurationMethodes::depuisMap(const Ligne& map)
{
    // Both nested maps are checked before anything is built, so a malformed "modes_recuperation"
    // makes the whole read fail even when the methods are fine.
    const std::optional<Ligne> imbriquees = sousTable(map, cleMethodes);
    const std::optional<Ligne> modes = sousTable(map, cleModes);
    // Binds to one of two existing maps without a copy, so imbriquees must outlive the loop. When
    // "methodes" is present, even empty, operations at the top level are ignored; the flat form is
    // used just when that key is absent or null.
    const Ligne& entrees = imbriquees ? *imbriquees : map;

    TableMethodes methodes;
    for (const auto& [nom, valeur] : entrees) {
        // An unknown name (another version's operation, or "modes_recuperation" in the flat
        // form) is not an operation: it must not overwrite a real one.
        const std::optional<TypeOperation> operation = enumDepuisNom<TypeOperation>(nom);
        if (!operation)
            continue;
        methodes.inserer(*operation, lireEnum(valeur, MethodeOperation::api));
    }

    // Stays empty when the modes are absent, and lireModeRecuperation then supplies lazy. Unlike
    // operation names, mode keys are not filtered: an unfamiliar key is kept and versMap writes it
    // back.
    TableModes modesLus;
    if (modes) {
        for (const auto& [cle, valeur] : *modes)
            modesLus.inserer(cle, lireEnum(valeur, ModeRecuperationDonnees::lazy));
    }
    return avecMethodes(std::move(methodes), std::move(modesLus));
}

// Writes the nested form, with both keys present even if a table is empty. Settings read in the
// flat form therefore change to the nested one at the next save, and operation names dropped by
// depuisMap are lost then.
Ligne ConfigurationMethodes::versMap() const
{
    Ligne tableMethodes;
    for (const auto& [operation, methode] : methodes)
        tableMethodes.inserer(nomValeur(operation), nomValeur(methode));
    Ligne tableModes;
    for (const auto& [cle, mode] : modesRecuperation)
        tableModes.inserer(cle, nomValeur(mode));
    Ligne map;
    map.inserer(cleMethodes, QVariant::fromValue(tableMethodes));
    map.inserer(cleModes, QVariant::fromValue(tableModes));
    return map;
}

MethodeOperation ConfigurationMethodes::lireMethode(TypeOperation operation) const
{
    // A stored method the operation cannot use (an edited settings file) would send the
    // operation to a backend that has no such write; fall back as for a missing entry.
    const std::optional<MethodeOperation> stockee = methodes.chercher(operation);
    if (stockee && estMethodeDisponible(operation, *stockee))
        return *stockee;
    // Two examples: gestionImages stored as baseDonnees is unavailable and has a single method, so
    // the answer is apiSeul. modifierProduit with nothing stored has two methods, so the answer is
    // api, although the default table would give baseDonnees.
    const QList<MethodeOperation> disponibles = lireMethodesDisponibles(operation);
    if (disponibles.size() == 1)
        return disponibles.first();
    return MethodeOperation::api;
}

// The two image operations are the exceptions; every other operation, including any added later,
// gets both api and baseDonnees. An operation with a single backend must be given its own branch
// here, or lireMethode will accept a method it cannot use.
QList<MethodeOperation> ConfigurationMethodes::lireMethodesDisponibles(TypeOperation operation)
{
    if (operation == TypeOperation::gestionImages)
        return {MethodeOperation::apiSeul};
    if (operation == TypeOperation::legendesImages)
        return {MethodeOperation::bddSeul};
    return {MethodeOperation::api, MethodeOperation::baseDonnees};
}

bool ConfigurationMethodes::estMethodeDisponible(TypeOperation operation, MethodeOperation methode)
{
    // The enumerators are compared as they are, so api is not available for gestionImages even
    // though apiSeul is.
    return lireMethodesDisponibles(operation).contains(methode);
}

void ConfigurationMethodes::definirMethode(TypeOperation operation, MethodeOperation methode)
{
    // An unavailable method put here is skipped by lireMethode but stays in the table, and versMap
    // still writes it.
    methodes.inserer(operation, methode);
}

ModeRecuperationDonnees ConfigurationMethodes::lireModeRecuperation() const
{
    return modesRecuperation.valeur(cleProduits, ModeRecuperationDonnees::lazy);
}

void ConfigurationMethodes::definirModeRecuperation(ModeRecuperationDonnees mode)
{
    // Only the products key is set; modes stored under other keys stay as they were.
    modesRecuperation.inserer(cleProduits, mode);
}

QString libelle(MethodeOperation methode)
{
    return traduire(cleLibelle(methode));
}

QString libelle(TypeOperation operation)
{
    return traduire(cleLibelle(operation));
}
