// The category page's actions driven as a user would: adding (ordinary and root add, by the
// button, Ctrl+N and the empty panel), the editor's rules (URL from the name, the URL's rule,
// the image files), editing with its orange mark until replayed, a parent changed in the
// editor, deleting a category with its descendants, the description editor, and opening the
// shop's site.
#include "fixture_page_categories.h"
#include "support/attente_condition.h"

#include "presentation/screens/categories/dialog_ajout_categorie.h"
#include "presentation/screens/categories/dialog_edition_description_categorie.h"
#include "presentation/screens/categories/dialog_suppression_categorie.h"
#include "presentation/widgets/images/controle_image_editeur.h"
#include "presentation/widgets/images/zone_image_produit.h"
#include "presentation/widgets/editeur_html/editeur_html_riche.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/selecteurs/dialog_selection_categorie_arbre.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_categorie.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/utils/service_navigation_web.h"
#include "support/depot_fichiers.h"
#include "support/fichiers_images.h"
#include "support/double_boutique.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QToolButton>

namespace tests {
namespace {

// Records the addresses the platform was asked to open.
class NavigateurEssai : public QObject {
    Q_OBJECT
public:
    // Filled in call order by ouvrir; the site test reads its size and first entry, and empties it
    // before each case so that an earlier address cannot satisfy a later wait.
    QList<QUrl> ouvertes;
public Q_SLOTS:
    // Reached by its name: QDesktopServices::setUrlHandler is given the string "ouvrir" and looks
    // it up in the meta-object. Renaming this slot or changing its QUrl parameter still compiles,
    // but the addresses would no longer arrive here.
    void ouvrir(const QUrl& url) { ouvertes.append(url); }
};

// Helpers shared by the tests below, which act through key presses, clicks and menu entries.
// Dialogs are looked up again among the page's children at each use rather than kept, because they
// open and close during a test. An ASSERT that fails inside a helper leaves only that helper; the
// calling test goes on.
class ActionsCategoriesTest : public PageCategoriesTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: the service registered next is built from env, which
        // belongs to the base fixture.
        PageCategoriesTest::SetUp();
        // Registered before a page is opened, so that the page's "open the site" entries find it
        // in the locator.
        LocalisateurServices::instance().enregistrerSingleton<ServiceNavigationWeb>(std::make_shared<ServiceNavigationWeb>(env.debug));
    }

    // The add and edit dialog now on screen, or null. Hidden ones are passed over, since a closed
    // dialog can remain a child of the page until it is destroyed; the tests therefore poll this
    // both for opening and for closing.
    DialogAjoutCategorie* editeur() const
    {
        for (DialogAjoutCategorie* d : page->findChildren<DialogAjoutCategorie*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Waits for more than the window: the editor must also have an active language. Tests read and
    // type in its fields only after this has returned true.
    bool attendreEditeur()
    {
        return QTest::qWaitFor([&] { return editeur() && editeur()->idLangueActive().has_value(); }, 8000);
    }
    // Does nothing to an editor already closed. It then waits until the page too reports no open
    // dialog, because the next entry tried would otherwise meet a page that still counts one.
    void fermerEditeur()
    {
        if (DialogAjoutCategorie* d = editeur())
            d->reject();
        tests::attendreAuPlus([&] { return !editeur() && !page->dialogueOuvert(); }, 3000);
    }
    // Needs a visible editor, since the result of editeur() is used unchecked. Gives null when no
    // line edit has that object name.
    QLineEdit* champ(const char* nom) const { return editeur()->findChild<QLineEdit*>(QLatin1String(nom)); }

    // Opens the menu of a row with the menu key and chooses the entry with that value.
    void choisirDansMenuNoeud(qint64 id, const QString& valeur)
    {
        // The menu key acts on the view's current row, so focus and current index are set before
        // it is pressed. The node must already be in the model.
        vue()->setFocus();
        vue()->setCurrentIndex(noeud(id));
        QTest::keyClick(vue(), Qt::Key_Menu);
        QMenu* menu = nullptr;
        // The condition assigns `menu` itself at each poll, so that after a successful wait the
        // pointer is the visible menu.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = page->findChild<QMenu*>(QStringLiteral("menuNoeudCategorie"))) && menu->isVisible(); },
                                    3000));
        const QList<QAction*> actions = menu->actions();
        // Entries are recognised by the value stored in their data, not by their label, so the
        // choice does not depend on the language of the texts.
        const auto trouvee = std::find_if(actions.cbegin(), actions.cend(), [&](QAction* a) { return a->data().toString() == valeur; });
        ASSERT_NE(trouvee, actions.cend());
        (*trouvee)->trigger();
        // Triggering the action from code does not close the popup as a click would, so it is
        // hidden by hand before the test goes on.
        menu->hide();
    }

