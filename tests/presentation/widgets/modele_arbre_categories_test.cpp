// The category trees built from category lists, damaged ones included: the order by position,
// a category that is its own parent, parent links in a cycle, the path from the top of the tree
// down to a category; the category page's stricter tree and its rows updated in place; the
// list a tree reads kept alive by the tree.
#include "presentation/widgets/navigation/modele_arbre_categories.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

Categorie categorie(qint64 id, qint64 parent, qint64 profondeur, qint64 position = 0)
{
    Categorie c;
    c.idCategorie = id;
    c.idParent = parent;
    c.niveauProfondeur = profondeur;
    c.position = position;
    c.active = true;
    c.traductions.inserer(1, CategorieLang{.idCategorie = id, .idLangue = 1, .nom = QStringLiteral("C%1").arg(id)});
    return c;
}

// The tree written as "id(children…)", the virtual root first.
QString dessin(const NoeudCategorie& n)
{
    QString texte = n.cle();
    if (!n.enfants.empty()) {
        QStringList enfants;
        for (const auto& e : n.enfants)
            enfants.append(dessin(*e));
        texte += QLatin1Char('(') + enfants.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return texte;
}

TEST(ModeleArbreCategories, ConstructionDepuisDesListesSainesOuEndommagees)
{
    struct Cas {
        const char* nom;
        QList<Categorie> categories;
        QString attendu;
    };
    const QList<Cas> cas{
        {"vide", {}, QString()},
        {"sans_premier_niveau", {categorie(5, 2, 2)}, QStringLiteral("racine_virtuelle")},
        {"ordre_par_position",
         {categorie(2, 1, 1, 1), categorie(3, 1, 1, 0), categorie(7, 2, 2, 2), categorie(5, 2, 2, 0)},
         QStringLiteral("racine_virtuelle(3 2(5 7))")},
        {"parent_de_lui_meme", {categorie(2, 1, 1), categorie(4, 4, 2)}, QStringLiteral("racine_virtuelle(2)")},
        {"premier_niveau_parent_de_lui_meme", {categorie(2, 2, 1), categorie(5, 2, 2)}, QStringLiteral("racine_virtuelle(2(5))")},
        // 5 and 6 are each other's parent under 2: each shows once, the cycle is cut.
        {"cycle_sous_le_premier_niveau", {categorie(2, 6, 1), categorie(5, 2, 2), categorie(6, 5, 3)},
         QStringLiteral("racine_virtuelle(2(5(6)))")},
        {"deux_categories_parentes_l_une_de_l_autre", {categorie(3, 4, 1), categorie(4, 3, 1)},
         QStringLiteral("racine_virtuelle(3(4) 4(3))")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::unique_ptr<ArbreCategories> arbre = construireArbreCompact(c.categories, 1);
        EXPECT_EQ(arbre ? dessin(arbre->racine()) : QString(), c.attendu);
    }
}

TEST(ModeleArbreCategories, CheminVersUneCategorie)
{
    const QList<Categorie> arbre{categorie(1, 0, 0), categorie(2, 1, 1), categorie(5, 2, 2), categorie(6, 5, 3)};
    EXPECT_EQ(cheminVersCategorie(arbre, 6), (QList<qint64>{1, 2, 5, 6}));
    // Unknown: the id alone (no node to open then).
    EXPECT_EQ(cheminVersCategorie(arbre, 9), QList<qint64>{9});
    // Parent links in a cycle: each id once, and the walk ends.
    const QList<Categorie> cycle{categorie(3, 4, 2), categorie(4, 3, 2)};
    EXPECT_EQ(cheminVersCategorie(cycle, 3), (QList<qint64>{4, 3}));

    const ModeleArbreCategories modele(construireArbreCompact(arbre, 1));
    EXPECT_EQ(modele.rowCount(), 1);
    const QModelIndex six = modele.indexDeCategorie(6);
    ASSERT_TRUE(six.isValid());
    EXPECT_EQ(six.data().toString(), QStringLiteral("C6"));
    EXPECT_EQ(modele.parent(six), modele.indexDeCategorie(5));
    EXPECT_TRUE(modele.indexDeCategorie(2).data(ModeleArbreCategories::RolePremierNiveau).toBool());
    EXPECT_FALSE(modele.indexDeCategorie(1).isValid());
}

TEST(ModeleArbreCategories, ArbreDeLaPageDesCategories)
{
    struct Cas {
        const char* nom;
        QList<Categorie> categories;
        QString attendu;
    };
    const QList<Cas> cas{
        {"vide", {}, QString()},
        {"racine_seule", {categorie(1, 0, 0)}, QString()},
        {"ordre_par_position",
         {categorie(1, 0, 0), categorie(2, 1, 1, 1), categorie(3, 1, 1, 0), categorie(7, 2, 2, 2), categorie(5, 2, 2, 0)},
         QStringLiteral("racine_virtuelle(3 2(5 7))")},
        // Under the first level only depth 2; deeper by parent whatever the depth says.
        {"profondeur_trois_sous_le_premier_niveau", {categorie(2, 1, 1), categorie(6, 2, 3), categorie(5, 2, 2), categorie(9, 5, 7)},
         QStringLiteral("racine_virtuelle(2(5(9)))")},
        {"orpheline_de_profondeur_trois", {categorie(2, 1, 1), categorie(8, 40, 3)}, QStringLiteral("racine_virtuelle(2)")},
        {"parent_de_lui_meme", {categorie(2, 1, 1), categorie(5, 2, 2), categorie(6, 6, 3)}, QStringLiteral("racine_virtuelle(2(5))")},
        // 5 and 6 each other's parent below 2: each shown once.
        {"cycle_sous_le_premier_niveau", {categorie(2, 1, 1), categorie(5, 6, 2), categorie(6, 5, 3), categorie(4, 2, 2)},
         QStringLiteral("racine_virtuelle(2(4))")},
        {"cycle_plus_bas", {categorie(2, 1, 1), categorie(5, 2, 2), categorie(6, 7, 3), categorie(7, 6, 4), categorie(8, 5, 3),
                            categorie(6, 8, 4)},
         QStringLiteral("racine_virtuelle(2(5(8(6(7)))))")},
        {"premier_niveau_parent_d_un_autre", {categorie(3, 4, 1), categorie(4, 3, 1)}, QStringLiteral("racine_virtuelle(3 4)")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::unique_ptr<ArbreCategories> arbre = construireArbreCategories(c.categories, 1);
        EXPECT_EQ(arbre ? dessin(arbre->racine()) : QString(), c.attendu);
    }
}

TEST(ModeleArbreCategories, LesTextesDUnNoeudDansLaLangueDAffichage)
{
    Categorie c = categorie(5, 2, 2);
    c.traductions.inserer(2, CategorieLang{.idCategorie = 5, .idLangue = 2, .nom = QStringLiteral("House"),
                                           .description = QStringLiteral("<p>Home</p>"), .urlReecrite = QStringLiteral("house"),
                                           .metaTitre = QStringLiteral("T"), .metaDescription = QStringLiteral("D"),
                                           .metaMotsCles = QStringLiteral("K")});
    const QList<Categorie> liste{categorie(2, 1, 1), c};
    const ModeleArbreCategories anglais(construireArbreCategories(liste, 2));
    const QModelIndex cinq = anglais.indexDeCategorie(5);
    EXPECT_EQ(cinq.data().toString(), QStringLiteral("House"));
    EXPECT_EQ(cinq.data(ModeleArbreCategories::RoleDescription).toString(), QStringLiteral("<p>Home</p>"));
    EXPECT_EQ(cinq.data(ModeleArbreCategories::RoleMetaMotsCles).toString(), QStringLiteral("K"));
    // No text in language 3: the first name, the made-up URL, empty badges.
    const ModeleArbreCategories autre(construireArbreCategories(liste, 3));
    const QModelIndex sans = autre.indexDeCategorie(5);
    EXPECT_EQ(sans.data().toString(), QStringLiteral("C5"));
    EXPECT_EQ(sans.data(ModeleArbreCategories::RoleUrlReecrite).toString(), QStringLiteral("categorie-5"));
    EXPECT_TRUE(sans.data(ModeleArbreCategories::RoleMetaTitre).toString().isEmpty());
}

TEST(ModeleArbreCategories, DesDonneesDeMemeFormeSontPrisesEnPlaceEtUneAutreFormeEstRefusee)
{
    const QList<Categorie> avant{categorie(2, 1, 1), categorie(5, 2, 2), categorie(6, 5, 3)};
    ModeleArbreCategories modele(construireArbreCategories(avant, 1));
    QSignalSpy changements(&modele, &QAbstractItemModel::dataChanged);
    QSignalSpy reinitialisations(&modele, &QAbstractItemModel::modelReset);

    QList<Categorie> renomme = avant;
    renomme[2].traductions.inserer(1, CategorieLang{.idCategorie = 6, .idLangue = 1, .nom = QStringLiteral("Salon")});
    EXPECT_TRUE(modele.actualiserDonnees(*construireArbreCategories(renomme, 1)));
    EXPECT_EQ(modele.indexDeCategorie(6).data().toString(), QStringLiteral("Salon"));
    EXPECT_FALSE(changements.isEmpty());
    EXPECT_TRUE(reinitialisations.isEmpty());

    QList<Categorie> deplace = avant;
    deplace[2].idParent = 2;
    deplace[2].niveauProfondeur = 2;
    EXPECT_FALSE(modele.actualiserDonnees(*construireArbreCategories(deplace, 1)));
    EXPECT_EQ(modele.indexDeCategorie(6).parent(), modele.indexDeCategorie(5));
    EXPECT_EQ(modele.indexDeCategorie(6).data().toString(), QStringLiteral("Salon"));
}

// The tree reads the list it was built from: the caller's own copy may change or go, and so
// may the list of a tree whose payloads the model took.
TEST(ModeleArbreCategories, LeModeleLitSaPropreListe)
{
    QList<Categorie> liste{categorie(2, 1, 1), categorie(5, 2, 2)};
    ModeleArbreCategories modele(construireArbreCategories(liste, 1));
    liste[1].traductions.inserer(1, CategorieLang{.idCategorie = 5, .idLangue = 1, .nom = QStringLiteral("Cuisine")});
    liste.clear();
    EXPECT_EQ(modele.indexDeCategorie(5).data().toString(), QStringLiteral("C5"));

    {
        QList<Categorie> renomme{categorie(2, 1, 1), categorie(5, 2, 2)};
        renomme[1].traductions.inserer(1, CategorieLang{.idCategorie = 5, .idLangue = 1, .nom = QStringLiteral("Salon")});
        EXPECT_TRUE(modele.actualiserDonnees(*construireArbreCategories(renomme, 1)));
    }
    EXPECT_EQ(modele.indexDeCategorie(5).data().toString(), QStringLiteral("Salon"));
    EXPECT_EQ(modele.indexDeCategorie(2).data().toString(), QStringLiteral("C2"));
}

} // namespace
