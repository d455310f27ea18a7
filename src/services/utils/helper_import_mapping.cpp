/*
 * Turns the headers and cells of an import file into the keyed, typed values that the importers
 * read. One configuration per entity type holds the known labels with their keys and types, and
 * header detection matches the file's columns to those labels by spelling, by French or Spanish
 * alias, or by language suffix. The resulting column-to-label mapping then drives the work on a
 * row: checking it, telling an update from a creation, and extracting its values with the
 * translatable ones sorted by language. Labels are the link between the steps, so a mapping must
 * be used with the configuration it was made for. The tables and fixed patterns are constants
 * built on first use.
 */
#include "services/utils/helper_import_mapping.h"

#include "entites/langue.h"
#include "plateforme/traductions.h"
#include "services/utils/service_import.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {

// One importable column. The label is matched against file headers and shown as a choice of field;
// the key is the name under which the cell's value is stored for the importers, so changing a key
// here also means changing its reader.
struct ColonneImport {
    QString label;
    QString cle;
    // Names the conversion passed to ServiceImport::convertirValeur. It is read as Latin-1, so it
    // must stay plain ASCII, and it must point to text that outlives the table, as a literal does.
    const char* type;
};

// A label listed here is also what the alias table, the required fields and the translatable
// fields refer to, by exact spelling. Renaming one means renaming it in aliasesColonnes and
// obtenirConfig too, otherwise its aliases stop matching without any error.
const QList<ColonneImport>& colonnesProduits()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for any caller.
    static const QList<ColonneImport> colonnes{
        {QStringLiteral("Product ID"), QStringLiteral("idProduit"), "int"},
        {QStringLiteral("Active (0/1)"), QStringLiteral("active"), "bool"},
        {QStringLiteral("Name *"), QStringLiteral("nom"), "string"},
        {QStringLiteral("Categories (x,y,z...)"), QStringLiteral("categories"), "string"},
        {QStringLiteral("Price tax excluded"), QStringLiteral("prix"), "double"},
        {QStringLiteral("Tax rules ID"), QStringLiteral("idTaxe"), "int"},
        {QStringLiteral("Wholesale price"), QStringLiteral("prixAchat"), "double"},
        {QStringLiteral("On sale (0/1)"), QStringLiteral("enSolde"), "bool"},
        {QStringLiteral("Discount amount"), QStringLiteral("discountAmount"), "double"},
        {QStringLiteral("Discount percent"), QStringLiteral("discountPercent"), "double"},
        {QStringLiteral("Discount from (yyyy-mm-dd)"), QStringLiteral("discountFrom"), "date"},
        {QStringLiteral("Discount to (yyyy-mm-dd)"), QStringLiteral("discountTo"), "date"},
        {QStringLiteral("Reference #"), QStringLiteral("reference"), "string"},
        {QStringLiteral("Supplier reference #"), QStringLiteral("referenceSupplier"), "string"},
        {QStringLiteral("Supplier"), QStringLiteral("fournisseur"), "string"},
        {QStringLiteral("Manufacturer"), QStringLiteral("marque"), "string"},
        {QStringLiteral("EAN13"), QStringLiteral("ean13"), "string"},
        {QStringLiteral("UPC"), QStringLiteral("upc"), "string"},
        {QStringLiteral("MPN"), QStringLiteral("mpn"), "string"},
        {QStringLiteral("Ecotax"), QStringLiteral("ecotax"), "double"},
        {QStringLiteral("Width"), QStringLiteral("largeur"), "double"},
        {QStringLiteral("Height"), QStringLiteral("hauteur"), "double"},
        {QStringLiteral("Depth"), QStringLiteral("profondeur"), "double"},
        {QStringLiteral("Weight"), QStringLiteral("poids"), "double"},
        {QStringLiteral("Quantity"), QStringLiteral("stock"), "int"},
        {QStringLiteral("Minimal quantity"), QStringLiteral("quantiteMinimale"), "int"},
        {QStringLiteral("Low stock level"), QStringLiteral("seuilStockBas"), "int"},
        {QStringLiteral("Receive a low stock alert by email"), QStringLiteral("alerteStockBas"), "bool"},
        {QStringLiteral("Stock location"), QStringLiteral("emplacement"), "string"},
        {QStringLiteral("Visibility"), QStringLiteral("visibilite"), "string"},
        {QStringLiteral("Additional shipping cost"), QStringLiteral("fraisLivraisonSupp"), "double"},
        {QStringLiteral("Unity"), QStringLiteral("unite"), "string"},
        {QStringLiteral("Unit price"), QStringLiteral("prixUnitaire"), "double"},
        {QStringLiteral("Summary"), QStringLiteral("descriptionCourte"), "string"},
        {QStringLiteral("Description"), QStringLiteral("description"), "string"},
        {QStringLiteral("Meta title"), QStringLiteral("metaTitre"), "string"},
        {QStringLiteral("Meta description"), QStringLiteral("metaDescription"), "string"},
        {QStringLiteral("Meta keywords"), QStringLiteral("metaMotsCles"), "string"},
        {QStringLiteral("URL rewritten"), QStringLiteral("urlReecrite"), "string"},
        {QStringLiteral("Text when in stock"), QStringLiteral("texteEnStock"), "string"},
        {QStringLiteral("Text when backorder allowed"), QStringLiteral("texteRupture"), "string"},
        {QStringLiteral("Delivery time of in-stock products"), QStringLiteral("delaiLivraisonStock"), "string"},
        {QStringLiteral("Delivery time of out-of-stock products with allowed orders"), QStringLiteral("delaiLivraisonRupture"), "string"},
        {QStringLiteral("Available for order (0 = No, 1 = Yes)"), QStringLiteral("disponibleCommande"), "bool"},
        {QStringLiteral("Product available date"), QStringLiteral("dateDisponibilite"), "date"},
        {QStringLiteral("Product creation date"), QStringLiteral("dateCreation"), "date"},
        {QStringLiteral("Show price (0 = No, 1 = Yes)"), QStringLiteral("afficherPrix"), "bool"},
        {QStringLiteral("Image URLs (x,y,z...)"), QStringLiteral("imagesUrls"), "string"},
        {QStringLiteral("Delete existing images (0 = No, 1 = Yes)"), QStringLiteral("supprimerImagesExistantes"), "bool"},
        {QStringLiteral("Feature(Name:Value:Position)"), QStringLiteral("caracteristiques"), "string"},
        {QStringLiteral("Available online only (0 = No, 1 = Yes)"), QStringLiteral("enLigne"), "bool"},
        {QStringLiteral("Condition"), QStringLiteral("condition"), "string"},
        {QStringLiteral("Customizable (0 = No, 1 = Yes)"), QStringLiteral("personnalisable"), "int"},
        {QStringLiteral("Uploadable files (0 = No, 1 = Yes)"), QStringLiteral("fichiersUpload"), "int"},
        {QStringLiteral("Text fields (0 = No, 1 = Yes)"), QStringLiteral("champsTexte"), "int"},
        {QStringLiteral("Out of stock action"), QStringLiteral("actionRupture"), "int"},
        {QStringLiteral("Virtual product (0 = No, 1 = Yes)"), QStringLiteral("produitVirtuel"), "bool"},
        {QStringLiteral("ID / Name of shop"), QStringLiteral("idShop"), "string"},
        {QStringLiteral("Advanced stock management"), QStringLiteral("gestionStockAvancee"), "bool"},
    };
    return colonnes;
}

