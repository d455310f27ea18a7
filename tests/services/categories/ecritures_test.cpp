// The category writes that reach the shop at once (creation on both roads with its completed
// translations and shop links, import, deletion, image deletion) and the journalled change of
// one field with its shop-removal guard.
#include "fixture_categories.h"

#include "config/exceptions.h"
#include "services/utils/helper_texte.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

// Checks that category writes leave the shop and the local store in agreement. A test picks a road
// with connecter, plants the category tree locally and, where needed, in the web service double or
// in MariaDB, then calls the service and compares both sides. The helpers read the link and text
// tables directly with SQL, so the checks do not depend on what the service returns or keeps in
// memory. Failures are examined as well: what was refused must stay on both sides, and what was
// accepted must be gone or changed on both.
class CategoriesEcrituresTest : public CategoriesServiceTest {
protected:
    QList<qint64> boutiquesMysql(qint64 id)
    {
        QList<qint64> ids;
        for (const Ligne& l : base().lire(QStringLiteral("SELECT id_shop FROM ps_category_shop WHERE id_category = ? ORDER BY id_shop"), {id}))
            ids.append(l.valeur(QStringLiteral("id_shop")).toLongLong());
        return ids;
    }

    // "shop/language:name" of a category's MariaDB texts.
    QStringList textesMysql(qint64 id)
    {
        // Each row becomes shop/language:name/slug, for instance 2/1:Tapis/tapis. The last two
        // texts are filled in by a single arg call, so a percent sign in a name cannot be taken
        // for the slug's place.
        QStringList textes;
        for (const Ligne& l : base().lire(QStringLiteral("SELECT id_shop, id_lang, name, link_rewrite FROM ps_category_lang "
                                                         "WHERE id_category = ? ORDER BY id_shop, id_lang"),
                                          {id}))
            textes.append(QStringLiteral("%1/%2:%3/%4")
                              .arg(l.valeur("id_shop").toLongLong())
                              .arg(l.valeur("id_lang").toLongLong())
                              .arg(l.valeur("name").toString(), l.valeur("link_rewrite").toString()));
        return textes;
    }

    // Reads the local link table, which is separate from the shopIds list of a category. Both must
    // be updated, so tests compare the two.
    QList<qint64> liensLocaux(qint64 id)
    {
        QList<qint64> ids;
        for (const Ligne& l : attendre(env.worker->database()->requete(
                 QStringLiteral("SELECT id_shop FROM ps_category_shop WHERE id_category = ? ORDER BY id_shop"), {id})))
            ids.append(l.valeur("id_shop").toLongLong());
        return ids;
    }
};

