// The server editor driven as a user would, by keys and clicks: the address completed and
// normalised, the field rules, the clone, the unsaved-changes guard, the keyboard, and the two
// connection tests against the suite's MariaDB database and the shop double.
#include "plateforme/traductions.h"
#include "support/attente_condition.h"
#include "presentation/widgets/dialogs/dialog_ajout_serveur.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/core/fixture_connexion.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Each test opens the dialog over a fresh window, drives its widgets by object name and then reads
// two things: what the widgets show and which profiles the save callback put in remis. ouvrir must
// run before the helpers that look inside the dialog. The fixture keeps remis across openings, so
// a test that saves more than once clears it in between. Connection tests finish later on the
// event loop, so their results are waited for through sousDialogue rather than read straight after
// the click.
class DialogAjoutServeurTest : public tests::ConnexionTest {
protected:
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, so no widget is left using what
        // that fixture provides. Deleting a null pointer does nothing, which covers a test that
        // never opened a window.
        delete fenetre;
        ConnexionTest::TearDown();
    }

    // The dialog over a window; what save hands over is kept, and the owner closes it.
    void ouvrir(std::optional<Serveur> aModifier = std::nullopt, std::optional<Serveur> aCloner = std::nullopt)
    {
        // A second opening in one test replaces the first window.
        delete fenetre;
        fenetre = new QMainWindow;
        fenetre->resize(800, 800);
        fenetre->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre));
        dialogue = new DialogAjoutServeur(
            std::move(aModifier), std::move(aCloner),
            [this](Serveur s) {
                remis.append(s);
                // dialogue is a QPointer, so this check also covers a dialog that has already been
                // destroyed. Without the accept, the editor would stay open after a save, because
                // closing it is left to this callback.
                if (dialogue)
                    dialogue->accept();
            },
            {}, fenetre);
        dialogue->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogue.data()));
    }

    // Gives null when no field has that name, so a mistyped key shows up as a null pointer. The
    // dialog itself must still exist.
    QLineEdit* champ(const QString& cle) const { return dialogue->findChild<QLineEdit*>(QStringLiteral("champ_") + cle); }
    QString erreur(const QString& cle) const
    {
        auto* libelle = dialogue->findChild<QLabel*>(QStringLiteral("erreur_") + cle);
        // A missing label and a hidden one both give an empty string, so comparing with QString()
        // means that no error is shown. isVisibleTo asks about visibility relative to the dialog,
        // whatever the state of the window above it.
        return libelle && libelle->isVisibleTo(dialogue) ? libelle->text() : QString();
    }
    // Replaces the field's text by keys, as a user would.
    void taper(const QString& cle, const QString& texte)
    {
        QLineEdit* edition = champ(cle);
        ASSERT_NE(edition, nullptr) << cle.toStdString();
        // Focus comes first so that the field being left sees its normal focus change, as it would
        // under a real user. An empty text then simply clears the field, since keyClicks has
        // nothing to send.
        edition->setFocus();
        QTest::keyClick(edition, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edition, Qt::Key_Backspace);
        QTest::keyClicks(edition, texte);
    }
    void cliquer(const char* nom)
    {
        // Searching for QAbstractButton lets one helper serve push buttons, radio buttons and icon
        // buttons alike.
        auto* bouton = dialogue->findChild<QAbstractButton*>(QLatin1String(nom));
        ASSERT_NE(bouton, nullptr) << nom;
        QTest::mouseClick(bouton, Qt::LeftButton);
    }
    // The shown dialog of that name, opened over the editor.
    QDialog* sousDialogue(const char* nom) const
    {
        if (!dialogue)
            return nullptr;
        // A result dialog closed earlier may still be a child of the editor, so the name alone is
        // not enough and the visible one is picked.
        for (QDialog* d : dialogue->findChildren<QDialog*>(QLatin1String(nom)))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    QDialog* attendreSousDialogue(const char* nom, int ms = 20000) const
    {
        // The wait ends as soon as the dialog appears. The second lookup returns null after a
        // timeout, so callers assert on the pointer before using it.
        tests::attendreAuPlus([&] { return sousDialogue(nom) != nullptr; }, ms);
        return sousDialogue(nom);
    }
    // Every text the editor and its dialogs show.
    QString textesAffiches() const
    {
        QStringList textes;
        // Line edits are left out on purpose of the search: a secret sits legitimately in the
        // field where it was typed, and the tests look for it leaking anywhere else.
        for (QLabel* l : dialogue->findChildren<QLabel*>())
            if (l->isVisibleTo(dialogue))
                textes.append(l->text());
        // Unlike the labels, these are taken even when hidden, so a secret in a collapsed details
        // box is caught too.
        for (QPlainTextEdit* p : dialogue->findChildren<QPlainTextEdit*>())
            textes.append(p->toPlainText());
        return textes.join(u'\n');
    }

    // A complete profile typed for the web service and the suite's database.
    void remplirProfilComplet()
    {
        // The table prefix, the connection mode and the API type are not touched, so they keep the
        // dialog's initial values. Tests overwrite single fields afterwards to build their own
        // case.
        const Serveur base = serveur();
        taper("nom", "Boutique");
        taper("hote", base.adresse);
        taper("port", QString::number(base.portMysql));
        taper("baseDonnees", base.nomBaseDonnees);
        taper("utilisateur", base.utilisateurMysql);
        taper("motDePasse", base.motDePasseMysql);
        taper("urlWebservice", boutique.urlApi());
        taper("cleWebservice", tests::DoubleBoutique::cleParDefaut);
    }

    QMainWindow* fenetre = nullptr;
    // Becomes null by itself when the dialog is destroyed, which is why the closing checks accept
    // either a null pointer or a hidden dialog.
    QPointer<DialogAjoutServeur> dialogue;
    // One entry per save that got through, in order; an empty list proves that a save was refused
    // or held back.
    QList<Serveur> remis;
};

