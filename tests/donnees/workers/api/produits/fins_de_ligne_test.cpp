// A text holding CR LF, as the shop stores what its installer wrote and what merchants paste,
// reaches the shop byte for byte through every update that starts from the shop's own item:
// kept when another field changes, sent as typed when it is the one that changes.
#include "fixture_produits.h"

#include "donnees/workers/api/worker_categorie_api.h"
#include "donnees/workers/api/worker_marque_api.h"

namespace tests {
namespace {

// Each seeded item holds CR LF in at least one text, so one test can put four kinds of resource
// through the same two updates and read the bytes back from the shop double.
class FinsDeLigneApiTest : public ProduitsApiTest {
protected:
    void SetUp() override
    {
        // Must come first: the base registers the products and combinations resources that the
        // items below are added to.
        ProduitsApiTest::SetUp();
        Ligne produit = produitDouble(1, "Mug", {11});
        // Language 2 has a doubled CR LF in the middle, so a blank line is covered too; it is the
        // text the product case watches while language 1 of another field is typed.
        produit.inserer("description_short", languesDouble({{1, texteCrLf}, {2, "Tasse\r\n\r\nen grès"}}));
        boutique.ajouterElement("products", produit);
        Ligne declinaison = declinaisonDouble(11, 1);
        declinaison.inserer("mpn", texteCrLf);
        boutique.ajouterElement("combinations", declinaison);
        boutique.ajouterElement("categories",
                                Ligne{{"id", 5},
                                      {"id_parent", 2},
                                      {"active", "1"},
                                      {"name", languesDouble({{1, "Bols"}, {2, "Bols"}})},
                                      {"link_rewrite", languesDouble({{1, "bols"}, {2, "bols"}})},
                                      {"description", languesDouble({{1, texteCrLf}, {2, texteCrLf}})}});
        boutique.ajouterElement("manufacturers",
                                Ligne{{"id", 3},
                                      {"name", "Maison"},
                                      {"active", "1"},
                                      {"short_description", languesDouble({{1, texteCrLf}, {2, texteCrLf}})}});
    }

    // A text of the double's item: a language's, or a plain field's without a language.
    QByteArray texteDouble(const QString& ressource, qint64 id, const QString& champ,
                           std::optional<qint64> idLangue) const
    {
        // A missing item yields a marker without CR LF, so the test stops at its first assertion
        // instead of comparing two empty texts and passing.
        const ElementDoubleBoutique* element = boutique.element(ressource, id);
        if (!element)
            return "(absent)";
        // Texts with languages and plain fields sit in two separate maps of the double, so the
        // presence of a language picks the map: description of language 1 comes from textes, mpn
        // from champs.
        if (idLangue)
            return element->textes.value(champ).value(*idLangue).toUtf8();
        return lecture::texte(element->champs.valeur(champ)).toUtf8();
    }