    // Opens a popup's menu with Space and picks the entry `bas` steps below the first one.
    static void choisirAuClavier(FaceSelecteur* face, int bas)
    {
        // A selector may appear only after its data is loaded, and a hidden widget cannot take the
        // focus that the key press relies on.
        ASSERT_TRUE(QTest::qWaitFor([face] { return face->isVisible(); }, 5000));
        face->setFocus();
        QTest::keyClick(face, Qt::Key_Space);
        // Held by a QPointer because the menu may be destroyed while events are processed; the
        // pointer then becomes null instead of dangling.
        QPointer<QMenu> menu = face->menuOuvert();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        // Counts key presses from the first entry, which is taken as active when the menu opens
        // with Space: 0 picks that entry and 1 the next. Dividers are skipped by the Down key, so
        // they do not count as steps.
        for (int i = 0; i < bas; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Opens the editor of `id` from its menu, picks `parent` with a click in the parent field's
    // tree dialog, and saves with Enter in the name.
    void changerParent(qint64 id, qint64 parent)
    {
        // Each stage is waited for before the next: editor ready, tree loaded, parent taken by the
        // editor, editor closed. The move itself may still be under way when this returns, so
        // callers wait for the tree or the queue.
        choisirDansMenuNoeud(id, QStringLiteral("modifier"));
        ASSERT_TRUE(attendreEditeur());
        auto* champParent = editeur()->findChild<SelecteurCategorie*>(QStringLiteral("selecteurParentCategorie"));
        ASSERT_NE(champParent, nullptr);
        QTest::mouseClick(champParent->boite(), Qt::LeftButton);
        DialogSelectionCategorieArbre* choix = nullptr;
        // The tree dialog is a child of the editor, not of the page directly. Visible is not
        // enough: its loading must be over and the model must have rows, or the search below would
        // start from an invalid index.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                choix = editeur()->findChild<DialogSelectionCategorieArbre*>();
                return choix && choix->isVisible() && !choix->enChargement() && choix->modele()->rowCount() > 0;
            },
            10000));
        QTest::qWait(200);
        // Searches from the first root down through all levels and stops at the first hit. An id
        // absent from the tree gives an empty list, caught by the next assertion.
        const QModelIndexList trouves = choix->modele()->match(choix->modele()->index(0, 0), DialogSelectionCategorieArbre::roleId,
                                                               parent, 1, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(trouves.isEmpty());
        // Brings the row into the viewport first; visualRect is then a place where a click can
        // land.
        choix->arbre()->scrollTo(trouves.first());
        QTest::mouseClick(choix->arbre()->viewport(), Qt::LeftButton, {}, choix->arbre()->visualRect(trouves.first()).center());
        // Saving before the editor has taken the choice would send the old parent, and the move
        // would never happen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return editeur() && editeur()->idParent() == parent; }, 5000));
        QTest::keyClick(champ("nomCategorie"), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editeur(); }, 5000));
    }

    // The description editor opened by a click on the node's description text, its languages read.
    DialogEditionDescriptionCategorie* ouvrirDescription(qint64 id)
    {
        // Stays null when nothing opens in time; callers assert on the result before using it.
        DialogEditionDescriptionCategorie* dialogue = nullptr;
        vue()->scrollTo(noeud(id));
        // Computed after the scroll, since the row's rectangle is relative to the viewport and
        // moves with it. The description is only one zone of the row, and a click on another zone
        // would not open this dialog.
        const QRect description = VueArbreCategories::rectangleZone(vue()->visualRect(noeud(id)), ZoneNoeud::description);
        QTest::mouseClick(vue()->viewport(), Qt::LeftButton, {}, description.center());
        tests::attendreAuPlus(
            [&] {
                // Dialogs closed earlier in the same test may still be children of the page, hence
                // the visibility check. A dialog counts only once its HTML editor exists.
                for (DialogEditionDescriptionCategorie* d : page->findChildren<DialogEditionDescriptionCategorie*>())
                    if (d->isVisible() && d->editeur())
                        dialogue = d;
                return dialogue != nullptr;
            },
            5000);
        return dialogue;
    }
    // Replaces the active language's text in the code view.
    static void remplacerCode(DialogEditionDescriptionCategorie* d, const QString& html)
    {
        // The code segment is clicked only when the visual view is showing, so the helper can be
        // called again on a dialog already in code view.
        if (!d->editeur()->modeCode()) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("segmentCode")), Qt::LeftButton);
            QApplication::processEvents();
        }
        QPlainTextEdit* code = d->editeur()->vueCode();
        code->setFocus();
        // Selects all, so that the first character typed replaces the old text. The text goes
        // through key events, so it must hold only characters that QTest can turn into keys.
        QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(code, html);
    }
};

// By the database method a root category can be created, so an empty list is no obstacle: each
// entry opens the editor with parent 1 fixed, under the root title and without a parent selector.
TEST_F(ActionsCategoriesTest, ListeVideParLaBaseLesTroisEntreesOuvrentLAjoutRacineSousUn)
{
    connecter(MethodeOperation::baseDonnees);
    ouvrir(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<WidgetEtatVide*>(QStringLiteral("etatVideCategories")); }, 15000));
    // Ends by closing the editor, so each entry starts from a page without a dialog.
    const auto verifier = [&](const char* entree) {
        SCOPED_TRACE(entree);
        ASSERT_TRUE(attendreEditeur());
        EXPECT_EQ(editeur()->idParent(), 1);
        EXPECT_EQ(editeur()->findChild<QWidget*>(QStringLiteral("selecteurParentCategorie")), nullptr);
        EXPECT_EQ(editeur()->windowTitle(), traduire(QStringLiteral("categories.ajouter_categorie_racine")));
        // A second Ctrl+N while it is open opens nothing more.
        QTest::keyClick(editeur(), Qt::Key_N, Qt::ControlModifier);
        // Nothing signals that a key press had no effect, so a short pause comes before the count.
        // The count includes hidden editors, so it also requires that the one closed by the
        // previous entry is gone from the page.
        patienter(std::chrono::milliseconds(100));
        EXPECT_EQ(page->findChildren<DialogAjoutCategorie*>().size(), 1);
        fermerEditeur();
    };
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterCategorie")), Qt::LeftButton);
    verifier("plus");
    // The shortcut is tried with the page itself focused, without going through the button used
    // just before.
    page->setFocus();
    QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
    verifier("ctrl_n");
    QTest::mouseClick(page->findChild<WidgetEtatVide*>(QStringLiteral("etatVideCategories"))->boutonAction(), Qt::LeftButton);
    verifier("panneau_vide");
    // Hidden, the page opens nothing.
    page->desactiverPage();
    QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
    // As above, an absence can only be checked after leaving time for the editor to appear.
    patienter(std::chrono::milliseconds(100));
    EXPECT_EQ(editeur(), nullptr);
}

