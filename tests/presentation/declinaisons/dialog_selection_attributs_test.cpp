// The attribute value dialog of a combination, on the real attribute holder and the shop
// double's groups: "Taille" (S 10, M 11), "Couleur" (Rouge 20, "#ff0000") and "Pointure" (4, no
// value).
#include "presentation/declinaisons/fixture_selection_valeurs.h"
#include "presentation/screens/declinaisons/dialog_selection_attributs.h"

#include "plateforme/taches.h"

#include <QLabel>

namespace tests {
namespace {

using ReponseAttributs = std::optional<std::optional<QList<AttributProduit>>>;

// Plays the caller of the attribute dialog: a detached coroutine awaits the answer and writes it
// through a pointer, which must stay valid until then, while the test body clicks, types and
// polls. The answer is a double optional: the outer one is empty until the dialog has closed, the
// inner one is empty after a cancel, and an empty list is a real answer. The tests follow a group
// between its card and the adding drop-down, then the order of the result, a reload under the open
// dialog and the path of the keyboard.
QCoro::Task<> demanderAttributs(QWidget* parent, std::shared_ptr<AttributsBloc> bloc, QList<AttributProduit> initiaux,
                                ReponseAttributs* reponse)
{
    *reponse = co_await DialogSelectionAttributs::demander(parent, std::move(bloc), std::move(initiaux));
}

// Flattens each value to "group:value=name", so that one comparison covers ids, name and order; M
// of "Taille" gives "1:11=M".
QStringList valeursChoisies(const QList<AttributProduit>& attributs)
{
    QStringList t;
    for (const AttributProduit& a : attributs)
        t.append(QStringLiteral("%1:%2=%3").arg(a.idGroupeAttribut).arg(a.idAttribut).arg(a.nomAttribut));
    return t;
}

class DialogSelectionAttributsTest : public SelectionValeursTest {
protected:
    // Opens the dialog from `initiaux` and waits for the groups.
    DialogSelectionAttributs* ouvrir(QList<AttributProduit> initiaux)
    {
        // Started without waiting for its end, since the answer only comes once the test itself
        // closes the dialog.
        demarrerDetache(demanderAttributs(fenetre, blocAttributs, std::move(initiaux), &reponse));
        DialogSelectionAttributs* d = nullptr;
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. If no
        // dialog appears the result is null, and the callers check it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                d = fenetre->findChild<DialogSelectionAttributs*>();
                return d && !d->enChargement();
            },
            10000));
        if (d)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        return d;
    }

    // Written by the coroutine. A test that opens the dialog twice must reset it in between, or
    // the next wait would end at once on the old answer.
    ReponseAttributs reponse;
};

TEST_F(DialogSelectionAttributsTest, CouleursDesPastilles)
{
    struct Cas {
        const char* texte;
        QRgb argb;
    };
    const QRgb gris = qRgb(0x9E, 0x9E, 0x9E);
    // The "#" is optional, six digits are fully opaque and eight carry the opacity first. A text
    // that is no hexadecimal number, or an empty one, gives the grey; "#12" is still a number,
    // read as 0x00000012, so its opacity is zero.
    for (const Cas& c : {Cas{"#FF0000", 0xFFFF0000}, Cas{"FF0000", 0xFFFF0000}, Cas{"#80FF0000", 0x80FF0000},
                         Cas{"rouge", gris}, Cas{"", gris}, Cas{"#12", 0x00000012}}) {
        SCOPED_TRACE(c.texte);
        // rgba() keeps the opacity in the comparison, where rgb() would drop it.
        EXPECT_EQ(DialogSelectionAttributs::couleurPastille(QString::fromLatin1(c.texte)).rgba(), c.argb);
    }
    GroupeAttribut groupe{.nomGroupe = QStringLiteral("Taille"), .nomPublicGroupe = QStringLiteral("Taille")};
    EXPECT_EQ(DialogSelectionAttributs::libelleGroupe(groupe), QStringLiteral("Taille"));
    // The public name is added in brackets only when it differs from the group's name.
    groupe.nomPublicGroupe = QStringLiteral("Size");
    EXPECT_EQ(DialogSelectionAttributs::libelleGroupe(groupe), QStringLiteral("Taille (Size)"));
}

