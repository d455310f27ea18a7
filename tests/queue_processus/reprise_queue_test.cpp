// The change queue across process ends: a driver process journals product edits against the
// shop double of this process or the MariaDB test server and is killed (SIGKILL) at chosen
// moments, then started again on the same local database; what reaches the shop and what the
// journal ends with are checked.
#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "entites/journal_modification.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"
#include "support/double_boutique.h"
#include "support/double_boutique_produits.h"
#include "support/pilote/modifications_pilote.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace tests {
namespace {

using pilote_queue::modificationPilote;
using pilote_queue::ModificationPilote;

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

    // Journals `nombre` edits from `premiereValeur` on, with these queue delays; `manuel`: the
    // driver then waits for commands (see pilote_queue.cpp).
    void demarrer(qint64 premiereValeur, qint64 nombre, std::chrono::milliseconds periode,
                  std::chrono::milliseconds regroupement, bool manuel = false)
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
        QStringList arguments{_dossier.path(),
                              _pair.at(0),
                              _pair.at(1),
                              QString::number(premiereValeur),
                              QString::number(nombre),
                              QString::number(periode.count()),
                              QString::number(regroupement.count())};
        if (manuel)
            arguments.append(QStringLiteral("manuel"));
        _processus->start(QStringLiteral(QUORBELIN_PILOTE_QUEUE), arguments);
        ASSERT_TRUE(_processus->waitForStarted());
    }

    // One command line to the driver.
    void commander(const QString& ligne)
    {
        _processus->write((ligne + u'\n').toUtf8());
        _processus->waitForBytesWritten();
    }

    // The lines printed in this run so far.
    QStringList lignes()
    {
        lire();
        return _lignes;
    }

    // The values this run printed as journalled.
    QList<qint64> journalisees()
    {
        QList<qint64> valeurs;
        for (const QString& ligne : lignes().filter(QStringLiteral("journalise ")))
            valeurs.append(ligne.section(u' ', 1).toLongLong());
        return valeurs;
    }

    // True once the driver has printed that line (within the delay).
    bool attendreLigne(const QString& ligne, std::chrono::milliseconds delai = std::chrono::seconds(20))
    {
        QElapsedTimer chrono;
        chrono.start();
        while (chrono.elapsed() < delaiAjuste(delai).count()) {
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
        while (chrono.elapsed() < delaiAjuste(delai).count() && _processus->state() != QProcess::NotRunning) {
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
        while (_processus->state() != QProcess::NotRunning && chrono.elapsed() < delaiAjuste(delai).count())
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

// One field of one product: its values must reach the shop in their order.
using ChampProduit = QPair<qint64, QString>;

std::string nomChampProduit(const ChampProduit& champ)
{
    return (champ.second + QStringLiteral(" of product ") + QString::number(champ.first)).toStdString();
}

// The last value each field receives among the edits from `premiereValeur` on.
std::map<ChampProduit, qint64> dernieresValeurs(qint64 premiereValeur, qint64 nombre)
{
    std::map<ChampProduit, qint64> dernieres;
    for (qint64 valeur = premiereValeur; valeur < premiereValeur + nombre; ++valeur) {
        const ModificationPilote modification = modificationPilote(valeur);
        dernieres[{modification.idProduit, modification.champ}] = valeur;
    }
    return dernieres;
}

// Waits (turning the event loop) until the condition holds; false after the delay.
bool attendreCondition(const std::function<bool()>& condition, std::chrono::milliseconds delai = std::chrono::seconds(20))
{
    QElapsedTimer chrono;
    chrono.start();
    while (!condition()) {
        if (chrono.elapsed() > delaiAjuste(delai).count())
            return false;
        patienter(std::chrono::milliseconds(10));
    }
    return true;
}

const auto periodePilote = std::chrono::milliseconds(100);
const auto regroupementPilote = std::chrono::milliseconds(20);

// Journals `nombre` edits from `premiereValeur` on, the driver killed `arrets` times at random
// moments and started again, then drained; true when the last run ended by itself. Every edit
// a run reported as journalled must outlive its kill.
bool journaliserEnInterrompant(PiloteQueue& pilote, const QTemporaryDir& dossier, qint64 premiereValeur, qint64 nombre,
                               int arrets, QRandomGenerator& hasard)
{
    qint64 suivante = premiereValeur;
    for (int arret = 0; arret < arrets && suivante < premiereValeur + nombre; ++arret) {
        pilote.demarrer(suivante, premiereValeur + nombre - suivante, periodePilote, regroupementPilote);
        pilote.attendreJournalisations(hasard.bounded(5, 50));
        patienter(std::chrono::milliseconds(hasard.bounded(0, 60)));
        pilote.tuer();
        const QList<qint64> annoncees = pilote.journalisees();
        // What reached the journal before the kill, printed or not, is where the next run goes on.
        for (const JournalModification& entree : journalDuPilote(dossier))
            suivante = std::max(suivante, entree.nouvelleValeur.value_or(QString()).toLongLong() + 1);
        if (!annoncees.isEmpty())
            EXPECT_LT(annoncees.last(), suivante) << "an edit reported as journalled was lost at kill " << arret + 1;
    }
    pilote.demarrer(suivante, premiereValeur + nombre - suivante, periodePilote, regroupementPilote);
    return pilote.attendreFin(std::chrono::seconds(60));
}

// Every entry settled, each on the field its value was edited in, no value journalled twice,
// and each field's last value held by an entry that was sent.
void verifierJournalRegle(const QList<JournalModification>& entrees, qint64 premiereValeur, qint64 nombre)
{
    std::map<ChampProduit, std::map<qint64, StatutSynchronisation>> parChamp;
    for (const JournalModification& entree : entrees) {
        const qint64 valeur = entree.nouvelleValeur.value_or(QString()).toLongLong();
        const ModificationPilote attendue = modificationPilote(valeur);
        const ChampProduit champ{entree.idEntite, entree.champModifie};
        SCOPED_TRACE(::testing::Message() << "value " << valeur << " of " << nomChampProduit(champ));
        EXPECT_EQ(champ, ChampProduit(attendue.idProduit, attendue.champ));
        EXPECT_EQ(entree.idLangue, attendue.idLangue);
        EXPECT_GE(valeur, premiereValeur);
        EXPECT_TRUE(entree.statut == StatutSynchronisation::synchronise || entree.statut == StatutSynchronisation::annule)
            << "ended " << nomValeur(entree.statut).toStdString() << ' '
            << entree.messageErreur.value_or(QString()).toStdString();
        EXPECT_FALSE(parChamp[champ].contains(valeur)) << "journalled twice";
        parChamp[champ][valeur] = entree.statut;
    }
    for (const auto& [champ, derniere] : dernieresValeurs(premiereValeur, nombre)) {
        const auto trouve = parChamp.find(champ);
        ASSERT_NE(trouve, parChamp.end()) << "nothing journalled for " << nomChampProduit(champ);
        EXPECT_EQ(trouve->second.rbegin()->first, derniere) << nomChampProduit(champ);
        EXPECT_EQ(trouve->second.rbegin()->second, StatutSynchronisation::synchronise) << nomChampProduit(champ);
    }
}

// The edited fields as one product PUT carries them; a field it lacks is absent.
QHash<QString, qint64> champsEcritsDouble(const QByteArray& corps)
{
    QHash<QString, qint64> valeurs;
    QXmlStreamReader xml(corps);
    bool dansTitre = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("meta_title"))
            dansTitre = false;
        if (!xml.isStartElement())
            continue;
        const QString nom = xml.name().toString();
        if (nom == QLatin1String("price") || nom == QLatin1String("wholesale_price"))
            valeurs.insert(nom, qRound64(xml.readElementText().toDouble()));
        else if (nom == QLatin1String("meta_title"))
            dansTitre = true;
        else if (dansTitre && nom == QLatin1String("language")
                 && xml.attributes().value(QStringLiteral("id")) == QString::number(pilote_queue::languePilote))
            valeurs.insert(QStringLiteral("meta_title"), xml.readElementText().toLongLong());
    }
    return valeurs;
}

class RepriseQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier.isValid());
        boutique.ajouterRessource(ressourceProduits());
        boutique.ajouterRessource(ressourceDeclinaisons());
        boutique.ajouterRessource(ressourceStocks());
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}}};
        for (const qint64 id : pilote_queue::produitsPilote()) {
            const QString nom = QStringLiteral("Tasse ") + QString::number(id);
            boutique.ajouterElement(
                QStringLiteral("products"),
                Ligne{{"id", id}, {"id_category_default", 2}, {"price", "10.000000"}, {"wholesale_price", "5.000000"},
                      {"active", "1"}, {"state", 1}, {"id_shop_default", 1}, {"visibility", "both"},
                      {"condition", "new"}, {"minimal_quantity", 1}, {"name", languesDouble({{1, nom}})},
                      {"link_rewrite", languesDouble({{1, QStringLiteral("tasse-") + QString::number(id)}})},
                      {"meta_title", languesDouble({{1, "0"}})}, {"associations", QVariant::fromValue(associations)}});
        }
    }

    // The edited fields of each PUT of that product, in the order received.
    QList<QHash<QString, qint64>> ecrituresRecues(qint64 idProduit) const
    {
        const QString chemin = QStringLiteral("/api/products/") + QString::number(idProduit);
        QList<QHash<QString, qint64>> ecritures;
        for (const RequeteRecue& r : boutique.requetes()) {
            if (r.methode == QLatin1String("PUT") && r.chemin == chemin)
                ecritures.append(champsEcritsDouble(r.corps));
        }
        return ecritures;
    }

    // The value the double holds for that field.
    qint64 valeurDouble(const ChampProduit& champ) const
    {
        const ElementDoubleBoutique* produit = boutique.element(QStringLiteral("products"), champ.first);
        if (champ.second == QLatin1String("meta_title"))
            return produit->textes.value(champ.second).value(pilote_queue::languePilote).toLongLong();
        return qRound64(produit->champs.valeur(champ.second).toDouble());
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
    constexpr qint64 valeur = 11;
    const ModificationPilote modification = modificationPilote(valeur);
    PiloteQueue pilote(dossier, boutique);
    pilote.demarrer(valeur, 1, jamaisQueue, jamaisQueue);
    ASSERT_TRUE(pilote.attendreLigne(QStringLiteral("journalise 11"))) << pilote.erreurs().toStdString();
    pilote.tuer();
    EXPECT_TRUE(ecrituresRecues(modification.idProduit).isEmpty());

    pilote.demarrer(0, 0, std::chrono::milliseconds(100), std::chrono::milliseconds(100));
    ASSERT_TRUE(pilote.attendreFin()) << pilote.erreurs().toStdString();
    const QList<QHash<QString, qint64>> ecritures = ecrituresRecues(modification.idProduit);
    ASSERT_EQ(ecritures.size(), 1);
    EXPECT_EQ(ecritures.first().value(modification.champ), valeur);
    EXPECT_EQ(valeurDouble({modification.idProduit, modification.champ}), valeur);
    const QList<JournalModification> entrees = journal();
    ASSERT_EQ(entrees.size(), 1);
    EXPECT_EQ(entrees.first().nouvelleValeur, QStringLiteral("11"));
    EXPECT_EQ(entrees.first().statut, StatutSynchronisation::synchronise)
        << entrees.first().messageErreur.value_or(QString()).toStdString();
}

