// The change queue on a real local database: debounced passes, the retry delays on an
// injected clock, the attempt rules (cancelled, superseded, interrupted entries), retries,
// counts and deletions limited to the current server, and the published pending list.
#include "services/core/environnement_serveurs.h"

#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/utils/service_journal.h"
#include "support/attente.h"

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <gmock/gmock.h>

namespace tests {
namespace {

class QueueModificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installer();
        Serveur s = profilServeur(QStringLiteral("a"), QStringLiteral("A"));
        env.enregistrer(s, true);
        worker = std::make_shared<WorkerJournalSqlite>(env.worker->database());
        journal = std::make_shared<ServiceJournal>(worker, env.configuration, env.debug);
        instant = DateHeure::maintenant();
    }
    void TearDown() override
    {
        if (queue)
            queue->dispose();
        patienter(std::chrono::milliseconds(50));
        queue.reset();
        env.retirer();
    }

    void creerQueue(std::chrono::milliseconds regroupement = std::chrono::milliseconds(20))
    {
        queue = std::make_shared<GestionnaireQueueModifications>(
            env.debug, worker, journal, DelaisQueueModifications{.periode = std::chrono::hours(1), .regroupement = regroupement},
            [this] { return instant; });
    }

    // A customer change fails every attempt (customers are never sent); a recorded creation
    // counts as sent at once.
    JournalModification entree(TypeEntite type, qint64 id, const QString& champ, bool reussit,
                               const QString& serveur = QStringLiteral("A"))
    {
        JournalModification e;
        e.typeEntite = type;
        e.idEntite = id;
        e.nomEntite = QStringLiteral("Entité");
        e.typeModification = reussit ? TypeModification::creation : TypeModification::modification;
        e.champModifie = champ;
        e.ancienneValeur = QStringLiteral("avant");
        e.nouvelleValeur = QStringLiteral("après");
        e.dateModification = DateHeure::maintenant().ajouterMicrosecondes(++decalage * 1000);
        e.serveur = serveur;
        return e;
    }
    qint64 stocker(JournalModification e)
    {
        attendre(worker->sauvegarderModification(e));
        return attendre(worker->lireModifications()).first().id.value();
    }
    JournalModification lue(qint64 id) { return attendre(worker->lireModificationParId(id)).value(); }
    qsizetype tentativesJournalisees() const
    {
        qsizetype n = 0;
        for (const MessageDebug& m : env.debug->messages())
            n += m.message.startsWith(QStringLiteral("🔄 Sync")) ? 1 : 0;
        return n;
    }
    // Triggers a pass and lets it run.
    void passe()
    {
        queue->traiterModificationsEnAttenteMaintenant();
        patienter(std::chrono::milliseconds(250));
    }

    EnvironnementServeurs env;
    std::shared_ptr<WorkerJournalSqlite> worker;
    std::shared_ptr<ServiceJournal> journal;
    std::shared_ptr<GestionnaireQueueModifications> queue;
    DateHeure instant;
    int decalage = 0;
};

TEST_F(QueueModificationsTest, DeuxDemandesRapprocheesDonnentUnePasseApresLaDerniere)
{
    creerQueue(std::chrono::milliseconds(300));
    const qint64 id = stocker(entree(TypeEntite::marque, 4, QStringLiteral("name"), true));
    QList<qint64> passes;
    QElapsedTimer chrono;
    QObject::connect(queue.get(), &GestionnaireQueueModifications::streamModificationsEnAttente, queue.get(),
                     [&](const QList<JournalModification>&) { passes.append(chrono.elapsed()); });
    chrono.start();
    queue->traiterModificationsEnAttenteMaintenant();
    patienter(std::chrono::milliseconds(100));
    const qint64 seconde = chrono.elapsed();
    queue->traiterModificationsEnAttenteMaintenant();
    patienter(std::chrono::milliseconds(800));

    EXPECT_EQ(tentativesJournalisees(), 1);
    EXPECT_EQ(lue(id).statut, StatutSynchronisation::synchronise);
    ASSERT_FALSE(passes.isEmpty());
    // Timers may fire a few ms early; a pass timed from the first call would come ~100 ms sooner.
    EXPECT_GE(passes.first(), seconde + 250);
}

