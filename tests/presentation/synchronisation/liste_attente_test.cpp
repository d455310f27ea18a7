// The waiting list against the real change queue on a real SQLite journal, the shop double's
// web service refusing or failing product writes: the HTTP-400 notice (once per entry, one per
// update), the buttons an entry allows, cancel, retry all and delete all through their
// confirmations, and the relative dates.
#include "services/data_management/fixture_queue_produits.h"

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
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <iostream>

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

class ListeAttenteTest : public QueueProduitsTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        installerQueueProduits(std::chrono::milliseconds(100));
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

    void programmerEchec(qint64 id, int statut, int fois)
    {
        ReponseProgrammee r;
        const QString chemin = QStringLiteral("/api/products/%1").arg(id);
        r.condition = [chemin](const RequeteRecue& q) { return q.methode == QLatin1String("PUT") && q.chemin == chemin; };
        r.statut = statut;
        r.corps = QByteArrayLiteral("<?xml version=\"1.0\"?><prestashop><errors><error><message>Only 400 left in stock</message>"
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
            auto* texte = snack->findChild<QLabel*>(QStringLiteral("texteSnackBar"));
            notices.append(texte->text());
            EXPECT_EQ(texte->textFormat(), Qt::PlainText);
            // A notice with "OK" stays until read: the user reads it and presses "OK".
            if (auto* ok = snack->findChild<QPushButton*>(QStringLiteral("actionSnackBar"))) {
                noticesAvecOk.append(texte->text());
                QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
            }
        });
        _releve->start(5);
    }
    QList<WidgetItemModification*> items() const { return page->findChildren<WidgetItemModification*>(); }
    // The journal is read before the cards are listed: reading runs the event loop, which
    // deletes the cards an update replaced.
    WidgetItemModification* item(qint64 idEntite)
    {
        const QList<JournalModification> journal = attendre(workerJournal->lireModifications());
        for (const JournalModification& e : journal)
            if (e.idEntite == idEntite && e.id)
                for (WidgetItemModification* w : items())
                    if (w->property("idEntree").toLongLong() == *e.id)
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

    QMainWindow* fenetre = nullptr;
    EcranListeAttente* page = nullptr;
    QStringList notices;
    QStringList noticesAvecOk;

private:
    std::unique_ptr<QTimer> _releve;
    const QWidget* _dernierSnack = nullptr;
};

