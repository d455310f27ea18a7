/*
 * Checks three small helpers: the console log, the UUID generator and the copy to the clipboard.
 * The log prints on stderr, so its test sends the file descriptor to a temporary file during each
 * call and reads back what was written there.
 */
#include "plateforme/journal_console.h"
#include "plateforme/presse_papiers.h"
#include "plateforme/uuid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// What the call writes on stderr.
QString sortieErreur(const std::function<void()>& action)
{
    QTemporaryFile fichier;
    if (!fichier.open())
        return QStringLiteral("<fichier temporaire impossible>");
    // Flushed before the switch so that earlier text goes to the real stderr, and again after the
    // action so that its output reaches the file before the descriptor is restored.
    std::fflush(stderr);
    // Keeps the real stderr open under another number, since dup2 closes the one it replaces. The
    // action must not throw: the descriptor is put back only once it returns.
    const int sauvegarde = dup(STDERR_FILENO);
    dup2(fichier.handle(), STDERR_FILENO);
    action();
    std::fflush(stderr);
    dup2(sauvegarde, STDERR_FILENO);
    close(sauvegarde);
    // The duplicated descriptor shares its position with the file, which is now at the end of the
    // output.
    fichier.seek(0);
    return QString::fromUtf8(fichier.readAll());
}

TEST(JournalConsole, ImprimeSeulementEnDeveloppement)
{
    JournalConsole journal;
    const std::pair<std::function<void()>, const char*> niveaux[] = {
        {[&] { journal.debug(QStringLiteral("première\nseconde")); }, "DEBUG"},
        {[&] { journal.info(QStringLiteral("première\nseconde")); }, "INFO"},
        {[&] { journal.avertissement(QStringLiteral("première\nseconde")); }, "WARNING"},
        {[&] { journal.erreur(QStringLiteral("première\nseconde")); }, "ERROR"},
        {[&] { journal.fatal(QStringLiteral("première\nseconde")); }, "FATAL"},
    };
    for (const auto& [appel, niveau] : niveaux) {
        SCOPED_TRACE(niveau);
        const QString sortie = sortieErreur(appel);
#ifdef QUORBELIN_DEVELOPPEMENT
        EXPECT_TRUE(sortie.contains(QLatin1String(niveau)));
        EXPECT_TRUE(sortie.contains(QStringLiteral("│ première\n│ seconde\n")));
#else
        EXPECT_TRUE(sortie.isEmpty());
#endif
    }
}

TEST(Uuid, VersionQuatreEnTexte)
{
    // The fixed 4 is the version digit, and 8, 9, a or b are the digits whose top two bits are 10,
    // the standard variant.
    static const QRegularExpression forme(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString premier = genererUuidV4();
    EXPECT_TRUE(forme.match(premier).hasMatch()) << premier.toStdString();
    EXPECT_NE(premier, genererUuidV4());
}

TEST(PressePapiers, TexteBrut)
{
    const QString texte = QStringLiteral("EXPORT MESSAGES DEBUG\nDate d'export: é");
    ASSERT_TRUE(copierTexteVersPressePapier(texte));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), texte);
}

} // namespace
