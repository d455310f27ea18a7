// The field rules typed as a user types: the filters on typing and pasting, the keyboard asked
// for, the check of a committed value, the ISBN padding, and the reference codes' limits
// following the connected shop's product table.
#include "config/limites_longueur_champs.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/changement_cellule.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/helper_screen.h"
#include "services/core/fixture_connexion.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using tests::attendre;

// Installs the column's rule on the field, as a grid editor or dialog does (the decimal rule
// for a field that takes a decimal number).
void regler(QLineEdit& edition, const QString& champ, bool estModeApi = true)
{
    if (const auto filtres = HelperScreen::lireInputFormattersColonne(champ, estModeApi))
        filtres->appliquer(&edition);
}

QString tape(const QString& champ, const QString& touches, bool estModeApi = true)
{
    QLineEdit edition;
    regler(edition, champ, estModeApi);
    QTest::keyClicks(&edition, touches);
    return edition.text();
}

QString colle(const QString& champ, const QString& texte)
{
    QLineEdit edition;
    regler(edition, champ);
    QApplication::clipboard()->setText(texte);
    QTest::keyClick(&edition, Qt::Key_V, Qt::ControlModifier);
    return edition.text();
}

// The committed text of an unfiltered cell, checked as the grids check it.
std::optional<QString> valide(const QString& champ, const QString& touches, bool estModeApi = true)
{
    QLineEdit edition;
    QTest::keyClicks(&edition, touches);
    return HelperScreen::validerValeurNumerique(champ, edition.text(), estModeApi);
}

QString trop(const char* maximum)
{
    return traduire("erreurs.valeur_numerique_trop_grande", {{"max", maximum}});
}

class ReglesChampsTest : public ::testing::Test {
protected:
    void SetUp() override { LimitesLongueurChamps::reinitialiserLimitesLongueurChamps(); }
    void TearDown() override { LimitesLongueurChamps::reinitialiserLimitesLongueurChamps(); }
};

TEST_F(ReglesChampsTest, LesValeursNumeriquesSontVerifieesALaValidation)
{
    const QString invalide = traduire("erreurs.valeur_numerique_invalide");
    struct Cas {
        const char* champ;
        const char* tape;
        std::optional<QString> erreur;
    };
    const std::vector<Cas> cas = {
        {"quantity", "1 234", invalide},
        {"quantity", "-5", std::nullopt},
        {"quantity", "1000000000", trop("999999999")},
        {"quantity", "", invalide},
        {"position", "12.5", invalide},
        {"prix", "12,5", std::nullopt},
        {"prix", "999999999.99", std::nullopt},
        {"prix", "1000000000", trop("999999999.99")},
        {"prix", "", invalide},
        {"prix", "nan", invalide},
        {"prix", "inf", invalide},
        {"reference", "n'importe quoi", std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " " + c.tape);
        EXPECT_EQ(valide(c.champ, c.tape), c.erreur);
    }
}

TEST_F(ReglesChampsTest, LesFiltresDeSaisieGardentCeQueLeChampAccepte)
{
    struct Cas {
        const char* champ;
        const char* tape;
        const char* obtenu;
    };
    const std::vector<Cas> cas = {
        {"nom", "Tasse #1 {bleue}", "Tasse 1 bleue"},
        {"valeur", "a;b=c", "abc"},
        {"poids", "1a2,5.0 kg", "12,50"},
        {"position", "4-2x", "42"},
        // A count keeps its sign and its separator as typed: its check refuses what is no whole number.
        {"quantity", "-5", "-5"},
        {"stock", "1.5", "1.5"},
        {"stock", "1a.5.", "1.5"},
        {"ean13", "12345678901234", "1234567890123"},
        {"ean13", "978-2", "9782"},
        {"reference", "AB-12#", "AB-12#"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " " + c.tape);
        EXPECT_EQ(tape(c.champ, c.tape), QString::fromUtf8(c.obtenu));
    }
    // Under a database method a reference code keeps its hyphens; only its length is bound.
    EXPECT_EQ(tape("isbn", "978-2-1234-5678-9", false), "978-2-1234-56");
    EXPECT_EQ(colle("nom", "Bol #4 ; grand"), "Bol 4  grand");
}

TEST_F(ReglesChampsTest, LesFiltresNeLaissentPasserQueDesChiffresQueLaValidationLit)
{
    // Digits of other scripts (Arabic-Indic, full-width, Devanagari) beside ASCII ones: what a
    // number field keeps from a paste must be a value its check then accepts.
    const QStringList collages = {QString::fromUtf8("\u0661\u0662\u0663"), QString::fromUtf8("\uFF11\uFF12"),
                                  QString::fromUtf8("4\u0968 2"), QString::fromUtf8("7\u0660,5")};
    for (const char* champ : {"quantity", "stock", "position", "minimal_quantity", "prix", "ean13", "upc"}) {
        for (const QString& texte : collages) {
            SCOPED_TRACE(std::string(champ) + " " + texte.toStdString());
            const QString garde = colle(champ, texte);
            for (const QChar c : garde)
                EXPECT_TRUE(c.unicode() < 128) << garde.toStdString();
            if (!garde.isEmpty())
                EXPECT_EQ(HelperScreen::validerValeurNumerique(champ, garde, true), std::nullopt) << garde.toStdString();
        }
    }
    // A number field refuses the paste whole rather than keep a part of it.
    EXPECT_EQ(colle("quantity", QString::fromUtf8("\u0661\u06623")), "");
    EXPECT_EQ(colle("prix", QString::fromUtf8("7\u0660,5")), "");
}

