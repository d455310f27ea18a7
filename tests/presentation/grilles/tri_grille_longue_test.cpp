// A click on a column title of a grid of 20,000 rows: the keys are ordered off the UI thread, the
// former order shown meanwhile, then the rows are placed at once, the current cell on its row.
// What changes before or after (a cell read back from the shop, new rows, every value, a filter
// typed) is in its place once the grid settles.
#include "presentation/grilles/fenetre_grille.h"
#include "presentation/widgets/grille/vue_grille.h"

#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <numeric>

namespace tests {
namespace {

constexpr int nombreLignesTri = 20000;

// Prices spread over a hundred values, many rows sharing each: equal keys keep their own order.
QList<LigneGrille> lignesPrix(int nombreLignes, int graine)
{
    QList<LigneGrille> lignes;
    lignes.reserve(nombreLignes);
    for (int i = 1; i <= nombreLignes; ++i) {
        lignes.append({{"id", i},
                       {"nom", QStringLiteral("Produit %1").arg(i)},
                       {"prix", ((i * 7919 + graine) % 100) / 4.0}});
    }
    return lignes;
}

class TriGrilleLongueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OptionsDataGrid options;
        options.configuration = HelperScreen::obtenirConfigurationGrille();
        options.configuration->delaiFiltre = std::chrono::milliseconds(0);
        ecran.montrer(HelperScreen::construireDataGridComplet(
            true,
            {HelperScreen::construireColonne("id", "Id"), HelperScreen::construireColonne("nom", "Nom"),
             HelperScreen::construireColonne("prix", "Prix")},
            1, lignesPrix(nombreLignesTri, 0), std::move(options)));
    }

    GrilleDonnees* grille() { return ecran.grille; }
    EnteteGrille* entete() { return static_cast<EnteteGrille*>(grille()->vuePrincipale()->horizontalHeader()); }

    // A click on the column's title, beside its filter zone.
    void cliquerTitre(const char* champ)
    {
        const int colonne = grille()->modele()->indiceColonne(champ);
        const QRect zone = entete()->zoneFiltre(colonne);
        const int x = entete()->sectionViewportPosition(colonne) + 12;
        QTest::mouseClick(entete()->viewport(), Qt::LeftButton, {}, QPoint(x, zone.center().y()));
    }

    QLineEdit* ouvrirFiltre(const char* champ)
    {
        const int colonne = grille()->modele()->indiceColonne(champ);
        QTest::mouseClick(entete()->viewport(), Qt::LeftButton, {}, entete()->zoneFiltre(colonne).center());
        return qobject_cast<QLineEdit*>(QApplication::activePopupWidget());
    }

    QList<qint64> idsAffiches()
    {
        QList<qint64> ids;
        const QAbstractItemModel* vue = grille()->vuePrincipale()->model();
        ids.reserve(vue->rowCount());
        for (int r = 0; r < vue->rowCount(); ++r)
            ids.append(vue->index(r, 0).data(Qt::EditRole).toLongLong());
        return ids;
    }

    // The ids of the model's rows whose name holds `filtre`, by price in `ordre`, equal prices in
    // the rows' own order.
    QList<qint64> ordreAttendu(Qt::SortOrder ordre, const QString& filtre = {})
    {
        QList<LigneGrille> lignes;
        for (const LigneGrille& ligne : grille()->modele()->lignes()) {
            if (ligne.value("nom").toString().contains(filtre, Qt::CaseInsensitive))
                lignes.append(ligne);
        }
        std::stable_sort(lignes.begin(), lignes.end(), [ordre](const LigneGrille& a, const LigneGrille& b) {
            const double pa = a.value("prix").toDouble();
            const double pb = b.value("prix").toDouble();
            return ordre == Qt::AscendingOrder ? pa < pb : pb < pa;
        });
        QList<qint64> ids;
        for (const LigneGrille& ligne : std::as_const(lignes))
            ids.append(ligne.value("id").toLongLong());
        return ids;
    }

    bool attendreOrdre(Qt::SortOrder ordre, const QString& filtre = {})
    {
        return QTest::qWaitFor([&] { return idsAffiches() == ordreAttendu(ordre, filtre); }, 20000);
    }

    qint64 idCourant()
    {
        const std::optional<PositionCellule> courante = grille()->celluleCourante();
        if (!courante)
            return -1;
        return grille()->modele()->ligne(grille()->ligneModele(courante->ligne)).value("id").toLongLong();
    }

    FenetreGrille ecran;
};

TEST_F(TriGrilleLongueTest, UnClicSurLeTitreOrdonneLesLignesSansPerdreLaCelluleCourante)
{
    // The current cell on the fourth row, by a click.
    const QRect cellule = grille()->vuePrincipale()->visualRect(grille()->vuePrincipale()->model()->index(3, 1));
    QTest::mouseClick(grille()->vuePrincipale()->viewport(), Qt::LeftButton, {}, cellule.center());
    ASSERT_EQ(idCourant(), 4);

    // Ascending, descending, then the rows' own order.
    cliquerTitre("prix");
    // Until the keys are ordered, the former order shows.
    EXPECT_EQ(idsAffiches().first(), 1);
    EXPECT_TRUE(attendreOrdre(Qt::AscendingOrder));
    EXPECT_EQ(idCourant(), 4);

    cliquerTitre("prix");
    EXPECT_TRUE(attendreOrdre(Qt::DescendingOrder));
    EXPECT_EQ(idCourant(), 4);

    cliquerTitre("prix");
    QList<qint64> propres(nombreLignesTri);
    std::iota(propres.begin(), propres.end(), 1);
    EXPECT_EQ(idsAffiches(), propres);
    EXPECT_EQ(idCourant(), 4);
}

