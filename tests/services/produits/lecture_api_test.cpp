// The product list read through the shop double's web service: two shops merged, the cache
// answering unforced re-reads, the progress reported, failing shops, and the full catalogue.
#include "fixture_produits_service.h"

#include "config/exceptions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/utils/service_debug.h"
#include "support/reponses_inutilisables.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

using Etape = QPair<int, QString>;

class LectureProduitsApiTest : public ProduitsServiceTest {
protected:
    void SetUp() override
    {
        ProduitsServiceTest::SetUp();
        for (const DescriptionRessource& ressource : {ressourceGroupesAttributs(), ressourceValeursAttributs(),
                                                      ressourceCaracteristiques(), ressourceValeursCaracteristiques()})
            boutique.ajouterRessource(ressource);
        connecter(MethodeOperation::api);
        boutiquesConnues({1, 2});
    }

    QList<Produit> lire(const QVariant& categories, bool forcer = false)
    {
        const RappelProgression suivi = [this](int pourcentage, const QString& texte) {
            etapes.append({pourcentage, texte});
        };
        return attendre(service->obtenirProduits(ServiceProduits::optionsCompletes(), forcer, categories, std::nullopt, suivi));
    }

    static Etape etape(int pourcentage, const char* cle) { return {pourcentage, traduire(QString::fromLatin1(cle))}; }

    // Shop `idShop`'s product reads answer with `statut` and `corps` until the flag is lowered.
    std::shared_ptr<bool> lecturesEnEchec(qint64 idShop, int statut, const QByteArray& corps)
    {
        const auto actif = std::make_shared<bool>(true);
        boutique.programmer(ReponseProgrammee{
            .condition = [idShop, actif](const RequeteRecue& r) {
                return *actif && r.chemin == QLatin1String("/api/products")
                       && r.parametre(QStringLiteral("id_shop")) == QString::number(idShop);
            },
            .statut = statut,
            .entetes = {{QByteArray("Content-Type"), statut == 200 ? QByteArray("application/json") : QByteArray("text/html")}},
            .corps = corps,
            .fois = ReponseProgrammee::toujours});
        return actif;
    }

    bool categorieMarquee(qint64 id)
    {
        return attendre(workerProduits->sontCategoriesSynchronisees({id}, ServiceProduits::optionsCompletes()));
    }

    QList<Etape> etapes;
};

