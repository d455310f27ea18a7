// The attribute and feature pages in a shown window, on the real holders and services, the
// shop double (two shops, two languages) and the change queue.
#include "fixture_pages.h"

#include "presentation/widgets/gestionnaire_suppression_globale.h"

namespace tests {
namespace {

// Pins the number of loads on a first visit: two for the attributes, one for the features.
TEST_F(PagesAttributsTest, LaPremiereVisiteChargeDeuxFoisLesAttributsEtUneFoisLesCaracteristiques)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    // The wait above stops at the second load; this further pause lets a surplus third one arrive,
    // so that the equality below means exactly two.
    patienter(std::chrono::milliseconds(500));
    EXPECT_EQ(compter<AttributsChargees>(*etatsAttributs), 2);
    EXPECT_EQ(page->grilleGroupes()->nombreLignes(), 3);
    delete fenetre;
    // montrer assigns a new window next, but until then TearDown would delete the old one again if
    // the test stopped here.
    fenetre = nullptr;

    auto* caracteristiquesPage = montrer<CaracteristiquesScreen>(blocCaracteristiques);
    ASSERT_TRUE(attendreChargees(caracteristiquesPage, 1));
    patienter(std::chrono::milliseconds(500));
    EXPECT_EQ(compter<CaracteristiquesChargees>(*etatsCaracteristiques), 1);
}

// The totals run 2 after the first visit, 3 after the shop change on the active page, 4 after
// leaving and coming back.
TEST_F(PagesAttributsTest, UnChangementDeBoutiqueRechargeLaPageActiveEtLaPageAttributsUneFoisDePlusAuRetour)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    attendre(env.configuration->definirBoutiqueSelectionnee(Boutique{.idShop = 2, .nom = QStringLiteral("B"), .active = true}));
    ASSERT_TRUE(attendreChargees(page, 3));
    // Leaving and returning without any new shop change still costs one load, the fourth.
    page->desactiverPage();
    page->onPageDevientVisible();
    ASSERT_TRUE(attendreChargees(page, 4));
    patienter(std::chrono::milliseconds(400));
    EXPECT_EQ(compter<AttributsChargees>(*etatsAttributs), 4);

    // Inactive, the page leaves a shop change to its next reload check.
    page->desactiverPage();
    attendre(env.configuration->definirBoutiqueSelectionnee(Boutique{.idShop = 1, .nom = QStringLiteral("A"), .active = true}));
    // Nothing should happen, so there is no event to await: the pause leaves time for an unwanted
    // reload to be recorded.
    patienter(std::chrono::milliseconds(500));
    EXPECT_EQ(compter<AttributsChargees>(*etatsAttributs), 4);
}

TEST_F(PagesAttributsTest, LeSeparateurSArreteAVingtEtQuatreVingtPourCent)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    auto* separateur = page->findChild<QWidget*>(QStringLiteral("separateurPanneaux"));
    ASSERT_NE(separateur, nullptr);
    // The move is built by hand because QTest::mouseMove takes no button argument, and a drag
    // needs a move that reports the left button as held. Positions are relative to the separator's
    // centre at the time of each call.
    const auto glisser = [&](int dy) {
        const QPoint centre = separateur->rect().center();
        QTest::mousePress(separateur, Qt::LeftButton, {}, centre);
        QMouseEvent deplacement(QEvent::MouseMove, QPointF(centre + QPoint(0, dy)),
                                QPointF(separateur->mapToGlobal(centre + QPoint(0, dy))), Qt::NoButton, Qt::LeftButton,
                                Qt::NoModifier);
        QApplication::sendEvent(separateur, &deplacement);
        QTest::mouseRelease(separateur, Qt::LeftButton, {}, centre + QPoint(0, dy));
    };
    glisser(70);  // (900 - 200) / 10: +0.1
    // With the 0.1 gained by the 70 pixels, this places the starting ratio at 0.5. The tolerance
    // allows for a usable height that is not exactly 700.
    EXPECT_NEAR(page->ratioSeparation(), 0.6, 0.01);
    // Far more than the whole height in either direction, so only the bounds 0.8 and 0.2 can stop
    // the ratio.
    glisser(2000);
    EXPECT_DOUBLE_EQ(page->ratioSeparation(), 0.8);
    glisser(-5000);
    EXPECT_DOUBLE_EQ(page->ratioSeparation(), 0.2);
}

