// The rollback dialog driven by mouse and keyboard over the real change queue, journal and
// product service on SQLite, with the shop double's web service or the suite's MariaDB behind
// them: what it lists, which rows a pick blocks, select-all, the order of the write-backs and
// what the user is told afterwards.
#include "services/data_management/fixture_queue_produits.h"

#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_attribut_sqlite.h"
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_marque_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "plateforme/taches.h"
#include "presentation/widgets/affichage_journal.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_images_marques.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_journal.h"
#include "support/double_boutique_produits.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tests {
namespace {

QCoro::Task<> suivreDialogRollback(QWidget* page, std::shared_ptr<std::optional<bool>> issue)
{
    QCoro::Task<bool> tache = DialogRollback::afficher(page);
    *issue = co_await std::move(tache);
}

// What one entry of the list shows.
struct LigneVue {
    QFrame* ligne;
    QCheckBox* caseACocher() const { return ligne->findChild<QCheckBox*>(QStringLiteral("caseRollback")); }
    QString restauree() const { return ligne->findChild<QWidget*>(QStringLiteral("valeurRestauree"))->accessibleName(); }
    QString annulee() const { return ligne->findChild<QWidget*>(QStringLiteral("valeurAnnulee"))->accessibleName(); }
    QString champ() const { return ligne->findChild<QLabel*>(QStringLiteral("champRollback"))->text(); }
    QString date() const { return ligne->findChild<QLabel*>(QStringLiteral("dateRollback"))->text(); }
    // Greyed out: drawn faded and its box cannot be used.
    bool grisee() const
    {
        const auto* effet = qobject_cast<QGraphicsOpacityEffect*>(ligne->graphicsEffect());
        return effet && effet->opacity() < 0.5 && !caseACocher()->isEnabled();
    }
};

class DialogRollbackTest : public QueueProduitsTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        installerQueueProduits(std::chrono::milliseconds(100));
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(5));
        fenetre.resize(1000, 700);
        fenetre.show();
    }

    void TearDown() override
    {
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(1));
        if (auto* dialogue = fenetre.findChild<DialogRollback*>())
            delete dialogue;
        queue->dispose();
        patienter(std::chrono::milliseconds(50));
        queue.reset();
        service.reset();
        ServicesTest::TearDown();
    }

    // A change of a product field that already reached the shop, stored in the journal; its id.
    qint64 changementSynchronise(JournalModification m)
    {
        m.typeEntite = TypeEntite::produit;
        m.nomEntite = QStringLiteral("Tasse");
        m.serveur = QStringLiteral("Boutique A");
        m.statut = StatutSynchronisation::synchronise;
        m.synchronise = true;
        attendre(workerJournal->sauvegarderModification(m));
        qint64 id = 0;
        for (const JournalModification& e : journal())
            id = std::max(id, e.id.value_or(0));
        return id;
    }
    static DateHeure aLaMinute(int minute) { return DateHeure::local(2025, 3, 4, 5, minute, 7); }

    QList<JournalModification> journal() { return attendre(workerJournal->lireModifications()); }
    StatutSynchronisation statut(qint64 id) { return attendre(workerJournal->lireModificationParId(id))->statut; }

    // Opens the dialog over the window, as a page does, and waits until its list is read.
    DialogRollback* ouvrir()
    {
        issue = std::make_shared<std::optional<bool>>();
        demarrerDetache(suivreDialogRollback(&fenetre, issue));
        DialogRollback* dialogue = nullptr;
        const bool pret = QTest::qWaitFor(
            [&] {
                dialogue = fenetre.findChild<DialogRollback*>();
                return dialogue && dialogue->isVisible()
                       && (!lignes(dialogue).isEmpty()
                           || dialogue->findChild<QWidget*>(DialogRollback::nomEtatVide)->isVisible());
            },
            5000);
        EXPECT_TRUE(pret);
        return dialogue;
    }
    static QList<LigneVue> lignes(DialogRollback* dialogue)
    {
        QList<LigneVue> vues;
        for (QFrame* f : dialogue->findChildren<QFrame*>(QStringLiteral("ligneRollback")))
            vues.append(LigneVue{f});
        return vues;
    }
    static QPushButton* confirmer(DialogRollback* d) { return d->findChild<QPushButton*>(DialogRollback::nomBoutonConfirmer); }
    static QString compteur(DialogRollback* d) { return d->findChild<QLabel*>(DialogRollback::nomCompteur)->text(); }
    static QCheckBox* caseTout(DialogRollback* d) { return d->findChild<QCheckBox*>(DialogRollback::nomCaseTout); }
    // Clicks the row itself, beside its box.
    static void cliquerLigne(const LigneVue& l) { QTest::mouseClick(l.ligne, Qt::LeftButton, {}, QPoint(l.ligne->width() - 40, 10)); }
    bool attendreResultat() { return QTest::qWaitFor([&] { return issue->has_value(); }, 8000); }
    QString snackBar()
    {
        QWidget* snack = HoteSnackBars::pour(&fenetre)->snackBarAffichee();
        return snack ? snack->findChild<QLabel*>(QStringLiteral("texteSnackBar"))->text() : QString();
    }

    QWidget fenetre;
    std::shared_ptr<std::optional<bool>> issue;
};

