// The brand and supplier pages' actions driven as a user would, on the real holders and
// services with the shop double: the page keys and when they do nothing, the row menu, the
// shop's pages, the supplier editor and what its result sends.
#include "fixture_actions_catalogue.h"

#include "entites/serveur.h"
#include "plateforme/taches.h"
#include "presentation/screens/marques_fournisseurs/dialog_ajout_fournisseur.h"
#include "presentation/screens/marques_fournisseurs/dialog_ajout_marque.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/dialogs/taille_editeur.h"
#include "presentation/widgets/gestionnaire_suppression_globale.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_pays.h"
#include "support/langue_interface.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace tests {
namespace {

// Takes the place of the system browser. QDesktopServices finds the slot by its name at run time,
// so the string "ouvrir" given to setUrlHandler must match it, and the class needs Q_OBJECT. As it
// is declared in a source file, the .moc include at the end of the file has to stay.
class NavigateurCatalogue : public QObject {
    Q_OBJECT
public:
    // The addresses in the order they were asked for. The test waits on the size, so it has to
    // empty the list between two openings.
    QList<QUrl> ouvertes;
public Q_SLOTS:
    void ouvrir(const QUrl& url) { ouvertes.append(url); }
};

// Each TEST_P of this suite runs twice, once on the brand page and once on the supplier page.
// GetParam() tells which, and the bodies branch on it wherever the two pages differ in fields,
// columns or seed data.
class ActionsCatalogueParSorteTest : public ActionsCatalogueTest, public ::testing::WithParamInterface<Sorte> {};

TEST_P(ActionsCatalogueParSorteTest, CtrlFEtZAgissentSaufPendantUnDialogueOuUneEditionDeCellule)
{
    ouvrirAvecTrois(GetParam());
    vue()->setFocus();
    // The generation serves as a witness: a higher number shows that the key rebuilt the grid, the
    // same number that it did nothing. It is read again before each group of keys, since the
    // earlier steps may have moved it.
    int generation = page->generationGrille();
    ctrl(Qt::Key_F);
    EXPECT_TRUE(attendreSnackBar(traduire("commun.filtres_vides")));
    EXPECT_GT(page->generationGrille(), generation);

    // A cell being edited keeps its keys.
    cliquerCellule(1, QStringLiteral("name"));
    QTest::keyClick(vue(), Qt::Key_Return);
    QApplication::processEvents();
    // Without this check the test could pass for the wrong reason or fail in a confusing way: if
    // the cell were not being edited, the three keys below would be the page's to handle.
    ASSERT_TRUE(grille()->estEnEdition());
    generation = page->generationGrille();
    ctrl(Qt::Key_F);
    ctrl(Qt::Key_Z);
    ctrl(Qt::Key_N);
    // An ignored key gives no signal to wait for. The fixed pause leaves time for a late rebuild
    // or dialog to appear before the two checks below look for one.
    patienter(std::chrono::milliseconds(150));
    EXPECT_EQ(page->generationGrille(), generation);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Sent to the focused widget, which is the cell's editor, and not to the view. It ends the
    // edit, so that the Ctrl+Z of the next step is no longer kept by the cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();

    // Ctrl+Z opens the rollback; over it, the page's keys do nothing.
    vue()->setFocus();
    ctrl(Qt::Key_Z);
    DialogRollback* rollback = nullptr;
    // The assignment inside the condition is meant: the cast gives null while no modal widget, or
    // one of another type, is active, so the wait ends with the pointer already set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (rollback = qobject_cast<DialogRollback*>(QApplication::activeModalWidget())); }, 3000));
    EXPECT_TRUE(page->dialogueOuvert());
    generation = page->generationGrille();
    ctrl(Qt::Key_F);
    ctrl(Qt::Key_N);
    ctrl(Qt::Key_Z);
    patienter(std::chrono::milliseconds(150));
    EXPECT_EQ(page->generationGrille(), generation);
    // A Ctrl+N that got through would put another modal dialog on top, which this line catches.
    // The count on the next line catches a second rollback, even one that is not visible.
    EXPECT_EQ(QApplication::activeModalWidget(), rollback);
    EXPECT_EQ(page->findChildren<DialogRollback*>().size(), 1);
    QTest::keyClick(rollback, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 3000));
    // Escape must close the rollback alone and not reach the page underneath.
    EXPECT_TRUE(page->isVisible());
}

TEST_P(ActionsCatalogueParSorteTest, LeMenuDeLigneNOffreQueLaSuppressionAvecPlusieursLignesEtGriseLOuvertureDUnInactif)
{
    const Sorte sorte = GetParam();
    ouvrirAvecTrois(sorte);
    // The comparison below covers order as well as content, so a new menu entry has to be added
    // here at its place. Brands have one entry more than suppliers, the one for the image.
    const QStringList attendues = sorte == Sorte::marques
                                      ? QStringList{"ouvrir_marque", "modifier_marque", "modifier_image", "supprimer"}
                                      : QStringList{"ouvrir_fournisseur", "modifier_fournisseur", "supprimer"};
    avecMenuLigne(1, [&](QMenu* menu) {
        QStringList valeurs;
        for (QAction* a : menu->actions())
            valeurs.append(a->data().toString());
        EXPECT_EQ(valeurs, attendues);
        EXPECT_TRUE(action(menu, valeurOuvrir(sorte))->isEnabled());
    });
    // Entity 2 is the inactive one of the three. Its open action stays in the menu, disabled, and
    // the tooltip gives the reason.
    avecMenuLigne(2, [&](QMenu* menu) {
        QAction* ouvrir = action(menu, valeurOuvrir(sorte));
        ASSERT_NE(ouvrir, nullptr);
        EXPECT_FALSE(ouvrir->isEnabled());
        EXPECT_EQ(ouvrir->toolTip(), traduire("messages.entite_inactive_non_accessible"));
    });

    // A click on row 1 and a Shift+click on row 3 select the range, so row 2 comes with it. The
    // menu is then opened on row 2, inside the selection, and its single entry must speak of 3
    // rows.
    cliquerCellule(1, QStringLiteral("id"));
    cliquerCellule(3, QStringLiteral("id"), Qt::ShiftModifier);
    ASSERT_EQ(page->nombreSelections(), 3);
    const QString cleMultiple = sorte == Sorte::marques ? "marques.menu_supprimer_multiple" : "fournisseurs.menu_supprimer_multiple";
    avecMenuLigne(2, [&](QMenu* menu) {
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->data().toString(), "supprimer");
        EXPECT_EQ(menu->actions().first()->text(), traduire(cleMultiple, {{"count", 3}}));
    });
}

