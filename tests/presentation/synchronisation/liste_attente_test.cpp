// The waiting list against the real change queue on a real SQLite journal, the shop double's
// web service refusing or failing product writes: the HTTP-400 notice (once per entry, one per
// update), the buttons an entry allows, cancel, retry all and delete all through their
// confirmations, and the relative dates.
#include "services/data_management/fixture_services.h"

#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "plateforme/traductions.h"
#include "presentation/screens/liste_attente_screen.h"
#include "presentation/widgets/data_display/widget_item_modification.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_journal.h"
#include "support/double_boutique_produits.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tests {
namespace {

TEST(FormaterDateRelative, SeuilsDesUnites)
{
    Traductions::instance().changerLangue(QStringLiteral("fr"));
    const DateHeure maintenant = DateHeure::local(2026, 3, 10, 12, 0, 0);
    const auto compte = [](const char* cle, int n) {
        return traduire(QLatin1String(cle), {{QStringLiteral("count"), n}});
    };
    const struct {
        std::int64_t secondesEcoulees;
        QString attendu;
    } cas[] = {
        {59, compte("commun.il_y_a_secondes", 59)},
        {60, compte("commun.il_y_a_minutes", 1)},
        {3599, compte("commun.il_y_a_minutes", 59)},
        {3600, compte("commun.il_y_a_heures", 1)},
        {6 * 86400 + 23 * 3600, compte("commun.il_y_a_jours", 6)},
        {7 * 86400, QStringLiteral("03/03/2026 12:00")},
        {-30, QStringLiteral("10/03/2026 12:00")},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(formaterDateRelative(maintenant.ajouterSecondes(-c.secondesEcoulees), maintenant), c.attendu)
            << c.secondesEcoulees;
    }
    EXPECT_EQ(compte("commun.il_y_a_secondes", 59), QStringLiteral("il y a 59 s"));
}

class ListeAttenteTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        boutique.ajouterRessource(ressourceProduits());
        boutique.ajouterRessource(ressourceDeclinaisons());
        boutique.ajouterRessource(ressourceStocks());
        auto& localisateur = LocalisateurServices::instance();
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        workerJournal = std::make_shared<WorkerJournalSqlite>(base);
        localisateur.enregistrerSingleton<WorkerJournalSqlite>(workerJournal);
        localisateur.enregistrerSingleton<ServiceJournal>(
            std::make_shared<ServiceJournal>(workerJournal, env.configuration, env.debug));
        workerProduits = std::make_shared<WorkerProduitSqlite>(base, env.debug);
        localisateur.enregistrerSingleton<WorkerProduitSqlite>(workerProduits);
        service = std::make_shared<ServiceProduits>(env.debug, workerProduits);
        localisateur.enregistrerSingleton<ServiceProduits>(service);
        queue = std::make_shared<GestionnaireQueueModifications>(
            env.debug, workerJournal, obtenirInstance<ServiceJournal>(),
            DelaisQueueModifications{.periode = std::chrono::hours(1), .regroupement = std::chrono::milliseconds(100)});
        localisateur.enregistrerSingleton<GestionnaireQueueModifications>(queue);
    }
    void TearDown() override
    {
        _releve.reset();
        delete fenetre;
        if (queue)
            queue->dispose();
        patienter(std::chrono::milliseconds(50));
        queue.reset();
        service.reset();
        ServicesTest::TearDown();
    }

    void produitPartout(qint64 id, const QString& nom)
    {
        Produit p;
        p.idProduit = id;
        p.nom = nom;
        p.prix = 10;
        p.active = true;
        p.idCategorieDefaut = 2;
        p.idCategories = {2};
        p.shopIds = {1};
        p.langues = {ProduitLangue{.idProduit = id, .idLangue = 1, .nom = nom}};
        attendre(workerProduits->sauvegarderProduits({p}));
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}}};
        boutique.ajouterElement(QStringLiteral("products"),
                                Ligne{{"id", id}, {"id_category_default", 2}, {"price", "10.000000"}, {"active", "1"},
                                      {"state", 1}, {"id_shop_default", 1}, {"visibility", "both"},
                                      {"condition", "new"}, {"minimal_quantity", 1},
                                      {"name", languesDouble({{1, nom}})},
                                      {"link_rewrite", languesDouble({{1, nom.toLower()}})},
                                      {"associations", QVariant::fromValue(associations)}});
    }
    void programmerEchec(qint64 id, int statut, int fois)
    {
        ReponseProgrammee r;
        const QString chemin = QStringLiteral("/api/products/%1").arg(id);
        r.condition = [chemin](const RequeteRecue& q) { return q.methode == QLatin1String("PUT") && q.chemin == chemin; };
        r.statut = statut;
        r.corps = QByteArrayLiteral("<?xml version=\"1.0\"?><prestashop><errors><error><message>Bad price</message>"
                                    "</error></errors></prestashop>");
        r.fois = fois;
        boutique.programmer(r);
    }

    // The page in its window; every notice shown from now on, in order.
    void ouvrir()
    {
        fenetre = new QMainWindow;
        fenetre->resize(900, 700);
        page = new EcranListeAttente;
        fenetre->setCentralWidget(page);
        fenetre->show();
        QApplication::setActiveWindow(fenetre);
        _releve = std::make_unique<QTimer>();
        QObject::connect(_releve.get(), &QTimer::timeout, [this] {
            const QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
            if (snack == _dernierSnack)
                return;
            _dernierSnack = snack;
            if (!snack)
                return;
            notices.append(snack->findChild<QLabel*>(QStringLiteral("texteSnackBar"))->text());
            // A notice with "OK" stays until read: the user reads it and presses "OK".
            if (auto* ok = snack->findChild<QPushButton*>(QStringLiteral("actionSnackBar")))
                QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        });
        _releve->start(5);
    }
    QList<WidgetItemModification*> items() const { return page->findChildren<WidgetItemModification*>(); }
    WidgetItemModification* item(qint64 idEntite)
    {
        for (WidgetItemModification* w : items())
            for (const JournalModification& e : attendre(workerJournal->lireModifications()))
                if (e.idEntite == idEntite && e.id && w->property("idEntree").toLongLong() == *e.id)
                    return w;
        return nullptr;
    }
    JournalModification entreeDe(qint64 idEntite)
    {
        for (const JournalModification& e : attendre(workerJournal->lireModifications()))
            if (e.idEntite == idEntite)
                return e;
        return {};
    }
    bool echoue(qint64 idEntite)
    {
        return attendreQue([&] { return entreeDe(idEntite).statut == StatutSynchronisation::echec && item(idEntite) &&
                                        item(idEntite)->styleSheet().contains("244,67,54"); },
                           10000);
    }
    void repondre(const char* bouton)
    {
        QDialog* dialogue = nullptr;
        ASSERT_TRUE(attendreQue([&] {
            for (QDialog* d : page->findChildren<QDialog*>())
                if (d->isVisible())
                    dialogue = d;
            return dialogue != nullptr;
        }));
        QTest::mouseClick(dialogue->findChild<QPushButton*>(bouton), Qt::LeftButton);
    }
    static bool attendreQue(const std::function<bool()>& condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }
    qsizetype vus(const QString& texte) const { return notices.count(texte); }

    std::shared_ptr<WorkerJournalSqlite> workerJournal;
    std::shared_ptr<WorkerProduitSqlite> workerProduits;
    std::shared_ptr<ServiceProduits> service;
    std::shared_ptr<GestionnaireQueueModifications> queue;
    QMainWindow* fenetre = nullptr;
    EcranListeAttente* page = nullptr;
    QStringList notices;

