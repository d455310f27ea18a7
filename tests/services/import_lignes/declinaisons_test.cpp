// Combination rows against the shop double: a colour group, its value and the combination
// created from the row, its values recorded as journalled changes; an attribute column and a
// value column of different lengths, which creates nothing; the codes matched before the
// attributes, in the product's order.
#include "fixture_import_lignes.h"

#include "donnees/workers/sqlite/worker_journal_sqlite.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

// Imports combination rows through the importer and checks the traces they leave: elements and
// requests at the shop double, the product's local copy, and the journal of changes. Each test
// connects in API mode, prepares product 1, then imports. A row whose codes match an existing
// combination is journalled against it; otherwise its attributes and values serve to create one,
// and its remaining values are journalled against the new id. Rows that can do neither fail with a
// translated message.
class ImportDeclinaisonsTest : public ImportLignesTest {
protected:
    ResultatImportLigne importer(const DonneesImportLigne& l) { return attendre(importeur->importerDeclinaison(l)); }

    // Reversed because the tests compare entries by position, in the order they were written.
    QList<JournalModification> journal()
    {
        QList<JournalModification> entrees = attendre(obtenirInstance<WorkerJournalSqlite>()->lireModifications());
        std::reverse(entrees.begin(), entrees.end()); // oldest first
        return entrees;
    }

    // Product 1 in the local store with two combinations: 11 (EAN13 "3760000000011") and
    // 12 (reference "REF-B").
    void produitAvecDeclinaisons()
    {
        produitLocal(1, QStringLiteral("Mug"));
        // The product must already be stored, which the call above ensures: value() throws on an
        // empty result.
        Produit p = attendre(workerProduits->lireProduitParId(1)).value();
        DeclinaisonProduit a;
        a.idDeclinaison = 11;
        a.idProduit = 1;
        a.ean13 = QStringLiteral("3760000000011");
        DeclinaisonProduit b;
        b.idDeclinaison = 12;
        b.idProduit = 1;
        b.reference = QStringLiteral("REF-B");
        // The list order is what the code matching follows, so swapping these two would change the
        // result of the test on codes.
        p.declinaisons = {a, b};
        attendre(workerProduits->sauvegarderProduits({p}, 1));
    }
};

TEST_F(ImportDeclinaisonsTest, GroupeCouleurValeurEtDeclinaisonCreesPuisValeursJournalisees)
{
    connecter(MethodeOperation::api);
    produitBoutique(1, QStringLiteral("Mug"));
    produitLocal(1, QStringLiteral("Mug"));

    // "Couleur:color" carries the group's name and type, and "Rouge:3" the value's name and its
    // position, 3. Stock and default flag play no part in the creation checks; they are expected
    // in the journal.
    const ResultatImportLigne r = importer(
        ligne({{"idProduit", 1}, {"attribut", "Couleur:color:1"}, {"valeur", "Rouge:3"}, {"stock", 10}, {"parDefaut", true}}));
    // Stops here on failure, since what follows reads elements that exist only if the row
    // succeeded.
    ASSERT_EQ(r, ResultatImportLigne::reussi()) << r.erreur.value_or(r.avertissement.value_or("")).toStdString();

    const ElementDoubleBoutique* groupe = boutique.element(QStringLiteral("product_options"), 1);
    ASSERT_TRUE(groupe);
    EXPECT_EQ(groupe->textes.value(QStringLiteral("name")).value(1), QStringLiteral("Couleur"));
    EXPECT_EQ(groupe->champs.valeur("is_color_group").toString(), QStringLiteral("1"));
    EXPECT_EQ(groupe->champs.valeur("group_type").toString(), QStringLiteral("color"));
    const ElementDoubleBoutique* valeur = boutique.element(QStringLiteral("product_option_values"), 1);
    ASSERT_TRUE(valeur);
    EXPECT_EQ(valeur->textes.value(QStringLiteral("name")).value(1), QStringLiteral("Rouge"));
    // Ties the value to the group created just before it, whose id is 1.
    EXPECT_EQ(valeur->champs.valeur("id_attribute_group").toLongLong(), 1);
    EXPECT_EQ(valeur->champs.valeur("position").toLongLong(), 3);
    const QList<RequeteRecue> creations = requetesDe(QStringLiteral("POST"), QStringLiteral("/api/combinations"));
    ASSERT_EQ(creations.size(), 1);
    EXPECT_TRUE(creations[0].corps.contains("<id_product>1</id_product>"));
    EXPECT_TRUE(creations[0].corps.contains("<product_option_value>")) << creations[0].corps.toStdString();

    const std::optional<Produit> produit = attendre(service->lireProduitParId(1));
    ASSERT_TRUE(produit);
    ASSERT_EQ(produit->declinaisons.size(), 1);
    QStringList changements;
    for (const JournalModification& m : journal()) {
        // The entries must carry the id the local copy holds for the new combination, or the
        // changes would apply to another one.
        EXPECT_EQ(m.idDeclinaison, produit->declinaisons[0].idDeclinaison);
        changements.append(m.champModifie + u'=' + m.nouvelleValeur.value_or(QString()));
    }
    // ElementsAre checks order and completeness: the two values and nothing else, so the attribute
    // and its value leave no entry of their own. The flag is recorded as the text "true".
    EXPECT_THAT(changements, ::testing::ElementsAre("declinaison_stock=10", "declinaison_estParDefaut=true"));
}

