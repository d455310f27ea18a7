// Test entry point: a QApplication on the offscreen platform, with HOME, the XDG folders and
// the preferences store redirected into a temporary folder so no test touches the user's files.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir racine;
    const QString base = racine.path();
    for (const char* dossier : {"/home", "/home/Documents", "/config", "/data", "/cache", "/runtime"})
        QDir().mkpath(base + dossier);
    QFile::setPermissions(base + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", (base + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (base + "/cache").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (base + "/home/Documents").toUtf8());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", (base + "/runtime").toUtf8());

    QApplication app(argc, argv);
    QApplication::setOrganizationName("QuorbelinTests");
    QApplication::setApplicationName("QuorbelinTests");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, base + "/config");
    QStandardPaths::setTestModeEnabled(false);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
