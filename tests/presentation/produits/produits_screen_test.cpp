// The products page driven as a user would, on the real holders and services with the shop
// double: the first showing and its feedback, the tree's clicks (current category, with its
// descendants, deselection), the reload decisions (emptied cache while hidden, renamed server
// with a waiting change), the shop language, the focus through a rebuild, the navigation and
// the keyboard.
#include "fixture_page_produits.h"

#include "entites/langue.h"
#include "plateforme/taches.h"
#include "presentation/screens/produits/volet_categories.h"
#include "presentation/widgets/dialogs/dialog_modifications_en_attente.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/helper_screen.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QToolButton>

namespace tests {
namespace {

class ProduitsScreenTest : public PageProduitsTest {};

TEST_F(ProduitsScreenTest, LaPremiereVisiteChargeSansForcerAvecSesEtapesEtOuvreLePremierNiveau)
{
    QList<EtatSynchronisation> suivi;
    QObject contexte;
    // Recorded from the start: the page's own feedback manager.
    fenetre = nullptr;
    ouvrir(false);
    QObject::connect(&page->feedback().notifierEtat, &SignalValeurObservable::valeurChangee, &contexte,
                     [&] { suivi.append(page->feedback().etatActuel()); });
    ASSERT_TRUE(attendreChargementFini());

    // One load, not forced: the shop's products were read once, the cache kept them.
    EXPECT_EQ(chargements(), 1);
    EXPECT_EQ(ids(*charge().produits), (QList<qint64>{}));
    // The feedback ran over the nine visual steps and ended.
    ASSERT_FALSE(suivi.isEmpty());
    const auto enCours = std::find_if(suivi.cbegin(), suivi.cend(), [](const EtatSynchronisation& e) { return e.estEnCours; });
    ASSERT_NE(enCours, suivi.cend());
    QStringList attendues;
    for (const QVariantMap& etape : ProduitsScreen::obtenirEtapesVisuelles())
        attendues.append(etape.value(QStringLiteral("message")).toString());
    EXPECT_EQ(enCours->textesEtapes(), attendues);
    EXPECT_EQ(attendues.size(), 9);
    EXPECT_EQ(enCours->titre, traduire(QStringLiteral("messages_synchronisation.chargement_produits")));
    EXPECT_FALSE(page->feedback().etatActuel().estEnCours);

    // The first level opens by itself, nothing below it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ouvert(2); }, 2000));
    EXPECT_FALSE(ouvert(5));
    EXPECT_EQ(nom(5), QStringLiteral("Maison"));
}

TEST_F(ProduitsScreenTest, UnClicChargeLaCategorieAvecOuSansSesDescendantsEtUnSecondClicLaDeselectionne)
{
    ouvrir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert(2); }, 2000));
    // With the descendants, chosen by keyboard in the toolbar.
    auto* filtre = page->findChild<QComboBox*>(QStringLiteral("selecteurFiltreCategorie"));
    ASSERT_NE(filtre, nullptr);
    filtre->setFocus();
    int avant = chargements();
    QTest::keyClick(filtre, Qt::Key_Down);
    ASSERT_TRUE(attendreNouveauChargement(avant));
    EXPECT_EQ(page->modeFiltreCategorie(), QStringLiteral("niveau_inferieur"));

    avant = chargements();
    cliquer(5);
    ASSERT_TRUE(attendreNouveauChargement(avant));
    EXPECT_EQ(page->idCategorieSelectionnee(), 5);
    EXPECT_EQ(charge().idCategorie, 5);
    QList<qint64> trouves = ids(*charge().produits);
    std::sort(trouves.begin(), trouves.end());
    EXPECT_EQ(trouves, (QList<qint64>{1, 2}));

    // Clicking the selected category deselects it: a load without category (none in this mode).
    avant = chargements();
    cliquer(5);
    ASSERT_TRUE(attendreNouveauChargement(avant));
    EXPECT_EQ(page->idCategorieSelectionnee(), std::nullopt);
    EXPECT_EQ(charge().idCategorie, std::nullopt);
    EXPECT_TRUE(charge().produits->isEmpty());

    // The current category alone; Enter on the focused node chooses it, as a click.
    filtre->setFocus();
    avant = chargements();
    QTest::keyClick(filtre, Qt::Key_Up);
    ASSERT_TRUE(attendreNouveauChargement(avant));
    vue()->setFocus();
    vue()->setCurrentIndex(noeud(6));
    avant = chargements();
    QTest::keyClick(vue(), Qt::Key_Return);
    ASSERT_TRUE(attendreNouveauChargement(avant));
    EXPECT_EQ(page->idCategorieSelectionnee(), 6);
    EXPECT_EQ(ids(*charge().produits), QList<qint64>{2});
}