TEST_P(ActionsCatalogueParSorteTest, LesPagesDuSiteSOuvrentSansCleEtUneEntiteOuvreLaSienne)
{
    const Sorte sorte = GetParam();
    NavigateurCatalogue navigateur;
    // Both schemes are taken over, so that no real browser starts whichever one the shop's address
    // uses. Handlers belong to the whole application and not to this test, which is why they are
    // removed at the end.
    for (const char* schema : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(schema), &navigateur, "ouvrir");
    ouvrirAvecTrois(sorte);
    const QString controleur = sorte == Sorte::marques ? "manufacturer" : "supplier";

    avecMenuLigne(3, [&](QMenu* menu) {
        QAction* ouvrir = action(menu, valeurOuvrir(sorte));
        // The click lands on the entry's own rectangle, as a user's would. Calling trigger() would
        // skip the menu's handling of the mouse.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(ouvrir).center());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigateur.ouvertes.size() == 1; }, 3000));
    EXPECT_TRUE(navigateur.ouvertes.first().toString().contains(QStringLiteral("controller=") + controleur));
    EXPECT_TRUE(navigateur.ouvertes.first().toString().contains(QStringLiteral("=3")));

    Serveur s = attendre(env.serveurs->lireServeurActuel()).value();
    s.urlApi = QStringLiteral("https://CLE@shop.test/api?x=1#f");
    attendre(env.serveurs->modifierServeur(s));
    // Emptied so that the wait for a size of 1 is met by the page menu's opening and not by the
    // one already recorded for entity 3.
    navigateur.ouvertes.clear();
    choisirDansMenuPage(QStringLiteral("ouvrir_site"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigateur.ouvertes.size() == 1; }, 3000));
    EXPECT_EQ(navigateur.ouvertes.first().toString(), QStringLiteral("https://shop.test/index.php?controller=") + controleur);
    for (const char* schema : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(schema));
}

TEST_P(ActionsCatalogueParSorteTest, ExporterZeroEntiteAvertit)
{
    const Sorte sorte = GetParam();
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    if (sorte == Sorte::marques)
        ouvrirMarques();
    else
        ouvrirFournisseurs();
    // No brand or supplier was stored before the page opened, so the export has nothing to write
    // and must say so in a snack bar.
    choisirDansMenuPage(QStringLiteral("exporter"));
    EXPECT_TRUE(attendreSnackBar(traduire(sorte == Sorte::marques ? "marques.messages.aucune_marque_exporter"
                                                                  : "fournisseurs.aucun_fournisseur_exporter")));
}

TEST_P(ActionsCatalogueParSorteTest, LeMenuDeColonneMasqueLaColonneEtLePaysSeTitreAuSingulier)
{
    // The language changes before the page opens, so that the column titles are built in Spanish
    // from the start.
    Traductions::instance().changerLangue(QStringLiteral("es"));
    ouvrirAvecTrois(GetParam());
    QHeaderView* entete = vue()->horizontalHeader();
    // The country column is looked up on the supplier page alone. The title must be the singular
    // "País", as a row shows one country.
    if (GetParam() == Sorte::fournisseurs)
        EXPECT_EQ(grille()->colonne(QStringLiteral("pays"))->titre, QStringLiteral("País"));

    // A right click on a title opens the page's column menu; hiding rebuilds the grid without it.
    const int description = grille()->modele()->indiceColonne(QStringLiteral("description"));
    // indiceColonne gives a negative index for a column the grid does not have. The wait at the
    // end of the test relies on the same rule to see that the column is gone.
    ASSERT_GE(description, 0);
    // The position is in the header viewport's coordinates, scrolling included, which is why the
    // press goes to the viewport. A section that starts at 300 and is 120 wide is pressed at x =
    // 360.
    const QPoint centre(entete->sectionViewportPosition(description) + entete->sectionSize(description) / 2,
                        entete->height() / 2);
    QTest::mousePress(entete->viewport(), Qt::RightButton, {}, centre);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 3000));
    QAction* basculer = action(menu, QStringLiteral("toggle"));
    ASSERT_NE(basculer, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(basculer).center());
    // Hiding replaces the grid, so grille() is asked again at each turn and tested for null. A
    // grid or header pointer taken before the click, such as entete, must not be used from here
    // on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille() && grille()->modele()->indiceColonne(QStringLiteral("description")) < 0; }, 3000));
}

TEST_P(ActionsCatalogueParSorteTest, UneSuppressionEnvoieUnSeulDeleteSansLotEtUnRefusEfface)
{
    const Sorte sorte = GetParam();
    ouvrirAvecTrois(sorte);
    const QString chemin = cheminApi(sorte);
    const auto repondre = [&](bool oui) { repondreConfirmation(oui); };
    // A valid background on the id cell means that the row is tinted as about to be deleted. An
    // invalid variant means that it has no tint.
    const auto teinte = [&](qint64 id) { return cellule(id, QStringLiteral("id")).data(Qt::BackgroundRole); };

    // Two rows, the confirmation refused: their tint goes, nothing is sent.
    cliquerCellule(1, QStringLiteral("id"));
    cliquerCellule(2, QStringLiteral("id"), Qt::ControlModifier);
    QTest::mouseClick(page->boutonSupprimer(), Qt::LeftButton);
    // The tint has to be seen before the question is answered. Otherwise the check that it goes
    // away would also pass on rows that were never tinted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return teinte(1).isValid(); }, 3000));
    repondre(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !teinte(1).isValid() && !teinte(2).isValid(); }, 3000));
    EXPECT_TRUE(requetesDe(QStringLiteral("DELETE"), chemin).isEmpty());

    // One row: one request, no batch.
    int lots = 0;
    // Ties the connection's life to this test. Being declared after lots, it is destroyed before
    // it, so the lambda can no longer be called once the counter it writes to is gone.
    QObject contexte;
    // Counts at each notification instead of looking once at the end: a batch that started and
    // finished between two looks would leave lotsEnCours() at 0 and go unseen.
    QObject::connect(&GestionnaireSuppressionGlobale::etatNotifier(), &SignalValeurObservable::valeurChangee, &contexte,
                     [&] { lots += GestionnaireSuppressionGlobale::lotsEnCours() > 0 ? 1 : 0; });
    cliquerCellule(3, QStringLiteral("id"));
    QTest::mouseClick(page->boutonSupprimer(), Qt::LeftButton);
    repondre(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ligneDe(3) < 0; }, 8000));
    // The row leaving the grid and the end of the deletion are two separate events, and both are
    // waited for before the requests are counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return suppressionsTerminees() == 1; }, 3000));
    EXPECT_EQ(requetesDe(QStringLiteral("DELETE"), chemin).size(), 1);
    EXPECT_EQ(lots, 0);
    EXPECT_EQ(GestionnaireSuppressionGlobale::lotsEnCours(), 0);
}