// The counterpart of the previous test: with the web service and no category listed, the same
// button must refuse with a message instead of opening the root add.
TEST_F(ActionsCategoriesTest, ListeVideParLeServiceWebSeulLeMessageOrange)
{
    connecter(MethodeOperation::api);
    // Programmed before the page opens, because the load happens then. The condition accepts only
    // GET requests on an address ending in "/categories", so one for a single category such as
    // "/api/categories/7" keeps its normal answer.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("GET") && r.chemin.endsWith(QLatin1String("/categories")); },
        .statut = 200,
        .corps = R"({"categories":[]})",
        .fois = ReponseProgrammee::toujours});
    ouvrir(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<WidgetEtatVide*>(QStringLiteral("etatVideCategories")); }, 15000));
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterCategorie")), Qt::LeftButton);
    // The message is the sign that the click was handled; only after it do the absent editor and
    // the closed dialog state below mean anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 3000));
    EXPECT_EQ(espion->textes.first(), traduire(QStringLiteral("categories.messages.categorie_racine_bdd_uniquement")));
    EXPECT_EQ(editeur(), nullptr);
    EXPECT_FALSE(page->dialogueOuvert());
}

// Follows one creation from end to end: name typed, URL derived, request received by the shop
// double, then the new node in the tree.
TEST_F(ActionsCategoriesTest, UnAjoutCreeLaCategorieALaBoutiqueEtLaMontre)
{
    connecter(MethodeOperation::api);
    // The shop double is filled before the page opens, since the opening loads from it.
    arbreDouble();
    ouvrir();
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterCategorie")), Qt::LeftButton);
    ASSERT_TRUE(attendreEditeur());
    // The shop's root category of the list is the default parent.
    EXPECT_EQ(editeur()->idParent(), 2);
    // A letter of no key of the test keyboard: sent with its text, as an input method does.
    QTest::sendKeyEvent(QTest::Click, champ("nomCategorie"), Qt::Key_Eacute, QStringLiteral("É"), Qt::ShiftModifier);
    QTest::keyClicks(champ("nomCategorie"), QStringLiteral("t"));
    QTest::sendKeyEvent(QTest::Click, champ("nomCategorie"), Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
    QTest::keyClicks(champ("nomCategorie"), QStringLiteral(" 2024"));
    // Typed as "É", "t", "é", " 2024", the name "Été 2024" gives "ete-2024": lower case, accents
    // removed, the space turned into a hyphen.
    EXPECT_EQ(champ("urlReecriteCategorie")->text(), QStringLiteral("ete-2024"));
    QTest::keyClick(champ("nomCategorie"), Qt::Key_Return);
    // Exactly one request: a save sent twice would make two categories.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe(QStringLiteral("POST"), QStringLiteral("/api/categories")).size() == 1; }, 10000));
    EXPECT_TRUE(QString::fromUtf8(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/categories")).first().corps).contains(QStringLiteral("Été 2024")));
    // Node 2 counts three children once the new category has joined those of the starting tree.
    // The model is tested first because this is polled while the page may be reloading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modele() && modele()->rowCount(noeud(2)) == 3; }, 10000));
    EXPECT_FALSE(page->dialogueOuvert());
}

// One editor serves for the field rules, then for all the image cases, then for a valid save. Each
// part must therefore leave it open and without an image for the next one.
TEST_F(ActionsCategoriesTest, LEditeurVerifieLaLangueAfficheeEtLesFichiersImage)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    ouvrir();
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterCategorie")), Qt::LeftButton);
    ASSERT_TRUE(attendreEditeur());
    // The URL's rule shows its own words; an empty name refuses.
    champ("urlReecriteCategorie")->setText(QStringLiteral("A_b"));
    // One click checks both fields: the malformed URL and the empty name each show their own
    // error, rather than the first hiding the second.
    QTest::mouseClick(editeur()->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);
    EXPECT_EQ(editeur()->findChild<QLabel*>(QStringLiteral("urlReecriteCategorieErreur"))->text(), DialogAjoutCategorie::messageUrlInvalide);
    // Asks whether the label would show inside the editor, whatever the state of the windows above
    // it.
    EXPECT_TRUE(editeur()->findChild<QLabel*>(QStringLiteral("nomCategorieErreur"))->isVisibleTo(editeur()));

    // Image files, picked or dropped: the size limit to the byte, the extensions whatever their
    // case, a content that decodes as a picture.
    const auto image = [&](const char* nom, qint64 taille) {
        // Writes a picture file of exactly the requested number of bytes and returns its path,
        // which lets the limit be tried at its last accepted value and one byte beyond.
        const QString chemin = dossier.filePath(QString::fromLatin1(nom));
        EXPECT_TRUE(ecrireImage(chemin, taille));
        return chemin;
    };
    // Plain text under a .png name: its extension is accepted, so only reading the content can
    // refuse it.
    const QString notes = dossier.filePath(QStringLiteral("notes.png"));
    ASSERT_TRUE(ecrireTexte(notes));
    const char* tropGrande = "erreurs.image_trop_grande";
    const char* pasUneImage = "commun.drag_drop.erreur_format_image";
    struct Cas {
        QString chemin;
        const char* refus; // none: taken
    };
    // The limit itself passes and one byte more does not. The 6,000,000-byte PNG shows that the
    // limit is not for JPEG alone, "image.PNG" that upper case is accepted, and the 200-byte BMP
    // that a small file is still refused for its type.
    const QList<Cas> cas{{image("limite.jpg", ControleImageEditeur::tailleMax), nullptr},
                         {image("trop.jpg", ControleImageEditeur::tailleMax + 1), tropGrande},
                         {image("six.png", 6'000'000), tropGrande},
                         {image("image.PNG", 200), nullptr},
                         {image("image.bmp", 200), pasUneImage},
                         {notes, pasUneImage}};
    // The editor's snackbars show over its own window.
    EspionSnackBars espionEditeur(editeur());
    // The six files go first through the file picker, then through a drop, twelve checks in all:
    // both ways must give the same verdicts.
    for (const bool parSelecteur : {true, false}) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(c.chemin.toStdString() + (parSelecteur ? " par le selecteur" : " par depot"));
            // Several cases expect the same message, so one left from the previous case would
            // satisfy the wait at once.
            espionEditeur.textes.clear();
            if (parSelecteur) {
                // The path that the picker will answer is set before the click that opens it.
                fichiers->ouverture = c.chemin;
                QTest::mouseClick(editeur()->zoneImage(), Qt::LeftButton);
            } else {
                deposerFichiers(editeur()->zoneImage(), {c.chemin});
            }
            if (c.refus) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return espionEditeur.textes.contains(traduire(QString::fromLatin1(c.refus))); }, 5000))
                    << espionEditeur.textes.join(" | ").toStdString();
                // Meaningful because each accepted file is removed at the end of its case: a path
                // found here could only be that of the refused file.
                EXPECT_FALSE(editeur()->cheminImage());
                continue;
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return editeur()->cheminImage() == c.chemin; }, 5000));
            // A file taken is forgotten by the zone's button, for the next case.
            QTest::mouseClick(editeur()->zoneImage()->boutonRetirer(), Qt::LeftButton);
            EXPECT_FALSE(editeur()->cheminImage());
        }
    }

    // The other language's name stays empty: only the language shown is checked.
    champ("urlReecriteCategorie")->clear();
    // The page's own messages are emptied so that the wait after the save sees the outcome of this
    // creation and no earlier text.
    espion->textes.clear();
    // The malformed URL was cleared just before; left in place, it would refuse this save as it
    // refused the first.
    QTest::keyClicks(champ("nomCategorie"), QStringLiteral("Soldes"));
    QTest::keyClick(champ("nomCategorie"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesDe(QStringLiteral("POST"), QStringLiteral("/api/categories")).size() == 1; }, 10000));
    // The creation ends (its shop links, its outcome shown) before the services go with the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 10000));
    // No refused file reached the shop.
    EXPECT_TRUE(requetesDe(QStringLiteral("POST"), QStringLiteral("/api/images/categories")).isEmpty());
}

