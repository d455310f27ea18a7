// The attribute and feature pages' values used by the keyboard alone: a value edited through
// its editor from the row menu, edited again, and another value deleted, the question answered
// by the keyboard; the keyboard stays in the values grid after each dialog.
#include "fixture_pages.h"

#include "presentation/widgets/dialogs/dialog_ajout_attribut.h"
#include "presentation/widgets/dialogs/dialog_ajout_valeur_caracteristique.h"

#include <QMenu>
#include <algorithm>

namespace tests {
namespace {

// The helpers send keys to whatever widget has the focus, so a step that fails must end the test
// before the next one types elsewhere. An ASSERT inside a helper only returns from that helper,
// which is why the calls are wrapped in ASSERT_NO_FATAL_FAILURE.
class ParcoursClavierValeursTest : public PagesAttributsTest {
protected:
    void SetUp() override
    {
        // The language is saved after the base set-up, so nothing that set-up writes can replace
        // it.
        PagesAttributsTest::SetUp();
        // French chosen: the editors write its texts.
        env.configuration->sauvegarderLangueSelectionnee(Langue{
            .idLangue = 1, .nom = QStringLiteral("Français"), .isoCode = QStringLiteral("fr"), .active = true, .estParDefaut = true});
    }

    // Null when no widget of the application has the keyboard; callers that go on after a dialog
    // must test it before reading its name.
    static QWidget* focus() { return QApplication::focusWidget(); }

