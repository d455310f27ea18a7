// The methods tab on the real method and server managers (temporary local database), driven by
// clicks and keys: what each connection mode allows, the statistics, the presets and their
// confirmation, one method changed through its menu, and the products' retrieval mode.
#include "entites/configuration_methodes.h"
#include "plateforme/traductions.h"
#include "presentation/screens/configuration_methodes_screen.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/core/environnement_serveurs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Opens the methods tab in a window over a temporary environment, acts on it through keys and
// clicks, and reads the outcome from the widgets, found by object name. The environment has to be
// installed before ouvrir() creates the tab, and a server profile saved before it too, since the
// tab loads its data there. Changes arrive asynchronously, so the tests poll through attendreQue()
// and noticeVue() instead of reading once. One test also loads a second manager to check what was
// stored.
class ConfigurationMethodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installer();
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(300));
    }
    void TearDown() override
    {
        // The window goes before the environment its tab works on. Deleting it also deletes the
        // tab, its central widget; if no window was opened the pointer is null and nothing
        // happens.
        delete fenetre;
        env.retirer();
        // The default duration is static and would otherwise carry over into later tests of the
        // same process.
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(1));
    }

    // The tab in its window, loaded as the settings page does when it shows it.
    void ouvrir()
    {
        fenetre = new QMainWindow;
        onglet = new EcranConfigurationMethodes;
        fenetre->setCentralWidget(onglet);
        fenetre->resize(1100, 800);
        fenetre->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre));
        // The spy is attached before the reload so that a redraw emitted during the call is
        // counted. wait() only sees signals that come after it starts, hence the isEmpty() test
        // ahead of it.
        QSignalSpy redessins(onglet, &EcranConfigurationMethodes::redessine);
        onglet->rechargerDonnees();
        ASSERT_TRUE(!redessins.isEmpty() || redessins.wait(10000));
        // The read started by the tab itself may end later: let both settle.
        while (redessins.wait(300)) {
        }
    }
    bool attendreQue(const std::function<bool()>& condition) const { return QTest::qWaitFor(condition, 10000); }
    template <typename T = QWidget>
    T* element(const QString& nom) const
    {
        // isVisibleTo() skips widgets hidden inside the tab, even when they bear the same name.
        // With no match the result is null, which the tests use to tell that an option or padlock
        // is absent.
        for (T* w : onglet->findChildren<T*>(nom))
            if (w->isVisibleTo(onglet))
                return w;
        return nullptr;
    }
    QString methode(TypeOperation operation) const
    {
        // An absent cell gives an empty string, so a polling condition simply tries again.
        auto* cellule = element("methode_" + nomValeur(operation));
        return cellule ? cellule->property("methode").toString() : QString();
    }
    int nombre(const QString& prefixe) const
    {
        int n = 0;
        // Each operation with a visible widget of that prefix adds one, as the comparison with
        // null converts to 1 or 0.
        for (TypeOperation operation : valeursEnum<TypeOperation>())
            n += element(prefixe + nomValeur(operation)) != nullptr;
        return n;
    }
    QString statistique(int index) const
    {
        auto* badge = element(QStringLiteral("statistique_%1").arg(index));
        return badge ? badge->findChild<QLabel*>("texteBadge")->text() : QString();
    }
    // Waits a little for the notice: it shows once the tab is drawn again.
    bool noticeVue(const QString& texte) const
    {
        return QTest::qWaitFor([&] { return snackbar() == texte; }, 3000);
    }
    QString snackbar() const
    {
        // An empty string means that no notice is on display at this moment.
        QWidget* s = HoteSnackBars::pour(onglet)->snackBarAffichee();
        return s ? s->findChild<QLabel*>("texteSnackBar")->text() : QString();
    }
    QDialog* confirmation() const
    {
        for (QDialog* d : onglet->findChildren<QDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Presses the preset by keyboard, then answers its question with that button.
    void preset(const char* nom, const char* reponse)
    {
        auto* bouton = element<QPushButton>(nom);
        ASSERT_NE(bouton, nullptr);
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Return);
        // The key press has to return while the question is still open, otherwise the click below
        // would never be reached. A dialog running its own loop would need the timer used for the
        // menu further down.
        ASSERT_TRUE(QTest::qWaitFor([this] { return confirmation() != nullptr; }, 2000));
        QTest::mouseClick(confirmation()->findChild<QPushButton*>(reponse), Qt::LeftButton);
    }

    tests::EnvironnementServeurs env;
    QMainWindow* fenetre = nullptr;
    // Owned by the window and deleted with it; valid only between ouvrir() and the deletion of
    // fenetre.
    EcranConfigurationMethodes* onglet = nullptr;
};

