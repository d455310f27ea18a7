// A process ended between the local write of an edit and its journal entry: on the next open
// the local store holds neither, never the value without the entry that would send it.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "support/attente.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tests {
namespace {

// Runs a driver program as a separate process on a temporary folder, waits for it to die, then
// opens the database left there and checks the product row and the journal together. The test
// sends no kill itself: the driver has to end abnormally on its own within the wait.
TEST(CoupureEcritureJournal, UnArretEntreLEcritureLocaleEtLEntreeNeGardeNiLUneNiLAutre)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    // Home and XDG folders point into the temporary folder, so paths the driver derives from them
    // stay out of the user's real profile.
    environnement.insert(QStringLiteral("HOME"), dossier.path());
    environnement.insert(QStringLiteral("XDG_CONFIG_HOME"), dossier.filePath(QStringLiteral(".config")));
    environnement.insert(QStringLiteral("XDG_CACHE_HOME"), dossier.filePath(QStringLiteral(".cache")));
    environnement.insert(QStringLiteral("XDG_DATA_HOME"), dossier.filePath(QStringLiteral(".local/share")));
    QProcess pilote;
    pilote.setProcessEnvironment(environnement);
    pilote.start(QStringLiteral(QUORBELIN_PILOTE_COUPURE), {dossier.path(), QStringLiteral("7"), QStringLiteral("42")});
    ASSERT_TRUE(pilote.waitForStarted());
    ASSERT_TRUE(pilote.waitForFinished(60000));
    const QString sortie = QString::fromUtf8(pilote.readAllStandardOutput());
    // "pret" without "fini", plus a crash exit, rules out a driver that failed early or ran to its
    // end; either could leave the same database state and pass the checks below.
    ASSERT_TRUE(sortie.contains(QStringLiteral("pret"))) << pilote.readAllStandardError().toStdString();
    EXPECT_FALSE(sortie.contains(QStringLiteral("fini")));
    EXPECT_EQ(pilote.exitStatus(), QProcess::CrashExit);

    const std::shared_ptr<BaseSqlite> base =
        attendre(BaseSqlite::ouvrir(dossier.filePath(QStringLiteral("Quorbelin-DATA.db"))));
    const QList<Ligne> lignes =
        attendre(base->requete(QStringLiteral("SELECT price FROM ps_product WHERE id_product = ?"), {7}));
    // Must stop the test here, since first() needs a non-empty list.
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_DOUBLE_EQ(lignes.first().valeur(QStringLiteral("price")).toDouble(), 10);
    WorkerJournalSqlite journal(base);
    EXPECT_TRUE(attendre(journal.lireModifications()).isEmpty());
    base->fermer();
}

} // namespace
} // namespace tests