class DialogRollbackPrixTest : public DialogRollbackTest {
protected:
    void ancienPrixRetourneChezLaBoutique(MethodeOperation methode);

    // The product's price as the shop holds it.
    double prixChezLaBoutique(MethodeOperation methode)
    {
        if (methode == MethodeOperation::api)
            return boutique.element(QStringLiteral("products"), 7)->champs.valeur("price").toDouble();
        return base().lire(QStringLiteral("SELECT price FROM ps_product WHERE id_product = 7")).first().valeur("price").toDouble();
    }
    // Waits until the newest entry of the journal leaves the pending states.
    JournalModification attendreEnvoi()
    {
        JournalModification derniere;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                derniere = journal().value(0);
                return derniere.statut != StatutSynchronisation::enAttente && derniere.statut != StatutSynchronisation::enCours;
            },
            8000));
        return derniere;
    }
};

// A price change that reached the shop, undone from the dialog: the old price goes back to the
// shop once the queue sends it, the undone entry is cancelled, and the page learns that
// something was written back.
void DialogRollbackPrixTest::ancienPrixRetourneChezLaBoutique(MethodeOperation methode)
{
    connecter(methode);
    produitPartout();
    ASSERT_TRUE(attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("19.9"), QStringLiteral("10"))));
    const JournalModification envoyee = attendreEnvoi();
    ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
    ASSERT_DOUBLE_EQ(prixChezLaBoutique(methode), 19.9);

    DialogRollback* dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    const QList<LigneVue> vues = lignes(dialogue);
    ASSERT_EQ(vues.size(), 1);
    EXPECT_EQ(vues[0].restauree(), QStringLiteral("10"));
    EXPECT_EQ(vues[0].annulee(), QStringLiteral("19.9"));
    EXPECT_EQ(vues[0].champ(), QStringLiteral("Prix"));
    EXPECT_FALSE(confirmer(dialogue)->isEnabled());

    cliquerLigne(vues[0]);
    EXPECT_TRUE(vues[0].caseACocher()->isChecked());
    EXPECT_EQ(compteur(dialogue), QStringLiteral("1 sélectionnée"));
    QTest::mouseClick(confirmer(dialogue), Qt::LeftButton);
    // Once confirmed, nothing closes the dialog another way: Escape neither stops the rollback
    // nor turns its answer into a refusal.
    EXPECT_FALSE(dialogue->findChild<QPushButton*>(DialogRollback::nomBoutonAnnuler)->isEnabled());
    EXPECT_FALSE(dialogue->findChild<QToolButton*>(DialogRollback::nomBoutonFermer)->isEnabled());
    EXPECT_FALSE(confirmer(dialogue)->isEnabled());
    QTest::keyClick(dialogue, Qt::Key_Escape);

    ASSERT_TRUE(attendreResultat());
    EXPECT_TRUE(issue->value());
    EXPECT_EQ(statut(*envoyee.id), StatutSynchronisation::annule);
    EXPECT_EQ(snackBar(), QStringLiteral("1 modification annulée"));
    const JournalModification restauree = attendreEnvoi();
    EXPECT_EQ(restauree.nouvelleValeur, QStringLiteral("10"));
    EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise) << restauree.messageErreur.value_or(QString()).toStdString();
    EXPECT_DOUBLE_EQ(prixChezLaBoutique(methode), 10.0);
}

