// The category list and the two synchronisations of the tree: one load for concurrent
// callers, the web service read shop by shop and merged, the shop database read with its links
// and texts, the tree's checks, its order and the subtree ids.
#include "fixture_categories.h"

#include "config/exceptions.h"

#include <QPair>

namespace tests {
namespace {

class CategoriesLecturesTest : public CategoriesServiceTest {
protected:
    QList<qint64> ids(const QList<Categorie>& categories) const
    {
        QList<qint64> resultat;
        for (const Categorie& c : categories)
            resultat.append(c.idCategorie);
        return resultat;
    }

    QList<Ligne> liensLocaux()
    {
        return attendre(env.worker->database()->requete(
            QStringLiteral("SELECT id_category, id_shop, position FROM ps_category_shop ORDER BY id_category, id_shop")));
    }
};

TEST_F(CategoriesLecturesTest, DeuxLecturesSimultaneesFontUneSeuleSynchronisationParLeServiceWeb)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    boutique.viderRequetes();
    // Held answers, so that the second call arrives while the first load runs.
    ReponseProgrammee lente;
    lente.condition = [](const RequeteRecue& q) { return q.chemin == QLatin1String("/api/categories"); };
    lente.delai = std::chrono::milliseconds(150);
    lente.fois = ReponseProgrammee::toujours;
    boutique.programmer(lente);
    QList<QPair<int, QString>> etapes;
    const RappelProgression progression = [&etapes](int p, const QString& texte) { etapes.append({p, texte}); };

    QCoro::Task<QList<Categorie>> premiere = service->obtenirCategories(false, progression);
    QCoro::Task<QList<Categorie>> seconde = service->obtenirCategories();
    QCoro::Task<QList<Categorie>> forcee = service->obtenirCategories(true);
    const QList<Categorie> a = attendre(std::move(premiere));
    const QList<Categorie> b = attendre(std::move(seconde));
    const QList<Categorie> c = attendre(std::move(forcee));

    // One read per shop, for one load (a forced read during it waits for it too); every
    // caller gets its list, without the depth-0 root.
    EXPECT_EQ(requetesDe("GET", "/api/categories").size(), 3);
    EXPECT_EQ(ids(c), ids(a));
    // The web service gives no nested set: by parent, position and id below the first level.
    EXPECT_EQ(ids(a), (QList<qint64>{2, 5, 7, 6, 8}));
    EXPECT_EQ(ids(b), ids(a));

    // Category 5, read from shops 1 and 3, is stored once with both shops, its texts per shop
    // and one link row per shop.
    const Categorie maison = local(5);
    EXPECT_EQ(maison.shopIds, (QList<qint64>{1, 3}));
    QList<Ligne> liensMaison;
    for (const Ligne& l : liensLocaux()) {
        if (l.valeur("id_category").toLongLong() == 5)
            liensMaison.append(l);
    }
    ASSERT_EQ(liensMaison.size(), 2);
    EXPECT_EQ(liensMaison[0].valeur("id_shop").toLongLong(), 1);
    EXPECT_EQ(liensMaison[1].valeur("id_shop").toLongLong(), 3);
    EXPECT_EQ(attendre(env.worker->database()->requete(QStringLiteral(
                  "SELECT COUNT(*) AS n FROM ps_category_lang WHERE id_category = 5 AND id_shop = 3"))).first().valeur("n").toLongLong(),
              2);

    // The reports of the synchronisation, in order, framed by the service's own steps.
    ASSERT_GE(etapes.size(), 8);
    EXPECT_EQ(etapes[0], (QPair<int, QString>{100, traduire("sync_etapes.connexion")}));
    EXPECT_EQ(etapes[1], (QPair<int, QString>{0, traduire("commun.categories")}));
    const QList<QPair<int, QString>> sauvegarde{{100, traduire("commun.categories")},
                                                {100, traduire("sync_etapes.traductions")},
                                                {50, traduire("sync_etapes.sauvegarde")},
                                                {100, traduire("sync_etapes.sauvegarde")}};
    EXPECT_NE(std::search(etapes.cbegin(), etapes.cend(), sauvegarde.cbegin(), sauvegarde.cend()), etapes.cend());
    EXPECT_EQ(etapes.last(), (QPair<int, QString>{100, traduire("sync_etapes.termine")}));

    // Then served from memory, without a request.
    boutique.viderRequetes();
    EXPECT_EQ(ids(attendre(service->obtenirCategories())), ids(a));
    EXPECT_TRUE(boutique.requetes().isEmpty());
}

TEST_F(CategoriesLecturesTest, UneLectureEnEchecParvientATousLesAppelantsEtLaSuivanteRecharge)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& q) { return q.chemin == QLatin1String("/api/categories"); };
    refus.statut = 401;
    refus.delai = std::chrono::milliseconds(100);
    refus.fois = 3;
    boutique.programmer(refus);

    QCoro::Task<QList<Categorie>> premiere = service->obtenirCategories();
    QCoro::Task<QList<Categorie>> seconde = service->obtenirCategories();
    EXPECT_NE(echecDe(std::move(premiere)), nullptr);
    EXPECT_NE(echecDe(std::move(seconde)), nullptr);
    EXPECT_FALSE(env.configuration->categories.has_value());

    EXPECT_EQ(ids(attendre(service->obtenirCategories())), (QList<qint64>{2, 5, 7, 6, 8}));
}

