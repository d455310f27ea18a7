// Mass actions from the products page's row menu with several rows selected: the price dialog's
// value rules, the new prices journalled to the cent, a product the local store lost counted as
// an error, a run kept on the shop it started in, a thousand items journalled at once and a
// stop that says how many were changed; and the price arithmetic of products and combinations.
#include "fixture_actions_produits.h"

#include "donnees/workers/sqlite/base_sqlite.h"
#include "presentation/screens/produits/dialog_actions_masse.h"
#include "presentation/widgets/saisie_decimale.h"
#include "support/langue_interface.h"
#include "services/utils/service_debug.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QToolTip>

namespace tests {
namespace {

// Works through the real page and dialog with simulated clicks and keys, then judges a run by the
// price rows it leaves in the journal rather than by the state of the widgets.
class ActionsMasseTest : public ActionsProduitsTest {
protected:
    // "Maison" (5): the products 1 (10.00), 4 (20.00) and 5 (5.00).
    void ouvrirMaison()
    {
        produitBoutique(4, QStringLiteral("Lampe de bureau"), 5, {}, QStringLiteral("20.000000"));
        produitBoutique(5, QStringLiteral("Casserole cuivre"), 5, {}, QStringLiteral("5.000000"));
        ouvrir();
        cliquer(5);
        // Three rows mean that the two products added above and product 1, which was there
        // already, are all listed; clicking a row sooner could miss it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 3; }, 10000));
        suivreSnackBars();
    }
    DialogActionsMasse* ouvrirPrix(const QList<qint64>& produits)
    {
        // A plain click starts a new selection and the Ctrl clicks extend it. The right click then
        // lands on a row already selected, so the menu concerns the whole selection. The list must
        // not be empty.
        cliquerLigne(produits.constFirst());
        for (qsizetype i = 1; i < produits.size(); ++i)
            cliquerLigne(produits.at(i), Qt::ControlModifier);
        QMenu* menu = clicDroit(produits.constFirst());
        EXPECT_NE(menu, nullptr);
        // Stops the helper when no menu came up; callers check the returned pointer before they
        // use the dialog.
        if (!menu)
            return nullptr;
        choisirDansMenu(menu, "modifier_prix_masse");
        return dialogue<DialogActionsMasse>();
    }
    static void cocher(QWidget* d, const char* cle)
    {
        for (QRadioButton* b : d->findChildren<QRadioButton*>()) {
            // The button is found by its translated label, so the key must be looked up in the
            // language the dialog was built in. The click is aimed at the left edge, where the
            // round mark is: a radio button stretched by its layout ignores clicks far from its
            // mark and text. With no matching label nothing is clicked.
            if (b->text() == traduire(QString::fromLatin1(cle)))
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        }
    }
    static void saisir(DialogActionsMasse* d, const QString& texte)
    {
        auto* champ = d->findChild<QLineEdit*>(DialogActionsMasse::nomValeur);
        champ->setFocus();
        // The old text is removed and the new one typed key by key, so that the field's own
        // filtering takes part; setting the text directly would bypass a validator.
        QTest::keyClick(champ, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(champ, Qt::Key_Backspace);
        QTest::keyClicks(champ, texte);
    }
    QStringList prixJournalises()
    {
        QStringList valeurs;
        for (const auto& [champ, langue, valeur] : journal()) {
            if (champ == QLatin1String("price"))
                valeurs.append(valeur);
        }
        return valeurs;
    }
};

TEST_F(ActionsMasseTest, DixPourcentDePlusSurDixEtVingtDonnentOnzeEtVingtDeuxMaisUneValeurNulleNeSAppliquePas)
{
    ouvrirMaison();
    DialogActionsMasse* d = ouvrirPrix({1, 4});
    ASSERT_NE(d, nullptr);
    auto* appliquer = d->findChild<QPushButton*>(DialogActionsMasse::nomAppliquer);
    // Empty, zero in two spellings and a lone point all amount to no change, and the button has to
    // stay disabled for each.
    for (const char* valeur : {"", "0", ".", "0.00"}) {
        SCOPED_TRACE(valeur);
        saisir(d, QString::fromLatin1(valeur));
        EXPECT_FALSE(appliquer->isEnabled());
    }
    // The second point and the letter are refused as they are typed while the accepted part stays,
    // which leaves "1.2".
    saisir(d, "1.2.x");
    EXPECT_EQ(d->findChild<QLineEdit*>(DialogActionsMasse::nomValeur)->text(), QStringLiteral("1.2"));
    saisir(d, "10");
    ASSERT_TRUE(appliquer->isEnabled());
    QTest::mouseClick(appliquer, Qt::LeftButton);

    // The run goes on after the click, so the journal is polled. 10.00 and 20.00 raised by 10 %
    // give 11.0 and 22.0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prixJournalises().size() == 2; }, 10000));
    EXPECT_EQ(prixJournalises(), (QStringList{"11.0", "22.0"}));
    EXPECT_TRUE(snackBarVue(traduire("produits.action_masse_succes", {{"count", 2}})));
}

TEST_F(ActionsMasseTest, UnMontantRetireNeDescendPasSousZeroEtUnProduitPerduEstUneErreur)
{
    ouvrirMaison();
    // The local store lost product 4 since the list was read.
    attendre(env.worker->database()->executer(QStringLiteral("DELETE FROM ps_product WHERE id_product = 4")));
    // Product 5 is clicked first, yet the prices below are expected for product 1 and then 5: the
    // click order does not decide the order of the journal.
    DialogActionsMasse* d = ouvrirPrix({5, 1, 4});
    ASSERT_NE(d, nullptr);
    cocher(d, "produits.valeur_fixe");
    cocher(d, "produits.diminuer");
    saisir(d, "8");
    QTest::mouseClick(d->findChild<QPushButton*>(DialogActionsMasse::nomAppliquer), Qt::LeftButton);

    ASSERT_TRUE(snackBarVue(traduire("produits.action_masse_erreur"), 10000));
    // The lost product does not undo the others: 10 - 8 = 2.0 for product 1, and 5 - 8 would be
    // -3, held at 0.0, for product 5.
    EXPECT_EQ(prixJournalises(), (QStringList{"2.0", "0.0"}));
    // Filtered on the product's id and counted, so that the failure is reported once and for
    // product 4.
    const QStringList erreurs = env.journal(NiveauDebug::erreur).filter(QStringLiteral("❌ Erreur modification produit 4: "));
    EXPECT_EQ(erreurs.size(), 1);
}

// "+1,50" typed in French or Spanish: the sign is refused where the user sees it (the
// direction is chosen beside the field) and the decimal comma kept, so 1.50 is added.
class ActionsMasseLangueTest : public ActionsMasseTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ActionsMasseLangueTest, UnMontantAvecLaVirguleDeLaLangue)
{
    // Set before the page opens, so that the page, the dialog and the labels cocher searches for
    // are all in the same language.
    const LangueInterface langue(QString::fromLatin1(GetParam()));
    ouvrirMaison();
    DialogActionsMasse* d = ouvrirPrix({1, 4});
    ASSERT_NE(d, nullptr);
    cocher(d, "produits.valeur_fixe");
    // A tooltip left from earlier would satisfy the check below. Hiding is not immediate, hence
    // the wait until it is really gone.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    saisir(d, "+1,50");
    // The plus sign is dropped and the rest accepted. The tooltip raised by that first key must
    // still be visible after the four that follow.
    EXPECT_EQ(d->findChild<QLineEdit*>(DialogActionsMasse::nomValeur)->text(), QStringLiteral("1,50"));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), traduire("erreurs.caractere_refuse_nombre", {{"caracteres", SaisieDecimale::caracteresAcceptes()}}));
    auto* appliquer = d->findChild<QPushButton*>(DialogActionsMasse::nomAppliquer);
    ASSERT_TRUE(appliquer->isEnabled());
    QTest::mouseClick(appliquer, Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return prixJournalises().size() == 2; }, 10000));
    // 10 + 1.50 and 20 + 1.50. The journal writes a decimal point whatever the language of the
    // field.
    EXPECT_EQ(prixJournalises(), (QStringList{"11.5", "21.5"}));
}