TEST_F(LectureProduitsApiTest, DeuxBoutiquesFusionneesPuisLeCacheRepond)
{
    produitBoutique(7, QStringLiteral("Tasse"), 2, {1, 2}, QStringLiteral("10.000000"), {71});
    // Its combination is red, a value the local store does not know yet.
    boutique.ajouterElement(QStringLiteral("product_options"), Ligne{{"id", 3}, {"group_type", "color"}, {"name", "Couleur"},
                                                                     {"public_name", "Couleur"}, {"position", 0}});
    boutique.ajouterElement(QStringLiteral("product_option_values"),
                            Ligne{{"id", 31}, {"id_attribute_group", 3}, {"name", "Rouge"}, {"position", 0}});
    const Ligne rouge{{"product_option_values", QVariantList{QVariant::fromValue(Ligne{{"id", 31}})}}};
    boutique.ajouterElement(QStringLiteral("combinations"), Ligne{{"id", 71}, {"id_product", 7}, {"price", "1.000000"},
                                                                  {"minimal_quantity", 1},
                                                                  {"associations", QVariant::fromValue(rouge)}});
    produitBoutique(8, QStringLiteral("Bol de la boutique 2"), 2, {2});
    produitBoutique(9, QStringLiteral("Assiette de la boutique 1"), 2, {1});
    produitBoutique(10, QStringLiteral("Autre catégorie"), 3, {1, 2});

    const QList<Produit> lus = lire(QVariant::fromValue<qint64>(2));

    // Nothing stored as the selected shop: the list is that of shop 1.
    EXPECT_THAT(ids(lus), ::testing::UnorderedElementsAre(7, 9));
    for (const Produit& p : lus) {
        if (p.idProduit == 7)
            EXPECT_EQ(p.shopIds, (QList<qint64>{1, 2}));
    }
    // One row per shop that sells the product: never a shop-2 product under shop 1.
    EXPECT_EQ(lignesProductShop(), (QList<QPair<qint64, qint64>>{{7, 1}, {7, 2}, {8, 2}, {9, 1}}));
    EXPECT_TRUE(categorieMarquee(2));
    EXPECT_FALSE(categorieMarquee(3));

    // Each shop: its share of the first half, then the batch progress of its combinations and
    // stock, the combination's rows and the products' own (the first batch call reports the
    // products done). The batches run side by side: whichever ends first reports first, so the
    // combinations are compared after the stock.
    const Etape stocks = etape(100, "sync_etapes.stocks");
    const Etape declinaisons = etape(100, "commun.declinaisons");
    for (qsizetype i = 0; i + 1 < etapes.size(); ++i) {
        if (etapes[i] == declinaisons && etapes[i + 1].second == stocks.second)
            std::swap(etapes[i], etapes[i + 1]);
    }
    const QList<Etape> attendues{
        etape(100, "sync_etapes.connexion"),  etape(0, "commun.colonnes.attributs"), etape(0, "commun.marques"),
        etape(100, "commun.marques"),         etape(0, "commun.categories"),         etape(100, "commun.categories"),
        etape(100, "commun.colonnes.attributs"), etape(100, "commun.marques"),       etape(0, "commun.produits"),
        etape(0, "commun.produits"),
        etape(100, "commun.produits"),        etape(50, "sync_etapes.stocks"),       etape(100, "sync_etapes.stocks"),
        etape(100, "commun.declinaisons"),    etape(25, "commun.produits"),          etape(100, "commun.produits"),
        etape(50, "sync_etapes.stocks"),      etape(100, "sync_etapes.stocks"),      etape(100, "commun.declinaisons"),
        etape(100, "commun.produits"),        etape(100, "sync_etapes.stocks"),
        etape(100, "commun.declinaisons"),    etape(0, "sync_etapes.sauvegarde"),    etape(40, "sync_etapes.sauvegarde"),
        etape(60, "sync_etapes.sauvegarde"),  etape(70, "sync_etapes.sauvegarde"),   etape(85, "sync_etapes.sauvegarde"),
        etape(100, "sync_etapes.sauvegarde"), etape(100, "sync_etapes.termine")};
    EXPECT_EQ(etapes, attendues);
    // The attribute groups and features were preloaded, and the red value's texts fetched.
    EXPECT_FALSE(boutique.requetes(QStringLiteral("/api/product_options")).isEmpty());
    EXPECT_FALSE(boutique.requetes(QStringLiteral("/api/product_features")).isEmpty());
    bool valeurDemandee = false;
    for (const RequeteRecue& r : boutique.requetes(QStringLiteral("/api/product_option")))
        valeurDemandee = valeurDemandee || r.requeteBrute.contains(QStringLiteral("31"));
    EXPECT_TRUE(valeurDemandee);

    // Unforced, the marked category comes from the cache: no request, no progress. With every
    // shop selected, the product sold in both comes once.
    boutique.viderRequetes();
    etapes.clear();
    attendre(env.configuration->definirBoutiqueSelectionnee(std::nullopt));
    const QList<Produit> relus = lire(QVariant::fromValue(QList<qint64>{2}));
    EXPECT_TRUE(boutique.requetes().isEmpty());
    EXPECT_TRUE(etapes.isEmpty());
    EXPECT_THAT(ids(relus), ::testing::UnorderedElementsAre(7, 8, 9));
}

