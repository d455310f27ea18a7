// The brand and supplier pages driven as a user would, on the real holders and services with
// the shop double: what a visit loads and when (no server, first visit, a shop chosen while
// the page is hidden or shown), the keys, the count while loading, and the grids' edits (a
// per-language text, the two-click switch, the shops cell under the web service, the supplier
// country and its rollback).
#include "fixture_pages_catalogue.h"

#include "plateforme/taches.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/helper_rollback.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QMenu>
#include <QToolButton>

namespace tests {
namespace {

// Tests about when a page loads: they drive `onPageDevientVisible` and `desactiverPage` directly
// and compare the number of loading states.
class PagesCatalogueVisitesTest : public PagesCatalogueTest {};

TEST_F(PagesCatalogueVisitesTest, SansServeurRienNeChargeEtLaVisiteSuivanteChargeAvecLaCarte)
{
    // Opened without waiting for a load, since with no server the loaded state would not come and
    // the wait would fail.
    ouvrirMarques(false);
    EXPECT_TRUE(attendreSnackBar(traduire("erreurs.aucun_serveur_connecte")));
    // That nothing loads can only be seen by letting time pass, hence the pause before the count
    // is read.
    patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(chargements(), 0);

    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    marquePartout(1, QStringLiteral("Acme"));
    marquePartout(2, QStringLiteral("Zenith"));
    // The running feedback is passing, so its appearance is latched here: once true, the later
    // notifications that it has ended cannot set it back.
    bool carteVue = false;
    // Context of the connection below. Declared after `carteVue`, it is destroyed first, which
    // cuts the connection before the captured variable goes.
    QObject contexte;
    QObject::connect(&page->feedback().notifierEtat, &SignalValeurObservable::valeurChangee, &contexte,
                     [&] { carteVue = carteVue || page->feedback().etatActuel().estEnCours; });
    // The load stays running a while: the count reads 0 meanwhile.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.chemin.startsWith(QLatin1String("/api/manufacturers")); },
        .delai = std::chrono::milliseconds(400),
        .fois = ReponseProgrammee::toujours});
    // Leaving and coming back makes the next visit, the one that finds the server.
    page->desactiverPage();
    page->onPageDevientVisible();
    // Waits for the loading state itself, so that the count is read during the delayed answer and
    // not before or after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<MarquesChargement>(blocMarques->etat()); }, 5000));
    EXPECT_EQ(page->compteur()->text(), traduire("marques.compteur", {{"count", 0}}));
    ASSERT_TRUE(attendreCharge());
    EXPECT_TRUE(carteVue);
    // Still one in all: the visit without a server added none, and the second visit added a single
    // load.
    EXPECT_EQ(chargements(), 1);
    EXPECT_EQ(page->compteur()->text(), traduire("marques.compteur", {{"count", 2}}));
    // The body shown is now the grid's container.
    EXPECT_EQ(page->corpsActuel(), grille()->parentWidget());
}

// With N loads after the opening: a shop chosen while the page is hidden leaves N, the return
// gives N+1, a shop chosen while it is shown gives N+2 without a visit, and a last return with
// nothing changed stays at N+2.
TEST_F(PagesCatalogueVisitesTest, UneBoutiqueChoisieAilleursRechargeUneFoisALaVisiteEtUneChoisieIciAussitot)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1, 2});
    marquePartout(1, QStringLiteral("Acme"), {1, 2});
    ouvrirMarques();
    // Two shops: the shops column is there.
    EXPECT_NE(grille()->colonne(QStringLiteral("boutiques")), nullptr);
    const int premiers = chargements();

    page->desactiverPage();
    const QList<Boutique> boutiques = attendre(env.configuration->obtenirBoutiques());
    // The second shop, index 1, differs from the one in use, so the hidden page has a change to
    // catch up with.
    attendre(env.configuration->definirBoutiqueSelectionnee(boutiques.value(1)));
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(chargements(), premiers);
    page->onPageDevientVisible();
    // `charge()` is needed too, because the count rises when a load starts; going on earlier would
    // change the shop in the middle of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargements() == premiers + 1 && charge(); }, 5000));

    attendre(env.configuration->definirBoutiqueSelectionnee(boutiques.value(0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargements() == premiers + 2 && charge(); }, 5000));
    page->desactiverPage();
    page->onPageDevientVisible();
    // Leaves time for an unwanted reload to start before the count is compared.
    patienter(std::chrono::milliseconds(400));
    EXPECT_EQ(chargements(), premiers + 2);
}

