// Brands and suppliers against the shop double: reads, the bodies of creations, updates that
// keep the shop's texts and go to the brand's first shop, suppliers joined to their addresses,
// deletions.
#include "config/exceptions.h"
#include "donnees/workers/api/worker_fournisseur_api.h"
#include "donnees/workers/api/worker_marque_api.h"
#include "fixture_catalogue.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/data_management/service_adresses.h"

namespace {

using tests::attendre;
using tests::echecDe;
using tests::languesDouble;
using tests::ReponseProgrammee;
using tests::RequeteRecue;

// The address service as the supplier worker sees it: a fixed list, and the calls counted.
class AdressesEssai : public ServiceAdresses {
public:
    // The base gets a null second argument, which is enough because the override below answers
    // without calling the base.
    explicit AdressesEssai(std::shared_ptr<ServiceDebug> debug) : ServiceAdresses(std::move(debug), nullptr) {}

    QCoro::Task<QList<Adresse>> obtenirAdresses(bool, RappelProgression) override
    {
        ++appels;
        co_return QList<Adresse>(adresses); // a copy: co_return would move the member out
    }

    QList<Adresse> adresses;
    // Lets a test prove that addresses are fetched once for a whole list, and not at all when no
    // supplier was read.
    int appels = 0;
};

// Adds to the catalogue fixture the services that the brand and supplier workers reach through the
// global locator. SetUp registers them after the base is ready and TearDown removes them before
// the base goes, so that nothing stays registered for the next test.
class MarquesFournisseursApiTest : public tests::CatalogueApiTest {
protected:
    void SetUp() override
    {
        // Must come first: debug, serveur and base(), used below, belong to the parent fixtures.
        CatalogueApiTest::SetUp();
        // The managers every entity service takes from the locator when it is built.
        auto& localisateur = LocalisateurServices::instance();
        // Starts with no selected shop, so a test that depends on the selection has to set it
        // itself.
        selectionnerBoutique(std::nullopt);
        enregistrerServeurActuel(serveur);
        // The empty deleter makes this a non-owning pointer, since base().worker keeps ownership.
        // The manager that receives it must therefore be unregistered before the parent fixture is
        // torn down.
        const std::shared_ptr<WorkerSqlite> worker(base().worker.get(), [](WorkerSqlite*) {});
        localisateur.enregistrerSingleton<GestionnaireConfigurationMethodes>(
            std::make_shared<GestionnaireConfigurationMethodes>(debug, worker));
        // The server provider answers std::nullopt, so the manager has no MySQL server to connect
        // to.
        localisateur.enregistrerSingleton<GestionnaireConnexionMysql>(std::make_shared<GestionnaireConnexionMysql>(
            debug, []() -> QCoro::Task<std::optional<Serveur>> { co_return std::nullopt; }));
        // The test and the locator share this one object: addresses set through the member are
        // those the supplier worker receives, and its calls show up in appels.
        adresses = std::make_shared<AdressesEssai>(debug);
        localisateur.enregistrerSingleton<ServiceAdresses>(adresses);
    }

    // Undoes the registrations in reverse order while the parent's objects still exist.
    void TearDown() override
    {
        auto& localisateur = LocalisateurServices::instance();
        localisateur.desenregistrer<ServiceAdresses>();
        localisateur.desenregistrer<GestionnaireConnexionMysql>();
        localisateur.desenregistrer<GestionnaireConfigurationMethodes>();
        adresses.reset();
        CatalogueApiTest::TearDown();
    }

    WorkerMarqueApi marques() const { return WorkerMarqueApi(debug, serveur); }
    WorkerFournisseurApi fournisseurs() const
    {
        // The lambda looks the service up when the worker asks for addresses, not when the worker
        // is built. The call goes through ServiceAdresses, whose default arguments apply, as the
        // override declares none.
        return WorkerFournisseurApi(debug, serveur, [] { return obtenirInstance<ServiceAdresses>()->obtenirAdresses(); });
    }

