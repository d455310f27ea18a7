// The journal of changes as a full page of the root view, on a real SQLite journal: opened
// from the waiting list's button and closed by Escape (twice quickly: once) or its back
// button, the focus given back; the kind and not-synchronised chips, their counts and their
// combination; what the cells and their tooltips show, also after a sort; the date sorted by
// when, not by its relative text, and values by amount when numbers; a failed read and its
// retry; clearing through the confirmation; keyboard reach of chips and rows; and a grid of
// 50,000 entries scrolled without holding the UI thread.
#include "services/core/environnement_serveurs.h"
#include "support/attente_condition.h"

#include "donnees/workers/sqlite/base_sqlite.h"
#include "plateforme/traductions.h"
#include "presentation/screens/application_quorbelin.h"
#include "presentation/screens/journal_modifications_screen.h"
#include "presentation/screens/liste_attente_screen.h"
#include "presentation/theme_application.h"
#include "presentation/widgets/data_display/widget_item_modification.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "support/ecart_defilement.h"
#include "support/facteur_instrumentation.h"
#include "support/impression_qt.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tests {
namespace {

class JournalModificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installer();
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        maintenant = DateHeure::maintenant();
    }
    void TearDown() override
    {
        racine.reset();
        QApplication::processEvents();
        env.retirer();
    }

    // One entry, `minutes` old: the larger, the further down the newest-first journal.
    void ajouter(TypeEntite type, qint64 id, const QString& nom, bool synchronise, int minutes,
                 std::optional<QString> ancienne = QStringLiteral("1"), std::optional<QString> nouvelle = QStringLiteral("2"),
                 std::optional<QString> serveur = QStringLiteral("Boutique A"),
                 std::optional<MethodeOperation> methode = MethodeOperation::api)
    {
        JournalModification e;
        e.typeEntite = type;
        e.idEntite = id;
        e.nomEntite = nom;
        e.champModifie = QStringLiteral("champ_%1").arg(id);
        e.ancienneValeur = std::move(ancienne);
        e.nouvelleValeur = std::move(nouvelle);
        e.dateModification = maintenant.ajouterSecondes(-60LL * minutes);
        e.serveur = std::move(serveur);
        e.methodeSynchronisation = methode;
        e.synchronise = synchronise;
        e.statut = synchronise ? StatutSynchronisation::synchronise : StatutSynchronisation::enAttente;
        attendre(obtenirInstance<WorkerJournalSqlite>()->sauvegarderModification(e));
    }

    // The root view with the waiting list as a page of the home screen.
    void ouvrirListeAttente()
    {
        racine = std::make_unique<ApplicationQuorbelin>();
        pile = qobject_cast<QStackedWidget*>(racine->centralWidget());
        QWidget* initialisation = pile->widget(0);
        pile->removeWidget(initialisation);
        delete initialisation;
        // Deep in the home screen: inside its own stack of section pages.
        accueil = new QStackedWidget;
        liste = new EcranListeAttente;
        accueil->addWidget(liste);
        pile->addWidget(accueil);
        racine->resize(1300, 750);
        racine->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(racine.get()));
        QApplication::setActiveWindow(racine.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(racine.get()));
    }
    // The journal, opened by the waiting list's button from the keyboard, loaded.
    void ouvrirJournal()
    {
        ouvrirListeAttente();
        auto* bouton = liste->findChild<QPushButton*>(QStringLiteral("boutonJournal"));
        ASSERT_TRUE(bouton);
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
        journal = qobject_cast<JournalModificationsScreen*>(pile->currentWidget());
        ASSERT_TRUE(journal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grilleOuVideAffiche(); }, 5000));
    }
    bool grilleOuVideAffiche() const
    {
        return journal && (grille()->isVisible() || panneau("journalVide") || panneau("journalAucunResultat"));
    }

    GrilleDonnees* grille() const { return journal->findChild<GrilleDonnees*>(); }
    QTableView* vue() const { return grille()->vuePrincipale(); }
    QWidget* panneau(const char* nom) const
    {
        auto* w = journal->findChild<QWidget*>(QLatin1String(nom));
        return w && w->isVisible() ? w : nullptr;
    }
    QPushButton* chip(const QString& nom) const { return journal->findChild<QPushButton*>(nom); }
    QPushButton* chipType(TypeEntite type) const { return chip(QStringLiteral("chipType_") + nomValeur(type)); }
    QString texteChipsTypes() const
    {
        QStringList textes;
        for (QPushButton* b : journal->findChildren<QPushButton*>()) {
            if (b->objectName().startsWith(QStringLiteral("chipT")) && b->isVisible())
                textes.append(b->text());
        }
        return textes.join(QStringLiteral(" | "));
    }
    // The shown rows' entity names, top to bottom.
    QStringList nomsAffiches() const
    {
        QStringList noms;
        const int colonne = grille()->modele()->indiceColonne(QStringLiteral("nom_entite"));
        for (int r = 0; r < vue()->model()->rowCount(); ++r)
            noms.append(vue()->model()->index(r, colonne).data().toString());
        return noms;
    }
    QVariant donnee(int ligne, const char* champ, int role) const
    {
        const int colonne = grille()->modele()->indiceColonne(QLatin1String(champ));
        return vue()->model()->index(ligne, colonne).data(role);
    }
    void cliquer(QAbstractButton* bouton) const
    {
        ASSERT_TRUE(bouton);
        QTest::mouseClick(bouton, Qt::LeftButton);
    }
    QDialog* dialogue() const
    {
        QDialog* trouve = nullptr;
        tests::attendreAuPlus([&] {
            for (QDialog* d : journal->findChildren<QDialog*>())
                if (d->isVisible())
                    trouve = d;
            return trouve != nullptr;
        });
        return trouve;
    }

    EnvironnementServeurs env;
    DateHeure maintenant;
    std::unique_ptr<ApplicationQuorbelin> racine;
    QStackedWidget* pile = nullptr;
    QStackedWidget* accueil = nullptr;
    EcranListeAttente* liste = nullptr;
    QPointer<JournalModificationsScreen> journal;
};

