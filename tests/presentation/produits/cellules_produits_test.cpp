// The product grid's cells on a shown grid, driven by clicks: the stock badge's colours, the
// numeric sort of prices, the two-click switches, what two selected rows disable, the "%"
// badge once the markers are loaded, the edit list of a select column, and the thumbnails:
// loaded for painted rows only, once, again when the reload counter moves.
#include "presentation/grilles/fenetre_grille.h"
#include "support/attente_condition.h"
#include "presentation/produits/produits_exemple.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/colonnes_produits.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/data_display/image_produit_lazy.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "services/utils/rechargement_images.h"
#include "support/ecart_defilement.h"
#include "support/facteur_instrumentation.h"

#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>

namespace tests {
namespace {

// One recorded call of modifierProduitParChamp, in the order of its arguments. idDeclinaison stays
// empty when the edited row is the product's own, and holds the combination's id, such as 12, when
// the click fell on a combination's row.
struct Modification {
    qint64 id;
    QString champ;
    QVariant ancienne;
    QVariant nouvelle;
    std::optional<qint64> idDeclinaison;
};

// Runs the real cells inside a real grid and records what they ask for instead of acting on it. A
// test calls construire first, since every helper below goes through the grid shown there, then
// clicks by row and field name and reads the three lists.
class CellulesProduitsTest : public ::testing::Test {
protected:
    // One shop: the shop column needs the configuration's shops, which the page's tests bring.
    void construire(ContexteLignesProduits contexte = contexteExemple(false, false), QList<Produit> produits = catalogueExemple())
    {
        ActionsCellulesProduits actions;
        actions.modifierProduitParChamp = [this](qint64 id, QString champ, QVariant a, QVariant n, std::optional<qint64> d) {
            modifications.append({id, champ, a, n, d});
        };
        // Recorded as column key and product id, such as "categorie_1". The dialogue is ended at
        // once, because one left open makes the cells ignore the next click, as
        // UnDialogueOuvertBloqueLesAutres shows.
        actions.ouvrirPopup = [this](QString cle, Produit p, std::optional<DeclinaisonProduit>) {
            popups.append(cle + "_" + QString::number(p.idProduit));
            cellules->terminerDialogue();
        };
        // Ended at once for the same reason as the popups: an image click left unfinished would
        // hold back the clicks that follow.
        actions.gererClicImage = [this](Produit p) {
            images.append(p.idProduit);
            cellules->terminerDialogue();
        };
        // Made before the columns, whose callback hands each column's options to habiller on this
        // object.
        cellules = new CellulesProduits(&marques, actions, ecran.page);
        cellules->definirProduits(std::make_shared<const QList<Produit>>(produits));
        cellules->definirContexte(contexte);
        const auto colonnes = ColonnesProduits::construireColonnes(
            contexte.colonnes, contexte.multiBoutique, true,
            [this](const QString& cle, OptionsColonne o) { return cellules->habiller(cle, std::move(o)); });
        // The rows come from the same products and context as the cells were given, so that a row
        // and the cell drawn on it speak of the same product.
        GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
            true, colonnes, 1, LignesProduits::convertirProduitsEnRows(produits, contexte), {});
        cellules->definirGrille(grille);
        // The height limits how many rows are painted, which the thumbnail counts below rely on;
        // the width leaves room for the columns that are clicked by position.
        ecran.fenetre.resize(1500, 600);
        ecran.montrer(grille);
    }

    QTableView* vue() const { return ecran.grille->vuePrincipale(); }
    int colonne(const QString& champ) const { return ecran.grille->modele()->indiceColonne(champ); }
    QRect rectCellule(int ligne, const QString& champ) const
    {
        // In the viewport's coordinates, as both mouseClick and grab expect below. The row is the
        // one the view shows, so after a sort it means the sorted position.
        return vue()->visualRect(vue()->model()->index(ligne, colonne(champ)));
    }
    // Clicks the middle of the cell, then runs the pending events so that the test sees their
    // effects. Pass ControlModifier to add a row to the selection.
    void cliquer(int ligne, const QString& champ, Qt::KeyboardModifiers modificateurs = {})
    {
        QTest::mouseClick(vue()->viewport(), Qt::LeftButton, modificateurs, rectCellule(ligne, champ).center());
        QApplication::processEvents();
    }
    // Whether the cell, as drawn now, holds a pixel of that colour.
    bool celluleContient(int ligne, const QString& champ, const QColor& couleur)
    {
        // Drawn now rather than at the next event loop pass, so a state changed just before the
        // call is in the picture.
        vue()->viewport()->repaint();
        const QImage image = vue()->viewport()->grab(rectCellule(ligne, champ)).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // An exact match on red, green and blue, with alpha left out. Blended pixels at
                // the edge of a badge or a letter do not count, but one pixel of the flat colour
                // is enough.
                if (image.pixelColor(x, y).rgb() == couleur.rgb())
                    return true;
            }
        }
        return false;
    }
    QVariant valeurAffichee(int ligne, const QString& champ) const
    {
        // The value under the edit role, not the displayed text, so tests can compare numbers,
        // booleans and choice keys directly.
        return vue()->model()->index(ligne, colonne(champ)).data(Qt::EditRole);
    }

    FenetreGrille ecran;
    MarquesCellules marques;
    // Null until construire has run.
    CellulesProduits* cellules = nullptr;
    QList<Modification> modifications;
    QStringList popups;
    QList<qint64> images;
};