TEST_P(ActionsCatalogueParSorteTest, EchapArreteLeLotApresLaPremiereSuppression)
{
    const Sorte sorte = GetParam();
    ouvrirAvecTrois(sorte);
    // Each deletion takes its time at the shop: Escape comes while the first one runs.
    boutique.programmer(ReponseProgrammee{
        .condition = [chemin = cheminApi(sorte)](const RequeteRecue& r) {
            // Matched on the start of the path, so that the delay holds for the deletion of
            // whichever row comes, whatever follows the resource in the path.
            return r.methode == QLatin1String("DELETE") && r.chemin.startsWith(chemin);
        },
        .delai = std::chrono::milliseconds(400),
        .fois = ReponseProgrammee::toujours});
    bool terminee = false;
    QObject::connect(page, &PageMarquesFournisseurs::suppressionTerminee, page, [&] { terminee = true; });
    cliquerCellule(1, QStringLiteral("id"));
    cliquerCellule(3, QStringLiteral("id"), Qt::ShiftModifier);
    QTest::mouseClick(page->boutonSupprimer(), Qt::LeftButton);
    repondreConfirmation(true);
    // The request has reached the shop, but its answer is held back for 400 ms. Escape therefore
    // falls inside the first deletion, and not before it or between two of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe(QStringLiteral("DELETE"), cheminApi(sorte)).size() == 1; }, 8000));
    ASSERT_EQ(GestionnaireSuppressionGlobale::lotsEnCours(), 1);
    QTest::keyClick(vue(), Qt::Key_Escape);
    // The signal and the batch counter are both awaited: the first says that the page is done, the
    // second that the shared deletion manager holds no batch any more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminee && GestionnaireSuppressionGlobale::lotsEnCours() == 0; }, 8000));
    // Longer than the 400 ms of one answer, so that a batch still running would have sent its
    // second DELETE by the time the requests are counted.
    patienter(std::chrono::milliseconds(600));
    EXPECT_EQ(requetesDe(QStringLiteral("DELETE"), cheminApi(sorte)).size(), 1);
    // Stopping does not take back the request already sent: entity 1 is gone from the shop, while
    // 2 and 3 remain both there and in the grid.
    EXPECT_FALSE(boutique.element(ressource(sorte), 1));
    EXPECT_TRUE(boutique.element(ressource(sorte), 2));
    EXPECT_TRUE(boutique.element(ressource(sorte), 3));
    EXPECT_GE(ligneDe(2), 0);
    EXPECT_GE(ligneDe(3), 0);
}

TEST_P(ActionsCatalogueParSorteTest, EnBaseLaSuppressionEffaceLesLignesDeMariaDbSansPasserParLaBoutique)
{
    const Sorte sorte = GetParam();
    connecter(MethodeOperation::baseDonnees);
    boutiquesEnCache({1});
    if (sorte == Sorte::marques) {
        for (const qint64 id : {1, 2, 3})
            marquePartout(id, QStringLiteral("M%1").arg(id));
        ouvrirMarques();
    } else {
        // Each supplier is needed on both sides: in the local store, from which the page gets its
        // rows, and in the MariaDB tables, from which the deletion must remove it. The main row
        // comes with its language and shop rows.
        for (const qint64 id : {1, 2, 3}) {
            fournisseurLocal(id, QStringLiteral("F%1").arg(id));
            base().inserer(QStringLiteral("supplier"), {{"id_supplier", id}, {"name", QStringLiteral("F%1").arg(id)}, {"active", 1},
                                                        {"date_add", "2025-01-01 00:00:00"}, {"date_upd", "2025-01-01 00:00:00"}});
            base().inserer(QStringLiteral("supplier_lang"), {{"id_supplier", id}, {"id_lang", 1}, {"description", "d1"}});
            base().inserer(QStringLiteral("supplier_shop"), {{"id_supplier", id}, {"id_shop", 1}});
        }
        ouvrirFournisseurs();
    }
    ASSERT_GE(ligneDe(1), 0);
    ASSERT_GE(ligneDe(2), 0);
    const QString table = sorte == Sorte::marques ? QStringLiteral("manufacturer") : QStringLiteral("supplier");
    // Reads the ids straight from the database, past the page and its services. arg() replaces
    // each %1, so the query for brands reads id_manufacturer from ps_manufacturer. The sort gives
    // a fixed order to compare with.
    const auto enBase = [&] {
        QList<qint64> ids;
        for (const Ligne& l : base().lire(QStringLiteral("SELECT id_%1 AS id FROM ps_%1 ORDER BY id_%1").arg(table)))
            ids.append(l.valeur(QStringLiteral("id")).toLongLong());
        return ids;
    };
    // Pins the starting state: the {3} expected at the end then shows two rows deleted, and not
    // two rows that were never there.
    ASSERT_EQ(enBase(), (QList<qint64>{1, 2, 3}));
    // Forgets the requests made while the page opened, so that the check below bears on the
    // deletion alone.
    boutique.viderRequetes();

    cliquerCellule(1, QStringLiteral("id"));
    cliquerCellule(2, QStringLiteral("id"), Qt::ControlModifier);
    QTest::mouseClick(page->boutonSupprimer(), Qt::LeftButton);
    repondreConfirmation(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ligneDe(1) < 0 && ligneDe(2) < 0; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return GestionnaireSuppressionGlobale::lotsEnCours() == 0; }, 5000));
    EXPECT_EQ(enBase(), (QList<qint64>{3}));
    // In database mode the rows go by SQL, so the shop's API must not receive a DELETE for them as
    // well.
    EXPECT_TRUE(requetesDe(QStringLiteral("DELETE"), cheminApi(sorte)).isEmpty());
    EXPECT_GE(ligneDe(3), 0);
}

