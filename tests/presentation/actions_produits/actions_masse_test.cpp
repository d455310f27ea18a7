// Mass actions from the products page's row menu with several rows selected: the price dialog's
// value rules, the new prices journalled to the cent, a product the local store lost counted as
// an error; and the price arithmetic of products and combinations.
#include "fixture_actions_produits.h"

#include "presentation/screens/produits/dialog_actions_masse.h"
#include "presentation/widgets/saisie_decimale.h"
#include "support/langue_interface.h"
#include "services/utils/service_debug.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QToolTip>

namespace tests {
namespace {

class ActionsMasseTest : public ActionsProduitsTest {
protected:
    // "Maison" (5): the products 1 (10.00), 4 (20.00) and 5 (5.00).
    void ouvrirMaison()
    {
        produitBoutique(4, QStringLiteral("Lampe de bureau"), 5, {}, QStringLiteral("20.000000"));
        produitBoutique(5, QStringLiteral("Casserole cuivre"), 5, {}, QStringLiteral("5.000000"));
        ouvrir();
        cliquer(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 3; }, 10000));
        suivreSnackBars();
    }
    DialogActionsMasse* ouvrirPrix(const QList<qint64>& produits)
    {
        cliquerLigne(produits.constFirst());
        for (qsizetype i = 1; i < produits.size(); ++i)
            cliquerLigne(produits.at(i), Qt::ControlModifier);
        QMenu* menu = clicDroit(produits.constFirst());
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        choisirDansMenu(menu, "modifier_prix_masse");
        return dialogue<DialogActionsMasse>();
    }
    static void cocher(QWidget* d, const char* cle)
    {
        for (QRadioButton* b : d->findChildren<QRadioButton*>()) {
            if (b->text() == traduire(QString::fromLatin1(cle)))
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        }
    }
    static void saisir(DialogActionsMasse* d, const QString& texte)
    {
        auto* champ = d->findChild<QLineEdit*>(DialogActionsMasse::nomValeur);
        champ->setFocus();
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
    for (const char* valeur : {"", "0", ".", "0.00"}) {
        SCOPED_TRACE(valeur);
        saisir(d, QString::fromLatin1(valeur));
        EXPECT_FALSE(appliquer->isEnabled());
    }
    saisir(d, "1.2.x");
    EXPECT_EQ(d->findChild<QLineEdit*>(DialogActionsMasse::nomValeur)->text(), QStringLiteral("1.2"));
    saisir(d, "10");
    ASSERT_TRUE(appliquer->isEnabled());
    QTest::mouseClick(appliquer, Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return prixJournalises().size() == 2; }, 10000));
    EXPECT_EQ(prixJournalises(), (QStringList{"11.0", "22.0"}));
    EXPECT_TRUE(snackBarVue(traduire("produits.action_masse_succes", {{"count", 2}})));
}

TEST_F(ActionsMasseTest, UnMontantRetireNeDescendPasSousZeroEtUnProduitPerduEstUneErreur)
{
    ouvrirMaison();
    // The local store lost product 4 since the list was read.
    attendre(env.worker->database()->executer(QStringLiteral("DELETE FROM ps_product WHERE id_product = 4")));
    DialogActionsMasse* d = ouvrirPrix({5, 1, 4});
    ASSERT_NE(d, nullptr);
    cocher(d, "produits.valeur_fixe");
    cocher(d, "produits.diminuer");
    saisir(d, "8");
    QTest::mouseClick(d->findChild<QPushButton*>(DialogActionsMasse::nomAppliquer), Qt::LeftButton);

    ASSERT_TRUE(snackBarVue(traduire("produits.action_masse_erreur"), 10000));
    EXPECT_EQ(prixJournalises(), (QStringList{"2.0", "0.0"}));
    const QStringList erreurs = env.journal(NiveauDebug::erreur).filter(QStringLiteral("❌ Erreur modification produit 4: "));
    EXPECT_EQ(erreurs.size(), 1);
}

// "+1,50" typed in French or Spanish: the sign is refused where the user sees it (the
// direction is chosen beside the field) and the decimal comma kept, so 1.50 is added.
class ActionsMasseLangueTest : public ActionsMasseTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ActionsMasseLangueTest, UnMontantAvecLaVirguleDeLaLangue)
{
    const LangueInterface langue(QString::fromLatin1(GetParam()));
    ouvrirMaison();
    DialogActionsMasse* d = ouvrirPrix({1, 4});
    ASSERT_NE(d, nullptr);
    cocher(d, "produits.valeur_fixe");
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    saisir(d, "+1,50");
    EXPECT_EQ(d->findChild<QLineEdit*>(DialogActionsMasse::nomValeur)->text(), QStringLiteral("1,50"));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), traduire("erreurs.caractere_refuse_nombre", {{"caracteres", SaisieDecimale::caracteresAcceptes()}}));
    auto* appliquer = d->findChild<QPushButton*>(DialogActionsMasse::nomAppliquer);
    ASSERT_TRUE(appliquer->isEnabled());
    QTest::mouseClick(appliquer, Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return prixJournalises().size() == 2; }, 10000));
    EXPECT_EQ(prixJournalises(), (QStringList{"11.5", "21.5"}));
}

INSTANTIATE_TEST_SUITE_P(Langues, ActionsMasseLangueTest, ::testing::Values("fr", "es"));

TEST(CalculsActionMasseTest, LesPrixAuCentime)
{
    struct Cas {
        const char* nom;
        double prix;
        std::optional<double> impact; // a combination when given
        double valeur;
        bool pourcentage;
        bool augmenter;
        bool fixerA;
        bool total;
        QString attendu;
    };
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
        EXPECT_EQ(CalculsActionMasse::texte(resultat), c.attendu);
    }
}

} // namespace
} // namespace tests