TEST_F(CellulesProduitsTest, BadgesDeStockRougeOrangeVert)
{
    construire();
    // Stylo 0, Tee 10, Carnet 11 (Mug: 4 + 6 of its combinations).
    EXPECT_TRUE(celluleContient(3, "quantity", CellulesProduits::couleursStock(0).fond));
    EXPECT_TRUE(celluleContient(1, "quantity", CellulesProduits::couleursStock(10).fond));
    EXPECT_TRUE(celluleContient(2, "quantity", CellulesProduits::couleursStock(11).fond));
    // Fixes the upper bound of the middle colour: a stock of 10 must not take the colour of 11.
    // With the lines below, zero and negative stocks share one colour, 1 to 10 a second, and 11
    // starts the third.
    EXPECT_FALSE(celluleContient(1, "quantity", CellulesProduits::couleursStock(11).fond));
    EXPECT_NE(CellulesProduits::couleursStock(0).fond, CellulesProduits::couleursStock(1).fond);
    EXPECT_EQ(CellulesProduits::couleursStock(1).fond, CellulesProduits::couleursStock(10).fond);
    EXPECT_EQ(CellulesProduits::couleursStock(-3).fond, CellulesProduits::couleursStock(0).fond);
}

// The prices are chosen so that the two orders differ: sorted as text they would give 10, 12.25,
// 2, 9.5, while as numbers they give 2, 9.5, 10, 12.25.
TEST_F(CellulesProduitsTest, UnClicSurLeTitreDuPrixTrieNumeriquement)
{
    construire();
    QHeaderView* entete = vue()->horizontalHeader();
    const int section = colonne("prix");
    // The section's position already takes horizontal scrolling into account. The 20 pixels keep
    // the click off the section's edge, where a header takes a press as the start of a resize.
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {},
                      QPoint(entete->sectionViewportPosition(section) + 20, entete->height() / 2));
    QApplication::processEvents();
    QList<double> prix;
    for (int r = 0; r < 4; ++r)
        prix.append(valeurAffichee(r, "prix").toDouble());
    EXPECT_EQ(prix, (QList<double>{2, 9.5, 10, 12.25}));
}

TEST_F(CellulesProduitsTest, UnInterrupteurDemandeDeuxClicsSurLaMemeCellule)
{
    construire();
    cliquer(0, "active");
    EXPECT_EQ(cellules->toggleArme()->cle(), QString("produit_1_active"));
    // A click on another switch moves the armed state there and changes nothing, so row 0 would
    // need two new clicks.
    cliquer(1, "active");
    EXPECT_EQ(cellules->toggleArme()->cle(), QString("produit_2_active"));
    EXPECT_TRUE(modifications.isEmpty());

    // The second click on the armed cell sends the change, from true to false, keeps the new value
    // under the cell's key, updates the row and disarms the switch.
    cliquer(1, "active");
    ASSERT_EQ(modifications.size(), 1);
    EXPECT_EQ(modifications.at(0).id, 2);
    EXPECT_EQ(modifications.at(0).champ, "active");
    EXPECT_EQ(modifications.at(0).ancienne, true);
    EXPECT_EQ(modifications.at(0).nouvelle, false);
    EXPECT_EQ(modifications.at(0).idDeclinaison, std::nullopt);
    EXPECT_EQ(cellules->booleensModifies().value("produit_2_active"), false);
    EXPECT_EQ(valeurAffichee(1, "active"), false);
    EXPECT_FALSE(cellules->toggleArme()->cle().has_value());
}