TEST_F(DialogAjoutServeurTest, LAdresseCorrigeeSeMontreAvantDEtreSauvegardee)
{
    ouvrir();
    remplirProfilComplet();
    taper("urlWebservice", "shop.test/");
    cliquer("boutonSauvegarder");
    // First save: the completed address, highlighted, and nothing handed over.
    EXPECT_EQ(champ("urlWebservice")->text(), "https://shop.test/api");
    EXPECT_TRUE(champ("urlWebservice")->property("adresseCorrigee").toBool());
    EXPECT_TRUE(remis.isEmpty());
    // The text is unchanged since the first click, so the correction now counts as seen and the
    // save goes through.
    cliquer("boutonSauvegarder");
    ASSERT_EQ(remis.size(), 1);
    EXPECT_EQ(remis[0].urlApi, "https://shop.test/api");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogue || !dialogue->isVisible(); }, 2000));
}

TEST_F(DialogAjoutServeurTest, AdresseDepuisLHoteEtNormalisation)
{
    struct Cas {
        QString hote;
        QString adresse;
        QString attendue;
        bool corrigee; // the first save stops to show it
    };
    const QList<Cas> cas{
        {"shop.test", "", "https://shop.test/api", false},
        {"localhost", "", "", false},
        {"127.0.0.1", "", "", false},
        {"10.0.0.5", "", "", false},
        {"10.0.0.5", "https://a.test/api/", "https://a.test/api/", false},
        {"10.0.0.5", "http://a.test", "http://a.test/api", true},
        {"10.0.0.5", "a.test/api", "https://a.test/api", true},
        {"10.0.0.5", "https://a.test/api/v2", "https://a.test/api/v2/api", true},
        {"10.0.0.5", "HTTPS://a.test/api", "HTTPS://a.test/api", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE((c.hote + " / " + c.adresse).toStdString());
        // All cases share one fixture object, so a profile saved by the previous case would
        // falsify both the isEmpty and the size checks.
        remis.clear();
        ouvrir();
        remplirProfilComplet();
        taper("hote", c.hote);
        taper("urlWebservice", c.adresse);
        cliquer("boutonSauvegarder");
        // In the uncorrected cases the save has already accepted the dialog by now, so this read
        // relies on the dialog object outliving accept.
        EXPECT_EQ(champ("urlWebservice")->text(), c.attendue);
        // A corrected address holds the first save back, so the list is empty exactly when
        // corrigee is true. An address derived from the host does not hold it back.
        EXPECT_EQ(remis.isEmpty(), c.corrigee);
        if (c.corrigee)
            cliquer("boutonSauvegarder");
        ASSERT_EQ(remis.size(), 1);
        EXPECT_EQ(remis[0].urlApi, c.attendue);
        delete fenetre;
        // ouvrir and TearDown both delete this pointer, so leaving it set would delete the window
        // twice.
        fenetre = nullptr;
    }
}

TEST_F(DialogAjoutServeurTest, PortVideMotDePasseDEspacesEtTextesNettoyes)
{
    ouvrir();
    remplirProfilComplet();
    taper("nom", "  Boutique du port  ");
    taper("port", "");
    // Spaces can be a real password, so they pass the required-field rule and are saved untrimmed,
    // whereas the name and the database name lose their outer spaces.
    taper("motDePasse", "   ");
    taper("baseDonnees", " prestashop ");
    cliquer("boutonSauvegarder");
    ASSERT_EQ(remis.size(), 1);
    // The default port is written back into the field as well as into the saved profile, so the
    // two agree.
    EXPECT_EQ(champ("port")->text(), "3306");
    EXPECT_EQ(remis[0].portMysql, 3306);
    EXPECT_EQ(remis[0].motDePasseMysql, "   ");
    EXPECT_EQ(remis[0].nom, "Boutique du port");
    EXPECT_EQ(remis[0].nomBaseDonnees, "prestashop");
    EXPECT_EQ(remis[0].modeConnexion, ModeConnexion::apiEtBdd);
    EXPECT_EQ(remis[0].etatConnexion, EtatConnexion::deconnecte);
    // The shape of a random (version 4) UUID in lowercase without braces: the third group starts
    // with 4 and the fourth with 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(remis[0].identifiant)
                    .hasMatch());
}