TEST_P(ActionsCatalogueParSorteTest, UneModificationNEnvoieQueCeQuiDiffereEtUnAllerRetourEnvoieLesDeux)
{
    const Sorte sorte = GetParam();
    connecter(MethodeOperation::api);
    boutiquesEnCache({1, 2, 3});
    // Entity 4 in shops 1 and 3.
    if (sorte == Sorte::marques) {
        marquePartout(4, QStringLiteral("Dupont"), {1, 3});
        ouvrirMarques();
        // The order matters for what follows: the shops start as 1 then 3 and are given back as 3
        // then 1, which must not count as a change.
        ASSERT_EQ(blocMarques->listeConservee().value(0).shopIds, (QList<qint64>{1, 3}));
    } else {
        // Its address's country lets the editor save.
        Adresse a = adresseFournisseur(40, 4, QStringLiteral("Lyon"));
        a.idCountry = attendre(obtenirInstance<ServicePays>()->obtenirPays()).value(0).idPays;
        fournisseurLocal(4, QStringLiteral("Dupont"), {a});
        attendre(fournisseursLocaux->sauvegarderAssociationsShop(
            {Ligne{{"id_supplier", 4}, {"id_shop", 1}}, Ligne{{"id_supplier", 4}, {"id_shop", 3}}}));
        ouvrirFournisseurs();
        ASSERT_EQ(blocFournisseurs->listeConservee().value(0).shopIds, (QList<qint64>{1, 3}));
    }
    const QString champNom = sorte == Sorte::marques ? QStringLiteral("nomMarque") : QStringLiteral("nomFournisseur");
    // Return in the name field saves. The dialog closes before the changes have reached the
    // journal, hence the extra 400 ms before anything reads it. A failed ASSERT in here leaves the
    // lambda and not the test.
    const auto enregistrer = [&](QDialog* dialogue) {
        QTest::keyClick(dialogue->findChild<QLineEdit*>(champNom), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 3000));
        patienter(std::chrono::milliseconds(400));
    };

    // Untouched but for the shops given again as 3 then 1: no name, active or shops change, no
    // text of language 1, which the entity has as the dialog shows it.
    QDialog* dialogue = ouvrirEdition(sorte, 4);
    ASSERT_NE(dialogue, nullptr);
    FaceSelecteur* face = dialogue->findChild<SelecteurBoutiquePopup*>()->face();
    ASSERT_TRUE(QTest::qWaitFor([&] { return face->isVisible(); }, 5000));
    // Two turns on the same entry. The first unticks shop 1 and leaves {3}; the second ticks it
    // again and puts it last, which gives {3, 1}. The menu is opened anew for each turn.
    for (int fois = 0; fois < 2; ++fois) {
        QTest::mouseClick(face, Qt::LeftButton);
        // A QPointer, because the menu may be destroyed once it closes. The tests of menu in the
        // waits and before close() rely on it turning null.
        QPointer<QMenu> menu = face->menuOuvert();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu && menu->isVisible(); }, 2000));
        // The third entry is the one for shop 1. value() gives null when the menu is shorter,
        // which the next line catches; at() would assert inside Qt.
        QAction* boutique1 = menu->actions().value(2);
        ASSERT_NE(boutique1, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(boutique1).center());
        QApplication::processEvents();
        if (menu && menu->isVisible())
            menu->close();
    }
    // The cast finds out which of the two editors is open. This check makes sure that the order
    // really changed, without which the absence of a shopIds entry below would prove nothing.
    ASSERT_EQ(qobject_cast<DialogAjoutMarque*>(dialogue) ? qobject_cast<DialogAjoutMarque*>(dialogue)->boutiquesIds()
                                                          : qobject_cast<DialogAjoutFournisseur*>(dialogue)->boutiquesIds(),
              (QList<int>{3, 1}));
    enregistrer(dialogue);
    // Fields in a language other than 1 are let through here: they are not part of what this step
    // checks.
    for (const JournalModification& j : toutLeJournal()) {
        EXPECT_FALSE(j.champModifie == QLatin1String("name") || j.champModifie == QLatin1String("active")
                     || j.champModifie == QLatin1String("shopIds"))
            << j.champModifie.toStdString();
        // A change without a language counts as language 0, so it passes this line and is judged
        // by the one above.
        EXPECT_NE(j.idLangue.value_or(0), 1) << j.champModifie.toStdString();
    }

    // A name changed, then changed back: both changes go, each from the value before it.
    for (const QString& nom : {QStringLiteral("Durand"), QStringLiteral("Dupont")}) {
        // The first turn opens on Dupont and saves Durand; the second opens on Durand and saves
        // Dupont. An editor still holding the first value would see no difference on the second
        // turn and send nothing.
        dialogue = ouvrirEdition(sorte, 4);
        ASSERT_NE(dialogue, nullptr);
        auto* champ = dialogue->findChild<QLineEdit*>(champNom);
        champ->selectAll();
        QTest::keyClicks(champ, nom);
        enregistrer(dialogue);
    }
    QStringList noms;
    // The journal lists the latest change first, so prepending puts the names back in the order
    // they were saved: "Dupont>Durand", then "Durand>Dupont".
    for (const JournalModification& j : toutLeJournal())
        if (j.champModifie == QLatin1String("name"))
            noms.prepend(j.ancienneValeur.value_or(QString()) + QStringLiteral(">") + j.nouvelleValeur.value_or(QString()));
    EXPECT_EQ(noms, (QStringList{"Dupont>Durand", "Durand>Dupont"}));
}