TEST_F(JournalModificationsTest, PagePleineFermeeUneFoisParDeuxEchapEtFocusRendu)
{
    ajouter(TypeEntite::produit, 1, QStringLiteral("Chaise"), true, 1);
    const int gestionnaires = GestionnaireTouchesApplication::nombre();
    ouvrirJournal();
    auto* navigateur = NavigateurPages::de(liste);
    ASSERT_TRUE(navigateur);
    EXPECT_EQ(navigateur->profondeur(), 1);
    EXPECT_TRUE(liste->findChild<QPushButton*>(QStringLiteral("boutonJournal"))->toolTip().contains(
        traduire(QStringLiteral("journal_modifications.tooltip_voir"))));

    // Escape from deep inside the page (a grid row), twice before anything else runs.
    vue()->setFocus();
    QSignalSpy fermetures(navigateur, &NavigateurPages::pageDepilee);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : racine.get(), Qt::Key_Escape);
    EXPECT_EQ(fermetures.count(), 1);
    EXPECT_EQ(pile->currentWidget(), accueil);
    EXPECT_EQ(navigateur->profondeur(), 0);
    EXPECT_EQ(QApplication::focusWidget(), liste->findChild<QPushButton*>(QStringLiteral("boutonJournal")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return journal.isNull(); }, 2000));
    EXPECT_EQ(GestionnaireTouchesApplication::nombre(), gestionnaires);

    // Again, left by its back button this time.
    auto* bouton = liste->findChild<QPushButton*>(QStringLiteral("boutonJournal"));
    QTest::keyClick(bouton, Qt::Key_Space);
    journal = qobject_cast<JournalModificationsScreen*>(pile->currentWidget());
    ASSERT_TRUE(journal);
    cliquer(journal->findChild<QToolButton*>(QStringLiteral("boutonRetour")));
    EXPECT_EQ(pile->currentWidget(), accueil);
    EXPECT_EQ(fermetures.count(), 2);
}

