// The threaded SQLite connection: bound values, row shapes, batches and transactions that
// commit or roll back as a whole, errors that never show bound values, one connection per file.
#include "support/attente.h"
#include "config/exceptions.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/date_heure.h"
#include "plateforme/taches.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class BaseSqliteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dossier.isValid());
        _base = tests::attendre(BaseSqlite::ouvrir(_dossier.filePath("essai.db")));
        tests::attendre(_base->executer("CREATE TABLE t (id INTEGER PRIMARY KEY, nom TEXT NOT NULL, prix REAL, note TEXT)"));
    }

    int compter()
    {
        return tests::attendre(_base->requete("SELECT COUNT(*) AS n FROM t")).first().valeur("n").toInt();
    }

    QTemporaryDir _dossier;
    std::shared_ptr<BaseSqlite> _base;
};

TEST_F(BaseSqliteTest, BoundValuesComeBackAsTypedRowsInColumnOrder)
{
    const auto r = tests::attendre(_base->executer("INSERT INTO t (id, nom, prix, note) VALUES (?, ?, ?, ?)",
                                                   {7, QStringLiteral("l'été; DROP TABLE t"), 12.5, QVariant()}));
    EXPECT_EQ(r.lignesAffectees, 1);
    EXPECT_EQ(r.dernierId.toLongLong(), 7);

    const auto lignes = tests::attendre(_base->requete("SELECT * FROM t WHERE nom = ?", {QStringLiteral("l'été; DROP TABLE t")}));
    ASSERT_EQ(lignes.size(), 1);
    const Ligne& l = lignes.first();
    EXPECT_EQ(l.cles(), (QList<QString>{"id", "nom", "prix", "note"}));
    EXPECT_EQ(l.valeur("id").typeId(), QMetaType::LongLong);
    EXPECT_EQ(l.valeur("nom").toString(), QStringLiteral("l'été; DROP TABLE t"));
    EXPECT_DOUBLE_EQ(l.valeur("prix").toDouble(), 12.5);
    EXPECT_FALSE(l.valeur("note").isValid()) << "SQL NULL reads as an invalid QVariant";
}

// Debian's Qt driver is built on the system's SQLite library: reads run straight on its handle,
// bind thousands of ids positionally and give the rows Qt's driver would give.
TEST_F(BaseSqliteTest, ReadsRunOnTheDriversHandleAndGiveTheDriversRows)
{
    EXPECT_TRUE(tests::attendre(_base->sansTransaction([](ConnexionSqlite& cx) {
                    return QVariant(LignesIndexees::lectureDirecte(cx));
                })).toBool());

    QList<Instruction> lignes;
    QList<qint64> ids;
    for (qint64 id = 1; id <= 5000; ++id) {
        lignes.append({"INSERT INTO t (id, nom) VALUES (?, ?)", {id, QStringLiteral("n%1").arg(id)}});
        ids.append(id * 2);
    }
    tests::attendre(_base->lot(lignes));
    const auto pairs = tests::attendre(LignesIndexees::lireParIds(
        _base, "SELECT id, nom FROM t WHERE id IN (%1) ORDER BY id", ids));
    ASSERT_EQ(pairs.taille(), 2500);
    EXPECT_EQ(pairs.valeur(2499, 0).toLongLong(), 5000);
    EXPECT_EQ(pairs.valeur(2499, 1).toString(), "n5000");

    // Of two columns with one name the row map keeps the later value at the first place; a
    // null text binds as NULL, as through Qt's driver; a table part never shows in a name.
    const auto l = tests::attendre(_base->requete("SELECT t.id, 'x' AS nom, t.nom, ? IS NULL AS nul FROM t WHERE id = 7",
                                                  {QString()}));
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.first().cles(), (QList<QString>{"id", "nom", "nul"}));
    EXPECT_EQ(l.first().valeur("nom").toString(), "n7");
    EXPECT_EQ(l.first().valeur("nul").toLongLong(), 1);
}