TEST_F(ListeAttenteTest, RefusEtEchecsAnnoncesBoutonsEtActions)
{
    connecter(MethodeOperation::api);
    produitLocalEtBoutique(7, QStringLiteral("Tasse"));
    produitLocalEtBoutique(1400, QStringLiteral("Bol"));
    produitLocalEtBoutique(9, QStringLiteral("Assiette"));
    ouvrir();
    ASSERT_TRUE(attendreQue([&] { return page->findChild<QWidget*>("listeAttenteVide")->isVisible(); }));
    EXPECT_EQ(page->findChild<QPushButton*>("chip_echec")->text(), traduire("synchronisation.statuts.echec") + " (0)");

    // Product 7 refused with 400; products 1400 and 9 failing with 500 once (the error of
    // product 1400 holds "400" without being a refusal).
    programmerEchec(7, 400, ReponseProgrammee::toujours);
    programmerEchec(1400, 500, 1);
    programmerEchec(9, 500, 1);
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 7, QStringLiteral("25")));
    ASSERT_TRUE(echoue(7));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 1400, QStringLiteral("26")));
    ASSERT_TRUE(echoue(1400));
    attendre(service->modifierProduitParChamp(QStringLiteral("price"), 9, QStringLiteral("27")));
    ASSERT_TRUE(echoue(9));

    const JournalModification refus = entreeDe(7);
    ASSERT_TRUE(refus.estErreur400()) << refus.messageErreur.value_or("").toStdString();
    const QString annonce = refus.descriptionCourte() + "\n" + refus.messageErreur.value_or(QString());
    EXPECT_TRUE(attendreQue([&] { return vus(annonce) == 1; }));
    EXPECT_TRUE(noticesAvecOk.contains(annonce));
    EXPECT_EQ(item(7)->findChild<QToolButton*>("boutonRetry"), nullptr);
    EXPECT_NE(item(7)->findChild<QToolButton*>("boutonAnnuler"), nullptr);
    const JournalModification panne = entreeDe(1400);
    ASSERT_TRUE(panne.messageErreur.value_or("").contains("400")) << panne.messageErreur.value_or("").toStdString();
    EXPECT_FALSE(panne.estErreur400());
    EXPECT_NE(item(1400)->findChild<QToolButton*>("boutonRetry"), nullptr);
    EXPECT_NE(item(1400)->findChild<QToolButton*>("boutonAnnuler"), nullptr);
    EXPECT_EQ(page->findChild<QPushButton*>("chip_echec")->text(), traduire("synchronisation.statuts.echec") + " (3)");

    // Later updates still holding it announce nothing; the 500 failure is never announced.
    attendre(queue->actualiser());
    attendre(queue->actualiser());
    QTest::qWait(100);
    EXPECT_EQ(vus(annonce), 1);
    EXPECT_EQ(vus(panne.descriptionCourte() + "\n" + panne.messageErreur.value_or(QString())), 0);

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
    EXPECT_EQ(items().size(), 5);

    // Space opens an entry's values.
    ASSERT_NE(item(1400), nullptr);
    item(1400)->setFocus();
    QTest::keyClick(item(1400), Qt::Key_Space);
    ASSERT_NE(item(1400)->findChild<QWidget*>("detailsModification"), nullptr);
    EXPECT_TRUE(item(1400)->estDeplie());
    EXPECT_FALSE(item(1400)->findChild<QWidget*>("detailsModification")->isHidden());

    // Retry all: both 500 failures go through this time; the refusals are not retried.
    QTest::mouseClick(page->findChild<QPushButton*>("boutonRelancerTout"), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonConfirmer);
    EXPECT_TRUE(attendreQue([&] { return vus(QStringLiteral("2 modifications synchronisées")) == 1; }, 10000));
    EXPECT_TRUE(attendreQue([&] { return item(1400) == nullptr && item(9) == nullptr; }));
    EXPECT_EQ(entreeDe(7).statut, StatutSynchronisation::echec);

    // Cancel, confirmed: the entry leaves through the stream.
    QTest::mouseClick(item(7)->findChild<QToolButton*>("boutonAnnuler"), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonConfirmer);
    EXPECT_TRUE(attendreQue([&] { return item(7) == nullptr; }));
    EXPECT_EQ(entreeDe(7).statut, StatutSynchronisation::annule);
    EXPECT_TRUE(attendreQue([&] { return vus(traduire("synchronisation.messages.modification_annulee")) == 1; }));

    // Delete all, refused: nothing changes; confirmed: the list and the whole journal are empty.
    QTest::mouseClick(page->findChild<QPushButton*>("boutonSupprimerTout"), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonRefuser);
    QTest::qWait(100);
    EXPECT_EQ(items().size(), 2);
    EXPECT_EQ(attendre(workerJournal->lireModifications()).size(), 5);
    QTest::mouseClick(page->findChild<QPushButton*>("boutonSupprimerTout"), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonConfirmer);
    EXPECT_TRUE(attendreQue([&] { return page->findChild<QWidget*>("listeAttenteVide")->isVisible(); }));
    EXPECT_TRUE(attendre(workerJournal->lireModifications()).isEmpty());
    EXPECT_TRUE(attendreQue([&] { return vus(QStringLiteral("5 modifications supprimées")) == 1; }));
}

