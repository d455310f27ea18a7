// The journal of changes on a real local database: which recordings replace a pending entry,
// the replacement's atomicity, the shop lists, renamed profiles, clearing and status updates.
#include "services/core/environnement_serveurs.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "services/utils/service_journal.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

// Each test builds its own environment, then puts a worker on that environment's database and a
// service on that same worker. Rows saved directly through the worker are therefore the ones the
// service reads and clears, and the other way round.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must run before the next two lines, which take the database, the configuration and the
        // debug object from env.
        env.installer();
        worker = std::make_shared<WorkerJournalSqlite>(env.worker->database());
        journal = std::make_shared<ServiceJournal>(worker, env.configuration, env.debug);
    }
    void TearDown() override { env.retirer(); }

    // A change of brand 5's name in language 1, on server "A".
    static JournalModification entree(const QString& nouvelle)
    {
        JournalModification e;
        e.typeEntite = TypeEntite::marque;
        e.idEntite = 5;
        e.nomEntite = QStringLiteral("Marque");
        e.champModifie = QStringLiteral("name");
        // The old value is derived from the new one, so a stored row shows which entry each half
        // came from: entree("un") goes from "avant-un" to "un".
        e.ancienneValeur = QStringLiteral("avant-") + nouvelle;
        e.nouvelleValeur = nouvelle;
        e.dateModification = DateHeure::maintenant();
        e.serveur = QStringLiteral("A");
        e.idLangue = 1;
        return e;
    }

    // Reads through the worker, not the service, so the assertions see the stored rows whatever
    // the service does.
    QList<JournalModification> lues() { return attendre(worker->lireModifications()); }

    EnvironnementServeurs env;
    std::shared_ptr<WorkerJournalSqlite> worker;
    std::shared_ptr<ServiceJournal> journal;
};

TEST_F(JournalTest, RemplacementDUneModificationEnAttente)
{
    // A case adjusts the first entry before it is stored and the second before it is saved over
    // it. The expected row count is 1 when the second replaces the first, and 2 when both must
    // stay.
    struct Cas {
        const char* nom;
        std::function<void(JournalModification& premiere)> preparer; // the first entry as stored
        std::function<void(JournalModification& seconde)> varier;
        int lignes;
    };
    const auto rien = [](JournalModification&) {};
    // The second entry replaces the first only if field, language, combination, shop, server and
    // shop fingerprint all match, and the first is neither being sent nor already sent. Each
    // two-row case breaks exactly one of these conditions, so a failure points to the condition
    // that was lost.
    const QList<Cas> cas{
        {"same field", rien, rien, 1},
        {"other language", rien, [](JournalModification& e) { e.idLangue = 2; }, 2},
        {"other combination", rien, [](JournalModification& e) { e.idDeclinaison = 9; }, 2},
        {"other shop", rien, [](JournalModification& e) { e.idShop = 2; }, 2},
        {"other server", rien, [](JournalModification& e) { e.serveur = QStringLiteral("B"); }, 2},
        {"other shop reached by the profile", [](JournalModification& e) { e.empreinteBoutique = QStringLiteral("a"); },
         [](JournalModification& e) { e.empreinteBoutique = QStringLiteral("b"); }, 2},
        {"other field", rien, [](JournalModification& e) { e.champModifie = QStringLiteral("active"); }, 2},
        {"being sent", [](JournalModification& e) { e.statut = StatutSynchronisation::enCours; }, rien, 2},
        {"already sent", [](JournalModification& e) { e.statut = StatutSynchronisation::synchronise; }, rien, 2},
        {"failed for good",
         [](JournalModification& e) {
             // A failed entry is still replaceable, but its error state must not survive: the
             // assertions below expect the remaining row to be pending, with 0 attempts and no
             // message.
             e.statut = StatutSynchronisation::echec;
             e.nombreTentatives = 3;
             e.messageErreur = QStringLiteral("HTTP 400");
         },
         rien, 1},
    };
    for (const Cas& c : cas) {
        // The cases share one database, so a row left by the previous case would distort the count
        // of the next.
        attendre(env.worker->database()->executer(QStringLiteral("DELETE FROM journal_modifications")));
        JournalModification premiere = entree(QStringLiteral("un"));
        c.preparer(premiere);
        attendre(worker->sauvegarderModification(premiere));
        JournalModification seconde = entree(QStringLiteral("deux"));
        // Two readings of the clock could be equal. Setting the second entry 5000 microseconds
        // after the first fixes the order, and the checks below expect the newest row first.
        seconde.dateModification = premiere.dateModification.ajouterMicrosecondes(5000);
        c.varier(seconde);
        attendre(worker->sauvegarderModification(seconde));

        const QList<JournalModification> lignes = lues();
        // Stops the whole test on a wrong count, which also keeps first() from being called on an
        // empty list.
        ASSERT_EQ(lignes.size(), c.lignes) << c.nom;
        // For "same field", "avant-un" to "un" followed by "avant-deux" to "deux" must leave the
        // single row "avant-un" to "deux".
        EXPECT_EQ(lignes.first().nouvelleValeur, QStringLiteral("deux")) << c.nom;
        // A replaced change never reached the shop: its old value is still the shop's.
        EXPECT_EQ(lignes.first().ancienneValeur, c.lignes == 1 ? QStringLiteral("avant-un") : QStringLiteral("avant-deux"))
            << c.nom;
        EXPECT_EQ(lignes.first().statut, StatutSynchronisation::enAttente) << c.nom;
        EXPECT_EQ(lignes.first().nombreTentatives, 0) << c.nom;
        EXPECT_EQ(lignes.first().messageErreur, std::nullopt) << c.nom;
        // With two rows the last is the older entry, whose status must be untouched by the second
        // save: one being sent stays enCours.
        if (c.lignes == 2)
            EXPECT_EQ(lignes.last().statut, premiere.statut) << c.nom;
    }
}

