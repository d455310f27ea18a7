#pragma once
// What the per-kind tables of the queue's replay share: how the shop answers the write (it
// takes it, refuses it, or no longer holds the entity), a shop refusing every write of one
// road for as long as it lives, and an entity's entries once the queue has settled them.
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "support/attente.h"
#include "support/base_test_mysql.h"
#include "support/double_boutique.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace tests {

enum class IssueEnvoi { acceptee, refusee, absente };

inline const char* nomIssueEnvoi(IssueEnvoi issue)
{
    switch (issue) {
    case IssueEnvoi::acceptee:
        return "accepted";
    case IssueEnvoi::refusee:
        return "refused";
    case IssueEnvoi::absente:
        return "missing at the shop";
    }
    return "";
}

// Every PUT the double receives answered 400 with the shop's validation error, or every UPDATE
// of those MariaDB tables (named without prefix) failed by a trigger; until destroyed.
class RefusEcritures {
public:
    RefusEcritures(DoubleBoutique& boutique, BaseTestMysql& base, bool parApi, QStringList tables)
        : _base(base), _tables(parApi ? QStringList() : tables)
    {
        if (parApi) {
            ReponseProgrammee refus;
            refus.condition = [actif = _actif](const RequeteRecue& r) {
                return *actif && r.methode == QLatin1String("PUT");
            };
            refus.statut = 400;
            refus.corps = "<?xml version=\"1.0\"?><prestashop><errors><error><code><![CDATA[85]]></code>"
                          "<message><![CDATA[Validation error]]></message></error></errors></prestashop>";
            refus.fois = ReponseProgrammee::toujours;
            boutique.programmer(refus);
        }
        for (const QString& table : std::as_const(_tables))
            _base.executer(QStringLiteral("CREATE TRIGGER refus_%1 BEFORE UPDATE ON ps_%1 FOR EACH ROW "
                                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'")
                               .arg(table));
    }
    ~RefusEcritures()
    {
        *_actif = false;
        for (const QString& table : std::as_const(_tables))
            _base.executer(QStringLiteral("DROP TRIGGER refus_%1").arg(table));
    }
    RefusEcritures(const RefusEcritures&) = delete;
    RefusEcritures& operator=(const RefusEcritures&) = delete;

private:
    BaseTestMysql& _base;
    QStringList _tables;
    std::shared_ptr<bool> _actif = std::make_shared<bool>(true);
};

// Lets the queue send, then the entity's entries once none is waiting or being sent (8 s at most).
inline QList<JournalModification> entreesApresEnvoi(GestionnaireQueueModifications& queue, WorkerJournalSqlite& journal,
                                                    TypeEntite type, qint64 id)
{
    queue.traiterModificationsEnAttenteMaintenant();
    QList<JournalModification> entrees;
    QElapsedTimer chrono;
    chrono.start();
    do {
        patienter(std::chrono::milliseconds(50));
        entrees.clear();
        for (const JournalModification& e : attendre(journal.lireModifications())) {
            if (e.typeEntite == type && e.idEntite == id)
                entrees.append(e);
        }
    } while (chrono.elapsed() < 8000 && std::any_of(entrees.cbegin(), entrees.cend(), [](const JournalModification& e) {
                 return e.statut == StatutSynchronisation::enAttente || e.statut == StatutSynchronisation::enCours;
             }));
    return entrees;
}

// The change of one field recorded as the service records it, without writing the local row:
// for an entity the local store does not hold.
inline JournalModification entreeSansLigne(TypeEntite type, qint64 id, const QString& champ, const QString& valeur,
                                           std::optional<qint64> idLangue, qint64 idShop)
{
    JournalModification e;
    e.typeEntite = type;
    e.idEntite = id;
    e.nomEntite = QStringLiteral("Acme");
    e.champModifie = champ;
    e.nouvelleValeur = valeur;
    e.idLangue = idLangue;
    e.idShop = idShop;
    e.dateModification = DateHeure::maintenant();
    e.serveur = QStringLiteral("Boutique A");
    return e;
}

} // namespace tests
