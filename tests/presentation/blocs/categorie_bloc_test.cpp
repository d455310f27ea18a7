// The category state holder over the real category service, the local store and the shop
// double (the tree of the category fixture, plus an orphan): the states of each event, the
// expansion filter, the warning of a refused shop removal and damaged parent links.
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/enregistreur_etats.h"
#include "services/categories/fixture_categories.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tests {
namespace {

// Keeps the order of the list, so the tests can compare order as well as content, and an index
// found here is also the index in `categories`.
QList<qint64> ids(const QList<Categorie>& categories)
{
    QList<qint64> resultat;
    for (const Categorie& c : categories)
        resultat.append(c.idCategorie);
    return resultat;
}

// The kind of each state, in order.
QStringList genres(const QList<CategorieState>& etats)
{
    // Indexed by the position of the alternative in CategorieState: the names must keep the
    // variant's order and number, or the tests would compare wrong kinds. Index 2, for example,
    // reads "Chargees".
    static const QStringList noms{"Initial", "Chargement", "Chargees", "AjouteeSucces", "Modifiee", "Avertissement", "Erreur"};
    QStringList resultat;
    for (const CategorieState& e : etats)
        resultat.append(noms.at(static_cast<int>(e.index())));
    return resultat;
}

class CategorieBlocTest : public CategoriesServiceTest {
protected:
    void SetUp() override
    {
        CategoriesServiceTest::SetUp();
        bloc = std::make_unique<CategorieBloc>(service);
        // The recorder is in place before any event, so the first recorded state is the first one
        // emitted by an event; the tests rely on that for fixed positions such as at(2).
        etats = std::make_unique<EnregistreurEtats<CategorieBloc>>(*bloc);
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the recorder was built on the holder and the holder on the
        // service, so each goes before what it was built on.
        etats.reset();
        bloc.reset();
        CategoriesServiceTest::TearDown();
    }

    // The fixture's tree at the double and an orphan whose parent the shop does not hold.
    void arbreAvecOrphelin()
    {
        arbreDouble();
        // Parent 99 exists nowhere in the tree, so category 9 has no ancestor in the list that
        // could be expanded to show it.
        boutique.ajouterElement(QStringLiteral("categories"),
                                Ligne{{"id", 9}, {"id_parent", 99}, {"level_depth", 2}, {"active", "1"}, {"position", 0},
                                      {"is_root_category", "0"}, {"id_shop_default", 1},
                                      {"name", languesDouble({{1, "Orpheline"}, {2, "Orphan"}})},
                                      {"link_rewrite", languesDouble({{1, "orpheline"}, {2, "orphan"}})}});
    }

    // Sends the event and waits for `nombre` more states.
    void envoyer(CategorieEvent evenement, int nombre)
    {
        // Counted before the event is added: a state emitted at once would otherwise pass for an
        // old one and the wait would ask for one too many.
        const int avant = static_cast<int>(etats->etats.size());
        bloc->add(std::move(evenement));
        EXPECT_TRUE(etats->attendreNombre(avant + nombre)) << genres(etats->etats).join(' ').toStdString();
    }

    // Gives the loaded lists of the current state, also when that state is a successful add. The
    // reference may point into the holder's state, so tests copy a category before they send the
    // next event.
    const CategoriesChargees& charge() const
    {
        const CategoriesChargees* c = etatCategoriesCharge(bloc->etat());
        EXPECT_NE(c, nullptr) << genres(etats->etats).join(' ').toStdString();
        // Static because a reference to it is returned; the failed expectation is reported and the
        // test goes on with empty lists.
        static const CategoriesChargees vide;
        return c ? *c : vide;
    }