TEST_F(QueueModificationsTest, UnEchecRedevientDuApres60PuisApres120SecondesPuisJamais)
{
    creerQueue();
    const qint64 id = stocker(entree(TypeEntite::client, 8, QStringLiteral("email"), false));
    passe();
    ASSERT_EQ(lue(id).nombreTentatives, 1);
    EXPECT_EQ(lue(id).statut, StatutSynchronisation::echec);
    EXPECT_EQ(lue(id).messageErreur, traduire(QStringLiteral("erreurs.erreur_inconnue")));

    struct Cas {
        qint64 secondesDepuisEchec;
        qint64 tentativesAttendues;
    };
    const QList<Cas> cas{{59, 1}, {60, 2}, {119, 2}, {120, 3}, {100000, 3}};
    for (const Cas& c : cas) {
        instant = lue(id).dateDerniereTentative.value().ajouterSecondes(c.secondesDepuisEchec);
        passe();
        EXPECT_EQ(lue(id).nombreTentatives, c.tentativesAttendues) << c.secondesDepuisEchec;
    }
    // The user's retry ignores the limit and the delay, and answers true though it failed again.
    EXPECT_TRUE(attendre(queue->retryModification(id)));
    EXPECT_EQ(lue(id).nombreTentatives, 4);
}

TEST_F(QueueModificationsTest, UnRefus400NEstJamaisRetente)
{
    creerQueue();
    struct Cas {
        QString message;
        bool retentable;
    };
    const QList<Cas> cas{{QStringLiteral("[400] Bad Request"), false},
                         {QStringLiteral("Produit 1400 introuvable"), true},
                         {QStringLiteral("Délai de 400 ms dépassé"), true}};
    for (const Cas& c : cas) {
        const qint64 id = stocker(entree(TypeEntite::client, 20 + decalage, QStringLiteral("email"), false));
        attendre(worker->mettreAJourStatut(id, StatutSynchronisation::echec, instant.ajouterSecondes(-1000), c.message, 1));
        passe();
        EXPECT_EQ(lue(id).nombreTentatives, c.retentable ? 2 : 1) << c.message.toStdString();
        EXPECT_EQ(attendre(queue->retryModification(id)), c.retentable) << c.message.toStdString();
    }
}

// A cancel asked from a list shown before the queue took the entry: only an entry still
// waiting or failed becomes cancelled; one being sent or already sent keeps its status, and
// the answer says it is too late.
TEST_F(QueueModificationsTest, SeuleUneEntreeNonEnvoyeePeutEtreAnnulee)
{
    creerQueue();
    struct Cas {
        StatutSynchronisation statut;
        IssueAnnulation issue;
        StatutSynchronisation apres;
    };
    const QList<Cas> cas{
        {StatutSynchronisation::enAttente, IssueAnnulation::annulee, StatutSynchronisation::annule},
        {StatutSynchronisation::echec, IssueAnnulation::annulee, StatutSynchronisation::annule},
        {StatutSynchronisation::enCours, IssueAnnulation::tropTard, StatutSynchronisation::enCours},
        {StatutSynchronisation::synchronise, IssueAnnulation::tropTard, StatutSynchronisation::synchronise},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(nomValeur(c.statut).toStdString());
        const qint64 id = stocker(entree(TypeEntite::marque, 30 + decalage, QStringLiteral("name"), false));
        attendre(worker->mettreAJourStatut(id, c.statut));
        EXPECT_EQ(attendre(queue->annulerModification(id)), c.issue);
        EXPECT_EQ(lue(id).statut, c.apres);
        EXPECT_EQ(lue(id).synchronise, c.apres == StatutSynchronisation::synchronise);
    }
    EXPECT_EQ(attendre(queue->annulerModification(987654)), IssueAnnulation::echec);
}