// Two languages that write decimals with a comma; the test runs once for each.
INSTANTIATE_TEST_SUITE_P(Langues, ActionsMasseLangueTest, ::testing::Values("fr", "es"));

TEST_F(ActionsMasseTest, UneActionGardeLaBoutiqueDeSonDepartQuandLaSelectionChangeApresLePremierElement)
{
    boutiquesConnues({1, 2});
    const auto choisirBoutique = [&](qint64 id) {
        attendre(env.configuration->definirBoutiqueSelectionnee(
            Boutique{.idShop = id, .nom = QStringLiteral("Boutique %1").arg(id), .active = true}));
    };
    // Shop 2 is selected before the page opens, so it is the shop the run starts in and the one
    // expected in each row below.
    choisirBoutique(2);
    ouvrirMaison();
    DialogActionsMasse* d = ouvrirPrix({1, 4, 5});
    ASSERT_NE(d, nullptr);
    saisir(d, "10");
    QTest::mouseClick(d->findChild<QPushButton*>(DialogActionsMasse::nomAppliquer), Qt::LeftButton);
    // The shop changes once the first item is journalled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prixJournalises().isEmpty(); }, 10000));
    // Switching before the first row would change the starting shop. From here on, an item that
    // read the current selection again would be recorded for shop 1.
    choisirBoutique(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prixJournalises().size() == 3; }, 15000));

    // Read straight from the table because the entries used by prixJournalises carry a field, a
    // language and a value, but no shop.
    const QList<Ligne> boutiques = attendre(env.worker->database()->requete(
        QStringLiteral("SELECT id_entite, id_shop FROM journal_modifications WHERE champ_modifie = 'price' ORDER BY id_entite")));
    ASSERT_EQ(boutiques.size(), 3);
    for (const Ligne& l : boutiques) {
        SCOPED_TRACE(l.valeur("id_entite").toLongLong());
        EXPECT_EQ(l.valeur("id_shop").toLongLong(), 2);
    }
    // Each is sent to the shop it was recorded for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe("PUT", "/api/products").size() >= 3; }, 15000));
    for (const RequeteRecue& r : requetesDe("PUT", "/api/products"))
        EXPECT_EQ(r.parametre("id_shop"), QStringLiteral("2")) << r.chemin.toStdString();
}