    // Declared before the recorder, so member destruction too would remove the recorder first.
    std::unique_ptr<CategorieBloc> bloc;
    std::unique_ptr<EnregistreurEtats<CategorieBloc>> etats;
};

TEST_F(CategorieBlocTest, UneBoutiqueSansCategorieDonneTroisCollectionsVides)
{
    connecter(MethodeOperation::api);
    envoyer(ChargerCategories{}, 2);
    EXPECT_EQ(genres(etats->etats), (QStringList{"Chargement", "Chargees"}));
    // A default CategoriesChargees is empty, so one comparison covers the list, the filtered list
    // and the expanded set.
    EXPECT_EQ(bloc->etat(), CategorieState(CategoriesChargees{}));
}

TEST_F(CategorieBlocTest, LeFiltreMontreLesCategoriesDontLesAncetresSontDeveloppes)
{
    connecter(MethodeOperation::api);
    arbreAvecOrphelin();
    // Captured by reference by the callback, so it has to live until the load ends; envoyer waits
    // for the load's two states.
    QList<int> progression;
    envoyer(ChargerCategories{.forcerSynchronisation = true,
                              .onProgression = [&progression](int p, const QString&) { progression.append(p); }},
            2);
    EXPECT_FALSE(progression.isEmpty());
    // Ordered level by level, not branch by branch: 2, its children 5 and 7, then 6 under 5, 8
    // under 6, and the orphan last.
    EXPECT_EQ(ids(charge().categories), (QList<qint64>{2, 5, 7, 6, 8, 9}));
    // Right after a load only the top of the tree and the orphan show.
    EXPECT_EQ(ids(charge().categoriesFiltrees), (QList<qint64>{2, 9}));
    EXPECT_TRUE(charge().categoriesEtendues.isEmpty());

    envoyer(DevelopperToutesCategories{}, 1);
    EXPECT_EQ(charge().categoriesFiltrees, charge().categories);

    // Collapsed, the root category's children stay, the root being known now; twice emits once.
    envoyer(ReduireToutesCategories{}, 1);
    // 6 and 8 are hidden because 5 is collapsed; 9 stays, as no ancestor in the list can hide it.
    EXPECT_EQ(ids(charge().categoriesFiltrees), (QList<qint64>{2, 5, 7, 9}));
    const qsizetype avant = etats->etats.size();
    bloc->add(ReduireToutesCategories{});
    // Waits for a state that must not come, so the result is ignored; the unchanged count after
    // 300 ms is the real check.
    etats->attendreNombre(static_cast<int>(avant) + 1, std::chrono::milliseconds(300));
    EXPECT_EQ(etats->etats.size(), avant);

    envoyer(ToggleExpansionCategorie{5}, 1);
    // Expanding 5 shows 6 but not 8, whose parent 6 is still collapsed: every ancestor has to be
    // expanded, not just one.
    EXPECT_EQ(ids(charge().categoriesFiltrees), (QList<qint64>{2, 5, 7, 6, 9}));
    envoyer(ToggleExpansionCategorie{5}, 1);
    EXPECT_EQ(ids(charge().categoriesFiltrees), (QList<qint64>{2, 5, 7, 9}));
}

TEST_F(CategorieBlocTest, ModificationOptimistePuisRelueSelonLaConnexion)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    envoyer(ChargerCategories{}, 2);

    const qsizetype position = ids(charge().categories).indexOf(7);
    // A copy, changed freely and sent back whole; the holder's own list is left alone until the
    // event is handled.
    Categorie cuisine = charge().categories.at(position);
    CategorieLang texte = cuisine.traductions.valeur(1);
    texte.nom = QStringLiteral("Cuisine d'été");
    cuisine.traductions.inserer(1, texte);
    envoyer(ModifierCategorie{cuisine}, 2);
    // Asserted before the states are read by position; on failure the logged errors say why the
    // change did not go through.
    ASSERT_TRUE(etats->etats.size() >= 4) << lignes(NiveauDebug::erreur).join('\n').toStdString();
    // The first two states belong to the load. The change then gives an optimistic list at once,
    // and the confirmed category after it.
    ASSERT_EQ(genres(etats->etats.mid(2)), (QStringList{"Chargees", "Modifiee"}));
    EXPECT_EQ(std::get<CategoriesChargees>(etats->etats.at(2)).categories.at(position).lireNom(1), "Cuisine d'été");
    const auto& modifiee = std::get<CategorieModifiee>(etats->etats.at(3));
    EXPECT_EQ(modifiee.categorie.lireNom(1), "Cuisine d'été");
    // The category named by the state and the one in its list must be the same, or pages using one
    // or the other would differ.
    EXPECT_EQ(modifiee.categorie, modifiee.categories.at(position));

