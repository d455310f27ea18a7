// What the user does on the attribute and feature pages beyond looking: the colour cell and
// its picker, cell edits, the editors of the row menus, the column reset, the forced
// synchronisation; through the shown pages, the real holders, the journal and the shop double.
#include "fixture_pages.h"
#include "support/attente_condition.h"

#include "presentation/widgets/dialogs/dialog_ajout_attribut.h"
#include "presentation/widgets/dialogs/dialog_ajout_caracteristique.h"
#include "presentation/widgets/dialogs/dialog_ajout_valeur_caracteristique.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"
#include "services/utils/service_import.h"
#include "presentation/widgets/dialogs/dialog_modifications_en_attente.h"
#include "presentation/widgets/dialogs/champ_par_langue.h"
#include "plateforme/selecteur_fichiers.h"
#include "presentation/widgets/selecteur_couleur.h"
#include "services/utils/options_export.h"
#include "support/selecteur_fichiers_chemins.h"

#include <QFile>
#include <algorithm>
#include <QSettings>
#include <QMenu>
#include <QTemporaryDir>

namespace tests {
namespace {

// An empty result stands both for a language with no record and for a record whose name is empty.
// Callers that need to tell them apart must look at `languesValeur` themselves.
QString enregistrementNom(const ValeurAttribut& valeur, qint64 idLangue)
{
    for (const ValeurAttributLangue& l : valeur.languesValeur)
        if (l.idLangue == idLangue)
            return l.nom;
    return {};
}

// The export options answering `reponse` (CSV in the current language unless set), counting
// the questions.
class OptionsCsvEssai : public DemandeOptionsExport {
public:
    // Answers with a value each time, so an export goes on as if the user had accepted the
    // question; this double can't play a cancelled one. `reponse` is copied at the moment of the
    // call, so it must be set before the export entry is triggered.
    QCoro::Task<std::optional<OptionsExport>> demander(QWidget*) override
    {
        ++demandes;
        std::optional<OptionsExport> choisies = reponse;
        co_return choisies;
    }
    OptionsExport reponse;
    // Compared after a second export attempt to prove that no new question was asked: it must
    // still be 1 there.
    int demandes = 0;
};

// Adds the gestures shared by these tests to the page fixture. The void helpers may use ASSERT,
// which leaves the helper but not the test that called it. The ones returning a value use EXPECT,
// since gtest allows ASSERT only in void functions, so their callers check the result for null.
class ActionsPagesAttributsTest : public PagesAttributsTest {
protected:
    // Chooses `valeur` in the "more" menu of a panel's strip.
    static void choisirMenuBandeau(QWidget* page, const QString& suffixe, const QString& valeur)
    {
        // The strip's suffix completes the object name: "Valeurs" gives "boutonMenuValeurs",
        // "Groupes" gives "boutonMenuGroupes".
        auto* bouton = page->findChild<QToolButton*>(QStringLiteral("boutonMenu") + suffixe);
        ASSERT_NE(bouton, nullptr);
        // Entries are matched on their data, not their text, so the choice doesn't depend on the
        // interface language. When no entry matches, nothing is triggered and the caller's
        // following wait is what fails.
        for (QAction* a : bouton->menu()->actions())
            if (a->data().toString() == valeur)
                a->trigger();
    }

    // Looks the labels up again at each poll, because the notice may appear or be replaced while
    // waiting. The text must match exactly, so callers pass the translated message with its
    // parameters already filled in.
    bool attendreSnackBar(const QString& texte)
    {
        return QTest::qWaitFor(
            [&] {
                for (QLabel* l : fenetre->findChildren<QLabel*>(QStringLiteral("texteSnackBar")))
                    if (l->text() == texte)
                        return true;
                return false;
            },
            8000);
    }

    // Saves the language as the selected one in the configuration. The tests call it before
    // showing a page, so that the page starts in that language. Id 1 is French and the default
    // one; any other id is saved as English, so only 1 and 2 make sense here.
    void choisirLangue(qint64 id)
    {
        env.configuration->sauvegarderLangueSelectionnee(
            Langue{.idLangue = id, .nom = id == 1 ? QStringLiteral("Français") : QStringLiteral("English"),
                   .isoCode = id == 1 ? QStringLiteral("fr") : QStringLiteral("en"), .active = true,
                   .estParDefaut = id == 1});
    }