// A witness in the application's key handlers tells whether the page took Escape: its count grows
// when the key is let through and stands still when the page consumed it.
TEST_F(PagesCatalogueVisitesTest, EchapNEstPrisQuAvecUneSelectionEtUneSeuleBoutiqueCacheLaColonne)
{
    int vues = 0;
    // Registered before the page opens, and returns false so that it does not consume the key
    // itself.
    const int temoin = GestionnaireTouchesApplication::ajouter([&](QKeyEvent* e) {
        vues += e->type() == QEvent::KeyPress && e->key() == Qt::Key_Escape ? 1 : 0;
        return false;
    });
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    marquePartout(1, QStringLiteral("Acme"));
    marquePartout(2, QStringLiteral("Zenith"));
    ouvrirMarques();
    EXPECT_EQ(grille()->colonne(QStringLiteral("boutiques")), nullptr);

    QTest::keyClick(vue(), Qt::Key_Escape);
    // At least one sighting is enough; how many times one key press reaches the handlers does not
    // matter here.
    EXPECT_GT(vues, 0);
    const int sansSelection = vues;
    cliquerCellule(1, QStringLiteral("id"));
    // Control adds the second row to the selection; a plain click would replace the first.
    cliquerCellule(2, QStringLiteral("id"), Qt::ControlModifier);
    EXPECT_EQ(page->nombreSelections(), 2);
    EXPECT_TRUE(page->boutonSupprimer()->isEnabled());
    EXPECT_EQ(page->boutonSupprimer()->toolTip(), traduire("marques.menu_supprimer_multiple", {{"count", 2}}));
    QTest::keyClick(vue(), Qt::Key_Escape);
    // Unchanged count: with two rows selected the page used the key to clear them, and the witness
    // did not see it.
    EXPECT_EQ(vues, sansSelection);
    EXPECT_TRUE(grille()->lignesSelectionnees().isEmpty());
    EXPECT_EQ(page->nombreSelections(), 0);
    EXPECT_FALSE(page->boutonSupprimer()->isEnabled());
    EXPECT_TRUE(page->boutonSupprimer()->toolTip().isEmpty());
    // The handler captures the local `vues` by reference and sits in an application-wide list, so
    // it has to leave before this test returns.
    GestionnaireTouchesApplication::retirer(temoin);
}

// Tests about edits made in the cells, followed from the cell's mark to the change journal and the
// request the shop receives.
class GrillesCatalogueTest : public PagesCatalogueTest {};