// An entry of the current server, straight into the journal.
JournalModification entreeListeAttente(const QString& serveur, qint64 idEntite, StatutSynchronisation statut)
{
    JournalModification e;
    e.typeEntite = TypeEntite::produit;
    e.idEntite = idEntite;
    e.nomEntite = QStringLiteral("Produit %1").arg(idEntite);
    e.champModifie = QStringLiteral("price");
    e.ancienneValeur = QStringLiteral("10");
    e.nouvelleValeur = QStringLiteral("12");
    e.serveur = serveur;
    e.statut = statut;
    e.dateModification = DateHeure::maintenant().ajouterSecondes(-120);
    return e;
}

// The queue may send an entry while the cancel question is open: confirming then leaves the
// sent entry as it is and says it is too late.
TEST_F(ListeAttenteTest, AnnulerUneEntreeEnvoyeeEntretempsDitQuIlEstTropTard)
{
    const Serveur serveur = connecter(MethodeOperation::api);
    ouvrir();
    attendre(workerJournal->sauvegarderModification(entreeListeAttente(serveur.nom, 5, StatutSynchronisation::enAttente)));
    attendre(queue->actualiser());
    ASSERT_TRUE(attendreQue([&] { return item(5) != nullptr; }));

    QTest::mouseClick(item(5)->findChild<QToolButton*>("boutonAnnuler"), Qt::LeftButton);
    const qint64 id = entreeDe(5).id.value();
    attendre(workerJournal->mettreAJourStatut(id, StatutSynchronisation::synchronise, DateHeure::maintenant()));
    repondre(DialogConfirmation::nomBoutonConfirmer);

    EXPECT_TRUE(attendreQue([&] { return vus(traduire("synchronisation.messages.annulation_trop_tard")) == 1; }));
    EXPECT_EQ(vus(traduire("synchronisation.messages.modification_annulee")), 0);
    EXPECT_EQ(entreeDe(5).statut, StatutSynchronisation::synchronise);
    EXPECT_TRUE(entreeDe(5).synchronise);
    // The list shown is brought up to date: the sent entry is no longer waiting.
    EXPECT_TRUE(attendreQue([&] { return item(5) == nullptr; }));
}

// A change typed for the shop the profile named before is listed as that shop's: never sent
// to the current one, no retry offered, and the user may cancel it.
TEST_F(ListeAttenteTest, UneEntreeDUneAutreBoutiqueEstMontreeRetenueEtSAnnule)
{
    const Serveur serveur = connecter(MethodeOperation::api);
    produitLocalEtBoutique(5);
    ouvrir();
    JournalModification retenue = entreeListeAttente(serveur.nom, 5, StatutSynchronisation::echec);
    retenue.messageErreur = traduire(QStringLiteral("erreurs.erreur_connexion_serveur"));
    retenue.empreinteBoutique = QStringLiteral("empreinte-de-l-ancienne-boutique");
    retenue.libelleBoutique = QStringLiteral("ancienne.exemple.fr/api");
    attendre(workerJournal->sauvegarderModification(retenue));
    attendre(queue->actualiser());
    ASSERT_TRUE(attendreQue([&] { return item(5) != nullptr; }));

    auto* boutiqueMontree = item(5)->findChild<QLabel*>(QStringLiteral("boutiqueRetenue"));
    ASSERT_NE(boutiqueMontree, nullptr);
    EXPECT_EQ(boutiqueMontree->text(), traduire(QStringLiteral("synchronisation.retenue_pour_boutique"),
                                               {{QStringLiteral("boutique"), QStringLiteral("ancienne.exemple.fr/api")}}));
    EXPECT_EQ(item(5)->findChild<QToolButton*>("boutonRetry"), nullptr);
    attendre(queue->retryModificationsConnexion());
    queue->traiterModificationsEnAttenteMaintenant();
    patienter(std::chrono::milliseconds(400));
    EXPECT_TRUE(boutique.requetes(QStringLiteral("/api/products/5")).isEmpty());

    QTest::mouseClick(item(5)->findChild<QToolButton*>("boutonAnnuler"), Qt::LeftButton);
    repondre(DialogConfirmation::nomBoutonConfirmer);
    EXPECT_TRUE(attendreQue([&] { return entreeDe(5).statut == StatutSynchronisation::annule; }));
    EXPECT_TRUE(attendreQue([&] { return item(5) == nullptr; }));
}