    // Clicks the dialog's language selector and the language at that row of its menu.
    static void choisirLangueDialogue(DialogEntiteLangues* dialogue, int rang)
    {
        // Works by position: row `rang` must hold the language whose id is `rang + 1`, so row 0
        // selects language 1. The active language is dereferenced in the final wait, so the dialog
        // must already have one, which `attendreDialogue` checks.
        FaceSelecteur* face = dialogue->selecteurLangues()->face();
        QTest::mouseClick(face, Qt::LeftButton);
        // A guarded pointer, because processing the events below can destroy the menu. The second
        // null check then fails the helper cleanly instead of letting it use a deleted object.
        QPointer<QMenu> menu = face->menuOuvert();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        ASSERT_NE(menu, nullptr);
        // `value` yields a null pointer for a row outside the list, where indexing would assert
        // inside Qt. The check below turns that into a normal test failure.
        QAction* action = menu->actions().value(rang);
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->langueActive()->idLangue == rang + 1; }, 3000));
    }

    // The shown confirmation dialog of a deletion, if any.
    static QDialog* confirmationAffichee()
    {
        // Starts from the visible confirm button and goes up to its window, so a dialog that is
        // closed but not yet destroyed is not taken for a shown one. The result is null when there
        // is no such button, which tests also use to wait for the dialog to close.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QPushButton*>(w);
                b && b->objectName() == QLatin1String(DialogConfirmation::nomBoutonConfirmer) && b->isVisible())
                return qobject_cast<QDialog*>(b->window());
        return nullptr;
    }
    static QDialog* attendreConfirmation()
    {
        QDialog* dialogue = nullptr;
        // The condition assigns as it tests, so the last poll decides the result: the dialog
        // found, or null once the 5 seconds have passed. Callers assert on it.
        tests::attendreAuPlus([&] { return (dialogue = confirmationAffichee()) != nullptr; }, 5000);
        return dialogue;
    }

    // Puts the keyboard on the cell of the row holding `id`.
    static QTableView* allerA(GrilleDonnees* grille, const QString& champId, qint64 id, const QString& champ)
    {
        // `champId` serves to find the row, `champ` to choose the column of the cell. The row is
        // the position of `id` among the displayed ids, so it follows the grid's current sort and
        // filter and must be computed again after either changes.
        const int c = colonne(grille, champ);
        EXPECT_GE(c, 0) << champ.toStdString();
        const int ligne = static_cast<int>(ids(grille, champId).indexOf(id));
        EXPECT_GE(ligne, 0) << id;
        // The view is looked up by column, so keys must go to the view returned here rather than
        // to one kept from another column.
        QTableView* vue = grille->vuePourColonne(c);
        vue->setFocus();
        grille->definirCelluleCourante(ligne, c);
        QApplication::processEvents();
        return vue;
    }

    // Opens the row menu by the menu key and chooses `valeur`; the entries it showed.
    static QStringList choisirDansMenuLigne(GrilleDonnees* grille, const QString& champId, qint64 id, const QString& valeur)
    {
        // The cell made current is the one of the id column, so the menu opened by the key is that
        // of the row holding `id`.
        QTableView* vue = allerA(grille, champId, id, champId);
        QTest::keyClick(vue, Qt::Key_Menu);
        QMenu* menu = nullptr;
        const bool ouvert = QTest::qWaitFor(
            [&] {
                // The menu is searched among the top-level widgets because a popup is a window of
                // its own. Requiring it to be visible leaves out a hidden menu from an earlier
                // opening.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("menuGrille") && w->isVisible())
                        menu = qobject_cast<QMenu*>(w);
                return menu != nullptr;
            },
            3000);
        EXPECT_TRUE(ouvert);
        if (!menu)
            return {};
        QStringList entrees;
        QAction* choisie = nullptr;
        // The texts are all gathered before anything is triggered, so the returned list is
        // complete whatever the chosen action does to the page.
        for (QAction* a : menu->actions()) {
            entrees.append(a->text());
            if (a->data().toString() == valeur)
                choisie = a;
        }
        if (choisie)
            choisie->trigger();
        // Triggering an action from code doesn't close its menu as a click would. Left open, the
        // popup would keep the input away from the dialog that the action opened.
        menu->hide();
        return entrees;
    }

    template <typename Dialogue>
    Dialogue* attendreDialogue(QWidget* page)
    {
        // The type must be a QObject class with a `langueActive()`. Being visible isn't enough:
        // the callers go on to read the field of the active language, so the helper also waits
        // until there is one, with a longer delay.
        Dialogue* dialogue = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialogue = page->findChild<Dialogue*>()) && dialogue->isVisible(); }, 5000));
        if (dialogue)
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialogue->langueActive().has_value(); }, 10000));
        return dialogue;
    }

    // The journalled changes, oldest first, as (field, value, language).
    struct Changement {
        // One journal entry reduced to what the tests compare. Entity, status and old value are
        // left out, so two entries that differ only there are equal.
        QString champ;
        QString valeur;
        // Empty for a field that has no translation, such as a position or a colour.
        std::optional<qint64> idLangue;
        friend bool operator==(const Changement&, const Changement&) = default;
        // Found by gtest when a comparison fails, so the message shows readable changes:
        // "name=Small@2" for a translated field, "position=5@-" for one without a language.
        friend void PrintTo(const Changement& c, std::ostream* os)
        {
            *os << c.champ.toStdString() << "=" << c.valeur.toStdString() << "@"
                << (c.idLangue ? std::to_string(*c.idLangue) : std::string("-"));
        }
    };
    QList<Changement> changements()
    {
        QList<Changement> liste;
        const QList<JournalModification> entrees = journal();
        // The journal is walked backwards to give the oldest change first, an order several tests
        // compare. An entry without a new value becomes an empty text, so the two can't be told
        // apart in the list.
        for (auto it = entrees.crbegin(); it != entrees.crend(); ++it)
            liste.append({it->champModifie, it->nouvelleValeur.value_or(QString()), it->idLangue});
        return liste;
    }
    bool attendreChangements(qsizetype n)
    {
        // Waits for at least `n` entries, not exactly `n`. A test that must rule out extra entries
        // therefore pauses afterwards and compares the whole list.
        return QTest::qWaitFor([&] { return journal().size() >= n; }, 8000);
    }

    // The picker's dialog once open.
    static QDialog* dialogueSelecteur()
    {
        // Recognises the dialog by the colour picker it contains, not by a name. The windows are
        // tried first; the second pass covers a dialog embedded in another widget, which the list
        // of top-level widgets doesn't include.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->findChild<SelecteurCouleur*>())
                return d;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->findChild<SelecteurCouleur*>())
                return d;
        return nullptr;
    }
};

TEST(CouleursValeursAttributs, LesTextesSontLusSansRaccourciEtLeSelecteurSOuvreSurSixChiffres)
{
    // Each text has two expected colours because the two functions read it by different rules and
    // fall back differently: `peinte` is grey when the grid can't read the text, `initiale` is
    // white when the picker can't.
    struct Cas {
        const char* texte;
        QRgb peinte;
        QRgb initiale;
    };
    // Compared as QRgb, which includes the alpha byte, hence the leading 0xFF of the expected
    // values. A colour with the right digits but a transparent alpha would fail.
    const QRgb gris = QColor(Qt::gray).rgba();
    const QRgb blanc = QColor(Qt::white).rgba();
    // For "#abc" the number 0xABC fills the low bytes: red 0x00, green 0x0A, blue 0xBC, almost
    // black. The picker wants six digits and so starts on white. With "##12ab34" the second "#"
    // makes the text unreadable to the grid, while the picker still finds the six digits.
    for (const Cas& c : {Cas{"", gris, blanc},
                         Cas{"#FF0000", 0xFFFF0000, 0xFFFF0000},
                         // Three digits are the low digits of the number, not a shorthand.
                         Cas{"#abc", 0xFF000ABC, blanc},
                         // Without "#" the grid paints grey, yet the picker reads the digits.
                         Cas{"abcdef", gris, 0xFFABCDEF},
                         Cas{"#zzzzzz", gris, blanc},
                         Cas{"##12ab34", gris, 0xFF12AB34}}) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(AttributsScreen::couleurPeinte(QString::fromLatin1(c.texte)).rgba(), c.peinte);
        EXPECT_EQ(AttributsScreen::couleurInitialeSelecteur(QString::fromLatin1(c.texte)).rgba(), c.initiale);
    }
}