TEST_F(LectureProduitsApiTest, LaVisibiliteDeLaBoutiqueSurvitALaLectureEtAUneModificationDePrix)
{
    const QStringList visibilites{"both", "catalog", "search", "none"};
    for (qsizetype i = 0; i < visibilites.size(); ++i) {
        produitBoutique(i + 1, QStringLiteral("Produit %1").arg(i + 1), 2, {1, 2});
        boutique.modifierChamp(QStringLiteral("products"), i + 1, QStringLiteral("visibility"), visibilites[i]);
    }
    lire(QVariant::fromValue<qint64>(2), true);

    for (qsizetype i = 0; i < visibilites.size(); ++i) {
        const qint64 id = i + 1;
        SCOPED_TRACE(visibilites[i].toStdString());
        attendre(workerProduits->modifierChampProduit(id, QStringLiteral("price"), 12.5));
        const Produit local = attendre(workerProduits->lireProduitParId(id)).value();
        EXPECT_EQ(local.visibility, visibilites[i]);
        EXPECT_EQ(local.visibleCatalogue, i < 2) << "the catalogue flag follows the visibility";

        attendre(service->modifierEntiteDistante(local, QStringLiteral("prix"), std::nullopt, std::nullopt,
                                                 QStringLiteral("12.5"), std::monostate{}));

        const ElementDoubleBoutique* distant = boutique.element(QStringLiteral("products"), id);
        ASSERT_NE(distant, nullptr);
        EXPECT_DOUBLE_EQ(distant->champs.valeur("price").toDouble(), 12.5);
        EXPECT_EQ(distant->champs.valeur("visibility").toString(), visibilites[i]);
    }
}

TEST_F(LectureProduitsApiTest, LesNomsDesMarquesSontChargesQuandLaColonneEstVisible)
{
    produitBoutique(7, QStringLiteral("Tasse"), 2, {1});
    ServiceProduits::OptionsProduits options = ServiceProduits::optionsCompletes();
    options.insert(QStringLiteral("marque"), true);
    attendre(service->obtenirProduits(options, false, QVariant::fromValue<qint64>(2)));
    EXPECT_FALSE(boutique.requetes(QStringLiteral("/api/manufacturers")).isEmpty());
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/suppliers")).isEmpty());
}

TEST_F(LectureProduitsApiTest, UneBoutiqueEnEchecNeRetireNiNeMarqueRien)
{
    struct Cas {
        QString nom;
        int statut;
        QByteArray corps;
    };
    QList<Cas> cas{
        {"erreur 500", 500, QByteArrayLiteral("<html><body>Internal Server Error</body></html>")},
        {"corps illisible", 200, QByteArrayLiteral("{\"products\": [ tronqué")},
    };
    // A 200 that holds no product list is no "shop 2 sells nothing".
    for (const QByteArray& corps : corpsInutilisables(QStringLiteral("products")))
        cas.append({QString::fromUtf8(corps), 200, corps});
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        attendre(workerProduits->viderTout());
        boutique.viderRequetes();
        produitBoutique(7, QStringLiteral("Tasse"), 2, {1});
        // Cached from an earlier read: sold only in shop 2, which now fails.
        produitLocal(8, QStringLiteral("Bol de la boutique 2"), 2, {2});
        const std::shared_ptr<bool> echec = lecturesEnEchec(2, c.statut, c.corps);
        env.debug->viderMessages();

        const QList<Produit> lus = lire(QVariant::fromValue<qint64>(2));

        EXPECT_THAT(ids(lus), ::testing::ElementsAre(7));
        EXPECT_TRUE(attendre(workerProduits->lireProduitParId(8)).has_value()) << "a product of the failing shop vanished";
        EXPECT_FALSE(categorieMarquee(2));
        const QStringList avertissements = env.journal(NiveauDebug::avertissement);
        const bool averti = std::any_of(avertissements.begin(), avertissements.end(),
                                        [](const QString& l) { return l.startsWith(QStringLiteral("⚠️ Boutique 2: ")); });
        EXPECT_TRUE(averti) << avertissements.join(u'\n').toStdString();
        *echec = false;
    }
}