// Follows one edit through the marks: awaiting validation when typed, none once the shop has it,
// and error for another edit made after the shop stops.
TEST_F(GrillesCatalogueTest, UnTexteParLangueVaALaBoutiqueDansLaLangueChoisieEtSaMarqueSuitLaQueue)
{
    connecter(MethodeOperation::api);
    marquePartout(1, QStringLiteral("Acme"));
    marquePartout(2, QStringLiteral("Zenith"));
    ouvrirMarques();
    env.configuration->sauvegarderLangueSelectionnee(Langue{.idLangue = 2, .nom = QStringLiteral("English"), .active = true});
    // The load is waited for again because the displayed texts depend on the language just chosen.
    ASSERT_TRUE(attendreCharge());
    // The cell holds the text of language 2, so the edit that follows starts from that language
    // and not from the default one.
    EXPECT_EQ(cellule(1, QStringLiteral("metaTitre")).data(Qt::EditRole).toString(), "t2");
    // Forgets the requests made so far, so that the search below looks at those that follow the
    // edit.
    boutique.viderRequetes();

    const QString cleTitre = cle(TypeEntite::marque, 1, QStringLiteral("metaTitre"));
    saisirCellule(1, QStringLiteral("metaTitre"), QStringLiteral("Titre anglais"));
    // Read without waiting: the mark is set by the entry itself, before the queue has sent
    // anything.
    EXPECT_EQ(page->marquesCellules()->marque(cleTitre), MarqueCellule::enValidation);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const RequeteRecue& r : requetesDe("PUT", "/api/manufacturers"))
            if (QString::fromUtf8(r.corps).contains(QLatin1String("Titre anglais")))
                return true;
        return false;
    }, 8000));
    // The finished journal entry must carry language 2, as the text alone does not say which
    // translation was changed.
    const JournalModification entree = attendreFinEntree();
    EXPECT_EQ(entree.idLangue, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->marquesCellules()->marque(cleTitre) == MarqueCellule::aucune; }, 8000));

    // The shop stopped: the change fails and its cell turns red.
    boutique.arreter();
    const QString cleNom = cle(TypeEntite::marque, 2, QStringLiteral("name"));
    saisirCellule(2, QStringLiteral("name"), QStringLiteral("Zenith SA"));
    // The limit is longer than for a success, since the failure has to come back through the queue
    // before the mark changes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->marquesCellules()->marque(cleNom) == MarqueCellule::erreur; }, 15000));
}

// The server is removed after the load, so the grid is still there to edit while the change has
// nowhere to go.
TEST_F(GrillesCatalogueTest, SansServeurLaCelluleAvertitEtPerdSaMarque)
{
    const Serveur serveur = connecter(MethodeOperation::api);
    marquePartout(1, QStringLiteral("Acme"));
    ouvrirMarques();
    attendre(env.serveurs->supprimerServeur(serveur.identifiant));
    ASSERT_FALSE(attendre(env.serveurs->lireServeurActuel()).has_value());
    const int journalAvant = static_cast<int>(toutLeJournal().size());
    saisirCellule(1, QStringLiteral("name"), QStringLiteral("Autre"));
    EXPECT_TRUE(attendreSnackBar(traduire("erreurs.connexion_mysql_non_disponible")));
    EXPECT_EQ(page->marquesCellules()->marque(cle(TypeEntite::marque, 1, QStringLiteral("name"))), MarqueCellule::aucune);
    // A refused edit leaves no entry behind, so nothing is waiting to be sent if a server comes
    // back.
    EXPECT_EQ(toutLeJournal().size(), journalAvant);
}