// Follows the cell's mark through the whole life of a change: set when saved, kept while the shop
// has not answered, removed once the change is replayed.
TEST_F(ActionsCategoriesTest, UnRenommageResteOrangeJusquAuPut)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    ouvrir();
    // The key under which the marks know this cell: entity type, id 7 and field. It must be built
    // like the page's own, or the test would watch a cell that never changes.
    const QString cle = HelperScreen::genererCleCellule(TypeEntite::categorie, 7, QStringLiteral("nom"));
    // Holds the answer for 1.2 seconds, which leaves time to see the mark still set after the
    // request has reached the shop.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); },
        .delai = std::chrono::milliseconds(1200)});
    choisirDansMenuNoeud(7, QStringLiteral("modifier"));
    ASSERT_TRUE(attendreEditeur());
    champ("nomCategorie")->selectAll();
    QTest::keyClicks(champ("nomCategorie"), QStringLiteral("Cuisine et repas"));
    QTest::keyClick(champ("nomCategorie"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->marquesCellules()->estEnValidation(cle); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/categories/7")).isEmpty(); }, 10000));
    // The request has arrived but its answer is held: the mark must follow the completed change,
    // not the sending.
    EXPECT_TRUE(page->marquesCellules()->estEnValidation(cle));
    attendreQueue();
    // The queue may be empty slightly before the page has updated its marks, hence a second wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->marquesCellules()->estEnValidation(cle); }, 8000));
    EXPECT_EQ(nomDouble(7), QStringLiteral("Cuisine et repas"));
}

// Checks the deletion in four places: the confirmation's list, the shop, the local store and the
// tree of a page opened afresh.
TEST_F(ActionsCategoriesTest, SupprimerUneCategorieASeptDescendantsEnNommeCinqPuisEnlevelArbre)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    // Under Cuisine (7): 20 to 26, 20 holding 21 and 22.
    categorieDouble({.id = 20, .parent = 7, .profondeur = 3, .nom = "Vingt"});
    categorieDouble({.id = 21, .parent = 20, .profondeur = 4, .nom = "Vingt et un"});
    categorieDouble({.id = 22, .parent = 20, .profondeur = 4, .nom = "Vingt-deux", .position = 1});
    // Positions run from 1 to 4 (23 - 22 up to 26 - 22), which places these four after category 20
    // among Cuisine's children.
    for (qint64 id = 23; id <= 26; ++id)
        categorieDouble({.id = id, .parent = 7, .profondeur = 3, .nom = QStringLiteral("C%1").arg(id), .position = id - 22});
    ouvrir();
    choisirDansMenuNoeud(7, QStringLiteral("supprimer"));
    QWidget* dialogue = nullptr;
    // The pointer is assigned inside the condition; the lookup is by object name because the test
    // needs only the dialog's labels and buttons.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialogue = page->findChild<QDialog*>(QStringLiteral("dialogSuppressionCategorie"))) && dialogue->isVisible(); },
                                3000));
    QStringList lignes;
    for (QLabel* l : dialogue->findChild<QWidget*>(QLatin1String(DialogSuppressionCategorie::nomPanneauDescendants))->findChildren<QLabel*>())
        lignes.append(l->text());
    // Seven descendants give seven labels: one heading, five names (20, 21, 22, 23, 24) and a last
    // line for the two left over, 25 and 26.
    ASSERT_EQ(lignes.size(), 7);
    // Depth first: 20, then its children, then the others.
    EXPECT_EQ(lignes.at(1), QStringLiteral("• Vingt (ID: 20)"));
    EXPECT_EQ(lignes.at(2), QStringLiteral("• Vingt et un (ID: 21)"));
    EXPECT_EQ(lignes.at(3), QStringLiteral("• Vingt-deux (ID: 22)"));
    EXPECT_EQ(lignes.at(6), traduire(QStringLiteral("categories.messages.et_autres_categories"), {{QStringLiteral("count"), 2}}));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QLatin1String(DialogSuppressionCategorie::nomBoutonSupprimer)), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/categories")).isEmpty(); }, 10000));
    // Waits for a grandchild as well as the category itself: 21 goes only if the whole branch is
    // taken out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modele() && !noeud(7).isValid() && !noeud(21).isValid(); }, 10000));
    // The local copy lost the whole subtree: the page opened again on it shows none of it.
    for (qint64 id = 20; id <= 26; ++id)
        EXPECT_FALSE(attendre(service->lireCategorieParId(id)).has_value()) << id;
    // The spy goes before the window it watches. The window is then deleted and its pointer
    // cleared, so that ouvrir starts again with a new page and a new spy, reading from the store.
    espion.reset();
    delete fenetre;
    fenetre = nullptr;
    patienter(std::chrono::milliseconds(50));
    ouvrir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return modele() && noeud(2).isValid(); }, 10000));
    for (const qint64 id : {7, 20, 21, 26})
        EXPECT_FALSE(noeud(id).isValid()) << id;
    // The tree alone is not proof: a category whose parent has gone might simply have no place in
    // it. The loaded list is therefore searched for ids 20 to 26 too.
    bool descendant = false;
    for (const Categorie& c : etatCategoriesCharge(bloc->etat())->categories)
        descendant = descendant || (c.idCategorie >= 20 && c.idCategorie <= 26);
    EXPECT_FALSE(descendant);

    // The shop's root category while deleting goes through the API: refused, nothing asked.
    espion->textes.clear();
    choisirDansMenuNoeud(2, QStringLiteral("supprimer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 3000));
    EXPECT_EQ(espion->textes.first(), traduire(QStringLiteral("erreurs.impossible_supprimer_categorie_racine_api")));
    // Hidden dialogs would be found too, but the one used for Cuisine went with the deleted
    // window, so a result here could only come from this attempt.
    EXPECT_EQ(page->findChild<QDialog*>(QStringLiteral("dialogSuppressionCategorie")), nullptr);
}

// Uses one category with a text in languages 1 and 2, opened three ways: left untouched, changed
// then abandoned, changed then saved. The English text must come through the last one unaltered.
TEST_F(ActionsCategoriesTest, LaDescriptionGardeCeQuiEstTapeEtRendLesAutresLanguesOctetPourOctet)
{
    connecter(MethodeOperation::api);
    // Maison's English text holds what a conversion would touch: CR LF, an entity, spaces.
    const QString anglais = QStringLiteral("<p>Home&nbsp;sweet</p>\r\n<div class=\"x\">  home  </div>");
    // Only category 5 is given descriptions; the others get an empty list.
    for (const CategorieArbre& a : arbreCategories())
        categorieDouble(a, a.id == 5 ? QList<QPair<qint64, QString>>{{1, QStringLiteral("<p>Maison</p>")}, {2, anglais}}
                                     : QList<QPair<qint64, QString>>{});
    ouvrir();
    // Node 5 lies under node 2, so that branch must be open before its row can be clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvert(2); }, 3000));
    DialogEditionDescriptionCategorie* dialogue = ouvrirDescription(5);
    ASSERT_NE(dialogue, nullptr);
    // The editor shown stays once the language selector has loaded and named the same language.
    const QPointer<EditeurHtmlRiche> premier(dialogue->editeur());
    patienter(std::chrono::milliseconds(300));
    // If the editor had been replaced and destroyed, the QPointer would be null and the comparison
    // would fail, instead of matching a stale address by chance.
    EXPECT_EQ(dialogue->editeur(), premier.data());
    // Escape before any change closes it, the page stays.
    QTest::keyClick(dialogue, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue->isVisible(); }, 3000));
    EXPECT_TRUE(page->isVisible());

    // A change then the close button, or "commun.annuler": nothing saved; Escape no longer closes.
    for (const char* bouton : {DialogEditionDescriptionCategorie::nomBoutonFermer, "annulerDialog"}) {
        SCOPED_TRACE(bouton);
        dialogue = ouvrirDescription(5);
        ASSERT_NE(dialogue, nullptr);
        remplacerCode(dialogue, QStringLiteral("<p>Perdu</p>"));
        // Escape is blocked only by a recorded change, so the dialog must have noticed the typing
        // before the key is sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->modifie(); }, 3000));
        QTest::keyClick(dialogue, Qt::Key_Escape);
        patienter(std::chrono::milliseconds(50));
        EXPECT_TRUE(dialogue->isVisible());
        QTest::mouseClick(dialogue->findChild<QAbstractButton*>(QLatin1String(bouton)), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue->isVisible(); }, 3000));
    }
    // Leaves time for an unwanted save to show itself before the journal and the stored text are
    // checked.
    patienter(std::chrono::milliseconds(200));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(local(5).lireDescription(1), QStringLiteral("<p>Maison</p>"));

    // Typed in French, English looked at, back to French: the typed text is there.
    dialogue = ouvrirDescription(5);
    ASSERT_NE(dialogue, nullptr);
    ASSERT_EQ(dialogue->idLangueActive(), 1);
    remplacerCode(dialogue, QStringLiteral("<p>Maison neuve</p>"));
    // The second argument is a place in the menu, not a language id: entry 1 is language 2, and
    // entry 0 further down is language 1.
    choisirAuClavier(dialogue->selecteurLangues()->face(), 1);
    ASSERT_EQ(dialogue->idLangueActive(), 2);
    // Compared with the exact source text: merely displaying a language must not normalise its
    // line ends, entities or spaces.
    EXPECT_EQ(dialogue->editeur()->obtenirHtml(), anglais);
    choisirAuClavier(dialogue->selecteurLangues()->face(), 0);
    ASSERT_EQ(dialogue->idLangueActive(), 1);
    EXPECT_EQ(dialogue->editeur()->obtenirHtml(), QStringLiteral("<p>Maison neuve</p>"));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue->isVisible(); }, 3000));
    // The journal entry is awaited before the queue: a queue examined too early would be empty
    // because the change had not been recorded yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !journal().isEmpty(); }, 5000));
    attendreQueue();
    // Only French changed; English is the stored text, byte for byte.
    EXPECT_EQ(local(5).lireDescription(1), QStringLiteral("<p>Maison neuve</p>"));
    EXPECT_EQ(local(5).lireDescription(2), anglais);
    // Local storage was checked just above; this confirms that the replay carried the French text
    // to the shop.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return boutique.element(QStringLiteral("categories"), 5)->textes.value(QStringLiteral("description")).value(1)
                     == QStringLiteral("<p>Maison neuve</p>"); },
        8000));
}