TEST_F(JournalModificationsTest, ChipsCompteLeJournalEntierEtFiltresSeCombinent)
{
    // Newest first: a product, then brands and a category.
    ajouter(TypeEntite::produit, 1, QStringLiteral("Chaise"), false, 1);
    ajouter(TypeEntite::marque, 2, QStringLiteral("Acme"), true, 2);
    ajouter(TypeEntite::marque, 3, QStringLiteral("Bolt"), false, 3);
    ajouter(TypeEntite::produit, 4, QStringLiteral("Table"), true, 4);
    ajouter(TypeEntite::categorie, 5, QStringLiteral("Salon"), true, 5);
    ajouter(TypeEntite::marque, 6, QStringLiteral("Cobalt"), true, 6);
    ajouter(TypeEntite::fournisseur, 7, QStringLiteral("Fourni"), true, 7);
    ouvrirJournal();
    const QString tousLesTypes =
        QStringLiteral("Tous (7) | %1 (2) | %2 (3) | %3 (1) | %4 (1)")
            .arg(libelle(TypeEntite::produit), libelle(TypeEntite::marque), libelle(TypeEntite::categorie),
                 libelle(TypeEntite::fournisseur));
    EXPECT_EQ(texteChipsTypes(), tousLesTypes);
    EXPECT_EQ(chip(QStringLiteral("chipNonSynchronise"))->text(), QStringLiteral("Non synchronisé (2)"));
    EXPECT_EQ(nomsAffiches(), (QStringList{"Chaise", "Acme", "Bolt", "Table", "Salon", "Cobalt", "Fourni"}));

    cliquer(chipType(TypeEntite::marque));
    EXPECT_EQ(nomsAffiches(), (QStringList{"Acme", "Bolt", "Cobalt"}));
    cliquer(chip(QStringLiteral("chipNonSynchronise")));
    EXPECT_EQ(nomsAffiches(), QStringList{"Bolt"});
    // The counts stay those of the whole journal.
    EXPECT_EQ(texteChipsTypes(), tousLesTypes);
    EXPECT_EQ(chip(QStringLiteral("chipNonSynchronise"))->text(), QStringLiteral("Non synchronisé (2)"));

    // Nothing left: the no-result panel, whose button brings the whole list back.
    cliquer(chipType(TypeEntite::categorie));
    ASSERT_TRUE(panneau("journalAucunResultat"));
    cliquer(qobject_cast<WidgetEtatVide*>(panneau("journalAucunResultat"))->boutonAction());
    EXPECT_TRUE(grille()->isVisible());
    EXPECT_EQ(nomsAffiches().size(), 7);
    EXPECT_FALSE(chip(QStringLiteral("chipNonSynchronise"))->styleSheet().contains(QStringLiteral("color: white")));

    // One kind's chip, then another kind's with as many entries; its own chip again: all.
    cliquer(chipType(TypeEntite::categorie));
    EXPECT_EQ(nomsAffiches(), QStringList{"Salon"});
    cliquer(chipType(TypeEntite::fournisseur));
    EXPECT_EQ(nomsAffiches(), QStringList{"Fourni"});
    cliquer(chipType(TypeEntite::fournisseur));
    EXPECT_EQ(nomsAffiches().size(), 7);
}