    // Every change sent before the test ends: a queue pass cut off by the teardown would stay
    // suspended on the store it was writing to.
    void attendreJournalEnvoye()
    {
        // The whole journal is read again on each turn until every entry is marked synchronised.
        // An empty journal passes at once; an entry stuck in another status fails the test after
        // 15 s.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<JournalModification> entrees = attendre(workerJournal->lireModifications());
                return std::all_of(entrees.begin(), entrees.end(), [](const JournalModification& e) {
                    return e.statut == StatutSynchronisation::synchronise;
                });
            },
            15000));
        // The mark on the last entry does not prove that the queue pass has returned, so it is
        // given 300 ms more.
        patienter(std::chrono::milliseconds(300));
    }

    void revenirALaFenetre()
    {
        // A closed dialog does not guarantee that the page's window is active again, and the focus
        // can only be judged once it is.
        QApplication::setActiveWindow(fenetre);
        ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre));
    }

    // The id of the values grid's current row, 0 when none.
    static qint64 idCourant(GrilleDonnees* grille, const QString& champId)
    {
        const std::optional<PositionCellule> courante = grille ? grille->celluleCourante() : std::nullopt;
        if (!courante)
            return 0;
        // The current cell counts rows as displayed; ligneModele turns that into the model's row,
        // so the id stays right where the two orders differ.
        return grille->modele()->ligne(grille->ligneModele(courante->ligne)).value(champId).toLongLong();
    }

    // The keyboard on the name cell of the first values row, then Down until the row of `id`.
    static void allerA(GrilleDonnees* grille, const QString& champId, const QString& champNom, qint64 id)
    {
        const int c = colonne(grille, champNom);
        ASSERT_GE(c, 0);
        QTableView* vue = grille->vuePourColonne(c);
        // The cell is set only when the keyboard comes from outside the grid. Otherwise the walk
        // starts from the row the last dialog left, and so depends on the focus having really come
        // back.
        if (!grille->isAncestorOf(focus())) {
            grille->definirCelluleCourante(0, c);
            vue->setFocus();
        }
        // Bounded by the number of rows, so an absent id ends the walk instead of looping; n rows
        // need at most n - 1 presses.
        for (int i = 0; i < grille->nombreLignes() && idCourant(grille, champId) != id; ++i)
            QTest::keyClick(focus(), Qt::Key_Down);
        // A target above the starting row is missed by the Down walk, which ends at the bottom;
        // the Up walk then meets it on the way back.
        if (idCourant(grille, champId) != id) {
            for (int i = 0; i < grille->nombreLignes() && idCourant(grille, champId) != id; ++i)
                QTest::keyClick(focus(), Qt::Key_Up);
        }
        ASSERT_EQ(idCourant(grille, champId), id);
    }

    // The menu key on the current row; Down to the entry `valeur`, Return.
    static void menuClavier(const QString& valeur)
    {
        // The lines below run while the menu is open, so the grid must not open it with a blocking
        // exec(): the key press would not return.
        QTest::keyClick(focus(), Qt::Key_Menu);
        QMenu* menu = nullptr;
        // The menu is a window of its own, hence the search by object name among the top-level
        // widgets rather than among the grid's children.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("menuGrille") && w->isVisible())
                        menu = qobject_cast<QMenu*>(w);
                return menu != nullptr;
            },
            3000));
        // The active entry is tested before each press, so an entry already active needs none, and
        // the number of entries bounds the walk.
        for (int i = 0; i < menu->actions().size() && (!menu->activeAction() || menu->activeAction()->data() != valeur); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        // Checked before its data is read: a menu where no entry became active would give a null
        // action.
        ASSERT_NE(menu->activeAction(), nullptr);
        ASSERT_EQ(menu->activeAction()->data().toString(), valeur);
        QTest::keyClick(menu, Qt::Key_Return);
    }

    // The editor opened by the menu: the active language's field has the keyboard and shows
    // `attendu`; the new text typed, Enter.
    template <typename Dialogue>
    void editerAuClavier(PageGroupesValeurs* page, ChampParLangue* (Dialogue::*champ)() const, const QString& attendu,
                         const QString& nouveau)
    {
        // `champ` points to the dialog's accessor for its field per language, so the same steps
        // serve the attribute dialog and the feature value dialog.
        ASSERT_NO_FATAL_FAILURE(menuClavier(QStringLiteral("modifier")));
        Dialogue* dialogue = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Cleared on each turn so that a dialog seen earlier and closed since is not kept.
                // Hidden dialogs can still be children of the page, hence the visibility test.
                dialogue = nullptr;
                for (Dialogue* d : page->findChildren<Dialogue*>())
                    if (d->isVisible())
                        dialogue = d;
                // Being visible is not enough: until the language is chosen and its field has the
                // focus, typed keys would go to another widget.
                return dialogue && dialogue->langueActive().has_value() && focus() == (dialogue->*champ)()->actif();
            },
            10000));
        QLineEdit* saisie = (dialogue->*champ)()->actif();
        // On the second edit this is the text typed by the first, so it also proves that the
        // editor reopens on the saved value.
        EXPECT_EQ(saisie->text(), attendu);
        // Select all, so the typed text replaces the old one instead of being inserted into it.
        QTest::keyClick(saisie, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(saisie, nouveau);
        // The dialog may be deleted once it closes; the guarded pointer then turns null, and both
        // deleted and hidden count as closed.
        const QPointer<Dialogue> garde(dialogue);
        QTest::keyClick(saisie, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !garde || !garde->isVisible(); }, 5000));
    }

    // The question's confirm button reached by Tab, Space.
    static void confirmerAuClavier()
    {
        QDialog* question = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The question is recognised by its confirm button, since other visible dialogs
                // may be among the top-level windows.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w);
                        d && d->isVisible() && d->findChild<QPushButton*>(QLatin1String(DialogConfirmation::nomBoutonConfirmer)))
                        question = d;
                return question != nullptr;
            },
            5000));
        // Without this the focus could still be in the page's window and Tab would walk through
        // its widgets.
        QApplication::setActiveWindow(question);
        ASSERT_TRUE(QTest::qWaitForWindowActive(question));
        // No assumption on which button has the focus first; ten presses at most, and a lost focus
        // stops the loop.
        for (int i = 0; i < 10 && focus() && focus()->objectName() != QLatin1String(DialogConfirmation::nomBoutonConfirmer); ++i)
            QTest::keyClick(focus(), Qt::Key_Tab);
        ASSERT_NE(focus(), nullptr);
        ASSERT_EQ(focus()->objectName(), QLatin1String(DialogConfirmation::nomBoutonConfirmer));
        // Space clicks the focused button, whichever one is the dialog's default.
        QTest::keyClick(focus(), Qt::Key_Space);
    }

    // Back in the page's window, the keyboard is in the values grid, on the row of `id`.
    void clavierDansLesValeurs(PageGroupesValeurs* page, const QString& champId, qint64 id)
    {
        ASSERT_NO_FATAL_FAILURE(revenirALaFenetre());
        // The grid is asked for again on each turn, as the page may have none for a while.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && page->grilleValeurs()->isAncestorOf(focus()); }, 3000))
            << (focus() ? focus()->objectName().toStdString() : "aucun");
        // An id of 0 skips the row check: after a deletion the row is gone and only the grid's
        // focus matters.
        if (id)
            EXPECT_EQ(idCourant(page->grilleValeurs(), champId), id);
    }

    // Reads the shop double, not the page, so a match proves the change was sent. A missing
    // element gives "<absente>", which cannot pass for an empty text.
    QString texteDouble(const char* ressource, qint64 id, const char* champ, qint64 langue) const
    {
        const ElementDoubleBoutique* e = boutique.element(QLatin1String(ressource), id);
        return e ? e->textes.value(QLatin1String(champ)).value(langue) : QStringLiteral("<absente>");
    }
};

