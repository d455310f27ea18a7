// The change queue across process ends: a driver process journals product edits against the
// shop double of this process or the MariaDB test server and is killed (SIGKILL) at chosen moments, then started again on
// the same local database; what reaches the double and what the journal ends with are checked.
#include "donnees/api_catalogue/fixture_catalogue.h"
#include "donnees/workers/worker_journal_sqlite.h"
#include "donnees/workers/worker_sqlite.h"
#include "entites/journal_modification.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"
#include "support/double_boutique.h"
#include "support/double_boutique_produits.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace tests {
namespace {

// The driver on one folder; the test's event loop keeps turning while it runs, so that the
// double answers it.
class PiloteQueue {
public:
    // The shop through the double's web service.
    PiloteQueue(const QTemporaryDir& dossier, const DoubleBoutique& boutique)
        : _dossier(dossier), _pair({boutique.urlApi(), DoubleBoutique::cleParDefaut})
    {
    }
    // The shop through that database of the MariaDB test server.
    PiloteQueue(const QTemporaryDir& dossier, const QString& baseMysql)
        : _dossier(dossier), _pair({QStringLiteral("mysql"), baseMysql})
    {
    }
    ~PiloteQueue() { tuer(); }

    // Journals `nombre` edits from `premiereValeur` on, with these queue delays.
    void demarrer(qint64 premiereValeur, qint64 nombre, std::chrono::milliseconds periode,
                  std::chrono::milliseconds regroupement)
    {
        QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
        environnement.insert(QStringLiteral("HOME"), _dossier.path());
        environnement.insert(QStringLiteral("XDG_CONFIG_HOME"), _dossier.filePath(QStringLiteral(".config")));
        environnement.insert(QStringLiteral("XDG_CACHE_HOME"), _dossier.filePath(QStringLiteral(".cache")));
        environnement.insert(QStringLiteral("XDG_DATA_HOME"), _dossier.filePath(QStringLiteral(".local/share")));
        _processus = std::make_unique<QProcess>();
        _processus->setProcessEnvironment(environnement);
        _lignes.clear();
        _tampon.clear();
        _processus->start(QStringLiteral(QUORBELIN_PILOTE_QUEUE),
                          {_dossier.path(), _pair.at(0), _pair.at(1), QString::number(premiereValeur),
                           QString::number(nombre), QString::number(periode.count()), QString::number(regroupement.count())});
        ASSERT_TRUE(_processus->waitForStarted());
    }

    // True once the driver has printed that line (within the delay).
    bool attendreLigne(const QString& ligne, std::chrono::milliseconds delai = std::chrono::seconds(20))
    {
        QElapsedTimer chrono;
        chrono.start();
        while (chrono.elapsed() < delai.count()) {
            lire();
            if (_lignes.contains(ligne))
                return true;
            if (_processus->state() == QProcess::NotRunning) {
                lire();
                return _lignes.contains(ligne);
            }
            patienter(std::chrono::milliseconds(10));
        }
        return false;
    }

    // True once the driver has journalled `nombre` edits in this run, or has ended.
    void attendreJournalisations(qsizetype nombre, std::chrono::milliseconds delai = std::chrono::seconds(20))
    {
        QElapsedTimer chrono;
        chrono.start();
        while (chrono.elapsed() < delai.count() && _processus->state() != QProcess::NotRunning) {
            lire();
            if (_lignes.filter(QStringLiteral("journalise ")).size() >= nombre)
                return;
            patienter(std::chrono::milliseconds(2));
        }
    }

    // Waits for the driver's own end; true when it ended with code 0.
    bool attendreFin(std::chrono::milliseconds delai = std::chrono::seconds(20))
    {
        QElapsedTimer chrono;
        chrono.start();
        while (_processus->state() != QProcess::NotRunning && chrono.elapsed() < delai.count())
            patienter(std::chrono::milliseconds(10));
        lire();
        return _processus->state() == QProcess::NotRunning && _processus->exitStatus() == QProcess::NormalExit
               && _processus->exitCode() == 0;
    }