TEST_F(ActionsPagesAttributsTest, LaCelluleCouleurOuvreLeSelecteurAuClicPrincipalOuParEntreeEtEcritSixChiffres)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    GrilleDonnees* valeurs = page->grilleValeurs();
    ASSERT_NE(valeurs, nullptr);
    // Value 10 is the one without a colour. Its row is taken from the displayed ids, and the index
    // comes from the model of the view that shows the colour column.
    const QModelIndex indexVide = valeurs->vuePourColonne(colonne(valeurs, QStringLiteral("color")))
                                      ->model()
                                      ->index(static_cast<int>(ids(valeurs, QStringLiteral("id_attribute")).indexOf(10)),
                                              colonne(valeurs, QStringLiteral("color")));
    // A precondition of the rest: were the cell not empty, the picker opening on white below would
    // prove nothing about the fallback.
    EXPECT_EQ(valeurs->vuePourColonne(indexVide.column())->model()->data(indexVide).toString(), QString());

    // A secondary click opens no picker.
    QTableView* vue = valeurs->vuePourColonne(indexVide.column());
    QTest::mouseClick(vue->viewport(), Qt::RightButton, {}, vue->visualRect(indexVide).center());
    // The absence of a dialog can't be waited for, so the test leaves it a fixed time to appear
    // before checking.
    patienter(std::chrono::milliseconds(300));
    EXPECT_EQ(dialogueSelecteur(), nullptr);

    // The primary button on an empty colour: the picker on white; a choice is written as "#RRGGBB".
    cliquerCellule(valeurs, QStringLiteral("id_attribute"), 10, QStringLiteral("color"));
    QDialog* dialogue = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialogue = dialogueSelecteur()) != nullptr; }, 3000));
    auto* selecteur = dialogue->findChild<SelecteurCouleur*>();
    // White in the hex field is the same fallback that the previous test checks for an empty text.
    EXPECT_EQ(selecteur->champHex()->text(), QStringLiteral("#FFFFFF"));
    selecteur->champHex()->selectAll();
    // Typed in lower case on purpose: the journal must hold "#0AB03C", so the value written is the
    // one normalised by the picker and not the text as typed.
    QTest::keyClicks(selecteur->champHex(), QStringLiteral("#0ab03c"));
    QTest::keyClick(selecteur->champHex(), Qt::Key_Return);
    ASSERT_TRUE(attendreChangements(1));
    EXPECT_EQ(changements().first(), (Changement{QStringLiteral("color"), QStringLiteral("#0AB03C"), std::nullopt}));
    // The change must also reach the shop. Waiting for the request here keeps the second half of
    // the test from starting while this change is still on its way.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !requetesVers(QStringLiteral("PUT"), QStringLiteral("/api/product_option_values")).isEmpty(); }, 8000));

    // Enter on a coloured cell opens the picker on its colour; Escape closes only the picker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && !page->feedback().etatActuel().estEnCours; }, 8000));
    patienter(std::chrono::milliseconds(300));
    QTableView* vueRouge = allerA(page->grilleValeurs(), QStringLiteral("id_attribute"), 20, QStringLiteral("color"));
    QTest::keyClick(vueRouge, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialogue = dialogueSelecteur()) != nullptr; }, 3000));
    EXPECT_EQ(dialogue->findChild<SelecteurCouleur*>()->champHex()->text(), QStringLiteral("#FF0000"));
    // Sent to the hex field, where the focus would be, so the key has to travel from the field to
    // the dialog to close it.
    QTest::keyClick(dialogue->findChild<SelecteurCouleur*>()->champHex(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogueSelecteur() == nullptr; }, 3000));
    patienter(std::chrono::milliseconds(300));
    EXPECT_TRUE(page->isVisible());
    // Still the single entry of the first choice: leaving by Escape has written nothing.
    EXPECT_EQ(journal().size(), 1);
}

TEST_F(ActionsPagesAttributsTest, UnNomEditeDansUneGrillePartAvecLaLangueChoisieEtUnePositionSans)
{
    choisirLangue(2);
    // `attributs` selects the page, `groupes` the upper or the lower grid of it, and `langue` is
    // what the journal entry must carry, not an input of the edit.
    struct Cas {
        bool attributs;
        bool groupes;
        QString champId;
        qint64 id;
        QString champ;
        QString texte;
        std::optional<qint64> langue;
    };
    // Language 2 is selected for all five rows, so the two position rows show that the field
    // decides: a name takes the chosen language, a position carries none.
    const QList<Cas> cas{{true, false, QStringLiteral("id_attribute"), 10, QStringLiteral("name"), QStringLiteral("Small"), 2},
                         {true, false, QStringLiteral("id_attribute"), 10, QStringLiteral("position"), QStringLiteral("5"), {}},
                         {false, true, QStringLiteral("id_feature"), 3, QStringLiteral("name"), QStringLiteral("Fabric"), 2},
                         {false, true, QStringLiteral("id_feature"), 3, QStringLiteral("position"), QStringLiteral("4"), {}},
                         {false, false, QStringLiteral("id_feature_value"), 31, QStringLiteral("value"), QStringLiteral("Fleece"), 2}};
    for (const Cas& c : cas) {
        SCOPED_TRACE((c.champId + QLatin1Char(' ') + c.champ).toStdString());
        PageGroupesValeurs* page = c.attributs ? static_cast<PageGroupesValeurs*>(montrer<AttributsScreen>(blocAttributs))
                                               : montrer<CaracteristiquesScreen>(blocCaracteristiques);
        ASSERT_TRUE(attendreChargees(page, c.attributs ? 2 : 1));
        // The journal keeps its entries from one round to the next while the windows are replaced.
        // Each round therefore counts from the size it found and looks at the last change only.
        const auto avant = journal().size();
        GrilleDonnees* grille = c.groupes ? page->grilleGroupes() : page->grilleValeurs();
        allerA(grille, c.champId, c.id, c.champ);
        grille->commencerEdition();
        ASSERT_TRUE(grille->estEnEdition());
        // The cell editor takes the focus when editing starts, which is how it is reached. Ctrl+A
        // then makes the typed text replace the old one instead of being added to it.
        QWidget* editeur = QApplication::focusWidget();
        QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editeur, c.texte);
        QTest::keyClick(editeur, Qt::Key_Return);
        ASSERT_TRUE(attendreChangements(avant + 1));
        EXPECT_EQ(changements().last(), (Changement{c.champ, c.texte, c.langue}));
        // Each round shows a new page, so the old window is destroyed first and the pointer
        // cleared to leave nothing dangling. The recorded states go too: otherwise loads of an
        // earlier round would satisfy the next wait before the new page has loaded.
        delete fenetre;
        fenetre = nullptr;
        etatsAttributs->etats.clear();
        etatsCaracteristiques->etats.clear();
    }
}