// The page has its own Ctrl+Z (the rollback dialog) and Ctrl+N (the add). While a dialog is open
// on top, neither may react to those keys.
TEST_F(ActionsCategoriesTest, CtrlZEtCtrlNDansLaDescriptionOuUneConfirmationRestentAuDialogue)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    ouvrir();
    // Only a visible rollback dialog counts; one that is merely a child of the page does not.
    const auto rollbackOuvert = [&] {
        for (DialogRollback* d : page->findChildren<DialogRollback*>())
            if (d->isVisible())
                return true;
        return false;
    };

    // In the description editor Ctrl+Z undoes the typing and Ctrl+N opens nothing.
    DialogEditionDescriptionCategorie* dialogue = ouvrirDescription(5);
    ASSERT_NE(dialogue, nullptr);
    auto* texte = dialogue->editeur()->findChild<QTextEdit*>();
    ASSERT_NE(texte, nullptr);
    texte->setFocus();
    QTest::keyClicks(texte, QStringLiteral("abc"));
    const QString tape = texte->toPlainText();
    // Makes sure the typing arrived; without it the comparison after the undo could prove nothing.
    ASSERT_TRUE(tape.contains(QStringLiteral("abc")));
    QTest::keyClick(texte, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(texte, Qt::Key_N, Qt::ControlModifier);
    patienter(std::chrono::milliseconds(200));
    EXPECT_FALSE(rollbackOuvert());
    EXPECT_EQ(editeur(), nullptr);
    // Requires only that the text has changed, because how many characters one undo takes back
    // depends on how the text widget groups them.
    EXPECT_NE(texte->toPlainText(), tape);
    QTest::mouseClick(dialogue->findChild<QAbstractButton*>(QStringLiteral("annulerDialog")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue->isVisible(); }, 3000));

    // During a deletion's confirmation Ctrl+Z opens nothing; Escape closes only the confirmation.
    choisirDansMenuNoeud(7, QStringLiteral("supprimer"));
    QWidget* confirmation = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (confirmation = page->findChild<QDialog*>(QStringLiteral("dialogSuppressionCategorie"))) && confirmation->isVisible();
    }, 3000));
    // Sent where a real key press would go, to the focused widget, and to the confirmation itself
    // when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : confirmation, Qt::Key_Z, Qt::ControlModifier);
    patienter(std::chrono::milliseconds(200));
    EXPECT_FALSE(rollbackOuvert());
    EXPECT_TRUE(confirmation->isVisible());
    QTest::keyClick(confirmation, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !confirmation->isVisible(); }, 3000));
    patienter(std::chrono::milliseconds(200));
    // Closing with Escape must count as a refusal: no deletion reached the shop.
    EXPECT_TRUE(requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/categories")).isEmpty());
    EXPECT_TRUE(page->isVisible());
}

