// The categories page driven as a user would, on the real holder and services with the shop
// double or MariaDB: the first showing, the reload decisions (emptied cache or language
// changed while hidden, a second showing during a check), the empty panel, the tree kept
// through a rename, the menu by keyboard, the change marks, the rollback, the export and the
// import.
#include "fixture_page_categories.h"
#include "support/attente_condition.h"

#include "entites/langue.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"
#include "support/double_boutique.h"
#include "support/parcours_import.h"

#include <QCheckBox>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace tests {
namespace {

// Adds to the page fixture an API connection and helpers that use the page through its own
// widgets. Connecting does not open the page: each test calls ouvrirArbre or ouvrir itself, so
// that it can first program slow or empty answers that the very first load will meet.
class CategoriesScreenTest : public PageCategoriesTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since connecter and the members used here are inherited
        // from that fixture.
        PageCategoriesTest::SetUp();
        serveur = connecter(MethodeOperation::api);
    }

    // The frame's tree at the double, then the page shown.
    void ouvrirArbre(bool attendreChargement = true)
    {
        // The tree must be at the double before the page opens, because opening starts the first
        // load. With attendreChargement at false the caller gets the page back while that load
        // still runs.
        arbreDouble();
        ouvrir(attendreChargement);
    }

    // Relies on the page's body being the first QStackedWidget that findChild meets; another stack
    // placed ahead of it in the page would change the answer.
    QWidget* corpsAffiche() const { return page->findChild<QStackedWidget*>()->currentWidget(); }

    // Opens the header's menu by keyboard and chooses the entry with that value. The menu runs
    // its own loop while it is open: the keys reach it from a timer.
    void choisirMenu(const QString& valeur)
    {
        auto* bouton = page->findChild<QToolButton*>(QStringLiteral("boutonMenuCategories"));
        ASSERT_NE(bouton, nullptr);
        QMenu* menu = bouton->menu();
        const QList<QAction*> actions = menu->actions();
        // The entry is matched on its data, not its label, so the choice does not depend on the
        // language shown.
        const auto trouvee = std::find_if(actions.cbegin(), actions.cend(),
                                          [&](QAction* a) { return a->data().toString() == valeur; });
        ASSERT_NE(trouvee, actions.cend()) << valeur.toStdString();
        // The count starts with no entry current: the first Down reaches index 0, so an entry at
        // index 2 takes three presses. Separators are in actions() too but Down skips them, so one
        // placed before the wanted entry would break the count.
        const int bas = static_cast<int>(std::distance(actions.cbegin(), trouvee)) + 1;
        bool choisi = false;
        // Armed before the key press below, which may not return until the menu closes. The lambda
        // writes to choisi on this stack; the final wait of 3000 ms is longer than the 50 ms delay
        // plus the 2000 ms the lambda may spend waiting for the menu.
        QTimer::singleShot(50, menu, [menu, bas, &choisi] {
            tests::attendreAuPlus([menu] { return menu->isVisible(); }, 2000);
            for (int i = 0; i < bas; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            choisi = true;
        });
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
        // Both conditions count: choisi tells that the keys were sent, the hidden menu that Return
        // was taken and closed it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return choisi && !menu->isVisible(); }, 3000));
    }

    // Looks at labels of any depth under the panel and compares the whole text; a label that is
    // hidden counts as well.
    static bool texteAffiche(QWidget* panneau, const QString& texte)
    {
        const QList<QLabel*> libelles = panneau->findChildren<QLabel*>();
        return std::any_of(libelles.cbegin(), libelles.cend(), [&](QLabel* l) { return l->text() == texte; });
    }

    // The shop answers every category list with an empty one.
    void boutiqueSansCategorie()
    {
        boutique.programmer(ReponseProgrammee{
            .condition = [](const RequeteRecue& r) {
                // Only a path ending in /categories matches, so a GET on /categories/5 is not
                // caught by this rule. Since it answers without limit, later reloads get the empty
                // list too.
                return r.methode == QLatin1String("GET") && r.chemin.endsWith(QLatin1String("/categories"));
            },
            .statut = 200,
            .corps = R"({"categories":[]})",
            .fois = ReponseProgrammee::toujours});
    }
};