TEST_F(JournalModificationsTest, CellulesEtInfobullesSuiventLeurLigneApresUnTri)
{
    const QString longue81 = QString(60, QLatin1Char('a')) + QLatin1Char(' ') + QString(20, QLatin1Char('b'));
    const QString blancTot = QString(50, QLatin1Char('c')) + QLatin1Char(' ') + QString(30, QLatin1Char('d'));
    ajouter(TypeEntite::produit, 1, QStringLiteral("Alpha"), false, 1, QStringLiteral("<p>mot</p>"), longue81,
            std::nullopt, std::nullopt);
    ajouter(TypeEntite::produit, 2, QStringLiteral("Beta"), true, 2, QString(), blancTot, QStringLiteral("Boutique B"),
            MethodeOperation::bddSeul);
    ajouter(TypeEntite::produit, 3, QStringLiteral("Gamma"), true, 3, std::nullopt, QStringLiteral("x"),
            QStringLiteral("Boutique C"), MethodeOperation::apiSeul);
    ouvrirJournal();

    struct Attendu {
        QString nom;
        QString ancienne;
        QString infobulleAncienne;
        QString nouvelle;
        QString methode;
        QString serveur;
        bool synchronise;
    };
    const QList<Attendu> attendus{
        {"Alpha", "mot", "<p>&lt;p&gt;mot&lt;/p&gt;</p>", QString(60, QLatin1Char('a')), "-", "Local", false},
        {"Beta", "-", "<p>-</p>", blancTot.left(80), "BDD", "Boutique B", true},
        {"Gamma", "-", "<p>-</p>", "x", "API", "Boutique C", true},
    };
    const auto verifier = [&](const QStringList& ordre) {
        ASSERT_EQ(nomsAffiches(), ordre);
        for (int r = 0; r < ordre.size(); ++r) {
            const Attendu& a = *std::find_if(attendus.cbegin(), attendus.cend(),
                                             [&](const Attendu& x) { return x.nom == ordre.at(r); });
            SCOPED_TRACE(a.nom.toStdString());
            EXPECT_EQ(donnee(r, "ancienne_valeur", Qt::DisplayRole).toString(), a.ancienne);
            EXPECT_EQ(donnee(r, "ancienne_valeur", Qt::ToolTipRole).toString(), a.infobulleAncienne);
            EXPECT_EQ(donnee(r, "nouvelle_valeur", Qt::DisplayRole).toString(), a.nouvelle);
            EXPECT_TRUE(donnee(r, "nouvelle_valeur", Qt::ToolTipRole).toString().contains(
                a.nom == QLatin1String("Alpha") ? longue81 : a.nom == QLatin1String("Beta") ? blancTot : "x"));
            EXPECT_EQ(donnee(r, "methode", Qt::DisplayRole).toString(), a.methode);
            EXPECT_EQ(donnee(r, "serveur", Qt::DisplayRole).toString(), a.serveur);
            EXPECT_EQ(donnee(r, "synchronise", Qt::DisplayRole).toBool(), a.synchronise);
            // Not synchronised: the row is light orange.
            EXPECT_EQ(donnee(r, "nom_entite", Qt::BackgroundRole).isValid(), !a.synchronise);
        }
    };
    verifier({"Alpha", "Beta", "Gamma"});
    EXPECT_EQ(donnee(0, "date", Qt::ToolTipRole).toString(),
              maintenant.ajouterSecondes(-60).versLocale().versQDateTime().toString("dd/MM/yyyy HH:mm:ss"));

    // Sorted by the server's name, descending: each row keeps its own tooltips and colour.
    const int colonneServeur = grille()->modele()->indiceColonne(QStringLiteral("serveur"));
    QHeaderView* entete = vue()->horizontalHeader();
    const QPoint titre(entete->sectionViewportPosition(colonneServeur) + 10, entete->height() / 2);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, titre);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, titre);
    ASSERT_EQ(grille()->ordreTri(), Qt::DescendingOrder);
    verifier({"Alpha", "Gamma", "Beta"});
}