TEST_F(DialogRollbackPrixTest, ParLeServiceWeb)
{
    ancienPrixRetourneChezLaBoutique(MethodeOperation::api);
}

TEST_F(DialogRollbackPrixTest, ParLaBaseDeDonnees)
{
    ancienPrixRetourneChezLaBoutique(MethodeOperation::baseDonnees);
}

// A change undone from the dialog goes back to the shop it was made in, whichever shop is
// selected when the dialog is used: for a product, a brand and an attribute group, a change made
// in shop 2, in shop 1, or for every shop (0), undone with another shop selected. The
// write-back is journalled for the shop of the change, the queue sends it (a product's to that
// shop, each shop for 0), and the former value is at the double again.
class DialogRollbackBoutiquesTest : public DialogRollbackPrixTest {
protected:
    void SetUp() override
    {
        DialogRollbackPrixTest::SetUp();
        boutique.ajouterRessource(ressourceGroupesAttributs());
        boutique.ajouterRessource(ressourceValeursAttributs());
        boutique.ajouterRessource(ressourceCaracteristiques());
        boutique.ajouterRessource(ressourceValeursCaracteristiques());
        boutique.chargerFixture(QStringLiteral("attributs_caracteristiques.json"));
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        attendre(WorkerBoutiqueSqlite(base).sauvegarderBoutiques(
            {Boutique{.idShop = 1, .nom = QStringLiteral("A"), .active = true},
             Boutique{.idShop = 2, .nom = QStringLiteral("B"), .active = true}}));
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<ServiceImagesMarques>(std::make_shared<ServiceImagesMarques>(env.debug));
        marquesLocales = std::make_shared<WorkerMarqueSqlite>(base, env.debug);
        localisateur.enregistrerSingleton<ServiceMarques>(std::make_shared<ServiceMarques>(env.debug, marquesLocales));
        localisateur.enregistrerSingleton<ServiceAttributs>(
            std::make_shared<ServiceAttributs>(env.debug, std::make_shared<WorkerAttributSqlite>(base, env.debug)));
    }

    // Brand 3 in shops 1 and 2, meta title "t2" in language 2, locally and at the double.
    void marqueDansDeuxBoutiques()
    {
        Marque m;
        m.idMarque = 3;
        m.nom = QStringLiteral("Acme");
        m.active = true;
        m.shopIds = {1, 2};
        m.dateCreation = DateHeure::maintenant();
        for (const qint64 langue : {1, 2})
            m.langues.append(MarqueLangue{.idMarque = 3, .idLangue = langue, .metaTitre = QStringLiteral("t%1").arg(langue)});
        attendre(marquesLocales->sauvegarderMarques({m}));
        attendre(marquesLocales->sauvegarderTraductionsMarques(m.langues));
        attendre(marquesLocales->sauvegarderAssociationsShop(
            {Ligne{{"id_manufacturer", 3}, {"id_shop", 1}}, Ligne{{"id_manufacturer", 3}, {"id_shop", 2}}}));
        boutique.ajouterElement(QStringLiteral("manufacturers"),
                                Ligne{{"id", 3}, {"name", "Acme"}, {"active", "1"},
                                      {"meta_title", languesDouble({{1, "t1"}, {2, "t2"}})}},
                                {1, 2});
    }

    std::shared_ptr<WorkerMarqueSqlite> marquesLocales;
};