TEST_F(ConfigurationMethodesTest, SansServeurActuelLesImagesSontVerrouilleesEtOptimalInactif)
{
    ouvrir();
    // 31 of the 33 operations can be changed; the two image operations carry a padlock instead.
    EXPECT_EQ(nombre("options_"), 31);
    EXPECT_NE(element("cadenas_gestionImages"), nullptr);
    EXPECT_NE(element("cadenas_legendesImages"), nullptr);
    EXPECT_TRUE(element<QPushButton>("boutonApiPourTout")->isEnabled());
    EXPECT_TRUE(element<QPushButton>("boutonBddPourTout")->isEnabled());
    EXPECT_FALSE(element<QPushButton>("boutonOptimal")->isEnabled());
    // The stored table of a fresh store: additions and deletions by the API.
    EXPECT_EQ(statistique(0), "14");
    EXPECT_EQ(statistique(1), "18");
    EXPECT_EQ(statistique(2), "1");
    EXPECT_EQ(methode(TypeOperation::ajouterProduit), "api");
    EXPECT_EQ(methode(TypeOperation::modifierProduit), "baseDonnees");
    EXPECT_EQ(methode(TypeOperation::gestionImages), "apiSeul");
}

TEST_F(ConfigurationMethodesTest, LeModeDuServeurActuelLimiteLesChoix)
{
    struct Cas {
        ModeConnexion mode;
        int options;
        bool api, bdd, optimal;
    };
    // With a single connection mode nothing is left to choose, so only the matching preset stays
    // enabled. The optimal one mixes both methods and therefore needs both connections.
    const QList<Cas> cas{
        {ModeConnexion::apiSeul, 0, true, false, false},
        {ModeConnexion::bddSeul, 0, false, true, false},
        {ModeConnexion::apiEtBdd, 31, true, true, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(nomValeur(c.mode).toStdString());
        env.enregistrer(tests::profilServeur("s-" + nomValeur(c.mode), "Serveur", c.mode), true);
        ouvrir();
        EXPECT_EQ(nombre("options_"), c.options);
        // An operation shows either a menu or a padlock: 33 padlocks in the single modes, 2 when
        // both connections exist.
        EXPECT_EQ(nombre("cadenas_"), 33 - c.options);
        EXPECT_EQ(element<QPushButton>("boutonApiPourTout")->isEnabled(), c.api);
        EXPECT_EQ(element<QPushButton>("boutonBddPourTout")->isEnabled(), c.bdd);
        EXPECT_EQ(element<QPushButton>("boutonOptimal")->isEnabled(), c.optimal);
        delete fenetre;
        // Reset so that TearDown() does not delete the same window again after the last case.
        fenetre = nullptr;
        // The server manager keeps the current server in memory: read it afresh.
        env.retirer();
        // Installing again also leaves an environment in place for the retirer() of TearDown().
        env.installer();
    }
}

TEST_F(ConfigurationMethodesTest, LesPresetsDemandentConfirmation)
{
    env.enregistrer(tests::profilServeur("s", "Serveur", ModeConnexion::apiEtBdd), true);
    ouvrir();
    // Refused: nothing changes and nothing is said.
    preset("boutonBddPourTout", DialogConfirmation::nomBoutonRefuser);
    QTest::qWait(300);
    EXPECT_EQ(methode(TypeOperation::ajouterProduit), "api");
    EXPECT_EQ(snackbar(), QString());

    preset("boutonBddPourTout", DialogConfirmation::nomBoutonConfirmer);
    ASSERT_TRUE(attendreQue([this] { return methode(TypeOperation::ajouterProduit) == "baseDonnees"; }));
    // The database preset leaves image management on the API alone, and statistic 0 still falls to
    // 0: that operation is not counted among the plain API ones.
    EXPECT_EQ(methode(TypeOperation::gestionImages), "apiSeul");
    EXPECT_EQ(statistique(0), "0");
    EXPECT_TRUE(noticeVue(traduire("configuration.methodes.messages.configuration_bdd_appliquee")));

    preset("boutonOptimal", DialogConfirmation::nomBoutonConfirmer);
    ASSERT_TRUE(attendreQue([this] { return methode(TypeOperation::ajouterProduit) == "api"; }));
    for (TypeOperation operation : valeursEnum<TypeOperation>()) {
        const QString nom = nomValeur(operation);
        if (operation == TypeOperation::gestionImages || operation == TypeOperation::legendesImages)
            continue;
        // The expected table follows from the name's prefix: ajouterProduit goes to the API,
        // modifierProduit to the database. The two image operations are skipped above because the
        // preset does not decide them.
        const bool api = nom.startsWith("ajouter") || nom.startsWith("supprimer");
        EXPECT_EQ(methode(operation), api ? "api" : "baseDonnees") << nom.toStdString();
    }
    EXPECT_TRUE(noticeVue(traduire("configuration.methodes.messages.optimal_succes")));
}

TEST_F(ConfigurationMethodesTest, UneMethodeChoisieAuClavierDansSonMenu)
{
    ouvrir();
    auto* options = element<QToolButton>("options_recupererProduits");
    ASSERT_NE(options, nullptr);
    // The menu runs its own loop: it is answered from inside, by keys.
    QStringList entrees;
    // The timer must be armed before the key press that opens the menu, because that press returns
    // only once the menu closes. This also keeps the locals captured by reference alive while the
    // callback runs.
    QTimer::singleShot(200, [&] {
        // If no menu is open, the callback leaves the list empty and the comparison of the entries
        // below fails.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            entrees.append(a->data().toString());
        // One step down lands on the first entry, "api", which differs from the stored database
        // method, so the change can be seen.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    options->setFocus();
    QTest::keyClick(options, Qt::Key_Return);
    EXPECT_EQ(entrees, (QStringList{"api", "baseDonnees"}));
    ASSERT_TRUE(attendreQue([this] { return methode(TypeOperation::recupererProduits) == "api"; }));
    EXPECT_TRUE(noticeVue(traduire("configuration.methode_mise_a_jour",
                                   {{"operation", libelle(TypeOperation::recupererProduits)}})));
    // The focus stays on the same menu button after the redraw.
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), "options_recupererProduits");
}

TEST_F(ConfigurationMethodesTest, LeModeCompletSeDecritEtSeStocke)
{
    ouvrir();
    auto* choix = element<QComboBox>("choixModeRecuperation");
    ASSERT_NE(choix, nullptr);
    choix->setFocus();
    QTest::keyClick(choix, Qt::Key_Down);
    QStringList attendues;
    // Each line of the translated text is expected in a label of its own: "a\nb" gives "• a" and
    // "• b".
    for (const QString& l : traduire("configuration.methodes.mode_full_description").split('\n'))
        attendues.append("• " + l);
    // The labels are searched afresh at each poll, since a redraw may replace them; without a
    // description the list is empty and the wait goes on.
    const auto lignes = [this] {
        QStringList textes;
        if (QWidget* description = element("descriptionModeRecuperation"))
            for (QLabel* l : description->findChildren<QLabel*>())
                textes.append(l->text());
        return textes;
    };
    ASSERT_TRUE(attendreQue([&] { return lignes() == attendues; })) << lignes().join('|').toStdString();
    // Looked up again instead of using choix, which the redraw may have replaced.
    EXPECT_EQ(element<QComboBox>("choixModeRecuperation")->currentData().toInt(),
              static_cast<int>(ModeRecuperationDonnees::full));
    EXPECT_TRUE(noticeVue(traduire("configuration.methodes.mode_recuperation_mis_a_jour",
                                   {{"type", "produits"}, {"mode", "Full"}})));
    // Stored under "configuration_methodes": a manager reading the store finds it.
    GestionnaireConfigurationMethodes relu(env.debug, env.worker);
    tests::attendre(relu.chargerConfigurationMethodes());
    EXPECT_EQ(relu.lireModeRecuperation(), ModeRecuperationDonnees::full);
}

} // namespace