    void tuer()
    {
        if (_processus && _processus->state() != QProcess::NotRunning) {
            _processus->kill();
            _processus->waitForFinished();
        }
    }

    // The end as seen from here, then the last lines of the driver's log.
    QString erreurs() const
    {
        const QString fin = _processus->state() != QProcess::NotRunning ? QStringLiteral("still running")
                            : _processus->exitStatus() == QProcess::CrashExit
                                ? QStringLiteral("crashed")
                                : QStringLiteral("exit code ") + QString::number(_processus->exitCode());
        return fin + u'\n' + _erreurs.right(3000);
    }

private:
    void lire()
    {
        _tampon += QString::fromUtf8(_processus->readAllStandardOutput());
        _erreurs += QString::fromUtf8(_processus->readAllStandardError());
        qsizetype fin = _tampon.indexOf(u'\n');
        while (fin >= 0) {
            _lignes.append(_tampon.left(fin));
            _tampon.remove(0, fin + 1);
            fin = _tampon.indexOf(u'\n');
        }
    }

    const QTemporaryDir& _dossier;
    const QStringList _pair;
    std::unique_ptr<QProcess> _processus;
    QStringList _lignes;
    QString _tampon;
    QString _erreurs;
};

// The journal the driver left in that folder, read once it has ended.
QList<JournalModification> journalDuPilote(const QTemporaryDir& dossier)
{
    WorkerSqlite worker(std::make_shared<ServiceDebug>(nullptr), std::make_shared<CoffreIdentifiantsMemoire>());
    worker.definirCheminBaseDonnees(dossier.filePath(QStringLiteral("Quorbelin-DATA.db")));
    attendre(worker.initialiserBaseSQLite());
    WorkerJournalSqlite journal(worker.database());
    const QList<JournalModification> entrees = attendre(journal.lireModifications());
    worker.database()->fermer();
    return entrees;
}

// Journals `nombre` edits from `premiereValeur` on, the driver killed `arrets` times at random
// moments and started again, then drained; true when the last run ended by itself.
bool journaliserEnInterrompant(PiloteQueue& pilote, const QTemporaryDir& dossier, qint64 premiereValeur, qint64 nombre,
                               int arrets, QRandomGenerator& hasard)
{
    const auto periode = std::chrono::milliseconds(100);
    const auto regroupement = std::chrono::milliseconds(20);
    qint64 suivante = premiereValeur;
    for (int arret = 0; arret < arrets && suivante < premiereValeur + nombre; ++arret) {
        pilote.demarrer(suivante, premiereValeur + nombre - suivante, periode, regroupement);
        pilote.attendreJournalisations(hasard.bounded(5, 50));
        patienter(std::chrono::milliseconds(hasard.bounded(0, 60)));
        pilote.tuer();
        // What reached the journal before the kill, printed or not, is where the next run goes on.
        for (const JournalModification& entree : journalDuPilote(dossier))
            suivante = std::max(suivante, entree.nouvelleValeur.value_or(QString()).toLongLong() + 1);
    }
    pilote.demarrer(suivante, premiereValeur + nombre - suivante, periode, regroupement);
    return pilote.attendreFin(std::chrono::seconds(60));
}

// Every entry settled. A waiting entry gives way to a newer edit of its field: the journal
// keeps each value at most once, the last one among them, sent.
void verifierJournalRegle(const QList<JournalModification>& entrees, qint64 premiereValeur, qint64 derniere)
{
    QSet<qint64> valeurs;
    for (const JournalModification& entree : entrees) {
        valeurs.insert(entree.nouvelleValeur.value_or(QString()).toLongLong());
        EXPECT_TRUE(entree.statut == StatutSynchronisation::synchronise || entree.statut == StatutSynchronisation::annule)
            << entree.nouvelleValeur.value_or(QString()).toStdString() << " ended " << nomValeur(entree.statut).toStdString()
            << ' ' << entree.messageErreur.value_or(QString()).toStdString();
    }
    ASSERT_FALSE(valeurs.isEmpty());
    EXPECT_EQ(valeurs.size(), entrees.size());
    EXPECT_GE(*std::min_element(valeurs.cbegin(), valeurs.cend()), premiereValeur);
    EXPECT_EQ(*std::max_element(valeurs.cbegin(), valeurs.cend()), derniere);
    EXPECT_EQ(entrees.first().statut, StatutSynchronisation::synchronise);
}

class RepriseQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier.isValid());
        boutique.ajouterRessource(ressourceProduits());
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}}};
        boutique.ajouterElement(QStringLiteral("products"),
                                Ligne{{"id", 7}, {"id_category_default", 2}, {"price", "10.000000"}, {"active", "1"},
                                      {"state", 1}, {"id_shop_default", 1}, {"visibility", "both"},
                                      {"condition", "new"}, {"minimal_quantity", 1},
                                      {"name", languesDouble({{1, "Tasse"}})},
                                      {"link_rewrite", languesDouble({{1, "tasse"}})},
                                      {"associations", QVariant::fromValue(associations)}});
    }

    // The prices the double received for product 7, in order.
    QList<double> prixRecus() const
    {
        static const QRegularExpression prix(QStringLiteral("<price>(?:<!\\[CDATA\\[)?([^<\\]]*)"));
        QList<double> valeurs;
        for (const RequeteRecue& r : boutique.requetes()) {
            if (r.methode != QLatin1String("PUT") || r.chemin != QLatin1String("/api/products/7"))
                continue;
            const QRegularExpressionMatch trouve = prix.match(QString::fromUtf8(r.corps));
            valeurs.append(trouve.hasMatch() ? trouve.captured(1).toDouble() : -1);
        }
        return valeurs;
    }
    double prixDouble() const
    {
        return boutique.element(QStringLiteral("products"), 7)->champs.valeur("price").toDouble();
    }

    QList<JournalModification> journal() const { return journalDuPilote(dossier); }

    QTemporaryDir dossier;
    DoubleBoutique boutique;
};