private:
    std::unique_ptr<QTimer> _releve;
    const QWidget* _dernierSnack = nullptr;
};

TEST_F(ListeAttenteTest, RefusEtEchecsAnnoncesBoutonsEtActions)
{
    connecter(MethodeOperation::api);
    produitPartout(7, QStringLiteral("Tasse"));
    produitPartout(8, QStringLiteral("Bol"));
    ouvrir();
    ASSERT_TRUE(attendreQue([&] { return page->findChild<QWidget*>("listeAttenteVide")->isVisible(); }));
    EXPECT_EQ(page->findChild<QPushButton*>("chip_echec")->text(), traduire("synchronisation.statuts.echec") + " (0)");

    // Product 7 refused with 400, product 8 failing with 500 once.
    programmerEchec(7, 400, ReponseProgrammee::toujours);
    programmerEchec(8, 500, 1);
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("25")));
    ASSERT_TRUE(echoue(7));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 8, QStringLiteral("26")));
    ASSERT_TRUE(echoue(8));

    const JournalModification refus = entreeDe(7);
    ASSERT_TRUE(refus.estErreur400()) << refus.messageErreur.value_or("").toStdString();
    const QString annonce = refus.descriptionCourte() + "\n" + refus.messageErreur.value_or(QString());
    EXPECT_TRUE(attendreQue([&] { return vus(annonce) == 1; }));
    EXPECT_EQ(item(7)->findChild<QToolButton*>("boutonRetry"), nullptr);
    EXPECT_NE(item(7)->findChild<QToolButton*>("boutonAnnuler"), nullptr);
    EXPECT_FALSE(entreeDe(8).estErreur400());
    EXPECT_NE(item(8)->findChild<QToolButton*>("boutonRetry"), nullptr);
    EXPECT_NE(item(8)->findChild<QToolButton*>("boutonAnnuler"), nullptr);
    EXPECT_EQ(page->findChild<QPushButton*>("chip_echec")->text(), traduire("synchronisation.statuts.echec") + " (2)");

    // Later updates still holding it announce nothing.
    attendre(queue->actualiser());
    attendre(queue->actualiser());
    QTest::qWait(100);
    EXPECT_EQ(vus(annonce), 1);

    // Two new refusals in one update: one notice now, the other at the next update.
    for (const qint64 idEntite : {20, 21}) {
        JournalModification copie = refus;
        copie.id.reset();
        copie.idEntite = idEntite;
        copie.nomEntite = QStringLiteral("Copie %1").arg(idEntite);
        attendre(workerJournal->sauvegarderModification(copie));
    }
    const auto annonceDe = [&](qint64 idEntite) {
        const JournalModification e = entreeDe(idEntite);
        return e.descriptionCourte() + "\n" + e.messageErreur.value_or(QString());
    };
    attendre(queue->actualiser());
    QTest::qWait(100);
    EXPECT_EQ(vus(annonceDe(20)) + vus(annonceDe(21)), 1);
    attendre(queue->actualiser());
    EXPECT_TRUE(attendreQue([&] { return vus(annonceDe(20)) == 1 && vus(annonceDe(21)) == 1; }));

    // The failed filter, then the waiting one with nothing in it: the no-result panel clears it.
    QTest::mouseClick(page->findChild<QPushButton*>("chip_enAttente"), Qt::LeftButton);
    EXPECT_TRUE(page->findChild<QWidget*>("listeAttenteAucunResultat")->isVisible());
    QTest::mouseClick(page->findChild<QWidget*>("listeAttenteAucunResultat")->findChild<QPushButton*>("actionEtatVide"),
                      Qt::LeftButton);
    EXPECT_EQ(items().size(), 4);

    // Space opens an entry's values.
    ASSERT_NE(item(8), nullptr);
    item(8)->setFocus();
    QTest::keyClick(item(8), Qt::Key_Space);
    ASSERT_NE(item(8)->findChild<QWidget*>("detailsModification"), nullptr);
    EXPECT_TRUE(item(8)->estDeplie());
    EXPECT_FALSE(item(8)->findChild<QWidget*>("detailsModification")->isHidden());

    // Retry all: product 8 goes through this time.
    QTest::mouseClick(page->findChild<QPushButton*>("boutonRelancerTout"), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonConfirmer);
    EXPECT_TRUE(attendreQue(
        [&] { return vus(traduire("synchronisation.messages.modifications_relancees", {{"count", 1}})) == 1; }, 10000));
    EXPECT_TRUE(attendreQue([&] { return item(8) == nullptr; }));

    // Cancel, confirmed: the entry leaves through the stream.
    QTest::mouseClick(item(7)->findChild<QToolButton*>("boutonAnnuler"), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonConfirmer);
    EXPECT_TRUE(attendreQue([&] { return item(7) == nullptr; }));
    EXPECT_EQ(entreeDe(7).statut, StatutSynchronisation::annule);
    EXPECT_TRUE(attendreQue([&] { return vus(traduire("synchronisation.messages.modification_annulee")) == 1; }));

    // Delete all, confirmed: the list and the journal are empty.
    QTest::mouseClick(page->findChild<QPushButton*>("boutonSupprimerTout"), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonConfirmer);
    EXPECT_TRUE(attendreQue([&] { return page->findChild<QWidget*>("listeAttenteVide")->isVisible(); }));
    EXPECT_TRUE(attendre(workerJournal->lireModifications()).isEmpty());
    EXPECT_TRUE(attendreQue(
        [&] { return vus(traduire("synchronisation.messages.modifications_toutes_supprimees", {{"count", 4}})) == 1; }));
}

} // namespace
} // namespace tests