TEST_F(JournalTest, UneInsertionEchoueeGardeLaModificationRemplacee)
{
    attendre(worker->sauvegarderModification(entree(QStringLiteral("un"))));
    // Created after the first save, because the trigger aborts every later insert into the table.
    // Deletes still work, so a replacement that removed the old row without undoing it on failure
    // would leave the journal empty.
    attendre(env.worker->database()->executer(QStringLiteral(
        "CREATE TRIGGER refus_journal BEFORE INSERT ON journal_modifications BEGIN SELECT RAISE(ABORT, 'disque plein'); END")));
    EXPECT_ANY_THROW(attendre(worker->sauvegarderModification(entree(QStringLiteral("deux")))));
    const QList<JournalModification> lignes = lues();
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().nouvelleValeur, QStringLiteral("un"));
}

TEST_F(JournalTest, UneListeDeBoutiquesRemplaceeGardeSonAncienneValeur)
{
    JournalModification premiere = entree(QStringLiteral("1,2,3"));
    premiere.champModifie = QStringLiteral("shopIds");
    // The list of shops is recorded without a language, so this also covers replacement between
    // two entries whose language is absent.
    premiere.idLangue.reset();
    premiere.ancienneValeur = QStringLiteral("1,2");
    attendre(worker->sauvegarderModification(premiere));
    // The changes chain: "1,2" to "1,2,3", then "1,2,3" to "1,3". Merged, they must read "1,2" to
    // "1,3", without the intermediate list.
    JournalModification seconde = premiere;
    seconde.ancienneValeur = QStringLiteral("1,2,3");
    seconde.nouvelleValeur = QStringLiteral("1,3");
    attendre(worker->sauvegarderModification(seconde));

    const QList<JournalModification> lignes = lues();
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().ancienneValeur, QStringLiteral("1,2"));
    EXPECT_EQ(lignes.first().nouvelleValeur, QStringLiteral("1,3"));
}

TEST_F(JournalTest, EnregistrementParLeService)
{
    // The call below passes no shop, so the 2 expected in idShop can only come from this
    // selection, which has to be set before recording.
    env.configuration->idBoutiqueSelectionnee = 2;
    attendre(journal->enregistrerModification(TypeEntite::produit, 12, QStringLiteral("Chaise"), QStringLiteral("prix"),
                                              QStringLiteral("10"), QStringLiteral("12"), std::nullopt, 4,
                                              MethodeOperation::baseDonnees, QStringLiteral("A"), QStringLiteral("Moi")));
    const QList<JournalModification> lignes = attendre(journal->lireModifications());
    ASSERT_EQ(lignes.size(), 1);
    const JournalModification& e = lignes.first();
    EXPECT_TRUE(e.id.has_value());
    EXPECT_EQ(e.typeModification, TypeModification::modification);
    EXPECT_EQ(e.idShop, 2);
    EXPECT_EQ(e.idDeclinaison, 4);
    EXPECT_EQ(e.idLangue, std::nullopt);
    EXPECT_EQ(e.methodeSynchronisation, MethodeOperation::baseDonnees);
    EXPECT_EQ(e.serveur, QStringLiteral("A"));
    EXPECT_EQ(e.statut, StatutSynchronisation::enAttente);
}