// The shop holds back its answer to the entry's write until the driver is killed, three times:
// the entry has used its attempts. The passes of the next run leave it alone; the user's retry
// sends it, and it ends `synchronise`. Only those writes in flight at a kill were repeated.
TEST_F(RepriseQueueTest, UneModificationInterrompueParTroisArretsNEstPlusEnvoyeeQueParUneRelance)
{
    constexpr qint64 valeur = 42;
    const ModificationPilote modification = modificationPilote(valeur);
    const QString chemin = QStringLiteral("/api/products/") + QString::number(modification.idProduit);
    ReponseProgrammee retenue;
    retenue.condition = [chemin](const RequeteRecue& r) { return r.methode == QLatin1String("PUT") && r.chemin == chemin; };
    retenue.delai = std::chrono::minutes(5);
    retenue.fois = 3;
    boutique.programmer(retenue);

    PiloteQueue pilote(dossier, boutique);
    for (int arret = 1; arret <= 3; ++arret) {
        pilote.demarrer(arret == 1 ? valeur : valeur + 1, arret == 1 ? 1 : 0, periodePilote, regroupementPilote);
        ASSERT_TRUE(attendreCondition([&] { return ecrituresRecues(modification.idProduit).size() == arret; }))
            << "write " << arret << " never came\n" << pilote.erreurs().toStdString();
        pilote.tuer();
    }
    const QList<JournalModification> interrompue = journal();
    ASSERT_EQ(interrompue.size(), 1);
    EXPECT_EQ(interrompue.first().statut, StatutSynchronisation::enCours);
    EXPECT_EQ(interrompue.first().nombreTentatives, 3);
    const qint64 id = interrompue.first().id.value_or(0);

    pilote.demarrer(valeur + 1, 0, periodePilote, regroupementPilote, true);
    ASSERT_TRUE(pilote.attendreLigne(QStringLiteral("attente"))) << pilote.erreurs().toStdString();
    // Waiting again, not being sent: the start-up gave it back to the queue, whose passes skip it.
    EXPECT_TRUE(pilote.lignes().contains(QStringLiteral("en_suspens %1 enAttente 3").arg(id)))
        << pilote.lignes().join(u'\n').toStdString();
    patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(ecrituresRecues(modification.idProduit).size(), 3) << "a pass sent an entry whose attempts are used up";

    pilote.commander(QStringLiteral("relancer %1").arg(id));
    ASSERT_TRUE(pilote.attendreLigne(QStringLiteral("relance %1 true").arg(id))) << pilote.erreurs().toStdString();
    pilote.commander(QStringLiteral("vider"));
    ASSERT_TRUE(pilote.attendreFin()) << pilote.erreurs().toStdString();
    const QList<QHash<QString, qint64>> ecritures = ecrituresRecues(modification.idProduit);
    ASSERT_EQ(ecritures.size(), 4);
    for (const QHash<QString, qint64>& ecriture : ecritures)
        EXPECT_EQ(ecriture.value(modification.champ), valeur);
    EXPECT_EQ(valeurDouble({modification.idProduit, modification.champ}), valeur);
    const QList<JournalModification> fin = journal();
    ASSERT_EQ(fin.size(), 1);
    EXPECT_EQ(fin.first().statut, StatutSynchronisation::synchronise) << fin.first().messageErreur.value_or(QString()).toStdString();
    EXPECT_EQ(fin.first().nombreTentatives, 4);
}

