// Categories against the shop double: reads, the bodies of creations and updates, one update
// per target shop, texts kept by an update without its own, the category image, deletions.
#include "config/exceptions.h"
#include "donnees/workers/api/worker_categorie_api.h"
#include "fixture_catalogue.h"
#include "donnees/workers/api/requetes/ressources_essai.h"

#include <QTemporaryDir>

namespace {

using tests::attendre;
using tests::echecDe;
using tests::languesDouble;
using tests::ReponseProgrammee;
using tests::RequeteRecue;

// Gives each test a shop double from the catalogue fixture plus the category worker. Reads and
// updates go through a real worker, while the expected results are checked on the double's
// elements, its recorded requests and the message log.
class CategoriesApiTest : public tests::CatalogueApiTest {
protected:
    // Each call builds a new worker on the same debug and serveur. The temporary lives until the
    // end of the full expression, so an asynchronous call on it has to be awaited in that same
    // expression.
    WorkerCategorieApi worker() const { return WorkerCategorieApi(debug, serveur); }

    // Category 5 under 2, in shops 1 and 3, with its texts in two languages.
    void ajouterCategorieCinq()
    {
        // No dates, default shop or keywords are seeded, which lets the read test check what the
        // worker puts in their place.
        boutique.ajouterElement(
            "categories",
            Ligne{{"id", 5}, {"id_parent", 2}, {"level_depth", 2}, {"active", "1"}, {"position", 4},
                  {"is_root_category", "0"}, {"name", languesDouble({{1, "Maison"}, {2, "Home"}})},
                  {"link_rewrite", languesDouble({{1, "maison"}, {2, "home"}})},
                  {"description", languesDouble({{1, "<p>Déco</p>"}, {2, "<p>Decor</p>"}})},
                  {"meta_title", languesDouble({{1, "Maison et déco"}, {2, "Home"}})},
                  {"meta_description", languesDouble({{1, "Tout pour la maison"}, {2, "All"}})}},
            {1, 3});
    }