// The parent category is text rather than a number, so ValidationImport makes no numeric check on
// it and the importer receives whatever the cell names.
const QList<ColonneImport>& colonnesCategories()
{
    static const QList<ColonneImport> colonnes{
        {QStringLiteral("Category ID"), QStringLiteral("idCategorie"), "int"},
        {QStringLiteral("Active (0/1)"), QStringLiteral("active"), "bool"},
        {QStringLiteral("Name *"), QStringLiteral("nom"), "string"},
        {QStringLiteral("Parent category"), QStringLiteral("categorieParente"), "string"},
        {QStringLiteral("Root category (0/1)"), QStringLiteral("categorieRacine"), "bool"},
        {QStringLiteral("Description"), QStringLiteral("description"), "string"},
        {QStringLiteral("Meta title"), QStringLiteral("metaTitre"), "string"},
        {QStringLiteral("Meta description"), QStringLiteral("metaDescription"), "string"},
        {QStringLiteral("Meta keywords"), QStringLiteral("metaMotsCles"), "string"},
        {QStringLiteral("URL rewritten"), QStringLiteral("urlReecrite"), "string"},
        {QStringLiteral("Image URL"), QStringLiteral("imageUrl"), "string"},
        // Written by the export; the import leaves the order of categories as the shop has it.
        {QStringLiteral("Position"), QStringLiteral("position"), "int"},
    };
    return colonnes;
}

// Phone and postcode are text so that leading zeros survive: "01000" stays "01000", where an "int"
// column would give 1000.
const QList<ColonneImport>& colonnesFournisseurs()
{
    static const QList<ColonneImport> colonnes{
        {QStringLiteral("Supplier ID"), QStringLiteral("idFournisseur"), "int"},
        {QStringLiteral("Active (0/1)"), QStringLiteral("active"), "bool"},
        {QStringLiteral("Name *"), QStringLiteral("nom"), "string"},
        {QStringLiteral("Description"), QStringLiteral("description"), "string"},
        {QStringLiteral("Meta title"), QStringLiteral("metaTitre"), "string"},
        {QStringLiteral("Meta keywords"), QStringLiteral("metaMotsCles"), "string"},
        {QStringLiteral("Meta description"), QStringLiteral("metaDescription"), "string"},
        {QStringLiteral("Phone"), QStringLiteral("telephone"), "string"},
        {QStringLiteral("Address"), QStringLiteral("adresse"), "string"},
        {QStringLiteral("City"), QStringLiteral("ville"), "string"},
        {QStringLiteral("Postcode"), QStringLiteral("codePostal"), "string"},
        {QStringLiteral("Country ID"), QStringLiteral("idPays"), "int"},
    };
    return colonnes;
}

// The identifier label is the bare "ID". No alias leads to it, so a column is recognised as the
// identifier only when its header reads "ID" in some letter case, with or without spaces around
// it.
const QList<ColonneImport>& colonnesMarques()
{
    static const QList<ColonneImport> colonnes{
        {QStringLiteral("ID"), QStringLiteral("idMarque"), "int"},
        {QStringLiteral("Active (0/1)"), QStringLiteral("active"), "bool"},
        {QStringLiteral("Name *"), QStringLiteral("nom"), "string"},
        {QStringLiteral("Description"), QStringLiteral("description"), "string"},
        {QStringLiteral("Short description"), QStringLiteral("descriptionCourte"), "string"},
        {QStringLiteral("Meta title"), QStringLiteral("metaTitre"), "string"},
        {QStringLiteral("Meta keywords"), QStringLiteral("metaMotsCles"), "string"},
        {QStringLiteral("Meta description"), QStringLiteral("metaDescription"), "string"},
        {QStringLiteral("Image URL"), QStringLiteral("imageUrl"), "string"},
    };
    return colonnes;
}