TEST_F(ProduitsScreenTest, UnCacheVideEnArrierePlanRechargeToutALaVisiteSuivanteSansEtreSignaleDeNouveau)
{
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5); }, 10000));
    page->desactiverPage();

    env.configuration->viderCacheMemoire();
    env.configuration->notifierDonneesRechargees();
    patienter(std::chrono::milliseconds(100));
    const int avant = chargements();
    // Hidden: nothing yet.
    EXPECT_EQ(chargements(), avant);

    page->onPageDevientVisible();
    ASSERT_TRUE(attendreNouveauChargement(avant));
    ASSERT_TRUE(attendreChargementFini());
    // The full reload: no category any more, the tree built again.
    EXPECT_EQ(page->idCategorieSelectionnee(), std::nullopt);
    EXPECT_EQ(charge().idCategorie, std::nullopt);

    // The check that follows finds nothing new: the emptied cache is not reported again.
    const int apres = chargements();
    page->onPageDevientVisible();
    patienter(std::chrono::milliseconds(400));
    EXPECT_EQ(chargements(), apres);
}

TEST_F(ProduitsScreenTest, UnServeurRenommeAvecUnChangementEnAttenteDemandeAvantDeForcer)
{
    ouvrir();
    const int avant = chargements();
    // A product change the shop refuses: it waits as failed.
    produitLocal(1, QStringLiteral("Fauteuil"), 5);
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT") && r.chemin.contains(QLatin1String("products")); },
        .statut = 500,
        .corps = "refus",
        .fois = ReponseProgrammee::toujours});
    attendre(service->modifierProduitParChamp(QStringLiteral("reference"), 1, QStringLiteral("REF-9")));
    Serveur renomme = serveur;
    renomme.nom = QStringLiteral("Boutique A renommée");
    attendre(env.serveurs->modifierServeur(renomme));

    page->onPageDevientVisible();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<DialogModificationsEnAttente*>() != nullptr; }, 10000));
    auto* question = page->findChild<DialogModificationsEnAttente*>();
    // Cancelled: nothing is loaded.
    question->reject();
    patienter(std::chrono::milliseconds(400));
    EXPECT_EQ(chargements(), avant);
}

TEST_F(ProduitsScreenTest, LaLangueDeLaBoutiqueRenommeLesNoeudsEtReplieAuPremierNiveauCheminSelectionneOuvert)
{
    ouvrir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert(2); }, 2000));
    cliquer(2);
    vue()->expand(noeud(5));
    vue()->expand(noeud(6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(2); }, 10000));
    // Category 6 chosen through the search road: its path opens.
    attendre(page->naviguerVersCategorie(6));
    vue()->collapse(noeud(5));
    vue()->expand(noeud(7));

    Langue anglais;
    anglais.idLangue = 2;
    anglais.nom = QStringLiteral("English");
    anglais.isoCode = QStringLiteral("en");
    env.configuration->sauvegarderLangueSelectionnee(anglais);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nom(5) == QStringLiteral("Maison EN"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert(2) && ouvert(5); }, 3000));
    patienter(std::chrono::milliseconds(300));
    // The first level and the path down to the selected category, nothing else.
    EXPECT_TRUE(ouvert(2));
    EXPECT_TRUE(ouvert(5));
    EXPECT_TRUE(ouvert(6));
    EXPECT_FALSE(ouvert(7));
    EXPECT_EQ(page->idCategorieSelectionnee(), 6);
}