// Edits of three fields of three products journalled while the driver is killed at random
// moments and started again, then the journal drained: each field ends at its last value at
// the shop, no older value of a field reaches it after a newer one, no edit is lost, only a
// write in flight at a kill is repeated, and every entry is settled.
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

    for (const auto& [champ, derniere] : dernieresValeurs(premiereValeur, nombre))
        EXPECT_EQ(valeurDouble(champ), derniere) << nomChampProduit(champ);
    int repetitions = 0;
    for (const qint64 idProduit : pilote_queue::produitsPilote()) {
        const QList<QHash<QString, qint64>> ecritures = ecrituresRecues(idProduit);
        ASSERT_FALSE(ecritures.isEmpty()) << "product " << idProduit;
        for (qsizetype i = 1; i < ecritures.size(); ++i) {
            for (const QString& champ : pilote_queue::champsPilote())
                EXPECT_GE(ecritures.at(i).value(champ, -1), ecritures.at(i - 1).value(champ, -1))
                    << "an older value of " << nomChampProduit({idProduit, champ}) << " arrived after a newer one, at write " << i;
            repetitions += ecritures.at(i) == ecritures.at(i - 1) ? 1 : 0;
        }
    }
    EXPECT_LE(repetitions, arrets) << "writes repeated beyond those in flight at a kill";

    verifierJournalRegle(journal(), premiereValeur, nombre);
}

