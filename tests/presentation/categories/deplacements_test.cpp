// Moving categories on the categories page by drag and drop, with the drag events a file
// manager or the view itself delivers: the drops refused while dragging, the confirmation's
// options, the journalled road at the shop double (the moved category and each displaced
// sibling, replayed as PUTs), the database road in MariaDB, and the refusal of a root.
#include "fixture_page_categories.h"

#include "presentation/screens/categories/dialog_deplacement_categorie.h"
#include "support/double_boutique.h"

#include <QDialog>
#include <QMimeData>
#include <QPushButton>

namespace tests {
namespace {

class DeplacementsCategoriesTest : public PageCategoriesTest {
protected:
    // The frame's tree and two more siblings under Accueil (2): Jardin (9) at 2, Bureau (10) at
    // 3, and a second category of depth 1, Promotions (11).
    QList<CategorieArbre> arbreEtendu() const
    {
        QList<CategorieArbre> arbre = arbreCategories();
        arbre.append({.id = 9, .parent = 2, .profondeur = 2, .nom = "Jardin", .position = 2});
        arbre.append({.id = 10, .parent = 2, .profondeur = 2, .nom = "Bureau", .position = 3});
        arbre.append({.id = 11, .parent = 1, .profondeur = 1, .nom = "Promotions", .position = 1});
        return arbre;
    }

    // The drag of category `glissee` brought over the row of `cible`: whether the row took it.
    bool survoler(qint64 glissee, qint64 cible)
    {
        donnees = std::make_unique<QMimeData>();
        donnees->setData(VueArbreCategories::typeMime, QByteArray::number(glissee));
        vue()->scrollTo(noeud(cible));
        const QPoint point = vue()->visualRect(noeud(cible)).center();
        QDragEnterEvent entree(point, Qt::MoveAction, donnees.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vue()->viewport(), &entree);
        QDragMoveEvent mouvement(point, Qt::MoveAction, donnees.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vue()->viewport(), &mouvement);
        return mouvement.isAccepted();
    }

    void deposer(qint64 cible)
    {
        const QPoint point = vue()->visualRect(noeud(cible)).center();
        QDropEvent depot(QPointF(point), Qt::MoveAction, donnees.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vue()->viewport(), &depot);
    }

    QDialog* confirmation() const { return page->findChild<QDialog*>(QStringLiteral("dialogDeplacementCategorie")); }

    // Drops `glissee` on `cible` and chooses the option by keyboard in the confirmation.
    void deplacer(qint64 glissee, qint64 cible, const char* option)
    {
        ASSERT_TRUE(survoler(glissee, cible));
        deposer(cible);
        ASSERT_TRUE(QTest::qWaitFor([&] { return confirmation() && confirmation()->isVisible(); }, 3000));
        auto* bouton = confirmation()->findChild<QPushButton*>(QLatin1String(option));
        ASSERT_NE(bouton, nullptr);
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
    }

    std::unique_ptr<QMimeData> donnees;
};

TEST_F(DeplacementsCategoriesTest, SurElleMemeSonParentOuUnDescendantNiCouleurNiDialogue)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    ouvrir();
    vue()->expandAll();
    struct Cas {
        const char* nom;
        qint64 glissee;
        qint64 cible;
    };
    for (const Cas& c : {Cas{"elle_meme", 5, 5}, Cas{"son_parent", 6, 5}, Cas{"un_descendant", 5, 8},
                         Cas{"un_enfant", 5, 6}}) {
        SCOPED_TRACE(c.nom);
        EXPECT_FALSE(survoler(c.glissee, c.cible));
        EXPECT_EQ(vue()->idCible(), std::nullopt);
        deposer(c.cible);
        patienter(std::chrono::milliseconds(100));
        EXPECT_EQ(confirmation(), nullptr);
    }
    // Another branch takes it and shows its drop colour; leaving the row takes the colour away.
    EXPECT_TRUE(survoler(8, 7));
    EXPECT_EQ(vue()->idCible(), 7);
    QDragLeaveEvent sortie;
    QApplication::sendEvent(vue()->viewport(), &sortie);
    EXPECT_EQ(vue()->idCible(), std::nullopt);
    // Cancelled: nothing moves.
    ASSERT_TRUE(survoler(8, 7));
    deposer(7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmation() && confirmation()->isVisible(); }, 3000));
    QTest::keyClick(confirmation(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !confirmation() || !confirmation()->isVisible(); }, 3000));
    patienter(std::chrono::milliseconds(200));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_TRUE(page->isVisible());
}

