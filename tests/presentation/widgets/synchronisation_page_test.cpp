// The page reload check and the page synchronisation with its feedback, on the real
// configuration and server managers, the change queue and journal on SQLite and the shop
// double: the reason of each visit, the question about waiting changes (confirmed by keyboard,
// cancelled, closed by itself when the shop took the change) and the progress card.
#include "entites/journal_modification.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/valeur_observable.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "presentation/widgets/dialogs/dialog_modifications_en_attente.h"
#include "presentation/widgets/feedback/barre_progression_sync.h"
#include "presentation/widgets/feedback/feedback_synchronisation.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "services/marques/fixture_marques.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using tests::attendre;

// The values a page remembers between two visits.
struct PageVue {
    // Zero and nullopt mean nothing has been seen yet; a test that wants another reason than a
    // stale counter copies the current counter in first.
    ValeurObservable<int> cache{0};
    ValeurObservable<std::optional<qint64>> langue{std::nullopt};
    ValeurObservable<std::optional<QString>> serveur{std::nullopt};
    ValeurObservable<int> boutique{0};

    // Hands out addresses of this object's own fields, which the check reads and updates, so the
    // object has to outlive the check. A null shop pointer switches off the shop comparison.
    ValeursVuesPage vues(bool avecBoutique) { return {&cache, &langue, &serveur, avecBoutique ? &boutique : nullptr}; }
};

// How a detached synchronisation ended: a result, or the text of its exception. While both are
// empty it is still running, which is what the tests poll for.
struct IssueSynchronisation {
    std::optional<bool> resultat;
    std::optional<QString> erreur;
};

// Both parameters are taken by value so that they live in the coroutine's frame: the task runs
// detached and may still write its outcome after the caller's expression is gone.
QCoro::Task<> suivre(QCoro::Task<bool> tache, std::shared_ptr<IssueSynchronisation> issue)
{
    try {
        issue->resultat = co_await std::move(tache);
    } catch (const std::exception& e) {
        issue->erreur = QString::fromUtf8(e.what());
    }
}

// Polls by letting the event loop run between tries: with 5000 ms, at most 500 pauses of 10 ms. A
// predicate that already holds costs no pause.
template <typename Predicat>
bool attendreQue(Predicat predicat, int ms = 5000)
{
    for (int i = 0; i < ms / 10 && !predicat(); ++i)
        tests::patienter(std::chrono::milliseconds(10));
    // Asked once more so that a change during the last pause still counts. The predicate may
    // therefore run again after having held, and must have no side effects.
    return predicat();
}