// On the web service road a category is created first and then linked to the chosen shops with one
// request per shop. A refused link makes the call fail, but the category remains, with the links
// that were accepted.
TEST_F(CategoriesEcrituresTest, CreationParLeServiceWebAvecLesBoutiquesChoisies)
{
    connecter(MethodeOperation::api);
    arbreLocal();
    arbreDouble();
    // Fills the list held in memory. Without this read, the later check that the creation dropped
    // that list would pass for no reason.
    attendre(service->obtenirCategories());
    boutique.viderRequetes();
    // Only the selected language is given: language 2 gets a copy with its slug.
    TraductionsCategorie traductions;
    traductions.inserer(1, CategorieLang{.idLangue = 1, .nom = QStringLiteral("Jardin d'été")});

    const Categorie creee = attendre(service->ajouterCategorie(true, QList<qint64>{2, 3}, 2, QStringLiteral("Jardin d'été"),
                                                               traductions));
    ASSERT_EQ(requetesDe("POST", "/api/categories").size(), 1);
    EXPECT_EQ(nomDouble(creee.idCategorie, 1), "Jardin d'été");
    EXPECT_EQ(nomDouble(creee.idCategorie, 2), "Jardin d'été");
    EXPECT_EQ(boutique.element("categories", creee.idCategorie)->textes.value("link_rewrite").value(2),
              HelperTexte::genererSlug(QStringLiteral("Jardin d'été")));

    // Two association requests; shop 1 in front of the chosen ones.
    QStringList associations;
    for (const RequeteRecue& q : requetesDe("PUT", "/api/categories/" + QString::number(creee.idCategorie)))
        associations.append(q.parametre("id_shop"));
    EXPECT_EQ(associations, (QStringList{"2", "3"}));
    // Shop 1 was not chosen and got no association request, yet it is in the list, since the
    // creation itself put the category there.
    EXPECT_EQ(creee.shopIds, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(local(creee.idCategorie).shopIds, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(liensLocaux(creee.idCategorie), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(env.configuration->categories.has_value());

    // A shop that refuses the link is not kept, and the creation reports it.
    ReponseProgrammee refus;
    // Matches the link request for shop 3 and leaves the creation request alone, so the category
    // exists by the time the refusal comes.
    refus.condition = [](const RequeteRecue& q) { return q.methode == "PUT" && q.parametre("id_shop") == "3"; };
    refus.statut = 400;
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    // The exception is kept so that its text can be read: it must name the refused shop, [3].
    const std::exception_ptr echec =
        echecDe(service->ajouterCategorie(true, QList<qint64>{3}, 2, QStringLiteral("Serre"), std::nullopt));
    ASSERT_NE(echec, nullptr);
    EXPECT_THAT(texteErreur(echec).toStdString(), ::testing::HasSubstr("[3]"));
    const QList<Categorie> serres = attendre(workerLocal->lireCategories());
    // The call threw and so returned no category. The new one is looked up by name because its id
    // is unknown here.
    const auto serre = std::find_if(serres.cbegin(), serres.cend(), [](const Categorie& c) { return c.lireNom(1) == "Serre"; });
    ASSERT_NE(serre, serres.cend());
    // Shop 3 was asked for and refused, which leaves shop 1 alone.
    EXPECT_EQ(serre->shopIds, (QList<qint64>{1}));
}

TEST_F(CategoriesEcrituresTest, CreationParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    arbreLocal();
    arbreMysql();
    base().inserer(QStringLiteral("group"), {{QStringLiteral("date_add"), QStringLiteral("2024-01-01 00:00:00")},
                                             {QStringLiteral("date_upd"), QStringLiteral("2024-01-01 00:00:00")}});

    // Without translations: one per shop language, with the name and its slug.
    const Categorie creee =
        attendre(service->ajouterCategorie(true, QList<qint64>{2, 3}, 5, QStringLiteral("Tapis"), std::nullopt,
                                           QStringLiteral("<p>Doux</p>")));
    // Exactly the chosen shops: unlike the web service road, this one does not add shop 1.
    EXPECT_EQ(boutiquesMysql(creee.idCategorie), (QList<qint64>{2, 3}));
    // Two shops times two languages gives four rows, each with the same name and the slug made
    // from it.
    EXPECT_EQ(textesMysql(creee.idCategorie), (QStringList{"2/1:Tapis/tapis", "2/2:Tapis/tapis", "3/1:Tapis/tapis",
                                                           "3/2:Tapis/tapis"}));
    EXPECT_EQ(creee.idParent, 5);
    EXPECT_FALSE(creee.estCategorieRacine);
    EXPECT_EQ(local(creee.idCategorie).shopIds, (QList<qint64>{2, 3}));
    EXPECT_EQ(liensLocaux(creee.idCategorie), (QList<qint64>{2, 3}));

    // Under the top of the tree (depth 0) a new category is a root.
    const Categorie racine = attendre(service->ajouterCategorie(true, std::nullopt, 1, QStringLiteral("Autre"), std::nullopt));
    EXPECT_TRUE(racine.estCategorieRacine);
    // No shop list was given, and the category is linked to the three shops. An absent list
    // therefore means every shop, not none.
    EXPECT_EQ(boutiquesMysql(racine.idCategorie), (QList<qint64>{1, 2, 3}));
}

// Removing a shop from a category is refused on the web service road and accepted on the database
// road, while adding one passes on the web service. The refusal must come before anything is
// journalled or stored.
TEST_F(CategoriesEcrituresTest, ChangementDUnChampEtGardeDesBoutiques)
{
    struct Cas {
        const char* nom;
        MethodeOperation methode;
        QString valeur;
        bool limitation;
    };
    connecter(MethodeOperation::api);
    arbreLocal();
    // The category starts in shops 1 and 3. The value "1" takes shop 3 away, whereas "1,3,2" keeps
    // both and adds shop 2.
    for (const Cas& c : {Cas{"retrait par le service web", MethodeOperation::api, "1", true},
                         Cas{"ajout par le service web", MethodeOperation::api, "1,3,2", false},
                         Cas{"retrait par la base", MethodeOperation::baseDonnees, "1", false}}) {
        SCOPED_TRACE(c.nom);
        if (c.methode == MethodeOperation::api)
            attendre(env.methodes->configurerApiPourTout());
        else
            attendre(env.methodes->configurerBddPourTout());
        // Each case changes the links and the journal, so both are reset first. Otherwise the
        // former value "1,3" and the empty journal expected below would depend on the case before.
        attendre(workerLocal->modifierShopIdsCategorie(5, {1, 3}));
        attendre(workerJournal->viderTout());
        if (c.limitation) {
            EXPECT_THROW(attendre(service->modifierCategorieParChamp("shopIds", 5, std::nullopt, c.valeur)),
                         LimitationApiException);
            EXPECT_TRUE(journal().isEmpty());
            EXPECT_EQ(local(5).shopIds, (QList<qint64>{1, 3}));
            continue;
        }
        attendre(service->modifierCategorieParChamp("shopIds", 5, std::nullopt, c.valeur));
        const QList<JournalModification> entrees = journal();
        ASSERT_FALSE(entrees.isEmpty());
        EXPECT_EQ(entrees.last().ancienneValeur, QStringLiteral("1,3"));
        // The local list is expected in ascending order, so the wanted one is sorted too: "1,3,2"
        // is compared as 1, 2, 3.
        QList<qint64> attendues = HelperService::lireListeBoutiques(c.valeur);
        std::sort(attendues.begin(), attendues.end());
        EXPECT_EQ(local(5).shopIds, attendues);
    }

    // A translated field of one language, and a category that is not stored.
    attendre(service->modifierCategorieParChamp("metaTitre", 6, 2, QStringLiteral("Living room")));
    EXPECT_EQ(local(6).lireMetaTitre(2), "Living room");
    // The title was set in language 2, so language 1 must remain empty.
    EXPECT_EQ(local(6).lireMetaTitre(1), "");
    try {
        attendre(service->modifierCategorieParChamp("active", 404, std::nullopt, "0"));
        ADD_FAILURE() << "no error";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), traduire("erreurs.categorie_introuvable", {{"id", 404}}));
    }
}

TEST_F(CategoriesEcrituresTest, SuppressionParLeServiceWeb)
{
    connecter(MethodeOperation::api);
    arbreLocal();
    arbreDouble();

    // An empty list: a warning, nothing asked.
    boutique.viderRequetes();
    attendre(service->supprimerCategories({}));
    EXPECT_TRUE(lignes(NiveauDebug::avertissement).contains(traduire("debug.service_liste_ids_vide")));
    EXPECT_TRUE(boutique.requetes().isEmpty());

    // A list holding the root category stops with its name; nothing is deleted.
    try {
        // Category 7 may be deleted and comes before the root, 2. It is still there afterwards, so
        // the whole list is examined before the first request is sent.
        attendre(service->supprimerCategories({7, 2}));
        ADD_FAILURE() << "no error";
    } catch (const ErreurSimple& e) {
        EXPECT_EQ(e.message(), traduire("erreurs.impossible_supprimer_categorie_racine_api", {{"noms", "Accueil"}}));
    }
    EXPECT_TRUE(requetesDe("DELETE", "/api/categories").isEmpty());
    EXPECT_NE(boutique.element("categories", 7), nullptr);

    // A delete the shop refuses keeps its local row and fails; the accepted one goes.
    ReponseProgrammee refus;
    // Refuses category 8 alone; the deletion of 7 in the same call goes through.
    refus.condition = [](const RequeteRecue& q) { return q.methode == "DELETE" && q.chemin.endsWith("/categories/8"); };
    refus.statut = 403;
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    const std::exception_ptr echec = echecDe(service->supprimerCategories({7, 8}));
    ASSERT_NE(echec, nullptr);
    // The message lists the refused id and leaves out 7, which was deleted.
    EXPECT_EQ(texteErreur(echec), traduire("erreurs.suppression_categories_refusee", {{"ids", "[8]"}}));
    EXPECT_EQ(boutique.element("categories", 7), nullptr);
    EXPECT_FALSE(attendre(service->lireCategorieParId(7)).has_value());
    EXPECT_TRUE(attendre(service->lireCategorieParId(8)).has_value());
}

TEST_F(CategoriesEcrituresTest, SuppressionParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    arbreLocal();
    arbreMysql();
    attendre(service->supprimerCategories({6}));
    // The shop removes the subtree, and so does the local store.
    EXPECT_EQ(base().compter(QStringLiteral("category")), 4);
    EXPECT_FALSE(attendre(service->lireCategorieParId(6)).has_value());
    // Category 8 was not named in the call. It goes because it lies beneath 6, while 5 lies
    // outside that branch and stays.
    EXPECT_FALSE(attendre(service->lireCategorieParId(8)).has_value());
    EXPECT_TRUE(attendre(service->lireCategorieParId(5)).has_value());
}

// An import writes to the shop and the local store at once and leaves no journal entry. Deleting
// an image also removes its file on disk and tells listeners to reload.
TEST_F(CategoriesEcrituresTest, ImportEtSuppressionDImage)
{
    connecter(MethodeOperation::api);
    arbreLocal();
    arbreDouble();
    TraductionsCategorie textes = local(7).traductions;
    // Works on a copy of the French record and puts it back under the same language, so the other
    // fields and languages go out as they were.
    CategorieLang un = textes.valeur(1);
    un.nom = QStringLiteral("Cuisine et repas");
    textes.inserer(1, un);
    attendre(service->modifierCategorieImport(local(7), false, textes));
    EXPECT_EQ(nomDouble(7), "Cuisine et repas");
    EXPECT_FALSE(local(7).active);
    EXPECT_TRUE(journal().isEmpty());

    boutique.ajouterImage(QStringLiteral("categories"), 7, QByteArray("jpeg"));
    const QString fichierLocal = imageSurDisque(7);
    // The counter's value is noted beforehand because other tests in the same run may have raised
    // it. Just the difference of 1 counts.
    const int rechargements = rechargementImagesCategoriesNotifier().valeur();
    EXPECT_TRUE(attendre(service->supprimerImageCategorie(local(7))));
    EXPECT_TRUE(boutique.images(QStringLiteral("categories"), 7).isEmpty());
    EXPECT_FALSE(QFile::exists(fichierLocal));
    EXPECT_EQ(rechargementImagesCategoriesNotifier().valeur(), rechargements + 1);
    EXPECT_TRUE(lignes(NiveauDebug::succes)
                    .contains(traduire("categories.messages.image_supprimee_succes", {{"nom", "Cuisine et repas"}})));
    // Refused by the shop: false and a warning.
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& q) { return q.methode == "DELETE"; };
    refus.statut = 403;
    boutique.programmer(refus);
    // A refusal by the shop is returned as false and not thrown, so a caller must look at the
    // result.
    EXPECT_FALSE(attendre(service->supprimerImageCategorie(local(7))));
    EXPECT_TRUE(lignes(NiveauDebug::avertissement)
                    .contains(traduire("logs_debug.echec_suppression_image_categorie", {{"nom", "Cuisine et repas"}})));
    // No file to drop, no reload.
    EXPECT_EQ(rechargementImagesCategoriesNotifier().valeur(), rechargements + 1);
}

} // namespace
} // namespace tests
