// The real program, started as a user would with a fresh home folder: it reaches the home page
// in its one window, titled and centred on its screen, its window is closed, and it ends with
// exit code 0 (every service let go before the end); a second start keeps the language the
// first one chose.
#include "support/attente.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <cstring>
#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Longer where the tests' waits are stretched (an instrumented build starts several times slower).
const std::chrono::milliseconds delaiMaximal = tests::delaiAjuste(std::chrono::milliseconds(60000));

struct Issue {
    qint64 processus = 0; // as started
    bool fini = false;
    QProcess::ExitStatus statut = QProcess::CrashExit;
    int code = -1;
    QString sortie;
    QString erreurs;
};

// The libraries preloaded into the program. Under AddressSanitizer its runtime has to come first
// among the program's libraries (it refuses to start otherwise, and rightly: it must see every
// allocation), so it is preloaded ahead of the closing library: the same runtime this test runs on.
QString bibliothequesPrechargees()
{
    const QString fermeture = QStringLiteral(QUORBELIN_FERMETURE_ACCUEIL);
#if defined(__SANITIZE_ADDRESS__)
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&__asan_address_is_poisoned), &info) != 0 && info.dli_fname
        && std::strstr(info.dli_fname, ".so"))
        return QString::fromLocal8Bit(info.dli_fname) + QLatin1Char(':') + fermeture;
#endif
    return fermeture;
}

// Starts the program on that home folder, with the library that closes its window once the home
// page shows, and waits for its end (bounded).
Issue lancer(const QTemporaryDir& home, const QProcessEnvironment& supplement = {})
{
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert(QStringLiteral("HOME"), home.path());
    environnement.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environnement.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environnement.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environnement.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    environnement.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environnement.insert(QStringLiteral("LD_PRELOAD"), bibliothequesPrechargees());
    environnement.insert(supplement);

    QProcess programme;
    programme.setProcessEnvironment(environnement);
    programme.start(QStringLiteral(QUORBELIN_PROGRAMME), {});
    Issue issue;
    if (!programme.waitForStarted())
        return issue;
    issue.processus = programme.processId();
    issue.fini = programme.waitForFinished(static_cast<int>(delaiMaximal.count()));
    if (!issue.fini) {
        programme.kill();
        programme.waitForFinished();
    }
    issue.statut = programme.exitStatus();
    issue.code = programme.exitCode();
    issue.sortie = QString::fromUtf8(programme.readAllStandardOutput());
    issue.erreurs = QString::fromUtf8(programme.readAllStandardError());
    return issue;
}

void verifierSortieNormale(const Issue& issue)
{
    ASSERT_TRUE(issue.fini) << "the program did not end; its errors:\n" << issue.erreurs.toStdString();
    EXPECT_TRUE(issue.sortie.contains(QStringLiteral("accueil affiché"))) << issue.erreurs.toStdString();
    EXPECT_EQ(issue.statut, QProcess::NormalExit) << issue.erreurs.toStdString();
    EXPECT_EQ(issue.code, 0) << issue.erreurs.toStdString();
    // No error escaped a task or reached Qt's message handler on the way.
    EXPECT_FALSE(issue.sortie.contains(QStringLiteral("💥")) || issue.erreurs.contains(QStringLiteral("💥")))
        << issue.erreurs.toStdString();
}

QRect rectangle(const QRegularExpressionMatch& m, int premier)
{
    return {m.captured(premier).toInt(), m.captured(premier + 1).toInt(), m.captured(premier + 2).toInt(),
            m.captured(premier + 3).toInt()};
}

// The program's one window, as the closing library saw it on the home page: titled "Quorbelin",
// its frame centred on its screen's available area (which, offscreen, may be smaller than it).
void verifierFenetre(const Issue& issue)
{
    static const QRegularExpression fenetre(QStringLiteral(
        "fenetre (\\w+)\ntitre (.*)\ncadre (-?\\d+) (-?\\d+) (\\d+) (\\d+)\ninterieur (-?\\d+) (-?\\d+) (\\d+) (\\d+)\n"
        "ecran (-?\\d+) (-?\\d+) (\\d+) (\\d+)\n"));
    QStringList fenetres;
    for (auto it = fenetre.globalMatch(issue.sortie); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        fenetres.append(m.captured(1));
        EXPECT_EQ(m.captured(2), QStringLiteral("Quorbelin"));
        const QRect cadre = rectangle(m, 3);
        const QRect interieur = rectangle(m, 7);
        const QRect ecran = rectangle(m, 11);
        const QPointF ecart = QRectF(cadre).center() - QRectF(ecran).center();
        // Qt 6.4's offscreen platform shows a window its frame's left margin to the right of
        // where it was placed (vertically it is exact); a real window system places the frame.
        const int margeGauche = interieur.left() - cadre.left();
        EXPECT_LE(std::abs(ecart.x()), 1.0 + margeGauche) << issue.sortie.toStdString();
        EXPECT_LE(std::abs(ecart.y()), 1.0) << issue.sortie.toStdString();
    }
    EXPECT_EQ(fenetres, QStringList{QStringLiteral("ApplicationQuorbelin")}) << issue.sortie.toStdString();
}