// A value renamed in the grid of one group's values: the grid still shows that group only, and
// the row where the user left the cursor (and the current row) is still the renamed value, so
// the next right-click there acts on it.
TEST_F(ActionsPagesAttributsTest, UnNomEditeDansLesValeursDUnGroupeLaisseLaMemeValeurSousLeCurseur)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    // Filters on group 2, whose single value is 20. The wait on the exact list matters: the grid
    // still shows the values of all groups until the filtered ones have arrived.
    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_attribute_group"), 2, QStringLiteral("Filtrer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && ids(page->grilleValeurs(), QStringLiteral("id_attribute")) == QList<qint64>{20}; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->feedbackValeurs().etatActuel().estEnCours; }, 5000));
    patienter(std::chrono::milliseconds(200));
    // Taken once the filtering has settled, so a higher count later can only come from the reload
    // that follows the rename.
    const int chargees = compter<AttributsChargees>(*etatsAttributs);

    GrilleDonnees* grille = page->grilleValeurs();
    QTableView* vue = allerA(grille, QStringLiteral("id_attribute"), 20, QStringLiteral("name"));
    // The point is kept in viewport coordinates before the edit. It stands for a mouse that
    // doesn't move, and is looked up again afterwards in whatever grid the page shows by then.
    const QPoint curseur = vue->visualRect(vue->currentIndex()).center();
    grille->commencerEdition();
    ASSERT_TRUE(grille->estEnEdition());
    QWidget* editeur = QApplication::focusWidget();
    QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editeur, QStringLiteral("Bleu marine"));
    QTest::keyClick(editeur, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return compter<AttributsChargees>(*etatsAttributs) > chargees; }, 10000));
    patienter(std::chrono::milliseconds(300));

    // Read again after the reload, since the grid displayed may no longer be the object that was
    // edited.
    GrilleDonnees* apres = page->grilleValeurs();
    ASSERT_NE(apres, nullptr);
    EXPECT_EQ(ids(apres, QStringLiteral("id_attribute")), QList<qint64>{20});
    // The chip naming the group must still be shown, otherwise the grid would hold the right row
    // while the page no longer told the user that it is filtered.
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("puceGroupe"))->isHidden());
    QTableView* vueApres = apres->vuePourColonne(colonne(apres, QStringLiteral("name")));
    // Checks the row under the unmoved mouse, then, further down, the current row. Both are
    // needed, because a right-click uses the first and the menu key the second.
    const QModelIndex sousCurseur = vueApres->indexAt(curseur);
    ASSERT_TRUE(sousCurseur.isValid());
    // The row of the view is converted to a row of the model before reading the record, as sorting
    // can make the two differ.
    EXPECT_EQ(apres->modele()->ligne(apres->ligneModele(sousCurseur.row())).value("id_attribute").toLongLong(), 20);
    EXPECT_EQ(sousCurseur.data().toString(), QStringLiteral("Bleu marine"));
    const std::optional<PositionCellule> courante = apres->celluleCourante();
    ASSERT_TRUE(courante.has_value());
    EXPECT_EQ(apres->modele()->ligne(apres->ligneModele(courante->ligne)).value("id_attribute").toLongLong(), 20);
}

TEST_F(ActionsPagesAttributsTest, LEditeurDeValeurEcritLeNomDeLaLangueChoisieSansToucherAuxAutres)
{
    // Language 2 selected: the value editor's language 2 name is the one written, for language 2.
    choisirLangue(2);
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    const QStringList entrees =
        choisirDansMenuLigne(page->grilleValeurs(), QStringLiteral("id_attribute"), 20, QStringLiteral("modifier"));
    // The full list is compared, so an entry added to this menu, or a change in their order, has
    // to be reflected here.
    EXPECT_EQ(entrees, (QStringList{traduire(QStringLiteral("commun.menu_modifier_valeur")),
                                    traduire(QStringLiteral("attributs.menu_supprimer_attribut"))}));
    auto* dialogue = attendreDialogue<DialogAjoutAttribut>(page);
    ASSERT_NE(dialogue, nullptr);
    QLineEdit* nom = dialogue->noms()->actif();
    // "Red" is the name in language 2, which shows that the editor opened on the chosen language
    // before anything is typed.
    EXPECT_EQ(nom->text(), QStringLiteral("Red"));
    nom->setFocus();
    nom->selectAll();
    QTest::keyClicks(nom, QStringLiteral("Crimson"));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);

    ASSERT_TRUE(attendreChangements(1));
    // Gives an unwanted second entry the time to be written, so that the exact comparison below
    // can see it.
    patienter(std::chrono::milliseconds(300));
    // Only the field changed is sent: the name, for language 2 only.
    EXPECT_EQ(changements(), (QList<Changement>{{QStringLiteral("name"), QStringLiteral("Crimson"), 2}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && ids(page->grilleValeurs(), "id_attribute").contains(20); }, 5000));
    // Reads the page's groups again at each call, so the wait below follows the reload. While
    // value 20 is missing, the default value returned has no names, the comparison fails and the
    // wait goes on.
    const auto valeur = [&] {
        for (const GroupeAttribut& g : page->groupesAffiches())
            for (const ValeurAttribut& v : g.valeurs)
                if (v.idValeurAttribut == 20)
                    return v;
        return ValeurAttribut{};
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return enregistrementNom(valeur(), 2) == QStringLiteral("Crimson"); }, 8000));
    // The French name must survive: writing one language must not blank or overwrite the other.
    EXPECT_EQ(enregistrementNom(valeur(), 1), QStringLiteral("Rouge"));
}