// Puts a page and its feedback view in a shown window over the base fixture's managers, queue,
// journal and shop double. Tests start a synchronisation through `synchroniser`, act on
// `dialogue()`, then poll the returned outcome.
class SynchronisationPageTest : public tests::MarquesFournisseursTest {
protected:
    void SetUp() override
    {
        MarquesFournisseursTest::SetUp();
        // Long enough for a message to be still on screen when a test reads it after polling. The
        // duration is shared by all hosts, so TearDown sets it again.
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(5));
        fenetre.resize(800, 600);
        page = new QWidget(&fenetre);
        auto* disposition = new QVBoxLayout(&fenetre);
        disposition->addWidget(page);
        vue = new VueFeedbackSynchronisation(feedback, page);
        // A child widget counts as visible only when its window is shown, and the tests rely on
        // isVisible() for the dialog, the card and the views.
        fenetre.show();
    }

    void TearDown() override
    {
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(1));
        MarquesFournisseursTest::TearDown();
    }

    // Text of the message on screen, or an empty string when there is no host or no message. Line
    // breaks become spaces so that it compares with the plain translation.
    QString snackBar() const
    {
        const auto* hote = fenetre.findChild<HoteSnackBars*>();
        QWidget* snack = hote ? hote->snackBarAffichee() : nullptr;
        return snack ? snack->findChild<QLabel*>("texteSnackBar")->text().replace(u'\n', u' ') : QString();
    }

    // Starts the synchronisation without waiting for it, so that the test can answer the question
    // meanwhile. The loading callbacks capture test locals by reference, hence each test waits for
    // the outcome before it returns.
    std::shared_ptr<IssueSynchronisation> synchroniser(TypeSynchronisation type, std::function<QCoro::Task<>()> chargement)
    {
        auto issue = std::make_shared<IssueSynchronisation>();
        demarrerDetache(suivre(HelperScreen::demarrerSynchronisationAvecFeedback(
                                   std::move(chargement), page, {}, *env.serveurs, feedback, QStringLiteral("Marques"), type),
                               issue));
        return issue;
    }

    // A brand change the shop refuses (so it waits as failed), or holds for `delai` first.
    void changementMarqueEnAttente(std::optional<std::chrono::milliseconds> delai = std::nullopt)
    {
        marquePartout(1, QStringLiteral("Acme"));
        tests::ReponseProgrammee reponse;
        // Only a brand update matches, so the other requests the shop receives do not use up this
        // answer.
        reponse.condition = [](const tests::RequeteRecue& r) {
            return r.methode == QLatin1String("PUT") && r.chemin.contains(QLatin1String("manufacturers"));
        };
        if (delai)
            reponse.delai = *delai;
        else
            reponse.statut = 500;
        reponse.corps = "refus";
        boutique.programmer(reponse);
        attendre(marques->modifierMarqueParChamp(QStringLiteral("name"), std::nullopt, 1, QStringLiteral("Acme 2")));
        // Returns only once the change is in the state the test needs: failed after the 500, or in
        // progress while the shop holds it. A fatal assertion leaves this helper alone, not the
        // calling test.
        if (!delai)
            ASSERT_EQ(attendreFinEntree().statut, StatutSynchronisation::echec);
        else
            ASSERT_TRUE(attendreQue([&] { return toutLeJournal().value(0).statut == StatutSynchronisation::enCours; }));
    }

    // Looked up afresh at each call because the dialog can close between two polls; null when none
    // is open. It goes through `page`, so it must not be called once the page is deleted.
    DialogModificationsEnAttente* dialogue() const { return page->findChild<DialogModificationsEnAttente*>(); }

    QWidget fenetre;
    QWidget* page = nullptr;
    GestionnaireFeedbackSynchronisation feedback;
    VueFeedbackSynchronisation* vue = nullptr;
};

TEST_F(SynchronisationPageTest, RaisonDeChaqueVisite)
{
    connecter(MethodeOperation::api);
    // A profile is remembered by its name and by the shop it reaches.
    const Serveur actuel = *attendre(env.serveurs->lireServeurActuel());
    // Same form as the check stores: the name, the 0x1f separator, then the imprint of the shop.
    // The comparisons below need the two to match exactly.
    const QString serveurActuel = actuel.nom + QChar(0x1f) + GestionnaireServeurs::empreinteBoutique(actuel);
    PageVue produits;
    PageVue reglages;
    // With the counters already up to date, the first visit can only be explained by the language
    // and server still being empty.
    produits.cache.definir(env.configuration->compteurCache());
    produits.boutique.definir(env.configuration->compteurBoutique());
    reglages.cache.definir(env.configuration->compteurCache());
    // Every call is a visit: it returns one reason and also updates what the page remembers, so
    // the order of the expectations below matters.
    auto raison = [](PageVue& p, bool avecBoutique) {
        return attendre(HelperScreen::verifierBesoinRechargement(p.vues(avecBoutique))).value_or("aucune");
    };

    EXPECT_EQ(raison(produits, true), "premiere_visite");
    EXPECT_EQ(produits.serveur.valeur(), serveurActuel);
    EXPECT_EQ(raison(produits, true), "aucune");

    env.configuration->viderCacheMemoire();
    EXPECT_EQ(raison(produits, true), "cache_vide");

    // Another server and another language were seen last time.
    produits.serveur.definir(QStringLiteral("Ancien"));
    produits.langue.definir(7);
    // Both differ, and the server wins. The same pass stores the new language too, so the language
    // is not reported at the following visit.
    EXPECT_EQ(raison(produits, true), "changement_serveur");
    EXPECT_EQ(produits.langue.valeur(), env.configuration->lireIdLangueSelectionnee());
    EXPECT_EQ(produits.serveur.valeur(), serveurActuel);

    produits.langue.definir(7);
    EXPECT_EQ(raison(produits, true), "changement_langue");

    // Two events at once: a new shop and an emptied cache. The cache reason comes first and leaves
    // the shop counter unread, so the shop change is reported at the next visit, and the third
    // finds nothing.
    boutiquesEnCache({1, 2});
    attendre(env.configuration->definirBoutiqueSelectionnee(Boutique{.idShop = 2, .nom = "B2"}));
    env.configuration->viderCacheMemoire();
    EXPECT_EQ(raison(produits, true), "cache_vide");
    EXPECT_EQ(raison(produits, true), "changement_boutique");
    EXPECT_EQ(raison(produits, true), "aucune");
    // A page without the shop counter never reloads for the shop.
    EXPECT_EQ(raison(reglages, false), "cache_vide");
    EXPECT_EQ(raison(reglages, false), "aucune");
    // Choosing a shop without emptying the cache: the page that follows the shop counter reloads,
    // the other stays as it is before and after.
    attendre(env.configuration->definirBoutiqueSelectionnee(Boutique{.idShop = 1, .nom = "B1"}));
    EXPECT_EQ(raison(reglages, false), "aucune");
    EXPECT_EQ(raison(produits, true), "changement_boutique");
    EXPECT_EQ(raison(reglages, false), "aucune");

    // The connected profile edited to reach another shop: disconnected, its memory dropped, and
    // every page reloads once.
    Serveur deplace = actuel;
    // Only the address changes while the name stays. The reason given is the dropped cache rather
    // than a server change, once for each page.
    deplace.urlApi = QStringLiteral("http://127.0.0.1:9/api");
    attendre(env.serveurs->modifierServeur(deplace));
    EXPECT_EQ(raison(produits, true), "cache_vide");
    EXPECT_EQ(raison(reglages, false), "cache_vide");
    EXPECT_EQ(raison(produits, true), "aucune");
}