// Four clicks in order: the switch of brand 1 arms, a cell of brand 2 disarms it, the switch arms
// again, then sends. Without the click in between, the second click on the switch would already
// have sent the change.
TEST_F(GrillesCatalogueTest, LInterrupteurSArmeAuPremierClicEtEnvoieAuSecond)
{
    connecter(MethodeOperation::api);
    marquePartout(1, QStringLiteral("Acme"));
    marquePartout(2, QStringLiteral("Zenith"));
    ouvrirMarques();
    const QString cleActif = cle(TypeEntite::marque, 1, QStringLiteral("active"));
    cliquerCellule(1, QStringLiteral("active"));
    // The armed switch is known by its cell key, entity and field together, so the same column on
    // another row is a different switch.
    EXPECT_EQ(page->cleInterrupteurArme(), cleActif);
    patienter(std::chrono::milliseconds(200));
    // Still empty after the pause: arming alone records nothing.
    EXPECT_TRUE(toutLeJournal().isEmpty());
    // Another cell in between disarms it: the next click arms again.
    cliquerCellule(2, QStringLiteral("name"));
    EXPECT_FALSE(page->cleInterrupteurArme().has_value());
    cliquerCellule(1, QStringLiteral("active"));
    cliquerCellule(1, QStringLiteral("active"));
    EXPECT_FALSE(page->cleInterrupteurArme().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toutLeJournal().isEmpty(); }, 5000));
    const JournalModification entree = toutLeJournal().first();
    EXPECT_EQ(entree.champModifie, "active");
    EXPECT_EQ(entree.idEntite, 1);
    // The journal keeps booleans as the words true and false, whereas the request to the shop
    // carries 0.
    EXPECT_EQ(entree.ancienneValeur, QStringLiteral("true"));
    EXPECT_EQ(entree.nouvelleValeur, QStringLiteral("false"));
    // Accepts the value bare or in a CDATA section: both `<active>0` and `<active><![CDATA[0`
    // match.
    const QRegularExpression inactif(QStringLiteral("<active>(<!\\[CDATA\\[)?0"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const RequeteRecue& r : requetesDe("PUT", "/api/manufacturers/1"))
            if (inactif.match(QString::fromUtf8(r.corps)).hasMatch())
                return true;
        return false;
    }, 8000));
}

// The same menu entry does two things: B2 is ticked for brand 1, so choosing it is a removal,
// which the web service mode refuses; it is not ticked for brand 2, so choosing it is an addition.
TEST_F(GrillesCatalogueTest, RetirerUneBoutiqueParLeWebServiceGardeLaCelluleEtAjouterLaMontre)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1, 2});
    marquePartout(1, QStringLiteral("Acme"), {1, 2});
    marquePartout(2, QStringLiteral("Zenith"), {1});
    ouvrirMarques();
    // Its assertions return from the lambda only, not from the test.
    const auto choisir = [&](qint64 id, const QString& nomBoutique) {
        cliquerCellule(id, QStringLiteral("boutiques"));
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 3000));
        QAction* boutiqueChoisie = nullptr;
        // Looks at checkable entries alone, so another action whose text holds the shop's name is
        // not taken for it.
        for (QAction* a : menu->actions())
            if (a->isCheckable() && a->text().contains(nomBoutique))
                boutiqueChoisie = a;
        ASSERT_NE(boutiqueChoisie, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(boutiqueChoisie).center());
        // A click on a checkable entry may leave the menu open. It has to be gone before the next
        // cell is clicked, or the popup would receive the mouse.
        if (menu->isVisible())
            menu->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 3000));
    };
    choisir(1, QStringLiteral("B2"));
    EXPECT_TRUE(attendreSnackBar(traduire("erreurs.limitation_api_retrait_boutique")));
    // Waited for, as the cell may take a moment to show both shops again after the refusal.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cellule(1, QStringLiteral("boutiques")).data(Qt::EditRole).toString() == "1,2"; }, 3000));
    // The page's own list is checked as well as the cell, so that the display and the data behind
    // it agree on shops 1 and 2.
    EXPECT_EQ(pageMarques->marquesAffichees().value(0).shopIds, (QList<qint64>{1, 2}));

    choisir(2, QStringLiteral("B2"));
    // Read as soon as the menu is gone: the addition shows without waiting for the shop's answer.
    EXPECT_EQ(cellule(2, QStringLiteral("boutiques")).data(Qt::EditRole).toString(), "1,2");
    EXPECT_EQ(pageMarques->marquesAffichees().value(1).shopIds, (QList<qint64>{1, 2}));
}