TEST_F(ActionsPagesAttributsTest, LEditionDUnGroupeEnvoieLesChampsSansLangueAvantLesNomsDeLaLangueChoisie)
{
    choisirLangue(2);
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    const QStringList entrees =
        choisirDansMenuLigne(page->grilleGroupes(), QStringLiteral("id_attribute_group"), 1, QStringLiteral("modifier"));
    EXPECT_EQ(entrees, (QStringList{traduire(QStringLiteral("attributs.menu_modifier_groupe")),
                                    traduire(QStringLiteral("attributs.menu_supprimer_groupe"))}));
    auto* dialogue = attendreDialogue<DialogAjoutGroupeAttribut>(page);
    ASSERT_NE(dialogue, nullptr);
    QLineEdit* nom = dialogue->noms()->actif();
    EXPECT_EQ(nom->text(), QStringLiteral("Size"));
    nom->setFocus();
    // Moves the cursor to the end without selecting, so " EU" is added to "Size". Left with a
    // selection, the field would lose its text to the typing.
    nom->end(false);
    QTest::keyClicks(nom, QStringLiteral(" EU"));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);

    ASSERT_TRUE(attendreChangements(5));
    // Only the name was edited, yet five changes are expected: the group editor sends its fields
    // even when untouched, unlike the value editor. The order counts too, with the three fields
    // without language first and then both names in language 2.
    EXPECT_EQ(changements(), (QList<Changement>{{QStringLiteral("position"), QStringLiteral("0"), std::nullopt},
                                               {QStringLiteral("group_type"), QStringLiteral("select"), std::nullopt},
                                               {QStringLiteral("is_color_group"), QStringLiteral("false"), std::nullopt},
                                               {QStringLiteral("name"), QStringLiteral("Size EU"), 2},
                                               {QStringLiteral("public_name"), QStringLiteral("Size"), 2}}));
}

TEST_F(ActionsPagesAttributsTest, UneCaracteristiqueValideeSansChangementEnvoieToujoursSaPosition)
{
    auto* page = montrer<CaracteristiquesScreen>(blocCaracteristiques);
    ASSERT_TRUE(attendreChargees(page, 1));
    const QStringList entrees =
        choisirDansMenuLigne(page->grilleGroupes(), QStringLiteral("id_feature"), 3, QStringLiteral("modifier"));
    EXPECT_EQ(entrees.first(), traduire(QStringLiteral("caracteristiques.menu_modifier_caracteristique")));
    auto* dialogue = attendreDialogue<DialogAjoutCaracteristique>(page);
    ASSERT_NE(dialogue, nullptr);
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);
    // Two entries although nothing was touched. Here the name comes before the position, the
    // reverse of the attribute group's order, and it goes in language 1 since this test selects no
    // other.
    ASSERT_TRUE(attendreChangements(2));
    EXPECT_EQ(changements(), (QList<Changement>{{QStringLiteral("name"), QStringLiteral("Matière"), 1},
                                               {QStringLiteral("position"), QStringLiteral("0"), std::nullopt}}));
}

TEST_F(ActionsPagesAttributsTest, TroisLignesChoisiesLeMenuNOffreQueLaSuppressionAuPluriel)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    GrilleDonnees* grille = page->grilleGroupes();
    QTableView* vue = allerA(grille, QStringLiteral("id_attribute_group"), 1, QStringLiteral("id_attribute_group"));
    // Ctrl+A selects the three groups of the grid. The menu key is sent only once the selection is
    // seen to be complete, as the menu depends on the number of selected rows.
    QTest::keyClick(vue, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille->lignesSelectionnees().size() == 3; }, 2000));
    QTest::keyClick(vue, Qt::Key_Menu);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("menuGrille") && w->isVisible())
                    menu = qobject_cast<QMenu*>(w);
            return menu != nullptr;
        },
        3000));
    // A single entry, so the one that edits a group is gone as soon as several rows are selected.
    // Its text carries the count, here 3.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(),
              traduire(QStringLiteral("attributs.menu_supprimer_groupes_multiple"), {{"count", 3}}));
    // Closes the popup, which would otherwise stay open over the end of the test.
    QTest::keyClick(menu, Qt::Key_Escape);
}

TEST_F(ActionsPagesAttributsTest, LaReinitialisationDesColonnesDeValeursRetireLaPosition)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    // The position column has to be there beforehand, otherwise its absence after the reset would
    // prove nothing.
    EXPECT_EQ(colonne(page->grilleValeurs(), QStringLiteral("id_lang")), 2);
    EXPECT_GE(colonne(page->grilleValeurs(), QStringLiteral("position")), 0);
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonReorganiserValeurs")), Qt::LeftButton);
    QDialog* dialogue = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialogue = fenetre->findChild<QDialog*>(QStringLiteral("dialogueReorganisationColonnes"))) != nullptr; },
        3000));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonOrdreParDefaut")), Qt::LeftButton);
    // The dialog is left by Escape right after the reset button, so the reset must have taken
    // effect at once, without any confirmation.
    QTest::keyClick(dialogue, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() != nullptr; }, 3000));
    // `colonne` gives -1 for a field the grid doesn't show: the default order leaves the position
    // out, and the colour is then at index 4.
    EXPECT_EQ(colonne(page->grilleValeurs(), QStringLiteral("position")), -1);
    EXPECT_EQ(colonne(page->grilleValeurs(), QStringLiteral("color")), 4);
}

TEST_F(ActionsPagesAttributsTest, LaSynchronisationForceeDemandePourLesModificationsEnAttenteEtGardeLesTris)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    // Both grids get a descending sort, so a reload that fell back to an ascending one would be
    // noticed.
    page->grilleGroupes()->trier(QStringLiteral("name"), Qt::DescendingOrder);
    page->grilleValeurs()->trier(QStringLiteral("id_attribute"), Qt::DescendingOrder);
    // A group change still waiting for the shop.
    attendre(workerJournal->sauvegarderModification(JournalModification{.typeEntite = TypeEntite::attributGroupe,
                                                                        .idEntite = 1,
                                                                        .nomEntite = QStringLiteral("Taille"),
                                                                        .champModifie = QStringLiteral("name"),
                                                                        .nouvelleValeur = QStringLiteral("Tailles"),
                                                                        .dateModification = DateHeure::maintenant(),
                                                                        .statut = StatutSynchronisation::enAttente}));
    auto* synchroniser = page->findChild<QToolButton*>(QStringLiteral("boutonSynchroniser"));
    // Used for both answers. Checking visibility as well as existence keeps the second call from
    // picking up the first dialog if it is closed but not yet destroyed.
    const auto demander = [&] {
        QTest::mouseClick(synchroniser, Qt::LeftButton);
        DialogModificationsEnAttente* dialogue = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialogue = fenetre->findChild<DialogModificationsEnAttente*>()) != nullptr
                                                 && dialogue->isVisible(); },
                                    5000));
        return dialogue;
    };

    // Declined: nothing is loaded.
    DialogModificationsEnAttente* dialogue = demander();
    ASSERT_NE(dialogue, nullptr);
    // Counted while the question is open, so the same number serves both answers: unchanged after
    // the refusal, one more after the confirmation.
    const int chargees = compter<AttributsChargees>(*etatsAttributs);
    QTest::mouseClick(dialogue->findChild<QPushButton*>(DialogModificationsEnAttente::nomBoutonAnnuler), Qt::LeftButton);
    patienter(std::chrono::milliseconds(800));
    EXPECT_EQ(compter<AttributsChargees>(*etatsAttributs), chargees);

    // Confirmed (the waiting change dropped): reloaded, each grid sorted as before.
    dialogue = demander();
    ASSERT_NE(dialogue, nullptr);
    QTest::mouseClick(dialogue->findChild<QPushButton*>(DialogModificationsEnAttente::nomBoutonConfirmer), Qt::LeftButton);
    ASSERT_TRUE(attendreChargees(page, chargees + 1));
    // The grids are read from the page again, because the sort must be that of the ones shown
    // after the reload. The ids 20, 11, 10 show that the rows really follow it, beyond the field
    // and order reported.
    ASSERT_NE(page->grilleGroupes(), nullptr);
    EXPECT_EQ(page->grilleGroupes()->champTrie(), QStringLiteral("name"));
    EXPECT_EQ(page->grilleGroupes()->ordreTri(), Qt::DescendingOrder);
    EXPECT_EQ(page->grilleValeurs()->champTrie(), QStringLiteral("id_attribute"));
    EXPECT_EQ(ids(page->grilleValeurs(), QStringLiteral("id_attribute")), (QList<qint64>{20, 11, 10}));
}