TEST_F(DialogRollbackBoutiquesTest, LAnnulationVaALaBoutiqueDeLaModificationQuelleQueSoitLaBoutiqueChoisie)
{
    connecter(MethodeOperation::api);
    produitLocalEtBoutique(7);
    attendre(workerProduits->modifierShopIdsProduit(7, {1, 2}));
    marqueDansDeuxBoutiques();
    attendre(obtenirInstance<ServiceAttributs>()->obtenirGroupes());

    // A product's values are kept per shop; a brand's and a group's texts are one for every
    // shop in the shop's database, so only a product's write-back is checked shop by shop.
    struct Genre {
        const char* nom;
        QString chemin; // where the double takes the entity's writes
        bool parBoutique;
        std::function<void(const QString& nouvelle, const QString& ancienne)> modifier;
        std::function<QString()> valeurChezLaBoutique;
    };
    const QList<Genre> genres{
        {"produit", QStringLiteral("/api/products/7"), true,
         [&](const QString& nouvelle, const QString& ancienne) {
             attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, nouvelle, ancienne));
         },
         [&] {
             return QString::number(boutique.element(QStringLiteral("products"), 7)->champs.valeur("price").toDouble());
         }},
        {"marque", QStringLiteral("/api/manufacturers/3"), false,
         [&](const QString& nouvelle, const QString& ancienne) {
             attendre(obtenirInstance<ServiceMarques>()->modifierMarqueParChamp(QStringLiteral("metaTitre"), 2, 3, nouvelle,
                                                                               ancienne));
         },
         [&] { return boutique.element(QStringLiteral("manufacturers"), 3)->textes.value(QStringLiteral("meta_title")).value(2); }},
        {"groupe d'attributs", QStringLiteral("/api/product_options/1"), false,
         [&](const QString& nouvelle, const QString&) {
             attendre(obtenirInstance<ServiceAttributs>()->modifierGroupeParChamp(QStringLiteral("name"), 1, 2, nouvelle));
         },
         [&] { return boutique.element(QStringLiteral("product_options"), 1)->textes.value(QStringLiteral("name")).value(2); }},
    };
    struct Cas {
        int faite;
        int annulee;
        QSet<QString> boutiquesEcrites; // the write-back's id_shop at the double
    };
    const QList<Cas> cas{{2, 1, {QStringLiteral("2")}}, {1, 2, {QStringLiteral("1")}}, {0, 1, {QStringLiteral("1"), QStringLiteral("2")}}};
    int numero = 0;
    for (const Genre& genre : genres) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(QStringLiteral("%1, faite dans %2, annulée dans %3").arg(genre.nom).arg(c.faite).arg(c.annulee).toStdString());
            env.configuration->idBoutiqueSelectionnee = c.faite;
            const QString ancienne = genre.valeurChezLaBoutique();
            const QString nouvelle = QString::number(40 + ++numero);
            genre.modifier(nouvelle, ancienne);
            const JournalModification envoyee = attendreEnvoi();
            ASSERT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
            ASSERT_EQ(envoyee.idShop, c.faite);
            ASSERT_EQ(genre.valeurChezLaBoutique(), nouvelle);

            env.configuration->idBoutiqueSelectionnee = c.annulee;
            boutique.viderRequetes();
            DialogRollback* dialogue = ouvrir();
            ASSERT_TRUE(dialogue);
            std::optional<LigneVue> vue;
            for (const LigneVue& l : lignes(dialogue)) {
                if (l.annulee() == nouvelle)
                    vue = l;
            }
            ASSERT_TRUE(vue.has_value());
            cliquerLigne(*vue);
            ASSERT_TRUE(vue->caseACocher()->isChecked());
            QTest::mouseClick(confirmer(dialogue), Qt::LeftButton);
            ASSERT_TRUE(attendreResultat());
            EXPECT_TRUE(issue->value());
            EXPECT_EQ(statut(*envoyee.id), StatutSynchronisation::annule);

            const JournalModification restauree = attendreEnvoi();
            EXPECT_NE(restauree.id, envoyee.id);
            EXPECT_EQ(restauree.idShop, c.faite);
            EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise) << restauree.messageErreur.value_or(QString()).toStdString();
            EXPECT_EQ(genre.valeurChezLaBoutique(), ancienne);
            QSet<QString> ecrites;
            for (const RequeteRecue& r : boutique.requetes()) {
                if (r.methode == QLatin1String("PUT") && r.chemin == genre.chemin)
                    ecrites.insert(r.parametre(QStringLiteral("id_shop")));
            }
            EXPECT_FALSE(ecrites.isEmpty());
            if (genre.parBoutique)
                EXPECT_EQ(ecrites, c.boutiquesEcrites);
        }
    }
}