    // The connection lost and the shop gone: the change waits in the queue, the state is a
    // plain loaded one.
    boutique.arreter();
    attendre(env.serveurs->signalerErreurConnexion(QStringLiteral("TimeoutException")));
    texte.nom = QStringLiteral("Cuisine d'hiver");
    cuisine.traductions.inserer(1, texte);
    envoyer(ModifierCategorie{cuisine}, 2);
    // Same number of states as online, but the second is a plain loaded one: no "Modifiee" is
    // announced while the shop has not answered.
    ASSERT_EQ(genres(etats->etats.mid(4)), (QStringList{"Chargees", "Chargees"}));
    EXPECT_EQ(charge().categories.at(position).lireNom(1), "Cuisine d'hiver");
}

TEST_F(CategorieBlocTest, UnRetraitDeBoutiqueRefuseAvertitPuisGardeLaListeOptimiste)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    envoyer(ChargerCategories{}, 2);
    // Category 5 belongs to shops 1 and 3; leaving only 1 in the list asks for its removal from
    // shop 3.
    Categorie maison = charge().categories.at(ids(charge().categories).indexOf(5));
    ASSERT_EQ(maison.shopIds, (QList<qint64>{1, 3}));
    maison.shopIds = {1};

    envoyer(ModifierCategorie{maison}, 3);
    // The warning comes between the optimistic list and the final one, so a page that shows it
    // still ends on a loaded state.
    ASSERT_EQ(genres(etats->etats.mid(2)), (QStringList{"Chargees", "Avertissement", "Chargees"}));
    const auto& avertissement = std::get<CategoriesAvertissement>(etats->etats.at(3));
    EXPECT_EQ(avertissement.message, traduire("erreurs.limitation_api_retrait_boutique"));
    EXPECT_EQ(avertissement.categories, charge().categories);
    // The refusal does not bring shop 3 back into the list held here.
    EXPECT_EQ(charge().categories.at(ids(charge().categories).indexOf(5)).shopIds, (QList<qint64>{1}));
}

TEST_F(CategorieBlocTest, SuppressionRetireLeSousArbre)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    envoyer(ChargerCategories{}, 2);
    envoyer(SupprimerCategorie{5}, 1);
    // 6 and 8 go with 5, being its child and grandchild; 2 and 7 are outside that branch.
    EXPECT_EQ(ids(charge().categories), (QList<qint64>{2, 7}));
    EXPECT_FALSE(boutique.element(QStringLiteral("categories"), 5));
}

TEST_F(CategorieBlocTest, DesLiensEnBoucleNArretentNiLeFiltreNiLaSuppression)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    envoyer(ChargerCategories{}, 2);
    // 5 under its own descendant 8, every category expanded: the filter still ends.
    envoyer(DevelopperToutesCategories{}, 1);
    Categorie maison = charge().categories.at(ids(charge().categories).indexOf(5));
    // 8 is under 6 and 6 under 5, so this closes the loop 5, 8, 6, 5, with no root to reach from
    // any of the three.
    maison.idParent = 8;
    envoyer(ModifierCategorie{maison}, 2);
    ASSERT_EQ(charge().categories.at(ids(charge().categories).indexOf(5)).idParent, 8);
    // A climb through the parents that only stopped at a root would never end here; with all of
    // them expanded, the three categories of the loop stay visible.
    EXPECT_EQ(ids(charge().categoriesFiltrees), ids(charge().categories));

    // The loop 5 → 8 → 6 → 5 goes with 8.
    envoyer(SupprimerCategorie{8}, 1);
    // Going down from 8, the children are 5, then 6, then 8 again: the walk has to stop at a
    // category already met, and only 2 and 7 remain.
    EXPECT_EQ(ids(charge().categories), (QList<qint64>{2, 7}));
}