TEST_F(DialogAjoutServeurTest, LesReglesDesChampsRefusentEtRienNEstRemis)
{
    ouvrir();
    remplirProfilComplet();
    taper("nom", "   ");
    // 70000 is a well-formed number but lies above 65535, the highest TCP port, so the range is
    // what gets tested here.
    taper("port", "70000");
    taper("utilisateur", "");
    taper("prefixeTable", "ps_;x");
    cliquer("boutonSauvegarder");
    EXPECT_TRUE(remis.isEmpty());
    EXPECT_EQ(erreur("nom"), traduire("serveurs.erreur_nom_requis"));
    EXPECT_EQ(erreur("port"), traduire("serveurs.erreur_port_invalide"));
    EXPECT_EQ(erreur("utilisateur"), traduire("serveurs.erreur_utilisateur_requis"));
    EXPECT_EQ(erreur("prefixeTable"), traduire("erreurs.prefixe_tables_invalide"));
    // The valid database name stays without an error, which shows that each rule marks its own
    // field and that one refusal does not mark the whole form.
    EXPECT_EQ(erreur("baseDonnees"), QString());

    // A hidden field has no rule: in API only, the refused prefix and user no longer count.
    QTest::mouseClick(dialogue->findChild<QPushButton*>("mode_apiSeul"), Qt::LeftButton);
    // The name stays visible in this mode and was refused above, so it has to be mended for the
    // save to pass. The port of 70000 is hidden and no longer blocks it.
    taper("nom", "Boutique");
    cliquer("boutonSauvegarder");
    ASSERT_EQ(remis.size(), 1);
    // The rejected "ps_;x" does not slip through with the hidden field: a new profile gets the
    // default prefix and host instead.
    EXPECT_EQ(remis[0].prefixeTable, "ps_");
    EXPECT_EQ(remis[0].adresse, "localhost");
}