TEST_F(ActionsPagesAttributsTest, LExportDesValeursPrendToutesLesValeursMemeAvecUnGroupeChoisiEtAvertitSansValeur)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    auto fichiers = std::make_shared<SelecteurFichiersChemins>();
    auto options = std::make_shared<OptionsCsvEssai>();
    // Registered before the page is shown, so that the export finds these doubles instead of real
    // dialogs, which would block the test.
    LocalisateurServices::instance().enregistrerSingleton<SelecteurFichiers>(fichiers);
    LocalisateurServices::instance().enregistrerSingleton<DemandeOptionsExport>(options);
    fichiers->enregistrement = dossier.filePath(QStringLiteral("valeurs.csv"));

    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_attribute_group"), 1, QStringLiteral("Filtrer"));
    // Group 1 has two values, 10 and 11. The wait makes sure that the filter is in force before
    // the export starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && page->grilleValeurs()->nombreLignes() == 2; }, 8000));
    choisirMenuBandeau(page, QStringLiteral("Valeurs"), QStringLiteral("exporter"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(*fichiers->enregistrement); }, 10000));
    QFile fichier(*fichiers->enregistrement);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QString contenu = QString::fromUtf8(fichier.readAll());
    // "Rouge" is the telling one: it belongs to group 2, which the filter hides, so finding it
    // proves that the export doesn't follow the grid.
    for (const char* attendu : {"Attribute ID", "S", "M", "Rouge"})
        EXPECT_TRUE(contenu.contains(QString::fromUtf8(attendu))) << attendu;
    EXPECT_EQ(options->demandes, 1);

    // Every value deleted: a warning, no question, no file.
    QFile::remove(*fichiers->enregistrement);
    // A second click on the same cell lifts the filter, and the grid goes back to three rows.
    // Without that, Ctrl+A would select the values of group 1 only and "Rouge" would remain.
    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_attribute_group"), 1, QStringLiteral("Filtrer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && page->grilleValeurs()->nombreLignes() == 3; }, 8000));
    patienter(std::chrono::milliseconds(300));
    QTableView* vue = allerA(page->grilleValeurs(), QStringLiteral("id_attribute"), 10, QStringLiteral("id_attribute"));
    QTest::keyClick(vue, Qt::Key_A, Qt::ControlModifier);
    auto* supprimer = page->findChild<QToolButton*>(QStringLiteral("boutonSupprimerValeurs"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return supprimer->isEnabled(); }, 2000));
    QTest::mouseClick(supprimer, Qt::LeftButton);
    QPushButton* confirmer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QPushButton*>(w);
                b && b->objectName() == QLatin1String(DialogConfirmation::nomBoutonConfirmer) && b->isVisible())
                confirmer = b;
        return confirmer != nullptr;
    }, 5000));
    QTest::mouseClick(confirmer, Qt::LeftButton);
    // Counts the values left in all the groups, not in the grid, and also waits for the progress
    // to end, so that the export isn't asked for in the middle of the deletion.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        int reste = 0;
        for (const GroupeAttribut& g : page->groupesAffiches())
            reste += static_cast<int>(g.valeurs.size());
        return reste == 0 && !page->feedback().etatActuel().estEnCours;
    }, 15000));
    patienter(std::chrono::milliseconds(300));
    choisirMenuBandeau(page, QStringLiteral("Valeurs"), QStringLiteral("exporter"));
    EXPECT_TRUE(attendreSnackBar(traduire(QStringLiteral("attributs.messages.aucune_valeur_exporter"))));
    // Still 1, from the first export: the warning comes before the options are asked for.
    EXPECT_EQ(options->demandes, 1);
    EXPECT_FALSE(QFile::exists(*fichiers->enregistrement));
}