TEST_F(ReglesChampsTest, ChaqueChampDemandeSonClavier)
{
    EXPECT_EQ(HelperScreen::lireTypeClavier("poids"), TypeClavier::texte);
    EXPECT_EQ(HelperScreen::lireTypeClavier("prix"), TypeClavier::decimal);
    EXPECT_EQ(HelperScreen::lireTypeClavier("position"), TypeClavier::telephone);
    EXPECT_EQ(HelperScreen::lireTypeClavier("stock"), TypeClavier::nombre);
    EXPECT_EQ(HelperScreen::lireTypeClavier("nom"), TypeClavier::texte);
    EXPECT_EQ(HelperScreen::indicesClavier(TypeClavier::telephone), Qt::ImhDialableCharactersOnly);
}

TEST_F(ReglesChampsTest, LIsbnSuitLeModeDeLaBoutique)
{
    const QString chiffres = traduire("erreurs.chiffres_uniquement");
    EXPECT_EQ(valide("isbn", "978-2-12", false), std::nullopt);
    EXPECT_EQ(valide("isbn", "978-2-12", true), chiffres);
    EXPECT_EQ(valide("isbn", "978-2-1234-5678-9", false),
              traduire("erreurs.longueur_max_depassee", {{"max", "13"}}));
    EXPECT_EQ(valide("isbn", "", true), std::nullopt);

    EXPECT_EQ(HelperScreen::normaliserIdentifiantProduit("isbn", "12345", true), "0000000012345");
    EXPECT_EQ(HelperScreen::normaliserIdentifiantProduit("isbn", "12345", false), std::nullopt);
    EXPECT_EQ(HelperScreen::normaliserIdentifiantProduit("isbn", "", true), std::nullopt);
    EXPECT_EQ(HelperScreen::normaliserIdentifiantProduit("ean13", "12345", true), std::nullopt);
}

TEST_F(ReglesChampsTest, UneCelluleSoumiseDonneSonIdAuRappel)
{
    struct Cas {
        QVariant id;
        std::optional<qint64> attendu;
    };
    const std::vector<Cas> cas = {{QVariant(qint64(42)), 42}, {QVariant(QStringLiteral("17")), 17},
                                  {QVariant(QStringLiteral("abc")), 0}, {QVariant(), std::nullopt}};
    for (const auto& c : cas) {
        ChangementCellule changement{.champ = "prix", .ancienneValeur = 1.0, .nouvelleValeur = 2.5};
        if (c.id.isValid())
            changement.ligne.insert("id", c.id);
        std::optional<qint64> recu;
        QString champRecu;
        attendre(HelperScreen::gererSoumissionCellule(
            changement, [&](qint64 id, QString champ, QVariant, QVariant nouvelle) -> QCoro::Task<> {
                recu = id;
                champRecu = champ;
                EXPECT_EQ(nouvelle.toDouble(), 2.5);
                co_return;
            }));
        EXPECT_EQ(recu, c.attendu);
        if (recu)
            EXPECT_EQ(champRecu, "prix");
    }
}

class LimitesConnexionTest : public tests::ConnexionTest {};

TEST_F(LimitesConnexionTest, LEan13SuitLaLargeurDeLaColonneDeLaBoutiqueConnectee)
{
    const QString quatorze = "12345678901234";
    const QString tropLong = traduire("erreurs.longueur_max_depassee", {{"max", "13"}});
    categoriesEnBase({1, 2, 3, 4});
    EXPECT_EQ(valide("ean13", quatorze, false), tropLong);
    EXPECT_EQ(tape("ean13", quatorze, false).size(), 13);

    env.enregistrer(profil("bdd", "Base", ModeConnexion::bddSeul));
    env.enregistrer(profil("api", "Service web", ModeConnexion::apiSeul));
    attendre(env.serveurs->connecterServeur("bdd"));
    // The test schema declares ps_product.ean13 as varchar(20).
    EXPECT_FALSE(HelperScreen::estModeApiPourProduits());
    EXPECT_EQ(valide("ean13", quatorze, HelperScreen::estModeApiPourProduits()), std::nullopt);
    EXPECT_EQ(tape("ean13", quatorze, false), quatorze);

    attendre(env.serveurs->connecterServeur("api"));
    EXPECT_TRUE(HelperScreen::estModeApiPourProduits());
    EXPECT_EQ(valide("ean13", quatorze, HelperScreen::estModeApiPourProduits()), tropLong);
}

} // namespace