// A date column read straight from the statement gives what the text itself reads as, whether
// it is widened in place (short ASCII) or decoded (longer, or not ASCII); a zero date is none
// where zero dates are refused.
TEST_F(BaseSqliteTest, DatesReadFromTheStatementAreTheirTextsDates)
{
    const QStringList textes{QStringLiteral("2024-03-05 07:08:09"), QStringLiteral(" 2024-03-05T07:08:09.123456+02:00 "),
                             QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05 07:08:09\u00a0"),
                             QStringLiteral("2024-03-05 07:08:09") + QString(40, QLatin1Char(' ')),
                             QStringLiteral("0000-00-00 00:00:00"), QStringLiteral("pas une date")};
    QList<Instruction> lignes;
    for (qsizetype i = 0; i < textes.size(); ++i)
        lignes.append({"INSERT INTO t (id, nom) VALUES (?, ?)", {i + 1, textes.at(i)}});
    tests::attendre(_base->lot(lignes));
    using Lues = std::pair<std::optional<DateHeure>, std::optional<DateHeure>>;
    const std::function<Lues(const VueLigne&)> lire = [](const VueLigne& ligne) {
        EXPECT_TRUE(ligne.aValeursBrutes());
        return Lues{lecture::colonneDate(ligne, QStringLiteral("nom")),
                    lecture::colonneDateSaufZero(ligne, QStringLiteral("nom"))};
    };
    const QList<Lues> lues = tests::attendre(LignesIndexees::lireEntites<Lues>(_base, "SELECT nom FROM t ORDER BY id", {}, lire));
    ASSERT_EQ(lues.size(), textes.size());
    for (qsizetype i = 0; i < textes.size(); ++i) {
        SCOPED_TRACE(textes.at(i).toStdString());
        const std::optional<DateHeure> attendue = DateHeure::lire(textes.at(i));
        EXPECT_EQ(lues.at(i).first, attendue);
        EXPECT_EQ(lues.at(i).second, textes.at(i).startsWith(QLatin1String("0000")) ? std::nullopt : attendue);
    }
    EXPECT_TRUE(lues.at(0).first.has_value());
    EXPECT_TRUE(lues.at(3).first.has_value());
    EXPECT_TRUE(lues.at(4).first.has_value());
    EXPECT_FALSE(lues.at(6).first.has_value());
}

// A text column read row after row: each row gives its own text, and a text equal to the row
// before's is that same string (one storage for a payment method repeated over many orders).
TEST_F(BaseSqliteTest, TextsRepeatedFromRowToRowShareOneStorage)
{
    const QStringList textes{QStringLiteral("Carte bancaire"), QStringLiteral("Carte bancaire"), QStringLiteral("Carte"),
                             QStringLiteral("Carte bancaire"), QStringLiteral("Chèque"), QStringLiteral("Chèque"),
                             QStringLiteral("Cheque"), QString(), QString(), QStringLiteral("Carte bancaire")};
    QList<Instruction> lignes;
    for (qsizetype i = 0; i < textes.size(); ++i)
        lignes.append({"INSERT INTO t (id, nom) VALUES (?, ?)", {i + 1, textes.at(i).isNull() ? QString("") : textes.at(i)}});
    // Bytes that are not UTF-8, twice: read as the decoder reads them.
    lignes.append({"INSERT INTO t (id, nom) VALUES (?, CAST(X'43C3FF' AS TEXT))", {textes.size() + 1}});
    lignes.append({"INSERT INTO t (id, nom) VALUES (?, CAST(X'43C3FF' AS TEXT))", {textes.size() + 2}});
    tests::attendre(_base->lot(lignes));
    const std::function<QString(const VueLigne&)> lire = [](const VueLigne& ligne) {
        return lecture::colonneTexte(ligne, QStringLiteral("nom"));
    };
    const QList<QString> lus = tests::attendre(LignesIndexees::lireEntites<QString>(_base, "SELECT nom FROM t ORDER BY id", {}, lire));
    ASSERT_EQ(lus.size(), textes.size() + 2);
    for (qsizetype i = 0; i < textes.size(); ++i)
        EXPECT_EQ(lus.at(i), textes.at(i).isNull() ? QString("") : textes.at(i)) << i;
    const QString invalide = QString::fromUtf8("\x43\xC3\xFF");
    EXPECT_EQ(lus.at(textes.size()), invalide);
    EXPECT_EQ(lus.at(textes.size() + 1), invalide);
    EXPECT_EQ(lus.at(1).constData(), lus.at(0).constData());
    EXPECT_EQ(lus.at(5).constData(), lus.at(4).constData());
    EXPECT_NE(lus.at(3).constData(), lus.at(1).constData()); // "Carte" came in between
}

TEST_F(BaseSqliteTest, StatementsRunOffTheCallingThread)
{
    QThread* appelant = QThread::currentThread();
    const QVariant autre = tests::attendre(_base->sansTransaction(
        [appelant](ConnexionSqlite&) { return QVariant(QThread::currentThread() != appelant); }));
    EXPECT_TRUE(autre.toBool());
}

QCoro::Task<> lireLentement(std::shared_ptr<BaseSqlite> base, std::shared_ptr<bool> repris)
{
    std::function<QVariant(ConnexionSqlite&)> lent = [](ConnexionSqlite&) {
        QThread::msleep(200);
        return QVariant(1);
    };
    co_await base->sansTransaction(lent);
    *repris = true;
}

