// Ctrl+Z over the products page: a price typed in the grid reached the shop double; the change
// chosen in the rollback dialog puts the old price back at the double and the grid reads the
// chosen category again.
#include "fixture_actions_produits.h"

#include "presentation/widgets/dialogs/dialog_rollback.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>

namespace tests {
namespace {

class RetourArrierePageTest : public ActionsProduitsTest {
protected:
    // Clicks the cell, Enter opens its editor, the text replaces what it holds, Enter commits.
    void saisir(qint64 idProduit, const QString& champ, const QString& texte)
    {
        const int c = grille()->modele()->indiceColonne(champ);
        ASSERT_GE(c, 0) << champ.toStdString();
        QTableView* v = grille()->vuePourColonne(c);
        const QModelIndex index = v->model()->index(ligne(idProduit), c);
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
        QTest::keyClick(v, Qt::Key_Return);
        auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editeur, nullptr) << champ.toStdString();
        editeur->selectAll();
        QTest::keyClicks(editeur, texte);
        QTest::keyClick(editeur, Qt::Key_Return);
    }
    double prixBoutique(qint64 id) const
    {
        return boutique.element(QStringLiteral("products"), id)->champs.valeur(QStringLiteral("price")).toDouble();
    }
};

TEST_F(RetourArrierePageTest, LeRetourArriereRemetLePrixALaBoutiqueEtRelitLaCategorieChoisie)
{
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 1; }, 10000));
    saisir(1, QStringLiteral("prix"), QStringLiteral("12"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prixBoutique(1) == 12.0; }, 10000));
    patienter(std::chrono::milliseconds(300));

    const int avant = chargements();
    vue()->setFocus();
    QTest::keyClick(vue(), Qt::Key_Z, Qt::ControlModifier);
    DialogRollback* dialogue = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialogue = page->findChild<DialogRollback*>();
            auto* tout = dialogue ? dialogue->findChild<QCheckBox*>(DialogRollback::nomCaseTout) : nullptr;
            return dialogue && dialogue->isVisible() && tout && tout->isEnabled()
                   && dialogue->findChild<QFrame*>(QStringLiteral("ligneRollback"));
        },
        5000));
    // The change's row, chosen as a user does, then confirmed.
    QFrame* rangee = dialogue->findChild<QFrame*>(QStringLiteral("ligneRollback"));
    QTest::mouseClick(rangee, Qt::LeftButton, {}, QPoint(rangee->width() - 40, 10));
    auto* confirmer = dialogue->findChild<QPushButton*>(DialogRollback::nomBoutonConfirmer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmer->isEnabled(); }, 3000));
    QTest::mouseClick(confirmer, Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return prixBoutique(1) == 10.0; }, 15000));
    ASSERT_TRUE(attendreNouveauChargement(avant));
    EXPECT_TRUE(chargeDe(5));
    EXPECT_EQ(page->idCategorieSelectionnee(), std::optional<qint64>(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && ligne(1) >= 0; }, 5000));
    EXPECT_DOUBLE_EQ(grille()->modele()->ligne(grille()->ligneModele(ligne(1))).value("prix").toDouble(), 10.0);
}

} // namespace
} // namespace tests