// The cell shows a country's name while the journal and the shop work with its id; the test checks
// that translation on a change, on its rollback and on the dash, which stands for id 0.
TEST_F(GrillesCatalogueTest, UnPaysChoisiEnvoieSonIdLeTiretZeroEtLeRetourArriereRemetLAncien)
{
    connecter(MethodeOperation::api);
    boutique.ajouterElement(QStringLiteral("countries"),
                            Ligne{{"id", 6}, {"id_zone", 1}, {"iso_code", "ES"}, {"active", "1"},
                                  {"name", languesDouble({{1, "Espagne"}, {2, "Spain"}})}});
    // Countries without a name are left out because the picker below finds its entry by text.
    QList<Pays> pays;
    for (const Pays& p : attendre(obtenirInstance<ServicePays>()->obtenirPays()))
        if (!p.nom.isEmpty())
            pays.append(p);
    // Two are needed, a former and a new one; the country added to the shop double above helps
    // reach that number.
    ASSERT_GE(pays.size(), 2);
    const Pays ancien = pays.at(0);
    const Pays autre = pays.at(1);
    Adresse adresse = adresseFournisseur(40, 4, QStringLiteral("Lyon"));
    // Set before the supplier is stored, so that the page loads with a known former country.
    adresse.idCountry = ancien.idPays;
    fournisseurLocal(4, QStringLiteral("Dupont"), {adresse});
    ouvrirFournisseurs();
    // The list of countries is waited for on its own: without it the cell has no name to show for
    // the id and the picker nothing to offer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pageFournisseurs->paysDisponibles().isEmpty(); }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cellule(4, QStringLiteral("pays")).data(Qt::EditRole).toString() == ancien.nom; }, 5000));

    // Enter opens the cell's editor, the entry is picked by its text, and a second Enter confirms
    // it. A name missing from the list gives index -1, which selects nothing.
    const auto choisirPays = [&](const QString& nom) {
        cliquerCellule(4, QStringLiteral("pays"));
        QTest::keyClick(vue(), Qt::Key_Return);
        QApplication::processEvents();
        QComboBox* liste = vue()->findChild<QComboBox*>();
        ASSERT_NE(liste, nullptr);
        liste->setCurrentIndex(liste->findText(nom));
        QTest::keyClick(liste, Qt::Key_Return);
        QApplication::processEvents();
    };
    choisirPays(autre.nom);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toutLeJournal().isEmpty(); }, 5000));
    // Waits for the entry to be finished, because the rollback below starts from it and must not
    // cross the change still on its way.
    const JournalModification entree = attendreFinEntree();
    EXPECT_EQ(entree.champModifie, "pays");
    // Both values are ids written as text, not the names seen in the cell.
    EXPECT_EQ(entree.ancienneValeur, QString::number(ancien.idPays));
    EXPECT_EQ(entree.nouvelleValeur, QString::number(autre.idPays));

    // Its rollback writes the former country back at the shop.
    boutique.viderRequetes();
    EXPECT_TRUE(attendre(HelperRollback::restaurerAncienneValeur(entree)));
    // The closing word boundary keeps ids apart: looking for 6 does not match 60.
    const QRegularExpression paysAncien(QStringLiteral("<id_country>(<!\\[CDATA\\[)?%1\\b").arg(ancien.idPays));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const RequeteRecue& r : boutique.requetes(QStringLiteral("/api/addresses")))
            if ((r.methode == QLatin1String("PUT") || r.methode == QLatin1String("POST"))
                && paysAncien.match(QString::fromUtf8(r.corps)).hasMatch())
                return true;
        return false;
    }, 8000)) << boutique.requetes(QStringLiteral("/api/addresses")).size();

    // The page must be in its loaded state again before another cell is edited.
    ASSERT_TRUE(attendreCharge());
    // The journal already holds the first change, so the wait below looks for growth and not just
    // for a journal that is not empty.
    const int avant = static_cast<int>(toutLeJournal().size());
    choisirPays(QStringLiteral("-"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toutLeJournal().size() > avant; }, 5000));
    // The latest change is expected at the head of the journal; the dash is recorded there as "0",
    // not as an empty value.
    EXPECT_EQ(toutLeJournal().first().nouvelleValeur, QStringLiteral("0"));
}

} // namespace
} // namespace tests