TEST_F(JournalTest, UnProfilRenommeGardeSesModifications)
{
    Serveur s = profilServeur(QStringLiteral("srv-a"), QStringLiteral("A"));
    env.enregistrer(s);
    attendre(worker->sauvegarderModification(entree(QStringLiteral("un"))));
    JournalModification autre = entree(QStringLiteral("autre"));
    // This row is the control: renaming "A" must leave the changes of another server name alone.
    autre.serveur = QStringLiteral("B");
    attendre(worker->sauvegarderModification(autre));

    // Entries refer to their server by name, so the rename has to rewrite the stored rows or they
    // would no longer match the profile.
    s.nom = QStringLiteral("A renommé");
    attendre(env.serveurs->modifierServeur(s));

    QStringList serveurs;
    for (const JournalModification& e : lues())
        serveurs.append(e.serveur.value_or(QString()));
    serveurs.sort();
    EXPECT_EQ(serveurs, (QStringList{"A renommé", "B"}));
    // Taking another profile's name is refused: its changes never move to this profile.
    env.enregistrer(profilServeur(QStringLiteral("srv-b"), QStringLiteral("B")));
    Serveur commeB = s;
    // Differs from "B" by a leading space and by case, and must still count as the same name.
    commeB.nom = QStringLiteral(" b");
    EXPECT_THROW(attendre(env.serveurs->modifierServeur(commeB)), ErreurSimple);
    // The rows are read again after the refusal, since a rename that failed halfway could already
    // have moved some of them.
    QStringList apresRefus;
    for (const JournalModification& e : lues())
        apresRefus.append(e.serveur.value_or(QString()));
    apresRefus.sort();
    EXPECT_EQ(apresRefus, (QStringList{"A renommé", "B"}));
    // A later change of the same field under the new name replaces the pending one.
    JournalModification suivante = entree(QStringLiteral("trois"));
    suivante.serveur = QStringLiteral("A renommé");
    attendre(worker->sauvegarderModification(suivante));
    // One row for "A renommé" and one for "B". A count of 3 would mean the new change had not
    // found the renamed entry.
    EXPECT_EQ(lues().size(), 2);
}

TEST_F(JournalTest, ViderLeJournalSupprimeToutEtSignaleLesModificationsEnAttente)
{
    JournalModification envoyee = entree(QStringLiteral("un"));
    envoyee.statut = StatutSynchronisation::synchronise;
    attendre(worker->sauvegarderModification(envoyee));
    JournalModification autreServeur = entree(QStringLiteral("deux"));
    autreServeur.serveur = QStringLiteral("B");
    attendre(worker->sauvegarderModification(autreServeur));
    // This does not replace "un", which is already sent. Three rows are stored, two of them
    // pending on different servers, hence the count of 2 expected in the warning.
    attendre(worker->sauvegarderModification(entree(QStringLiteral("trois"))));
    // Drops the messages logged so far, so that the warning counted below comes from the clearing
    // itself.
    env.debug->viderMessages();

    attendre(journal->viderJournal());
    EXPECT_TRUE(lues().isEmpty());
    // Said once; the queue's publication of the emptied list may add its own notes.
    EXPECT_EQ(env.journal(NiveauDebug::avertissement)
                  .count(traduire(QStringLiteral("service_journal.modifications_en_attente_supprimees"),
                                  {{QStringLiteral("count"), 2}})),
              1);
}

TEST_F(JournalTest, StatutsEtSuppressionsParEntite)
{
    attendre(worker->sauvegarderModification(entree(QStringLiteral("un"))));
    // The identifier is read back from the stored row, as the entry built by entree() has none
    // set.
    const qint64 id = lues().first().id.value();
    attendre(worker->mettreAJourStatut(id, StatutSynchronisation::echec, DateHeure::maintenant(), QStringLiteral("panne"), 1));
    // Passes only the status: the message "panne" and the attempt count of 1 from the previous
    // call must be kept, not reset.
    attendre(worker->mettreAJourStatut(id, StatutSynchronisation::synchronise));
    JournalModification lue = attendre(worker->lireModificationParId(id)).value();
    EXPECT_TRUE(lue.synchronise);
    EXPECT_EQ(lue.messageErreur, QStringLiteral("panne"));
    EXPECT_EQ(lue.nombreTentatives, 1);

    for (const StatutSynchronisation statut : {StatutSynchronisation::enCours, StatutSynchronisation::annule,
                                               StatutSynchronisation::enAttente, StatutSynchronisation::echec}) {
        JournalModification e = entree(nomValeur(statut));
        // A distinct field name per status keeps these entries from replacing one another or the
        // "name" row saved above.
        e.champModifie = nomValeur(statut);
        e.statut = statut;
        attendre(worker->sauvegarderModification(e));
    }
    // Of the five rows for this entity, only the pending and the failed ones are deleted. Those
    // being sent, cancelled or already sent remain.
    EXPECT_EQ(attendre(worker->supprimerModificationsParEntite(TypeEntite::marque, 5, QStringLiteral("A"))), 2);
    QStringList restants;
    for (const JournalModification& e : lues())
        restants.append(nomValeur(e.statut));
    // Sorted because the check is about which statuses remain, not about the order in which rows
    // are read.
    restants.sort();
    EXPECT_EQ(restants, (QStringList{"annule", "enCours", "synchronise"}));
    EXPECT_EQ(attendre(worker->lireModificationsParStatut({StatutSynchronisation::enCours})).size(), 1);
}

} // namespace
} // namespace tests