TEST_P(ActionsCatalogueParSorteTest, UneLangueSansTexteEnvoieTousSesChampsEtLaLangueQuiEnAUnRien)
{
    const Sorte sorte = GetParam();
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    languesEnCache();
    // Entity 4 has texts in language 1 only.
    if (sorte == Sorte::marques) {
        // Built by hand and not with marquePartout, because language 2 must be without texts here,
        // and that is the case under test.
        Marque m;
        m.idMarque = 4;
        m.nom = QStringLiteral("Dupont");
        m.active = true;
        m.shopIds = {1};
        m.dateCreation = DateHeure::maintenant();
        m.langues = {MarqueLangue{.idMarque = 4, .idLangue = 1, .description = QStringLiteral("d1"), .metaTitre = QStringLiteral("t1")}};
        attendre(marquesLocales->sauvegarderMarques({m}));
        attendre(marquesLocales->sauvegarderTraductionsMarques(m.langues));
        attendre(marquesLocales->sauvegarderAssociationsShop({Ligne{{"id_manufacturer", 4}, {"id_shop", 1}}}));
        boutique.ajouterElement(QStringLiteral("manufacturers"),
                                Ligne{{"id", 4}, {"name", "Dupont"}, {"active", "1"}, {"description", languesDouble({{1, "d1"}})}},
                                {1});
        ouvrirMarques();
    } else {
        Adresse a = adresseFournisseur(40, 4, QStringLiteral("Lyon"));
        a.idCountry = attendre(obtenirInstance<ServicePays>()->obtenirPays()).value(0).idPays;
        fournisseurLocal(4, QStringLiteral("Dupont"), {a});
        attendre(fournisseursLocaux->sauvegarderAssociationsShop({Ligne{{"id_supplier", 4}, {"id_shop", 1}}}));
        ouvrirFournisseurs();
    }

    // The second language chosen in the editor's selector, its meta title typed.
    QDialog* dialogue = ouvrirEdition(sorte, 4);
    ASSERT_NE(dialogue, nullptr);
    auto* langues = dialogue->findChild<SelecteurLanguesPopup*>();
    ASSERT_NE(langues, nullptr);
    // Both conditions are needed before the selector is clicked: the languages have been loaded
    // and one of them is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !langues->enChargement() && langues->langueAffichee(); }, 5000));
    ASSERT_EQ(langues->langueAffichee()->idLangue, 1);
    QString nomLangue2;
    // The menu entries carry texts and no id that this test could use, so the name of language 2
    // is looked up first and the entry is then found by it.
    for (const Langue& l : langues->langues())
        if (l.idLangue == 2)
            nomLangue2 = l.nom;
    ASSERT_FALSE(nomLangue2.isEmpty());
    QTest::mouseClick(langues->face(), Qt::LeftButton);
    QPointer<QMenu> menu = langues->face()->menuOuvert();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu && menu->isVisible(); }, 2000));
    QAction* choix = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().contains(nomLangue2))
            choix = a;
    ASSERT_NE(choix, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(choix).center());
    // The title must not be typed before the editor has moved to language 2, or it would go into
    // the fields of language 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return langues->langueAffichee() && langues->langueAffichee()->idLangue == 2; }, 3000));
    // The two editors name their fields alike but for the ending: "metaTitre" becomes
    // "metaTitreMarque" in one and "metaTitreFournisseur" in the other.
    const QString suffixe = sorte == Sorte::marques ? QStringLiteral("Marque") : QStringLiteral("Fournisseur");
    auto* titre = dialogue->findChild<QLineEdit*>(QStringLiteral("metaTitre") + suffixe);
    ASSERT_NE(titre, nullptr);
    QTest::keyClicks(titre, QStringLiteral("Title"));
    QTest::keyClick(dialogue->findChild<QLineEdit*>(QStringLiteral("nom") + suffixe), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 3000));

    // Every text of language 2, the empty ones too, and nothing of language 1.
    const QStringList attendus = sorte == Sorte::marques
                                     ? QStringList{"description", "descriptionCourte", "metaDescription", "metaMotsCles", "metaTitre"}
                                     : QStringList{"description", "metaDescription", "metaMotsCles", "metaTitre"};
    // Sorted, so that the order in which the changes were written does not count. The expected
    // lists above must therefore stay in alphabetical order, and brands have descriptionCourte on
    // top of the four fields they share with suppliers.
    const auto envoyes = [&] {
        QStringList champs;
        for (const JournalModification& j : toutLeJournal())
            if (j.idLangue == 2)
                champs.append(j.champModifie);
        champs.sort();
        return champs;
    };
    // The changes are written after the dialog has closed, so the list is compared again until it
    // matches. A missing field makes the wait run out, and the message then shows what did arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return envoyes() == attendus; }, 5000)) << envoyes().join(',').toStdString();
    for (const JournalModification& j : toutLeJournal()) {
        EXPECT_NE(j.idLangue.value_or(0), 1) << j.champModifie.toStdString();
        if (j.idLangue == 2 && j.champModifie == QLatin1String("metaTitre"))
            EXPECT_EQ(j.nouvelleValeur.value_or(QString()), QStringLiteral("Title"));
    }
}