class RepriseQueueMysqlTest : public TestMysql {
protected:
    void SetUp() override
    {
        TestMysql::SetUp();
        ASSERT_TRUE(dossier.isValid());
        const QString date = QStringLiteral("2025-01-01 00:00:00");
        for (const qint64 id : pilote_queue::produitsPilote()) {
            base().inserer(QStringLiteral("product"),
                           {{QStringLiteral("id_product"), id}, {QStringLiteral("id_tax_rules_group"), 1},
                            {QStringLiteral("price"), QStringLiteral("10")}, {QStringLiteral("wholesale_price"), QStringLiteral("5")},
                            {QStringLiteral("id_category_default"), 2}, {QStringLiteral("date_add"), date},
                            {QStringLiteral("date_upd"), date}});
            base().inserer(QStringLiteral("product_shop"),
                           {{QStringLiteral("id_product"), id}, {QStringLiteral("id_shop"), 1},
                            {QStringLiteral("id_tax_rules_group"), 1}, {QStringLiteral("price"), QStringLiteral("10")},
                            {QStringLiteral("wholesale_price"), QStringLiteral("5")},
                            {QStringLiteral("id_category_default"), 2}, {QStringLiteral("date_add"), date},
                            {QStringLiteral("date_upd"), date}});
            base().inserer(QStringLiteral("category_product"), {{QStringLiteral("id_category"), 2},
                                                                {QStringLiteral("id_product"), id},
                                                                {QStringLiteral("position"), 0}});
            base().inserer(QStringLiteral("product_lang"),
                           {{QStringLiteral("id_product"), id}, {QStringLiteral("id_shop"), 1},
                            {QStringLiteral("id_lang"), pilote_queue::languePilote},
                            {QStringLiteral("name"), QStringLiteral("Tasse ") + QString::number(id)},
                            {QStringLiteral("link_rewrite"), QStringLiteral("tasse-") + QString::number(id)},
                            {QStringLiteral("meta_title"), QStringLiteral("0")}});
        }
        // Every change of an edited column, in the order the server made it: what the shop's
        // own tables cannot tell once the run is over.
        base().executer(QStringLiteral("CREATE TABLE IF NOT EXISTS ecritures_observees (ordre INT AUTO_INCREMENT PRIMARY KEY, "
                                       "id_product INT NOT NULL, colonne VARCHAR(64) NOT NULL, valeur VARCHAR(255))"));
        for (const QString& table : {QStringLiteral("product"), QStringLiteral("product_shop")}) {
            base().executer(QStringLiteral("CREATE TRIGGER observer_%1 AFTER UPDATE ON ps_%1 FOR EACH ROW "
                                           "INSERT INTO ecritures_observees (id_product, colonne, valeur) "
                                           "SELECT NEW.id_product, '%1.price', NEW.price FROM DUAL "
                                           "WHERE NOT (NEW.price <=> OLD.price) "
                                           "UNION ALL SELECT NEW.id_product, '%1.wholesale_price', NEW.wholesale_price FROM DUAL "
                                           "WHERE NOT (NEW.wholesale_price <=> OLD.wholesale_price)")
                                .arg(table));
        }
        base().executer(QStringLiteral("CREATE TRIGGER observer_product_lang AFTER UPDATE ON ps_product_lang FOR EACH ROW "
                                       "INSERT INTO ecritures_observees (id_product, colonne, valeur) "
                                       "SELECT NEW.id_product, CONCAT('product_lang.meta_title.', NEW.id_lang, '.', NEW.id_shop), "
                                       "NEW.meta_title FROM DUAL WHERE NOT (NEW.meta_title <=> OLD.meta_title)"));
    }