TEST_F(PagesAttributsTest, LaCelluleFiltrerSelectionneLeGroupeEtUnSecondClicEfface)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    auto* puce = page->findChild<QLabel*>(QStringLiteral("puceGroupe"));
    auto* ajouterValeur = page->findChild<QToolButton*>(QStringLiteral("boutonAjouterValeurs"));
    // Without a selected group there is nothing to attach a value to: the button is disabled, but
    // still carries a tooltip.
    EXPECT_FALSE(ajouterValeur->isEnabled());
    EXPECT_FALSE(ajouterValeur->toolTip().isEmpty());
    // Unfiltered, the lower grid shows the values of all groups; filtering on group 1 then leaves
    // two of these three.
    EXPECT_EQ(page->grilleValeurs()->nombreLignes(), 3);

    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_attribute_group"), 1, QStringLiteral("Filtrer"));
    // The grid is part of the condition because the next checks read it at once; the chip alone
    // could show before it is available.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !puce->isHidden() && page->grilleValeurs(); }, 10000));
    EXPECT_EQ(puce->text(), QStringLiteral("Groupe #1"));
    EXPECT_EQ(ids(page->grilleValeurs(), QStringLiteral("id_attribute")), (QList<qint64>{10, 11}));
    EXPECT_TRUE(ajouterValeur->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->feedbackValeurs().etatActuel().estEnCours; }, 5000));

    patienter(std::chrono::milliseconds(200));
    // The same cell works as a toggle: clicking it for the group already filtered removes the
    // filter, hides the chip and brings back the three values.
    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_attribute_group"), 1, QStringLiteral("Filtrer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return puce->isHidden(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleValeurs() && page->grilleValeurs()->nombreLignes() == 3; }, 5000));
    EXPECT_FALSE(ajouterValeur->isEnabled());
}

TEST_F(PagesAttributsTest, LeDrapeauCouleurNeChangeQuAuSecondClicEtPartSansLangue)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    // The first click on the flag's cell only selects it; the change queue must still be empty
    // after the pause.
    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_attribute_group"), 1, QStringLiteral("is_color_group"));
    patienter(std::chrono::milliseconds(400));
    EXPECT_TRUE(journal().isEmpty());
    // The second click on the same cell makes the change, which is queued under the field's name.
    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_attribute_group"), 1, QStringLiteral("is_color_group"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !journal().isEmpty(); }, 5000));
    const JournalModification entree = journal().first();
    EXPECT_EQ(entree.champModifie, QStringLiteral("is_color_group"));
    // The flag belongs to the group and not to a translation, so its entry carries no language.
    EXPECT_FALSE(entree.idLangue.has_value());
}

TEST_F(PagesAttributsTest, UnNouveauGroupeProposeLaPositionSuivanteEtArriveSelectionneEnDernier)
{
    // The highest position served is 2: the dialog proposes 3.
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterGroupes")), Qt::LeftButton);
    DialogAjoutGroupeAttribut* dialogue = nullptr;
    // The assignment inside the condition keeps the dialog found for the rest of the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialogue = page->findChild<DialogAjoutGroupeAttribut*>()) != nullptr; }, 5000));
    // The name field to type in is that of the active language, so one must be shown before
    // noms()->actif() is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->langueActive().has_value(); }, 10000));
    EXPECT_EQ(dialogue->champPosition()->text(), QStringLiteral("3"));
    QLineEdit* nom = dialogue->noms()->actif();
    nom->setFocus();
    QTest::keyClicks(nom, QStringLiteral("Matiere"));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);

    auto* puce = page->findChild<QLabel*>(QStringLiteral("puceGroupe"));
    // Three groups were served, so the fourth is the new one; the visible chip tells that the page
    // has selected it as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->groupesAffiches().size() == 4 && !puce->isHidden(); }, 15000));
    patienter(std::chrono::milliseconds(400));
    const qint64 nouveau = page->groupesAffiches().last().idGroupeAttribut;
    EXPECT_EQ(puce->text(), QStringLiteral("Groupe #%1").arg(nouveau));
    // Asked for again after the reload rather than kept from before the addition, so the checks
    // read the grid the page now shows.
    GrilleDonnees* grille = page->grilleGroupes();
    ASSERT_NE(grille, nullptr);
    EXPECT_EQ(grille->champTrie(), QStringLiteral("id_attribute_group"));
    // Sorted by id, the new group comes last because its id is higher than those already there.
    EXPECT_EQ(ids(grille, QStringLiteral("id_attribute_group")).last(), nouveau);
}