TEST_F(SynchronisationPageTest, RechargementApresLaProchaineImageEtDrapeauEfface)
{
    connecter(MethodeOperation::api);
    PageVue p;
    QList<bool> rechargements;
    QList<bool> drapeaux;
    bool enCours = false;
    // The page keeps the running flag itself: the check raises and lowers it through the callback
    // and reads it back as the last argument.
    auto visiter = [&] {
        HelperScreen::verifierEtRechargerSiNecessaire(
            p.vues(true), page, [&](bool force) { rechargements.append(force); },
            [&](bool v) {
                enCours = v;
                drapeaux.append(v);
            },
            enCours);
    };

    // The flag is raised before this call returns; that is what makes the second call a no-op, and
    // what makes the wait below meaningful.
    visiter();
    visiter(); // while the first check runs: ignored
    EXPECT_TRUE(rechargements.isEmpty());
    ASSERT_TRUE(attendreQue([&] { return !enCours; }));
    // A first visit loads without forcing; the server change further down forces.
    EXPECT_EQ(rechargements, (QList<bool>{false}));

    p.serveur.definir(QStringLiteral("Ancien"));
    visiter();
    ASSERT_TRUE(attendreQue([&] { return !enCours && rechargements.size() == 2; }));
    EXPECT_EQ(rechargements.last(), true);

    visiter();
    // Leaves time for an unwanted reload to show up before its absence is checked.
    tests::patienter(std::chrono::milliseconds(100));
    EXPECT_FALSE(enCours);
    EXPECT_EQ(rechargements.size(), 2);
    // One true and false pair for each of the three checks that ran, the last included although it
    // reloaded nothing. The ignored call adds no pair.
    EXPECT_EQ(drapeaux, (QList<bool>{true, false, true, false, true, false}));
}