TEST_P(ActionsCatalogueParSorteTest, UneSecondeEditionPartDuDernierEnregistrementQueLaGrilleMontreAussitot)
{
    const Sorte sorte = GetParam();
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    languesEnCache();
    // Texts in both languages: a language without any would be sent whole.
    if (sorte == Sorte::marques) {
        marquePartout(4, QStringLiteral("Dupont"));
        ouvrirMarques();
    } else {
        Adresse a = adresseFournisseur(40, 4, QStringLiteral("Lyon"));
        a.idCountry = attendre(obtenirInstance<ServicePays>()->obtenirPays()).value(0).idPays;
        // A phone number to start from, so that the second edit has a former value to report: 0400
        // becoming 0499.
        a.phone = QStringLiteral("0400");
        fournisseurLocal(4, QStringLiteral("Dupont"), {a});
        attendre(fournisseursLocaux->sauvegarderTraductionsFournisseurs(
            {FournisseurLangue{.idFournisseur = 4, .idLangue = 2, .description = QStringLiteral("d2")}}));
        attendre(fournisseursLocaux->sauvegarderAssociationsShop({Ligne{{"id_supplier", 4}, {"id_shop", 1}}}));
        ouvrirFournisseurs();
    }
    const QString suffixe = sorte == Sorte::marques ? QStringLiteral("Marque") : QStringLiteral("Fournisseur");
    // Gives null while the editor has not built the field, which is why the waits below test the
    // pointer before they ask whether it is visible.
    const auto champ = [&](QDialog* dialogue, const char* nom) {
        return dialogue->findChild<QLineEdit*>(QString::fromLatin1(nom) + suffixe);
    };
    // Selecting the whole text first makes the typing replace the old value instead of adding to
    // it.
    const auto saisir = [](QLineEdit* ligne, const QString& texte) {
        ASSERT_NE(ligne, nullptr);
        ligne->setFocus();
        ligne->selectAll();
        QTest::keyClicks(ligne, texte);
    };
    // One text for each change, as field@language:old>new, with 0 for a field without a language:
    // "name@0:Dupont>Durand". The two values go in through a single arg() call, so that a percent
    // sign in the old one is not taken for a place marker.
    const auto champsJournal = [&] {
        QStringList champs;
        for (const JournalModification& j : toutLeJournal())
            champs.append(QStringLiteral("%1@%2:%3>%4")
                              .arg(j.champModifie)
                              .arg(j.idLangue.value_or(0))
                              .arg(j.ancienneValeur.value_or(QString()), j.nouvelleValeur.value_or(QString())));
        champs.sort();
        return champs;
    };

    // The meta title of the shown language, typed and saved: the grid shows it.
    QDialog* dialogue = ouvrirEdition(sorte, 4);
    ASSERT_NE(dialogue, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return champ(dialogue, "metaTitre") && champ(dialogue, "metaTitre")->isVisible(); }, 5000));
    saisir(champ(dialogue, "metaTitre"), QStringLiteral("Titre neuf"));
    QTest::keyClick(champ(dialogue, "nom"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cellule(4, QStringLiteral("metaTitre")).data(Qt::EditRole).toString() == "Titre neuf"; }, 5000));
    // Exactly one change must be in the journal before the second edit starts, since the later
    // wait for two counts from there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return champsJournal().size() == 1; }, 5000));

    // The second edit opens on that title and sends only what is typed now.
    dialogue = ouvrirEdition(sorte, 4);
    ASSERT_NE(dialogue, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return champ(dialogue, "metaTitre") && champ(dialogue, "metaTitre")->isVisible(); }, 5000));
    // The editor must start from the saved title and not from the one the page first loaded. From
    // the old one, it would compare with outdated values on the second save.
    EXPECT_EQ(champ(dialogue, "metaTitre")->text(), QStringLiteral("Titre neuf"));
    const QString seconde = sorte == Sorte::marques ? QStringLiteral("name") : QStringLiteral("telephone");
    // Brands change their name and suppliers their phone, so the supplier's run also covers a
    // field that comes from its address.
    saisir(sorte == Sorte::marques ? champ(dialogue, "nom") : champ(dialogue, "telephone"),
           sorte == Sorte::marques ? QStringLiteral("Durand") : QStringLiteral("0499"));
    QTest::keyClick(champ(dialogue, "nom"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 3000));
    // Waits for the two expected changes, then leaves 400 ms for a third that should not come. The
    // exact comparison below would show it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return champsJournal().size() >= 2; }, 5000));
    patienter(std::chrono::milliseconds(400));
    // The former title is "t1" for the brand and empty for the supplier, whose seed data has no
    // title in language 1. In both cases the title sorts before the other field, so it comes first
    // in the expected list.
    const QString titre = sorte == Sorte::marques ? QStringLiteral("metaTitre@1:t1>Titre neuf") : QStringLiteral("metaTitre@1:>Titre neuf");
    const QString autre = sorte == Sorte::marques ? QStringLiteral("name@0:Dupont>Durand") : QStringLiteral("telephone@0:0400>0499");
    EXPECT_EQ(champsJournal(), (QStringList{titre, autre})) << champsJournal().join(' ').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return cellule(4, seconde).data(Qt::EditRole).toString() == (sorte == Sorte::marques ? "Durand" : "0499");
    }, 5000));
    // Checked again after the second save: refreshing the row for the new value must not bring the
    // old title back.
    EXPECT_EQ(cellule(4, QStringLiteral("metaTitre")).data(Qt::EditRole).toString(), QStringLiteral("Titre neuf"));
}

// nomSorte turns each parameter into the ending of the test's name. Googletest requires these
// endings to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DeuxPages, ActionsCatalogueParSorteTest, ::testing::Values(Sorte::marques, Sorte::fournisseurs),
                         nomSorte);

// The question before a supplier's deletion says how many products have it as their default
// supplier, in the interface language (here Spanish); a supplier no product uses gets no such
// line.
TEST_F(ActionsCatalogueTest, LaQuestionAvantDeSupprimerUnFournisseurDitCombienDeProduitsLUtilisent)
{
    const LangueInterface langue(QStringLiteral("es"));
    ouvrirAvecTrois(Sorte::fournisseurs);
    const QString insertionProduit = QStringLiteral("INSERT INTO ps_product (id_product, id_supplier, date_add, date_upd) "
                                                    "VALUES (?, ?, '2025-01-01 00:00:00', '2025-01-01 00:00:00')");
    // Products 1 and 2 have supplier 1 and product 3 has supplier 3, so the counts to expect are
    // 2, 1 and none for supplier 2.
    for (const auto& [id, fournisseur] : {std::pair<qint64, qint64>{1, 1}, {2, 1}, {3, 3}})
        attendre(base_->executer(insertionProduit, {id, fournisseur}));
    // Gives the text of the question on screen, or an empty text when there is none. The loop
    // below uses it both to wait for the question and to wait until it has gone. Hidden dialogs
    // are passed over, since a closed one may still be a child of the page.
    const auto texteQuestion = [this] {
        for (QDialog* d : page->findChildren<QDialog*>())
            if (d->isVisible())
                if (const QLabel* texte = d->findChild<QLabel*>(QStringLiteral("texte")))
                    return texte->text();
        return QString();
    };
    const QString base = traduire("commun.confirmer_suppression_elements",
                                  {{"count", 1}, {"entite", traduire("commun.entites.fournisseur_singulier")}});
    struct Cas {
        // Without a value, produits means that the question must stop at its base text, and not
        // that it should announce zero products.
        qint64 id;
        std::optional<qint64> produits;
    };
    for (const Cas& c : {Cas{1, 2}, Cas{3, 1}, Cas{2, std::nullopt}}) {
        SCOPED_TRACE(c.id);
        cliquerCellule(c.id, QStringLiteral("id"));
        QTest::mouseClick(page->boutonSupprimer(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !texteQuestion().isEmpty(); }, 5000));
        if (c.produits)
            EXPECT_EQ(texteQuestion(), base + "\n\n" + traduire("fournisseurs.produits_utilisant", {{"count", *c.produits}}));
        else
            EXPECT_EQ(texteQuestion(), base);
        // A failed ASSERT inside the helper would just leave the helper. The macro carries the
        // stop over to this test, so the loop does not go on with the question still open.
        ASSERT_NO_FATAL_FAILURE(repondreConfirmation(false));
        // The next turn would otherwise read this question's text and take it for its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return texteQuestion().isEmpty(); }, 3000));
    }
    // All three questions were answered no, so nothing may have been sent to the shop.
    EXPECT_TRUE(requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/suppliers")).isEmpty());
}

// --- The supplier editor ---