TEST_F(PagesAttributsTest, LaPageCaracteristiquesFiltreLesValeursEtMontreLesBoutiquesAvecDeuxBoutiques)
{
    auto* page = montrer<CaracteristiquesScreen>(blocCaracteristiques);
    auto* compteur = page->findChild<QLabel*>(QStringLiteral("compteurGroupes"));
    // Read before the wait for the first load, so the counter must already show a translated zero
    // and not an empty label.
    EXPECT_EQ(compteur->text(), traduire(QStringLiteral("caracteristiques.compteur_caracteristiques"), {{"count", 0}}));
    ASSERT_TRUE(attendreChargees(page, 1));
    // The shop column is expected here because the double serves two shops.
    EXPECT_GE(colonne(page->grilleGroupes(), QStringLiteral("boutiques")), 0);

    // Same toggle as on the attribute page: the first click leaves the values of feature 3, the
    // second removes the filter.
    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_feature"), 3, QStringLiteral("Filtrer"));
    auto* puce = page->findChild<QLabel*>(QStringLiteral("puceGroupe"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !puce->isHidden() && page->grilleValeurs(); }, 10000));
    EXPECT_EQ(ids(page->grilleValeurs(), QStringLiteral("id_feature_value")), (QList<qint64>{30, 31}));
    patienter(std::chrono::milliseconds(200));
    cliquerCellule(page->grilleGroupes(), QStringLiteral("id_feature"), 3, QStringLiteral("Filtrer"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return puce->isHidden(); }, 10000));
}

TEST_F(PagesAttributsTest, DeuxGroupesSontSupprimesEnUnLotAnnulable)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    GrilleDonnees* grille = page->grilleGroupes();
    cliquerCellule(grille, QStringLiteral("id_attribute_group"), 1, QStringLiteral("name"));
    QTableView* vue = grille->vuePourColonne(colonne(grille, QStringLiteral("name")));
    // The row is looked up in displayed order, as the ids are not row numbers: the groups served
    // are 1, 2 and 4.
    const int ligne4 = static_cast<int>(ids(grille, QStringLiteral("id_attribute_group")).indexOf(4));
    const QModelIndex index4 = vue->model()->index(ligne4, colonne(grille, QStringLiteral("name")));
    // cliquerCellule has no modifier, so the Ctrl+click that adds group 4 to the selection is made
    // directly.
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, Qt::ControlModifier, vue->visualRect(index4).center());
    auto* supprimer = page->findChild<QToolButton*>(QStringLiteral("boutonSupprimerGroupes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return supprimer->isEnabled(); }, 2000));
    // The plural tooltip with its count proves that both rows are selected before anything is
    // deleted.
    EXPECT_EQ(supprimer->toolTip(), traduire(QStringLiteral("attributs.menu_supprimer_groupes_multiple"), {{"count", 2}}));

    QTest::mouseClick(supprimer, Qt::LeftButton);
    QPushButton* confirmer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The confirmation is searched for among all the application's widgets, so the test does
        // not depend on its parent. The visibility check leaves out a button of the same name in a
        // hidden dialog.
        for (QWidget* w : QApplication::allWidgets()) {
            auto* bouton = qobject_cast<QPushButton*>(w);
            if (bouton && bouton->objectName() == QLatin1String(DialogConfirmation::nomBoutonConfirmer) && bouton->isVisible())
                confirmer = bouton;
        }
        return confirmer != nullptr;
    }, 5000));
    QTest::mouseClick(confirmer, Qt::LeftButton);
    // The batch sends one DELETE per group, hence two requests for a single confirmation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requetesVers(QStringLiteral("DELETE"), QStringLiteral("/api/product_options")).size() == 2; },
                                15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->groupesAffiches().size() == 1; }, 10000));
    // Groups 1 and 4 are gone, which leaves group 2 alone.
    EXPECT_EQ(page->groupesAffiches().first().idGroupeAttribut, 2);
}

