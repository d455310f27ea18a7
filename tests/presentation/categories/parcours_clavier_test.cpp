// The category page used by the keyboard alone against the shop double: the tree reached by
// Tab, a category edited through its editor, edited again, and another category deleted with
// its subtree. The journal, the shop and the tree hold what was typed and nothing else, and
// the keyboard keeps its place in the tree after each dialog.
#include "fixture_page_categories.h"

#include "presentation/screens/categories/dialog_ajout_categorie.h"
#include "presentation/screens/categories/dialog_suppression_categorie.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

namespace tests {
namespace {

// Cuisine's texts as a shop stores them: descriptions ending with a line break, meta titles.
const QString descriptionCuisine = QStringLiteral("<p>Tout pour cuisiner</p>\r\n");
const QString descriptionCuisineEn = QStringLiteral("<p>All for cooking</p>\r\n");
const QString metaDescriptionCuisine = QStringLiteral("Ustensiles\r\net vaisselle");

class ParcoursClavierCategoriesTest : public PageCategoriesTest {
protected:
    void SetUp() override
    {
        PageCategoriesTest::SetUp();
        connecter(MethodeOperation::api);
        for (const CategorieArbre& a : arbreCategories()) {
            Ligne ligne{{"id", a.id}, {"id_parent", a.parent}, {"level_depth", a.profondeur}, {"active", "1"},
                        {"position", a.position}, {"is_root_category", a.racine ? "1" : "0"}, {"id_shop_default", 1},
                        {"name", languesDouble({{1, a.nom}, {2, a.nom + " EN"}})},
                        {"link_rewrite", languesDouble({{1, a.nom.toLower()}, {2, a.nom.toLower() + "-en"}})},
                        {"meta_title", languesDouble({{1, a.nom + " | Boutique"}, {2, a.nom + " | Shop"}})}};
            if (a.id == 7) {
                ligne.inserer(QStringLiteral("description"), languesDouble({{1, descriptionCuisine}, {2, descriptionCuisineEn}}));
                ligne.inserer(QStringLiteral("meta_description"),
                              languesDouble({{1, metaDescriptionCuisine}, {2, metaDescriptionCuisine}}));
            }
            boutique.ajouterElement(QStringLiteral("categories"), ligne, a.boutiques);
        }
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    qint64 idCourant() const
    {
        const QModelIndex courant = vue()->currentIndex();
        return courant.isValid() ? courant.data(ModeleArbreCategories::RoleIdCategorie).toLongLong() : 0;
    }

    // The page's window active again, as the window manager makes it once a dialog is gone.
    void revenirALaFenetre()
    {
        QApplication::setActiveWindow(fenetre);
        ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre));
    }

    // Tab from the page's first control until the tree has the keyboard.
    void atteindreArbre()
    {
        revenirALaFenetre();
        auto* premier = page->findChild<QToolButton*>(QStringLiteral("boutonAjouterCategorie"));
        ASSERT_NE(premier, nullptr);
        premier->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 20 && focus() && focus() != vue(); ++i)
            QTest::keyClick(focus(), Qt::Key_Tab);
        ASSERT_EQ(focus(), vue());
    }

    // Home, then Down until the tree's current row is the category.
    void allerA(qint64 id)
    {
        ASSERT_EQ(focus(), vue());
        QTest::keyClick(vue(), Qt::Key_Home);
        for (int i = 0; i < 12 && idCourant() != id; ++i)
            QTest::keyClick(vue(), Qt::Key_Down);
        ASSERT_EQ(idCourant(), id);
    }