    // Brand 3 with its texts in two languages.
    void ajouterMarqueTrois(const QList<qint64>& boutiques = {})
    {
        // Both languages have a description, a short one and a meta title, so a lost text shows up
        // whichever language an update touches.
        boutique.ajouterElement("manufacturers",
                                Ligne{{"id", 3}, {"name", "Maison"}, {"active", "1"},
                                      {"description", languesDouble({{1, "<p>Belle</p>"}, {2, "<p>Nice</p>"}})},
                                      {"short_description", languesDouble({{1, "Belle"}, {2, "Nice"}})},
                                      {"meta_title", languesDouble({{1, "Maison"}, {2, "House"}})}},
                                boutiques);
    }

    std::shared_ptr<AdressesEssai> adresses;
};

// Follows one long description and one long name through the creation body, where each derived
// field has its own length limit, then checks the smallest bodies and the supplier's variant.
TEST_F(MarquesFournisseursApiTest, UneMarqueCreeeSansTraductionEcritLesCoupesDeSaDescription)
{
    QString description = QStringLiteral("<p>");
    // Starts at 3 characters and grows by 10, so it stops at 303. Cutting to 296 and adding "</p>"
    // gives exactly 300, above both the 200 and the 255 limits checked below.
    while (description.size() < 300)
        description += QStringLiteral("mot &amp; ");
    description = description.left(296) + QStringLiteral("</p>");
    // 150 characters is longer than the 128 kept for the meta title, while the name field itself
    // must go out whole.
    const QString nom = QString(150, u'N');

    const qint64 id = attendre(marques().ajouterMarque(true, description, nom, std::nullopt));
    const QByteArray corps = requetesDe("POST", "/api/manufacturers").value(0).corps;
    EXPECT_EQ(champEnvoye(corps, "name"), nom);
    EXPECT_EQ(languesEnvoyees(corps, "description"), (QList<QPair<QString, QString>>{{"1", description}}));
    const auto courte = languesEnvoyees(corps, "short_description");
    ASSERT_EQ(courte.size(), 1);
    EXPECT_LE(courte[0].second.size(), 200);
    // The short description is a plain beginning of the description, opening tag included.
    EXPECT_TRUE(description.startsWith(courte[0].second));
    EXPECT_EQ(languesEnvoyees(corps, "meta_title"), (QList<QPair<QString, QString>>{{"1", QString(128, u'N')}}));
    const auto meta = languesEnvoyees(corps, "meta_description");
    ASSERT_EQ(meta.size(), 1);
    EXPECT_LE(meta[0].second.size(), 255);
    // Unlike the short description, the meta description must have lost its tags and its "&amp;"
    // entities.
    EXPECT_FALSE(meta[0].second.contains(u'<') || meta[0].second.contains(QLatin1String("&amp;")));
    EXPECT_EQ(languesEnvoyees(corps, "meta_keywords"), (QList<QPair<QString, QString>>{{"1", ""}}));
    // The id returned by the creation finds the new element, and the shop holds the same cut text
    // that was sent.
    EXPECT_EQ(boutique.element("manufacturers", id)->textes.value("short_description").value(1), courte[0].second);

    // Without description nor translations: the name and the flag only, in XML and in JSON.
    const QString nu = marques()._construireXmlMarquePourCreationOuModification(false, QString(), "Nue", std::nullopt);
    // Two children, so no empty text element is sent that could blank a field in the shop.
    EXPECT_EQ(DocumentXmlApi::lire(nu)->element().enfants.size(), 2);
    // The JSON body keeps the same two fields, in this order.
    EXPECT_EQ(marques()._construireJsonMarque(false, std::nullopt, "Nue", QList<MarqueLangue>{}).cles(),
              (QList<QString>{"name", "active"}));
    // A supplier has no short description.
    const QString fournisseur =
        fournisseurs()._construireXmlFournisseurPourCreationOuModification(true, description, nom, std::nullopt);
    EXPECT_TRUE(languesEnvoyees(fournisseur.toUtf8(), "short_description").isEmpty());
    EXPECT_EQ(languesEnvoyees(fournisseur.toUtf8(), "meta_title").value(0).second, QString(128, u'N'));
}

// A brand update sends a single PUT, whereas a category update sends one per shop. The target is
// the first of the brand's shops, or the selected shop when it has none.
TEST_F(MarquesFournisseursApiTest, UneMarqueModifieeSansTraductionGardeSesTextesEtVaASaPremiereBoutique)
{
    ajouterMarqueTrois({2, 5});
    // No description and no languages are given, so the texts found after the update can only be
    // the shop's own.
    const Marque marque{.idMarque = 3, .nom = "Maison & Cie", .active = false, .shopIds = {2, 5}};
    attendre(marques().modifierMarque(marque, std::nullopt));
    const QList<RequeteRecue> puts = requetesDe("PUT", "/api/manufacturers/3");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].parametre("id_shop"), "2");
    EXPECT_FALSE(puts[0].aParametre("id_shop_group"));
    const tests::ElementDoubleBoutique* element = boutique.element("manufacturers", 3);
    // The ampersand has to survive the trip through the XML body unchanged.
    EXPECT_EQ(element->champs.valeur("name").toString(), "Maison & Cie");
    EXPECT_EQ(element->champs.valeur("active").toString(), "0");
    EXPECT_EQ(element->textes.value("description").value(2), "<p>Nice</p>");
    EXPECT_EQ(element->textes.value("short_description").value(1), "Belle");

    // A brand without shop goes to the selected one.
    selectionnerBoutique(4);
    // Emptied so that index 0 below is the new PUT and not the earlier one to shop 2.
    boutique.viderRequetes();
    // The empty list is given explicitly, to replace the shops {2, 5} held by the original.
    attendre(marques().modifierMarque(marque.copyWith({.shopIds = QList<qint64>{}}), std::nullopt));
    EXPECT_EQ(requetesDe("PUT", "/api/manufacturers/3").value(0).parametre("id_shop"), "4");
}