TEST_F(PagesAttributsTest, CtrlNNOuvreRienPendantLEditionDUneCellule)
{
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    GrilleDonnees* grille = page->grilleGroupes();
    cliquerCellule(grille, QStringLiteral("id_attribute_group"), 1, QStringLiteral("name"));
    grille->commencerEdition();
    ASSERT_TRUE(grille->estEnEdition());
    // The key goes to whichever widget has the focus, as a user's would; during an edit the
    // shortcut must not open the add dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(page->findChild<DialogAjoutGroupeAttribut*>(), nullptr);

    // The same key after the edit does open the dialog, which shows that its absence above came
    // from the edit and not from a dead shortcut. The focused widget is asked for again, since
    // ending the edit can change it.
    grille->terminerEdition();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->findChild<DialogAjoutGroupeAttribut*>() != nullptr; }, 3000));
}

TEST_F(PagesAttributsTest, EchapSansSelectionPasseSonCheminEtUnRollbackFermeSansRienFaireNeRechargePas)
{
    int echappements = 0;
    // A witness handler that counts Escape presses and returns false, so it takes no key from the
    // others. It is added before the page is shown and tells whether a key got past the page.
    const int temoin = GestionnaireTouchesApplication::ajouter([&](QKeyEvent* e) {
        echappements += e->type() == QEvent::KeyPress && e->key() == Qt::Key_Escape ? 1 : 0;
        return false;
    });
    auto* page = montrer<AttributsScreen>(blocAttributs);
    ASSERT_TRUE(attendreChargees(page, 2));
    GrilleDonnees* grille = page->grilleGroupes();
    QTableView* vue = grille->vuePourColonne(colonne(grille, QStringLiteral("name")));
    vue->setFocus();
    QTest::keyClick(vue, Qt::Key_Escape);
    // Only growth matters: without a selection the page leaves Escape to the other handlers.
    EXPECT_GT(echappements, 0);

    // With a selection the page takes Escape and clears it.
    const int avant = echappements;
    cliquerCellule(grille, QStringLiteral("id_attribute_group"), 1, QStringLiteral("name"));
    ASSERT_FALSE(grille->lignesSelectionnees().isEmpty());
    QTest::keyClick(vue, Qt::Key_Escape);
    // An unchanged count means that the page took the key before it reached the witness.
    EXPECT_EQ(echappements, avant);
    EXPECT_TRUE(grille->lignesSelectionnees().isEmpty());

    // Ctrl+Z opens the rollback; closed without a rollback it reloads nothing.
    const int chargements = compter<AttributsChargees>(*etatsAttributs);
    QTest::keyClick(vue, Qt::Key_Z, Qt::ControlModifier);
    DialogRollback* rollback = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (rollback = page->findChild<DialogRollback*>()) && rollback->isVisible(); }, 5000));
    QTest::keyClick(rollback, Qt::Key_Escape);
    // A closed dialog may be either destroyed or just hidden; both count as closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->findChild<DialogRollback*>() || !page->findChild<DialogRollback*>()->isVisible(); }, 5000));
    patienter(std::chrono::milliseconds(600));
    EXPECT_EQ(compter<AttributsChargees>(*etatsAttributs), chargements);
    // Escape must close the dialog alone and leave the page behind it shown.
    EXPECT_TRUE(page->isVisible());
    // The witness captures a local counter by reference, so it must be removed before the test
    // returns.
    GestionnaireTouchesApplication::retirer(temoin);
}

TEST_F(PagesAttributsTest, UneNouvelleCaracteristiqueRevientTrieeParIdSansLigneCourante)
{
    auto* page = montrer<CaracteristiquesScreen>(blocCaracteristiques);
    ASSERT_TRUE(attendreChargees(page, 1));
    // Sorted the other way first, so that the ascending order found at the end must come from the
    // page and not from an untouched grid.
    page->grilleGroupes()->trier(QStringLiteral("id_feature"), Qt::DescendingOrder);
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("boutonAjouterGroupes")), Qt::LeftButton);
    DialogAjoutCaracteristique* dialogue = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialogue = page->findChild<DialogAjoutCaracteristique*>()) != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->langueActive().has_value(); }, 10000));
    QLineEdit* nom = dialogue->noms()->actif();
    nom->setFocus();
    QTest::keyClicks(nom, QStringLiteral("Style"));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("validerDialog")), Qt::LeftButton);

    // One feature was served, so two means that the new one came back with the reload. The page's
    // list and the grid's rows are awaited one after the other, as the checks below need both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->caracteristiques().size() == 2 && page->grilleGroupes(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->grilleGroupes()->nombreLignes() == 2; }, 5000));
    patienter(std::chrono::milliseconds(400));
    GrilleDonnees* grille = page->grilleGroupes();
    EXPECT_EQ(grille->champTrie(), QStringLiteral("id_feature"));
    EXPECT_EQ(grille->ordreTri(), Qt::AscendingOrder);
    const QList<qint64> caracteristiques = ids(grille, QStringLiteral("id_feature"));
    EXPECT_EQ(caracteristiques.first(), 3);
    // The id is given by the shop, so the test asks only that it be higher than the existing 3.
    EXPECT_GT(caracteristiques.last(), 3);
    // Unlike a new attribute group, which arrives selected, a new feature leaves the grid without
    // a current cell.
    EXPECT_FALSE(grille->celluleCourante().has_value());
}