TEST_F(CategorieBlocTest, AjoutAvecImageEtAjoutPendantUnChargement)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    envoyer(ChargerCategories{}, 2);
    // The folder is deleted at the end of the test, so the image is still there for the second
    // add.
    QTemporaryDir dossier;
    const QString image = dossier.filePath(QStringLiteral("jardin.jpg"));
    QFile fichier(image);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(64, 'x'));
    // Closed before the add, so that the bytes are on disk when the image is read.
    fichier.close();

    TextesCategorieParLangue textes;
    textes.inserer(1, {{"nom", "Jardin"}, {"description", "<p>Vert</p>"}});
    envoyer(AjouterCategorie{.nom = "Jardin", .idParent = 2, .traductions = textes, .cheminImage = image,
                             .imageModifiee = true},
            1);
    // Points into the holder's current state, so it is used only before the next event is sent;
    // the id is copied for the later checks.
    const auto* ajout = std::get_if<CategorieAjouteeSucces>(&bloc->etat());
    ASSERT_NE(ajout, nullptr);
    const qint64 id = ajout->categorie.idCategorie;
    EXPECT_EQ(ajout->categories.last().idCategorie, id);
    EXPECT_EQ(ajout->message, traduire("messages_debug.categorie_ajoutee_succes", {{"nom", "Jardin"}}));
    EXPECT_EQ(boutique.images(QStringLiteral("categories"), id).size(), 1);
    EXPECT_EQ(boutique.element(QStringLiteral("categories"), id)->textes.value("description").value(1), "<p>Vert</p>");

    // A refused upload leaves the category created.
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& q) { return q.chemin.startsWith(QLatin1String("/api/images/categories/")); };
    refus.statut = 500;
    // The refusal lasts for the rest of the test, so a retry would not get through either; the
    // last add has no image and is not concerned.
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    envoyer(AjouterCategorie{.nom = "Serre", .idParent = 2, .cheminImage = image, .imageModifiee = true}, 1);
    ASSERT_TRUE(std::holds_alternative<CategorieAjouteeSucces>(bloc->etat()));
    EXPECT_EQ(charge().categories.last().lireNom(1), "Serre");

    // An add whose creation ends while a load runs reads the list itself: it waits for that
    // load and takes its list as it is (nothing appended), with no category expanded. Only the
    // load's reads of each shop are slow, not the add's read-back.
    ReponseProgrammee lente;
    lente.condition = [](const RequeteRecue& q) {
        // The add's read-back carries filter[id], a list read does not; that parameter is what
        // tells them apart.
        return q.methode == QLatin1String("GET") && q.chemin == QLatin1String("/api/categories")
               && q.parametre(QStringLiteral("filter[id]")).isEmpty();
    };
    lente.delai = std::chrono::milliseconds(700);
    lente.fois = ReponseProgrammee::toujours;
    boutique.programmer(lente);
    // Everything is expanded first, so that the empty expanded set checked at the end shows a
    // reset and not just a starting value.
    envoyer(DevelopperToutesCategories{}, 1);
    const int avant = static_cast<int>(etats->etats.size());
    // Sent with add() and not envoyer, which would wait for the load to finish, while the two
    // events have to overlap.
    bloc->add(ChargerCategories{.forcerSynchronisation = true});
    bloc->add(AjouterCategorie{.nom = "Verger", .idParent = 2});
    ASSERT_TRUE(etats->attendreNombre(avant + 3));
    ASSERT_EQ(genres(etats->etats.mid(avant)), (QStringList{"Chargement", "Chargees", "AjouteeSucces"}));
    const auto& pendant = std::get<CategorieAjouteeSucces>(etats->etats.at(avant + 2));
    EXPECT_EQ(pendant.categorie.lireNom(1), "Verger");
    EXPECT_TRUE(pendant.categoriesEtendues.isEmpty());
    // Equal to the load's list, so the new category was not added a second time at its end.
    EXPECT_EQ(pendant.categories, std::get<CategoriesChargees>(etats->etats.at(avant + 1)).categories);
}

} // namespace
} // namespace tests