// Some labels differ from the product ones by a single sign: "Product ID*" here and "Product ID"
// there, "Reference" here and "Reference #" there. They are distinct labels, and the alias table
// has an entry for each. The available date is text here but a date for products, so it is not
// type-checked and reaches the importer as text.
const QList<ColonneImport>& colonnesDeclinaisons()
{
    static const QList<ColonneImport> colonnes{
        {QStringLiteral("Product ID*"), QStringLiteral("idProduit"), "int"},
        {QStringLiteral("Attribute (Name:Type:Position)*"), QStringLiteral("attribut"), "string"},
        {QStringLiteral("Value (Value:Position)*"), QStringLiteral("valeur"), "string"},
        {QStringLiteral("Supplier reference"), QStringLiteral("referenceSupplier"), "string"},
        {QStringLiteral("Reference"), QStringLiteral("reference"), "string"},
        {QStringLiteral("EAN13"), QStringLiteral("ean13"), "string"},
        {QStringLiteral("UPC"), QStringLiteral("upc"), "string"},
        {QStringLiteral("Wholesale price"), QStringLiteral("prixAchat"), "double"},
        {QStringLiteral("Impact on price"), QStringLiteral("impactPrix"), "double"},
        {QStringLiteral("Ecotax"), QStringLiteral("ecotax"), "double"},
        {QStringLiteral("Quantity"), QStringLiteral("stock"), "int"},
        {QStringLiteral("Minimal quantity"), QStringLiteral("quantiteMinimale"), "int"},
        {QStringLiteral("Low stock level"), QStringLiteral("seuilStockBas"), "int"},
        {QStringLiteral("Impact on weight"), QStringLiteral("impactPoids"), "double"},
        {QStringLiteral("Default (0 = No, 1 = Yes)"), QStringLiteral("parDefaut"), "bool"},
        {QStringLiteral("Combination available date"), QStringLiteral("dateDisponibilite"), "string"},
        {QStringLiteral("Image position"), QStringLiteral("positionImage"), "int"},
        {QStringLiteral("Image URLs (x,y,z...)"), QStringLiteral("imagesUrls"), "string"},
        {QStringLiteral("Image alt texts (x,y,z...)"), QStringLiteral("imagesAlt"), "string"},
        {QStringLiteral("ID / Name of shop"), QStringLiteral("idShop"), "string"},
    };
    return colonnes;
}