TEST_F(CategoriesScreenTest, LaPremiereVisiteMontreLaProgressionPuisLePremierNiveauOuvert)
{
    // Opened without waiting, so that the observer below is connected while the load is still
    // running; after a full wait the states in progress would be gone.
    ouvrirArbre(false);
    QList<EtatSynchronisation> suivi;
    // Declared after suivi, so destroyed before it: the connection is cut before the list it
    // writes to disappears, while the page lives on.
    QObject contexte;
    QObject::connect(&page->feedback().notifierEtat, &SignalValeurObservable::valeurChangee, &contexte,
                     [&] { suivi.append(page->feedback().etatActuel()); });
    ASSERT_TRUE(attendreArbre());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert(2); }, 2000));
    // The feedback ran over the five steps and ended.
    const auto enCours = std::find_if(suivi.cbegin(), suivi.cend(), [](const EtatSynchronisation& e) { return e.estEnCours; });
    ASSERT_NE(enCours, suivi.cend());
    EXPECT_EQ(enCours->textesEtapes().size(), 5);
    EXPECT_EQ(enCours->titre, traduire(QStringLiteral("messages_synchronisation.chargement_categories")));
    EXPECT_EQ(corpsAffiche(), vue());
    // The shop's root has no node; the first level is open, nothing below it.
    EXPECT_FALSE(noeud(1).isValid());
    EXPECT_EQ(modele()->rowCount(), 1);
    EXPECT_FALSE(ouvert(5));
    EXPECT_EQ(nom(8), QStringLiteral("Canapés"));
    EXPECT_TRUE(espion->textes.isEmpty()) << espion->textes.join(" | ").toStdString();
}

TEST_F(CategoriesScreenTest, SansCategorieDePremierNiveauLePanneauVideSuitLaMethodeDAjout)
{
    // Only the shop's root and the entries of depth 0 the frame puts at the double.
    categorieDouble({.id = 1, .parent = 0, .profondeur = 0, .nom = "Racine"});
    // The usual tree is left out, so no first-level category exists, and the test waits for the
    // panel itself instead of for a ready tree.
    ouvrir(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<WidgetEtatVide*>(QStringLiteral("etatVideCategories")); }, 15000));
    auto* panneau = page->findChild<WidgetEtatVide*>(QStringLiteral("etatVideCategories"));
    // Finding the panel somewhere in the page is not enough, as it could sit on a hidden page of
    // the stack; it must be inside the body shown now.
    EXPECT_EQ(corpsAffiche()->findChild<WidgetEtatVide*>(), panneau);
    EXPECT_TRUE(texteAffiche(panneau, traduire(QStringLiteral("categories.etat_vide_description"))));
    // isVisibleTo asks whether the button itself is hidden within the page, whatever the state of
    // the window around it.
    EXPECT_FALSE(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterCategorieRacine"))->isVisibleTo(page));

    // With the database as the add method, the root add is offered.
    attendre(env.methodes->configurerBddPourTout());
    bloc->add(ChargerCategories{});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up again on each turn, with a null check, because the reload may replace the
            // panel found earlier; the old pointer must not be used here.
            auto* p = page->findChild<WidgetEtatVide*>(QStringLiteral("etatVideCategories"));
            return p && texteAffiche(p, traduire(QStringLiteral("categories.etat_vide_description_racine")));
        },
        15000));
    EXPECT_TRUE(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterCategorieRacine"))->isVisibleTo(page));
}

TEST_F(CategoriesScreenTest, UnRenommageGardeLeModeleLesNoeudsOuvertsLeNoeudCourantEtLeFocus)
{
    ouvrirArbre();
    // Unfolds 5 and 6, which differs from the state at opening, where 5 is folded. A tree rebuilt
    // by the reload would therefore be noticed.
    choisirMenu(QStringLiteral("developper_tout"));
    EXPECT_TRUE(ouvert(5));
    EXPECT_TRUE(ouvert(6));
    vue()->setFocus();
    vue()->setCurrentIndex(noeud(6));
    // Kept to compare addresses: the view holds its open nodes and current index for one model
    // object, and setting another would lose both.
    const ModeleArbreCategories* avant = modele();
    categorieDouble({.id = 6, .parent = 5, .profondeur = 3, .nom = "Séjour"});
    // The rename was made at the double alone, so the load is forced in order to fetch it from
    // there.
    bloc->add(ChargerCategories{.forcerSynchronisation = true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return nom(6) == QStringLiteral("Séjour"); }, 15000));
    EXPECT_EQ(modele(), avant);
    EXPECT_TRUE(ouvert(5));
    EXPECT_TRUE(ouvert(6));
    EXPECT_TRUE(vue()->hasFocus());
    // noeud(6) is resolved afresh after the reload. Index equality covers the row, the column, the
    // internal pointer and the model, so the current node is still the same one.
    EXPECT_EQ(vue()->currentIndex(), noeud(6));

    // "reduire_tout" folds the first level; the nodes below keep their own state.
    choisirMenu(QStringLiteral("reduire_tout"));
    EXPECT_FALSE(ouvert(2));
}

