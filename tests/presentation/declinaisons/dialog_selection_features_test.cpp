// The feature value dialog of a product, on the real feature holder and the shop double's
// feature "Matière" (Coton 30, Laine 31).
#include "plateforme/taches.h"
#include "presentation/declinaisons/fixture_selection_valeurs.h"
#include "presentation/screens/declinaisons/dialog_selection_features.h"

namespace tests {
namespace {

using ReponseFeatures = std::optional<std::optional<QList<CaracteristiqueProduit>>>;

// Runs the feature dialog the way a caller does, with a detached coroutine that stores the answer
// through a pointer while the test acts on the widgets. A feature takes either a listed value,
// with its id, or a custom text, with the value id 0. The tests move between the two, empty and
// retype the text, and check when the feature goes back to the adding drop-down. The last one
// builds the dialog directly, to see whether it asks for a load.
QCoro::Task<> demanderFeatures(QWidget* parent, std::shared_ptr<CaracteristiquesBloc> bloc,
                               QList<CaracteristiqueProduit> initiales, ReponseFeatures* reponse)
{
    *reponse = co_await DialogSelectionFeatures::demander(parent, std::move(bloc), std::move(initiales));
}

// Gives "feature name:value=text", where a custom text shows by its id 0: "3 Matière:0=Lin".
QStringList choix(const QList<CaracteristiqueProduit>& caracteristiques)
{
    QStringList t;
    for (const CaracteristiqueProduit& c : caracteristiques)
        t.append(QStringLiteral("%1 %2:%3=%4").arg(c.idFeature).arg(c.nomFeature).arg(c.idValeurFeature).arg(c.valeurFeature));
    return t;
}

class DialogSelectionFeaturesTest : public SelectionValeursTest {
protected:
    DialogSelectionFeatures* ouvrir(QList<CaracteristiqueProduit> initiales)
    {
        demarrerDetache(demanderFeatures(fenetre, blocCaracteristiques, std::move(initiales), &reponse));
        DialogSelectionFeatures* d = nullptr;
        // Looked up at each try, since the dialog may not exist yet. After a timeout the failure
        // is recorded and the pointer may be null.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                d = fenetre->findChild<DialogSelectionFeatures*>();
                return d && !d->enChargement();
            },
            10000));
        if (d)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        return d;
    }

    // Validates and unwraps the answer. A cancel or a missing answer gives a marker entry
    // "<rien>", so that neither can pass for the empty list of a dialog validated without values.
    QList<CaracteristiqueProduit> valider(DialogSelectionFeatures* d)
    {
        cliquer(d->boutonValider());
        EXPECT_TRUE(QTest::qWaitFor([&] { return reponse.has_value(); }, 3000));
        return reponse && *reponse ? **reponse : QList<CaracteristiqueProduit>{{.valeurFeature = QStringLiteral("<rien>")}};
    }

    static void effacer(QLineEdit* champ)
    {
        // Deletes by key, as a user would: QLineEdit does not emit textEdited when a program sets
        // the text.
        champ->setFocus();
        champ->selectAll();
        QTest::keyClick(champ, Qt::Key_Delete);
    }

    // A missing or hidden drop-down counts as not offering the feature.
    static bool ajoutPropose(DialogSelectionFeatures* d, const QString& nom)
    {
        return d->listeAjout() && !d->listeAjout()->isHidden() && d->listeAjout()->findText(nom) >= 0;
    }

    ReponseFeatures reponse;
};

TEST_F(DialogSelectionFeaturesTest, TextePersonnaliseInitialPuisValeurExistanteChoisie)
{
    DialogSelectionFeatures* d = ouvrir({CaracteristiqueProduit{
        .idFeature = 3, .nomFeature = QStringLiteral("Matière"), .idValeurFeature = 0, .valeurFeature = QStringLiteral("Soie")}});
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->champPersonnalise(3), nullptr);
    EXPECT_EQ(d->champPersonnalise(3)->text(), QStringLiteral("Soie"));
    EXPECT_TRUE(d->champPersonnalise(3)->isEnabled());
    // With a custom text the drop-down stays on its first entry, the one for no listed value, and
    // the text field is enabled.
    EXPECT_EQ(d->listeValeurs(3)->currentIndex(), 0);
    EXPECT_EQ(textes(d->listeValeurs(3)),
              (QStringList{QStringLiteral("-- Aucune valeur disponible --"), QStringLiteral("Coton"), QStringLiteral("Laine")}));
    EXPECT_FALSE(ajoutPropose(d, QStringLiteral("Matière")));

    choisir(d->listeValeurs(3), QStringLiteral("Laine"));
    // Choosing a listed value disables the field but keeps its text; the result then holds only
    // "Laine" with its id 31, and "Soie" is left out.
    EXPECT_FALSE(d->champPersonnalise(3)->isEnabled());
    EXPECT_EQ(d->champPersonnalise(3)->text(), QStringLiteral("Soie"));
    EXPECT_EQ(choix(valider(d)), QStringList{QStringLiteral("3 Matière:31=Laine")});
}