TEST_F(ListeAttenteTest, ClavierEtTextesDeLaBoutique)
{
    const Serveur serveur = connecter(MethodeOperation::api);
    JournalModification panne = entreeListeAttente(serveur.nom, 5, StatutSynchronisation::echec);
    panne.nomEntite = QStringLiteral("<b>Tasse</b> &amp; bol");
    panne.nouvelleValeur = QStringLiteral("<i>12</i>");
    panne.messageErreur = QStringLiteral("HTTP 500: <error>boom</error>");
    panne.nombreTentatives = 1;
    attendre(workerJournal->sauvegarderModification(panne));
    attendre(workerJournal->sauvegarderModification(entreeListeAttente(serveur.nom, 6, StatutSynchronisation::enAttente)));
    ouvrir();
    ASSERT_TRUE(attendreQue([&] { return items().size() == 2; }));

    // Every control is on the Tab chain: header buttons, chips, cards and their buttons.
    QWidget* premier = page->findChild<QPushButton*>("boutonSupprimerTout");
    premier->setFocus();
    QList<QWidget*> chaine{premier};
    for (;;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* suivant = QApplication::focusWidget();
        if (!suivant || chaine.contains(suivant))
            break;
        chaine.append(suivant);
    }
    QList<QWidget*> attendus{page->findChild<QPushButton*>("boutonRelancerTout"), item(5), item(6),
                             item(5)->findChild<QToolButton*>("boutonRetry"),
                             item(5)->findChild<QToolButton*>("boutonAnnuler"),
                             item(6)->findChild<QToolButton*>("boutonAnnuler")};
    for (const char* chip : {"chip_tous", "chip_enAttente", "chip_enCours", "chip_echec", "chip_synchronise"})
        attendus.append(page->findChild<QPushButton*>(chip));
    for (QWidget* w : attendus) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(chaine.contains(w)) << w->objectName().toStdString();
    }

    // Space on a chip filters, again clears; Space on a card opens it.
    QPushButton* chipEchec = page->findChild<QPushButton*>("chip_echec");
    chipEchec->setFocus();
    QTest::keyClick(chipEchec, Qt::Key_Space);
    EXPECT_TRUE(attendreQue([&] { return items().size() == 1 && item(5); }));
    QTest::keyClick(chipEchec, Qt::Key_Space);
    EXPECT_TRUE(attendreQue([&] { return items().size() == 2; }));
    item(5)->setFocus();
    QTest::keyClick(item(5), Qt::Key_Space);
    EXPECT_TRUE(item(5)->estDeplie());

    // Shop texts are plain text wherever they show: name, error, values.
    int textesBoutique = 0;
    for (const QLabel* libelle : page->findChildren<QLabel*>()) {
        if (!libelle->text().contains(u'<'))
            continue;
        ++textesBoutique;
        EXPECT_EQ(libelle->textFormat(), Qt::PlainText) << libelle->text().toStdString();
    }
    EXPECT_GE(textesBoutique, 3);

    // An update of the queue: the focus stays on the same button.
    item(5)->findChild<QToolButton*>("boutonRetry")->setFocus();
    attendre(queue->actualiser());
    QToolButton* retry = item(5)->findChild<QToolButton*>("boutonRetry");
    EXPECT_EQ(QApplication::focusWidget(), retry);
    EXPECT_TRUE(item(5)->estDeplie());

    // Retry by keyboard: an attempt is made (the shop does not know product 5).
    QTest::keyClick(retry, Qt::Key_Space);
    EXPECT_TRUE(attendreQue([&] { return vus(traduire("commun.retry_en_cours")) == 1; }));

    // Cancel by keyboard, confirmed by keyboard: the card leaves.
    QToolButton* annuler = item(6)->findChild<QToolButton*>("boutonAnnuler");
    annuler->setFocus();
    QTest::keyClick(annuler, Qt::Key_Space);
    QPushButton* confirmer = nullptr;
    ASSERT_TRUE(attendreQue([&] {
        for (QDialog* d : page->findChildren<QDialog*>())
            if (d->isVisible())
                confirmer = d->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer);
        return confirmer != nullptr;
    }));
    confirmer->setFocus();
    QTest::keyClick(confirmer, Qt::Key_Space);
    EXPECT_TRUE(attendreQue([&] { return item(6) == nullptr; }));
    EXPECT_EQ(entreeDe(6).statut, StatutSynchronisation::annule);
}