TEST_F(CategoriesScreenTest, ReduireToutAvantQueLArbreSoitPretNeFaitRien)
{
    // The shop answers slowly: the menu is used while the first load runs.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.chemin.contains(QLatin1String("categories")); },
        .delai = std::chrono::milliseconds(800),
        .fois = ReponseProgrammee::toujours});
    ouvrirArbre(false);
    // Guards the premise: were the tree ready by now, the two menu choices would test something
    // else.
    ASSERT_FALSE(page->arbrePret());
    choisirMenu(QStringLiteral("reduire_tout"));
    choisirMenu(QStringLiteral("developper_tout"));
    ASSERT_TRUE(attendreArbre());
    // The tree opened as it does when ready, no more.
    EXPECT_TRUE(ouvert(2));
    // developper_tout was the last choice; had it been remembered and applied once the tree was
    // ready, 5 would be open here.
    EXPECT_FALSE(ouvert(5));
}

// The product counts as the shop's database gives them, drawn in each row's count badge.
class CompteursCategoriesTest : public PageCategoriesTest {};

TEST_F(CompteursCategoriesTest, NeufCentNeufDessineUnCercleCentUneBoiteArrondie)
{
    connecter(MethodeOperation::baseDonnees);
    arbreMysql();
    struct Cas {
        qint64 id;
        int produits;
        bool cercle;
    };
    // The two sides of the limit: 99, the last count with two digits, takes the circle, and 100
    // the rounded box.
    const QList<Cas> cas{{6, 99, true}, {8, 100, false}};
    for (const Cas& c : cas)
        for (int produit = 1; produit <= c.produits; ++produit)
            base().inserer(QStringLiteral("category_product"), {{QStringLiteral("id_category"), c.id},
                                                                {QStringLiteral("id_product"), produit},
                                                                {QStringLiteral("position"), produit}});
    ouvrir();
    vue()->expandAll();
    // Puts the current row away from 6 and 8, whose pixels are compared below and could be tinted
    // by a highlight.
    vue()->setCurrentIndex(noeud(2));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.produits);
        // Checked before any pixel: with a wrong count the shape would prove nothing.
        ASSERT_EQ(noeud(c.id).data(ModeleArbreCategories::RoleNombreProduits).toInt(), c.produits);
        vue()->scrollTo(noeud(c.id));
        // Lets the view repaint after the scroll; the grab sees only what the viewport shows, so
        // the row must be in place by then.
        patienter(std::chrono::milliseconds(50));
        const QImage image = vue()->viewport()->grab().toImage();
        // The badge, 24 high, starts 28 below the information zone's top, centred in it: its
        // left edge found on its middle line; a circle leaves the corner of its square empty,
        // a rounded box fills it.
        const QRect zone = VueArbreCategories::rectangleZone(vue()->visualRect(noeud(c.id)), ZoneNoeud::actif);
        const int haut = zone.top() + 28;
        // The reference for the background: one pixel inside the zone's left edge, on the badge's
        // middle line, 12 being half its height of 24.
        const QColor dehors = image.pixelColor(zone.left() + 1, haut + 12);
        // Sums the gaps of the three channels and tolerates small differences: three gaps of 3
        // give 9, close; three gaps of 4 give 12, not close.
        const auto proche = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
        };
        // Walks left from the centre until the next pixel is background, which leaves gauche on
        // the badge's outermost pixel.
        int gauche = zone.center().x();
        while (gauche > zone.left() && !proche(image.pixelColor(gauche - 1, haut + 12), dehors))
            --gauche;
        // Rejects a walk that ended too near the centre, as it would with no badge drawn or on a
        // light pixel inside the digits.
        ASSERT_LT(gauche, zone.center().x() - 8);
        // For a circle of radius 12, this point lies about 11 across and 9 up from the centre,
        // some 14 away, hence outside. It is compared with the pixel just left of the badge on the
        // same line: equal for a circle, different for a box.
        const QColor coin = image.pixelColor(gauche + 1, haut + 3);
        EXPECT_EQ(proche(coin, image.pixelColor(gauche - 2, haut + 3)), c.cercle) << coin.name().toStdString();
    }
}