TEST_F(QueueModificationsTest, UneEntreeAnnuleeOuRemplaceeNEstPasEnvoyee)
{
    creerQueue();
    // Cancelled: never attempted, even by the user's retry.
    const qint64 annulee = stocker(entree(TypeEntite::marque, 1, QStringLiteral("name"), true));
    EXPECT_EQ(attendre(queue->annulerModification(annulee)), IssueAnnulation::annulee);
    passe();
    EXPECT_FALSE(attendre(queue->retryModification(annulee)));
    EXPECT_EQ(lue(annulee).statut, StatutSynchronisation::annule);
    EXPECT_EQ(tentativesJournalisees(), 0);

    // An older change interrupted while being sent, then a newer one of the same field: after
    // the restart the newer is sent and the older never reaches the shop after it. Shop lists
    // are differences: both go.
    for (const QString& champ : {QStringLiteral("price"), QStringLiteral("shopIds")}) {
        JournalModification ancienne = entree(TypeEntite::produit, 5, champ, true);
        ancienne.statut = StatutSynchronisation::enCours;
        ancienne.nombreTentatives = 1;
        const qint64 idAncienne = stocker(ancienne);
        const qint64 idNouvelle = stocker(entree(TypeEntite::produit, 5, champ, true));
        EXPECT_EQ(attendre(worker->remettreEnAttenteInterrompues()), 1);
        EXPECT_EQ(lue(idAncienne).statut, StatutSynchronisation::enAttente);
        EXPECT_EQ(lue(idAncienne).nombreTentatives, 1);
        env.debug->viderMessages();
        passe();
        EXPECT_EQ(lue(idNouvelle).statut, StatutSynchronisation::synchronise) << champ.toStdString();
        const bool differences = champ == QLatin1String("shopIds");
        EXPECT_EQ(lue(idAncienne).statut, differences ? StatutSynchronisation::synchronise : StatutSynchronisation::annule)
            << champ.toStdString();
        EXPECT_EQ(tentativesJournalisees(), differences ? 2 : 1) << champ.toStdString();
    }

    // The newer change of the field is not due (its attempts are used up, it waits for the
    // user's retry): the older one due alone is cancelled unsent, never sent over it.
    const qint64 idAncienneDue = stocker(entree(TypeEntite::produit, 6, QStringLiteral("price"), true));
    attendre(worker->mettreAJourStatut(idAncienneDue, StatutSynchronisation::enCours)); // kept beside the newer
    const qint64 idBloquee = stocker(entree(TypeEntite::produit, 6, QStringLiteral("price"), true));
    attendre(worker->mettreAJourStatut(idBloquee, StatutSynchronisation::echec, instant, QStringLiteral("délai dépassé"), 3));
    attendre(worker->mettreAJourStatut(idAncienneDue, StatutSynchronisation::enAttente));
    env.debug->viderMessages();
    passe();
    EXPECT_EQ(lue(idAncienneDue).statut, StatutSynchronisation::annule);
    EXPECT_EQ(lue(idBloquee).statut, StatutSynchronisation::echec);
    EXPECT_EQ(tentativesJournalisees(), 0);
}

// The guard each attempt runs before it sends an entry: a later change of exactly the same
// field (entity, language, combination, shop and server), not cancelled, replaces it; nothing
// else does. The retry of that single entry is then cancelled, never sent over the later one.
TEST_F(QueueModificationsTest, SeuleUneModificationPlusRecenteDuMemeChampRemplaceUneEntree)
{
    struct Cas {
        const char* nom;
        std::function<void(JournalModification&)> autre; // how the other entry differs
        bool avant;                                       // the other one is stored first
        bool remplace;
    };
    const auto plusTard = [](JournalModification& e) { e.dateModification = e.dateModification.ajouterMicrosecondes(5000); };
    const QList<Cas> cas{
        {"later", plusTard, false, true},
        {"same date, stored after", [](JournalModification&) {}, false, true},
        {"same date, stored before", [](JournalModification&) {}, true, false},
        {"earlier", [](JournalModification& e) { e.dateModification = e.dateModification.ajouterMicrosecondes(-5000); },
         false, false},
        {"later but cancelled", [&](JournalModification& e) { plusTard(e); e.statut = StatutSynchronisation::annule; },
         false, false},
        {"other language", [&](JournalModification& e) { plusTard(e); e.idLangue = 2; }, false, false},
        {"other combination", [&](JournalModification& e) { plusTard(e); e.idDeclinaison = 3; }, false, false},
        {"other shop", [&](JournalModification& e) { plusTard(e); e.idShop = 2; }, false, false},
        {"other server", [&](JournalModification& e) { plusTard(e); e.serveur = QStringLiteral("B"); }, false, false},
        {"other field", [&](JournalModification& e) { plusTard(e); e.champModifie = QStringLiteral("wholesale_price"); },
         false, false},
        {"other product", [&](JournalModification& e) { plusTard(e); e.idEntite = 6; }, false, false},
    };
    creerQueue(std::chrono::hours(1));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        attendre(worker->viderTout());
        JournalModification base = entree(TypeEntite::produit, 5, QStringLiteral("price"), false);
        base.idLangue = 1;
        base.idShop = 1;
        base.nouvelleValeur = QStringLiteral("12");
        JournalModification autre = base;
        autre.nouvelleValeur = QStringLiteral("13");
        c.autre(autre);
        // Both kept side by side: the journal replaces a pending entry of the same field.
        const auto ranger = [this](JournalModification e) {
            const StatutSynchronisation statut = e.statut;
            attendre(worker->sauvegarderModification(e));
            qint64 id = 0;
            for (const JournalModification& l : attendre(worker->lireModifications()))
                id = std::max(id, l.id.value_or(0));
            attendre(worker->mettreAJourStatut(id, statut == StatutSynchronisation::annule ? statut
                                                                                          : StatutSynchronisation::synchronise));
            return id;
        };
        if (c.avant)
            ranger(autre);
        const qint64 idBase = ranger(base);
        if (!c.avant)
            ranger(autre);
        attendre(worker->mettreAJourStatut(idBase, StatutSynchronisation::echec, instant, QStringLiteral("refus")));
        EXPECT_EQ(attendre(worker->lireModificationEtEnAttenteEntite(idBase)).remplacee, c.remplace);

        env.debug->viderMessages();
        attendre(queue->retryModification(idBase));
        EXPECT_EQ(lue(idBase).statut, c.remplace ? StatutSynchronisation::annule : StatutSynchronisation::echec);
        EXPECT_EQ(tentativesJournalisees(), c.remplace ? 0 : 1);
    }
}

