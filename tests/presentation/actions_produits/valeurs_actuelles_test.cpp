// The product editor on the real page opens on, and diffs against, the values the shop holds
// now: after a refresh and a grid edit, after its own save and a grid edit; a field the user
// did not touch (a short description stored with CR LF) is never sent; and the page used by the
// keyboard alone journals only what was typed.
#include "fixture_actions_produits.h"

#include "presentation/screens/produits/dialog_ajout_produit.h"
#include "presentation/widgets/saisie_decimale.h"
#include "presentation/widgets/selecteurs/selecteur_taxe.h"

#include <QLineEdit>
#include <algorithm>

namespace tests {
namespace {

const QString descriptionCourteCrLf = QStringLiteral("Ligne 1\r\nLigne 2");
const QString descriptionFinLigne = QStringLiteral("<p>Texte</p>\r\n");

class ValeursActuellesTest : public ActionsProduitsTest {
protected:
    void SetUp() override
    {
        ActionsProduitsTest::SetUp();
        // "Fauteuil" (1) with its descriptions as the shop's back office stores them.
        boutique.ajouterElement(
            QStringLiteral("products"),
            Ligne{{"id", 1}, {"id_category_default", 5}, {"price", "10.000000"}, {"active", "1"}, {"state", 1},
                  {"id_shop_default", 1}, {"visibility", "both"}, {"condition", "new"}, {"minimal_quantity", 1},
                  {"reference", "REF-1"}, {"name", languesDouble({{1, "Fauteuil"}, {2, "Fauteuil (en)"}})},
                  {"link_rewrite", languesDouble({{1, "p-1"}})},
                  {"description_short", languesDouble({{1, descriptionCourteCrLf}, {2, descriptionCourteCrLf}})},
                  {"description", languesDouble({{1, descriptionFinLigne}, {2, descriptionFinLigne}})},
                  {"associations", QVariant::fromValue(Ligne{
                                       {"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 5}})}}})}});
        produitBoutique(4, QStringLiteral("Lampe de bureau"), 5);
        cacherLangues();
    }

    // "Maison" (5) chosen: the products 1 and 4.
    void ouvrirMaison()
    {
        ouvrir();
        cliquer(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 2; }, 10000));
    }

    // The editor once its language and tax are there.
    DialogAjoutProduit* editeurPret()
    {
        auto* editeur = dialogue<DialogAjoutProduit>();
        if (editeur)
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return editeur->idLangueActive().has_value() && !editeur->selecteurTaxe()->enChargement(); }, 10000));
        return editeur;
    }
    DialogAjoutProduit* ouvrirEditeur(qint64 idProduit)
    {
        cliquerLigne(idProduit);
        QMenu* menu = clicDroit(idProduit);
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        choisirDansMenu(menu, "modifier_produit");
        return editeurPret();
    }

    // Every journal entry of the field, oldest first.
    QList<JournalModification> entrees(const QString& champ)
    {
        QList<JournalModification> resultat;
        for (const JournalModification& e : PageProduitsTest::journal())
            if (e.champModifie == champ)
                resultat.append(e);
        std::sort(resultat.begin(), resultat.end(),
                  [](const JournalModification& a, const JournalModification& b) { return a.id < b.id; });
        return resultat;
    }
    // The entry of the field carrying that new value, once sent.
    std::optional<JournalModification> entreeEnvoyee(const QString& champ, double nouvelle)
    {
        std::optional<JournalModification> trouvee;
        const bool envoyee = QTest::qWaitFor(
            [&] {
                for (const JournalModification& e : entrees(champ))
                    if (e.nouvelleValeur.value_or("").toDouble() == nouvelle && e.statut == StatutSynchronisation::synchronise)
                        trouvee = e;
                return trouvee.has_value();
            },
            10000);
        return envoyee ? trouvee : std::nullopt;
    }
    double prixBoutique(qint64 id) const { return boutique.element("products", id)->champs.valeur("price").toDouble(); }

    // The row's cell made current and the keyboard's menu key; the entry reached by Down and
    // taken by Return.
    void menuClavier(qint64 idProduit, const QString& valeur)
    {
        const int c = grille()->modele()->indiceColonne("name");
        QTableView* v = grille()->vuePourColonne(c);
        const int r = ligne(idProduit);
        grille()->definirCelluleCourante(r, c);
        v->setFocus();
        // The row selected by moving onto it with the arrows.
        QTest::keyClick(v, r == 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(v, r == 0 ? Qt::Key_Up : Qt::Key_Down);
        QTest::keyClick(v, Qt::Key_Menu);
        QMenu* menu = menuGrilleAffiche();
        ASSERT_NE(menu, nullptr);
        QAction* cible = entreeMenu(menu, valeur);
        ASSERT_NE(cible, nullptr);
        for (int i = 0; i < menu->actions().size() && menu->activeAction() != cible; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), cible);
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Tab from the widget with the focus until the one of that name has it.
    static void tabulerJusqua(const QString& nom)
    {
        for (int i = 0; i < 60 && QApplication::focusWidget() && QApplication::focusWidget()->objectName() != nom; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), nom);
    }
};

TEST_F(ValeursActuellesTest, LEditeurOuvertApresUneEditionDeGrilleMontreLaValeurActuelleEtJournaliseLAncienneDuMagasin)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    // A refresh of the product, as a page laid over this one asks when it closes.
    const qsizetype avant = etats->etats.size();
    blocProduits->add(RafraichirProduit{.idProduit = 1, .synchroniser = false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return etats->etats.size() > avant; }, 5000));

