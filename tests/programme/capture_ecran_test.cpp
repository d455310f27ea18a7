// The screen capture program asked for a screen it does not know: it ends with 2 and names the
// screens it knows, before starting anything.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the capture program as a separate process and judges it from outside: exit code, error
// output and absence of the image.
TEST(CaptureEcran, UnEcranInconnuFinitAvecDeuxEtLaListeDesEcrans)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Home, settings and data folders point into a temporary folder, so the run cannot touch the
    // user's own; the offscreen platform needs no display.
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert(QStringLiteral("HOME"), home.path());
    environnement.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environnement.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environnement.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess capture;
    capture.setProcessEnvironment(environnement);
    capture.start(QStringLiteral(QUORBELIN_CAPTURE_ECRAN),
                  {QStringLiteral("nulle_part"), QStringLiteral("fr"), home.filePath(QStringLiteral("sortie.png"))});
    ASSERT_TRUE(capture.waitForFinished(60000));
    const QString erreurs = QString::fromUtf8(capture.readAllStandardError());
    // Checked before the code, because an exit code means something only after a normal exit.
    EXPECT_EQ(capture.exitStatus(), QProcess::NormalExit) << erreurs.toStdString();
    EXPECT_EQ(capture.exitCode(), 2) << erreurs.toStdString();
    for (const char* ecran : {"accueil", "debug", "journal", "rollback"})
        EXPECT_TRUE(erreurs.contains(QLatin1String(ecran))) << ecran << ": " << erreurs.toStdString();
    // The output path was given, yet no file may appear there for an unknown screen.
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("sortie.png"))));
}

} // namespace