// Covers the tolerance of the JSON parsers on flags, dates, shop lists and unreadable text, then
// the short read and the read by id against the double.
TEST_F(MarquesFournisseursApiTest, LesMarquesLuesDonnentLeursDrapeauxDatesEtBoutiques)
{
    const QList<Marque> lues = marques()._parserMarquesDepuisJson(QStringLiteral(
        R"({"manufacturers":[{"id":1,"name":"A","active":"1","date_upd":"2025-01-31 10:00:00",)"
        R"("associations":{"shops":[{"id":1},{"id":0},{"id":"3"}]}},)"
        R"({"id":2,"name":"B","active":1,"date_add":"pas une date"},{"id":3,"active":"true"},{"id":0,"name":"Z"}]})"));
    // Of four entries only id 0 is dropped. Brand 3 has no name and is still kept.
    ASSERT_EQ(lues.size(), 3);
    EXPECT_TRUE(lues[0].active);
    // Shop id 0 is skipped and the text "3" is accepted as a number.
    EXPECT_EQ(lues[0].shopIds, (QList<qint64>{1, 3}));
    // The shop's date is taken as local time, without conversion.
    EXPECT_EQ(lues[0].dateModification, DateHeure::local(2025, 1, 31, 10));
    EXPECT_TRUE(lues[1].active);
    EXPECT_TRUE(lues[1].shopIds.isEmpty());
    // An unreadable creation date must not reject the brand. The check asks only for some date
    // after the start of 2025.
    EXPECT_GT(lues[1].dateCreation.microsecondesDepuisEpoque(), DateHeure::local(2025).microsecondesDepuisEpoque());
    EXPECT_FALSE(lues[2].active);
    EXPECT_EQ(lues[0].description, std::nullopt);

    // The two parsers differ on text that is not JSON: the brand one returns an empty list and
    // logs nothing, the supplier one logs an error and throws. Callers of the first cannot tell a
    // bad answer from an empty shop.
    EXPECT_TRUE(marques()._parserMarquesDepuisJson(QStringLiteral("pas du json")).isEmpty());
    EXPECT_TRUE(debug->messages().isEmpty());
    EXPECT_THROW(fournisseurs()._parserFournisseursDepuisJson(QStringLiteral("pas du json")), ErreurFormat);
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);

    ajouterMarqueTrois();
    boutique.ajouterElement("manufacturers", Ligne{{"id", 4}, {"name", "Autre"}, {"active", "0"}});
    const QList<Ligne> minimales = attendre(marques().recupererMarquesMinimalesAPI());
    // The shop's "id" comes back under "id_manufacturer", and inactive brands are listed too.
    EXPECT_EQ(minimales, (QList<Ligne>{{{"id_manufacturer", 3}, {"name", "Maison"}}, {{"id_manufacturer", 4}, {"name", "Autre"}}}));
    const RequeteRecue lecture = boutique.requetes("/api/manufacturers").value(0);
    // Only the two needed fields are requested from the shop.
    EXPECT_EQ(lecture.parametre("display"), "[id,name]");
    const std::optional<Marque> trois = attendre(marques().recupererMarqueParIdAPI(3));
    ASSERT_TRUE(trois);
    EXPECT_EQ(trois->langues.size(), 2);
    // Index 1 is the second language seeded, not language id 1.
    EXPECT_EQ(trois->langues[1].descriptionCourte, std::optional<QString>("Nice"));
}