TEST_F(SynchronisationPageTest, UnRechargementDecideLaPageCacheeAttendSaProchaineApparition)
{
    connecter(MethodeOperation::api);
    PageVue p;
    QList<bool> rechargements;
    bool enCours = false;
    auto visiter = [&] {
        HelperScreen::verifierEtRechargerSiNecessaire(
            p.vues(true), page, [&](bool force) { rechargements.append(force); }, [&](bool v) { enCours = v; }, enCours);
    };

    // The user leaves the section before the check after the next frame has run.
    visiter();
    // Hidden before the event loop has run again, so the check ends with the page out of sight:
    // the flag comes down but the reload is kept for later.
    page->hide();
    ASSERT_TRUE(attendreQue([&] { return !enCours; }));
    tests::patienter(std::chrono::milliseconds(50));
    EXPECT_TRUE(rechargements.isEmpty());

    // Showing the page is enough to run the kept reload; no new visit is made here.
    page->show();
    ASSERT_TRUE(attendreQue([&] { return !rechargements.isEmpty(); }));
    EXPECT_EQ(rechargements, (QList<bool>{false}));
    // Once only: the next showings with nothing new reload nothing.
    page->hide();
    page->show();
    visiter();
    ASSERT_TRUE(attendreQue([&] { return !enCours; }));
    tests::patienter(std::chrono::milliseconds(50));
    EXPECT_EQ(rechargements.size(), 1);

    // Another server seen while hidden: the reload at the showing is forced.
    p.serveur.definir(QStringLiteral("Ancien"));
    visiter();
    page->hide();
    ASSERT_TRUE(attendreQue([&] { return !enCours; }));
    page->show();
    ASSERT_TRUE(attendreQue([&] { return rechargements.size() == 2; }));
    // The forced mark is kept along with the postponed reload.
    EXPECT_EQ(rechargements.last(), true);
}

// No call to `connecter` here, so there is no current server. The synchronisation then answers
// false with a message, instead of throwing, and neither loads nor shows progress.
TEST_F(SynchronisationPageTest, SansServeurActuelRienNeDemarre)
{
    bool charge = false;
    auto issue = synchroniser(TypeSynchronisation::marques, [&]() -> QCoro::Task<> {
        charge = true;
        co_return;
    });
    ASSERT_TRUE(attendreQue([&] { return issue->resultat.has_value(); }));
    EXPECT_FALSE(*issue->resultat);
    EXPECT_FALSE(charge);
    EXPECT_EQ(snackBar(), traduire("erreurs.aucun_serveur_connecte"));
    EXPECT_FALSE(feedback.etatActuel().estVisible);
}