TEST_F(DialogAjoutServeurTest, UnModeAUneSourceGardeLesReglagesCaches)
{
    Serveur source = profil("s1", "Source");
    source.clientId = "id-conserve";
    source.clientSecret = "secret-conserve";
    // Differs from the default "ps_", so finding "bq_" after the save proves that it came from the
    // stored profile.
    source.prefixeTable = "bq_";
    ouvrir(source);
    EXPECT_EQ(dialogue->windowTitle(), traduire("serveurs.modifier_serveur"));
    // API only keeps the stored database settings, whatever the hidden fields hold.
    taper("prefixeTable", "autre_");
    QTest::mouseClick(dialogue->findChild<QPushButton*>("mode_apiSeul"), Qt::LeftButton);
    EXPECT_FALSE(champ("hote")->isVisibleTo(dialogue));
    cliquer("boutonSauvegarder");
    ASSERT_EQ(remis.size(), 1);
    EXPECT_EQ(remis[0].identifiant, "s1");
    EXPECT_EQ(remis[0].prefixeTable, "bq_");
    EXPECT_EQ(remis[0].motDePasseMysql, source.motDePasseMysql);
    EXPECT_EQ(remis[0].dateCreation, source.dateCreation);

    // Database only keeps the stored key and client and saves the visible address.
    remis.clear();
    // source was passed by value the first time, so it is still whole here and can serve for the
    // comparisons below.
    ouvrir(source);
    QTest::mouseClick(dialogue->findChild<QPushButton*>("mode_bddSeul"), Qt::LeftButton);
    EXPECT_FALSE(champ("cleWebservice")->isVisibleTo(dialogue));
    EXPECT_TRUE(champ("urlWebservice")->isVisibleTo(dialogue));
    EXPECT_EQ(dialogue->findChild<QLabel*>("libelle_urlWebservice")->text(), traduire("commun.url"));
    // This address is already in its final form, so a single click saves it; one needing
    // correction would take two.
    taper("urlWebservice", "https://vitrine.test/api");
    cliquer("boutonSauvegarder");
    ASSERT_EQ(remis.size(), 1);
    EXPECT_EQ(remis[0].cleApi, source.cleApi);
    EXPECT_EQ(remis[0].clientSecret, std::optional<QString>("secret-conserve"));
    EXPECT_EQ(remis[0].urlApi, "https://vitrine.test/api");
    EXPECT_EQ(remis[0].modeConnexion, ModeConnexion::bddSeul);
}

TEST_F(DialogAjoutServeurTest, UnCloneSOuvreSousSonNomEtSeSauvegardeSousUnNouvelIdentifiant)
{
    const Serveur source = profil("source", "Atelier");
    ouvrir(std::nullopt, source);
    EXPECT_EQ(dialogue->windowTitle(), traduire("serveurs.cloner_serveur"));
    EXPECT_EQ(champ("nom")->text(), traduire("serveurs.copie_de", {{"nom", "Atelier"}}));
    // The prefilled copy, new name included, is the starting point for comparison, so an untouched
    // clone counts as unmodified and can still be saved.
    EXPECT_FALSE(dialogue->aDesModifications());
    cliquer("boutonSauvegarder");
    ASSERT_EQ(remis.size(), 1);
    EXPECT_NE(remis[0].identifiant, "source");
    EXPECT_EQ(remis[0].identifiant.size(), 36);
    // Index 14 opens the third group: eight digits, a dash, four digits and a dash come before it
    // (8 + 1 + 4 + 1 = 14).
    EXPECT_EQ(remis[0].identifiant.at(14), u'4');
    EXPECT_EQ(remis[0].nom, traduire("serveurs.copie_de", {{"nom", "Atelier"}}));
    EXPECT_EQ(remis[0].adresse, source.adresse);
    EXPECT_EQ(remis[0].cleApi, source.cleApi);
    // The copy has never connected itself, so the source's last connection date must not follow
    // it.
    EXPECT_EQ(remis[0].dateDerniereConnexion, std::nullopt);
}