    struct Tour {
        double grille;
        double editeur;
    };
    // The second round follows the editor's own save.
    const QList<Tour> tours{{30, 40}, {50, 60}};
    for (const Tour& t : tours) {
        SCOPED_TRACE(t.grille);
        // Back in the page's window once the editor closed.
        QApplication::setActiveWindow(fenetre);
        ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre));
        saisirCellule(1, "prix", QString::number(t.grille));
        ASSERT_TRUE(entreeEnvoyee(QStringLiteral("prix"), t.grille));
        ASSERT_DOUBLE_EQ(prixBoutique(1), t.grille);

        DialogAjoutProduit* editeur = ouvrirEditeur(1);
        ASSERT_NE(editeur, nullptr);
        // The editor deletes itself once closed: watched from its opening.
        const QPointer<DialogAjoutProduit> garde(editeur);
        auto* prix = editeur->findChild<QLineEdit*>(QStringLiteral("prixHt"));
        ASSERT_NE(prix, nullptr);
        EXPECT_DOUBLE_EQ(SaisieDecimale::lire(prix->text()).value_or(-1), t.grille);
        prix->setFocus();
        prix->selectAll();
        QTest::keyClicks(prix, QString::number(t.editeur));
        QTest::mouseClick(editeur->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);

        const std::optional<JournalModification> entree = entreeEnvoyee(QStringLiteral("prix"), t.editeur);
        ASSERT_TRUE(entree);
        // The old value is the one the shop held: a rollback writes it back, not an older one.
        EXPECT_DOUBLE_EQ(entree->ancienneValeur.value_or("").toDouble(), t.grille);
        EXPECT_DOUBLE_EQ(prixBoutique(1), t.editeur);
        // The save shows in the grid.
        EXPECT_TRUE(QTest::qWaitFor([&] { return valeurCellule(1, "prix").toDouble() == t.editeur; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !garde || !garde->isVisible(); }, 5000));
    }
}

TEST_F(ValeursActuellesTest, UnPrixSeulModifieNEnvoiePasLesDescriptionsQueLEditeurAAffichees)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    DialogAjoutProduit* editeur = ouvrirEditeur(1);
    ASSERT_NE(editeur, nullptr);
    auto* prix = editeur->findChild<QLineEdit*>(QStringLiteral("prixHt"));
    ASSERT_NE(prix, nullptr);
    prix->setFocus();
    prix->selectAll();
    QTest::keyClicks(prix, QStringLiteral("12"));
    QTest::mouseClick(editeur->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);

    ASSERT_TRUE(entreeEnvoyee(QStringLiteral("prix"), 12));
    patienter(std::chrono::milliseconds(300));
    QStringList champs;
    for (const auto& [champ, langue, valeur] : journal())
        champs.append(champ);
    EXPECT_EQ(champs, QStringList{QStringLiteral("prix")});
    // The shop keeps its texts as they were.
    const ElementDoubleBoutique* produit = boutique.element("products", 1);
    EXPECT_EQ(produit->textes.value("description_short").value(1), descriptionCourteCrLf);
    EXPECT_EQ(produit->textes.value("description").value(1), descriptionFinLigne);
}

TEST_F(ValeursActuellesTest, AuClavierSeulUneEditionUneSecondeEtUneSuppressionNeJournalisentQueCeQuiEstTape)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    suivreSnackBars();

    // A price typed in the grid: the cell made current, Enter, the text, Enter.
    {
        const int c = grille()->modele()->indiceColonne("prix");
        QTableView* v = grille()->vuePourColonne(c);
        grille()->definirCelluleCourante(ligne(1), c);
        v->setFocus();
        ASSERT_NO_FATAL_FAILURE(remplacerTexteCellule(v, "prix", "20"));
    }
    ASSERT_TRUE(entreeEnvoyee(QStringLiteral("prix"), 20));

    // The same product's editor by the menu key: it shows that price; Tab to the price, the
    // new one typed, Tab to the save button, Space.
    ASSERT_NO_FATAL_FAILURE(menuClavier(1, "modifier_produit"));
    DialogAjoutProduit* editeur = editeurPret();
    ASSERT_NE(editeur, nullptr);
    const QPointer<DialogAjoutProduit> garde(editeur);
    QApplication::setActiveWindow(editeur);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editeur));
    ASSERT_NO_FATAL_FAILURE(tabulerJusqua(QStringLiteral("prixHt")));
    EXPECT_DOUBLE_EQ(SaisieDecimale::lire(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text()).value_or(-1), 20.0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25"));
    ASSERT_NO_FATAL_FAILURE(tabulerJusqua(QStringLiteral("validerDialog")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(entreeEnvoyee(QStringLiteral("prix"), 25));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !garde || !garde->isVisible(); }, 5000));

    // The other product deleted by the menu key, the question answered by the keyboard.
    ASSERT_NO_FATAL_FAILURE(menuClavier(4, "supprimer"));
    ASSERT_NO_FATAL_FAILURE(confirmer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return boutique.element("products", 4) == nullptr && ligne(4) < 0; }, 15000));

    // The journal holds the two prices typed, each with the value it replaced, and nothing else.
    QList<JournalModification> tout = PageProduitsTest::journal();
    std::sort(tout.begin(), tout.end(), [](const JournalModification& a, const JournalModification& b) { return a.id < b.id; });
    QStringList changements;
    for (const JournalModification& e : tout)
        changements.append(e.champModifie + QLatin1Char(' ') + QString::number(e.ancienneValeur.value_or("").toDouble())
                            + QStringLiteral(" -> ") + QString::number(e.nouvelleValeur.value_or("").toDouble()));
    EXPECT_EQ(changements, (QStringList{QStringLiteral("prix 10 -> 20"), QStringLiteral("prix 20 -> 25")}));
    EXPECT_DOUBLE_EQ(prixBoutique(1), 25.0);
}

} // namespace
} // namespace tests