// Picking a product's price change blocks every other listed change of that product's price,
// in another language or combination too, until it is unpicked; other fields and products stay free.
TEST_F(DialogRollbackTest, ChoisirUnPrixBloqueLesAutresPrixDuProduit)
{
    connecter(MethodeOperation::api);
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("10"),
                           .nouvelleValeur = QStringLiteral("12"), .dateModification = aLaMinute(4)});
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("3"),
                           .nouvelleValeur = QStringLiteral("4"), .dateModification = aLaMinute(3), .idLangue = 2,
                           .idDeclinaison = 5});
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("name"), .ancienneValeur = QStringLiteral("Tasse"),
                           .nouvelleValeur = QStringLiteral("Mug"), .dateModification = aLaMinute(2), .idLangue = 1});
    changementSynchronise({.idEntite = 8, .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("5"),
                           .nouvelleValeur = QStringLiteral("6"), .dateModification = aLaMinute(1)});

    DialogRollback* dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    const QList<LigneVue> vues = lignes(dialogue);
    ASSERT_EQ(vues.size(), 4);
    QTest::mouseClick(vues[0].caseACocher(), Qt::LeftButton);
    ASSERT_TRUE(vues[0].caseACocher()->isChecked());
    EXPECT_TRUE(vues[1].grisee());
    EXPECT_FALSE(vues[2].grisee());
    EXPECT_FALSE(vues[3].grisee());

    // The blocked row does not answer; the free ones do.
    cliquerLigne(vues[1]);
    EXPECT_FALSE(vues[1].caseACocher()->isChecked());
    cliquerLigne(vues[2]);
    cliquerLigne(vues[3]);
    EXPECT_EQ(compteur(dialogue), QStringLiteral("3 sélectionnées"));

    // Unpicked, the first price frees the other.
    QTest::mouseClick(vues[0].caseACocher(), Qt::LeftButton);
    EXPECT_FALSE(vues[1].grisee());
    QTest::mouseClick(vues[1].caseACocher(), Qt::LeftButton);
    EXPECT_TRUE(vues[1].caseACocher()->isChecked());
    EXPECT_TRUE(vues[0].grisee());
}

// Select-all takes every row, blocked ones too; a second time it empties the choice.
TEST_F(DialogRollbackTest, ToutSelectionnerDeuxFoisVideLeChoix)
{
    connecter(MethodeOperation::api);
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("10"),
                           .nouvelleValeur = QStringLiteral("12"), .dateModification = aLaMinute(2)});
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("8"),
                           .nouvelleValeur = QStringLiteral("10"), .dateModification = aLaMinute(1)});
    DialogRollback* dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    const QList<LigneVue> vues = lignes(dialogue);
    ASSERT_EQ(vues.size(), 2);

    QTest::mouseClick(caseTout(dialogue), Qt::LeftButton);
    EXPECT_TRUE(vues[0].caseACocher()->isChecked());
    EXPECT_TRUE(vues[1].caseACocher()->isChecked());
    EXPECT_FALSE(vues[1].grisee());
    EXPECT_TRUE(caseTout(dialogue)->isChecked());
    EXPECT_EQ(compteur(dialogue), QStringLiteral("2 sélectionnées"));
    EXPECT_TRUE(confirmer(dialogue)->isEnabled());

    QTest::mouseClick(caseTout(dialogue), Qt::LeftButton);
    EXPECT_FALSE(vues[0].caseACocher()->isChecked());
    EXPECT_FALSE(vues[1].caseACocher()->isChecked());
    EXPECT_FALSE(caseTout(dialogue)->isChecked());
    EXPECT_EQ(compteur(dialogue), QStringLiteral("0 sélectionnée"));
    EXPECT_FALSE(confirmer(dialogue)->isEnabled());
}