// Runs the same malformed answer through the brand and the supplier reads, which must drop the
// same entries and differ only in the key that holds the id.
TEST_F(MarquesFournisseursApiTest, LaLectureDesNomsSauteAvecUnAvertissementLesIdsQuiNeSontPasDesEntiersPositifs)
{
    struct Cas {
        const char* ressource;
        QString cleId;
        bool fournisseurs;
    };
    const Cas cas[] = {{"manufacturers", "id_manufacturer", false}, {"suppliers", "id_supplier", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ressource);
        // Each pass expects exactly six warnings, so those of the first resource must not remain.
        debug->viderMessages();
        ReponseProgrammee reponse;
        reponse.statut = 200;
        reponse.entetes = {{"Content-Type", "application/json"}};
        // Eight entries: text, a number too large for an id, null, negative, zero and a non-object
        // are skipped, while "7" as text and 3 as a number are kept in their order.
        reponse.corps = "{\"" + QByteArray(c.ressource) +
                        R"(":[{"id":"abc","name":"A"},{"id":1e30,"name":"B"},{"id":null,"name":"C"},)"
                        R"({"id":-5,"name":"D"},{"id":0,"name":"E"},"pas un objet",{"id":"7","name":"Sept"},)"
                        R"({"id":3,"name":"Trois"}]})";
        boutique.programmer(reponse);
        const QList<Ligne> lues = c.fournisseurs ? attendre(fournisseurs().recupererFournisseursMinimalesAPI())
                                                 : attendre(marques().recupererMarquesMinimalesAPI());
        EXPECT_EQ(lues, (QList<Ligne>{{{c.cleId, 7}, {"name", "Sept"}}, {{c.cleId, 3}, {"name", "Trois"}}}));
        const QStringList avertissements = messages(NiveauDebug::avertissement);
        ASSERT_EQ(avertissements.size(), 6);
        // Warnings follow the order of the entries, so index 0 is "abc" and index 3 is -5. The
        // rejected value is quoted as the shop gave it.
        EXPECT_EQ(avertissements[0], traduire("messages_workers.element_id_invalide_ignore",
                                              {{"ressource", c.ressource}, {"id", "abc"}}));
        EXPECT_EQ(avertissements[3], traduire("messages_workers.element_id_invalide_ignore",
                                              {{"ressource", c.ressource}, {"id", "-5"}}));
    }
}

// Suppliers come from the shop and addresses from the address service; the worker joins them on
// idSupplier and keeps the order of the address list.
TEST_F(MarquesFournisseursApiTest, LesFournisseursLusRecoiventLeursAdressesDansLOrdre)
{
    for (const qint64 id : {4, 7})
        boutique.ajouterElement("suppliers", Ligne{{"id", id}, {"name", QStringLiteral("F%1").arg(id)}, {"active", "1"}},
                                {1});
    // Supplier 7 has two addresses with one of supplier 9 between them, and 9 is not in the shop.
    // This checks both the filtering and the order, while supplier 4 has none.
    adresses->adresses = {Adresse{.idAdresse = 1, .idSupplier = 7, .city = "Lyon"},
                          Adresse{.idAdresse = 2, .idSupplier = 9, .city = "Nice"},
                          Adresse{.idAdresse = 3, .idSupplier = 7, .city = "Lille"}};

    const QList<Fournisseur> lus = attendre(fournisseurs().recupererFournisseursPourBoutiqueAPI(1));
    ASSERT_EQ(lus.size(), 2);
    EXPECT_TRUE(lus[0].adresses.isEmpty());
    ASSERT_EQ(lus[1].adresses.size(), 2);
    EXPECT_EQ(lus[1].adresses[0].city, "Lyon");
    EXPECT_EQ(lus[1].adresses[1].city, "Lille");
    // One fetch serves both suppliers; fetching per supplier would give 2.
    EXPECT_EQ(adresses->appels, 1);

    const std::optional<Fournisseur> sept = attendre(fournisseurs().recupererFournisseurParIdAPI(7));
    ASSERT_TRUE(sept);
    EXPECT_EQ(sept->adresses.size(), 2);
    // Index 0 is the earlier list for shop 1.
    EXPECT_EQ(boutique.requetes("/api/suppliers").value(1).parametre("filter[id]"), "[7]");

    // Nothing read: the addresses are not asked for.
    adresses->appels = 0;
    // Both suppliers are in shop 1 only, so shop 2 gives an empty list.
    EXPECT_TRUE(attendre(fournisseurs().recupererFournisseursPourBoutiqueAPI(2)).isEmpty());
    EXPECT_FALSE(attendre(fournisseurs().recupererFournisseurParIdAPI(40)));
    EXPECT_EQ(adresses->appels, 0);
}