TEST_F(ImportDeclinaisonsTest, AutantDAttributsQueDeValeursSinonRienNEstCree)
{
    connecter(MethodeOperation::api);
    produitBoutique(1, QStringLiteral("Mug"));
    produitLocal(1, QStringLiteral("Mug"));
    // Forgets the requests made by the set-up, so the loop below judges the import alone.
    boutique.viderRequetes();

    const ResultatImportLigne r =
        importer(ligne({{"idProduit", 1}, {"attribut", "Taille:select, Couleur:color, Matière"}, {"valeur", "M, Rouge"}}));
    // Both cells are split at commas: three attributes, the last without a type, against two
    // values.
    const QString message = traduire(QStringLiteral("import.declinaison_attributs_valeurs_mismatch"),
                                     {{QStringLiteral("attributs"), 3}, {QStringLiteral("valeurs"), 2}});
    // The row's result carries the "Exception: " prefix, while the log holds the bare message.
    EXPECT_EQ(r, ResultatImportLigne::echec(QStringLiteral("Exception: ") + message));
    EXPECT_THAT(messages(NiveauDebug::erreur), ::testing::Contains(message));
    // Reading from the shop is allowed before the refusal; any other method would mean something
    // had been written.
    for (const RequeteRecue& requete : boutique.requetes())
        EXPECT_EQ(requete.methode, QStringLiteral("GET")) << requete.chemin.toStdString();
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(ImportDeclinaisonsTest, LesCodesDansLOrdreDuProduit)
{
    connecter(MethodeOperation::api);
    produitAvecDeclinaisons();

    // Combination 11 comes first and holds the EAN13: it wins over 12's reference.
    EXPECT_EQ(importer(ligne({{"idProduit", 1}, {"reference", "REF-B"}, {"ean13", "3760000000011"}, {"stock", 4}})),
              ResultatImportLigne::reussi());
    const QList<JournalModification> entrees = journal();
    // Three entries, not two: the EAN13 is journalled although it equals the one combination 11
    // already holds. The reference "REF-B" is likewise recorded for 11, even though it belongs to
    // 12.
    ASSERT_EQ(entrees.size(), 3);
    for (const JournalModification& m : entrees)
        EXPECT_EQ(m.idDeclinaison, 11);
    EXPECT_EQ(entrees[0].champModifie, QStringLiteral("declinaison_reference"));
    EXPECT_EQ(entrees[1].champModifie, QStringLiteral("declinaison_ean13"));
    EXPECT_EQ(entrees[2].champModifie, QStringLiteral("declinaison_stock"));

    // No code matches and no attributes to build one from.
    EXPECT_EQ(importer(ligne({{"idProduit", 1}, {"reference", "REF-Z"}, {"stock", 1}})),
              ResultatImportLigne::echec(traduire(QStringLiteral("import.declinaison_aucune_trouvee"),
                                                  {{QStringLiteral("id"), 1}, {QStringLiteral("ref"), QStringLiteral("REF-Z")}})));
    // Product 9 is not in the local store, so the row fails on the product before any code or
    // attribute is considered.
    EXPECT_EQ(importer(ligne({{"idProduit", 9}})),
              ResultatImportLigne::echec(
                  traduire(QStringLiteral("import.declinaison_produit_introuvable"), {{QStringLiteral("id"), 9}})));
    // The reference exists on combination 12, but codes are matched inside a given product only,
    // so a row without a product id fails.
    EXPECT_EQ(importer(ligne({{"reference", "REF-B"}})),
              ResultatImportLigne::echec(traduire(QStringLiteral("import.declinaison_id_produit_requis"))));
}

} // namespace
} // namespace tests