// The program's end relies on it: once every database has run what was posted to it, however
// slow, the callers' resumes are posted, and one delivery of the posted events resumes them.
TEST_F(BaseSqliteTest, OncePostedJobsHaveRunOneDeliveryResumesTheirCallers)
{
    auto repris = std::make_shared<bool>(false);
    demarrerDetache(lireLentement(_base, repris));
    BaseSqlite::attendreTravauxDeposes();
    EXPECT_FALSE(*repris);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(*repris);
}

TEST_F(BaseSqliteTest, BatchAndTransactionAreAllOrNothing)
{
    tests::attendre(_base->lot({{"INSERT INTO t (id, nom) VALUES (?, ?)", {1, "a"}},
                                {"INSERT INTO t (id, nom) VALUES (?, ?)", {2, "b"}},
                                {"INSERT INTO t (id, nom) VALUES (?, ?)", {3, "c"}}}));
    EXPECT_EQ(compter(), 3);

    // The third statement breaks NOT NULL: the two before it are rolled back.
    EXPECT_THROW(tests::attendre(_base->lot({{"INSERT INTO t (id, nom) VALUES (?, ?)", {4, "d"}},
                                             {"INSERT INTO t (id, nom) VALUES (?, ?)", {5, "e"}},
                                             {"INSERT INTO t (id, nom) VALUES (?, ?)", {6, QVariant()}}})),
                 ErreurSimple);
    EXPECT_EQ(compter(), 3);

    EXPECT_THROW(tests::attendre(_base->transaction([](ConnexionSqlite& cx) -> QVariant {
                     cx.executer("DELETE FROM t");
                     throw ErreurSimple("abandon");
                 })),
                 ErreurSimple);
    EXPECT_EQ(compter(), 3);

    const QVariant n = tests::attendre(_base->transaction([](ConnexionSqlite& cx) -> QVariant {
        cx.executer("DELETE FROM t WHERE id = ?", {1});
        return cx.requete("SELECT COUNT(*) AS n FROM t").first().valeur("n");
    }));
    EXPECT_EQ(n.toInt(), 2);
    EXPECT_EQ(compter(), 2);

    // A batch given part after part is one transaction too: a later part that fails, by a
    // statement or by its own making, undoes the parts before it.
    const auto parParties = [](QList<QList<Instruction>> parties, bool echouerALaFin) {
        return std::function<bool(QList<Instruction>&)>([parties, echouerALaFin](QList<Instruction>& lot) mutable {
            if (parties.isEmpty()) {
                if (echouerALaFin)
                    throw ErreurSimple("abandon");
                return false;
            }
            lot = parties.takeFirst();
            return true;
        });
    };
    const QList<Instruction> premiere{{"INSERT INTO t (id, nom) VALUES (?, ?)", {10, "j"}},
                                      {"INSERT INTO t (id, nom) VALUES (?, ?)", {11, "k"}}};
    EXPECT_THROW(tests::attendre(_base->lotParParties(
                     parParties({premiere, {{"INSERT INTO t (id, nom) VALUES (?, ?)", {12, QVariant()}}}}, false))),
                 ErreurSimple);
    EXPECT_EQ(compter(), 2);
    EXPECT_THROW(tests::attendre(_base->lotParParties(parParties({premiere}, true))), ErreurSimple);
    EXPECT_EQ(compter(), 2);
    tests::attendre(_base->lotParParties(
        parParties({premiere, {}, {{"INSERT INTO t (id, nom) VALUES (?, ?)", {12, "l"}}}}, false)));
    EXPECT_EQ(compter(), 5);
}

