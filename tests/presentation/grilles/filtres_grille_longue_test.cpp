// A column filter typed on a grid of 50,000 rows: the rows are tested over several turns of the
// event loop, the former rows shown meanwhile, and what changes during that pass (a cell read
// back from the shop, new rows, another letter typed) is in the rows shown once it ends. A grid
// closed during a pass leaves nothing behind.
#include "presentation/grilles/fenetre_grille.h"
#include "presentation/widgets/grille/vue_grille.h"

#include <QLineEdit>
#include <QPointer>
#include <algorithm>

namespace tests {
namespace {

constexpr int nombre = 50000;

QList<LigneGrille> lignesNommees(int nombreLignes, const QString& prefixe)
{
    QList<LigneGrille> lignes;
    lignes.reserve(nombreLignes);
    for (int i = 1; i <= nombreLignes; ++i)
        lignes.append({{"id", i}, {"nom", prefixe + QString::number(i)}});
    return lignes;
}

class FiltresGrilleLongueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OptionsDataGrid options;
        // The filter applies with no delay: one turn of the event loop after the keys starts it.
        options.configuration = HelperScreen::obtenirConfigurationGrille();
        options.configuration->delaiFiltre = std::chrono::milliseconds(0);
        ecran.montrer(HelperScreen::construireDataGridComplet(
            true, {HelperScreen::construireColonne("id", "Id"), HelperScreen::construireColonne("nom", "Nom")}, 1,
            lignesNommees(nombre, QStringLiteral("Produit ")), std::move(options)));
        QObject::connect(grille()->modeleFiltre(), &ModeleFiltreGrille::filtresAppliques, [this] { ++appliques; });
    }

    GrilleDonnees* grille() { return ecran.grille; }

    // The filter field of the name column, opened by a click on its title's filter zone.
    QLineEdit* ouvrirFiltre()
    {
        const int colonne = grille()->modele()->indiceColonne("nom");
        auto* entete = static_cast<EnteteGrille*>(grille()->vuePrincipale()->horizontalHeader());
        QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, entete->zoneFiltre(colonne).center());
        return qobject_cast<QLineEdit*>(QApplication::activePopupWidget());
    }

    // The keys typed, then one turn of the event loop: the pass has tested its first rows only.
    void taper(QLineEdit* champ, const QString& texte)
    {
        QTest::keyClicks(champ, texte);
        QApplication::processEvents();
    }

    QList<qint64> idsAffiches()
    {
        QList<qint64> ids;
        const QAbstractItemModel* vue = grille()->vuePrincipale()->model();
        for (int r = 0; r < vue->rowCount(); ++r)
            ids.append(vue->index(r, 0).data(Qt::EditRole).toLongLong());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    FenetreGrille ecran;
    int appliques = 0;
};

// The ids of the rows whose name holds `texte`, as the grid's model holds them now.
QList<qint64> idsAttendus(const ModeleGrille& modele, const QString& texte)
{
    QList<qint64> ids;
    for (const LigneGrille& ligne : modele.lignes()) {
        if (ligne.value("nom").toString().contains(texte, Qt::CaseInsensitive))
            ids.append(ligne.value("id").toLongLong());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(FiltresGrilleLongueTest, CeQuiChangePendantLaPasseEstDansLesLignesAffichees)
{
    struct Cas {
        const char* nom;
        // Runs once the pass has started; the filter the rows end with.
        std::function<QString(QLineEdit*)> pendant;
    };
    const QList<Cas> cas{
        {"rien", [](QLineEdit*) { return QStringLiteral("Produit 12"); }},
        // The first row was tested already, the last not yet.
        {"cellules lues de la boutique",
         [this](QLineEdit*) {
             grille()->modele()->remplacerValeur(0, "nom", QStringLiteral("Lampe Produit 12"));
             grille()->modele()->remplacerValeur(nombre - 1, "nom", QStringLiteral("Casserole"));
             grille()->modele()->remplacerValeur(1200, "nom", QStringLiteral("Tasse"));
             return QStringLiteral("Produit 12");
         }},
        {"autres lignes",
         [this](QLineEdit*) {
             grille()->definirLignes(lignesNommees(nombre / 2, QStringLiteral("Article Produit 1")));
             return QStringLiteral("Produit 12");
         }},
        {"une lettre de plus",
         [this](QLineEdit* champ) {
             taper(champ, QStringLiteral("3"));
             return QStringLiteral("Produit 123");
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        grille()->definirLignes(lignesNommees(nombre, QStringLiteral("Produit ")));
        QLineEdit* champ = ouvrirFiltre();
        ASSERT_NE(champ, nullptr);
        QTest::keyClick(champ, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(champ, Qt::Key_Delete);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grille()->nombreLignes() == nombre; }, 10000));
        appliques = 0;

        taper(champ, QStringLiteral("Produit 12"));
        // Under way: the rows shown are still every row.
        EXPECT_EQ(appliques, 0);
        EXPECT_EQ(grille()->nombreLignes(), nombre);
        const QString filtre = c.pendant(champ);
        const QList<qint64> attendus = idsAttendus(*grille()->modele(), filtre);
        ASSERT_FALSE(attendus.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return idsAffiches() == attendus; }, 20000));
        EXPECT_EQ(grille()->nombreLignes(), attendus.size());
        QTest::keyClick(champ, Qt::Key_Return);
    }
}

TEST_F(FiltresGrilleLongueTest, UneGrilleFermeePendantLaPasseNeLaissePasDeTravail)
{
    QLineEdit* champ = ouvrirFiltre();
    ASSERT_NE(champ, nullptr);
    taper(champ, QStringLiteral("Produit 12"));
    ASSERT_EQ(appliques, 0);
    QPointer<ModeleFiltreGrille> filtre(grille()->modeleFiltre());
    QTest::keyClick(champ, Qt::Key_Escape);
    delete grille();
    ecran.grille = nullptr;
    QTest::qWait(100);
    EXPECT_TRUE(filtre.isNull());
    EXPECT_EQ(appliques, 0);
}

} // namespace
} // namespace tests