// The old values go back in the order the rows were picked; after select-all, in list order
// (newest first), so a field changed twice ends with the older change's old value.
TEST_F(DialogRollbackTest, LesValeursRetournentDansLOrdreDuChoix)
{
    connecter(MethodeOperation::api);
    produitPartout();
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("30"),
                           .nouvelleValeur = QStringLiteral("40"), .dateModification = aLaMinute(2)});
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("name"), .ancienneValeur = QStringLiteral("Bol"),
                           .nouvelleValeur = QStringLiteral("Tasse"), .dateModification = aLaMinute(1), .idLangue = 1});
    DialogRollback* dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    QList<LigneVue> vues = lignes(dialogue);
    ASSERT_EQ(vues.size(), 2);
    cliquerLigne(vues[1]);
    cliquerLigne(vues[0]);
    QTest::mouseClick(confirmer(dialogue), Qt::LeftButton);
    ASSERT_TRUE(attendreResultat());
    EXPECT_EQ(snackBar(), QStringLiteral("2 modifications annulées"));
    // The write-backs are new journal entries, numbered in the order they were made.
    QList<JournalModification> nouvelles;
    for (const JournalModification& e : journal()) {
        if (e.statut != StatutSynchronisation::annule)
            nouvelles.append(e);
    }
    std::sort(nouvelles.begin(), nouvelles.end(), [](const auto& a, const auto& b) { return *a.id < *b.id; });
    ASSERT_EQ(nouvelles.size(), 2);
    EXPECT_EQ(nouvelles[0].champModifie, QStringLiteral("name"));
    EXPECT_EQ(nouvelles[1].champModifie, QStringLiteral("price"));

    // Two changes of one price, both taken by select-all, once the queue has sent the above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return attendre(queue->lireModificationsEnAttente()).isEmpty(); }, 8000));
    attendre(workerJournal->viderTout());
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("30"),
                           .nouvelleValeur = QStringLiteral("40"), .dateModification = aLaMinute(12)});
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("price"), .ancienneValeur = QStringLiteral("10"),
                           .nouvelleValeur = QStringLiteral("30"), .dateModification = aLaMinute(11)});
    dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    QTest::mouseClick(caseTout(dialogue), Qt::LeftButton);
    QTest::mouseClick(confirmer(dialogue), Qt::LeftButton);
    ASSERT_TRUE(attendreResultat());
    EXPECT_DOUBLE_EQ(attendre(workerProduits->lireProduitParId(7))->prix, 10.0);
}

// With 25 synchronised changes the 20 most recent are listed, newest first, each dated
// year-month-day over hour:minute:second; with none, the empty state says so.
TEST_F(DialogRollbackTest, LesVingtPlusRecentesSurVingtCinq)
{
    connecter(MethodeOperation::api);
    DialogRollback* vide = ouvrir();
    ASSERT_TRUE(vide);
    EXPECT_TRUE(lignes(vide).isEmpty());
    QTest::keyClick(vide, Qt::Key_Escape);
    ASSERT_TRUE(attendreResultat());
    EXPECT_FALSE(issue->value());

    for (int i = 1; i <= 25; ++i)
        changementSynchronise({.idEntite = 100 + i, .champModifie = QStringLiteral("declinaison_quantiteMinimale"),
                               .ancienneValeur = QString::number(i), .nouvelleValeur = QString::number(i + 1),
                               .dateModification = aLaMinute(i)});
    DialogRollback* dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    const QList<LigneVue> vues = lignes(dialogue);
    ASSERT_EQ(vues.size(), 20);
    EXPECT_EQ(vues.first().restauree(), QStringLiteral("25"));
    EXPECT_EQ(vues.first().date(), QStringLiteral("2025-03-04\n05:25:07"));
    EXPECT_EQ(vues.last().restauree(), QStringLiteral("6"));
    EXPECT_EQ(vues.last().champ(), QStringLiteral("Décl. quantité minimale"));
}