TEST_F(SynchronisationPageTest, ConfirmerAuClavierAnnuleLesChangementsPuisChargeAvecLaCarte)
{
    connecter(MethodeOperation::api);
    changementMarqueEnAttente();
    // Sampled from inside the loading step, because the card shows only while the synchronisation
    // runs and could be gone by the time the result is in.
    bool carteVue = false;
    auto issue = synchroniser(TypeSynchronisation::marques, [&]() -> QCoro::Task<> {
        carteVue = vue->isVisible() && vue->carte() && vue->carte()->isVisible();
        co_return;
    });
    // A refused change still counts as waiting, so the question opens for it.
    ASSERT_TRUE(attendreQue([&] { return dialogue() && dialogue()->isVisible(); }));
    EXPECT_EQ(dialogue()->nombreAffiche(), 1);

    // The focus starts on the cancelling button; Tab, then Space on the confirming one.
    ASSERT_TRUE(dialogue()->focusWidget());
    // With the focus starting here, a stray Space cancels and discards nothing; confirming takes a
    // deliberate move.
    EXPECT_EQ(dialogue()->focusWidget()->objectName(), DialogModificationsEnAttente::nomBoutonAnnuler);
    QTest::keyClick(dialogue()->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(dialogue()->focusWidget()->objectName(), DialogModificationsEnAttente::nomBoutonConfirmer);
    QTest::keyClick(dialogue()->focusWidget(), Qt::Key_Space);

    ASSERT_TRUE(attendreQue([&] { return issue->resultat.has_value(); }));
    EXPECT_TRUE(*issue->resultat);
    EXPECT_TRUE(carteVue);
    // Confirming does not delete the journal entry: it moves from failed to cancelled.
    EXPECT_EQ(toutLeJournal().value(0).statut, StatutSynchronisation::annule);
    EXPECT_EQ(feedback.etatActuel().pourcentage, 50);
}

// Two brand changes wait (one refused, one still on its way to the shop) beside a refused
// supplier change: the brand page's synchronisation stops at the question, counting only the
// brands; the count follows the queue while the question stays open, and nothing loads.
TEST_F(SynchronisationPageTest, DesChangementsDeMarquesEnAttenteOuvrentLaQuestion)
{
    connecter(MethodeOperation::api);
    // The condition copies the path because it runs later, when the reference is no longer valid.
    // Matching the end of the path separates brand 1 from brand 2.
    auto refuser = [&](const QString& chemin) {
        tests::ReponseProgrammee refus;
        refus.condition = [chemin](const tests::RequeteRecue& r) {
            return r.methode == QLatin1String("PUT") && r.chemin.endsWith(chemin);
        };
        refus.statut = 500;
        refus.corps = "refus";
        boutique.programmer(refus);
    };
    marquePartout(1, QStringLiteral("Acme"));
    marquePartout(2, QStringLiteral("Bolt"));
    fournisseurLocal(7, QStringLiteral("Forge"));
    refuser(QStringLiteral("manufacturers/1"));
    attendre(marques->modifierMarqueParChamp(QStringLiteral("name"), std::nullopt, 1, QStringLiteral("Acme 2")));
    // Each refusal is awaited before the next change is made, so that this end belongs to the
    // change just sent.
    ASSERT_EQ(attendreFinEntree().statut, StatutSynchronisation::echec);
    refuser(QStringLiteral("suppliers/7"));
    attendre(fournisseurs->modifierFournisseurParChamp(QStringLiteral("name"), 7, std::nullopt, QStringLiteral("Forge 2")));
    ASSERT_EQ(attendreFinEntree().statut, StatutSynchronisation::echec);
    tests::ReponseProgrammee lente;
    lente.condition = [](const tests::RequeteRecue& r) {
        return r.methode == QLatin1String("PUT") && r.chemin.endsWith(QLatin1String("manufacturers/2"));
    };
    // Has to outlast the opening of the question, so that the count can be seen at 2 before this
    // change goes through.
    lente.delai = std::chrono::milliseconds(1500);
    boutique.programmer(lente);
    attendre(marques->modifierMarqueParChamp(QStringLiteral("name"), std::nullopt, 2, QStringLiteral("Bolt 2")));
    // Entry 0 is the newest: the two earlier ones have already failed, so only the Bolt change can
    // be in progress.
    ASSERT_TRUE(attendreQue([&] { return toutLeJournal().value(0).statut == StatutSynchronisation::enCours; }));

    bool charge = false;
    auto issue = synchroniser(TypeSynchronisation::marques, [&]() -> QCoro::Task<> {
        charge = true;
        co_return;
    });
    ASSERT_TRUE(attendreQue([&] { return dialogue() && dialogue()->isVisible(); }));
    EXPECT_TRUE(dialogue()->isModal());
    const auto* contenu = dialogue()->findChild<QLabel*>("contenu");
    ASSERT_TRUE(contenu);
    const auto texteContenu = [](int nombre) {
        return traduire("synchronisation.messages.confirmer_suppression_avant_sync_contenu", {{"count", nombre}});
    };
    // Acme refused and Bolt in flight make 2; the supplier Forge is left out.
    EXPECT_EQ(dialogue()->nombreAffiche(), 2);
    EXPECT_EQ(contenu->text(), texteContenu(2));
    EXPECT_FALSE(feedback.etatActuel().estVisible);

    // The held brand change goes through: one left, the question still waits for the user.
    ASSERT_TRUE(attendreQue([&] { return dialogue() && dialogue()->nombreAffiche() == 1; }));
    EXPECT_EQ(contenu->text(), texteContenu(1));
    // Lets the layout settle after the text changed, before its height is measured.
    tests::patienter(std::chrono::milliseconds(200));
    EXPECT_GE(contenu->height(), contenu->heightForWidth(contenu->width()));
    ASSERT_TRUE(dialogue() && dialogue()->isVisible());
    EXPECT_FALSE(issue->resultat.has_value());
    EXPECT_FALSE(charge);

    QTest::mouseClick(dialogue()->findChild<QPushButton*>(DialogModificationsEnAttente::nomBoutonAnnuler), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return issue->resultat.has_value(); }));
    EXPECT_FALSE(*issue->resultat);
    EXPECT_FALSE(charge);
    // Acme and Forge remain, since this count covers every kind. Bolt went through, and cancelling
    // touched nothing.
    EXPECT_EQ(attendre(queue->compterModificationsNonSynchronisees()), 2);
}

