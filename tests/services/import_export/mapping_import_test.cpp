// The column mapping of imports: the proposed labels (French headers, aliases equal before
// prefixes, case), the per-language columns and their codes, a row's values and texts by
// language mode, validation and update detection.
#include "entites/groupe_attribut.h"
#include "entites/langue.h"
#include "plateforme/traductions.h"
#include "services/utils/helper_import_mapping.h"
#include "services/utils/service_export.h"
#include "support/impression_qt.h"

#include <gtest/gtest.h>

namespace tests {
namespace {

// Feeds small hand-built headers and rows to HelperImportMapping and compares what comes back with
// literal expectations. The path is the one an import follows: obtenirConfig gives the column
// table of an entity, autoDetecterMapping pairs file headers with its labels, and the resulting
// MappingColonnes is then read together with a row to extract values, validate it or decide
// between creation and update. Later tests build the mapping by hand, so they do not depend on
// detection. The tests share just the constant language list and the builders below, and can run
// in any order.
Langue langue(qint64 id, const QString& iso)
{
    Langue l;
    l.idLangue = id;
    l.isoCode = iso;
    return l;
}

// The order counts as much as the ids: per-language labels come out French first, and "the last
// language" in the detection tests means English.
const QList<Langue> frEn{langue(1, "fr"), langue(2, "en")};

// Exposes the mapping as ordered pairs, so one comparison covers column order, labels and the
// columns left without a label.
QList<std::pair<QString, std::optional<QString>>> entrees(const MappingColonnes& mapping)
{
    return mapping.entrees();
}

// Cells go in as written, header first and then raw text; conversion to numbers is left to the
// helper under test.
LigneFichierImport ligneDe(std::initializer_list<std::pair<QString, QString>> cellules)
{
    LigneFichierImport ligne;
    for (const auto& [c, v] : cellules)
        ligne.inserer(c, v);
    return ligne;
}

TEST(MappingImportTest, LesTablesDeColonnes)
{
    // Adding or removing a label in a column table changes these counts, so the two must be edited
    // together.
    EXPECT_EQ(HelperImportMapping::obtenirConfig(TypeEntiteImport::produits).champs.taille(), 59);
    EXPECT_EQ(HelperImportMapping::obtenirConfig(TypeEntiteImport::categories).champs.taille(), 12);
    EXPECT_EQ(HelperImportMapping::obtenirConfig(TypeEntiteImport::fournisseurs).champs.taille(), 12);
    EXPECT_EQ(HelperImportMapping::obtenirConfig(TypeEntiteImport::marques).champs.taille(), 9);
    const ConfigMappingEntite declinaisons = HelperImportMapping::obtenirConfig(TypeEntiteImport::declinaisons);
    EXPECT_EQ(declinaisons.champs.taille(), 20);
    EXPECT_EQ(declinaisons.obligatoires.size(), 3);
    // With no multilingual column, a combination table has nothing to split by language.
    EXPECT_TRUE(declinaisons.colonnesMultilingues.isEmpty());

    // With a column per language, each multilingual label becomes one label per language, last.
    const QStringList labels = HelperImportMapping::obtenirChampsDisponibles(TypeEntiteImport::fournisseurs, frEn, true);
    // Of the 12 supplier labels, 8 are plain and 4 multilingual: 8 + 4 x 2 languages = 16. "Name
    // *" stays single because a supplier's name is not multilingual.
    EXPECT_EQ(labels, (QStringList{"Supplier ID", "Active (0/1)", "Name *", "Phone", "Address", "City", "Postcode",
                                   "Country ID", "Description (FR)", "Description (EN)", "Meta title (FR)",
                                   "Meta title (EN)", "Meta keywords (FR)", "Meta keywords (EN)", "Meta description (FR)",
                                   "Meta description (EN)"}));
    // Without languages there is nothing to expand into, so the table's own labels come back even
    // though the per-language flag is set; the multilingual ones are not dropped.
    EXPECT_EQ(HelperImportMapping::obtenirChampsDisponibles(TypeEntiteImport::fournisseurs, {}, true),
              HelperImportMapping::obtenirConfig(TypeEntiteImport::fournisseurs).champs.cles());
}

TEST(MappingImportTest, DetectionDesEntetesFrancais)
{
    const ConfigMappingEntite produits = HelperImportMapping::obtenirConfig(TypeEntiteImport::produits);
    const MappingColonnes mapping = HelperImportMapping::autoDetecterMapping(
        {"Nom", "Prix TTC", "Référence fournisseur", "Poids net", "name *", "Name", "Inconnue"}, produits, frEn, false);
    // Two columns may end up with the same label: "name *" equals it apart from case and gets it
    // although "Nom" already did. The bare "Name" after them gets none.
    const QList<std::pair<QString, std::optional<QString>>> attendu{
        {"Nom", "Name *"},
        {"Prix TTC", "Price tax excluded"},
        // Every equal alias wins over any prefix: "Référence" would begin this header.
        {"Référence fournisseur", "Supplier reference #"},
        {"Poids net", "Weight"},
        {"name *", "Name *"},
        {"Name", std::nullopt},
        {"Inconnue", std::nullopt},
    };
    // An unrecognised header stays in the mapping with an empty label, so the list has as many
    // entries as the file has columns.
    EXPECT_EQ(entrees(mapping), attendu);
}

TEST(MappingImportTest, ColonnesParLangue)
{
    const ConfigMappingEntite produits = HelperImportMapping::obtenirConfig(TypeEntiteImport::produits);
    // The language code is recognised both in parentheses and after an underscore, in either case.
    // "Prix" is not multilingual and so receives no language suffix.
    const MappingColonnes parLangue = HelperImportMapping::autoDetecterMapping(
        {"Name (FR)", "Name (EN)", "Description_fr", "Prix", "Summary"}, produits, frEn, true);
    const QList<std::pair<QString, std::optional<QString>>> attendu{
        {"Name (FR)", "Name * (FR)"},
        {"Name (EN)", "Name * (EN)"},
        {"Description_fr", "Description (FR)"},
        {"Prix", "Price tax excluded"},
        // A bare multilingual column goes to the last language without a column of its own.
        {"Summary", "Summary (EN)"},
    };
    EXPECT_EQ(entrees(parLangue), attendu);
    // Even a header identical to the table's label does not stay bare in this mode: neither
    // language is taken, so the last one, English, gets it.
    const MappingColonnes nu = HelperImportMapping::autoDetecterMapping({"Name *"}, produits, frEn, true);
    EXPECT_EQ(nu.valeur("Name *"), std::optional<QString>("Name * (EN)"));

    struct Cas {
        QString label;
        std::optional<QString> code;
    };
    // A code counts only when set apart by parentheses, a dash or an underscore, and is returned
    // in lower case: "Summary_ID" gives "id", while "Description" gives nothing. These codes are
    // also ordinary words or endings, which makes them the likeliest to be confused.
    for (const Cas& c : QList<Cas>{{"Name * (IT)", "it"},
                                   {"Description (NO)", "no"},
                                   {"Meta title - is", "is"},
                                   {"Summary_ID", "id"},
                                   {"Name *", std::nullopt},
                                   {"Description", std::nullopt}})
        EXPECT_EQ(HelperImportMapping::extraireCodeLangueDeChamp(c.label), c.code) << c.label.toStdString();
}

// Every column an export writes maps back by itself to a label of its own, in the current
// language's file and in the all-languages one (French selected, English columns added).
TEST(MappingImportTest, ChaqueColonneExporteeRevientASonLabel)
{
    const QList<std::pair<TypeEntiteImport, ServiceExport>> exports{
        {TypeEntiteImport::produits, ServiceExport::pourProduits(1, std::nullopt)},
        {TypeEntiteImport::declinaisons, ServiceExport::pourDeclinaisons({}, std::nullopt)},
        {TypeEntiteImport::categories, ServiceExport::pourCategories(1, std::nullopt)},
        {TypeEntiteImport::marques, ServiceExport::pourMarques(1, std::nullopt)},
        {TypeEntiteImport::fournisseurs, ServiceExport::pourFournisseurs(1)},
    };
    for (const auto& [type, definition] : exports) {
        SCOPED_TRACE(definition.entetes().value(0).toStdString());
        const ConfigMappingEntite config = HelperImportMapping::obtenirConfig(type);
        // Each multilingual field now appears twice, bare and with "(EN)". English has its own
        // column, so the bare one has to fall to French for the labels to stay distinct.
        QStringList toutesLangues = definition.entetes();
        for (const QString& label : definition.colonnesMultilingues())
            toutesLangues.append(label + QStringLiteral(" (EN)"));
        // The flag travels with its header list: bare headers are detected without per-language
        // labels, the extended list with them.
        for (const auto& [entetes, parLangue] : {std::pair{definition.entetes(), false}, std::pair{toutesLangues, true}}) {
            const MappingColonnes mapping = HelperImportMapping::autoDetecterMapping(entetes, config, frEn, parLangue);
            QStringList labels;
            for (const auto& [colonne, label] : mapping) {
                EXPECT_TRUE(label.has_value()) << colonne.toStdString() << (parLangue ? " (par langue)" : "");
                if (label) {
                    // Two columns sharing a label would compete for the same field when a row is
                    // read, so an exported file would not import back intact.
                    EXPECT_FALSE(labels.contains(*label)) << colonne.toStdString();
                    labels.append(*label);
                }
            }
        }
    }
}

TEST(MappingImportTest, ValeursEtTraductionsDUneLigne)
{
    // The ids 1 to 6 are the keys of the translations checked below, for example 3 for Italian.
    const QList<Langue> langues{langue(1, "fr"), langue(2, "en"), langue(3, "it"), langue(4, "no"), langue(5, "is"),
                                langue(6, "id")};
    const ConfigMappingEntite produits = HelperImportMapping::obtenirConfig(TypeEntiteImport::produits);
    MappingColonnes mapping;
    mapping.inserer("Prix", "Price tax excluded");
    mapping.inserer("Stock", "Quantity");
    mapping.inserer("Du", "Discount from (yyyy-mm-dd)");
    mapping.inserer("Nom IT", "Name * (IT)");
    mapping.inserer("Nom NO", "Name * (NO)");
    mapping.inserer("Desc IS", "Description (IS)");
    mapping.inserer("Desc ID", "Description (ID)");
    // Inserted after the Italian and Norwegian names on purpose: the mapping is read in this
    // order, and the modes differ in whether this later bare column may replace them.
    mapping.inserer("Nom", "Name *");
    mapping.inserer("Vide", "Reference #");
    mapping.inserer("Ignorée", std::nullopt);
    const LigneFichierImport ligne = ligneDe({{"Prix", "12,5"}, {"Stock", "abc"}, {"Du", "2024-05-01"}, {"Nom IT", "Tazza"},
                                       {"Nom NO", "Kopp"}, {"Desc IS", "Bolli"}, {"Desc ID", "Cangkir"},
                                       {"Nom", "Tasse"}, {"Vide", ""}, {"Ignorée", "x"}});

    const DonneesImportLigne donnees = HelperImportMapping::extraireValeursMappees(
        ligne, mapping, produits, QString("/tmp/import"), std::nullopt, langues, ModeImportLangue::uneColonneParLangue);
    // The decimal comma is accepted: "12,5" becomes the number 12.5, not text.
    EXPECT_EQ(donnees["prix"], std::optional<QVariant>(12.5));
    // A value that does not convert stays text; a plain label ending like a code stays plain.
    EXPECT_EQ(donnees["stock"], std::optional<QVariant>("abc"));
    EXPECT_EQ(donnees["discountFrom"], std::optional<QVariant>("2024-05-01"));
    // An empty cell gives no value at all rather than an empty string, which lets the import tell
    // "not given" from "given".
    EXPECT_FALSE(donnees["reference"].has_value());
    EXPECT_EQ(donnees.dossier, std::optional<QString>("/tmp/import"));
    EXPECT_EQ(donnees.traductions.value(3).valeur("nom"), "Tazza");
    EXPECT_EQ(donnees.traductions.value(4).valeur("nom"), "Kopp");
    EXPECT_EQ(donnees.traductions.value(5).valeur("description"), "Bolli");
    EXPECT_EQ(donnees.traductions.value(6).valeur("description"), "Cangkir");
    // The bare column fills only the languages without their own value, placed earlier.
    EXPECT_EQ(donnees.traductions.value(1).valeur("nom"), "Tasse");
    EXPECT_EQ(donnees.traductions.value(3).valeur("nom"), "Tazza");
    // French and English owe their entry to the bare column alone; the other four also have a
    // column of their own.
    EXPECT_EQ(donnees.traductions.keys(), (QList<qint64>{1, 2, 3, 4, 5, 6}));

    // The selected language is at index 1, English, id 2: the bare name goes there and French gets
    // none. A column with its own code still reaches its language, hence "Tazza" for id 3.
    const DonneesImportLigne une = HelperImportMapping::extraireValeursMappees(
        ligne, mapping, produits, std::nullopt, langues.at(1), langues, ModeImportLangue::uneSeuleLangue);
    EXPECT_EQ(une.traductions.value(2).valeur("nom"), "Tasse");
    EXPECT_FALSE(une.traductions.value(1).contient("nom"));
    EXPECT_EQ(une.traductions.value(3).valeur("nom"), "Tazza");
    const DonneesImportLigne toutes = HelperImportMapping::extraireValeursMappees(
        ligne, mapping, produits, std::nullopt, std::nullopt, langues, ModeImportLangue::toutesLangues);
    // The bare column placed last overwrites every language in this mode.
    for (const qint64 id : {1, 2, 3, 4, 5, 6})
        EXPECT_EQ(toutes.traductions.value(id).valeur("nom"), "Tasse") << id;
}

TEST(MappingImportTest, ValidationEtMiseAJour)
{
    const ConfigMappingEntite marques = HelperImportMapping::obtenirConfig(TypeEntiteImport::marques);
    MappingColonnes mapping;
    mapping.inserer("ID", "ID");
    mapping.inserer("Nom", "Name *");
    // A cell of spaces counts as missing, so the required name is reported although the cell is
    // not empty.
    const ResultatValidationLigne vide =
        HelperImportMapping::validerLigne(ligneDe({{"ID", "3"}, {"Nom", "  "}}), mapping, marques);
    EXPECT_FALSE(vide.estValide);
    // The message names the table's label "Name *", not the file's header "Nom". Building it with
    // traduire keeps the test independent of the wording.
    EXPECT_EQ(vide.champsManquants,
              QStringList{traduire("import.champ_obligatoire_manquant", {{"champ", "Name *"}})});

    // A name given only per language satisfies the category's required name; a type error
    // does not make the row invalid.
    const ConfigMappingEntite categories = HelperImportMapping::obtenirConfig(TypeEntiteImport::categories);
    MappingColonnes parLangue;
    parLangue.inserer("ID", "Category ID");
    parLangue.inserer("Nom FR", "Name * (FR)");
    const ResultatValidationLigne valide =
        HelperImportMapping::validerLigne(ligneDe({{"ID", "abc"}, {"Nom FR", "Maison"}}), parLangue, categories);
    EXPECT_TRUE(valide.estValide);
    EXPECT_EQ(valide.erreursType,
              QStringList{traduire("import.type_invalide", {{"champ", "Category ID"}, {"type", "int"}, {"valeur", "abc"}})});

    struct Cas {
        QString id;
        bool miseAJour;
    };
    // A row updates when its trimmed identifier is an integer above zero: " 7 " reads as 7. Zero,
    // negative numbers, text and an empty cell all mean creation.
    for (const Cas& c : QList<Cas>{{"12", true}, {" 7 ", true}, {"0", false}, {"-4", false}, {"abc", false}, {"", false}})
        EXPECT_EQ(HelperImportMapping::estMiseAJour(ligneDe({{"ID", c.id}, {"Nom", "x"}}), mapping, marques), c.miseAJour)
            << c.id.toStdString();
    // The first identifier column with a value decides.
    MappingColonnes deux;
    deux.inserer("A", "ID");
    deux.inserer("B", "ID");
    EXPECT_TRUE(HelperImportMapping::estMiseAJour(ligneDe({{"A", ""}, {"B", "5"}}), deux, marques));
    // "x" is a value, so it decides and is no usable id; the valid 5 in the second column is not
    // tried. An empty first cell, as above, is skipped.
    EXPECT_FALSE(HelperImportMapping::estMiseAJour(ligneDe({{"A", "x"}, {"B", "5"}}), deux, marques));
}

TEST(MappingImportTest, LIdentifiantSeulEstCeluiQueDonneLaLigneEntiere)
{
    // The preview asks the shop about the id read alone: it must be the id the run sends.
    const ConfigMappingEntite marques = HelperImportMapping::obtenirConfig(TypeEntiteImport::marques);
    MappingColonnes deux;
    deux.inserer("A", "ID");
    deux.inserer("Nom", "Name *");
    deux.inserer("B", "ID");
    // Pairs of cells for columns A and B: one filled, both filled, both empty, and values that are
    // no valid id.
    const QList<std::pair<QString, QString>> cas{{"12", ""}, {" 7 ", ""}, {"3", "5"}, {"", "5"}, {"4", ""},
                                                 {"abc", ""}, {"", ""},    {"0", "x"}};
    for (const auto& [a, b] : cas) {
        SCOPED_TRACE((a + "|" + b).toStdString());
        const LigneFichierImport ligne = ligneDe({{"A", a}, {"Nom", "Marque"}, {"B", b}});
        const DonneesImportLigne entiere = HelperImportMapping::extraireValeursMappees(
            ligne, deux, marques, std::nullopt, std::nullopt, frEn, ModeImportLangue::toutesLangues);
        // No fixed id is expected, only agreement between the two readings, including when there
        // is none. Changing how one of them chooses between the two columns must change the other.
        EXPECT_EQ(HelperImportMapping::extraireIdentifiant(ligne, deux, marques), entiere["idMarque"]);
    }
}

} // namespace
} // namespace tests