TEST_F(DialogAjoutServeurTest, EchapFermeUnDialogueIntactMaisPasUnDialogueModifie)
{
    ouvrir(std::nullopt, profil("source", "Atelier"));
    QTest::keyClick(dialogue, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogue || !dialogue->isVisible(); }, 2000));

    ouvrir();
    taper("nom", "x");
    EXPECT_TRUE(dialogue->aDesModifications());
    QTest::keyClick(champ("nom"), Qt::Key_Escape);
    dialogue->close(); // the window's own close
    // Gives a close that was merely queued the time to take effect; checking at once could pass
    // too early. The pointer is then asserted before it is used.
    QTest::qWait(50);
    ASSERT_TRUE(dialogue);
    EXPECT_TRUE(dialogue->isVisible());
    // Typing the first text back is no change any more.
    taper("nom", "");
    EXPECT_FALSE(dialogue->aDesModifications());
    // A change of choice counts too; the close button always closes.
    QTest::mouseClick(dialogue->findChild<QPushButton*>("recuperation_full"), Qt::LeftButton);
    EXPECT_TRUE(dialogue->aDesModifications());
    cliquer("boutonFermer");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogue || !dialogue->isVisible(); }, 2000));
    EXPECT_TRUE(remis.isEmpty());
}

TEST_F(DialogAjoutServeurTest, LeClavierAtteintChaqueChampChoixEtBouton)
{
    ouvrir();
    const auto focusSur = [](const QString& nom) {
        // The focus is tested before each Tab, so a widget that already has it succeeds without a
        // key press. The limit of 60 ends the loop for a name that Tab never reaches. Since Tab
        // wraps around, success proves that a widget can be reached, not its exact place in the
        // order.
        for (int i = 0; i < 60; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->objectName() == nom)
                return true;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return false;
    };
    ASSERT_EQ(QApplication::focusWidget(), champ("nom"));
    QTest::keyClicks(champ("nom"), "Clavier");
    ASSERT_TRUE(focusSur("mode_apiEtBdd"));
    // The arrows move the choice along the control: API only hides the database fields.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(dialogue->findChild<QPushButton*>("mode_apiSeul")->isChecked());
    EXPECT_FALSE(champ("hote")->isVisibleTo(dialogue));
    ASSERT_TRUE(focusSur("typeApi_webservice"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(dialogue->findChild<QRadioButton*>("typeApi_adminApi")->isChecked());
    EXPECT_TRUE(champ("clientSecret")->isVisibleTo(dialogue));
    // Back to the web service, because the steps that follow fill in its key field rather than the
    // Admin API client.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_TRUE(dialogue->findChild<QRadioButton*>("typeApi_webservice")->isChecked());
    ASSERT_TRUE(focusSur("champ_urlWebservice"));
    QTest::keyClicks(QApplication::focusWidget(), "https://clavier.test/api");
    ASSERT_TRUE(focusSur("champ_cleWebservice"));
    QTest::keyClicks(QApplication::focusWidget(), "CLE");
    ASSERT_TRUE(focusSur("oeil_cleWebservice"));
    // Return on the eye must reveal the key without triggering a save; the single entry expected
    // in remis at the end confirms it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(champ("cleWebservice")->echoMode(), QLineEdit::Normal);
    ASSERT_TRUE(focusSur("boutonTesterApi"));
    ASSERT_TRUE(focusSur("boutonSauvegarder"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(remis.size(), 1);
    EXPECT_EQ(remis[0].nom, "Clavier");
    EXPECT_EQ(remis[0].modeConnexion, ModeConnexion::apiSeul);
    EXPECT_EQ(remis[0].cleApi, "CLE");
}

TEST_F(DialogAjoutServeurTest, TestSqlSurLaBaseDeLaSuite)
{
    // Five ids are given here, yet the label below must announce 3, so the expected count is not
    // simply the length of this list.
    categoriesEnBase({1, 2, 3, 4, 5});
    ouvrir();
    remplirProfilComplet();
    cliquer("boutonTesterSql");
    // One test at a time.
    EXPECT_FALSE(dialogue->findChild<QPushButton*>("boutonTesterApi")->isEnabled());
    QDialog* resultat = attendreSousDialogue("dialogResultatTest");
    ASSERT_NE(resultat, nullptr);
    EXPECT_EQ(resultat->windowTitle(), traduire("serveurs.test_connexion_sql"));
    EXPECT_TRUE(resultat->findChild<QLabel*>("iconeResultatTest")->property("succes").toBool());
    EXPECT_EQ(resultat->findChild<QLabel*>("categoriesResultatTest")->text(),
              traduire("erreurs.test_api_categories_trouvees", {{"count", 3}}));
    // The duration varies from run to run, so only the presence of a digit is checked.
    EXPECT_TRUE(resultat->findChild<QLabel*>("tempsReponseTest")->text().contains(QRegularExpression("\\d")));
    EXPECT_TRUE(dialogue->findChild<QPushButton*>("boutonTesterApi")->isEnabled());
    // The first result must be closed, otherwise the next wait would find it still visible and
    // take it for the second one.
    QTest::mouseClick(resultat->findChild<QPushButton*>("boutonFermerResultat"), Qt::LeftButton);

    // A wrong password: a failure naming host, database, user and prefix, never the password.
    const QString faux = QStringLiteral("MauvaisMotDePasse-42");
    taper("motDePasse", faux);
    taper("prefixeTable", "px_");
    cliquer("boutonTesterSql");
    tests::attendreAuPlus([this] { return sousDialogue("dialogResultatTest") != nullptr; }, 20000);
    resultat = sousDialogue("dialogResultatTest");
    ASSERT_NE(resultat, nullptr);
    EXPECT_FALSE(resultat->findChild<QLabel*>("iconeResultatTest")->property("succes").toBool());
    const QString details = resultat->findChild<QPlainTextEdit*>("detailsResultatTest")->toPlainText();
    // The prefix is wrapped in QString because the elements of the braced list must share one type
    // for the loop to deduce it.
    for (const QString& attendu : {serveur().adresse, serveur().nomBaseDonnees, serveur().utilisateurMysql, QString("px_")})
        EXPECT_TRUE(details.contains(attendu)) << attendu.toStdString();
    EXPECT_FALSE(textesAffiches().contains(faux));
    EXPECT_FALSE(env.journalComplet().contains(faux));
}

TEST_F(DialogAjoutServeurTest, TestSqlRefuseAvantDeSeConnecter)
{
    ouvrir();
    taper("hote", "");
    taper("prefixeTable", "ps_;x");
    cliquer("boutonTesterSql");
    // A short wait is enough, since the refusal comes from the field rules and no server has to
    // answer.
    QDialog* erreurs = attendreSousDialogue("dialogErreurTest", 2000);
    ASSERT_NE(erreurs, nullptr);
    // The messages come all at once, one per line, in this fixed order. The empty name is not
    // among them: a connection test does not need it, unlike a save.
    EXPECT_EQ(erreurs->findChild<QLabel*>("texteErreurTest")->text(),
              QStringList({traduire("serveurs.erreur_hote_requis"), traduire("serveurs.erreur_base_donnees_requis"),
                           traduire("serveurs.erreur_utilisateur_requis"), traduire("commun.mot_de_passe_requis"),
                           traduire("erreurs.prefixe_tables_invalide")})
                  .join('\n'));
    // A refused test must hand the button back, or the user could not try again after mending the
    // fields.
    EXPECT_TRUE(dialogue->findChild<QPushButton*>("boutonTesterSql")->isEnabled());
}

TEST_F(DialogAjoutServeurTest, TestApiSurLeDouble)
{
    ouvrir();
    remplirProfilComplet();
    cliquer("boutonTesterApi");
    QDialog* resultat = attendreSousDialogue("dialogResultatTest");
    ASSERT_NE(resultat, nullptr);
    EXPECT_TRUE(resultat->findChild<QLabel*>("iconeResultatTest")->property("succes").toBool());
    EXPECT_EQ(resultat->findChild<QLabel*>("categoriesResultatTest")->text(),
              traduire("erreurs.test_api_categories_trouvees", {{"count", 2}}));
    EXPECT_TRUE(resultat->findChild<QPlainTextEdit*>("detailsResultatTest")->toPlainText().contains("200"));
    QTest::mouseClick(resultat->findChild<QPushButton*>("boutonFermerResultat"), Qt::LeftButton);

    // Only the key changes, so the refusal that follows can be put down to it; the status 401 has
    // to reach the message itself.
    taper("cleWebservice", "MAUVAISECLE");
    cliquer("boutonTesterApi");
    tests::attendreAuPlus([this] { return sousDialogue("dialogResultatTest") != nullptr; }, 20000);
    resultat = sousDialogue("dialogResultatTest");
    ASSERT_NE(resultat, nullptr);
    EXPECT_FALSE(resultat->findChild<QLabel*>("iconeResultatTest")->property("succes").toBool());
    EXPECT_TRUE(resultat->findChild<QLabel*>("messageResultatTest")->text().contains("401"));
}

TEST_F(DialogAjoutServeurTest, LesDetailsMontresEtCopiesMasquentLaCle)
{
    // A shop whose error page repeats the request, key included.
    tests::ReponseProgrammee echo;
    echo.condition = [](const tests::RequeteRecue& r) { return r.chemin == QLatin1String("/api/categories"); };
    echo.statut = 500;
    echo.corps = "Fatal error while serving /api/categories?output_format=JSON&ws_key=CLESECRETEWEBSERVICE";
    // The answer has to be in place before the click, as the request leaves as soon as the test
    // starts.
    boutique.programmer(echo);
    ouvrir();
    remplirProfilComplet();
    // The same key as in the echoed body, since the masking is checked on the value the user
    // really typed.
    taper("cleWebservice", "CLESECRETEWEBSERVICE");
    cliquer("boutonTesterApi");
    QDialog* resultat = attendreSousDialogue("dialogResultatTest");
    ASSERT_NE(resultat, nullptr);
    const QString details = resultat->findChild<QPlainTextEdit*>("detailsResultatTest")->toPlainText();
    EXPECT_TRUE(details.contains("ws_key=***")) << details.toStdString();
    EXPECT_FALSE(textesAffiches().contains("CLESECRETEWEBSERVICE"));
    // Emptied first, so that the text read below can only come from the copy button.
    QApplication::clipboard()->clear();
    QTest::mouseClick(resultat->findChild<QPushButton*>("boutonCopierDetails"), Qt::LeftButton);
    const QString copie = QApplication::clipboard()->text();
    EXPECT_TRUE(copie.contains("ws_key=***"));
    EXPECT_FALSE(copie.contains("CLESECRETEWEBSERVICE"));
    // The confirmation is looked up from the result dialog, because that is the window in front
    // when the copy button is clicked.
    auto* hote = HoteSnackBars::pour(resultat);
    ASSERT_NE(hote->snackBarAffichee(), nullptr);
    EXPECT_EQ(hote->snackBarAffichee()->findChild<QLabel*>("texteSnackBar")->text(), traduire("serveurs.reponse_test_copiee"));
}

TEST_F(DialogAjoutServeurTest, TestAdminApiSansJetonNiSecretAffiches)
{
    boutique.ajouterCollectionAdmin("categories", {QVariant::fromValue(Ligne{{"categoryId", 3}})});
    ouvrir();
    taper("nom", "Admin");
    taper("hote", boutique.adresse());
    taper("urlWebservice", boutique.urlApi());
    QTest::mouseClick(dialogue->findChild<QRadioButton*>("typeApi_adminApi"), Qt::LeftButton);
    // The Admin API test asks for the client first.
    cliquer("boutonTesterApi");
    QDialog* erreurs = attendreSousDialogue("dialogErreurTest", 2000);
    ASSERT_NE(erreurs, nullptr);
    // The database name, user and password were never typed and yet are not reported: this test
    // checks the API fields alone.
    EXPECT_EQ(erreurs->findChild<QLabel*>("texteErreurTest")->text(),
              traduire("serveurs.erreur_client_id_requis") + '\n' + traduire("serveurs.erreur_client_secret_requis"));
    QTest::mouseClick(erreurs->findChild<QPushButton*>("boutonFermerErreur"), Qt::LeftButton);

    taper("clientId", tests::DoubleBoutique::clientIdParDefaut);
    taper("clientSecret", tests::DoubleBoutique::clientSecretParDefaut);
    cliquer("boutonTesterApi");
    QDialog* resultat = attendreSousDialogue("dialogResultatTest");
    ASSERT_NE(resultat, nullptr);
    EXPECT_TRUE(resultat->findChild<QLabel*>("iconeResultatTest")->property("succes").toBool());
    // Shows that the client was really exchanged for a token at the shop double, rather than the
    // success being shown without one.
    EXPECT_FALSE(boutique.requetes("/admin-api/access_token").isEmpty());
    EXPECT_FALSE(textesAffiches().contains(tests::DoubleBoutique::clientSecretParDefaut));
    QTest::mouseClick(resultat->findChild<QPushButton*>("boutonFermerResultat"), Qt::LeftButton);

    taper("clientSecret", "mauvais-secret");
    cliquer("boutonTesterApi");
    tests::attendreAuPlus([this] { return sousDialogue("dialogResultatTest") != nullptr; }, 20000);
    resultat = sousDialogue("dialogResultatTest");
    ASSERT_NE(resultat, nullptr);
    EXPECT_FALSE(resultat->findChild<QLabel*>("iconeResultatTest")->property("succes").toBool());
}

TEST_F(DialogAjoutServeurTest, UneReponseArriveeApresLaFermetureEstIgnoree)
{
    tests::ReponseProgrammee retenue;
    retenue.condition = [](const tests::RequeteRecue& r) { return r.chemin == QLatin1String("/api/categories"); };
    // Long enough for the editor to be closed while the answer is still on its way.
    retenue.delai = 1500ms;
    boutique.programmer(retenue);
    ouvrir();
    remplirProfilComplet();
    cliquer("boutonTesterApi");
    // Waits until the double has received the request. Cancelling earlier might stop the test
    // before anything was sent, and no late answer would then exist.
    ASSERT_TRUE(QTest::qWaitFor([this] { return boutique.requetes("/api/categories").size() == 1; }, 5000));
    EXPECT_FALSE(dialogue->findChild<QPushButton*>("boutonTesterSql")->isEnabled());
    // A running test blocks the other test but not the save.
    EXPECT_TRUE(dialogue->findChild<QPushButton*>("boutonSauvegarder")->isEnabled());
    cliquer("boutonAnnuler");
    // Longer than the 1500 ms delay, so the late answer has had time to arrive before the check.
    QTest::qWait(2000);
    // sousDialogue returns null once the editor is gone and would prove nothing here, so every
    // top-level window of the application is searched instead.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == "dialogResultatTest");
    EXPECT_TRUE(remis.isEmpty());
}

} // namespace