TEST_F(LectureProduitsApiTest, DesProduitsInutilisablesNeRetirentNiNeMarquentRien)
{
    for (const LectureIncomplete& c : lecturesIncompletes(QStringLiteral("products"))) {
        if (c.echoue)
            continue;
        SCOPED_TRACE(c.nom.toStdString());
        attendre(workerProduits->viderTout());
        produitBoutique(7, QStringLiteral("Tasse"), 2, {1, 2});
        // Cached from an earlier read: what an answer that set items aside may have left out.
        produitLocal(8, QStringLiteral("Bol de la boutique 2"), 2, {2});
        LectureIncomplete boutique2 = c;
        boutique2.boutique = 2;
        const std::shared_ptr<bool> actif = repondreAuxLectures(boutique, QStringLiteral("/api/products"), boutique2);
        env.debug->viderMessages();

        lire(QVariant::fromValue<qint64>(2));

        EXPECT_TRUE(attendre(workerProduits->lireProduitParId(8)).has_value()) << "a product left out was pruned";
        EXPECT_TRUE(attendre(workerProduits->lireProduitParId(7)).has_value());
        EXPECT_FALSE(categorieMarquee(2));
        const QStringList avertissements = env.journal(NiveauDebug::avertissement);
        EXPECT_EQ(avertissements
                      .filter(avertissementElementsEcartes(QStringLiteral("commun.entites.produit"), QStringLiteral("2"),
                                                           c.ecartes))
                      .size(),
                  1)
            << avertissements.join(u'\n').toStdString();
        *actif = false;
    }
}

TEST_F(LectureProduitsApiTest, AucuneBoutiqueNeRepond)
{
    produitLocal(8, QStringLiteral("En cache"), 2, {1});
    lecturesEnEchec(1, 500, QByteArrayLiteral("<html><body>Internal Server Error</body></html>"));
    lecturesEnEchec(2, 500, QByteArrayLiteral("<html><body>Internal Server Error</body></html>"));

    try {
        lire(QVariant::fromValue<qint64>(2), true);
        ADD_FAILURE() << "every shop failed, yet the read succeeded";
    } catch (const ReseauException& e) {
        EXPECT_THAT(e.message().toStdString(),
                    ::testing::StartsWith(traduire(QStringLiteral("erreurs.toutes_boutiques_echouees"),
                                                   {{QStringLiteral("erreur"), QString()}})
                                              .toStdString()));
    }
    EXPECT_TRUE(attendre(workerProduits->lireProduitParId(8)).has_value());
    EXPECT_EQ(lignesProductShop(), (QList<QPair<qint64, qint64>>{{8, 1}}));
    EXPECT_FALSE(categorieMarquee(2));
}

TEST_F(LectureProduitsApiTest, SansCategorieEnModeLazyRienNEstLu)
{
    for (const QVariant& categories : {QVariant(), QVariant::fromValue(QList<qint64>{})}) {
        env.debug->viderMessages();
        etapes.clear();
        EXPECT_TRUE(lire(categories, true).isEmpty());
        EXPECT_TRUE(etapes.isEmpty());
        EXPECT_EQ(env.journal(NiveauDebug::info), QStringList{traduire(QStringLiteral("debug.mode_lazy_aucune_categorie"))});
    }
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/products")).isEmpty());
}