TEST_F(DialogSelectionAttributsTest, ValeursInitialesPuisGroupeAjouteOuvertEtOrdreDeSelection)
{
    // M of "Taille", then a value no group holds.
    DialogSelectionAttributs* d = ouvrir({AttributProduit{.idAttribut = 11}, AttributProduit{.idAttribut = 999}});
    ASSERT_NE(d, nullptr);
    // The initial values carry only an id: 11 is found in group 1 and gets its card, while 999
    // belongs to no group and gets none.
    ASSERT_NE(d->listeValeurs(1), nullptr);
    EXPECT_EQ(d->listeValeurs(1)->currentText(), QStringLiteral("M"));
    // "Taille" already has a card, so it is not offered a second time.
    EXPECT_EQ(textes(d->listeAjout()), (QStringList{QStringLiteral("Couleur"), QStringLiteral("Pointure")}));

    // The added group's value list opens by itself; its colour value carries a swatch.
    choisir(d->listeAjout(), QStringLiteral("Couleur"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->listeValeurs(2) && d->listeValeurs(2)->view()->isVisible(); }, 3000));
    EXPECT_EQ(textes(d->listeAjout()), QStringList{QStringLiteral("Pointure")});
    EXPECT_FALSE(d->listeValeurs(2)->itemIcon(0).isNull());
    EXPECT_TRUE(d->listeValeurs(1)->itemIcon(0).isNull());
    choisir(d->listeValeurs(2), QStringLiteral("Rouge"));
    EXPECT_EQ(d->listeValeurs(2)->currentText(), QStringLiteral("Rouge"));

    // Shown sorted (Couleur above Taille), returned in the order the groups were chosen.
    EXPECT_LT(d->carte(2)->mapTo(d, QPoint()).y(), d->carte(1)->mapTo(d, QPoint()).y());
    cliquer(d->boutonValider());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reponse.has_value(); }, 3000));
    ASSERT_TRUE(reponse->has_value());
    // "Taille" comes first because it was there from the initial values, before "Couleur" was
    // added, although its card stands lower.
    EXPECT_EQ(valeursChoisies(**reponse), (QStringList{QStringLiteral("1:11=M"), QStringLiteral("2:20=Rouge")}));
    // The value returned is complete: its group name and colour come from the loaded groups, as
    // the test gave neither.
    const AttributProduit rouge = (**reponse).at(1);
    EXPECT_EQ(rouge.nomGroupeAttribut, QStringLiteral("Couleur"));
    EXPECT_EQ(rouge.couleur.value_or(QString()), QStringLiteral("#ff0000"));
}

TEST_F(DialogSelectionAttributsTest, GroupeRetireRevientSansValeurEtGroupeSansValeurHorsResultat)
{
    DialogSelectionAttributs* d = ouvrir({AttributProduit{.idAttribut = 10}});
    ASSERT_NE(d, nullptr);
    cliquer(d->carte(1)->findChild<QToolButton*>(QStringLiteral("retirer")));
    EXPECT_EQ(d->carte(1), nullptr);
    // Removing the card puts its group back among those on offer.
    EXPECT_EQ(textes(d->listeAjout()),
              (QStringList{QStringLiteral("Couleur"), QStringLiteral("Pointure"), QStringLiteral("Taille")}));
    choisir(d->listeAjout(), QStringLiteral("Taille"));
    ASSERT_NE(d->listeValeurs(1), nullptr);
    // The S it had before the removal is not remembered; the group starts again with nothing
    // chosen.
    EXPECT_EQ(d->listeValeurs(1)->currentIndex(), -1);
    // Its list opened by itself: Escape closes only the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->listeValeurs(1)->view()->isVisible(); }, 3000));
    // Sent to the popup's own view, so that the list takes the key before the dialog could.
    QTest::keyClick(d->listeValeurs(1)->view(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d->listeValeurs(1)->view()->isVisible(); }, 2000));
    EXPECT_TRUE(d->isVisible());

    // A group without values shows so, and nothing of it is returned.
    choisir(d->listeAjout(), QStringLiteral("Pointure"));
    ASSERT_NE(d->carte(4), nullptr);
    // A group without values gets a card, but a label stands in place of the drop-down.
    EXPECT_EQ(d->listeValeurs(4), nullptr);
    EXPECT_EQ(d->carte(4)->findChild<QLabel*>(QStringLiteral("aucuneValeur"))->text(),
              QStringLiteral("-- Aucune valeur disponible --"));
    EXPECT_EQ(textes(d->listeAjout()), QStringList{QStringLiteral("Couleur")});

    cliquer(d->boutonValider());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reponse.has_value(); }, 3000));
    ASSERT_TRUE(reponse->has_value());
    // "Taille" has no value chosen and "Pointure" has none to choose, so the list is empty; it is
    // still an answer, unlike a cancel.
    EXPECT_TRUE((*reponse)->isEmpty());
}