// A thousand products of "Maison" (5), from 101, all selected, and the deactivation asked.
class ActionsMasseMilleTest : public ActionsMasseTest {
protected:
    // Product 1 of "Maison" is listed as well, so the expected totals are nombre + 1, that is
    // 1001.
    static constexpr int nombre = 1000;

    void SetUp() override
    {
        // The parent set-up comes first because the products are added to the environment it
        // prepares. Their ids run from 101 to 1100.
        ActionsMasseTest::SetUp();
        for (qint64 id = 101; id < 101 + nombre; ++id)
            produitBoutique(id, QStringLiteral("Article %1").arg(id), 5);
    }
    // Uses ASSERT inside a helper, which stops the helper but not its caller; the tests therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    void desactiverTout()
    {
        ouvrir();
        cliquer(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == nombre + 1; }, 60000));
        suivreSnackBars();
        // Sorting by ascending id brings product 1 to the top, where it can be clicked without
        // scrolling through a thousand rows. That click also gives the view a current row before
        // Ctrl+A.
        grille()->trier("id_produit", Qt::AscendingOrder);
        cliquerLigne(1);
        QTest::keyClick(vue(), Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(grille()->lignesSelectionnees().size(), nombre + 1);
        // The right click falls on a selected row, as in ouvrirPrix, so the action covers the 1001
        // products.
        QMenu* menu = clicDroit(1);
        ASSERT_NE(menu, nullptr);
        choisirDansMenu(menu, "activer_desactiver_masse");
        auto* d = dialogue<DialogActionsMasse>();
        ASSERT_NE(d, nullptr);
        cocher(d, "produits.desactiver");
        QTest::mouseClick(d->findChild<QPushButton*>(DialogActionsMasse::nomAppliquer), Qt::LeftButton);
    }
    // The deactivations in the journal, read through a connection of its own, as the next
    // start of the program reads the file.
    int desactivationsRelues()
    {
        const std::shared_ptr<BaseSqlite> relue = attendre(BaseSqlite::ouvrir(env.base.chemin()));
        const QList<Ligne> lignes = attendre(relue->requete(
            QStringLiteral("SELECT COUNT(*) AS n FROM journal_modifications WHERE champ_modifie = 'active' AND nouvelle_valeur = '0'")));
        relue->fermer();
        // COUNT returns one row even when nothing matches, so taking the first is valid, and the
        // rows were fetched before the connection was closed.
        return lignes.first().valeur("n").toInt();
    }
};

TEST_F(ActionsMasseMilleTest, MilleDesactivationsSontAuJournalQuandLaFenetreSeFermePeuApres)
{
    ASSERT_NO_FATAL_FAILURE(desactiverTout());
    // A few seconds, then the window closes: nothing of the run goes on after it.
    static_cast<void>(QTest::qWaitFor([&] { return snackBarVue(traduire("produits.action_masse_succes", {{"count", nombre + 1}}), 0); }, 5000));
    delete fenetre;
    // Cleared so that a later use of the pointer cannot touch or delete the destroyed window
    // again.
    fenetre = nullptr;
    // Has to come before the count, which would otherwise be read while work handed to the
    // database might still be pending.
    BaseSqlite::attendreTravauxDeposes();
    EXPECT_EQ(desactivationsRelues(), nombre + 1);
}