TEST_F(LectureProduitsApiTest, ModeCompletAvecUneCategorieNonChargee)
{
    attendre(env.methodes->definirModeRecuperationGlobal(ModeRecuperationDonnees::full));
    // A category without any product is marked loaded too.
    for (const qint64 id : {2, 3, 4})
        boutique.modifierChamp(QStringLiteral("categories"), id, QStringLiteral("level_depth"), 1);
    boutique.ajouterElement(QStringLiteral("categories"), Ligne{{"id", 5}, {"id_parent", 2}, {"level_depth", 2}, {"active", "1"},
                                                                {"name", "Vide"}, {"link_rewrite", "vide"}});
    produitBoutique(7, QStringLiteral("Tasse"), 2);
    produitBoutique(8, QStringLiteral("Bol"), 3);
    produitBoutique(9, QStringLiteral("Assiette"), 4);
    // Cached but no longer in the shop: the whole catalogue read removes it.
    produitLocal(20, QStringLiteral("Retiré"), 3);

    const QList<Produit> lus = lire(QVariant::fromValue<qint64>(3));

    EXPECT_THAT(ids(lus), ::testing::ElementsAre(8));
    // The whole catalogue was asked for, not the category.
    for (const RequeteRecue& r : boutique.requetes(QStringLiteral("/api/products")))
        EXPECT_FALSE(r.aParametre(QStringLiteral("filter[id_category_default]"))) << r.requeteBrute.toStdString();
    EXPECT_THAT(ids(attendre(workerProduits->lireProduits())), ::testing::UnorderedElementsAre(7, 8, 9));
    for (const qint64 categorie : {2, 3, 4, 5})
        EXPECT_TRUE(categorieMarquee(categorie)) << categorie;

    // Unforced and without a selection, the cache answers at once.
    boutique.viderRequetes();
    etapes.clear();
    EXPECT_EQ(lire(QVariant()).size(), 3);
    EXPECT_TRUE(boutique.requetes().isEmpty());
    EXPECT_TRUE(etapes.isEmpty());
}

TEST_F(LectureProduitsApiTest, ModeCompletAvecUneBoutiqueEnEchecNeMarqueAucuneCategorie)
{
    attendre(env.methodes->definirModeRecuperationGlobal(ModeRecuperationDonnees::full));
    produitBoutique(7, QStringLiteral("Tasse"), 2, {1});
    // Cached from an earlier read: sold only in shop 2, which now answers nothing usable.
    produitLocal(8, QStringLiteral("Bol de la boutique 2"), 3, {2});
    const std::shared_ptr<bool> echec = lecturesEnEchec(2, 200, QByteArrayLiteral("{}"));

    lire(QVariant(), true);
    *echec = false;

    EXPECT_TRUE(attendre(workerProduits->lireProduitParId(8)).has_value()) << "a product of the failing shop vanished";
    for (const qint64 categorie : {2, 3})
        EXPECT_FALSE(categorieMarquee(categorie)) << categorie;
}

// Without a current server a first whole-catalogue read answers nothing: the categories known
// locally must not count as loaded then, or their products would never be fetched.
TEST_F(ProduitsServiceTest, SansServeurAucuneCategorieNEstMarquee)
{
    attendre(env.methodes->definirModeRecuperationGlobal(ModeRecuperationDonnees::full));
    Categorie categorie;
    categorie.idCategorie = 3;
    categorie.niveauProfondeur = 1;
    categorie.active = true;
    attendre(WorkerCategorieSqlite(env.worker->database(), env.debug).sauvegarderCategories({categorie}));
    ASSERT_FALSE(attendre(categories->obtenirCategories()).isEmpty());

    EXPECT_TRUE(attendre(service->obtenirProduits(ServiceProduits::optionsCompletes(), false, QVariant())).isEmpty());
    EXPECT_FALSE(attendre(workerProduits->sontCategoriesSynchronisees({3}, ServiceProduits::optionsCompletes())));
}

TEST_F(LectureProduitsApiTest, PlusieursCategoriesLisentAussiLesProduitsJamaisVusEnLocal)
{
    // One category read alone first puts only its own product in the local store; a read of it
    // with its subcategories must still bring the products of the others, and mark them loaded
    // only with those products.
    produitBoutique(1, QStringLiteral("Fauteuil"), 5, {1});
    produitBoutique(2, QStringLiteral("Lampe"), 6, {1});
    ASSERT_EQ(ids(lire(QVariant::fromValue<qint64>(5))), (QList<qint64>{1}));
    EXPECT_EQ(ids(lire(QVariant::fromValue(QList<qint64>{5, 6, 8}))), (QList<qint64>{1, 2}));
    EXPECT_EQ(ids(lire(QVariant::fromValue(QList<qint64>{5, 6, 8}))), (QList<qint64>{1, 2})) << "from the cache";
}

} // namespace
} // namespace tests