// Neither operation throws on a refusal: a deletion reports the refused ids, an association
// returns false and leaves a line in the log.
TEST_F(MarquesFournisseursApiTest, UneSuppressionVaAuBoutMalgreUnRefusEtUneAssociationNEchouePas)
{
    boutique.ajouterElement("suppliers", Ligne{{"id", 8}, {"name", "F8"}, {"active", "1"}}, {1});
    // Supplier 6 does not exist and is refused; 8 comes after it and must still be deleted.
    EXPECT_EQ(attendre(fournisseurs().supprimerFournisseurs({6, 8})).refuses, (QList<qint64>{6}));
    EXPECT_EQ(requetesDe("DELETE", "/api/suppliers").size(), 2);
    EXPECT_EQ(boutique.element("suppliers", 8), nullptr);

    ajouterMarqueTrois({1});
    const Marque marque{.idMarque = 3, .nom = "Maison", .active = true};
    EXPECT_TRUE(attendre(marques().associerMarqueABoutique(marque, 2)));
    EXPECT_TRUE(boutique.element("manufacturers", 3)->boutiques.contains(2));
    // The brand passed in has no texts, so the description must be the one already in the shop.
    EXPECT_EQ(boutique.element("manufacturers", 3)->textes.value("description").value(1), "<p>Belle</p>");
    // Brand 30 is not in the shop, so associating it fails. The log line below names both the
    // brand and the shop.
    EXPECT_FALSE(attendre(marques().associerMarqueABoutique(marque.copyWith({.idMarque = 30}), 2)));
    EXPECT_TRUE(journalComplet().contains("marque 30 → shop 2: "));
}