// Label → its French and Spanish aliases. The order decides between labels in the prefix pass.
const QList<std::pair<QString, QStringList>>& aliasesColonnes()
{
    // One table serves the five entity types, and RechercheLabels ignores the entries whose label
    // its configuration lacks. That is why "ID Produit" can stand under both "Product ID" and
    // "Product ID*": no entity type has both labels.
    static const QList<std::pair<QString, QStringList>> aliases{
        {QStringLiteral("Name *"), {QStringLiteral("Nom"), QStringLiteral("Nombre")}},
        {QStringLiteral("Active (0/1)"), {QStringLiteral("Actif"), QStringLiteral("Activo")}},
        {QStringLiteral("Description"), {QStringLiteral("Descripción")}},
        {QStringLiteral("Meta title"), {QStringLiteral("Titre méta"), QStringLiteral("Meta titre"), QStringLiteral("Título meta"), QStringLiteral("Meta título")}},
        {QStringLiteral("Meta description"), {QStringLiteral("Description méta"), QStringLiteral("Meta descripción"), QStringLiteral("Descripción meta")}},
        {QStringLiteral("Meta keywords"), {QStringLiteral("Mots-clés méta"), QStringLiteral("Meta mots-clés"), QStringLiteral("Palabras clave meta"), QStringLiteral("Meta palabras clave")}},
        // "Rewritten URL": the category exports' own header once.
        {QStringLiteral("URL rewritten"), {QStringLiteral("URL réécrite"), QStringLiteral("URL reescrita"), QStringLiteral("Rewritten URL")}},
        {QStringLiteral("Product ID"), {QStringLiteral("ID Produit"), QStringLiteral("ID Producto")}},
        {QStringLiteral("Categories (x,y,z...)"), {QStringLiteral("Catégories"), QStringLiteral("Categorías")}},
        {QStringLiteral("Price tax excluded"), {QStringLiteral("Prix"), QStringLiteral("Precio"), QStringLiteral("Price"), QStringLiteral("Prix HT"), QStringLiteral("Precio sin IVA")}},
        {QStringLiteral("Wholesale price"), {QStringLiteral("Prix d'achat"), QStringLiteral("Prix de gros"), QStringLiteral("Precio de compra"), QStringLiteral("Precio mayorista")}},
        {QStringLiteral("Reference #"), {QStringLiteral("Référence"), QStringLiteral("Réf"), QStringLiteral("Referencia"), QStringLiteral("Ref")}},
        {QStringLiteral("Supplier reference #"), {QStringLiteral("Référence fournisseur"), QStringLiteral("Referencia proveedor")}},
        {QStringLiteral("Supplier"), {QStringLiteral("Fournisseur"), QStringLiteral("Proveedor")}},
        {QStringLiteral("Manufacturer"), {QStringLiteral("Marque"), QStringLiteral("Fabricant"), QStringLiteral("Marca"), QStringLiteral("Fabricante")}},
        {QStringLiteral("Quantity"), {QStringLiteral("Quantité"), QStringLiteral("Stock"), QStringLiteral("Cantidad")}},
        {QStringLiteral("Weight"), {QStringLiteral("Poids"), QStringLiteral("Peso")}},
        {QStringLiteral("Width"), {QStringLiteral("Largeur"), QStringLiteral("Ancho"), QStringLiteral("Anchura")}},
        {QStringLiteral("Height"), {QStringLiteral("Hauteur"), QStringLiteral("Alto"), QStringLiteral("Altura")}},
        {QStringLiteral("Depth"), {QStringLiteral("Profondeur"), QStringLiteral("Profundidad")}},
        {QStringLiteral("Ecotax"), {QStringLiteral("Écotaxe")}},
        {QStringLiteral("Summary"), {QStringLiteral("Résumé"), QStringLiteral("Resumen")}},
        {QStringLiteral("Condition"), {QStringLiteral("État"), QStringLiteral("Estado"), QStringLiteral("Condición")}},
        {QStringLiteral("Visibility"), {QStringLiteral("Visibilité"), QStringLiteral("Visibilidad")}},
        {QStringLiteral("Stock location"), {QStringLiteral("Emplacement"), QStringLiteral("Ubicación")}},
        {QStringLiteral("Minimal quantity"), {QStringLiteral("Quantité minimale"), QStringLiteral("Cantidad mínima")}},
        {QStringLiteral("Image URLs (x,y,z...)"), {QStringLiteral("URLs images"), QStringLiteral("Images"), QStringLiteral("URLs imágenes"), QStringLiteral("Imágenes")}},
        {QStringLiteral("Feature(Name:Value:Position)"), {QStringLiteral("Feature"), QStringLiteral("Caractéristique"), QStringLiteral("Característica")}},
        {QStringLiteral("Tax rules ID"), {QStringLiteral("ID règle de taxe"), QStringLiteral("ID Taxe"), QStringLiteral("ID regla de impuesto")}},
        {QStringLiteral("Unit price"), {QStringLiteral("Prix unitaire"), QStringLiteral("Precio unitario")}},
        {QStringLiteral("Category ID"), {QStringLiteral("ID Catégorie"), QStringLiteral("ID Categoría")}},
        {QStringLiteral("Parent category"), {QStringLiteral("Catégorie parente"), QStringLiteral("Categoría padre")}},
        {QStringLiteral("Supplier ID"), {QStringLiteral("ID Fournisseur"), QStringLiteral("ID Proveedor")}},
        {QStringLiteral("Phone"), {QStringLiteral("Téléphone"), QStringLiteral("Teléfono")}},
        {QStringLiteral("Address"), {QStringLiteral("Adresse"), QStringLiteral("Dirección")}},
        {QStringLiteral("City"), {QStringLiteral("Ville"), QStringLiteral("Ciudad")}},
        {QStringLiteral("Postcode"), {QStringLiteral("Code postal"), QStringLiteral("Código postal")}},
        {QStringLiteral("Country ID"), {QStringLiteral("ID Pays"), QStringLiteral("ID País")}},
        {QStringLiteral("Short description"), {QStringLiteral("Description courte"), QStringLiteral("Descripción corta")}},
        {QStringLiteral("Image URL"), {QStringLiteral("URL image"), QStringLiteral("URL imagen")}},
        {QStringLiteral("Product ID*"), {QStringLiteral("ID Produit"), QStringLiteral("ID Producto")}},
        {QStringLiteral("Attribute (Name:Type:Position)*"), {QStringLiteral("Attribut"), QStringLiteral("Atributo")}},
        {QStringLiteral("Value (Value:Position)*"), {QStringLiteral("Valeur"), QStringLiteral("Valor")}},
        {QStringLiteral("Supplier reference"), {QStringLiteral("Référence fournisseur"), QStringLiteral("Referencia proveedor")}},
        {QStringLiteral("Reference"), {QStringLiteral("Référence"), QStringLiteral("Réf"), QStringLiteral("Referencia"), QStringLiteral("Ref")}},
        {QStringLiteral("Impact on price"), {QStringLiteral("Impact sur le prix"), QStringLiteral("Impacto en precio")}},
        {QStringLiteral("Impact on weight"), {QStringLiteral("Impact sur le poids"), QStringLiteral("Impacto en peso")}},
        {QStringLiteral("Image alt texts (x,y,z...)"), {QStringLiteral("Textes alt images"), QStringLiteral("Textos alt imágenes")}},
    };
    return aliases;
}

// Fills the key map and the type map from the same list, so a label that has a key also has a
// type. The required, identifier and translatable names are not checked against that list: they
// must repeat its labels exactly, since later steps compare them as plain text.
ConfigMappingEntite construireConfig(const QList<ColonneImport>& colonnes, QStringList obligatoires, QString identifiant,
                                     QString fichierExemple, QStringList multilingues)
{
    ConfigMappingEntite config;
    for (const ColonneImport& c : colonnes) {
        config.champs.inserer(c.label, c.cle);
        config.types.insert(c.label, QString::fromLatin1(c.type));
    }
    config.obligatoires = std::move(obligatoires);
    config.colonneIdentifiant = std::move(identifiant);
    config.fichierExemple = std::move(fichierExemple);
    config.colonnesMultilingues = std::move(multilingues);
    return config;
}