// The same gesture as the next test, checked here at the shop double and in the local store; the
// other method is checked directly in the database rows.
TEST_F(ActionsCategoriesTest, UnParentChangeDansLEditeurDeplaceLaCategorieParLeServiceWeb)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    ouvrir();
    changerParent(7, 5);
    // Compares the parent node as well as the presence of 7, since the category is already in the
    // tree at its old place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return noeud(7).isValid() && noeud(7).parent() == noeud(5); }, 10000));
    // The move is journalled, then replayed at the shop, and the depth follows the parent.
    attendreQueue();
    EXPECT_FALSE(requetesDe(QStringLiteral("PUT"), QStringLiteral("/api/categories/7")).isEmpty());
    const ElementDoubleBoutique* sept = boutique.element(QStringLiteral("categories"), 7);
    ASSERT_NE(sept, nullptr);
    EXPECT_EQ(sept->champs.valeur("id_parent").toLongLong(), 5);
    // Category 5 is at depth 2, so its new child must be at depth 3. Moving 7 without recomputing
    // its depth would leave 2 here.
    EXPECT_EQ(sept->champs.valeur("level_depth").toLongLong(), 3);
    EXPECT_EQ(local(7).idParent, 5);
    // The save went through the full editor, so this checks that changing the parent left the name
    // alone.
    EXPECT_EQ(nomDouble(7), QStringLiteral("Cuisine"));
}