TEST_F(ActionsPagesAttributsTest, UnRetraitDeBoutiqueParLeServiceWebAvertitEtGardeLesBoutiquesUnAjoutSeVoitTout)
{
    struct Cas {
        // `attributs` selects the page and so the way the shops are read. `attendues` is the list
        // after the toggle, in order, and `avertissement` tells whether the toggle is refused with
        // a notice.
        bool attributs;
        QString champId;
        qint64 id;
        const char* bascule;  // the menu entry toggled
        QList<qint64> attendues;
        bool avertissement;
    };
    // Group 1 and feature 3 are in shops 1 and 2, group 2 in shop 2 only.
    const QList<Cas> cas{{true, QStringLiteral("id_attribute_group"), 1, "2 - ", {1, 2}, true},
                         {true, QStringLiteral("id_attribute_group"), 2, "1 - ", {2, 1}, false},
                         {false, QStringLiteral("id_feature"), 3, "2 - ", {1, 2}, true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.id);
        PageGroupesValeurs* page = c.attributs ? static_cast<PageGroupesValeurs*>(montrer<AttributsScreen>(blocAttributs))
                                               : montrer<CaracteristiquesScreen>(blocCaracteristiques);
        ASSERT_TRUE(attendreChargees(page, c.attributs ? 2 : 1));
        // Reads the shops from the page's own data at each call. An unknown id gives an empty
        // list, which matches none of the expected ones and so fails the comparison.
        const auto boutiques = [&] {
            if (c.attributs) {
                for (const GroupeAttribut& g : static_cast<AttributsScreen*>(page)->groupesAffiches())
                    if (g.idGroupeAttribut == c.id)
                        return g.shopIds;
            } else {
                for (const GroupeCaracteristique& f : static_cast<CaracteristiquesScreen*>(page)->caracteristiques())
                    if (f.idCaracteristique == c.id)
                        return f.shopIds;
            }
            return QList<qint64>{};
        };
        cliquerCellule(page->grilleGroupes(), c.champId, c.id, QStringLiteral("boutiques"));
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (menu = page->grilleGroupes()->findChild<QMenu*>()) && menu->isVisible();
        }, 3000));
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QString::fromLatin1(c.bascule)))
                a->trigger();
        // Triggering from code leaves the menu open, so it is closed before the page is checked
        // and then destroyed.
        menu->close();
        if (c.avertissement)
            EXPECT_TRUE(attendreSnackBar(traduire(QStringLiteral("erreurs.limitation_api_retrait_boutique"))));
        else
            EXPECT_EQ(boutiques(), c.attendues);
        patienter(std::chrono::milliseconds(500));
        // Looked at again after the pause, so a late answer that changed the list back, or applied
        // the refused removal, would be caught.
        EXPECT_EQ(boutiques(), c.attendues);
        delete fenetre;
        fenetre = nullptr;
        etatsAttributs->etats.clear();
        etatsCaracteristiques->etats.clear();
    }
}

TEST_F(ActionsPagesAttributsTest, LEditeurDeValeurSansNomDansLaLangueChoisieEnvoieQuandMemeLaPositionChangee)
{
    // Language 2's name emptied, then French shown (only the shown language is judged), and the
    // position changed: the position goes, no name, no untouched colour, and both records stay
    // as they were.
    choisirLangue(2);
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    choisirDansMenuLigne(page->grilleValeurs(), QStringLiteral("id_attribute"), 20, QStringLiteral("modifier"));
    auto* dialogue = attendreDialogue<DialogAjoutAttribut>(page);
    ASSERT_NE(dialogue, nullptr);
    QLineEdit* nom = dialogue->noms()->actif();
    ASSERT_EQ(nom->text(), QStringLiteral("Red"));
    nom->setFocus();
    nom->selectAll();
    // Empties the field of language 2, then the dialog is switched to language 1 through row 0 of
    // its menu. Had the empty field stayed the one shown, the dialog would judge it on validation.
    QTest::keyClick(nom, Qt::Key_Delete);
    choisirLangueDialogue(dialogue, 0);
    EXPECT_EQ(dialogue->noms()->actif()->text(), QStringLiteral("Rouge"));
    auto* position = dialogue->findChild<QLineEdit*>(QStringLiteral("champPosition"));
    ASSERT_NE(position, nullptr);
    position->setFocus();
    position->selectAll();
    QTest::keyClicks(position, QStringLiteral("3"));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);

    ASSERT_TRUE(attendreChangements(1));
    patienter(std::chrono::milliseconds(500));
    // The position alone, in an exact comparison after a pause: a blank name for language 2 would
    // show as a second entry.
    EXPECT_EQ(changements(), (QList<Changement>{{QStringLiteral("position"), QStringLiteral("3"), std::nullopt}}));
    // Read from the page's data, not from the dialog: emptying the field must have left "Red" in
    // the record as well as "Rouge".
    for (const GroupeAttribut& g : page->groupesAffiches())
        for (const ValeurAttribut& v : g.valeurs)
            if (v.idValeurAttribut == 20) {
                EXPECT_EQ(enregistrementNom(v, 1), QStringLiteral("Rouge"));
                EXPECT_EQ(enregistrementNom(v, 2), QStringLiteral("Red"));
            }
}

TEST_F(ActionsPagesAttributsTest, LExportDesGroupesEnToutesLanguesMetLaLangueChoisieDAbordPuisLesAutres)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    auto fichiers = std::make_shared<SelecteurFichiersChemins>();
    auto options = std::make_shared<OptionsCsvEssai>();
    // Set before the export is triggered, because the double copies its answer when it is asked.
    options->reponse = OptionsExport{ChoixLangueExport::toutesLesLangues, FormatExport::csv};
    LocalisateurServices::instance().enregistrerSingleton<SelecteurFichiers>(fichiers);
    LocalisateurServices::instance().enregistrerSingleton<DemandeOptionsExport>(options);
    fichiers->enregistrement = dossier.filePath(QStringLiteral("groupes.csv"));

    choisirLangue(1);
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    choisirMenuBandeau(page, QStringLiteral("Groupes"), QStringLiteral("exporter"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(*fichiers->enregistrement); }, 10000));
    EXPECT_TRUE(attendreSnackBar(traduire(QStringLiteral("attributs.messages.groupes_exportes_succes"),
                                          {{"count", 3}, {"format", "Excel/CSV/JSON"}})));

    // The file is read back by the application's own import, so the test compares cells and not
    // raw text, and also shows that an export can be imported again.
    ServiceImport lecture(env.debug, fichiers, std::make_shared<QSettings>());
    const std::optional<ResultatParsingImport> relu = attendre(lecture.parserFichierDepuisChemin(*fichiers->enregistrement));
    ASSERT_TRUE(relu.has_value());
    // The chosen language takes the plain column names, and the other one follows with its code in
    // brackets. Fields without translation appear once, between the two.
    EXPECT_EQ(relu->colonnes, (QStringList{"Attribute Group ID", "Name *", "Public name", "Attribute type", "Position",
                                          "Name * (EN)", "Public name (EN)"}));
    // Every group, whatever the shop, in the order the holder keeps them.
    QList<QStringList> lignes;
    for (const auto& ligne : relu->lignes)
        lignes.append(ligne.valeurs());
    // Sorted by the first cell, so the comparison doesn't depend on the order in the file. The ids
    // are compared as text, which works here because they have one digit; "10" would come before
    // "2".
    std::sort(lignes.begin(), lignes.end(), [](const QStringList& a, const QStringList& b) { return a.first() < b.first(); });
    EXPECT_EQ(lignes, (QList<QStringList>{{"1", "Taille", "Taille", "select", "0", "Size", "Size"},
                                          {"2", "Couleur", "Couleur", "color", "1", "Colour", "Colour"},
                                          {"4", "Pointure", "Pointure", "radio", "2", "Shoe size", "Shoe size"}}));
}