// The date cells read "il y a 2 h", "il y a 10 h", "il y a 3 j": as texts "10 h" comes before
// "2 h" and "12 h" before "3 j". A click on the date title sorts by when the change was made.
TEST_F(JournalModificationsTest, TriParLaDateSuitLInstantEtNonLeTexteAffiche)
{
    ajouter(TypeEntite::produit, 1, QStringLiteral("DeuxHeures"), true, 2 * 60);
    ajouter(TypeEntite::produit, 2, QStringLiteral("DixHeures"), true, 10 * 60);
    ajouter(TypeEntite::produit, 3, QStringLiteral("TroisJours"), true, 3 * 24 * 60);
    ajouter(TypeEntite::produit, 4, QStringLiteral("DouzeHeures"), true, 12 * 60);
    ajouter(TypeEntite::produit, 5, QStringLiteral("QuaranteCinqMinutes"), true, 45);
    ajouter(TypeEntite::produit, 6, QStringLiteral("TrenteJours"), true, 30 * 24 * 60);
    ouvrirJournal();
    const QStringList plusAncienDAbord{"TrenteJours", "TroisJours", "DouzeHeures", "DixHeures", "DeuxHeures",
                                       "QuaranteCinqMinutes"};
    QStringList plusRecentDAbord = plusAncienDAbord;
    std::reverse(plusRecentDAbord.begin(), plusRecentDAbord.end());
    ASSERT_EQ(nomsAffiches(), plusRecentDAbord);
    // The cells do show relative texts that would sort otherwise.
    QStringList textes;
    for (int r = 0; r < plusRecentDAbord.size(); ++r)
        textes.append(donnee(r, "date", Qt::DisplayRole).toString());
    ASSERT_EQ(textes.mid(0, 5), (QStringList{"il y a 45 min", "il y a 2 h", "il y a 10 h", "il y a 12 h", "il y a 3 j"}));

    const int colonneDate = grille()->modele()->indiceColonne(QStringLiteral("date"));
    QHeaderView* entete = vue()->horizontalHeader();
    const QPoint titre(entete->sectionViewportPosition(colonneDate) + 10, entete->height() / 2);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, titre);
    ASSERT_EQ(grille()->champTrie(), QStringLiteral("date"));
    ASSERT_EQ(grille()->ordreTri(), Qt::AscendingOrder);
    EXPECT_EQ(nomsAffiches(), plusAncienDAbord);
    // Each row keeps its own date text.
    EXPECT_EQ(donnee(5, "date", Qt::DisplayRole).toString(), QStringLiteral("il y a 45 min"));
    EXPECT_EQ(donnee(1, "date", Qt::DisplayRole).toString(), QStringLiteral("il y a 3 j"));

    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, titre);
    ASSERT_EQ(grille()->ordreTri(), Qt::DescendingOrder);
    EXPECT_EQ(nomsAffiches(), plusRecentDAbord);
}

// Values that are numbers sort by amount ("9.5" before "10" and "100"), ahead of the texts.
TEST_F(JournalModificationsTest, TriDesValeursParMontantPuisTexte)
{
    ajouter(TypeEntite::produit, 1, QStringLiteral("Dix"), true, 1, QStringLiteral("10"));
    ajouter(TypeEntite::produit, 2, QStringLiteral("Texte"), true, 2, QStringLiteral("abc"));
    ajouter(TypeEntite::produit, 3, QStringLiteral("NeufEtDemi"), true, 3, QStringLiteral("9.5"));
    ajouter(TypeEntite::produit, 4, QStringLiteral("Cent"), true, 4, QStringLiteral("100"));
    ajouter(TypeEntite::produit, 5, QStringLiteral("Aucune"), true, 5, std::nullopt);
    ajouter(TypeEntite::produit, 6, QStringLiteral("MoinsDeux"), true, 6, QStringLiteral("-2"));
    ouvrirJournal();

    const int colonne = grille()->modele()->indiceColonne(QStringLiteral("ancienne_valeur"));
    QHeaderView* entete = vue()->horizontalHeader();
    const QPoint titre(entete->sectionViewportPosition(colonne) + 10, entete->height() / 2);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, titre);
    ASSERT_EQ(grille()->ordreTri(), Qt::AscendingOrder);
    const QStringList croissant{"MoinsDeux", "NeufEtDemi", "Dix", "Cent", "Aucune", "Texte"};
    EXPECT_EQ(nomsAffiches(), croissant);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, titre);
    ASSERT_EQ(grille()->ordreTri(), Qt::DescendingOrder);
    QStringList decroissant = croissant;
    std::reverse(decroissant.begin(), decroissant.end());
    EXPECT_EQ(nomsAffiches(), decroissant);
}