TEST_F(DeplacementsCategoriesTest, ApresUnFrereEnDeuxParLeServiceWebDecaleLesSuivantsEtRejoueLesPut)
{
    connecter(MethodeOperation::api);
    for (const CategorieArbre& a : arbreEtendu())
        categorieDouble(a);
    ouvrir();
    boutique.viderRequetes();
    deplacer(5, 9, DialogDeplacementCategorie::nomOptionApres);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 10000));
    EXPECT_EQ(espion->textes.first(), traduire(QStringLiteral("categories.messages.categorie_deplacee_succes")));

    // Asked for position 3: Bureau, at 3, goes to 4; Jardin keeps 2; Cuisine (1) stays.
    QStringList changes;
    for (const JournalModification& e : attendreQueue())
        changes.append(QStringLiteral("%1:%2").arg(e.idEntite).arg(e.champModifie));
    changes.sort();
    EXPECT_EQ(changes, (QStringList{"10:position", "5:position"}));
    EXPECT_EQ(local(5).position, 3);
    EXPECT_EQ(local(10).position, 4);
    EXPECT_EQ(local(9).position, 2);
    QStringList put;
    for (const RequeteRecue& r : requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/categories")))
        put.append(r.chemin.section(QLatin1Char('/'), -1));
    put.sort();
    put.removeDuplicates();
    EXPECT_EQ(put, (QStringList{"10", "5"}));
    // Reloaded: the tree shows the new order under Accueil.
    ASSERT_TRUE(QTest::qWaitFor([&] { return noeud(5).isValid() && noeud(5).row() == 2; }, 10000));
}

TEST_F(DeplacementsCategoriesTest, AvantUnFrereLesFreresSontEnregistresDuPlusHautAuPlusBas)
{
    connecter(MethodeOperation::api);
    for (const CategorieArbre& a : arbreEtendu())
        categorieDouble(a);
    ouvrir();
    deplacer(10, 7, DialogDeplacementCategorie::nomOptionAvant);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 10000));
    // Bureau takes Cuisine's position 1; Jardin (2) then Cuisine (1) move one further, in that order.
    QList<JournalModification> entrees = journal();
    std::sort(entrees.begin(), entrees.end(),
              [](const JournalModification& a, const JournalModification& b) { return a.id.value_or(0) < b.id.value_or(0); });
    QList<qint64> ordre;
    for (const JournalModification& e : std::as_const(entrees)) {
        if (e.idEntite != 10)
            ordre.append(e.idEntite);
    }
    EXPECT_EQ(ordre, (QList<qint64>{9, 7}));
    EXPECT_EQ(local(10).position, 1);
    EXPECT_EQ(local(7).position, 2);
    EXPECT_EQ(local(9).position, 3);
}

TEST_F(DeplacementsCategoriesTest, UneCategorieRacineEstRefuseeAvecSonTexte)
{
    connecter(MethodeOperation::api);
    for (const CategorieArbre& a : arbreEtendu())
        categorieDouble(a);
    ouvrir();
    // Accueil is the shop's root category: the page refuses it inside another category.
    deplacer(2, 11, DialogDeplacementCategorie::nomOptionDans);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 5000));
    EXPECT_EQ(espion->textes.first(), traduire(QStringLiteral("categories.messages.impossible_deplacer_racine")));
    // After a category of the same parent the page lets it through, the service refuses it.
    deplacer(2, 11, DialogDeplacementCategorie::nomOptionApres);
    ASSERT_TRUE(QTest::qWaitFor([&] { return espion->textes.size() == 2; }, 5000));
    EXPECT_TRUE(espion->textes.last().contains(traduire(QStringLiteral("categories.messages.impossible_deplacer_racine"))))
        << espion->textes.last().toStdString();
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(DeplacementsCategoriesTest, DansUneCategorieParLaBaseDeDonneesLEnsembleImbriqueEtLaProfondeurSuivent)
{
    connecter(MethodeOperation::baseDonnees);
    arbreMysql();
    ouvrir();
    vue()->expandAll();
    // Cuisine (7) into Maison (5), whose children are at 0 only: position 1.
    deplacer(7, 5, DialogDeplacementCategorie::nomOptionDans);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 10000));
    EXPECT_EQ(espion->textes.first(), traduire(QStringLiteral("categories.messages.categorie_deplacee_succes")));
    const auto ligne = [&](qint64 id) {
        return base().lire(QStringLiteral("SELECT id_parent, position, nleft, nright, level_depth FROM ps_category "
                                          "WHERE id_category = ?"),
                           {id}).value(0);
    };
    const Ligne sept = ligne(7);
    const Ligne cinq = ligne(5);
    EXPECT_EQ(sept.valeur("id_parent").toLongLong(), 5);
    EXPECT_EQ(sept.valeur("level_depth").toLongLong(), 3);
    EXPECT_EQ(sept.valeur("position").toLongLong(), 1);
    EXPECT_GT(sept.valeur("nleft").toLongLong(), cinq.valeur("nleft").toLongLong());
    EXPECT_LT(sept.valeur("nright").toLongLong(), cinq.valeur("nright").toLongLong());
    EXPECT_TRUE(journal().isEmpty());
    // The tree built again shows it under Maison.
    ASSERT_TRUE(QTest::qWaitFor([&] { return noeud(7).isValid() && noeud(7).parent() == noeud(5); }, 10000));
}

} // namespace
} // namespace tests