// Supplier 5: default of products 1 (which also has supplier 7 and 3) and 2 (5 only), linked to
// product 3 (whose default is 7), with a live address and one already flagged deleted. The
// shop's DELETE would leave all of it: the links, the defaults and the address go first, each
// product's default becoming its lowest other supplier, else none; the rest stays.
TEST_F(MarquesFournisseursApiTest, UnFournisseurSupprimeNeLaisseRienQuiLeDesigneDansLaBoutique)
{
    for (const qint64 id : {3, 5, 7})
        boutique.ajouterElement("suppliers", Ligne{{"id", id}, {"name", QStringLiteral("F%1").arg(id)}, {"active", "1"}});
    // A fournisseur of 0 means that the product has no default supplier, as for product 4.
    const auto produit = [&](qint64 id, qint64 fournisseur) {
        boutique.ajouterElement("products", Ligne{{"id", id}, {"id_supplier", fournisseur}, {"id_category_default", 2},
                                                  {"price", "10.000000"}, {"active", "1"}, {"reference", QStringLiteral("R%1").arg(id)},
                                                  {"name", languesDouble({{1, QStringLiteral("P%1").arg(id)}})},
                                                  {"link_rewrite", languesDouble({{1, QStringLiteral("p%1").arg(id)}})}});
    };
    produit(1, 5);
    produit(2, 5);
    produit(3, 7);
    produit(4, 0);
    // Numbers the links in the order of the lier calls: 1, 4 and 5 point to supplier 5, and 2, 3
    // and 6 to the others.
    qint64 lien = 0;
    const auto lier = [&](qint64 idProduit, qint64 fournisseur) {
        boutique.ajouterElement("product_suppliers", Ligne{{"id", ++lien}, {"id_product", idProduit}, {"id_product_attribute", 0},
                                                           {"id_supplier", fournisseur}, {"id_currency", 1}});
    };
    lier(1, 5);
    lier(1, 7);
    // Added after supplier 7 so that the lowest id is not the first one found.
    lier(1, 3);
    lier(2, 5);
    lier(3, 5);
    lier(3, 7);
    const auto adresse = [&](qint64 id, qint64 fournisseur, const char* supprimee) {
        boutique.ajouterElement("addresses", Ligne{{"id", id}, {"id_supplier", fournisseur}, {"id_country", 8}, {"alias", "Fournisseur"},
                                                   {"lastname", "F"}, {"firstname", "F"}, {"address1", "1 rue"}, {"city", "Lyon"},
                                                   {"deleted", supprimee}});
    };
    adresse(40, 5, "0");
    adresse(41, 5, "1");
    adresse(42, 7, "0");

    const SuppressionFournisseursApi suppression = attendre(fournisseurs().supprimerFournisseurs({5}));
    EXPECT_TRUE(suppression.refuses.isEmpty());
    // Maps each changed product to its new default. Product 1 still has suppliers 7 and 3 and
    // takes 3; product 2 has no other and gets 0. Product 3 is absent because its default was
    // already 7.
    EXPECT_EQ(suppression.fournisseursParDefaut, (QHash<qint64, qint64>{{1, 3}, {2, 0}}));

    EXPECT_EQ(boutique.element("suppliers", 5), nullptr);
    QList<qint64> liensRestants;
    for (const tests::ElementDoubleBoutique& e : boutique.elements("product_suppliers")) {
        EXPECT_NE(e.champs.valeur("id_supplier").toLongLong(), 5) << e.id;
        liensRestants.append(e.id);
    }
    // Product 3 loses link 5 to the deleted supplier but keeps link 6 to supplier 7.
    EXPECT_EQ(liensRestants, (QList<qint64>{2, 3, 6}));
    for (const auto& [id, attendu] : {std::pair<qint64, qint64>{1, 3}, {2, 0}, {3, 7}, {4, 0}}) {
        const tests::ElementDoubleBoutique* p = boutique.element("products", id);
        // Stops before the pointer is read if the product has disappeared.
        ASSERT_NE(p, nullptr) << id;
        EXPECT_EQ(p->champs.valeur("id_supplier").toLongLong(), attendu) << id;
        // The update kept the rest of the product.
        EXPECT_EQ(p->champs.valeur("reference").toString(), QStringLiteral("R%1").arg(id)) << id;
        EXPECT_EQ(p->textes.value("name").value(1), QStringLiteral("P%1").arg(id)) << id;
    }
    // Only products 1 and 2 are written; losing a link alone, as product 3 does, needs no product
    // update.
    EXPECT_EQ(requetesDe("PUT", "/api/products").size(), 2);
    // No live address of it is left; the other supplier's stays.
    for (const tests::ElementDoubleBoutique& a : boutique.elements("addresses"))
        EXPECT_FALSE(a.champs.valeur("id_supplier").toLongLong() == 5 && a.champs.valeur("deleted").toString() != "1") << a.id;
    EXPECT_NE(boutique.element("addresses", 42), nullptr);

    // A link the shop keeps leaves the supplier where it is, refused.
    boutique.ajouterElement("suppliers", Ligne{{"id", 9}, {"name", "F9"}, {"active", "1"}});
    // This is link 7. Product 4 has no default supplier, so the link is the only thing in the way
    // of the deletion.
    lier(4, 9);
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("DELETE") && r.chemin.startsWith("/api/product_suppliers"); },
        .statut = 500,
        .corps = "refus",
        .fois = ReponseProgrammee::toujours});
    // The supplier is reported as refused because one of its links could not be removed, and no
    // exception reaches the caller.
    EXPECT_EQ(attendre(fournisseurs().supprimerFournisseurs({9})).refuses, (QList<qint64>{9}));
    // Had the supplier been deleted anyway, the remaining link would point to nothing.
    EXPECT_NE(boutique.element("suppliers", 9), nullptr);
}

} // namespace