TEST_F(CategoriesScreenTest, UnCacheVideEnArrierePlanRechargeToutAuRetourSansVerification)
{
    ouvrirArbre();
    // Starts after the opening, so the first load is not in the count.
    compterChargements();
    page->desactiverPage();
    const int generation = page->generationArbre();
    env.configuration->viderCacheMemoire();
    env.configuration->notifierDonneesRechargees();
    // Leaves time for an unwanted reload to show itself; checking at once would pass whatever the
    // page does.
    patienter(std::chrono::milliseconds(200));
    // Hidden: nothing yet.
    EXPECT_EQ(chargements(), 0);
    EXPECT_EQ(page->generationArbre(), generation);

    page->onPageDevientVisible();
    // Read with no event processed in between: the generation must rise during the call itself,
    // before the new list arrives.
    EXPECT_EQ(page->generationArbre(), generation + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargements() == 1 && page->arbrePret(); }, 15000));
    // The full reload skipped the check: no feedback ran, and nothing more came.
    EXPECT_FALSE(page->feedback().etatActuel().estEnCours);
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(chargements(), 1);
}

TEST_F(CategoriesScreenTest, UneLangueChangeeEnArrierePlanRechargeAuRetourDansCetteLangue)
{
    ouvrirArbre();
    compterChargements();
    page->desactiverPage();
    Langue anglais;
    anglais.idLangue = 2;
    anglais.nom = QStringLiteral("English");
    anglais.isoCode = QStringLiteral("en");
    // Saved while the page is hidden. The double holds the name of 5 in language 2 as "Maison EN",
    // which tells the two languages apart below.
    env.configuration->sauvegarderLangueSelectionnee(anglais);
    patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(chargements(), 0);
    EXPECT_EQ(nom(5), QStringLiteral("Maison"));

    page->onPageDevientVisible();
    // A second showing while the check runs starts no second check.
    page->onPageDevientVisible();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nom(5) == QStringLiteral("Maison EN"); }, 15000));
    ASSERT_TRUE(attendreArbre());
    patienter(std::chrono::milliseconds(300));
    // Two showings, one load: a second check would have had the 300 ms above to add another.
    EXPECT_EQ(chargements(), 1);
    EXPECT_EQ(page->idLangueAffichee(), 2);
}

TEST_F(CategoriesScreenTest, UneErreurDeChargementDonneUnSeulMessageEtLePanneauDErreur)
{
    ouvrirArbre();
    // Set after the tree has loaded, so the failure meets a page that already shows categories.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.chemin.contains(QLatin1String("categories")); },
        .statut = 500,
        .corps = "panne",
        .fois = ReponseProgrammee::toujours});
    // Emptied so that the count of one below covers the failed load alone.
    espion->textes.clear();
    auto* forcer = page->findChild<QToolButton*>(QStringLiteral("boutonSynchroniserCategories"));
    QTest::mouseClick(forcer, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<CategorieErreur>(bloc->etat()); }, 20000));
    // Waits beyond the error state, so that a second message arriving late would be counted.
    patienter(std::chrono::milliseconds(600));
    ASSERT_EQ(espion->textes.size(), 1) << espion->textes.join(" | ").toStdString();
    EXPECT_EQ(espion->textes.first(), std::get<CategorieErreur>(bloc->etat()).message);
    EXPECT_NE(page->findChild<WidgetEtatVide*>(QStringLiteral("erreurCategories")), nullptr);
    EXPECT_FALSE(page->feedback().etatActuel().estEnCours);
}

TEST_F(CategoriesScreenTest, LeBoutonSupprimerInformeSansRienSupprimer)
{
    ouvrirArbre();
    auto* supprimer = page->findChild<QToolButton*>(QStringLiteral("boutonSupprimerCategories"));
    supprimer->setFocus();
    QTest::keyClick(supprimer, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 2000));
    EXPECT_EQ(espion->textes.first(), traduire(QStringLiteral("categories.messages.utiliser_clic_droit_supprimer")));
    // The message alone does not prove that nothing was deleted, so the requests received by the
    // double are searched as well.
    EXPECT_TRUE(requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/categories")).isEmpty());
}