// In each interface language: the field by its label (never its column name), a decimal value
// with the language's separator (its tooltip as stored), the database method by its short name.
TEST_F(JournalModificationsTest, ChampsValeursEtMethodesDansLaLangueDeLInterface)
{
    JournalModification e;
    e.typeEntite = TypeEntite::produit;
    e.idEntite = 1;
    e.nomEntite = QStringLiteral("Chaise");
    e.champModifie = QStringLiteral("wholesale_price");
    e.ancienneValeur = QStringLiteral("9.5");
    e.nouvelleValeur = QStringLiteral("12.25");
    e.dateModification = maintenant;
    e.methodeSynchronisation = MethodeOperation::bddSeul;
    e.statut = StatutSynchronisation::enAttente;
    attendre(obtenirInstance<WorkerJournalSqlite>()->sauvegarderModification(e));
    struct Cas {
        const char* langue;
        const char* champ;
        const char* ancienne;
        const char* methode;
    };
    const Cas cas[] = {{"fr", "Prix d'achat", "9,5", "BDD"}, {"en", "Wholesale price", "9.5", "DB"},
                       {"es", "Precio de compra", "9,5", "BD"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.langue);
        Traductions::instance().changerLangue(QString::fromLatin1(c.langue));
        ouvrirJournal();
        EXPECT_EQ(donnee(0, "champ_modifie", Qt::DisplayRole).toString(), QString::fromUtf8(c.champ));
        EXPECT_EQ(donnee(0, "ancienne_valeur", Qt::DisplayRole).toString(), QString::fromUtf8(c.ancienne));
        EXPECT_EQ(donnee(0, "ancienne_valeur", Qt::ToolTipRole).toString(), QStringLiteral("<p>9.5</p>"));
        EXPECT_EQ(donnee(0, "methode", Qt::DisplayRole).toString(), QString::fromUtf8(c.methode));
        racine.reset();
        QApplication::processEvents();
    }
}

TEST_F(JournalModificationsTest, LectureEchoueePanneauErreurPuisRetry)
{
    ajouter(TypeEntite::marque, 1, QStringLiteral("Acme"), true, 1);
    const auto base = obtenirInstance<WorkerSqlite>()->database();
    attendre(base->executer(QStringLiteral("ALTER TABLE journal_modifications RENAME TO journal_ecarte")));
    ouvrirListeAttente();
    QTest::keyClick(liste->findChild<QPushButton*>(QStringLiteral("boutonJournal")), Qt::Key_Space);
    journal = qobject_cast<JournalModificationsScreen*>(pile->currentWidget());
    ASSERT_TRUE(journal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panneau("journalErreur") != nullptr; }, 5000));
    const QStringList textes = [&] {
        QStringList t;
        for (QLabel* l : panneau("journalErreur")->findChildren<QLabel*>())
            t.append(l->text());
        return t;
    }();
    EXPECT_TRUE(textes.join('\n').contains(QStringLiteral("Erreur de chargement")));
    EXPECT_TRUE(textes.join('\n').contains(QStringLiteral("journal_modifications")));
    EXPECT_TRUE(env.journal(NiveauDebug::erreur).contains(traduire(QStringLiteral("erreurs.erreur_chargement_journal"))))
        << env.journal().join('\n').toStdString();

    attendre(base->executer(QStringLiteral("ALTER TABLE journal_ecarte RENAME TO journal_modifications")));
    cliquer(qobject_cast<WidgetEtatVide*>(panneau("journalErreur"))->boutonAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille()->isVisible(); }, 5000));
    EXPECT_EQ(nomsAffiches(), QStringList{"Acme"});
}

TEST_F(JournalModificationsTest, ViderConfirmeVideLeJournalEtEchapFermeLeDialogueSeul)
{
    ajouter(TypeEntite::marque, 1, QStringLiteral("Acme"), false, 1);
    ajouter(TypeEntite::produit, 2, QStringLiteral("Chaise"), true, 2);
    ouvrirJournal();
    auto* vider = journal->findChild<QPushButton*>(QStringLiteral("boutonViderJournal"));

    // Escape answers the dialog, not the page under it.
    cliquer(vider);
    QDialog* question = dialogue();
    ASSERT_TRUE(question);
    QTest::keyClick(question, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !question->isVisible(); }, 2000));
    EXPECT_EQ(pile->currentWidget(), journal.data());
    EXPECT_EQ(attendre(obtenirInstance<WorkerJournalSqlite>()->lireModifications()).size(), 2);

    cliquer(vider);
    question = dialogue();
    ASSERT_TRUE(question);
    cliquer(question->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panneau("journalVide") != nullptr; }, 5000));
    EXPECT_TRUE(attendre(obtenirInstance<WorkerJournalSqlite>()->lireModifications()).isEmpty());
    EXPECT_EQ(texteChipsTypes(), QStringLiteral("Tous (0)"));
    EXPECT_EQ(chip(QStringLiteral("chipNonSynchronise"))->text(), QStringLiteral("Non synchronisé (0)"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QWidget* snack = HoteSnackBars::pour(journal)->snackBarAffichee();
            return snack && snack->findChild<QLabel*>(QStringLiteral("texteSnackBar"))->text() ==
                                traduire(QStringLiteral("journal_modifications.journal_vide_succes"));
        },
        3000));
}