// Finds two letters at the very end of a label, after at least one character that is neither an
// ASCII letter nor a digit, with closing punctuation allowed. "Name * (FR)" and "name_fr" both
// give the code; "Meta title" gives none because its last word is longer. An accented letter
// counts as a separator here.
const QRegularExpression& motifCodeLangue()
{
    static const QRegularExpression motif(QStringLiteral("[^A-Za-z0-9]+([A-Z]{2})[^A-Za-z0-9]*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return motif;
}

// "Name *" for "Name * (FR)": the text before the last run of separators ("*" not one) that
// precedes the code; none for a label without a code.
std::optional<QString> labelDeBase(const QString& label)
{
    // The lazy group grows until the rest of the pattern fits, and keeping "*" out of the
    // separators forces it past the star of a required label. On "Name * (FR)" it cannot stop at
    // "Name", because a star follows the space, so it goes on to "Name *" and " (" becomes the
    // separator.
    static const QRegularExpression motif(QStringLiteral("^(.+?)[^A-Za-z0-9*]+[A-Z]{2}[^A-Za-z0-9]*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = motif.match(label);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).trimmed();
}

// labelDeBase and extraireCodeLangueDeChamp take this form apart again, so the code must stay last
// and be set off by punctuation. Their patterns expect a code of two letters: "Description" with
// "fr" gives "Description (FR)", which splits back into the same two parts.
QString labelParLangue(const QString& label, const Langue& langue)
{
    return label + QStringLiteral(" (") + langue.isoCode.toUpper() + u')';
}

QString texteCellule(const LigneFichierImport& ligne, const QString& colonne)
{
    return ligne.valeur(colonne);
}

// The converted value, or the text itself when it does not convert.
QVariant valeurConvertie(const QString& texte, const QString& type)
{
    // Falling back to the text keeps a cell that fails its conversion in the row, where the
    // importers' lenient readers can still try it. The price is that a value's type is not
    // guaranteed by its column: a "double" column may yield a string.
    const QVariant v = ServiceImport::convertirValeur(texte, type);
    return v.isValid() ? v : QVariant(texte);
}

// The labels of a configuration as a column's header is looked for among them, lowered once
// for all the columns of a file: a sheet of 16,384 columns would otherwise lower every label
// and alias again for each column.
class RechercheLabels {
public:
    // Labels are taken in the configuration's order and aliases in the table's. When two of them
    // lower to the same text the first one stays, so an entry added at the end of the table does
    // not change what an already listed alias resolves to.
    explicit RechercheLabels(const MapOrdonnee<QString, QString>& champs)
    {
        for (const auto& [label, cle] : champs) {
            Q_UNUSED(cle)
            const QString minuscules = label.toLower();
            if (!_parMinuscules.contains(minuscules))
                _parMinuscules.insert(minuscules, label);
        }
        for (const auto& [label, aliases] : aliasesColonnes()) {
            // Keeps a header from resolving to a label this configuration has no key for. It also
            // settles shared aliases: "Référence fournisseur" leads to "Supplier reference #" for
            // products and to "Supplier reference" for combinations.
            if (!champs.contient(label))
                continue;
            for (const QString& alias : aliases) {
                const QString minuscules = alias.toLower();
                // An empty alias would begin every header, and front() below needs at least one
                // character.
                if (minuscules.isEmpty())
                    continue;
                if (!_aliasEgaux.contains(minuscules))
                    _aliasEgaux.insert(minuscules, label);
                // Grouping by first character shortens the prefix pass without losing a match,
                // because an alias that begins a header necessarily shares its first character.
                _aliasParInitiale[minuscules.front()].append({minuscules, label});
            }
        }
    }

    // The first label equal to the header in another case.
    std::optional<QString> insensible(const QString& colonne) const
    {
        // The header is lowered the same way as the labels were in the constructor; the two must
        // stay alike for the lookup to work. A header "  NAME * " is looked up as "name *" and
        // gives "Name *".
        const auto it = _parMinuscules.constFind(colonne.trimmed().toLower());
        return it == _parMinuscules.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }

    // The label of an alias equal to the header; failing that, of the first alias it begins
    // with. Every equal alias of the table wins over any prefix: "Référence fournisseur" is the
    // supplier reference, not the reference that "Référence" begins.
    std::optional<QString> alias(const QString& colonne) const
    {
        const QString cherche = colonne.trimmed().toLower();
        if (const auto egal = _aliasEgaux.constFind(cherche); egal != _aliasEgaux.constEnd())
            return *egal;
        // An empty header gets this far because no empty alias is registered, and calling front()
        // on an empty text is undefined.
        if (cherche.isEmpty())
            return std::nullopt;
        // The first alias in the table's order that begins the header wins, not the longest one.
        // For products, "Prix de vente" begins with "prix" and gives "Price tax excluded". An
        // alias listed after a shorter one that begins it, as "Prix HT" after "Prix", is therefore
        // reached by equality alone.
        for (const auto& [alias, label] : _aliasParInitiale.value(cherche.front())) {
            if (cherche.startsWith(alias))
                return label;
        }
        return std::nullopt;
    }

private:
    // Lowered label → the label as the configuration spells it. The mapping has to hold that
    // spelling, since extraction and validation look labels up exactly.
    QHash<QString, QString> _parMinuscules;
    // Lowered alias → its first label in the table's order; and the aliases by their first
    // character, each list in the table's order, for the prefix pass.
    QHash<QString, QString> _aliasEgaux;
    QHash<QChar, QList<std::pair<QString, QString>>> _aliasParInitiale;
};

// Steps 1 to 3 of the mapping of one column: the column itself, the same label in other case,
// then an alias; `accepte` filters the labels that may be taken.
std::optional<QString> correspondanceSimple(const QString& colonne, const ConfigMappingEntite& config,
                                            const RechercheLabels& recherche,
                                            const std::function<bool(const QString&)>& accepte)
{
    // The header is compared as it stands, without trimming; stray spaces and letter case are left
    // to the next step. A label refused by `accepte` does not end the search, so a looser step may
    // still offer another one.
    if (config.champs.contient(colonne) && accepte(colonne))
        return colonne;
    const std::optional<QString> insensible = recherche.insensible(colonne);
    if (insensible && accepte(*insensible))
        return insensible;
    const std::optional<QString> alias = recherche.alias(colonne);
    if (alias && accepte(*alias))
        return alias;
    return std::nullopt;
}

} // namespace

// Builds a new configuration on each call, so code that walks many rows does better to keep one.
// The translatable list decides where extraireValeursMappees puts a value: the name goes to
// `traductions` for products and categories, but is a single entry of `valeurs` for suppliers and
// brands.
ConfigMappingEntite HelperImportMapping::obtenirConfig(TypeEntiteImport type)
{
    const QString nom = QStringLiteral("Name *");
    const QString description = QStringLiteral("Description");
    const QString metaTitre = QStringLiteral("Meta title");
    const QString metaDescription = QStringLiteral("Meta description");
    const QString metaMotsCles = QStringLiteral("Meta keywords");
    const QString urlReecrite = QStringLiteral("URL rewritten");
    switch (type) {
    case TypeEntiteImport::produits:
        return construireConfig(colonnesProduits(), {nom}, QStringLiteral("Product ID"), QStringLiteral("products_import.csv"),
                                {nom, QStringLiteral("Summary"), description, metaTitre, metaDescription, metaMotsCles,
                                 urlReecrite, QStringLiteral("Text when in stock"),
                                 QStringLiteral("Text when backorder allowed"),
                                 QStringLiteral("Delivery time of in-stock products"),
                                 QStringLiteral("Delivery time of out-of-stock products with allowed orders")});
    case TypeEntiteImport::categories:
        return construireConfig(colonnesCategories(), {nom}, QStringLiteral("Category ID"),
                                QStringLiteral("categories_import.csv"),
                                {nom, description, metaTitre, metaDescription, metaMotsCles, urlReecrite});
    case TypeEntiteImport::fournisseurs:
        return construireConfig(colonnesFournisseurs(), {nom}, QStringLiteral("Supplier ID"),
                                QStringLiteral("suppliers_import.csv"), {description, metaTitre, metaMotsCles, metaDescription});
    case TypeEntiteImport::marques:
        return construireConfig(colonnesMarques(), {nom}, QStringLiteral("ID"), QStringLiteral("brands_import.csv"),
                                {description, QStringLiteral("Short description"), metaTitre, metaMotsCles, metaDescription});
    // The identifier column holds the id of the product, not of the combination, and it is
    // required as well. estMiseAJour thus answers true for a row with a usable product id, a flag
    // that importerDeclinaison ignores. Nothing is translatable here.
    case TypeEntiteImport::declinaisons:
        return construireConfig(colonnesDeclinaisons(),
                                {QStringLiteral("Product ID*"), QStringLiteral("Attribute (Name:Type:Position)*"),
                                 QStringLiteral("Value (Value:Position)*")},
                                QStringLiteral("Product ID*"), QStringLiteral("combinations_import.csv"), {});
    }
    // Reached when no case applies; the result is an empty configuration, with no columns and
    // nothing required.
    return {};
}

// Lists the labels a user may assign to a column. In per-language mode each translatable label
// gives way to one label per language, added at the end of the list. For suppliers with two
// languages, 12 labels lose 4 and gain 8, which makes 16.
QStringList HelperImportMapping::obtenirChampsDisponibles(TypeEntiteImport type, const QList<Langue>& langues,
                                                          bool modeColonneParLangue)
{
    const ConfigMappingEntite config = obtenirConfig(type);
    QStringList labels = config.champs.cles();
    // Without a language the loop below would remove the translatable labels and put nothing in
    // their place.
    if (!modeColonneParLangue || langues.isEmpty())
        return labels;
    for (const QString& label : config.colonnesMultilingues) {
        labels.removeAll(label);
        for (const Langue& langue : langues)
            labels.append(labelParLangue(label, langue));
    }
    return labels;
}

// Lowers the labels and aliases of the whole configuration to answer for one header. For a full
// set of columns, build one RechercheLabels and reuse it, as autoDetecterMapping does.
std::optional<QString> HelperImportMapping::_trouverCleInsensible(const QString& colonne,
                                                                  const MapOrdonnee<QString, QString>& champs)
{
    return RechercheLabels(champs).insensible(colonne);
}

// Looks among the aliases alone, at the same cost per call. A header that is itself a label may
// find nothing here: "Quantity" is not an alias and no alias begins it, so the result is none.
std::optional<QString> HelperImportMapping::_resoudreAlias(const QString& colonne,
                                                           const MapOrdonnee<QString, QString>& champs)
{
    return RechercheLabels(champs).alias(colonne);
}

// Gives a column at most one label but lets several columns share one: for products, "Prix" and
// "Prix HT" both become "Price tax excluded". In per-language mode the plain labels are settled
// first and the translatable ones afterwards, in a pass of their own.
MappingColonnes HelperImportMapping::autoDetecterMapping(const QStringList& colonnes, const ConfigMappingEntite& config,
                                                         const QList<Langue>& langues, bool modeColonneParLangue)
{
    MappingColonnes mapping;
    const RechercheLabels recherche(config.champs);
    if (!modeColonneParLangue || langues.isEmpty()) {
        const std::function<bool(const QString&)> tout = [](const QString&) { return true; };
        for (const QString& colonne : colonnes)
            mapping.inserer(colonne, correspondanceSimple(colonne, config, recherche, tout));
        return mapping;
    }
    // Each column gets an entry even when nothing matches it; code that reads the mapping skips
    // the entries without a label.
    for (const QString& colonne : colonnes)
        mapping.inserer(colonne, std::nullopt);
    // Without this filter "Nom (FR)" would match the alias "Nom" by its beginning and be mapped to
    // the bare "Name *", which loses its language. Translatable labels are left to the language
    // pass below, which looks for the labels themselves and not for their aliases.
    const std::function<bool(const QString&)> nonMultilingue = [&config](const QString& label) {
        return !config.colonnesMultilingues.contains(label);
    };
    for (const QString& colonne : colonnes)
        mapping.inserer(colonne, correspondanceSimple(colonne, config, recherche, nonMultilingue));

    for (const QString& label : config.colonnesMultilingues) {
        QString sansEtoile = label;
        // The star of a required label is optional in a header, so "Name (FR)" is accepted like
        // "Name * (FR)". For a label without a star the two alternatives of the pattern are simply
        // the same.
        sansEtoile.remove(u'*');
        sansEtoile = sansEtoile.trimmed();
        for (const Langue& langue : langues) {
            const QString code = langue.isoCode.toUpper();
            // The parts are escaped because "*" would otherwise act as an operator. Passing the
            // three to a single arg() fills the markers in one pass, so no inserted text can be
            // mistaken for a later marker. For "Name *" and FR the pattern accepts "Name * (FR)",
            // "name_fr" and "Name - FR" but refuses "Name French", as only punctuation may follow
            // the code.
            const QRegularExpression motif(QStringLiteral("^(?:%1|%2)[^A-Za-z0-9]+%3[^A-Za-z0-9]*$")
                                               .arg(QRegularExpression::escape(label), QRegularExpression::escape(sansEtoile),
                                                    QRegularExpression::escape(code)),
                                           QRegularExpression::CaseInsensitiveOption);
            std::optional<QString> prise;
            // The first match in the order of the file is taken; a further column for the same
            // label and language keeps what the earlier pass gave it.
            for (const QString& colonne : colonnes) {
                if (motif.match(colonne).hasMatch()) {
                    prise = colonne;
                    break;
                }
            }
            if (!prise && colonnes.contains(label))
                prise = label;
            if (prise)
                mapping.inserer(*prise, labelParLangue(label, langue));
        }
    }
    return mapping;
}

// Returns the code in lower case, "fr" for "Name * (FR)", so compare it with a language's code
// regardless of case. It looks at the form alone: "Product ID" gives "id". A caller must first
// rule out the labels of the configuration.
std::optional<QString> HelperImportMapping::extraireCodeLangueDeChamp(const QString& label)
{
    const QRegularExpressionMatch m = motifCodeLangue().match(label);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLower();
}

// Sorts a row's cells into `valeurs`, for single values, and `traductions`, by language id. A
// label is looked up whole first and split into base and language code only when it is unknown.
// The order matters: split first, "Tax rules ID" would be read as "Tax rules" in a language "id".
DonneesImportLigne HelperImportMapping::extraireValeursMappees(const LigneFichierImport& ligne, const MappingColonnes& mapping,
                                                               const ConfigMappingEntite& config,
                                                               const std::optional<QString>& dossier,
                                                               const std::optional<Langue>& langueChoisie,
                                                               const QList<Langue>& langues, ModeImportLangue mode)
{
    DonneesImportLigne donnees;
    donnees.dossier = dossier;
    // The loops over `traductions` below fill the entries that exist, so without this step a value
    // meant for all the languages would be stored nowhere. A language may end up with an empty
    // entry.
    for (const Langue& langue : langues)
        donnees.traductions.insert(langue.idLangue, Ligne());

    for (const auto& [colonne, label] : mapping) {
        if (!label)
            continue;
        const QString texte = texteCellule(ligne, colonne);
        // A blank cell leaves its key absent instead of storing an empty value. The product update
        // relies on this difference, since it writes the row's non-empty values.
        if (texte.isEmpty())
            continue;
        if (config.champs.contient(*label)) {
            const QString cle = config.champs.valeur(*label);
            const QVariant valeur = valeurConvertie(texte, config.types.value(*label, QStringLiteral("string")));
            if (!config.colonnesMultilingues.contains(*label)) {
                donnees.valeurs.inserer(cle, valeur);
                continue;
            }
            switch (mode) {
            case ModeImportLangue::toutesLangues:
                for (Ligne& traduction : donnees.traductions)
                    traduction.inserer(cle, valeur);
                break;
            case ModeImportLangue::uneSeuleLangue:
                // Without a chosen language the text is dropped. The index operator creates the
                // entry if the chosen language is not part of `langues`.
                if (langueChoisie)
                    donnees.traductions[langueChoisie->idLangue].inserer(cle, valeur);
                break;
            case ModeImportLangue::uneColonneParLangue:
                // A per-language column placed earlier in the file wins over the bare one.
                for (Ligne& traduction : donnees.traductions) {
                    if (!traduction.contient(cle))
                        traduction.inserer(cle, valeur);
                }
                break;
            }
            continue;
        }
        const std::optional<QString> code = extraireCodeLangueDeChamp(*label);
        const std::optional<QString> base = labelDeBase(*label);
        // Labels made by labelParLangue come this way, as "Name * (FR)" is not itself a configured
        // label. The test for an empty language list protects constFirst() below, which needs at
        // least one element.
        if (!code || !base || langues.isEmpty())
            continue;
        QString labelBase = *base;
        // The base may have lost its star: "Name (FR)" gives "Name", which is not a label, and the
        // second try finds "Name *".
        if (!config.champs.contient(labelBase))
            labelBase = *base + QStringLiteral(" *");
        if (!config.champs.contient(labelBase))
            continue;
        // A code that fits no language falls back to the first of the list: with English then
        // French, "Name * (DE)" fills the English entry.
        const Langue* cible = &langues.constFirst();
        for (const Langue& langue : langues) {
            if (langue.isoCode.compare(*code, Qt::CaseInsensitive) == 0) {
                cible = &langue;
                break;
            }
        }
        // Key and type are looked up with the base label, because the configuration holds no entry
        // for a label that carries a language.
        donnees.traductions[cible->idLangue].inserer(
            config.champs.valeur(labelBase), valeurConvertie(texte, config.types.value(labelBase, QStringLiteral("string"))));
    }
    return donnees;
}

// Prepares the checks anew for this single row. To check a whole file, build one ValidationImport
// and call valider on each row.
ResultatValidationLigne HelperImportMapping::validerLigne(const LigneFichierImport& ligne, const MappingColonnes& mapping,
                                                          const ConfigMappingEntite& config)
{
    return ValidationImport(mapping, config).valider(ligne);
}

// Compares keys rather than labels, and when several columns lead to the identifier the last
// filled cell wins, whereas estMiseAJour lets the first one decide. The result may be plain text
// when the cell does not convert, so a caller cannot count on an integer; none means that no cell
// was filled.
std::optional<QVariant> HelperImportMapping::extraireIdentifiant(const LigneFichierImport& ligne,
                                                                 const MappingColonnes& mapping,
                                                                 const ConfigMappingEntite& config)
{
    const QString cle = config.champs.valeur(config.colonneIdentifiant);
    std::optional<QVariant> identifiant;
    for (const auto& [colonne, label] : mapping) {
        if (!label || config.colonnesMultilingues.contains(*label) || !config.champs.contient(*label)
            || config.champs.valeur(*label) != cle)
            continue;
        const QString texte = texteCellule(ligne, colonne);
        if (!texte.isEmpty())
            identifiant = valeurConvertie(texte, config.types.value(*label, QStringLiteral("string")));
    }
    return identifiant;
}

// Works out once which columns matter, so that valider only has to read cells for each row. Column
// names and labels are copied into the two lists, and a later change to the mapping needs a new
// object.
ValidationImport::ValidationImport(const MappingColonnes& mapping, const ConfigMappingEntite& config)
{
    for (const QString& obligatoire : config.obligatoires) {
        const bool multilingue = config.colonnesMultilingues.contains(obligatoire);
        Obligatoire attendu{.label = obligatoire, .colonnes = {}};
        for (const auto& [colonne, label] : mapping) {
            // A translatable required label collects the columns of all its languages: with "Name
            // * (EN)" and "Name * (FR)" mapped, one filled cell of the two is enough. If no column
            // leads to the label the list stays empty, and valider reports it missing on every
            // row.
            if (label && (*label == obligatoire || (multilingue && labelDeBase(*label).value_or(*label) == obligatoire)))
                attendu.colonnes.append(colonne);
        }
        _obligatoires.append(attendu);
    }
    for (const auto& [colonne, label] : mapping) {
        // Labels with a language suffix are not in `types` and are passed over. No check is lost,
        // since the translatable labels are all declared as text.
        if (!label || !config.types.contains(*label))
            continue;
        const QString type = config.types.value(*label);
        // A text or a yes/no converts from any text that is not empty.
        if (type == QLatin1String("string") || type == QLatin1String("bool"))
            continue;
        _typees.append(Typee{.colonne = colonne, .label = *label, .type = type});
    }
}

// ServiceImport::convertirValeur(texte, type).isValid(), without building the value: the
// numbers of every row of a file are checked.
bool ValidationImport::convertible(const QString& texte, const QString& type)
{
    // Has to stay in step with ServiceImport::convertirValeur: a change in how that reads whole
    // numbers or decimals must be repeated here, or a cell would be judged by other rules than
    // those that convert it.
    bool ok = false;
    // Accepts whole numbers in base 10 that fit in 64 bits, with spaces allowed around them: " 12
    // " passes, while "12.5" and "1 000" fail.
    if (type == QLatin1String("int")) {
        static_cast<void>(QStringView(texte).trimmed().toLongLong(&ok));
        return ok;
    }
    if (type == QLatin1String("double") && !texte.contains(u',')) {
        static_cast<void>(QStringView(texte).trimmed().toDouble(&ok));
        return ok;
    }
    return ServiceImport::convertirValeur(texte, type).isValid();
}

ResultatValidationLigne ValidationImport::valider(const LigneFichierImport& ligne) const
{
    ResultatValidationLigne resultat;
    for (const Obligatoire& obligatoire : _obligatoires) {
        const bool present = std::any_of(obligatoire.colonnes.begin(), obligatoire.colonnes.end(), [&](const QString& colonne) {
            // Trimmed, so a cell that holds only spaces counts as missing.
            return !texteCellule(ligne, colonne).trimmed().isEmpty();
        });
        if (!present)
            resultat.champsManquants.append(
                traduire(QStringLiteral("import.champ_obligatoire_manquant"), {{QStringLiteral("champ"), obligatoire.label}}));
    }
    for (const Typee& typee : _typees) {
        const QString texte = texteCellule(ligne, typee.colonne);
        // An empty cell has no type to check; whether it may be empty was settled by the loop
        // above.
        if (texte.isEmpty())
            continue;
        if (!convertible(texte, typee.type))
            resultat.erreursType.append(traduire(QStringLiteral("import.type_invalide"),
                                                 {{QStringLiteral("champ"), typee.label},
                                                  {QStringLiteral("type"), typee.type},
                                                  {QStringLiteral("valeur"), texte}}));
    }
    // Only missing fields make a row invalid. A type error is reported, but the row stays valid,
    // and extraireValeursMappees passes the unconverted text on. A caller that wants to stop on
    // such errors must look at `erreursType` itself.
    resultat.estValide = resultat.champsManquants.isEmpty();
    return resultat;
}

// Decides from the identifier alone, without asking the shop whether the entity exists. When no
// column leads to the identifier, or its cells are blank, the row is a creation.
bool HelperImportMapping::estMiseAJour(const LigneFichierImport& ligne, const MappingColonnes& mapping,
                                       const ConfigMappingEntite& config)
{
    for (const auto& [colonne, label] : mapping) {
        if (!label || *label != config.colonneIdentifiant)
            continue;
        const QString texte = texteCellule(ligne, colonne).trimmed();
        // A blank cell does not decide: another column mapped to the same label may still hold the
        // id.
        if (texte.isEmpty())
            continue;
        bool ok = false;
        const qint64 id = texte.toLongLong(&ok);
        // The first filled cell settles the answer. "12" means an update; "0", "-3", "abc" or a
        // number too large for 64 bits means a creation.
        return ok && id >= 1;
    }
    return false;
}