// The interface language the program showed its home page in.
QString langueAffichee(const Issue& issue)
{
    static const QRegularExpression langue(QStringLiteral("\nlangue (\\w+)\n"));
    return langue.match(issue.sortie).captured(1);
}

// Runs one statement on the program's database file, from outside the program.
QVariant executerSurLaBase(const QString& fichier, const QString& sql)
{
    QVariant resultat;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("essai_sortie"));
        db.setDatabaseName(fichier);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                resultat = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("essai_sortie"));
    return resultat;
}

TEST(SortieProgramme, TheRealProgramEndsWithCodeZeroOnceItsWindowIsClosed)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString fichier = home.filePath(QStringLiteral("Documents/Quorbelin/Quorbelin-DATA.db"));

    // A system language the program does not offer: it starts in its fallback, French; the user
    // then chooses Spanish on the home page.
    QProcessEnvironment choixLangue;
    choixLangue.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    choixLangue.insert(QStringLiteral("QUORBELIN_ESSAI_LANGUE"), QStringLiteral("es"));
    const Issue premiere = lancer(home, choixLangue);
    verifierSortieNormale(premiere);
    verifierFenetre(premiere);
    EXPECT_EQ(langueAffichee(premiere), QStringLiteral("fr"));
    ASSERT_TRUE(QFile::exists(fichier));
    // Kept in the preferences the program keeps for the user (where the import's last folder is).
    const QSettings preferences(home.filePath(QStringLiteral(".config/Quorbelin/Quorbelin.conf")), QSettings::IniFormat);
    EXPECT_EQ(preferences.value(QStringLiteral("locale")).toString(), QStringLiteral("es"));
    // The program starts itself again with its allocator's per-thread cache set, in the same
    // process: the one started here is the one that ran and ended.
    EXPECT_TRUE(premiere.sortie.contains(QStringLiteral("processus %1\n").arg(premiere.processus)));
    EXPECT_TRUE(premiere.sortie.contains(QRegularExpression(QStringLiteral("reglages .*glibc\\.malloc\\.tcache_count=[0-9]+"))))
        << premiere.sortie.toStdString();

    // A server whose secrets an earlier build left in clear, and no keyring to move them to:
    // the home page still shows, the program still ends well, the secrets stay usable.
    executerSurLaBase(fichier, QStringLiteral(
        "INSERT INTO serveurs (identifiant, nom, hote, port, nom_base_donnees, nom_utilisateur, mot_de_passe, "
        "cle_api, date_creation, date_modification) VALUES ('s1', 'Boutique', 'db', 3306, 'shop', 'admin', "
        "'mdp-clair', 'CLE-CLAIRE', '2024-01-01T00:00:00.000', '2024-01-01T00:00:00.000')"));
    // A cache size the user chose is kept.
    QProcessEnvironment sansTrousseau;
    sansTrousseau.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    sansTrousseau.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=9"));
    sansTrousseau.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                         QStringLiteral("unix:path=") + home.filePath(QStringLiteral("aucun-bus")));
    const Issue seconde = lancer(home, sansTrousseau);
    verifierSortieNormale(seconde);
    verifierFenetre(seconde);
    // The language chosen at the first start, over the system's.
    EXPECT_EQ(langueAffichee(seconde), QStringLiteral("es"));
    EXPECT_TRUE(seconde.sortie.contains(QStringLiteral("reglages glibc.malloc.tcache_count=9\n"))) << seconde.sortie.toStdString();
    EXPECT_EQ(executerSurLaBase(fichier, QStringLiteral("SELECT mot_de_passe FROM serveurs WHERE identifiant = 's1'")),
              QVariant(QStringLiteral("mdp-clair")));
}

// The window closed in the very round the language changed in: the screens still redrawing their
// texts must not hold the program open.
TEST(SortieProgramme, TheProgramEndsWhenItsWindowIsClosedRightAfterALanguageChange)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment fermetureImmediate;
    fermetureImmediate.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    fermetureImmediate.insert(QStringLiteral("QUORBELIN_ESSAI_LANGUE"), QStringLiteral("en"));
    fermetureImmediate.insert(QStringLiteral("QUORBELIN_ESSAI_FERMETURE_IMMEDIATE"), QStringLiteral("1"));
    const Issue issue = lancer(home, fermetureImmediate);
    verifierSortieNormale(issue);
    verifierFenetre(issue);
}

} // namespace