constexpr auto jamaisQueue = std::chrono::minutes(10);

// Killed once the edit is journalled and before any pass, the driver started again sends the
// entry once, and it ends `synchronise`.
TEST_F(RepriseQueueTest, UneModificationJournaliseeAvantUnArretBrutalEstEnvoyeeUneFoisApresLaReprise)
{
    PiloteQueue pilote(dossier, boutique);
    pilote.demarrer(11, 1, jamaisQueue, jamaisQueue);
    ASSERT_TRUE(pilote.attendreLigne(QStringLiteral("journalise 11"))) << pilote.erreurs().toStdString();
    pilote.tuer();
    EXPECT_TRUE(prixRecus().isEmpty());

    pilote.demarrer(0, 0, std::chrono::milliseconds(100), std::chrono::milliseconds(100));
    ASSERT_TRUE(pilote.attendreFin()) << pilote.erreurs().toStdString();
    EXPECT_EQ(prixRecus(), QList<double>{11});
    EXPECT_DOUBLE_EQ(prixDouble(), 11);
    const QList<JournalModification> entrees = journal();
    ASSERT_EQ(entrees.size(), 1);
    EXPECT_EQ(entrees.first().nouvelleValeur, QStringLiteral("11"));
    EXPECT_EQ(entrees.first().statut, StatutSynchronisation::synchronise)
        << entrees.first().messageErreur.value_or(QString()).toStdString();
}