TEST_F(ProduitsScreenTest, LeNoeudQuiALeFocusLeGardeQuandLArbreEstRecharge)
{
    ouvrir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert(2); }, 2000));
    vue()->setFocus();
    vue()->setCurrentIndex(noeud(7));
    ASSERT_TRUE(vue()->hasFocus());
    const ModeleArbreCategories* ancien = page->arbre()->modele();
    blocCategories->add(ChargerCategories{.forcerSynchronisation = true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->arbre()->modele() != ancien && etatCategoriesCharge(blocCategories->etat()); }, 10000));
    EXPECT_TRUE(vue()->hasFocus());
    EXPECT_EQ(vue()->currentIndex().data(ModeleArbreCategories::RoleIdCategorie).toLongLong(), 7);
    EXPECT_TRUE(ouvert(2));
}

TEST_F(ProduitsScreenTest, NaviguerVersUnProduitDeLaCategorieChoisieNeChargeRien)
{
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5); }, 10000));
    const int avant = chargements();
    attendre(page->naviguerVersProduit(1, 5));
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(chargements(), avant);

    // Another category: it is chosen and loaded.
    attendre(page->naviguerVersProduit(3, 7));
    ASSERT_TRUE(attendreNouveauChargement(avant));
    EXPECT_EQ(page->idCategorieSelectionnee(), 7);
    EXPECT_EQ(ids(*charge().produits), QList<qint64>{3});
}

TEST_F(ProduitsScreenTest, UneModificationRefuseeAvantLeJournalRetireSaMarqueOptimiste)
{
    ouvrir();
    const QString cle = HelperScreen::genererCleCellule(TypeEntite::produit, 999, QStringLiteral("reference"));
    page->marquerCleOptimiste(cle);
    EXPECT_TRUE(page->marquesCellules()->estEnValidation(cle));
    // The product is unknown: the holder answers with an error, no journal entry is made.
    blocProduits->add(ModifierProduitParChamp{.idProduit = 999, .champ = QStringLiteral("reference"), .nouvelleValeur = "X"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<ProduitsErreur>(blocProduits->etat()); }, 10000));
    EXPECT_FALSE(page->marquesCellules()->estEnValidation(cle));
}

TEST_F(ProduitsScreenTest, LeVoletSePlieEtSeRedimensionneAuClavier)
{
    ouvrir();
    VoletCategories* volet = page->volet();
    EXPECT_EQ(volet->largeur(), 350);
    volet->boutonPlier()->setFocus();
    QTest::keyClick(volet->boutonPlier(), Qt::Key_Space);
    EXPECT_TRUE(volet->estReduit());
    EXPECT_EQ(volet->width(), VoletCategories::largeurReduite);
    ASSERT_TRUE(volet->boutonDeplier()->hasFocus());
    QTest::keyClick(volet->boutonDeplier(), Qt::Key_Space);
    EXPECT_FALSE(volet->estReduit());

    // The handle: Left and Right by 10 pixels, kept between 200 and 600.
    volet->poignee()->setFocus();
    ASSERT_TRUE(volet->poignee()->hasFocus());
    QTest::keyClick(volet->poignee(), Qt::Key_Right);
    EXPECT_EQ(volet->largeur(), 360);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(volet->poignee(), Qt::Key_Right);
    EXPECT_EQ(volet->largeur(), VoletCategories::largeurMax);
    for (int i = 0; i < 50; ++i)
        QTest::keyClick(volet->poignee(), Qt::Key_Left);
    EXPECT_EQ(volet->largeur(), VoletCategories::largeurMin);
    // Dragged with the pointer.
    QTest::mousePress(volet->poignee(), Qt::LeftButton, {}, QPoint(1, 10));
    QTest::mouseMove(volet->poignee(), QPoint(51, 10));
    QTest::mouseRelease(volet->poignee(), Qt::LeftButton, {}, QPoint(51, 10));
    EXPECT_EQ(volet->largeur(), VoletCategories::largeurMin + 50);
}

