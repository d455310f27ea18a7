#pragma once
// A WorkerSqlite on a file of its own in a temporary folder, with an in-memory credential
// store and a debug log the tests can read.
#include "support/attente.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "services/utils/service_debug.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tests {

struct BaseTemporaire {
    QTemporaryDir dossier;
    std::shared_ptr<ServiceDebug> debug = std::make_shared<ServiceDebug>(nullptr);
    std::shared_ptr<CoffreIdentifiantsMemoire> coffre = std::make_shared<CoffreIdentifiantsMemoire>();
    std::unique_ptr<WorkerSqlite> worker;

    QString chemin() const { return dossier.filePath(QStringLiteral("Quorbelin-DATA.db")); }

    // A worker on the file, not opened yet.
    WorkerSqlite& nouveauWorker()
    {
        worker = std::make_unique<WorkerSqlite>(debug, coffre);
        worker->definirCheminBaseDonnees(chemin());
        return *worker;
    }

    WorkerSqlite& ouvrir()
    {
        nouveauWorker();
        attendre(worker->initialiserBaseSQLite());
        return *worker;
    }

    // Closes the connection so the next open reads the file again.
    void fermer()
    {
        if (worker && worker->estOuverte())
            worker->database()->fermer();
        worker.reset();
    }

    QList<Ligne> requete(const QString& sql, const QVariantList& valeurs = {})
    {
        return attendre(worker->database()->requete(sql, valeurs));
    }

    // The messages of the log, as "niveau|message".
    QStringList journal() const
    {
        QStringList lignes;
        for (const MessageDebug& m : debug->messages())
            lignes.append(nomValeur(m.niveau) + QLatin1Char('|') + m.message);
        return lignes;
    }
};

} // namespace tests