    // The meta title is built from the name even when the name is blank, so a translation named "
    // " still carries a non-empty meta title. Its rejection therefore depends on the name and not
    // on the whole record being empty.
    static CategorieLang traduction(qint64 langue, const QString& nom, const QString& url = QString())
    {
        return CategorieLang{.idCategorie = 5, .idLangue = langue, .nom = nom, .urlReecrite = url,
                             .metaTitre = nom + " titre"};
    }
};

// Reads go from the double through the worker to Categorie objects, first for one shop, then by
// id, then straight through the JSON parser for flag values and ids that the double would not
// produce.
TEST_F(CategoriesApiTest, LesLecturesDonnentLesCategoriesEtLeursTextesPourLaBoutique)
{
    ajouterCategorieCinq();
    // Category 6 is in shop 1 only, so the read for shop 3 must return category 5 alone. Its name
    // is plain text instead of a language list, and it is expected back under language 1.
    boutique.ajouterElement("categories", Ligne{{"id", 6}, {"id_parent", 5}, {"active", "0"}, {"name", "Salon"},
                                                {"link_rewrite", "salon"}},
                            {1});
    // Taken before the read because category 5 has no creation date: the date given in its place
    // must not be earlier than this moment.
    const DateHeure avant = DateHeure::maintenant();
    const QList<Categorie> boutiqueTrois = attendre(worker().recupererCategoriesPourBoutiqueAPI(3));
    ASSERT_EQ(boutiqueTrois.size(), 1);
    const Categorie& maison = boutiqueTrois[0];
    EXPECT_EQ(maison.idCategorie, 5);
    EXPECT_EQ(maison.idParent, 2);
    EXPECT_EQ(maison.niveauProfondeur, 2);
    EXPECT_EQ(maison.position, 4);
    EXPECT_TRUE(maison.active);
    // The default shop stays 1 although shop 3 was asked for, and shopIds stays empty although the
    // category is in shops 1 and 3. An update that must reach several shops needs the list filled
    // in first.
    EXPECT_EQ(maison.idBoutiqueDefaut, 1);
    EXPECT_TRUE(maison.shopIds.isEmpty());
    EXPECT_GE(maison.dateAjout.microsecondesDepuisEpoque(), avant.microsecondesDepuisEpoque());
    ASSERT_EQ(maison.traductions.taille(), 2);
    const CategorieLang deux = maison.traductions.valeur(2);
    // Translations carry the shop of the read, here 3. The read by id below names no shop and
    // gives 1.
    EXPECT_EQ(deux.idShop, 3);
    EXPECT_EQ(deux.nom, "Home");
    EXPECT_EQ(deux.urlReecrite, "home");
    EXPECT_EQ(deux.metaDescription, "All");
    EXPECT_EQ(deux.metaMotsCles, "");
    const RequeteRecue lecture = boutique.requetes("/api/categories").value(0);
    EXPECT_EQ(lecture.parametre("id_shop"), "3");

    const std::optional<Categorie> salon = attendre(worker().recupererCategorieParIdAPI(6));
    ASSERT_TRUE(salon);
    EXPECT_FALSE(salon->active);
    EXPECT_EQ(salon->traductions.valeur(1).idShop, 1);
    // Requests accumulate in this test: index 0 is the list for shop 3, index 1 the read of
    // category 6.
    EXPECT_EQ(boutique.requetes("/api/categories").value(1).parametre("filter[id]"), "[6]");
    EXPECT_FALSE(attendre(worker().recupererCategorieParIdAPI(40)));

    // The shop's flags: "1" or 1 only.
    const QList<Categorie> drapeaux = worker()._parserCategoriesDepuisJson(QStringLiteral(
        R"({"categories":[{"id":1,"active":1,"is_root_category":"1"},{"id":2,"active":"true","is_root_category":"0"},)"
        R"({"id":0,"active":"1"},{"id":"x"},{"id":3}]})"));
    // Five entries go in and three come out: id 0 and id "x" are dropped, while id 3 is kept
    // without its flags and counts as inactive.
    ASSERT_EQ(drapeaux.size(), 3);
    EXPECT_TRUE(drapeaux[0].active && drapeaux[0].estCategorieRacine);
    EXPECT_FALSE(drapeaux[1].active || drapeaux[1].estCategorieRacine);
    EXPECT_FALSE(drapeaux[2].active);
    EXPECT_THROW(worker()._parserCategoriesDepuisJson(QStringLiteral("{")), ErreurFormat);
    // The log is not emptied during this test, so a count of one also shows that the absent
    // category 40 and the dropped entries logged no error.
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
}

// Calls the static XML builder directly. With usable translations the name and description
// arguments are ignored as texts; without any, they fill language 1.
TEST_F(CategoriesApiTest, LeCorpsPrendLesTraductionsUtilisablesOuLaLangueUnDesArguments)
{
    TraductionsCategorie traductions;
    traductions.inserer(1, traduction(1, "Maison", "maison-deco"));
    // Blank name, so language 3 must be missing from every field checked below, although its meta
    // title is not empty.
    traductions.inserer(3, traduction(3, "  "));
    traductions.inserer(2, traduction(2, "Home"));
    const QByteArray avec =
        WorkerCategorieApi::_construireXmlCategoriePourCreationOuModification(true, "d", 2, "N", traductions).toUtf8();
    EXPECT_EQ(languesEnvoyees(avec, "name"), (QList<QPair<QString, QString>>{{"1", "Maison"}, {"2", "Home"}}));
    // A language without link rewrite takes the first usable one's.
    EXPECT_EQ(languesEnvoyees(avec, "link_rewrite"),
              (QList<QPair<QString, QString>>{{"1", "maison-deco"}, {"2", "maison-deco"}}));
    EXPECT_EQ(languesEnvoyees(avec, "meta_title"),
              (QList<QPair<QString, QString>>{{"1", "Maison titre"}, {"2", "Home titre"}}));
    // A creation body has neither an id nor a position.
    EXPECT_EQ(champEnvoye(avec, "id"), std::nullopt);
    EXPECT_EQ(champEnvoye(avec, "position"), std::nullopt);

    // The two optionals separate absent from empty: std::nullopt in descriptionEnvoyee means that
    // the body has no description element at all.
    struct Cas {
        const char* nom;
        std::optional<QString> description;
        std::optional<QString> descriptionEnvoyee;
        QString metaDescription;
    };
    // The meta description follows the description argument: absent gives the name, empty gives an
    // empty text, and "<p>Bain</p>" is passed on with its tags. An empty description is left out
    // of the body just like an absent one.
    for (const Cas& c : {Cas{"sans description", std::nullopt, std::nullopt, "Salle de bain"},
                         Cas{"description vide", QString(""), std::nullopt, ""},
                         Cas{"description", QString("<p>Bain</p>"), QString("<p>Bain</p>"), "<p>Bain</p>"}}) {
        SCOPED_TRACE(c.nom);
        const QByteArray corps = WorkerCategorieApi::_construireXmlCategoriePourCreationOuModification(
                                     false, c.description, 2, "Salle de bain", {})
                                     .toUtf8();
        EXPECT_EQ(languesEnvoyees(corps, "name"), (QList<QPair<QString, QString>>{{"1", "Salle de bain"}}));
        EXPECT_EQ(languesEnvoyees(corps, "link_rewrite"), (QList<QPair<QString, QString>>{{"1", "salle-de-bain"}}));
        EXPECT_EQ(languesEnvoyees(corps, "meta_title"), (QList<QPair<QString, QString>>{{"1", "Salle de bain"}}));
        EXPECT_EQ(languesEnvoyees(corps, "meta_description"), (QList<QPair<QString, QString>>{{"1", c.metaDescription}}));
        EXPECT_EQ(languesEnvoyees(corps, "meta_keywords"), (QList<QPair<QString, QString>>{{"1", ""}}));
        const auto description = languesEnvoyees(corps, "description");
        // languesEnvoyees gives an empty list for a missing field, which becomes std::nullopt
        // here. A description element sent with empty text would give "" and fail the comparison.
        EXPECT_EQ(description.isEmpty() ? std::nullopt : std::optional<QString>(description[0].second),
                  c.descriptionEnvoyee);
    }
}

// Each target shop gets its own PUT, in list order. A refusal ends the series with an exception,
// and the shops already updated stay updated.
TEST_F(CategoriesApiTest, UneModificationVaUneFoisAChaqueBoutiqueEtSArreteAuPremierEchec)
{
    ajouterCategorieCinq();
    Categorie maison = attendre(worker().recupererCategorieParIdAPI(5)).value();

    struct Cas {
        const char* nom;
        QList<qint64> shopIds;
        std::optional<qint64> idShop;
        QStringList attendues;
    };
    // An imposed shop replaces the category's list, 0 falls back to the list, and with neither the
    // update goes to shop 1. The list {3, 1} is deliberately unsorted, to show that its order is
    // kept.
    for (const Cas& c : {Cas{"boutiques de la catégorie", {3, 1}, std::nullopt, {"3", "1"}},
                         Cas{"boutique imposée", {3, 1}, 3, {"3"}},
                         Cas{"boutique 0: comme aucune", {3}, 0, {"3"}},
                         Cas{"ni boutique ni liste: 1", {}, std::nullopt, {"1"}}}) {
        SCOPED_TRACE(c.nom);
        // Without this, the PUTs of the previous case would be counted again.
        boutique.viderRequetes();
        attendre(worker().modifierCategorie(maison.copyWith({.shopIds = c.shopIds}), c.idShop));
        QStringList envoyees;
        for (const RequeteRecue& q : requetesDe("PUT", "/api/categories/5")) {
            envoyees.append(q.parametre("id_shop"));
            EXPECT_FALSE(q.aParametre("id_shop_group"));
        }
        EXPECT_EQ(envoyees, c.attendues);
    }

    ReponseProgrammee refus;
    // Only the PUT for shop 3 is refused; the one for shop 1 reaches the double normally.
    refus.condition = [](const RequeteRecue& q) { return q.methode == "PUT" && q.parametre("id_shop") == "3"; };
    refus.statut = 500;
    refus.corps = R"({"errors":[{"code":46,"message":"Unable to save resource"}]})";
    boutique.programmer(refus);
    boutique.viderRequetes();
    debug->viderMessages();
    const auto echec = echecDe(worker().modifierCategorie(maison.copyWith({.shopIds = QList<qint64>{1, 3, 4}})));
    ASSERT_TRUE(echec);
    EXPECT_THROW(std::rethrow_exception(echec), ApiException);
    // With shops 1, 3 and 4, the first PUT succeeds, the second is refused and the one for shop 4
    // is not sent, hence two.
    EXPECT_EQ(requetesDe("PUT", "/api/categories/5").size(), 2);
    EXPECT_EQ(messages(NiveauDebug::erreur).filter("via API: ").size(), 1);
}

// Blank texts must not overwrite what the shop holds, yet the other fields of the same update
// still have to be written.
TEST_F(CategoriesApiTest, UneModificationSansTraductionUtilisableGardeLesTextesDeLaBoutique)
{
    ajouterCategorieCinq();
    TraductionsCategorie vides;
    // The map is not empty: it holds one entry with a blank name, which has to be treated like no
    // translation.
    vides.inserer(1, traduction(1, " "));
    const Categorie maison{.idCategorie = 5, .idParent = 2, .active = false, .position = 7, .traductions = vides,
                           .shopIds = {1}};
    attendre(worker().modifierCategorie(maison));
    const tests::ElementDoubleBoutique* element = boutique.element("categories", 5);
    EXPECT_EQ(element->textes.value("name").value(1), "Maison");
    EXPECT_EQ(element->textes.value("meta_title").value(1), "Maison et déco");
    // Language 2 is checked too, although the category passed in mentions only language 1.
    EXPECT_EQ(element->textes.value("description").value(2), "<p>Decor</p>");
    EXPECT_EQ(element->champs.valeur("active").toString(), "0");
    EXPECT_EQ(element->champs.valeur("position").toLongLong(), 7);

    // The same for a shop association.
    EXPECT_TRUE(attendre(worker().associerCategorieABoutique(maison, 4)));
    // Category 5 was seeded in shops 1 and 3, so shop 4 can only come from the association.
    EXPECT_TRUE(boutique.element("categories", 5)->boutiques.contains(4));
    EXPECT_EQ(boutique.element("categories", 5)->textes.value("name").value(2), "Home");
}

TEST_F(CategoriesApiTest, LImageEstAjouteeOuRemplaceeEtUnFichierRefuseNePartPas)
{
    ajouterCategorieCinq();
    // An image already in place makes the first POST fail, which forces the worker into its
    // replacement request.
    boutique.ajouterImage("categories", 5, QByteArrayLiteral("ancienne image"));
    QTemporaryDir dossier;
    // The upper-case extension is deliberate: the extension check must ignore case.
    const QString png = dossier.filePath("maison.PNG");
    QFile fichier(png);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(essai::imagePng());
    // Closing flushes the buffered bytes to disk before the worker reads the file.
    fichier.close();

    EXPECT_TRUE(attendre(worker().uploaderImageCategorie(5, png)));
    const QList<RequeteRecue> envois = requetesDe("POST", "/api/images/categories/5");
    ASSERT_EQ(envois.size(), 2); // refused (an image is there already), then replaced
    EXPECT_FALSE(envois[0].aParametre("ps_method"));
    EXPECT_EQ(envois[1].parametre("ps_method"), "PUT");
    EXPECT_EQ(boutique.images("categories", 5).first(), essai::imagePng());

    boutique.viderRequetes();
    debug->viderMessages();
    // Three reasons for refusal: an extension that is not accepted despite PNG content, no
    // extension, and an accepted extension on a file that does not exist.
    for (const QString& refuse : {dossier.filePath("maison.webp"), dossier.filePath("maison"), dossier.filePath("absent.png")}) {
        SCOPED_TRACE(refuse.toStdString());
        QFile autre(refuse);
        if (!refuse.endsWith("absent.png")) {
            ASSERT_TRUE(autre.open(QIODevice::WriteOnly));
            autre.write(essai::imagePng());
            autre.close();
        }
        EXPECT_FALSE(attendre(worker().uploaderImageCategorie(5, refuse)));
    }
    // The refusals happen before any request, with one error logged for each file.
    EXPECT_TRUE(boutique.requetes("/api/").isEmpty());
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 3);