TEST_F(CellulesProduitsTest, SurUneLigneDeDeclinaisonLaCleResteCelleDuProduit)
{
    // With combinations shown, rows 0 and 1 belong to the same product. The click on row 1 reports
    // combination 12, but the switch's value is kept for the product, which is why row 0 changes
    // too.
    construire(contexteExemple(true, false));
    cliquer(1, "active");
    cliquer(1, "active");
    ASSERT_EQ(modifications.size(), 1);
    EXPECT_EQ(modifications.at(0).idDeclinaison, 12);
    // Both rows of the product show the change.
    EXPECT_EQ(valeurAffichee(0, "active"), false);
    EXPECT_EQ(valeurAffichee(1, "active"), false);
}

TEST_F(CellulesProduitsTest, DeuxLignesSelectionneesNeDeclenchentRienDansLesCellules)
{
    construire();
    // One popup and one image click that do work, so that the unchanged lists at the end prove the
    // cells were blocked and not merely missed by the clicks.
    cliquer(0, "categorie");
    cliquer(0, "logo");
    EXPECT_EQ(popups, QStringList{"categorie_1"});
    EXPECT_EQ(images, QList<qint64>{1});

    cliquer(1, "id_produit");
    cliquer(2, "id_produit", Qt::ControlModifier);
    ASSERT_EQ(ecran.grille->lignesSelectionnees().size(), 2);
    // The test hands the selection count to the cells itself, after checking that the grid really
    // has two rows selected.
    cellules->definirNombreSelections(2);
    // Two clicks on the same switch would normally send a change; here they must not even arm it.
    cliquer(1, "active");
    cliquer(1, "active");
    cliquer(1, "categorie");
    cliquer(1, "description");
    cliquer(1, "logo");
    EXPECT_FALSE(cellules->toggleArme()->cle().has_value());
    EXPECT_TRUE(modifications.isEmpty());
    EXPECT_EQ(popups, QStringList{"categorie_1"});
    EXPECT_EQ(images, QList<qint64>{1});
}

TEST_F(CellulesProduitsTest, UnDialogueOuvertBloqueLesAutres)
{
    construire();
    cellules->definirDialogueOuvert(true);
    cliquer(0, "caracteristiques");
    EXPECT_TRUE(popups.isEmpty());
    cellules->terminerDialogue();
    cliquer(0, "caracteristiques");
    EXPECT_EQ(popups, QStringList{"caracteristiques_1"});
}

TEST_F(CellulesProduitsTest, LeBadgePourcentApparaitUneFoisLesMarqueursCharges)
{
    construire();
    const QColor orange(0xFF, 0x98, 0x00);
    EXPECT_FALSE(celluleContient(0, "prix", orange));
    // The identifiers are given but the last argument says they are not loaded yet, so no badge
    // may show. The same set with true then brings it out, on product 1 only and in "prix" but not
    // in "prixTtc".
    cellules->definirPrixSpeciaux({1}, {}, false);
    EXPECT_FALSE(celluleContient(0, "prix", orange));
    cellules->definirPrixSpeciaux({1}, {}, true);
    EXPECT_TRUE(celluleContient(0, "prix", orange));
    EXPECT_FALSE(celluleContient(1, "prix", orange));
    EXPECT_FALSE(celluleContient(0, "prixTtc", orange));
    EXPECT_EQ(vue()->model()->index(0, colonne("prix")).data(Qt::ToolTipRole).toString(),
              traduire("produits.menu_gerer_prix_speciaux"));
}

TEST_F(CellulesProduitsTest, UneColonneDeChoixSEditeParSaListe)
{
    ContexteLignesProduits contexte = contexteExemple(false, false);
    // Set before construire, because the columns are built from this context.
    contexte.colonnes.colonnesVisibles.insert("condition", true);
    construire(contexte);
    ecran.grille->definirCelluleCourante(0, colonne("condition"));
    ecran.touche(Qt::Key_Return);
    // Return on the current cell opens its editor, which takes the focus; that is how the test
    // reaches the list.
    auto* liste = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(liste, nullptr);
    EXPECT_EQ(liste->count(), 3);
    EXPECT_EQ(liste->currentData(), "new");
    // Selects the third choice; the next Return commits it, and the row then holds the choice's
    // key "refurbished" rather than its label.
    liste->setCurrentIndex(2);
    ecran.touche(Qt::Key_Return);
    EXPECT_EQ(valeurAffichee(0, "condition"), "refurbished");
}