TEST_F(QueueModificationsTest, ListeComptesEtSuppressionsSeLimitentAuServeurActuel)
{
    creerQueue();
    stocker(entree(TypeEntite::marque, 1, QStringLiteral("name"), false));
    stocker(entree(TypeEntite::produit, 2, QStringLiteral("price"), false));
    const qint64 autreServeur = stocker(entree(TypeEntite::produit, 3, QStringLiteral("price"), false, QStringLiteral("B")));
    const qint64 envoyee = stocker(entree(TypeEntite::produit, 4, QStringLiteral("price"), false));
    attendre(worker->mettreAJourStatut(envoyee, StatutSynchronisation::synchronise));

    QList<QList<JournalModification>> publiees;
    QObject::connect(queue.get(), &GestionnaireQueueModifications::streamModificationsEnAttente, queue.get(),
                     [&](const QList<JournalModification>& l) { publiees.append(l); });

    const QList<JournalModification> liste = attendre(queue->lireModificationsEnAttente());
    ASSERT_EQ(liste.size(), 2);
    EXPECT_EQ(liste.first().idEntite, 2); // newest first
    EXPECT_EQ(attendre(queue->compterModificationsNonSynchronisees()), 2);
    const QList<TypeEntite> produits{TypeEntite::produit};
    EXPECT_EQ(attendre(queue->compterModificationsNonSynchronisees(produits)), 1);

    // Without kinds: exactly the two counted go; server B keeps its change.
    EXPECT_EQ(attendre(queue->supprimerModificationsNonSynchronisees()), 2);
    EXPECT_EQ(attendre(worker->lireModificationParId(autreServeur)).value().statut, StatutSynchronisation::enAttente);
    ASSERT_FALSE(publiees.isEmpty());
    EXPECT_TRUE(publiees.last().isEmpty());

    // The whole journal: every row, the pending one of server B logged as a warning.
    env.debug->viderMessages();
    EXPECT_EQ(attendre(queue->supprimerTout()), 2);
    EXPECT_THAT(env.journal(NiveauDebug::avertissement),
                ::testing::Contains(traduire(QStringLiteral("service_journal.modifications_en_attente_supprimees"),
                                             {{QStringLiteral("count"), 1}})));
    EXPECT_TRUE(attendre(worker->lireModifications()).isEmpty());
}