TEST_F(CategoriesLecturesTest, SynchronisationDepuisLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    arbreMysql();
    QList<QPair<int, QString>> etapes;
    const RappelProgression progression = [&etapes](int p, const QString& texte) { etapes.append({p, texte}); };

    const QList<Categorie> lues = attendre(service->recupererCategoriesBDD(progression));
    EXPECT_EQ(lues.size(), 6);
    const Categorie maison = local(5);
    EXPECT_EQ(maison.idParent, 2);
    EXPECT_EQ(maison.niveauProfondeur, 2);
    EXPECT_EQ(maison.shopIds, (QList<qint64>{1, 3}));
    EXPECT_EQ(maison.lireNom(2), "Maison EN");
    EXPECT_EQ(liensLocaux().size(), 3 + 3 + 2 + 1 + 1 + 1);
    EXPECT_EQ(attendre(env.worker->database()->requete(QStringLiteral("SELECT COUNT(*) AS n FROM ps_category_lang")))
                  .first().valeur("n").toLongLong(),
              2 * (3 + 3 + 2 + 1 + 1 + 1));

    ASSERT_GE(etapes.size(), 6);
    EXPECT_EQ(etapes[0], (QPair<int, QString>{100, traduire("sync_etapes.connexion")}));
    EXPECT_EQ(etapes[1], (QPair<int, QString>{0, traduire("commun.categories")}));
    EXPECT_EQ(etapes.last(), (QPair<int, QString>{100, traduire("sync_etapes.termine")}));

    // The list through the method table: read from the local rows now.
    EXPECT_EQ(ids(attendre(service->obtenirCategories())), (QList<qint64>{2, 5, 6, 8, 7}));
}

TEST_F(CategoriesLecturesTest, ControlesEtOrdreDeLArbreLocal)
{
    connecter(MethodeOperation::api);
    // No root (neither flagged nor of parent 0), two orphans, and categories without nested set.
    QList<Categorie> categories;
    const auto ajouter = [&categories](qint64 id, qint64 parent, qint64 profondeur, qint64 position, qint64 nleft) {
        Categorie c = categorieArbre({.id = id, .parent = parent, .profondeur = profondeur, .nom = QString::number(id)});
        c.position = position;
        c.nleft = nleft;
        categories.append(c);
    };
    ajouter(3, 9, 0, 0, 0);   // depth 0: never listed
    ajouter(30, 3, 2, 1, 0);
    ajouter(31, 3, 2, 0, 0);
    ajouter(32, 3, 2, 0, 0);
    ajouter(20, 3, 2, 0, 0);  // under parent 3, like 30 to 32: parent, then position, then id
    ajouter(14, 99, 3, 0, 0);
    ajouter(27, 98, 3, 0, 0);
    ajouter(40, 3, 1, 0, 50); // depth 1 first, whatever its nested set
    attendre(workerLocal->synchroniserCategories(categories));
    env.debug->viderMessages();

    const QList<Categorie> liste = attendre(service->obtenirCategories());
    EXPECT_EQ(ids(liste), (QList<qint64>{40, 20, 31, 32, 30, 27, 14}));
    const QStringList avertissements = lignes(NiveauDebug::avertissement);
    EXPECT_TRUE(avertissements.contains(traduire("logs_debug.aucune_categorie_racine_trouvee")));
    EXPECT_TRUE(avertissements.contains(
        traduire("logs_debug.categories_orphelines", {{"count", 2}, {"ids", QStringLiteral("14, 27")}})))
        << avertissements.join('\n').toStdString();
}

TEST_F(CategoriesLecturesTest, FiltreDeBoutiqueEtSousCategories)
{
    connecter(MethodeOperation::api);
    arbreLocal();
    attendre(env.configuration->definirBoutiqueSelectionnee(Boutique{.idShop = 3, .nom = "B3", .idShopGroup = 1, .active = true}));
    // Shop 3 holds 2 and 5 only.
    EXPECT_EQ(ids(attendre(service->obtenirCategories())), (QList<qint64>{2, 5}));

    attendre(env.configuration->definirBoutiqueSelectionnee(std::nullopt));
    // A damaged pair naming each other as parent.
    const QList<Categorie> boucle{categorieArbre({.id = 20, .parent = 21, .profondeur = 3, .nom = "Vingt"}),
                                  categorieArbre({.id = 21, .parent = 20, .profondeur = 3, .nom = "Vingt et un"})};
    attendre(workerLocal->sauvegarderCategories(boucle));
    struct Cas {
        qint64 id;
        QList<qint64> attendus;
    };
    for (const Cas& c : {Cas{5, {5, 6, 8}}, Cas{2, {2, 5, 6, 8, 7}}, Cas{8, {8}}, Cas{404, {404}}, Cas{20, {20, 21}}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(attendre(service->lireIdsSousCategories(c.id)), c.attendus);
    }
}

TEST_F(CategoriesLecturesTest, ViderLeCacheLocalPendantUnChargement)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    ReponseProgrammee lente;
    lente.condition = [](const RequeteRecue& q) { return q.chemin == QLatin1String("/api/categories"); };
    lente.delai = std::chrono::milliseconds(150);
    lente.fois = 3;
    boutique.programmer(lente);

    QCoro::Task<QList<Categorie>> premiere = service->obtenirCategories();
    QCoro::Task<QList<Categorie>> attente = service->obtenirCategories();
    patienter(std::chrono::milliseconds(50));
    attendre(service->viderCacheSQLite());
    // Arrives after the emptying, while the first load runs: a load of its own.
    QCoro::Task<QList<Categorie>> apres = service->obtenirCategories();
    EXPECT_EQ(attendre(std::move(premiere)).size(), 5);
    EXPECT_EQ(attendre(std::move(attente)).size(), 5);
    EXPECT_EQ(attendre(std::move(apres)).size(), 5);
    EXPECT_EQ(requetesDe("GET", "/api/categories").size(), 6);
}

} // namespace
} // namespace tests