TEST_F(CellulesProduitsTest, SeulesLesLignesPeintesChargentUneVignette)
{
    QList<Produit> produits;
    for (int i = 1; i <= 400; ++i)
        produits.append(produitExemple(i, QStringLiteral("P%1").arg(i), i, i));
    construire(contexteExemple(false, false), produits);
    QApplication::processEvents();
    // Counts the loaders made by painting the first screen: at least one, and far fewer than the
    // 400 rows. The jump to the bottom may add another screen's worth, and the return to the top
    // none, since those rows already have theirs.
    const int visibles = cellules->vignettes()->nombreChargeurs();
    EXPECT_GT(visibles, 0);
    EXPECT_LT(visibles, 40);
    vue()->scrollToBottom();
    QApplication::processEvents();
    const int apresDefilement = cellules->vignettes()->nombreChargeurs();
    EXPECT_LT(apresDefilement, 80);
    vue()->scrollToTop();
    QApplication::processEvents();
    EXPECT_EQ(cellules->vignettes()->nombreChargeurs(), apresDefilement);
}

TEST_F(CellulesProduitsTest, CinquanteMilleLignesDefilentSansRetenirLeFilDInterface)
{
    QList<Produit> produits;
    produits.reserve(50000);
    for (int i = 1; i <= 50000; ++i)
        produits.append(produitExemple(i, QStringLiteral("P%1").arg(i), i % 100, i % 40));
    construire(contexteExemple(false, false), produits);
    // An unexposed window is not painted, and without painting there would be no thumbnail work to
    // measure.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ecran.fenetre));
    // Every row seen for the first time: its thumbnail's loader set up as it is drawn.
    const EcartsDefilement ecarts = ecartsDefilement(*vue(), std::chrono::milliseconds(5));
    // Confirms that the scroll reached the last row, so the figures below cover the whole list.
    EXPECT_EQ(vue()->rowAt(vue()->viewport()->height() - 1), 49999);
    // The loader count must stay near its limit however many rows went by; the 100 is a margin
    // over it, not a second limit.
    EXPECT_LE(cellules->vignettes()->nombreChargeurs(), WidgetImageProduitLazy::limiteChargeurs + 100);
    // The check is on the time the thread itself was held, with the bound scaled by
    // facteurInstrumentation. The wall clock time is only printed, as it also counts what the rest
    // of the machine does.
    EXPECT_LE(ecarts.fil, 50 * facteurInstrumentation) << "the UI thread was held " << ecarts.fil << " ms (" << ecarts.murale
                                                       << " ms on the wall clock)";
}

// The thumbnails' loaders over a configuration that counts its look-ups, on real files.
class VignettesProduitsTest : public ::testing::Test {
protected:
    VignettesProduitsTest()
    {
        // The configuration keeps a pointer to the fixture's counter, which outlives the widgets
        // that the tests create as local variables.
        configuration.compteur = &compteur;
        // Each look-up is counted, even one that finds nothing. A product without a file yields an
        // optional that does hold a value, a null QString, and not an empty optional.
        configuration.chargeurChemin = [this](const Produit& p) -> QCoro::Task<std::optional<QString>> {
            ++recherches[p.idProduit];
            co_return chemins.value(p.idProduit);
        };
        // A product without a main image has an invalid QVariant as its identity.
        configuration.identite = [](const Produit& p) { return p.idImagePrincipale ? QVariant(*p.idImagePrincipale) : QVariant(); };
        configuration.dateModification = [](const Produit& p) -> std::optional<QDateTime> {
            return p.dateModification ? std::optional(p.dateModification->versQDateTime()) : std::nullopt;
        };
    }
    // Writes a real PNG and registers its path; products that never pass through here have no file
    // to load. The temporary directory removes the files with the fixture.
    void ecrireImage(qint64 id)
    {
        const QString chemin = dossier.filePath(QStringLiteral("%1.png").arg(id));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(chemin, "PNG");
        chemins.insert(id, chemin);
    }
    // Asks for the thumbnail again and again, as repeated painting would, until it leaves the
    // loading state or two seconds pass. A timeout is not reported here: the caller sees it as a
    // state that is still loading.
    VignetteProduit attendre(WidgetImageProduitLazy& vignettes, const QString& cle, const Produit& p)
    {
        tests::attendreAuPlus([&] { return vignettes.vignette(cle, p).contenu != ChargeurImageLazy::Contenu::chargement; }, 2000);
        return vignettes.vignette(cle, p);
    }

    CompteurRechargementImages compteur;
    ConfigurationImageLazy<Produit> configuration;
    QTemporaryDir dossier;
    QHash<qint64, QString> chemins;
    QHash<qint64, int> recherches;
};