TEST_F(CategoriesScreenTest, UnChangementEnAttenteResteOrangeJusquALEnvoiEtUnEchecADeuxChampsMarqueLesDeux)
{
    ouvrirArbre();
    // The key names one cell by entity type, id and field; the marks are asked for by that key.
    const QString nomCinq = HelperScreen::genererCleCellule(TypeEntite::categorie, 5, QStringLiteral("nom"));
    // The shop takes its time: the change waits in the queue.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); },
        .delai = std::chrono::milliseconds(1500)});
    Categorie cinq = local(5);
    // texte is a copy: the new name reaches the category only once inserer puts it back under
    // language 1.
    CategorieLang texte = cinq.traductions.chercher(1).value();
    texte.nom = QStringLiteral("Maison et jardin");
    cinq.traductions.inserer(1, texte);
    attendre(service->modifierCategorie(cinq));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->marquesCellules()->estEnValidation(nomCinq); }, 5000));
    // A plain list loaded meanwhile does not take the mark away.
    bloc->add(ChargerCategories{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<CategoriesChargees>(bloc->etat()); }, 5000));
    patienter(std::chrono::milliseconds(100));
    EXPECT_TRUE(page->marquesCellules()->estEnValidation(nomCinq));
    attendreQueue();
    // The mark is waited for after the queue has emptied, as the page may learn of the result a
    // little later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->marquesCellules()->estEnValidation(nomCinq); }, 5000));
    EXPECT_EQ(nomDouble(5), QStringLiteral("Maison et jardin"));

    // Two fields of one edit refused by the shop: both cells turn red.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); },
        .statut = 500,
        .corps = "refus",
        .fois = ReponseProgrammee::toujours});
    // Another category than the one above, so its marks owe nothing to the first half of the test.
    Categorie sept = local(7);
    CategorieLang texteSept = sept.traductions.chercher(1).value();
    texteSept.description = QStringLiteral("<p>Ustensiles</p>");
    texteSept.metaTitre = QStringLiteral("Cuisine équipée");
    sept.traductions.inserer(1, texteSept);
    attendre(service->modifierCategorie(sept));
    attendreQueue();
    for (const char* champ : {"description", "metaTitre"}) {
        const QString cle = HelperScreen::genererCleCellule(TypeEntite::categorie, 7, QString::fromLatin1(champ));
        // EXPECT, not ASSERT, so that the second field is checked even if the first fails.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->marquesCellules()->estEnErreur(cle); }, 5000)) << champ;
    }
}

TEST_F(CategoriesScreenTest, UnRetourEnArriereConfirmeRechargeUneFoisEtEchapNeFermeQueLeDialogue)
{
    ouvrirArbre();
    compterChargements();
    // A rename that reached the shop, in the journal.
    Categorie cinq = local(5);
    CategorieLang texte = cinq.traductions.chercher(1).value();
    texte.nom = QStringLiteral("Habitat");
    cinq.traductions.inserer(1, texte);
    attendre(service->modifierCategorie(cinq));
    attendreQueue();
    // The undo below needs a rename that the shop really holds; otherwise finding "Maison" at the
    // end would prove nothing.
    ASSERT_EQ(nomDouble(5), QStringLiteral("Habitat"));

    vue()->setFocus();
    QTest::keyClick(vue(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<DialogRollback*>() && page->dialogueOuvert(); }, 5000));
    auto* dialogue = page->findChild<DialogRollback*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->isVisible(); }, 5000));
    // Escape closes the dialog alone: the page stays, nothing reloads.
    QTest::keyClick(dialogue, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 5000));
    EXPECT_TRUE(page->isVisible());
    patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(chargements(), 0);

    QTest::keyClick(vue(), Qt::Key_Z, Qt::ControlModifier);
    DialogRollback* second = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The closed dialog may still be a child of the page, and findChild could return it;
            // only a visible one is taken.
            for (DialogRollback* d : page->findChildren<DialogRollback*>())
                if (d->isVisible())
                    second = d;
            // The box being enabled serves as the sign that the dialog is ready, before its rows
            // are looked for.
            return second && second->findChild<QCheckBox*>(DialogRollback::nomCaseTout)
                   && second->findChild<QCheckBox*>(DialogRollback::nomCaseTout)->isEnabled();
        },
        5000));
    // The change's row, chosen as a user does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->findChild<QFrame*>(QStringLiteral("ligneRollback")); }, 5000));
    QFrame* ligne = second->findChild<QFrame*>(QStringLiteral("ligneRollback"));
    QTest::mouseClick(ligne, Qt::LeftButton, {}, QPoint(ligne->width() - 40, 10));
    auto* confirmer = second->findChild<QPushButton*>(DialogRollback::nomBoutonConfirmer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmer->isEnabled(); }, 3000));
    // Forgets the PUTs of the rename, so that the shops listed below come from the rollback alone.
    boutique.viderRequetes();
    QTest::mouseClick(confirmer, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert() && chargements() == 1; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nom(5) == QStringLiteral("Maison"); }, 15000));
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(chargements(), 1);
    // Written back once in each shop holding Maison (1 and 3), as the shop keeps its texts per shop.
    attendreQueue();
    EXPECT_EQ(nomDouble(5), QStringLiteral("Maison"));
    QStringList boutiquesEcrites;
    for (const RequeteRecue& r : requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/categories/5")))
        boutiquesEcrites.append(r.parametre(QStringLiteral("id_shop")));
    // Sorted because the order of sending does not matter. As it is a list and not a set, a shop
    // written twice, as in 1, 1, 3, would still fail.
    boutiquesEcrites.sort();
    EXPECT_EQ(boutiquesEcrites, (QStringList{"1", "3"}));
}