// Entity ids belong to one shop: deleting product 7 of server A leaves server B's product 7.
TEST_F(QueueModificationsTest, LaSuppressionParEntiteGardeLesEntreesDesAutresServeurs)
{
    creerQueue();
    const qint64 aEnAttente = stocker(entree(TypeEntite::produit, 7, QStringLiteral("price"), false));
    const qint64 aEnEchec = stocker(entree(TypeEntite::produit, 7, QStringLiteral("name"), false));
    attendre(worker->mettreAJourStatut(aEnEchec, StatutSynchronisation::echec));
    const qint64 bMemeId = stocker(entree(TypeEntite::produit, 7, QStringLiteral("price"), false, QStringLiteral("B")));
    const qint64 aAutreEntite = stocker(entree(TypeEntite::produit, 8, QStringLiteral("price"), false));

    EXPECT_EQ(attendre(queue->supprimerModificationsParEntite(TypeEntite::produit, 7)), 2);
    EXPECT_FALSE(attendre(worker->lireModificationParId(aEnAttente)).has_value());
    EXPECT_FALSE(attendre(worker->lireModificationParId(aEnEchec)).has_value());
    EXPECT_EQ(attendre(worker->lireModificationParId(bMemeId)).value().statut, StatutSynchronisation::enAttente);
    EXPECT_TRUE(attendre(worker->lireModificationParId(aAutreEntite)).has_value());
}

// A combination's changes are product changes: deleting combination 7 of product 3 drops that
// combination's waiting and failed entries only; product 7, the product's other combination
// and a change being sent keep theirs.
TEST_F(QueueModificationsTest, LaSuppressionDUneDeclinaisonGardeLeProduitDeMemeId)
{
    creerQueue();
    // Each on a field of its own: a second change of one field replaces the waiting one.
    const auto declinaison = [&](qint64 idProduit, std::optional<qint64> idDeclinaison, const QString& champ,
                                 const QString& serveur = "A") {
        JournalModification e = entree(TypeEntite::produit, idProduit, QStringLiteral("declinaison_") + champ, false, serveur);
        e.idDeclinaison = idDeclinaison;
        return stocker(e);
    };
    const qint64 enAttente = declinaison(3, 7, QStringLiteral("prixAjout"));
    const qint64 enEchec = declinaison(3, 7, QStringLiteral("reference"));
    attendre(worker->mettreAJourStatut(enEchec, StatutSynchronisation::echec));
    const qint64 enCours = declinaison(3, 7, QStringLiteral("poids"));
    attendre(worker->mettreAJourStatut(enCours, StatutSynchronisation::enCours));
    const qint64 produitMemeId = stocker(entree(TypeEntite::produit, 7, QStringLiteral("price"), false));
    const qint64 autreDeclinaison = declinaison(3, 8, QStringLiteral("prixAjout"));
    const qint64 champDuProduit = declinaison(3, std::nullopt, QStringLiteral("stock"));
    const qint64 autreServeur = declinaison(3, 7, QStringLiteral("ean13"), QStringLiteral("B"));
    QList<QList<JournalModification>> publiees;
    QObject::connect(queue.get(), &GestionnaireQueueModifications::streamModificationsEnAttente, queue.get(),
                     [&](const QList<JournalModification>& l) { publiees.append(l); });

    EXPECT_EQ(attendre(queue->supprimerModificationsDeclinaison(3, 7)), 2);
    EXPECT_FALSE(attendre(worker->lireModificationParId(enAttente)).has_value());
    EXPECT_FALSE(attendre(worker->lireModificationParId(enEchec)).has_value());
    for (const qint64 gardee : {enCours, produitMemeId, autreDeclinaison, champDuProduit, autreServeur})
        EXPECT_TRUE(attendre(worker->lireModificationParId(gardee)).has_value()) << gardee;
    ASSERT_FALSE(publiees.isEmpty());
    EXPECT_EQ(publiees.last().size(), 4);
}

TEST_F(QueueModificationsTest, ApresDisposeRienNEstPublieNiEnvoye)
{
    creerQueue();
    const qint64 id = stocker(entree(TypeEntite::marque, 1, QStringLiteral("name"), true));
    int publications = 0;
    QObject::connect(queue.get(), &GestionnaireQueueModifications::streamModificationsEnAttente, queue.get(),
                     [&](const QList<JournalModification>&) { ++publications; });
    queue->dispose();
    attendre(queue->actualiser());
    passe();
    EXPECT_EQ(publications, 0);
    EXPECT_EQ(lue(id).statut, StatutSynchronisation::enAttente);
}

} // namespace
} // namespace tests