TEST_F(PagesAttributsTest, LesValeursDeCaracteristiqueSontSupprimeesEnUnLot)
{
    auto* page = montrer<CaracteristiquesScreen>(blocCaracteristiques);
    ASSERT_TRUE(attendreChargees(page, 1));
    GrilleDonnees* grille = page->grilleValeurs();
    ASSERT_EQ(ids(grille, QStringLiteral("id_feature_value")), (QList<qint64>{30, 31}));
    // The click makes a cell current in the values grid before Ctrl+A is sent to the view that
    // shows it.
    cliquerCellule(grille, QStringLiteral("id_feature_value"), 30, QStringLiteral("value"));
    QTableView* vue = grille->vuePourColonne(colonne(grille, QStringLiteral("value")));
    QTest::keyClick(vue, Qt::Key_A, Qt::ControlModifier);
    auto* supprimer = page->findChild<QToolButton*>(QStringLiteral("boutonSupprimerValeurs"));
    // The tooltip is awaited with its count of 2, so the deletion starts only once the whole
    // selection has reached the button.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return supprimer->toolTip() == traduire(QStringLiteral("caracteristiques.menu_supprimer_valeurs_multiple"), {{"count", 2}});
    }, 2000));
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
    // One request per value, sent to the values' own address: the feature itself is not deleted.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return requetesVers(QStringLiteral("DELETE"), QStringLiteral("/api/product_feature_values")).size() == 2; },
        15000));
    // value(0) gives a default feature if the list is empty, where first() would not be allowed.
    // The feature's values must be empty once the batch is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->caracteristiques().value(0).valeurs.isEmpty(); }, 10000));
    // The batch ends after the pause that follows its last item: a test ending sooner would
    // leave that chain suspended on its timer.
    EXPECT_TRUE(QTest::qWaitFor([] { return GestionnaireSuppressionGlobale::lotsEnCours() == 0; }, 5000));
}

// The conversion is a static function, so it is tested without a fixture, window or shop.
TEST(LignesValeursCaracteristiques, LeTexteVientDeLaLangueSinonDuPremierEnregistrementSinonDeLaValeur)
{
    const auto valeur = [](qint64 id, QList<ValeurCaracteristiqueLangue> langues) {
        return ValeurCaracteristique{.idValeurCaracteristique = id, .idCaracteristique = 3,
                                     .valeur = QStringLiteral("propre %1").arg(id), .languesValeur = std::move(langues)};
    };
    // One value per case: 30 has the wanted language, 31 only another one, 32 no translation at
    // all.
    const GroupeCaracteristique matiere{.idCaracteristique = 3,
                                        .valeurs = {valeur(30, {{30, 1, "Coton"}, {30, 2, "Cotton"}}),
                                                    valeur(31, {{31, 1, "Laine"}}), valeur(32, {})}};
    // A feature without values must add no row; placed first, it would also reveal rows tied to
    // the wrong feature.
    const GroupeCaracteristique vide{.idCaracteristique = 4};
    // For language 2, value 30 gives its own translation Cotton, 31 falls back to its first record
    // Laine, and 32 to its own text "propre 32".
    const QList<LigneGrille> lignes = CaracteristiquesScreen::convertirValeursEnRows({vide, matiere}, 2);
    ASSERT_EQ(lignes.size(), 3);
    const QStringList attendus{"Cotton", "Laine", "propre 32"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lignes[i].value("value").toString(), attendus[i]);
        EXPECT_EQ(lignes[i].value("id_feature").toLongLong(), 3);
        // The row carries the language asked for, even when its text was taken from another one.
        EXPECT_EQ(lignes[i].value("id_lang").toLongLong(), 2);
    }
}

} // namespace
} // namespace tests