TEST_F(CategoriesScreenTest, ExporterAvertitSansCategorieEtEcritSinonLesCategoriesChargees)
{
    const QString chemin = dossier.filePath(QStringLiteral("categories.csv"));
    // Set before the menu is used: it is the path the export writes to, with no real file dialog
    // to answer.
    fichiers->enregistrement = chemin;
    ouvrirArbre();
    choisirMenu(QStringLiteral("exporter"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(chemin); }, 10000));
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QString contenu = QString::fromUtf8(fichier.readAll());
    for (const char* attendu : {"Accueil", "Maison", "Salon", "Canapés", "Cuisine"})
        EXPECT_TRUE(contenu.contains(QString::fromUtf8(attendu))) << attendu;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 5000));
    // The expected number comes from the list held by the bloc, not from the rows of the tree;
    // with five categories the message would begin with "5 catégories".
    const int nombre = static_cast<int>(etatCategoriesCharge(bloc->etat())->categories.size());
    EXPECT_TRUE(espion->textes.last().startsWith(QString::number(nombre) + QStringLiteral(" catégories")))
        << espion->textes.last().toStdString();

    // An empty list: a warning, no question asked, no file.
    const int demandes = optionsExport->demandes;
    // The file of the first export must go, or the last check would find it and fail.
    QFile::remove(chemin);
    boutiqueSansCategorie();
    bloc->add(ChargerCategories{.forcerSynchronisation = true});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const CategoriesChargees* c = etatCategoriesCharge(bloc->etat());
            return c && c->categories.isEmpty();
        },
        15000));
    choisirMenu(QStringLiteral("exporter"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return espion->textes.last() == traduire(QStringLiteral("categories.messages.aucune_categorie_exporter")); },
        5000));
    EXPECT_EQ(optionsExport->demandes, demandes);
    EXPECT_FALSE(QFile::exists(chemin));
}

TEST_F(CategoriesScreenTest, ImporterEnvoieDeuxLignesALaBoutiquePuisRechargeUneFoisEnForcant)
{
    ouvrirArbre();
    compterChargements();
    const QString chemin = dossier.filePath(QStringLiteral("import.csv"));
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    // Both rows leave the ID empty and name 2 as parent, so each is expected at the shop as a
    // creation, a POST.
    fichier.write("ID,Name *,Parent category\n,Luminaires,2\n,Textiles,2\n");
    // Closed before the dialog reads it, so that the buffered lines are on disk.
    fichier.close();
    choisirMenu(QStringLiteral("importer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<DialogImport*>() != nullptr; }, 5000));
    auto* dialogue = page->findChild<DialogImport*>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogue));
    // A fatal assertion inside a helper leaves only that helper; the macro makes it stop this test
    // too.
    ASSERT_NO_FATAL_FAILURE(lancerImport(dialogue, chemin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe(QStringLiteral("POST"), QStringLiteral("/api/categories")).size() == 2; },
                                20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargements() == 1 && etatCategoriesCharge(bloc->etat()); }, 20000));
    // Node 2 has two children in the usual tree, so the two imported rows bring it to four.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modele()->rowCount(noeud(2)) == 4; }, 10000));
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(chargements(), 1);
    // The dialog is a descendant of the page; deleting it here takes it out of its parent's list,
    // so it is not destroyed again with the page.
    delete dialogue;
}

} // namespace
} // namespace tests