// The question gives its wrapped text the height it needs, shown on its own and laid in a page
// (as the screenshots show it), in each interface language.
TEST_F(SynchronisationPageTest, LaQuestionDonneASonTexteLaHauteurVoulue)
{
    // Compares the label's real height with the height its text needs at its real width, then
    // checks that neither button overlaps it. The pause lets the layout finish first.
    auto verifier = [](DialogModificationsEnAttente* d) {
        tests::patienter(std::chrono::milliseconds(50));
        const QLabel* contenu = d->findChild<QLabel*>("contenu");
        ASSERT_TRUE(contenu);
        EXPECT_GE(contenu->height(), contenu->heightForWidth(contenu->width())) << contenu->text().toStdString();
        for (const char* nom : {DialogModificationsEnAttente::nomBoutonAnnuler, DialogModificationsEnAttente::nomBoutonConfirmer})
            EXPECT_FALSE(contenu->geometry().intersects(d->findChild<QPushButton*>(nom)->geometry())) << nom;
    };
    for (const char* langue : {"fr", "en", "es"}) {
        SCOPED_TRACE(langue);
        Traductions::instance().changerLangue(QString::fromLatin1(langue));
        // Three languages, two counts and two ways of showing make twelve checks.
        for (const qint64 nombre : {1, 3}) {
            auto* seule = new DialogModificationsEnAttente(nombre, {TypeEntite::marque}, *queue, page);
            seule->open();
            verifier(seule);
            delete seule;

            QWidget hote;
            hote.resize(900, 600);
            auto* colonne = new QVBoxLayout(&hote);
            auto* posee = new DialogModificationsEnAttente(nombre, {TypeEntite::marque}, *queue, &hote);
            // Turns the dialog into an ordinary child widget; as a window of its own it would not
            // be laid out in the column. It is destroyed with `hote` at the end of each round.
            posee->setWindowFlags(Qt::Widget);
            colonne->addWidget(posee, 0, Qt::AlignHCenter);
            colonne->addStretch();
            hote.show();
            verifier(posee);
        }
    }
    // The language belongs to a shared instance, so French is put back for the tests that follow.
    Traductions::instance().changerLangue(QStringLiteral("fr"));
}

TEST_F(SynchronisationPageTest, AnnulerLaQuestionNeSynchroniseRien)
{
    connecter(MethodeOperation::api);
    changementMarqueEnAttente();
    bool charge = false;
    auto issue = synchroniser(TypeSynchronisation::marques, [&]() -> QCoro::Task<> {
        charge = true;
        co_return;
    });
    ASSERT_TRUE(attendreQue([&] { return dialogue() && dialogue()->isVisible(); }));
    // Escape counts as a no, like the cancelling button.
    QTest::keyClick(dialogue(), Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([&] { return issue->resultat.has_value(); }));
    EXPECT_FALSE(*issue->resultat);
    EXPECT_FALSE(charge);
    EXPECT_EQ(toutLeJournal().value(0).statut, StatutSynchronisation::echec);

    // Kinds that the queue never holds are not asked about.
    for (const TypeSynchronisation type : {TypeSynchronisation::adresses, TypeSynchronisation::pays, TypeSynchronisation::langues}) {
        // No entity kinds for this type means no question, even though the refused brand change is
        // still waiting.
        EXPECT_FALSE(HelperScreen::typesEntitesPourSynchronisation(type));
        auto sansQuestion = synchroniser(type, []() -> QCoro::Task<> { co_return; });
        ASSERT_TRUE(attendreQue([&] { return sansQuestion->resultat.has_value(); }));
        EXPECT_TRUE(*sansQuestion->resultat);
        EXPECT_FALSE(dialogue());
        // Each round starts with the progress hidden again.
        feedback.masquer();
    }
}

// The page gone while the question is open (the program ending): the synchronisation answers
// no, once the page is gone, and nothing is loaded or cleared.
TEST_F(SynchronisationPageTest, LaPageDetruitePendantLaQuestionNeSynchroniseRien)
{
    connecter(MethodeOperation::api);
    changementMarqueEnAttente();
    bool charge = false;
    auto issue = synchroniser(TypeSynchronisation::marques, [&]() -> QCoro::Task<> {
        charge = true;
        co_return;
    });
    ASSERT_TRUE(attendreQue([&] { return dialogue() && dialogue()->isVisible(); }));
    // Takes the open dialog and the feedback view along, as both are below the page.
    delete page;
    page = nullptr;
    // Delivers what the destruction queued; the answer must be there right after, without polling.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(issue->resultat.has_value());
    EXPECT_FALSE(*issue->resultat);
    EXPECT_FALSE(charge);
    EXPECT_EQ(toutLeJournal().value(0).statut, StatutSynchronisation::echec);
}