class EditeurFournisseurTest : public ActionsCatalogueTest {
protected:
    // Opens the editor by itself, without a page: what it would hand over is added to resultats
    // instead of being sent. Called without a supplier, it opens for a new one. open() returns at
    // once, unlike exec(), so the test can go on typing into the dialog.
    DialogAjoutFournisseur* ouvrirEditeur(std::optional<Fournisseur> f = std::nullopt)
    {
        auto* dialogue = new DialogAjoutFournisseur(
            {.fournisseur = std::move(f), .onSauvegarder = [this](QVariantMap r) { resultats.append(r); }}, nullptr);
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        dialogue->open();
        ouvert = dialogue;
        return dialogue;
    }

    void TearDown() override
    {
        // The editor goes before the base fixture is taken down, as its callback writes into this
        // object. If it has already closed and deleted itself, the QPointer is null and the delete
        // does nothing.
        delete ouvert;
        ActionsCatalogueTest::TearDown();
    }

    // Looks in the open editor by object name and type, and gives null when either is wrong. It
    // needs ouvrirEditeur() to have been called.
    template <typename W>
    W* champ(const char* nom) const
    {
        return ouvert->findChild<W*>(QString::fromLatin1(nom));
    }

    void enregistrer() { QTest::keyClick(champ<QLineEdit>("nomFournisseur"), Qt::Key_Return); }

    QPointer<DialogAjoutFournisseur> ouvert;
    QList<QVariantMap> resultats;
};

TEST_F(EditeurFournisseurTest, SansPaysChargeNiNomRienNEstRenduEtLesChiffresSeulsEntrent)
{
    connecter(MethodeOperation::api);
    paysDouble();
    // The countries come from the double: nothing of it is read before the event loop turns.
    ouvrirEditeur();
    QTest::keyClicks(champ<QLineEdit>("nomFournisseur"), QStringLiteral("Acme"));
    // Makes sure that the save below is tried while the country list is still loading, which is
    // the case this step is about.
    ASSERT_TRUE(ouvert->chargementPays());
    enregistrer();
    QApplication::processEvents();
    EXPECT_TRUE(resultats.isEmpty());
    EXPECT_TRUE(champ<QLabel>("paysFournisseurErreur")->isVisible());
    EXPECT_EQ(champ<QLabel>("paysFournisseurErreur")->text(), traduire("fournisseurs.pays_requis"));

    for (const char* nom : {"codePostalFournisseur", "telephoneFournisseur"}) {
        // The letters and the hyphen are refused as they are typed and the digits stay, so
        // "a1b2-3" leaves "123". The postcode typed here is found again in the result at the end.
        QTest::keyClicks(champ<QLineEdit>(nom), QStringLiteral("a1b2-3"));
        EXPECT_EQ(champ<QLineEdit>(nom)->text(), "123") << nom;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ouvert->chargementPays(); }, 8000));
    QComboBox* pays = champ<QComboBox>("listePaysFournisseur");
    ASSERT_GT(pays->count(), 0);
    // If no country has been chosen after loading, the Down key picks one as a user would, since
    // the save is refused without it.
    if (pays->currentIndex() < 0) {
        pays->setFocus();
        QTest::keyClick(pays, Qt::Key_Down);
        QApplication::processEvents();
    }
    ASSERT_TRUE(ouvert->idPaysSelectionne());

    // A blank name is refused too.
    champ<QLineEdit>("nomFournisseur")->selectAll();
    // With a country now chosen, the name is the one thing left to refuse: three spaces count as
    // no name at all.
    QTest::keyClicks(champ<QLineEdit>("nomFournisseur"), QStringLiteral("   "));
    enregistrer();
    QApplication::processEvents();
    EXPECT_TRUE(resultats.isEmpty());
    EXPECT_EQ(champ<QLabel>("nomFournisseurErreur")->text(), traduire("fournisseurs.nom_requis"));

    champ<QLineEdit>("nomFournisseur")->selectAll();
    // The spaces around the name are typed on purpose. The result must hold "Acme" without them.
    QTest::keyClicks(champ<QLineEdit>("nomFournisseur"), QStringLiteral("  Acme "));
    enregistrer();
    ASSERT_EQ(resultats.size(), 1);
    const QVariantMap adresse = resultats.first().value("adresse").toMap();
    EXPECT_EQ(resultats.first().value("nom").toString(), "Acme");
    // The city and the street were left empty and come back as "-", so the address has no empty
    // value in these two.
    EXPECT_EQ(adresse.value("ville").toString(), "-");
    EXPECT_EQ(adresse.value("adresse").toString(), "-");
    EXPECT_EQ(adresse.value("code_postal").toString(), "123");
    // The country is read from the dialog after the save. WA_DeleteOnClose leaves a deletion to
    // the event loop, so nothing that runs the loop should be put between the save and this line.
    EXPECT_EQ(adresse.value("id_pays").toLongLong(), *ouvert->idPaysSelectionne());
}

TEST_F(EditeurFournisseurTest, EnModificationLePaysDeLAdresseEstChoisiEtLesChampsRemplis)
{
    connecter(MethodeOperation::api);
    QList<Pays> pays;
    // Countries without a name are left out, since the text shown in the list is compared with the
    // name below.
    for (const Pays& p : attendre(obtenirInstance<ServicePays>()->obtenirPays()))
        if (!p.nom.isEmpty())
            pays.append(p);
    ASSERT_FALSE(pays.isEmpty());
    Adresse a = adresseFournisseur(40, 4, QStringLiteral("Lyon"));
    // The last country is taken, so that with several in the list an editor that simply kept the
    // first entry would fail.
    a.idCountry = pays.last().idPays;
    a.postcode = QStringLiteral("69001");
    Fournisseur f = fournisseurLocal(4, QStringLiteral("Dupont"), {a});
    ouvrirEditeur(f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ouvert->chargementPays(); }, 8000));
    EXPECT_EQ(ouvert->idPaysSelectionne(), pays.last().idPays);
    EXPECT_EQ(champ<QComboBox>("listePaysFournisseur")->currentText(), pays.last().nom);
    EXPECT_EQ(champ<QLineEdit>("villeFournisseur")->text(), "Lyon");
    EXPECT_EQ(champ<QLineEdit>("codePostalFournisseur")->text(), "69001");
    EXPECT_EQ(champ<QLineEdit>("nomFournisseur")->text(), "Dupont");
}