TEST_F(DialogSelectionFeaturesTest, PremierElementRetireLaCaracteristiqueQuiRevientVide)
{
    DialogSelectionFeatures* d = ouvrir({CaracteristiqueProduit{
        .idFeature = 3, .nomFeature = QStringLiteral("Matière"), .idValeurFeature = 30, .valeurFeature = QStringLiteral("Coton")}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->listeValeurs(3)->currentText(), QStringLiteral("Coton"));
    EXPECT_TRUE(d->champPersonnalise(3)->text().isEmpty());
    EXPECT_FALSE(d->champPersonnalise(3)->isEnabled());

    // On a feature that has a listed value, choosing the first entry removes the whole card
    // instead of just clearing the value.
    choisir(d->listeValeurs(3), QStringLiteral("-- Aucune valeur disponible --"));
    EXPECT_EQ(d->carte(3), nullptr);
    EXPECT_TRUE(ajoutPropose(d, QStringLiteral("Matière")));

    // Added again: no value, an empty text; left so, it is not returned.
    choisir(d->listeAjout(), QStringLiteral("Matière"));
    ASSERT_NE(d->carte(3), nullptr);
    // Nothing of "Coton" comes back: the card starts on the first entry with the text field ready
    // for typing.
    EXPECT_EQ(d->listeValeurs(3)->currentIndex(), 0);
    EXPECT_TRUE(d->champPersonnalise(3)->text().isEmpty());
    EXPECT_TRUE(d->champPersonnalise(3)->isEnabled());
    EXPECT_TRUE(valider(d).isEmpty());
}

TEST_F(DialogSelectionFeaturesTest, TexteVidePuisRetapeRemetLaCaracteristiqueHorsDeLaListeAjout)
{
    DialogSelectionFeatures* d = ouvrir({CaracteristiqueProduit{
        .idFeature = 3, .nomFeature = QStringLiteral("Matière"), .idValeurFeature = 0, .valeurFeature = QStringLiteral("Soie")}});
    ASSERT_NE(d, nullptr);
    QLineEdit* champ = d->champPersonnalise(3);
    effacer(champ);
    // Out of the choice: offered again, its card left where it is while the user types.
    EXPECT_TRUE(ajoutPropose(d, QStringLiteral("Matière")));
    // The same widget as before, which shows that the card was not rebuilt; a rebuild would take
    // the focus away in the middle of typing.
    EXPECT_EQ(d->champPersonnalise(3), champ);
    QTest::keyClicks(champ, QStringLiteral("Lin"));
    EXPECT_TRUE(champ->hasFocus());
    // Typing puts the feature back in the choice, so it leaves the adding drop-down again.
    EXPECT_FALSE(ajoutPropose(d, QStringLiteral("Matière")));
    EXPECT_EQ(choix(valider(d)), QStringList{QStringLiteral("3 Matière:0=Lin")});
}

TEST_F(DialogSelectionFeaturesTest, EtatSansValeursUtilisablesDemandeUnChargement)
{
    // Features read without their values: the dialog asks for a load and waits for it.
    blocCaracteristiques->add(ChargerCaracteristiques{.seulementGroupes = true});
    // Waits for the loaded state, so that the dialog below finds features that are present but
    // have no values.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::holds_alternative<CaracteristiquesChargees>(blocCaracteristiques->etat()); }, 5000));
    {
        // Built without `demander`, as only its state matters here. The block destroys this dialog
        // before the second one is built on the same holder.
        DialogSelectionFeatures d(blocCaracteristiques, {});
        EXPECT_TRUE(d.enChargement());
        d.open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.enChargement(); }, 5000));
        EXPECT_TRUE(ajoutPropose(&d, QStringLiteral("Matière")));
    }
    // With values to choose from, the dialog opens ready and asks nothing.
    const auto avant = std::get<CaracteristiquesChargees>(blocCaracteristiques->etat());
    DialogSelectionFeatures d(blocCaracteristiques, {});
    EXPECT_FALSE(d.enChargement());
    // Leaves time for an unwanted load to show up as a changed state.
    patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(std::get<CaracteristiquesChargees>(blocCaracteristiques->etat()), avant);
}

} // namespace
} // namespace tests