    inline static const QString texteCrLf = QStringLiteral("<p>Première ligne</p>\r\n<p>Seconde ligne</p>\r\n");
};

// One resource's scenario: where the untouched text is, where the typed one goes, and how to send
// a change. A language of nullopt means the field has none.
struct CasFinsDeLigne {
    const char* nom;
    QString ressource;
    qint64 id;
    QString champGarde;            // a text the shop holds with CR LF
    std::optional<qint64> langueGardee;
    QString champTape;             // a text the user changes, typed with CR LF
    std::optional<qint64> langueTapee;
    // Sends a change of `champ` (another field when it is empty) with `valeur`.
    std::function<QCoro::Task<>(WorkerProduitApi&, const Serveur&, std::shared_ptr<ServiceDebug>, QString champ,
                                QString valeur)>
        modifier;
};

TEST_F(FinsDeLigneApiTest, UnTexteAvecCrLfArriveALaBoutiqueOctetPourOctet)
{
    using Debug = std::shared_ptr<ServiceDebug>;
    // The lambdas capture nothing and take the strings by value, so each coroutine owns what it
    // still needs after it suspends.
    const CasFinsDeLigne cas[] = {
        {.nom = "produit", .ressource = "products", .id = 1, .champGarde = "description_short", .langueGardee = 2,
         .champTape = "description", .langueTapee = 1,
         .modifier = [](WorkerProduitApi& w, const Serveur&, Debug, QString champ, QString valeur) -> QCoro::Task<> {
             // The language 1 written here has to agree with langueTapee of this case, as that is
             // where the test looks for the typed text. The price stands in as the other field and
             // carries no language.
             const QList<ValeurChampDistant> champs{
                 champ.isEmpty() ? ValeurChampDistant{QStringLiteral("price"), std::nullopt, QStringLiteral("12.500000")}
                                 : ValeurChampDistant{champ, 1, valeur}};
             co_await w.modifierChampsProduit(1, champs, std::nullopt);
         }},
        {.nom = "déclinaison", .ressource = "combinations", .id = 11, .champGarde = "mpn", .langueGardee = std::nullopt,
         .champTape = "supplier_reference", .langueTapee = std::nullopt,
         .modifier = [](WorkerProduitApi& w, const Serveur&, Debug, QString champ, QString valeur) -> QCoro::Task<> {
             // Combination fields are sent as a bare name and value, so neither branch has a
             // language to give.
             if (champ.isEmpty())
                 co_await w.modifierDeclinaisonParChamp(11, "price", "3.500000");
             else
                 co_await w.modifierDeclinaisonParChamp(11, champ, valeur);
         }},
        {.nom = "catégorie", .ressource = "categories", .id = 5, .champGarde = "description", .langueGardee = 1,
         .champTape = "meta_description", .langueTapee = 2,
         .modifier = [](WorkerProduitApi&, const Serveur& s, Debug d, QString champ, QString valeur) -> QCoro::Task<> {
             // The worker lives in the coroutine's frame and so lasts until the awaited update is
             // over.
             WorkerCategorieApi worker(d, s);
             const QList<ValeurChampDistant> champs{
                 champ.isEmpty() ? ValeurChampDistant{QStringLiteral("active"), std::nullopt, QStringLiteral("0")} : ValeurChampDistant{champ, 2, valeur}};
             const QList<qint64> boutiques{1};
             co_await worker.modifierChampsCategorie(5, champs, boutiques);
         }},
        {.nom = "marque", .ressource = "manufacturers", .id = 3, .champGarde = "short_description", .langueGardee = 1,
         .champTape = "description", .langueTapee = 2,
         .modifier = [](WorkerProduitApi&, const Serveur& s, Debug d, QString champ, QString valeur) -> QCoro::Task<> {
             // As with the category, the worker and the list of fields are locals of the
             // coroutine, alive across the co_await.
             WorkerMarqueApi worker(d, s);
             const QList<ValeurChampDistant> champs{
                 champ.isEmpty() ? ValeurChampDistant{QStringLiteral("active"), std::nullopt, QStringLiteral("0")} : ValeurChampDistant{champ, 2, valeur}};
             co_await worker.modifierChampsMarque(3, champs, std::nullopt);
         }},
    };
    // Mixes CR LF, a lone CR and a lone LF: turning all line ends into any single form would alter
    // at least one of the three.
    const QString tape = QStringLiteral("Ligne tapée\r\nsuite\rfin\n");
    for (const CasFinsDeLigne& c : cas) {
        SCOPED_TRACE(c.nom);
        const QByteArray avant = texteDouble(c.ressource, c.id, c.champGarde, c.langueGardee);
        // Without CR LF in the seed, the equality checks below would hold even if line ends were
        // rewritten. A failure here ends the test, so later cases do not run.
        ASSERT_TRUE(avant.contains("\r\n")) << avant.toStdString();

        // The empty field name makes the case change its other field, which leaves the watched
        // text to be carried over from the shop's item.
        attendre(c.modifier(worker(), serveur, debug, QString(), QString()));
        EXPECT_EQ(texteDouble(c.ressource, c.id, c.champGarde, c.langueGardee), avant)
            << "a text the change did not touch comes back from the shop unchanged";

        attendre(c.modifier(worker(), serveur, debug, c.champTape, tape));
        EXPECT_EQ(texteDouble(c.ressource, c.id, c.champTape, c.langueTapee), tape.toUtf8());
        // Still compared with the text read before both updates, so damage from either one shows.
        EXPECT_EQ(texteDouble(c.ressource, c.id, c.champGarde, c.langueGardee), avant);
    }
}

} // namespace
} // namespace tests