TEST_F(EditeurFournisseurTest, LEditeurPrendLaHauteurDeSonFormulaireDansLaFenetre)
{
    connecter(MethodeOperation::api);
    languesEnCache();
    Adresse a = adresseFournisseur(40, 4, QStringLiteral("Lyon"));
    a.idCountry = attendre(obtenirInstance<ServicePays>()->obtenirPays()).value(0).idPays;
    const Fournisseur f = fournisseurLocal(4, QStringLiteral("Dupont"), {a});
    // A tall window holds the whole form; a low one cuts the dialog to it and the form scrolls.
    struct Cas {
        int hauteurFenetre;
        bool defile;
    };
    for (const Cas& c : {Cas{1400, false}, Cas{600, true}}) {
        SCOPED_TRACE(c.hauteurFenetre);
        QWidget fenetreEssai;
        fenetreEssai.resize(1200, c.hauteurFenetre);
        fenetreEssai.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetreEssai));
        // The window owns the dialog, so it is freed even when an ASSERT leaves the loop early.
        // Otherwise it is deleted by hand at the end of the turn, before the window, and the
        // parent then no longer has it as a child.
        QPointer<DialogAjoutFournisseur> dialogue = new DialogAjoutFournisseur({.fournisseur = f}, &fenetreEssai);
        dialogue->open();
        // The form has its final content once the countries are loaded and a language is active.
        // The short pause after it lets the layout settle before anything is measured.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue->chargementPays() && dialogue->idLangueActive(); }, 8000));
        patienter(std::chrono::milliseconds(100));
        auto* defilement = dialogue->findChild<QScrollArea*>(QStringLiteral("defilementFournisseur"));
        ASSERT_NE(defilement, nullptr);
        // A scroll bar whose maximum is above 0 means that the form is taller than the area
        // showing it: expected in the window of 600, not in the one of 1400.
        EXPECT_EQ(defilement->verticalScrollBar()->maximum() > 0, c.defile) << dialogue->height();
        EXPECT_EQ(dialogue->width(), 800);
        // The margin is kept above and below, hence twice: in the low window the dialog may take
        // at most 600 less two margins.
        EXPECT_LE(dialogue->height(), c.hauteurFenetre - 2 * TailleEditeur::marge);
        delete dialogue;
    }
}

// --- What an edit result sends ---

class ResultatEditionFournisseurTest : public ActionsCatalogueTest {
protected:
    // The edit dialog of the supplier, opened from its row menu.
    DialogAjoutFournisseur* modifier(qint64 id)
    {
        avecMenuLigne(id, [&](QMenu* menu) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(menu, "modifier_fournisseur")).center());
        });
        DialogAjoutFournisseur* dialogue = nullptr;
        // EXPECT and not ASSERT, because an ASSERT can be used only in a function returning void.
        // The result may therefore be null, and the callers check it before going on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialogue = page->findChild<DialogAjoutFournisseur*>()) && dialogue->isVisible(); }, 3000));
        // Saving is refused while no country is chosen, so the dialog is handed over once its list
        // has been loaded.
        if (dialogue)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogue->chargementPays(); }, 8000));
        return dialogue;
    }

    void enregistrer(DialogAjoutFournisseur* dialogue)
    {
        QTest::keyClick(dialogue->findChild<QLineEdit*>("nomFournisseur"), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->dialogueOuvert(); }, 3000));
        // The changes reach the journal after the dialog has closed. The pause also leaves time
        // for one that should not be there.
        patienter(std::chrono::milliseconds(400));
    }

    // Field and language without the values, such as "codePostal@0" or "metaTitre@1". The 0 stands
    // for a field that has no language.
    QStringList champsJournal()
    {
        QStringList champs;
        for (const JournalModification& j : toutLeJournal())
            champs.append(j.champModifie + QStringLiteral("@") + QString::number(j.idLangue.value_or(0)));
        champs.sort();
        return champs;
    }
};

TEST_F(ResultatEditionFournisseurTest, SeulsLesChangementsPartentEtLeTiretDeVilleNePartPas)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1});
    Adresse a = adresseFournisseur(40, 4, QStringLiteral("Lyon"));
    QList<Pays> pays = attendre(obtenirInstance<ServicePays>()->obtenirPays());
    a.idCountry = pays.first().idPays;
    fournisseurLocal(4, QStringLiteral("Dupont"), {a});
    attendre(fournisseursLocaux->sauvegarderAssociationsShop({Ligne{{"id_supplier", 4}, {"id_shop", 1}}}));
    ouvrirFournisseurs();
    ASSERT_EQ(blocFournisseurs->listeConservee().value(0).shopIds, (QList<qint64>{1}));

    // Untouched: the name, the shops, the address and language 1's texts are the supplier's own.
    DialogAjoutFournisseur* dialogue = modifier(4);
    ASSERT_NE(dialogue, nullptr);
    enregistrer(dialogue);
    // The endings @0 and @1 cover the fields without a language and the texts of language 1.
    // Changes in other languages are not judged here.
    for (const QString& c : champsJournal())
        EXPECT_FALSE(c.endsWith(QLatin1String("@0")) || c.endsWith(QLatin1String("@1"))) << champsJournal().join(',').toStdString();

    // An emptied city comes back "-" and is not sent; a postcode is, with its former value.
    const int avant = static_cast<int>(toutLeJournal().size());
    dialogue = modifier(4);
    ASSERT_NE(dialogue, nullptr);
    dialogue->findChild<QLineEdit*>("villeFournisseur")->clear();
    // Changed together with the city, so that the save has something real to send: the absence of
    // the city then comes from its own rule and not from a save that sent nothing.
    QTest::keyClicks(dialogue->findChild<QLineEdit*>("codePostalFournisseur"), QStringLiteral("69001"));
    enregistrer(dialogue);
    // The latest changes come first, so the new ones are at the front: with 4 before and 5 now,
    // mid(0, 1) gives the one just added.
    QList<JournalModification> nouvelles = toutLeJournal().mid(0, toutLeJournal().size() - avant);
    QStringList champs;
    // The same limit as in the first step: fields without a language and the texts of language 1.
    for (const JournalModification& j : nouvelles)
        if (!j.idLangue || *j.idLangue == 1)
            champs.append(j.champModifie);
    EXPECT_TRUE(champs.contains("codePostal")) << champs.join(',').toStdString();
    EXPECT_FALSE(champs.contains("ville")) << champs.join(',').toStdString();
    EXPECT_FALSE(champs.contains("name"));
}

} // namespace
} // namespace tests

#include "actions_catalogue_test.moc"