// A change spanning several jobs (a local write, then its journal entry) stays whole: every
// job of the steps and the final work commit together or not at all. A job that fails inside
// undoes only itself, and a second enclosing transaction waits for the first.
TEST_F(BaseSqliteTest, AnEnclosingTransactionKeepsEveryJobOfItsStepsOrNone)
{
    const auto ids = [this] {
        QList<qint64> lus;
        for (const Ligne& l : tests::attendre(_base->requete("SELECT id FROM t ORDER BY id")))
            lus.append(l.valeur("id").toLongLong());
        return lus;
    };
    const auto insertion = [](qint64 id, QVariant nom) {
        return Instruction{"INSERT INTO t (id, nom) VALUES (?, ?)", {id, nom}};
    };
    const auto finInserant = [insertion](qint64 id, QVariant nom) {
        return std::function<QVariant(ConnexionSqlite&)>([insertion, id, nom](ConnexionSqlite& cx) {
            const Instruction i = insertion(id, nom);
            cx.executer(i.sql, i.valeurs);
            return QVariant(id);
        });
    };

    const std::function<QCoro::Task<>()> etapes = [this, insertion]() -> QCoro::Task<> {
        const Instruction un = insertion(1, "un");
        co_await _base->executer(un.sql, un.valeurs);
        const QList<Instruction> deuxTrois{insertion(2, "deux"), insertion(3, "trois")};
        co_await _base->lot(deuxTrois);
        const QList<Instruction> enDouble{insertion(5, "cinq"), insertion(1, "double")};
        bool refuse = false;
        try {
            co_await _base->lot(enDouble);
        } catch (const ErreurSimple&) {
            refuse = true;
        }
        EXPECT_TRUE(refuse);
    };
    EXPECT_EQ(tests::attendre(_base->transactionEnglobante(etapes, finInserant(4, "fin"))).toLongLong(), 4);
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3, 4}));

    // The final work fails (NOT NULL): the steps' rows go with it.
    const std::function<QCoro::Task<>()> ecrit = [this, insertion]() -> QCoro::Task<> {
        const QList<Instruction> lignes{insertion(10, "dix"), insertion(11, "onze")};
        co_await _base->lot(lignes);
    };
    EXPECT_THROW(tests::attendre(_base->transactionEnglobante(ecrit, finInserant(12, QVariant()))), ErreurSimple);
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3, 4}));

    // The steps fail after a write: nothing of it stays and the final work never runs.
    const std::function<QCoro::Task<>()> echoue = [this, insertion]() -> QCoro::Task<> {
        const Instruction treize = insertion(13, "treize");
        co_await _base->executer(treize.sql, treize.valeurs);
        throw ErreurSimple("arrêt");
    };
    EXPECT_THROW(tests::attendre(_base->transactionEnglobante(echoue, finInserant(14, "quatorze"))), ErreurSimple);
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3, 4}));

    // Two at once: the second opens once the first committed.
    const std::function<QCoro::Task<>()> vingt = [this, insertion]() -> QCoro::Task<> {
        const QList<Instruction> lignes{insertion(20, "vingt")};
        co_await _base->lot(lignes);
    };
    const std::function<QCoro::Task<>()> trente = [this, insertion]() -> QCoro::Task<> {
        const QList<Instruction> lignes{insertion(30, "trente")};
        co_await _base->lot(lignes);
    };
    auto premiere = _base->transactionEnglobante(vingt, finInserant(21, "vingt et un"));
    auto seconde = _base->transactionEnglobante(trente, finInserant(31, "trente et un"));
    tests::attendre(std::move(premiere));
    tests::attendre(std::move(seconde));
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3, 4, 20, 21, 30, 31}));

    // Plain transactions work as before once it is closed.
    tests::attendre(_base->lot({insertion(40, "quarante")}));
    EXPECT_EQ(compter(), 9);
}

TEST_F(BaseSqliteTest, ErrorsCarryTheDriverTextButNeverTheBoundValues)
{
    tests::attendre(_base->executer("INSERT INTO t (id, nom) VALUES (?, ?)", {1, "a"}));
    const QVariantList secret{1, "motDePasseSecret"};
    const QString doublon = "INSERT INTO t (id, nom) VALUES (?, ?)";
    const QList<std::function<void()>> echecs = {
        [&] { tests::attendre(_base->executer(doublon, secret)); },
        [&] { tests::attendre(_base->lot({{doublon, secret}})); },
        [&] { tests::attendre(_base->requete("SELECT * FROM absente WHERE nom = ?", {"motDePasseSecret"})); },
    };
    for (const auto& echec : echecs) {
        try {
            echec();
            ADD_FAILURE() << "the statement should have failed";
        } catch (const ErreurSimple& e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_FALSE(e.message().contains("motDePasseSecret")) << e.message().toStdString();
        }
    }
}

TEST_F(BaseSqliteTest, OneConnectionPerFileUntilClosed)
{
    auto deuxieme = tests::attendre(BaseSqlite::ouvrir(_dossier.filePath("./essai.db")));
    EXPECT_EQ(deuxieme.get(), _base.get());

    _base->fermer();
    EXPECT_THROW(tests::attendre(_base->requete("SELECT 1")), ErreurSimple);

    auto nouvelle = tests::attendre(BaseSqlite::ouvrir(_dossier.filePath("essai.db")));
    EXPECT_NE(nouvelle.get(), _base.get());
    EXPECT_EQ(tests::attendre(nouvelle->requete("SELECT COUNT(*) AS n FROM t")).first().valeur("n").toInt(), 0);
}

TEST(BaseSqliteOuverture, AnUnopenableFileFails)
{
    QTemporaryDir dossier;
    // A folder in place of the file, and a file under a missing folder.
    for (const QString& chemin : {dossier.path(), dossier.filePath("absent/sous/essai.db")})
        EXPECT_THROW(tests::attendre(BaseSqlite::ouvrir(chemin)), ErreurSimple) << chemin.toStdString();
}

} // namespace