TEST_F(SynchronisationPageTest, LaBoutiqueAccepteLeChangementPendantLaQuestion)
{
    connecter(MethodeOperation::api);
    changementMarqueEnAttente(std::chrono::milliseconds(1500));
    auto issue = synchroniser(TypeSynchronisation::marques, []() -> QCoro::Task<> { co_return; });
    ASSERT_TRUE(attendreQue([&] { return dialogue() && dialogue()->isVisible(); }));

    // Nobody touches the dialog: the shop takes the held change after 1.5 seconds, nothing is left
    // to ask about, and the synchronisation goes on as if confirmed.
    ASSERT_TRUE(attendreQue([&] { return issue->resultat.has_value(); }));
    EXPECT_TRUE(*issue->resultat);
    EXPECT_EQ(toutLeJournal().value(0).statut, StatutSynchronisation::synchronise);
    EXPECT_EQ(snackBar(), traduire("synchronisation.messages.modifications_synchronisees_sync_en_cours"));
}

// Both progress views show only while the state is visible and running; the compact one covers
// its area and shows the message only when there is one.
TEST_F(SynchronisationPageTest, LesVuesDeProgressionSeulementVisiblesEtEnCours)
{
    auto* zone = new QWidget(page);
    zone->resize(400, 300);
    zone->show();
    QWidget* carte =
        HelperOperationsBlocVues::construireFeedbackSynchronisation({}, feedback, TypeSynchronisation::marques, page);
    QWidget* compacte = HelperOperationsBlocVues::construireFeedbackSynchronisationCompact(feedback, zone);
    struct Cas {
        bool visible;
        bool enCours;
        QString message;
    };
    // Visible and running together, each alone, both with an empty message, and neither.
    const Cas cas[] = {{true, true, "Marques"}, {true, false, "Marques"}, {false, true, "Marques"}, {true, true, ""},
                       {false, false, ""}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(QStringLiteral("visible %1, en cours %2, « %3 »").arg(c.visible).arg(c.enCours).arg(c.message).toStdString());
        EtatSynchronisation::Changements changements;
        changements.estVisible = c.visible;
        changements.estEnCours = c.enCours;
        changements.message = c.message;
        // Sets the state directly, without a synchronisation. The views are checked at once, so
        // they must follow the change within this call.
        feedback.notifierEtat.definir(EtatSynchronisation::initial().copyWith(changements));
        const bool affichee = c.visible && c.enCours;
        EXPECT_EQ(carte->isVisible(), affichee);
        EXPECT_EQ(compacte->isVisible(), affichee);
        if (!affichee)
            continue;
        EXPECT_EQ(compacte->geometry(), zone->rect());
        // Only visible labels count: with an empty message the list must be empty, not hold one
        // blank text.
        QStringList textes;
        for (const QLabel* l : compacte->findChildren<QLabel*>()) {
            if (l->isVisible())
                textes.append(l->text());
        }
        EXPECT_EQ(textes, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
}

TEST_F(SynchronisationPageTest, UneEtapeQuiEchoueFinitLeFeedbackEnErreur)
{
    connecter(MethodeOperation::api);
    QStringList erreurs;
    // Errors are collected as they pass, since a later state may replace the error before the test
    // looks.
    QObject::connect(&feedback.notifierEtat, &SignalValeurObservable::valeurChangee, page, [&] {
        if (feedback.notifierEtat.valeur().estErreur)
            erreurs.append(feedback.notifierEtat.valeur().message);
    });
    // The co_return after the throw is never reached, but it makes the lambda a coroutine: the
    // exception is then stored in the task and surfaces when it is awaited.
    auto issue = synchroniser(TypeSynchronisation::marques,
                              []() -> QCoro::Task<> { throw std::runtime_error("boutique muette"); co_return; });
    ASSERT_TRUE(attendreQue([&] { return issue->erreur.has_value(); }));
    // The error reaches the caller with its text unchanged, besides being shown in the feedback.
    EXPECT_EQ(issue->erreur, "boutique muette");
    ASSERT_FALSE(erreurs.isEmpty());
    EXPECT_EQ(erreurs.first(), traduire("erreurs.erreur_synchronisation", {{"details", "boutique muette"}}));
    EXPECT_FALSE(vue->isVisible());
}

} // namespace