    EXPECT_TRUE(attendre(worker().supprimerImageCategorie(5)));
    EXPECT_TRUE(boutique.images("categories", 5).isEmpty());
    // Deleting a missing image counts as success, so a caller can repeat the call.
    EXPECT_TRUE(attendre(worker().supprimerImageCategorie(5))); // already gone
    EXPECT_EQ(requetesDe("DELETE", "/api/images/categories/5").value(0).entete("content-type"), "application/json");
}

// The returned list holds the refused ids, so an empty list means that everything was deleted.
TEST_F(CategoriesApiTest, UneSuppressionEnvoieChaqueIdMemeApresUnRefus)
{
    ajouterCategorieCinq();
    boutique.ajouterElement("categories", Ligne{{"id", 7}, {"name", "A"}, {"link_rewrite", "a"}, {"active", "1"}});
    EXPECT_TRUE(attendre(worker().supprimerCategories({})).isEmpty());
    EXPECT_TRUE(boutique.requetes("/api/").isEmpty());
    // Category 6 was never seeded, so the shop refuses it. It sits between two existing ids to
    // show that 7 is still processed afterwards.
    EXPECT_EQ(attendre(worker().supprimerCategories({5, 6, 7})), (QList<qint64>{6}));
    EXPECT_EQ(requetesDe("DELETE", "/api/categories").size(), 3);
    EXPECT_EQ(boutique.element("categories", 7), nullptr);
}

} // namespace