    DialogAjoutCategorie* editeur() const
    {
        for (DialogAjoutCategorie* d : page->findChildren<DialogAjoutCategorie*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Enter on the current row opens its editor, its languages read and the name focused.
    DialogAjoutCategorie* ouvrirEditeurAuClavier()
    {
        QTest::keyClick(vue(), Qt::Key_Return);
        DialogAjoutCategorie* d = nullptr;
        const bool ouvert = QTest::qWaitFor(
            [&] {
                d = editeur();
                return d && d->idLangueActive().has_value() && focus()
                       && focus()->objectName() == QLatin1String("nomCategorie");
            },
            8000);
        if (ouvert)
            return d;
        ADD_FAILURE() << "editor not opened, or its name field without the keyboard";
        return nullptr;
    }
    // Tab from the field with the keyboard until the one of that name has it.
    static void tabulerJusqua(const QString& nom)
    {
        for (int i = 0; i < 40 && focus() && focus()->objectName() != nom; ++i)
            QTest::keyClick(focus(), Qt::Key_Tab);
        ASSERT_NE(focus(), nullptr);
        ASSERT_EQ(focus()->objectName(), nom);
    }
    static void remplacerTexte(const QString& texte)
    {
        QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus(), texte);
    }
    // The editor gone, the page's window back: the tree has the keyboard on the same row.
    void apresFermeture(DialogAjoutCategorie* d, qint64 id)
    {
        const QPointer<DialogAjoutCategorie> garde(d);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !garde || !garde->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 3000));
        ASSERT_NO_FATAL_FAILURE(revenirALaFenetre());
        EXPECT_EQ(focus(), vue());
        EXPECT_EQ(idCourant(), id);
    }

    // Every journal entry as "field [language]: old -> new", oldest first.
    QStringList changements()
    {
        QList<JournalModification> tout = attendreQueue();
        std::sort(tout.begin(), tout.end(), [](const JournalModification& a, const JournalModification& b) { return a.id < b.id; });
        QStringList lignes;
        for (const JournalModification& e : tout) {
            EXPECT_EQ(e.statut, StatutSynchronisation::synchronise) << e.champModifie.toStdString();
            lignes.append(QStringLiteral("%1 %2 [%3]: %4 -> %5")
                              .arg(e.idEntite)
                              .arg(e.champModifie)
                              .arg(e.idLangue.value_or(0))
                              .arg(e.ancienneValeur.value_or(QStringLiteral("-")), e.nouvelleValeur.value_or(QStringLiteral("-"))));
        }
        return lignes;
    }
    QString texteDouble(qint64 id, const char* champ, qint64 langue) const
    {
        const ElementDoubleBoutique* e = boutique.element(QStringLiteral("categories"), id);
        return e ? e->textes.value(QLatin1String(champ)).value(langue) : QStringLiteral("<absente>");
    }
    int putsDe(qint64 id) const { return static_cast<int>(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/categories/%1").arg(id)).size()); }
};

TEST_F(ParcoursClavierCategoriesTest, UneEditionUneSecondeEtUneSuppressionAuClavierNeTouchentQueCeQuiEstTape)
{
    ASSERT_NO_FATAL_FAILURE(ouvrir());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert(2); }, 3000));
    ASSERT_NO_FATAL_FAILURE(atteindreArbre());
    ASSERT_NO_FATAL_FAILURE(allerA(7));

    // First edit: the name in the language shown; the rewritten URL follows it, as the editor shows.
    DialogAjoutCategorie* d = ouvrirEditeurAuClavier();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(focus())->text(), QStringLiteral("Cuisine"));
    remplacerTexte(QStringLiteral("Cuisine et repas"));
    QTest::keyClick(focus(), Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(apresFermeture(d, 7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nomDouble(7) == QStringLiteral("Cuisine et repas"); }, 10000));
    EXPECT_EQ(changements(), (QStringList{QStringLiteral("7 urlReecrite [0]: Cuisine -> URL réécrite modifiée"),
                                          QStringLiteral("7 nom [1]: Cuisine -> Cuisine et repas")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nom(7) == QStringLiteral("Cuisine et repas"); }, 5000));

    // Second edit, opened again from the same row: it shows what was saved; Tab to the meta
    // title, typed, Tab to the save button, Space.
    d = ouvrirEditeurAuClavier();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(focus())->text(), QStringLiteral("Cuisine et repas"));
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("urlReecriteCategorie"))->text(), QStringLiteral("cuisine-et-repas"));
    ASSERT_NO_FATAL_FAILURE(tabulerJusqua(QStringLiteral("metaTitreCategorie")));
    EXPECT_EQ(qobject_cast<QLineEdit*>(focus())->text(), QStringLiteral("Cuisine | Boutique"));
    remplacerTexte(QStringLiteral("Cuisine et repas | Boutique"));
    ASSERT_NO_FATAL_FAILURE(tabulerJusqua(QStringLiteral("validerDialog")));
    QTest::keyClick(focus(), Qt::Key_Space);
    ASSERT_NO_FATAL_FAILURE(apresFermeture(d, 7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return texteDouble(7, "meta_title", 1) == QStringLiteral("Cuisine et repas | Boutique"); },
                                10000));
    EXPECT_EQ(changements(), (QStringList{QStringLiteral("7 urlReecrite [0]: Cuisine -> URL réécrite modifiée"),
                                          QStringLiteral("7 nom [1]: Cuisine -> Cuisine et repas"),
                                          QStringLiteral("7 metaTitre [0]: Cuisine et repas -> Meta titre modifié")}));

    // The shop holds the two changes typed; every text nobody touched is as it was, byte for byte.
    struct Texte {
        const char* champ;
        qint64 langue;
        QString attendu;
    };
    for (const Texte& t : {Texte{"name", 1, QStringLiteral("Cuisine et repas")}, Texte{"name", 2, QStringLiteral("Cuisine EN")},
                           Texte{"link_rewrite", 1, QStringLiteral("cuisine-et-repas")},
                           Texte{"link_rewrite", 2, QStringLiteral("cuisine-en")},
                           Texte{"meta_title", 1, QStringLiteral("Cuisine et repas | Boutique")},
                           Texte{"meta_title", 2, QStringLiteral("Cuisine | Shop")}, Texte{"description", 1, descriptionCuisine},
                           Texte{"description", 2, descriptionCuisineEn}, Texte{"meta_description", 1, metaDescriptionCuisine},
                           Texte{"meta_description", 2, metaDescriptionCuisine}}) {
        SCOPED_TRACE(std::string(t.champ) + " " + std::to_string(t.langue));
        EXPECT_EQ(texteDouble(7, t.champ, t.langue), t.attendu);
    }
    EXPECT_EQ(local(7).lireDescription(1), descriptionCuisine);
    // Nothing was written to the other categories.
    for (const qint64 id : {2, 5, 6, 8})
        EXPECT_EQ(putsDe(id), 0) << id;

    // Maison (5) deleted from its menu, the confirmation answered by Tab and Space: its
    // subtree goes from the shop, the tree and the local store; Cuisine keeps its texts.
    ASSERT_NO_FATAL_FAILURE(allerA(5));
    QTest::keyClick(vue(), Qt::Key_Menu);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (menu = page->findChild<QMenu*>(QStringLiteral("menuNoeudCategorie"))) && menu->isVisible(); }, 3000));
    for (int i = 0; i < menu->actions().size() && (!menu->activeAction() || menu->activeAction()->data() != QStringLiteral("supprimer")); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_NE(menu->activeAction(), nullptr);
    ASSERT_EQ(menu->activeAction()->data().toString(), QStringLiteral("supprimer"));
    QTest::keyClick(menu, Qt::Key_Return);
    QWidget* confirmation = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (confirmation = page->findChild<QDialog*>(QStringLiteral("dialogSuppressionCategorie"))) && confirmation->isVisible();
        },
        3000));
    QApplication::setActiveWindow(confirmation);
    ASSERT_TRUE(QTest::qWaitForWindowActive(confirmation));
    ASSERT_NO_FATAL_FAILURE(tabulerJusqua(QLatin1String(DialogSuppressionCategorie::nomBoutonSupprimer)));
    QTest::keyClick(focus(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boutique.element(QStringLiteral("categories"), 5) == nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noeud(5).isValid(); }, 10000));
    for (const qint64 id : {5, 6, 8}) {
        EXPECT_FALSE(noeud(id).isValid()) << id;
        EXPECT_FALSE(attendre(service->lireCategorieParId(id)).has_value()) << id;
    }
    ASSERT_NO_FATAL_FAILURE(revenirALaFenetre());
    // The keyboard stays in the tree, on a row that is still there.
    EXPECT_EQ(focus(), vue());
    EXPECT_NE(idCourant(), 0);
    EXPECT_EQ(nom(7), QStringLiteral("Cuisine et repas"));
    EXPECT_EQ(changements().size(), 3);
    EXPECT_EQ(texteDouble(7, "description", 1), descriptionCuisine);
}

} // namespace
} // namespace tests