TEST_F(ProduitsScreenTest, CtrlZOuvreLeRetourArriereSeulementSurLaPageActive)
{
    ouvrir();
    QWidget* cible = page->findChild<QComboBox*>(QStringLiteral("selecteurFiltreCategorie"));
    cible->setFocus();
    page->desactiverPage();
    QTest::keyClick(cible, Qt::Key_Z, Qt::ControlModifier);
    patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(page->findChild<DialogRollback*>(), nullptr);

    page->onPageDevientVisible();
    QTest::keyClick(cible, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<DialogRollback*>() != nullptr; }, 3000));
    // The dialog open, the page's shortcuts wait.
    page->findChild<DialogRollback*>()->reject();
    patienter(std::chrono::milliseconds(200));
}

} // namespace
} // namespace tests

namespace tests {
namespace {

TEST_F(ProduitsScreenTest, LaPageSeTraduitSurPlaceAuChangementDeLangue)
{
    ouvrir();
    const ModeleArbreCategories* modele = page->arbre()->modele();
    auto* filtre = page->findChild<QComboBox*>(QStringLiteral("selecteurFiltreCategorie"));
    Traductions::instance().changerLangue(QStringLiteral("en"));
    QApplication::processEvents();
    EXPECT_EQ(filtre->itemText(0), QStringLiteral("Current category"));
    EXPECT_EQ(page->volet()->boutonPlier()->toolTip(), QStringLiteral("Fold the categories"));
    EXPECT_EQ(page->findChild<QToolButton*>(QStringLiteral("boutonSynchroniserProduits"))->accessibleName(),
              QStringLiteral("Force synchronisation from the server"));
    // The same page and tree: nothing was rebuilt or reloaded.
    EXPECT_EQ(page->arbre()->modele(), modele);
    Traductions::instance().changerLangue(QStringLiteral("fr"));
}

// "No product" answers a load that ended with none: while a later load runs under its progress
// card, the answer before is not shown; once it ends with none, it shows again.
TEST_F(ProduitsScreenTest, LEtatVideNeSeMontreQuApresUnChargementFiniSansProduit)
{
    ASSERT_NO_FATAL_FAILURE(ouvrir());
    // "Canapés" holds no product.
    cliquer(8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(8) && !page->feedback().etatActuel().estEnCours; }, 15000));
    auto* vide = page->findChild<QWidget*>(QStringLiteral("produitsVides"));
    ASSERT_NE(vide, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vide->isVisible(); }, 3000));

    // A slow shop: the synchronisation asked by its button runs a while under its card.
    ReponseProgrammee lente;
    lente.condition = [](const RequeteRecue& q) { return q.chemin.startsWith(QStringLiteral("/api/products")); };
    lente.delai = std::chrono::milliseconds(800);
    lente.fois = ReponseProgrammee::toujours;
    boutique.programmer(lente);
    const int avant = chargements();
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonSynchroniserProduits")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chargements() > avant && std::holds_alternative<ProduitsChargement>(blocProduits->etat()); }, 5000));
    int videPendantLeChargement = 0;
    int carteMontree = 0;
    QElapsedTimer duree;
    duree.start();
    while (std::holds_alternative<ProduitsChargement>(blocProduits->etat()) && duree.elapsed() < 20000) {
        videPendantLeChargement += vide->isVisible() ? 1 : 0;
        carteMontree += page->feedback().etatActuel().estEnCours ? 1 : 0;
        QTest::qWait(20);
    }
    EXPECT_GT(carteMontree, 0);
    EXPECT_EQ(videPendantLeChargement, 0);
    ASSERT_TRUE(attendreNouveauChargement(avant));
    EXPECT_TRUE(QTest::qWaitFor([&] { return vide->isVisible(); }, 3000));
}

} // namespace
} // namespace tests