TEST_F(DialogSelectionAttributsTest, EtatChargeRameneLesValeursInitialesEtAnnulerNeRendRien)
{
    DialogSelectionAttributs* d = ouvrir({AttributProduit{.idAttribut = 10}});
    ASSERT_NE(d, nullptr);
    choisir(d->listeValeurs(1), QStringLiteral("M"));
    // Reads the current choice while the dialog is still open.
    EXPECT_EQ(valeursChoisies(d->attributsSelectionnes()), QStringList{QStringLiteral("1:11=M")});

    // A new loaded state arrives while M is chosen but not validated. The dialog goes back to what
    // it was opened with, value 10, so S replaces M.
    blocAttributs->add(ChargerAttributs{});
    // The drop-down is looked up at each try and checked for null, since the reload can replace
    // the cards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->listeValeurs(1) && d->listeValeurs(1)->currentText() == QLatin1String("S"); },
                                5000));
    EXPECT_EQ(valeursChoisies(d->attributsSelectionnes()), QStringList{QStringLiteral("1:10=S")});

    cliquer(d->boutonAnnuler());
    // A second close is ignored.
    d->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reponse.has_value(); }, 3000));
    // The outer optional is filled because the dialog has closed; the inner one is empty because
    // it was cancelled.
    EXPECT_FALSE(reponse->has_value());
}

TEST_F(DialogSelectionAttributsTest, LeClavierCommenceSurLesCartesEtFinitSurLesBoutons)
{
    DialogSelectionAttributs* d = ouvrir({AttributProduit{.idAttribut = 10}});
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->carte(1), nullptr);
    // Without an active window focusWidget() is null, so the dialog is made active before the
    // focus is read.
    QApplication::setActiveWindow(d);
    // Opened ready, the keyboard is on the first card, not on a button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 2000));
    QWidget* premier = QApplication::focusWidget();
    EXPECT_TRUE(d->carte(1)->isAncestorOf(premier)) << premier->metaObject()->className();

    // Tab: the card's list, the adding drop-down, then "Annuler" and "Valider".
    QList<QWidget*> parcours;
    // The starting widget is not the drop-down of the card: the first Tab is what leads there, and
    // the fourth ends on "Valider".
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        parcours.append(QApplication::focusWidget());
    }
    const QList<QWidget*> attendu{d->listeValeurs(1), d->listeAjout(), d->boutonAnnuler(), d->boutonValider()};
    EXPECT_EQ(parcours, attendu);
}

TEST_F(DialogSelectionAttributsTest, OuvertSurDesGroupesDejaChargesLeClavierResteSurLesCartesApresLeRechargement)
{
    // The page has read the groups already: the dialog opens ready, then its own reload
    // rebuilds the body under the keyboard, before or after its window becomes active.
    blocAttributs->add(ChargerAttributs{.forcerSynchronisation = false, .seulementGroupes = false, .avecValeurs = true});
    // The loaded state must be there before the dialog is built, or it would open in its loading
    // state and the case would not be the intended one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<AttributsChargees>(blocAttributs->etat()); }, 10000));
    for (const bool actifAvantLeRechargement : {true, false}) {
        SCOPED_TRACE(actifAvantLeRechargement);
        // Clears the answer of the previous pass, which would otherwise satisfy the wait at the
        // end of this one.
        reponse.reset();
        DialogSelectionAttributs* d = ouvrir({AttributProduit{.idAttribut = 10}});
        ASSERT_NE(d, nullptr);
        if (actifAvantLeRechargement)
            QApplication::setActiveWindow(d);
        // A QPointer turns null when its widget is destroyed, so a null here shows that the reload
        // has rebuilt the body.
        const QPointer<QComboBox> premiereListe = d->listeAjout();
        ASSERT_TRUE(QTest::qWaitFor([&] { return premiereListe.isNull(); }, 10000));
        // In the second pass the window becomes active only now, after the rebuild; the focus must
        // end on the card in both orders.
        QApplication::setActiveWindow(d);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 2000));
        ASSERT_NE(d->carte(1), nullptr);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(d->carte(1)->isAncestorOf(focus)) << focus->objectName().toStdString();
        const QPointer<DialogSelectionAttributs> ferme(d);
        cliquer(d->boutonAnnuler());
        // Waits for the dialog to be destroyed as well, so that findChild() in the next pass
        // cannot return this one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reponse.has_value() && ferme.isNull(); }, 3000));
    }
}

TEST_F(DialogSelectionAttributsTest, UneBoutiqueSansGroupeOuvreLeDialogueVideEtFermableAuClavier)
{
    // A new shop: no attribute group yet, so nothing to offer before the buttons.
    boutique.viderRessource(QStringLiteral("product_option_values"));
    boutique.viderRessource(QStringLiteral("product_options"));
    DialogSelectionAttributs* d = ouvrir({});
    ASSERT_NE(d, nullptr);
    // With nothing to add the drop-down does not exist at all, so code using it has to expect
    // null.
    EXPECT_EQ(d->listeAjout(), nullptr);
    EXPECT_EQ(d->carte(1), nullptr);
    QApplication::setActiveWindow(d);
    // Sent to the dialog itself, as there is neither a card nor a drop-down to take the key.
    QTest::keyClick(d, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reponse.has_value(); }, 3000));
    EXPECT_FALSE(reponse->has_value());
}

} // namespace
} // namespace tests