TEST_F(ParcoursClavierValeursTest, ValeursDAttributEditeesDeuxFoisPuisSupprimeesAuClavier)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    const QString id = QStringLiteral("id_attribute");
    ASSERT_NO_FATAL_FAILURE(allerA(page->grilleValeurs(), id, QStringLiteral("name"), 11));

    ASSERT_NO_FATAL_FAILURE(editerAuClavier(page, &DialogAjoutAttribut::noms, QStringLiteral("M"), QStringLiteral("Moyen")));
    // The dialog closes before the change has necessarily reached the shop, hence a wait rather
    // than a direct comparison.
    ASSERT_TRUE(QTest::qWaitFor([&] { return texteDouble("product_option_values", 11, "name", 1) == QStringLiteral("Moyen"); }, 10000));
    ASSERT_NO_FATAL_FAILURE(clavierDansLesValeurs(page, id, 11));

    ASSERT_NO_FATAL_FAILURE(allerA(page->grilleValeurs(), id, QStringLiteral("name"), 11));
    ASSERT_NO_FATAL_FAILURE(editerAuClavier(page, &DialogAjoutAttribut::noms, QStringLiteral("Moyen"), QStringLiteral("Medium")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return texteDouble("product_option_values", 11, "name", 1) == QStringLiteral("Medium"); }, 10000));
    ASSERT_NO_FATAL_FAILURE(clavierDansLesValeurs(page, id, 11));
    // Only language 1 was typed; language 2 must survive both edits.
    EXPECT_EQ(texteDouble("product_option_values", 11, "name", 2), QStringLiteral("M"));

    ASSERT_NO_FATAL_FAILURE(allerA(page->grilleValeurs(), id, QStringLiteral("name"), 10));
    ASSERT_NO_FATAL_FAILURE(menuClavier(QStringLiteral("supprimer")));
    ASSERT_NO_FATAL_FAILURE(confirmerAuClavier());
    // First the shop loses the value, then the grid does; the focus is checked only after both,
    // once the row removal can no longer move it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boutique.element(QStringLiteral("product_option_values"), 10) == nullptr; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && !ids(page->grilleValeurs(), id).contains(10); }, 10000));
    ASSERT_NO_FATAL_FAILURE(clavierDansLesValeurs(page, id, 0));
    EXPECT_EQ(texteDouble("product_option_values", 11, "name", 1), QStringLiteral("Medium"));
    ASSERT_NO_FATAL_FAILURE(attendreJournalEnvoye());
}

TEST_F(ParcoursClavierValeursTest, ValeursDeCaracteristiqueEditeesDeuxFoisPuisSupprimeesAuClavier)
{
    auto* page = montrer<CaracteristiquesScreen>(blocCaracteristiques);
    ASSERT_TRUE(attendreChargees(page, 1));
    // The walk needs the value rows in place, so the two values are waited for on top of the
    // page's own load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && page->grilleValeurs()->nombreLignes() == 2; }, 10000));
    const QString id = QStringLiteral("id_feature_value");
    ASSERT_NO_FATAL_FAILURE(allerA(page->grilleValeurs(), id, QStringLiteral("value"), 31));

    ASSERT_NO_FATAL_FAILURE(editerAuClavier(page, &DialogAjoutValeurCaracteristique::valeurs, QStringLiteral("Laine"),
                                            QStringLiteral("Laine vierge")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return texteDouble("product_feature_values", 31, "value", 1) == QStringLiteral("Laine vierge"); },
                                10000));
    ASSERT_NO_FATAL_FAILURE(clavierDansLesValeurs(page, id, 31));

    ASSERT_NO_FATAL_FAILURE(allerA(page->grilleValeurs(), id, QStringLiteral("value"), 31));
    ASSERT_NO_FATAL_FAILURE(editerAuClavier(page, &DialogAjoutValeurCaracteristique::valeurs, QStringLiteral("Laine vierge"),
                                            QStringLiteral("Laine fine")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return texteDouble("product_feature_values", 31, "value", 1) == QStringLiteral("Laine fine"); },
                                10000));
    ASSERT_NO_FATAL_FAILURE(clavierDansLesValeurs(page, id, 31));
    // The second language's text is untouched by two edits of the first.
    EXPECT_EQ(texteDouble("product_feature_values", 31, "value", 2), QStringLiteral("Wool"));

    ASSERT_NO_FATAL_FAILURE(allerA(page->grilleValeurs(), id, QStringLiteral("value"), 30));
    ASSERT_NO_FATAL_FAILURE(menuClavier(QStringLiteral("supprimer")));
    ASSERT_NO_FATAL_FAILURE(confirmerAuClavier());
    ASSERT_TRUE(QTest::qWaitFor([&] { return boutique.element(QStringLiteral("product_feature_values"), 30) == nullptr; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && !ids(page->grilleValeurs(), id).contains(30); }, 10000));
    ASSERT_NO_FATAL_FAILURE(clavierDansLesValeurs(page, id, 0));
    // Kept last, once the deletion too is in the journal.
    ASSERT_NO_FATAL_FAILURE(attendreJournalEnvoye());
}

} // namespace
} // namespace tests