// Edits journalled while the driver is killed at random moments and started again, then the
// journal drained: the shop ends at the last value, no older value reaches it after a newer one,
// no edit is lost, only a write in flight at a kill is repeated, and every entry is settled.
TEST_F(RepriseQueueTest, DesArretsBrutauxRepetesNePerdentNiNeReordonnentAucuneModification)
{
    constexpr qint64 premiereValeur = 1000;
    constexpr qint64 nombre = 240;
    constexpr int arrets = 4;
    const quint32 graine = QRandomGenerator::global()->generate();
    SCOPED_TRACE(::testing::Message() << "seed " << graine);
    QRandomGenerator hasard(graine);
    PiloteQueue pilote(dossier, boutique);
    ASSERT_TRUE(journaliserEnInterrompant(pilote, dossier, premiereValeur, nombre, arrets, hasard))
        << pilote.erreurs().toStdString();

    const qint64 derniere = premiereValeur + nombre - 1;
    EXPECT_DOUBLE_EQ(prixDouble(), derniere);
    const QList<double> recus = prixRecus();
    ASSERT_FALSE(recus.isEmpty());
    EXPECT_EQ(recus.last(), derniere);
    int repetitions = 0;
    for (qsizetype i = 1; i < recus.size(); ++i) {
        EXPECT_GE(recus.at(i), recus.at(i - 1)) << "an older price arrived after a newer one, at write " << i;
        repetitions += recus.at(i) == recus.at(i - 1) ? 1 : 0;
    }
    EXPECT_LE(repetitions, arrets);

    verifierJournalRegle(journal(), premiereValeur, derniere);
}

class RepriseQueueMysqlTest : public TestMysql {
protected:
    void SetUp() override
    {
        TestMysql::SetUp();
        ASSERT_TRUE(dossier.isValid());
        const QString date = QStringLiteral("2025-01-01 00:00:00");
        base().inserer(QStringLiteral("product"),
                       {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_tax_rules_group"), 1}, {QStringLiteral("price"), QStringLiteral("10")},
                        {QStringLiteral("id_category_default"), 2}, {QStringLiteral("date_add"), date}, {QStringLiteral("date_upd"), date}});
        base().inserer(QStringLiteral("product_shop"),
                       {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_shop"), 1}, {QStringLiteral("id_tax_rules_group"), 1},
                        {QStringLiteral("price"), QStringLiteral("10")}, {QStringLiteral("id_category_default"), 2},
                        {QStringLiteral("date_add"), date}, {QStringLiteral("date_upd"), date}});
        base().inserer(QStringLiteral("product_lang"),
                       {{QStringLiteral("id_product"), 7}, {QStringLiteral("id_shop"), 1}, {QStringLiteral("id_lang"), 1},
                        {QStringLiteral("name"), QStringLiteral("Tasse")}, {QStringLiteral("link_rewrite"), QStringLiteral("tasse")}});
    }
    double prixEnBase(const QString& table)
    {
        return base().lire(QStringLiteral("SELECT price FROM ") + table + QStringLiteral(" WHERE id_product = 7"))
            .first().valeur("price").toDouble();
    }

    QTemporaryDir dossier;
};

// The same through the shop's database, shorter: both price rows end at the last value and
// every entry is settled.
TEST_F(RepriseQueueMysqlTest, DesArretsBrutauxRepetesLaissentLaBaseALaDerniereValeur)
{
    constexpr qint64 premiereValeur = 500;
    constexpr qint64 nombre = 60;
    const quint32 graine = QRandomGenerator::global()->generate();
    SCOPED_TRACE(::testing::Message() << "seed " << graine);
    QRandomGenerator hasard(graine);

    PiloteQueue pilote(dossier, serveur().nomBaseDonnees);
    ASSERT_TRUE(journaliserEnInterrompant(pilote, dossier, premiereValeur, nombre, 2, hasard))
        << pilote.erreurs().toStdString();
    const qint64 derniere = premiereValeur + nombre - 1;
    EXPECT_DOUBLE_EQ(prixEnBase(QStringLiteral("ps_product")), derniere);
    EXPECT_DOUBLE_EQ(prixEnBase(QStringLiteral("ps_product_shop")), derniere);
    verifierJournalRegle(journalDuPilote(dossier), premiereValeur, derniere);
}

} // namespace
} // namespace tests