// By the database method the tree's bounds must also be right: ps_category is a nested set, where
// a category's nleft and nright lie strictly between those of its ancestors.
TEST_F(ActionsCategoriesTest, UnParentChangeDansLEditeurDeplaceLaCategorieParLaBaseDeDonnees)
{
    connecter(MethodeOperation::baseDonnees);
    arbreMysql();
    ouvrir();
    changerParent(7, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return noeud(7).isValid() && noeud(7).parent() == noeud(5); }, 10000));
    // Reads the row straight from the database, so the page's own view of the tree plays no part
    // in the check.
    const auto ligne = [&](qint64 id) {
        return base().lire(QStringLiteral("SELECT id_parent, nleft, nright, level_depth FROM ps_category WHERE id_category = ?"),
                           {id}).value(0);
    };
    const Ligne sept = ligne(7);
    const Ligne cinq = ligne(5);
    EXPECT_EQ(sept.valeur("id_parent").toLongLong(), 5);
    EXPECT_EQ(sept.valeur("level_depth").toLongLong(), 3);
    // Compares order, not exact values: if 5 held 4 and 7, its only child would hold 5 and 6, but
    // any numbering that nests the same way is accepted.
    EXPECT_GT(sept.valeur("nleft").toLongLong(), cinq.valeur("nleft").toLongLong());
    EXPECT_LT(sept.valeur("nright").toLongLong(), cinq.valeur("nright").toLongLong());
    // Accueil's bounds still hold the whole moved subtree.
    EXPECT_LT(ligne(2).valeur("nleft").toLongLong(), cinq.valeur("nleft").toLongLong());
    EXPECT_GT(ligne(2).valeur("nright").toLongLong(), sept.valeur("nright").toLongLong());
}

// The existing image is in two places, at the shop and on disk. A refusal must leave it alone and
// a confirmation must remove both copies.
TEST_F(ActionsCategoriesTest, LImageExistanteNeSeSupprimeQuApresConfirmation)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    boutique.ajouterImage(QStringLiteral("categories"), 7, QByteArray("jpeg"));
    const QString fichier = imageSurDisque(7);
    ouvrir();
    choisirDansMenuNoeud(7, QStringLiteral("modifier"));
    ASSERT_TRUE(attendreEditeur());
    ASSERT_EQ(editeur()->imageExistante(), true);
    ASSERT_TRUE(editeur()->zoneImage()->boutonRetirer()->isVisible());
    // The confirmation is looked up inside the editor, where it opens. Waiting for a visible
    // button keeps the click from going to a dialog not yet shown.
    const auto repondre = [&](const char* bouton) {
        QPushButton* reponse = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (reponse = editeur()->findChild<QPushButton*>(QLatin1String(bouton))) && reponse->isVisible(); }, 3000));
        QTest::mouseClick(reponse, Qt::LeftButton);
    };
    // Refused: nothing sent, the image stays.
    QTest::mouseClick(editeur()->zoneImage()->boutonRetirer(), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonRefuser);
    // A refusal produces no event to wait for, so time is left for a wrongly sent request to
    // arrive.
    patienter(std::chrono::milliseconds(200));
    EXPECT_TRUE(requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/images/categories")).isEmpty());
    EXPECT_EQ(editeur()->imageExistante(), true);
    // Confirmed: deleted at the shop and on disk, the editor stays open without it.
    QTest::mouseClick(editeur()->zoneImage()->boutonRetirer(), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonConfirmer);
    // The editor's state changes once the deletion has ended; the request, the shop's images and
    // the file are then checked without further waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editeur()->imageExistante() == false; }, 10000));
    EXPECT_EQ(requetesDe(QStringLiteral("DELETE"), QStringLiteral("/api/images/categories/7")).size(), 1);
    EXPECT_TRUE(boutique.images(QStringLiteral("categories"), 7).isEmpty());
    EXPECT_FALSE(QFile::exists(fichier));
    EXPECT_FALSE(editeur()->zoneImage()->boutonRetirer()->isVisible());
}