TEST_F(VignettesProduitsTest, UneFoisPuisAuCompteurDeRechargement)
{
    ecrireImage(1);
    WidgetImageProduitLazy vignettes(configuration);
    Produit avec = produitExemple(1, "Mug", 1, 1);
    avec.idImagePrincipale = "5";
    Produit sans = produitExemple(2, "Tee", 1, 1);
    EXPECT_EQ(vignettes.vignette("1_0", avec).contenu, ChargeurImageLazy::Contenu::chargement);
    EXPECT_EQ(recherches.value(1), 0);   // bound just after, never while drawing
    EXPECT_EQ(attendre(vignettes, "1_0", avec).contenu, ChargeurImageLazy::Contenu::image);
    EXPECT_FALSE(vignettes.vignette("1_0", avec).image.isNull());
    EXPECT_EQ(attendre(vignettes, "2_0", sans).contenu, ChargeurImageLazy::Contenu::substitut);
    // Drawn again and again: no new look-up.
    for (int i = 0; i < 5; ++i)
        vignettes.vignette("1_0", avec);
    QApplication::processEvents();
    EXPECT_EQ(recherches.value(1), 1);

    compteur.incrementer();
    // Lets the reload begin. Without this pause the wait below could end at once on the image
    // already held.
    QTest::qWait(20);
    EXPECT_EQ(attendre(vignettes, "1_0", avec).contenu, ChargeurImageLazy::Contenu::image);
    EXPECT_EQ(recherches.value(1), 2);
    // The counter reaches the loader of product 2 as well, although the test has not asked for
    // that thumbnail again.
    EXPECT_EQ(recherches.value(2), 2);

    // A new modification date reloads; the same value does not.
    avec.dateModification = DateHeure::local(2025, 1, 2);
    // The wait asks several times with the same new date, yet the count goes from 2 to 3 only: the
    // change of date triggers the look-up, not the call.
    attendre(vignettes, "1_0", avec);
    QApplication::processEvents();
    EXPECT_EQ(recherches.value(1), 3);
}

TEST_F(VignettesProduitsTest, UnLongDefilementGardePeuDeChargeursSansRechercherDeNouveau)
{
    ecrireImage(1);
    WidgetImageProduitLazy vignettes(configuration);
    const auto produit = [](qint64 id) {
        Produit p = produitExemple(id, QStringLiteral("P%1").arg(id), 1, 1);
        p.idImagePrincipale = QString::number(id);
        return p;
    };
    const auto cle = [](qint64 id) { return QString::number(id) + QStringLiteral("_0"); };
    // The first screen drawn until found, then 3,000 rows scrolled by screens of 30.
    for (qint64 id = 1; id <= 30; ++id)
        attendre(vignettes, cle(id), produit(id));
    ASSERT_EQ(vignettes.vignette(cle(1), produit(1)).contenu, ChargeurImageLazy::Contenu::image);
    int plusGrand = 0;
    // From 31 to 3000 by steps of 30 makes 99 screens. Events run once per screen, so the count is
    // taken after each screen's pending work.
    for (qint64 debut = 31; debut <= 3000; debut += 30) {
        for (qint64 id = debut; id < debut + 30; ++id)
            vignettes.vignette(cle(id), produit(id));
        QApplication::processEvents();
        plusGrand = std::max(plusGrand, vignettes.nombreChargeurs());
    }
    // The limit may be passed by one screen of 30 rows at most, not by an amount that grows with
    // the distance scrolled.
    EXPECT_LE(plusGrand, WidgetImageProduitLazy::limiteChargeurs + 30);

    // Back at the top: the thumbnails found show at once, nothing is looked up again.
    for (qint64 id = 1; id <= 30; ++id) {
        // Asked once, with no wait: any state but loading means the earlier result was kept,
        // including for products 2 to 30, which have no file.
        const VignetteProduit vignette = vignettes.vignette(cle(id), produit(id));
        EXPECT_NE(vignette.contenu, ChargeurImageLazy::Contenu::chargement) << id;
    }
    EXPECT_FALSE(vignettes.vignette(cle(1), produit(1)).image.isNull());
    QApplication::processEvents();
    EXPECT_EQ(recherches.value(1), 1);
    EXPECT_EQ(recherches.value(2), 1);

    // The reload counter reads the painted rows again; another product value too.
    compteur.incrementer();
    EXPECT_EQ(attendre(vignettes, cle(1), produit(1)).contenu, ChargeurImageLazy::Contenu::image);
    EXPECT_EQ(recherches.value(1), 2);
    attendre(vignettes, cle(2), produit(2));
    EXPECT_EQ(recherches.value(2), 2);
    // Same key and same image, only the modification date differs. The look-up comes after the
    // call and not during it, hence the wait for the third one.
    Produit autre = produit(2);
    autre.dateModification = DateHeure::local(2025, 1, 2);
    vignettes.vignette(cle(2), autre);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recherches.value(2) == 3; }, 2000));
}

} // namespace
} // namespace tests