// The waiting list under the journal follows the queue's stream: clearing the journal empties
// it at once (the queue's own passes are a day apart here). An action with nothing to act on
// is disabled: clearing the journal it has just emptied, and deleting or retrying all on the
// empty waiting list.
TEST_F(JournalModificationsTest, ViderLeJournalVideAussitotLaListeDAttente)
{
    ajouter(TypeEntite::marque, 1, QStringLiteral("Acme"), false, 1);
    ajouter(TypeEntite::produit, 2, QStringLiteral("Chaise"), false, 2);
    ouvrirListeAttente();
    ASSERT_TRUE(QTest::qWaitFor([&] { return liste->findChildren<WidgetItemModification*>().size() == 2; }, 5000));
    auto* supprimerTout = liste->findChild<QPushButton*>(QStringLiteral("boutonSupprimerTout"));
    auto* relancerTout = liste->findChild<QPushButton*>(QStringLiteral("boutonRelancerTout"));
    EXPECT_TRUE(supprimerTout->isEnabled());
    EXPECT_TRUE(relancerTout->isEnabled());

    auto* bouton = liste->findChild<QPushButton*>(QStringLiteral("boutonJournal"));
    bouton->setFocus();
    QTest::keyClick(bouton, Qt::Key_Space);
    journal = qobject_cast<JournalModificationsScreen*>(pile->currentWidget());
    ASSERT_TRUE(journal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grille()->isVisible(); }, 5000));
    auto* vider = journal->findChild<QPushButton*>(QStringLiteral("boutonViderJournal"));
    EXPECT_TRUE(vider->isEnabled());
    cliquer(vider);
    QDialog* question = dialogue();
    ASSERT_TRUE(question);
    cliquer(question->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panneau("journalVide") != nullptr; }, 5000));
    EXPECT_FALSE(vider->isEnabled());

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : racine.get(), Qt::Key_Escape);
    ASSERT_EQ(pile->currentWidget(), accueil);
    EXPECT_TRUE(QTest::qWaitFor([&] { return liste->findChild<QWidget*>(QStringLiteral("listeAttenteVide"))->isVisible(); },
                                2000));
    EXPECT_FALSE(supprimerTout->isEnabled());
    EXPECT_FALSE(relancerTout->isEnabled());
}