// A card names the field by its label in the interface language, as the rollback dialog does,
// and shows a decimal value with the language's separator.
TEST_F(ListeAttenteTest, LeChampParSonLibelleEtLesNombresDansLaLangue)
{
    const Serveur serveur = connecter(MethodeOperation::api);
    JournalModification entree = entreeListeAttente(serveur.nom, 5, StatutSynchronisation::enAttente);
    entree.champModifie = QStringLiteral("description_short");
    entree.ancienneValeur = QStringLiteral("9.5");
    attendre(workerJournal->sauvegarderModification(entree));
    struct Cas {
        const char* langue;
        const char* champ;
        const char* ancienne;
    };
    for (const Cas& c : {Cas{"en", "Short description", "9.5"}, Cas{"es", "Descripción corta", "9,5"},
                         Cas{"fr", "Description courte", "9,5"}}) {
        SCOPED_TRACE(c.langue);
        Traductions::instance().changerLangue(QString::fromLatin1(c.langue));
        ouvrir();
        ASSERT_TRUE(attendreQue([&] { return item(5) != nullptr; }));
        EXPECT_EQ(item(5)->findChild<QLabel*>(QStringLiteral("champModifie"))->text(), QString::fromUtf8(c.champ));
        item(5)->setFocus();
        QTest::keyClick(item(5), Qt::Key_Space);
        ASSERT_TRUE(item(5)->estDeplie());
        EXPECT_EQ(item(5)->findChild<QLabel*>(QStringLiteral("valeurDetail0"))->text(), QString::fromUtf8(c.ancienne));
        delete fenetre;
        fenetre = nullptr;
    }
}

// An offline day can leave thousands of entries: the page builds the cards as the list
// scrolls, not one per entry.
TEST_F(ListeAttenteTest, MilliersDEntreesConstruitesAuDefilement)
{
    const Serveur serveur = connecter(MethodeOperation::api);
    constexpr int nombreEntrees = 5000;
    for (int i = 1; i <= nombreEntrees; ++i)
        attendre(workerJournal->sauvegarderModification(
            entreeListeAttente(serveur.nom, i, i % 3 ? StatutSynchronisation::enAttente : StatutSynchronisation::echec)));
    ouvrir();
    ASSERT_TRUE(attendreQue([&] { return !items().isEmpty(); }));
    EXPECT_EQ(page->findChild<QPushButton*>("chip_tous")->text(),
              traduire("synchronisation.statuts.tous") + QStringLiteral(" (%1)").arg(nombreEntrees));
    const qsizetype auDebut = items().size();
    EXPECT_LT(auDebut, nombreEntrees / 10);

    // An update keeps what was built; scrolling down builds the next cards.
    attendre(queue->actualiser());
    EXPECT_EQ(items().size(), auDebut);
    auto* defilement = page->findChild<QWidget*>("defilementListeAttente");
    EXPECT_TRUE(attendreQue([&] {
        QTest::keyClick(defilement, Qt::Key_PageDown);
        return items().size() > auDebut;
    }));
    EXPECT_LT(items().size(), nombreEntrees / 10);
}