// Checks both the refusal, with the choice put back to all shops, and how long the warning stays
// on screen.
TEST_F(ActionsCategoriesTest, ParLeServiceWebDecocherUneBoutiqueALaCreationAvertitQuatreSecondes)
{
    connecter(MethodeOperation::api);
    arbreDouble();
    ouvrir();
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterCategorie")), Qt::LeftButton);
    ASSERT_TRUE(attendreEditeur());
    // The shops arrive after the editor opens. Unticking one before all three are selected would
    // start from a different choice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editeur()->boutiquesIds() == QList<int>{1, 2, 3}; }, 5000));
    // Menu rows: every shop, a divider, then the shops; shop 2 is two steps below the first row.
    choisirAuClavier(editeur()->selecteurBoutiques()->face(), 2);
    QWidget* avertissement = nullptr;
    // Asked of the editor's own host: the message appears over the dialog, not over the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (avertissement = HoteSnackBars::pour(editeur())->snackBarAffichee()); }, 3000));
    EXPECT_EQ(avertissement->findChild<QLabel*>(QStringLiteral("texteSnackBar"))->text(),
              traduire(QStringLiteral("erreurs.limitation_api_creation_boutique")));
    EXPECT_EQ(editeur()->boutiquesIds(), (QList<int>{1, 2, 3}));
    // Four seconds on screen, not the short default of these tests.
    QPointer<QWidget> suivi(avertissement);
    // Still visible after 3.5 seconds, then gone within 1.5 more: the stay must end between about
    // 3.5 and 5 seconds after it was first seen, which leaves room for timer delays around four.
    patienter(std::chrono::milliseconds(3500));
    EXPECT_TRUE(suivi && suivi->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !suivi || !suivi->isVisible(); }, 1500));
}

// Handlers are set for the four schemes used here, including file and javascript, so that an
// address opened by mistake would be recorded in the test instead of being passed to the platform.
TEST_F(ActionsCategoriesTest, LeSiteDeLaBoutiqueSOuvreSansCleNiSchemaEtranger)
{
    // Lives only as long as this test, which is why the handlers that point to it are removed at
    // the end.
    NavigateurEssai navigateur;
    for (const char* schema : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(schema), &navigateur, "ouvrir");
    connecter(MethodeOperation::api);
    arbreDouble();
    ouvrir();
    choisirDansMenuNoeud(5, QStringLiteral("ouvrir_site"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigateur.ouvertes.size() == 1; }, 3000));
    EXPECT_EQ(navigateur.ouvertes.first().toString(), boutique.adresse() + QStringLiteral("/index.php?id_category=5&controller=category"));

    struct Cas {
        const char* urlApi;
        const char* attendue; // none: nothing opens, the link error shows
    };
    // The first case keeps only scheme and host: the key before "@", the "/api" path and "?x=1"
    // all go, and the shop's category address is added. The two other schemes must be refused.
    for (const Cas& c : {Cas{"https://CLE@shop.test/api?x=1", "https://shop.test/index.php?controller=category"},
                         Cas{"file:///x", nullptr}, Cas{"javascript:alert(1)", nullptr}}) {
        SCOPED_TRACE(c.urlApi);
        Serveur s = attendre(env.serveurs->lireServeurActuel()).value();
        s.urlApi = QString::fromLatin1(c.urlApi);
        // The changed address is saved in the stored profile, which the page reads again when the
        // entry is chosen, so no new page is needed between cases.
        attendre(env.serveurs->modifierServeur(s));
        navigateur.ouvertes.clear();
        espion->textes.clear();
        auto* bouton = page->findChild<QToolButton*>(QStringLiteral("boutonMenuCategories"));
        QMenu* menu = bouton->menu();
        // Here too the entry is found by its data. Were it missing, nothing would be triggered and
        // the wait below would fail.
        for (QAction* a : menu->actions())
            if (a->data().toString() == QLatin1String("ouvrir_site_categories"))
                a->trigger();
        if (c.attendue) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return navigateur.ouvertes.size() == 1; }, 3000));
            EXPECT_EQ(navigateur.ouvertes.first().toString(), QString::fromLatin1(c.attendue));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !espion->textes.isEmpty(); }, 3000));
            EXPECT_EQ(espion->textes.first(), traduire(QStringLiteral("messages.erreur_ouverture_lien")));
            // Checked after the error has appeared, when the request to open has been fully dealt
            // with.
            EXPECT_TRUE(navigateur.ouvertes.isEmpty());
        }
    }
    // Restores the platform's own handling before `navigateur` is destroyed; a handler left behind
    // would affect later tests.
    for (const char* schema : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(schema));
}

} // namespace
} // namespace tests

#include "actions_test.moc"