TEST_F(JournalModificationsTest, ChipsEtLignesAtteintsAuClavier)
{
    ajouter(TypeEntite::produit, 1, QStringLiteral("Chaise"), false, 1);
    ajouter(TypeEntite::marque, 2, QStringLiteral("Acme"), true, 2);
    ajouter(TypeEntite::marque, 3, QStringLiteral("Bolt"), true, 3);
    ouvrirJournal();

    // From the back button, Tab reaches every chip in reading order, then the grid.
    journal->findChild<QToolButton*>(QStringLiteral("boutonRetour"))->setFocus();
    QStringList atteints;
    for (int i = 0; i < 12 && !vue()->hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        atteints.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(atteints.mid(0, 5), (QStringList{"boutonViderJournal", "chipTousTypes", "chipType_produit",
                                               "chipType_marque", "chipNonSynchronise"}));
    ASSERT_TRUE(vue()->hasFocus());

    // Space on a chip chooses it.
    chipType(TypeEntite::marque)->setFocus();
    QTest::keyClick(chipType(TypeEntite::marque), Qt::Key_Space);
    EXPECT_EQ(nomsAffiches(), (QStringList{"Acme", "Bolt"}));
    EXPECT_TRUE(QApplication::focusWidget() == chipType(TypeEntite::marque));

    // Rows one after the other with the arrows, the whole row selected.
    vue()->setFocus();
    QTest::keyClick(vue(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(vue()->currentIndex().row(), 0);
    QTest::keyClick(vue(), Qt::Key_Down);
    EXPECT_EQ(vue()->currentIndex().row(), 1);
    EXPECT_EQ(grille()->lignesSelectionnees(), QList<int>{grille()->ligneModele(1)});
    QTest::keyClick(vue(), Qt::Key_Up);
    EXPECT_EQ(vue()->currentIndex().row(), 0);

    // Out of the grid and back out of the page by keys alone: Ctrl+Shift+Tab leaves the grid
    // for the chips, Shift+Tab reaches the back button, Space closes the journal.
    QTest::keyClick(vue(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), chip(QStringLiteral("chipNonSynchronise")));
    auto* retour = journal->findChild<QToolButton*>(QStringLiteral("boutonRetour"));
    for (int i = 0; i < 8 && QApplication::focusWidget() != retour; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), retour);
    QTest::keyClick(retour, Qt::Key_Space);
    EXPECT_EQ(pile->currentWidget(), accueil);
    // And the last cell's Tab leaves the grid as well, rather than holding the keyboard.
    QTest::keyClick(liste->findChild<QPushButton*>(QStringLiteral("boutonJournal")), Qt::Key_Space);
    journal = qobject_cast<JournalModificationsScreen*>(pile->currentWidget());
    ASSERT_TRUE(journal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grilleOuVideAffiche() && grille()->nombreLignes() == 3; }, 5000));
    vue()->setFocus();
    grille()->definirCelluleCourante(grille()->nombreLignes() - 1, grille()->colonnesVisiblesOrdonnees().last());
    QTest::keyClick(vue(), Qt::Key_Tab);
    EXPECT_FALSE(grille()->isAncestorOf(QApplication::focusWidget()));
}

TEST(JournalModificationsDefilement, CinquanteMilleEntreesSansBloquerLeFilDInterface)
{
    // Drawn as the program draws it. Qt's own scroll bar (which the program's style sheet
    // replaces) spreads each of its translucent lines over Qt's drawing threads at every step,
    // and waking them held this thread up to 175 ms on a loaded machine.
    appliquerThemeApplication(*qApp);
    Traductions::instance().changerLangue(QStringLiteral("fr"));
    const DateHeure maintenant = DateHeure::maintenant();
    QList<JournalModification> entrees;
    entrees.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        JournalModification e;
        e.typeEntite = i % 3 ? TypeEntite::produit : TypeEntite::marque;
        e.idEntite = i;
        e.nomEntite = QStringLiteral("Produit %1").arg(i);
        e.champModifie = QStringLiteral("prix");
        e.ancienneValeur = QStringLiteral("<p>Ancienne description du produit %1, assez longue pour passer sur deux "
                                          "lignes de la cellule</p>").arg(i);
        e.nouvelleValeur = QString::number(i * 1.5);
        e.dateModification = maintenant.ajouterSecondes(-i * 37);
        e.synchronise = i % 4 != 0;
        entrees.append(e);
    }
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
        false, JournalModificationsScreen::construireColonnes(), 1,
        JournalModificationsScreen::_convertirModificationsEnRows(entrees),
        {.allowFiltering = false, .evenements = {.rowColorCallback = &JournalModificationsScreen::couleurLigne}});
    grille->resize(1400, 900);
    grille->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grille));
    const EcartsDefilement ecarts = ecartsDefilement(*grille->vuePrincipale(), std::chrono::milliseconds(5));
    EXPECT_EQ(grille->vuePrincipale()->rowAt(grille->vuePrincipale()->viewport()->height() - 1), 49999);
    delete grille;
    // The thread's own time, the costliest step taken at its best of three draws: a shared
    // machine that leaves the thread waiting for a core, or takes the core away, is no hold.
    EXPECT_LE(ecarts.fil, 50 * facteurInstrumentation) << "the UI thread was held " << ecarts.fil << " ms (" << ecarts.murale
                              << " ms on the wall clock)";
}

} // namespace
} // namespace tests