    // The column that holds the field, by table ("product_lang" is language 1 of shop 1).
    qint64 valeurEnBase(const QString& table, const ChampProduit& champ)
    {
        const bool langue = table == QLatin1String("product_lang");
        const QString sql = QStringLiteral("SELECT %1 AS valeur FROM ps_%2 WHERE id_product = ?%3")
                                .arg(champ.second, table,
                                     table == QLatin1String("product") ? QString() : QStringLiteral(" AND id_shop = 1"))
                            + (langue ? QStringLiteral(" AND id_lang = ?") : QString());
        QVariantList valeurs{champ.first};
        if (langue)
            valeurs.append(pilote_queue::languePilote);
        const QList<Ligne> lignes = base().lire(sql, valeurs);
        return lignes.isEmpty() ? -1 : qRound64(lignes.first().valeur("valeur").toDouble());
    }

    QTemporaryDir dossier;
};

// The same through the shop's database, shorter: every column of each edited field ends at its
// last value, the server changed none of them back to an older value, and every entry is settled.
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
    for (const auto& [champ, derniere] : dernieresValeurs(premiereValeur, nombre)) {
        const QStringList tables = champ.second == QLatin1String("meta_title")
                                       ? QStringList{QStringLiteral("product_lang")}
                                       : QStringList{QStringLiteral("product"), QStringLiteral("product_shop")};
        for (const QString& table : tables)
            EXPECT_EQ(valeurEnBase(table, champ), derniere) << table.toStdString() << ": " << nomChampProduit(champ);
    }

    QHash<QPair<qint64, QString>, qint64> precedentes;
    const QList<Ligne> ecritures = base().lire(
        QStringLiteral("SELECT id_product, colonne, valeur FROM ecritures_observees ORDER BY ordre"));
    EXPECT_FALSE(ecritures.isEmpty());
    for (const Ligne& ecriture : ecritures) {
        const QPair<qint64, QString> colonne{ecriture.valeur("id_product").toLongLong(),
                                             ecriture.valeur("colonne").toString()};
        const qint64 valeur = qRound64(ecriture.valeur("valeur").toDouble());
        EXPECT_TRUE(!colonne.second.startsWith(QLatin1String("product_lang"))
                    || colonne.second == QLatin1String("product_lang.meta_title.1.1"))
            << "a title written elsewhere: " << colonne.second.toStdString();
        EXPECT_GT(valeur, precedentes.value(colonne, 0))
            << colonne.second.toStdString() << " of product " << colonne.first << " went back to an older value";
        precedentes.insert(colonne, valeur);
    }
    verifierJournalRegle(journalDuPilote(dossier), premiereValeur, nombre);
}

} // namespace
} // namespace tests