// An update while thousands of entries wait, some hundreds built: the cards of unchanged
// entries stay as they are (rebuilding each one blocks the screen about once a second while
// the queue sends); a changed entry gets a new card and keeps the focus on its button.
TEST_F(ListeAttenteTest, MiseAJourGardeLesCartesInchangees)
{
    const Serveur serveur = connecter(MethodeOperation::api);
    constexpr int nombreEntrees = 5000;
    for (int i = 1; i <= nombreEntrees; ++i)
        attendre(workerJournal->sauvegarderModification(
            entreeListeAttente(serveur.nom, i, i % 3 ? StatutSynchronisation::enAttente : StatutSynchronisation::echec)));
    // The page's handling of an update, bracketed by a slot before and one after its own.
    QElapsedTimer chrono;
    qint64 dureeMiseAJour = -1;
    QObject::connect(queue.get(), &GestionnaireQueueModifications::streamModificationsEnAttente, queue.get(),
                     [&] { chrono.start(); });
    ouvrir();
    QObject::connect(queue.get(), &GestionnaireQueueModifications::streamModificationsEnAttente, page,
                     [&] { dureeMiseAJour = chrono.elapsed(); });
    ASSERT_TRUE(attendreQue([&] { return !items().isEmpty(); }));

    auto* defilement = page->findChild<QWidget*>("defilementListeAttente");
    ASSERT_TRUE(attendreQue([&] {
        QTest::keyClick(defilement, Qt::Key_PageDown);
        return items().size() >= 400;
    }, 120000));
    const qsizetype construits = items().size();
    QHash<qint64, QPointer<WidgetItemModification>> avant;
    for (WidgetItemModification* carte : items())
        avant.insert(carte->property("idEntree").toLongLong(), carte);

    // One waiting entry among the built ones fails; its cancel button has the focus.
    const QList<JournalModification> journal = attendre(workerJournal->lireModifications());
    std::optional<JournalModification> changee;
    for (const JournalModification& e : journal)
        if (e.statut == StatutSynchronisation::enAttente && avant.contains(*e.id)) {
            changee = e;
            break;
        }
    ASSERT_TRUE(changee);
    QPointer<WidgetItemModification> ancienneCarte = avant.value(*changee->id);
    ASSERT_FALSE(ancienneCarte->styleSheet().contains("244,67,54"));
    ancienneCarte->findChild<QToolButton*>("boutonAnnuler")->setFocus();
    attendre(workerJournal->mettreAJourStatut(*changee->id, StatutSynchronisation::echec, DateHeure::maintenant(),
                                              QStringLiteral("HTTP 500: panne"), 1));

    QElapsedTimer total;
    total.start();
    attendre(queue->actualiser());
    QTest::qWait(0);
    const qint64 dureeTotale = total.elapsed();
    std::cout << "[ mesure ] mise a jour avec " << nombreEntrees << " entrees et " << construits
              << " cartes construites : " << dureeMiseAJour << " ms dans la page, " << dureeTotale
              << " ms lecture comprise" << std::endl;

    EXPECT_EQ(items().size(), construits);
    qsizetype gardees = 0;
    for (auto it = avant.cbegin(); it != avant.cend(); ++it)
        if (it.key() != *changee->id && it.value() && it.value()->property("idEntree").toLongLong() == it.key())
            ++gardees;
    EXPECT_EQ(gardees, construits - 1);
    QPointer<WidgetItemModification> nouvelleCarte;
    for (WidgetItemModification* carte : items())
        if (carte->property("idEntree").toLongLong() == *changee->id)
            nouvelleCarte = carte;
    ASSERT_TRUE(nouvelleCarte);
    EXPECT_NE(nouvelleCarte.data(), ancienneCarte.data());
    EXPECT_TRUE(nouvelleCarte->styleSheet().contains("244,67,54"));
    EXPECT_NE(nouvelleCarte->findChild<QLabel*>("erreurCourte"), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), nouvelleCarte->findChild<QToolButton*>("boutonAnnuler"));
}

} // namespace
} // namespace tests