// A dialog destroyed while its page waits (its window goes first, or the program ends) still
// answers "nothing restored", also when it had just been closed: the page never waits for good.
TEST_F(DialogRollbackTest, DetruitAvantDeRepondreRepondRienRestaure)
{
    connecter(MethodeOperation::api);
    for (const bool fermeAvant : {false, true}) {
        SCOPED_TRACE(fermeAvant ? "closed, then destroyed" : "destroyed unclosed");
        DialogRollback* dialogue = ouvrir();
        ASSERT_TRUE(dialogue);
        if (fermeAvant)
            QTest::keyClick(dialogue, Qt::Key_Escape);
        delete dialogue;
        // The page's wait ends at the next delivery of posted events, the destruction over.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(issue->has_value());
        EXPECT_FALSE(issue->value());
    }
}

// An entry whose old value was empty shows "-" as the value to restore; writing it back is
// refused (it would blank the shop's field), which the closing notice counts as a failure.
TEST_F(DialogRollbackTest, AncienneValeurVideAfficheUnTiretEtFinitEnResultatMixte)
{
    connecter(MethodeOperation::api);
    produitPartout();
    const qint64 vide = changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("reference"),
                                               .ancienneValeur = QString(), .nouvelleValeur = QStringLiteral("REF-1"),
                                               .dateModification = aLaMinute(2)});
    const qint64 nom = changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("name"),
                                              .ancienneValeur = QStringLiteral("Bol"), .nouvelleValeur = QStringLiteral("Tasse"),
                                              .dateModification = aLaMinute(1), .idLangue = 1});
    DialogRollback* dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    const QList<LigneVue> vues = lignes(dialogue);
    ASSERT_EQ(vues.size(), 2);
    EXPECT_EQ(vues[0].restauree(), QStringLiteral("-"));
    EXPECT_EQ(vues[0].annulee(), QStringLiteral("REF-1"));

    QTest::mouseClick(caseTout(dialogue), Qt::LeftButton);
    QTest::mouseClick(confirmer(dialogue), Qt::LeftButton);
    ASSERT_TRUE(attendreResultat());
    EXPECT_TRUE(issue->value());
    EXPECT_EQ(snackBar(), QStringLiteral("Annulation partielle : 1 modification annulée, 1 n'a pas pu être annulée"));
    EXPECT_EQ(statut(vide), StatutSynchronisation::synchronise);
    EXPECT_EQ(statut(nom), StatutSynchronisation::annule);
}

// Shop text is plain text: a value that looks like markup is shown as typed, and its tooltip
// escapes it.
TEST_F(DialogRollbackTest, LesValeursRestentDuTexte)
{
    connecter(MethodeOperation::api);
    const QString balise = QStringLiteral("<b>Tasse</b> & <img src=x>");
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("name"), .ancienneValeur = balise,
                           .nouvelleValeur = QStringLiteral("Mug"), .dateModification = aLaMinute(1), .idLangue = 1});
    DialogRollback* dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    const QList<LigneVue> vues = lignes(dialogue);
    ASSERT_EQ(vues.size(), 1);
    EXPECT_EQ(vues[0].restauree(), balise);
    const QString infobulle = vues[0].ligne->findChild<QWidget*>(QStringLiteral("valeurRestauree"))->toolTip();
    EXPECT_TRUE(infobulle.contains(balise.toHtmlEscaped()));
    EXPECT_FALSE(infobulle.contains(balise));
}

// By keyboard alone: Escape closes without result; Shift+Tab reaches select-all, Tab the rows
// and the confirming button, Space uses them.
TEST_F(DialogRollbackTest, AuClavier)
{
    connecter(MethodeOperation::api);
    produitPartout();
    const qint64 prix = changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("price"),
                                               .ancienneValeur = QStringLiteral("10"), .nouvelleValeur = QStringLiteral("12"),
                                               .dateModification = aLaMinute(2)});
    changementSynchronise({.idEntite = 7, .champModifie = QStringLiteral("name"), .ancienneValeur = QStringLiteral("Bol"),
                           .nouvelleValeur = QStringLiteral("Tasse"), .dateModification = aLaMinute(1), .idLangue = 1});

    DialogRollback* dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    QList<LigneVue> vues = lignes(dialogue);
    ASSERT_EQ(vues.size(), 2);
    // The focus starts on the first row; Space picks it, Escape then closes without undoing.
    ASSERT_EQ(dialogue->focusWidget(), vues[0].caseACocher());
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(vues[0].caseACocher()->isChecked());
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(attendreResultat());
    EXPECT_FALSE(issue->value());
    EXPECT_EQ(statut(prix), StatutSynchronisation::synchronise);

    dialogue = ouvrir();
    ASSERT_TRUE(dialogue);
    vues = lignes(dialogue);
    ASSERT_EQ(dialogue->focusWidget(), vues[0].caseACocher());
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(dialogue->focusWidget(), caseTout(dialogue));
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(compteur(dialogue), QStringLiteral("2 sélectionnées"));
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(dialogue->focusWidget(), vues[0].caseACocher());
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(dialogue->focusWidget(), vues[1].caseACocher());
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(compteur(dialogue), QStringLiteral("1 sélectionnée"));
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Tab);
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(dialogue->focusWidget(), confirmer(dialogue));
    QTest::keyClick(dialogue->focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(attendreResultat());
    EXPECT_TRUE(issue->value());
    EXPECT_EQ(statut(prix), StatutSynchronisation::annule);
}