TEST_F(ActionsPagesAttributsTest, UneCaracteristiqueMontreSonNomALaConfirmationDeuxPartentEnUnLotDeDeuxSuppressions)
{
    // Added to the shop before the page loads, so the list has a second feature to select. The
    // fixture provides feature 3 alone.
    boutique.ajouterElement(QStringLiteral("product_features"),
                            Ligne{{"id", 4}, {"position", 1},
                                  {"name", QVariantList{QVariant::fromValue(Ligne{{"id", 1}, {"value", "Style"}}),
                                                        QVariant::fromValue(Ligne{{"id", 2}, {"value", "Style"}})}}},
                            {1, 2});
    auto* page = montrer<CaracteristiquesScreen>(blocCaracteristiques);
    ASSERT_TRUE(attendreChargees(page, 1));
    GrilleDonnees* grille = page->grilleGroupes();
    ASSERT_EQ(ids(grille, QStringLiteral("id_feature")), (QList<qint64>{3, 4}));
    auto* supprimer = page->findChild<QToolButton*>(QStringLiteral("boutonSupprimerGroupes"));

    // One feature: its name under the question; Escape cancels and deletes nothing.
    cliquerCellule(grille, QStringLiteral("id_feature"), 3, QStringLiteral("name"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return supprimer->isEnabled(); }, 2000));
    // The tooltip follows the selection: the singular text here, the plural one with its count
    // once two rows are selected.
    EXPECT_EQ(supprimer->toolTip(), traduire(QStringLiteral("caracteristiques.menu_supprimer")));
    QTest::mouseClick(supprimer, Qt::LeftButton);
    QDialog* confirmation = attendreConfirmation();
    ASSERT_NE(confirmation, nullptr);
    auto* nom = confirmation->findChild<QLabel*>(QStringLiteral("ligneGras"));
    ASSERT_NE(nom, nullptr);
    EXPECT_EQ(nom->text(), QStringLiteral("Nom : Matière"));
    QTest::keyClick(confirmation, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmationAffichee() == nullptr; }, 3000));
    // A request sent in spite of the cancellation would come a little later, hence the pause
    // before checking that there is none.
    patienter(std::chrono::milliseconds(300));
    EXPECT_TRUE(requetesVers(QStringLiteral("DELETE"), QStringLiteral("/api/product_features")).isEmpty());

    // Both: no name line, one batch with its cancel button, two DELETEs.
    grille = page->grilleGroupes();
    // A plain click makes feature 3 the only selected row again, whatever the first part left. The
    // Ctrl click then adds row 1, which is feature 4 according to the ids checked above.
    cliquerCellule(grille, QStringLiteral("id_feature"), 3, QStringLiteral("name"));
    QTableView* vue = grille->vuePourColonne(colonne(grille, QStringLiteral("name")));
    const QModelIndex index4 = vue->model()->index(1, colonne(grille, QStringLiteral("name")));
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, Qt::ControlModifier, vue->visualRect(index4).center());
    // The tooltip with the count of 2 shows that the page has taken in both rows. Clicking the
    // button sooner could delete one feature only.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return supprimer->toolTip() == traduire(QStringLiteral("caracteristiques.menu_supprimer_multiple"), {{"count", 2}});
    }, 2000));
    QTest::mouseClick(supprimer, Qt::LeftButton);
    confirmation = attendreConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->findChild<QLabel*>(QStringLiteral("ligneGras")), nullptr);
    QTest::mouseClick(confirmation->findChild<QPushButton*>(QLatin1String(DialogConfirmation::nomBoutonConfirmer)),
                      Qt::LeftButton);
    // The first part sent no DELETE, so the two counted here both come from this batch. The page's
    // own list must then empty as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return requetesVers(QStringLiteral("DELETE"), QStringLiteral("/api/product_features")).size() == 2; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->caracteristiques().isEmpty(); }, 10000));
}

TEST_F(ActionsPagesAttributsTest, UneValeurAjouteeAUneCaracteristiqueRevientTrieeParIdEnDerniereLigneCourante)
{
    auto* page = montrer<CaracteristiquesScreen>(blocCaracteristiques);
    ASSERT_TRUE(attendreChargees(page, 1));
    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_feature"), 3, QStringLiteral("Filtrer"));
    auto* puce = page->findChild<QLabel*>(QStringLiteral("puceGroupe"));
    // Waits for the chip as well as the grid, because both must be there before the values of
    // feature 3 are handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !puce->isHidden() && page->grilleValeurs(); }, 10000));
    EXPECT_EQ(puce->text(), traduire(QStringLiteral("caracteristiques.titre_caracteristique"), {{"id", 3}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->feedbackValeurs().etatActuel().estEnCours; }, 5000));
    // Sorted the other way first: the new value must still come last.
    page->grilleValeurs()->trier(QStringLiteral("id_feature_value"), Qt::DescendingOrder);

    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterValeurs")), Qt::LeftButton);
    auto* dialogue = attendreDialogue<DialogAjoutValeurCaracteristique>(page);
    ASSERT_NE(dialogue, nullptr);
    QLineEdit* valeur = dialogue->valeurs()->actif();
    valeur->setFocus();
    QTest::keyClicks(valeur, QStringLiteral("Soie"));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);

    // Feature 3 had two values, 30 and 31, so a third row means that the new one has come back
    // from the shop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && page->grilleValeurs()->nombreLignes() == 3; }, 15000));
    GrilleDonnees* grille = page->grilleValeurs();
    const QList<qint64> valeurs = ids(grille, QStringLiteral("id_feature_value"));
    EXPECT_EQ(valeurs.first(), 30);
    // The new id is chosen by the shop double, so the test requires only that it be above 31 and
    // last, not a given number.
    EXPECT_GT(valeurs.last(), 31);
    // The descending sort set earlier has been replaced by an ascending one on the id, which is
    // what puts the new value at the bottom.
    EXPECT_EQ(grille->champTrie(), QStringLiteral("id_feature_value"));
    EXPECT_EQ(grille->ordreTri(), Qt::AscendingOrder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille->celluleCourante().has_value(); }, 3000));
    // Rows count from 0, so 2 is the third and last one, that of the added value. The current cell
    // may be set after the rows are displayed, hence the wait above.
    EXPECT_EQ(grille->celluleCourante()->ligne, 2);
}

} // namespace
} // namespace tests