TEST_F(ActionsMasseMilleTest, UnArretDitCombienOntEteModifiesEtLeJournalLesATous)
{
    ASSERT_NO_FATAL_FAILURE(desactiverTout());
    // The progress stays with its stop button; pressed at once.
    QPushButton* arreter = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up afresh at each poll, because there may be no message yet or one without an
            // action button.
            QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
            arreter = snack ? snack->findChild<QPushButton*>(QStringLiteral("actionSnackBar")) : nullptr;
            return arreter != nullptr;
        },
        5000));
    EXPECT_EQ(arreter->text(), traduire("produits.action_masse_arreter"));
    QTest::mouseClick(arreter, Qt::LeftButton);

    // Builds the start of the stop message without knowing the count: a marker number that cannot
    // be mistaken for the total of 1001 is put in its place, and the text is cut just before it.
    // This follows the translation instead of copying its words.
    const QString debut = traduire("produits.action_masse_arretee", {{"fait", 999999}, {"total", nombre + 1}}).section("999999", 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !textesSnackBars.filter(debut).isEmpty(); }, 15000)) << textesSnackBars.join(" | ").toStdString();
    const QString arret = textesSnackBars.filter(debut).constFirst();
    // The count is what lies between that start and the next space. Text that is not a number
    // converts to 0 and fails the check below.
    const int faits = arret.mid(debut.size()).section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_GT(faits, 0);
    // Strictly between none and all: a total of 1001 would mean the run had ended before the stop
    // took effect.
    EXPECT_LT(faits, nombre + 1);
    EXPECT_EQ(arret, traduire("produits.action_masse_arretee", {{"fait", faits}, {"total", nombre + 1}}));
    // The number told to the user and the rows found in the file must agree exactly, so an item
    // journalled after the stop was announced would show here.
    EXPECT_EQ(desactivationsRelues(), faits);
}

TEST(CalculsActionMasseTest, LesPrixAuCentime)
{
    struct Cas {
        const char* nom;
        double prix;
        // Presence alone selects the combination calculation: an impact of 0 still counts as
        // given, which an ordinary zero default could not express.
        std::optional<double> impact; // a combination when given
        double valeur;
        bool pourcentage;
        bool augmenter;
        bool fixerA;
        // Matters together with fixerA for a combination: a total of 120 on a price of 100 makes
        // the impact 20, while without it the impact itself becomes 120.
        bool total;
        QString attendu;
    };
    // The halves are cases where binary fractions mislead: 1.005 is stored slightly below its
    // written value, so plain rounding to cents would give 1.00 instead of 1.01. For a combination
    // the change applies to price plus impact: 110 raised by 10 % is 121, less 100 leaves 21. An
    // impact may be negative (110 - 15 - 100 = -5), whereas a product price stops at 0.
    const QList<Cas> cas{
        {"10 + 10 %", 10, {}, 10, true, true, false, false, "11.0"},
        {"20 + 10 %", 20, {}, 10, true, true, false, false, "22.0"},
        {"5 - 8", 5, {}, 8, false, false, false, false, "0.0"},
        {"- 100 %", 37.5, {}, 100, true, false, false, false, "0.0"},
        {"set to 12.5", 3, {}, 12.5, false, false, true, false, "12.5"},
        {"19.99 + 7 %, halves away from zero", 19.99, {}, 7, true, true, false, false, "21.39"},
        {"17.15 + 10 %, a decimal half", 17.15, {}, 10, true, true, false, false, "18.87"},
        {"set to 1.005, a decimal half", 3, {}, 1.005, false, false, true, false, "1.01"},
        {"4.35 - 50 %, a decimal half", 4.35, {}, 50, true, false, false, false, "2.18"},
        {"impact 0 on 10, - 1.005, a negative half", 10, 0, 1.005, false, false, false, false, "-1.01"},
        {"impact 10 on 100, + 10 %", 100, 10, 10, true, true, false, false, "21.0"},
        {"impact 10 on 100, - 15", 100, 10, 15, false, false, false, false, "-5.0"},
        {"total 120 on 100", 100, 10, 120, false, false, true, true, "20.0"},
        {"impact set to 120", 100, 10, 120, false, false, true, false, "120.0"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const double resultat =
            c.impact ? CalculsActionMasse::nouvelImpact(c.prix, *c.impact, c.valeur, c.pourcentage, c.augmenter, c.fixerA, c.total)
                     : CalculsActionMasse::nouveauPrixProduit(c.prix, c.valeur, c.pourcentage, c.augmenter, c.fixerA);
        // Compared as text, so the rounding and the written form are checked together: a whole
        // amount keeps one decimal, as in "11.0", and cents are kept, as in "21.39".
        EXPECT_EQ(CalculsActionMasse::texte(resultat), c.attendu);
    }
}

} // namespace
} // namespace tests