// Wide columns, the view scrolled to the price: a sort keeps the columns in view and the current
// row in sight; a filter that takes the current row away leaves the current cell in its column.
TEST_F(TriGrilleLongueTest, LeTriEtLeFiltreLaissentLaCelluleCouranteEnVueDansSaColonne)
{
    for (int c = 0; c < 3; ++c)
        grille()->vuePrincipale()->horizontalHeader()->resizeSection(c, 700);
    QTableView* vue = grille()->vuePrincipale();
    const int colonnePrix = grille()->modele()->indiceColonne("prix");
    // The current cell on row 1's price, by keys: the view scrolls to it.
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(vue->model()->index(0, 0)).center());
    for (int c = 0; c < colonnePrix; ++c)
        ecran.touche(Qt::Key_Right);
    ASSERT_EQ(grille()->celluleCourante(), (PositionCellule{0, colonnePrix}));
    const int x = vue->horizontalScrollBar()->value();
    ASSERT_GT(x, 0);

    cliquerTitre("prix");
    ASSERT_TRUE(attendreOrdre(Qt::AscendingOrder));
    EXPECT_EQ(vue->horizontalScrollBar()->value(), x);
    EXPECT_EQ(idCourant(), 1);
    const QModelIndex courant = vue->currentIndex();
    EXPECT_TRUE(vue->viewport()->rect().intersects(vue->visualRect(courant)));

    // "Produit 2" leaves out row 1: the current cell stays on a price.
    QLineEdit* champ = ouvrirFiltre("nom");
    ASSERT_NE(champ, nullptr);
    QTest::keyClicks(champ, QStringLiteral("Produit 2"));
    QTest::keyClick(champ, Qt::Key_Return);
    ASSERT_TRUE(attendreOrdre(Qt::AscendingOrder, QStringLiteral("Produit 2")));
    ASSERT_TRUE(grille()->celluleCourante());
    EXPECT_EQ(grille()->celluleCourante()->colonne, colonnePrix);
    EXPECT_NE(idCourant(), 1);
}

TEST_F(TriGrilleLongueTest, CeQuiChangeAutourDuTriEstASaPlace)
{
    struct Cas {
        const char* nom;
        // Runs right after the click on the title (the keys being ordered) or once the rows are
        // sorted; the filter the rows end with.
        bool pendantLeCalcul;
        std::function<QString()> changer;
    };
    const QList<Cas> cas{
        {"une cellule lue de la boutique, une fois triee", false,
         [this] {
             grille()->modele()->remplacerValeur(nombreLignesTri - 1, "prix", -1.0);
             grille()->modele()->remplacerValeur(0, "prix", 99.0);
             return QString();
         }},
        {"une cellule lue de la boutique pendant le calcul", true,
         [this] {
             grille()->modele()->remplacerValeur(nombreLignesTri / 2, "prix", -2.0);
             return QString();
         }},
        {"d'autres lignes pendant le calcul", true,
         [this] {
             grille()->definirLignes(lignesPrix(nombreLignesTri / 2, 31));
             return QString();
         }},
        {"d'autres lignes une fois triee", false,
         [this] {
             grille()->definirLignes(lignesPrix(nombreLignesTri - 10, 17));
             return QString();
         }},
        {"toutes les valeurs une fois triee", false,
         [this] {
             grille()->modele()->actualiserLignes(lignesPrix(nombreLignesTri, 53));
             return QString();
         }},
        {"un filtre tape une fois triee", false,
         [this] {
             QLineEdit* champ = ouvrirFiltre("nom");
             EXPECT_NE(champ, nullptr);
             if (champ) {
                 QTest::keyClicks(champ, QStringLiteral("Produit 12"));
                 QTest::keyClick(champ, Qt::Key_Return);
             }
             return QStringLiteral("Produit 12");
         }},
        {"d'autres lignes une fois triee et filtree", false,
         [this] {
             QLineEdit* champ = ouvrirFiltre("nom");
             EXPECT_NE(champ, nullptr);
             if (champ) {
                 QTest::keyClicks(champ, QStringLiteral("Produit 3"));
                 QTest::keyClick(champ, Qt::Key_Return);
             }
             EXPECT_TRUE(attendreOrdre(Qt::AscendingOrder, QStringLiteral("Produit 3")));
             grille()->definirLignes(lignesPrix(nombreLignesTri, 71));
             return QStringLiteral("Produit 3");
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        grille()->modeleFiltre()->effacerFiltres();
        grille()->definirLignes(lignesPrix(nombreLignesTri, 0));
        // From the rows' own order, whatever the former case left.
        while (grille()->champTrie())
            cliquerTitre(grille()->champTrie()->toUtf8().constData());
        cliquerTitre("prix");
        QString filtre;
        if (c.pendantLeCalcul) {
            filtre = c.changer();
        } else {
            ASSERT_TRUE(attendreOrdre(Qt::AscendingOrder));
            filtre = c.changer();
        }
        EXPECT_TRUE(attendreOrdre(Qt::AscendingOrder, filtre));
        // A descending sort after the change places the same rows the other way.
        cliquerTitre("prix");
        EXPECT_TRUE(attendreOrdre(Qt::DescendingOrder, filtre));
    }
}

} // namespace
} // namespace tests