// Field labels in the interface language: the names the application journals by their label,
// a combination's field by the combination prefix and the field's label, any other name spelt
// out; and a decimal value with the language's separator, codes and texts as stored.
TEST(DialogRollbackNoms, LibellesDesChampsEtValeursDansLaLangue)
{
    struct Cas {
        const char* champ;
        const char* fr;
        const char* en;
        const char* es;
    };
    const Cas champs[] = {
        {"declinaison_quantiteMinimale", "Décl. quantité minimale", "Comb. minimum quantity", "Comb. cantidad mínima"},
        {"declinaison_prixAchat", "Décl. prix d'achat", "Comb. wholesale price", "Comb. precio de compra"},
        {"declinaison_ean13", "Décl. EAN-13", "Comb. EAN-13", "Comb. EAN-13"},
        {"declinaison_prix", "Décl. impact sur le prix", "Comb. price impact", "Comb. impacto en el precio"},
        {"declinaison_fooBar", "Décl. foo bar", "Comb. foo bar", "Comb. foo bar"},
        {"description_short", "Description courte", "Short description", "Descripción corta"},
        {"wholesale_price", "Prix d'achat", "Wholesale price", "Precio de compra"},
        {"price", "Prix", "Price", "Precio"},
        {"Price", "Price", "Price", "Price"},
        {"idCategorieDefaut", "Id categorie defaut", "Id categorie defaut", "Id categorie defaut"},
        {"aBC", "A bC", "A bC", "A bC"},
        {"_x", " x", " x", " x"},
        {"", "", "", ""},
    };
    struct CasValeur {
        const char* valeur;
        const char* fr;
        const char* en;
    };
    const CasValeur valeurs[] = {
        {"12.5", "12,5", "12.5"},       {"-3.75", "-3,75", "-3.75"}, {"12", "12", "12"},
        {"3017620422003", "3017620422003", "3017620422003"},         {"1.2.3", "1.2.3", "1.2.3"},
        {"12.", "12.", "12."},          {".5", ".5", ".5"},          {"-", "-", "-"},
        {"v1.5 beta", "v1.5 beta", "v1.5 beta"},
    };
    for (const char* langue : {"fr", "en", "es"}) {
        SCOPED_TRACE(langue);
        Traductions::instance().changerLangue(QString::fromLatin1(langue));
        const bool fr = langue == std::string_view("fr");
        const bool en = langue == std::string_view("en");
        for (const Cas& c : champs)
            EXPECT_EQ(AffichageJournal::libelleChamp(QString::fromUtf8(c.champ)),
                      QString::fromUtf8(fr ? c.fr : en ? c.en : c.es))
                << c.champ;
        for (const CasValeur& c : valeurs)
            EXPECT_EQ(AffichageJournal::valeurLocale(QString::fromUtf8(c.valeur)), QString::fromUtf8(en ? c.en : c.fr))
                << c.valeur;
    }
    Traductions::instance().changerLangue(QStringLiteral("fr"));
    EXPECT_EQ(DialogRollback::_obtenirNomTypeEntite(TypeEntite::produit), QStringLiteral("Produit"));
}

} // namespace
} // namespace tests
