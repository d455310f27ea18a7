#pragma once
// A local database created through WorkerSqlite (the real schema) in a temporary folder, the
// shop link table service in the locator, a debug log the tests read, and one cache worker
// built on that database (with the log when it takes one).
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"
#include "support/attente.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

namespace tests {

template <typename Worker>
class WorkerCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dossier.isValid());
        LocalisateurServices::instance().enregistrerSingleton<ServiceShopTables>(std::make_shared<ServiceShopTables>());
        _sqlite = std::make_unique<WorkerSqlite>(debug, std::make_shared<CoffreIdentifiantsMemoire>());
        _sqlite->definirCheminBaseDonnees(_dossier.filePath(QStringLiteral("cache.db")));
        attendre(_sqlite->initialiserBaseSQLite());
        base = _sqlite->database();
        debug->viderMessages();
        if constexpr (std::is_constructible_v<Worker, std::shared_ptr<BaseSqlite>, std::shared_ptr<ServiceDebug>>)
            worker = std::make_unique<Worker>(base, debug);
        else
            worker = std::make_unique<Worker>(base);
    }

    void TearDown() override
    {
        worker.reset();
        if (base)
            base->fermer();
        LocalisateurServices::instance().desenregistrer<ServiceShopTables>();
    }

    QList<Ligne> requete(const QString& sql, const QVariantList& valeurs = {})
    {
        return attendre(base->requete(sql, valeurs));
    }

    void executer(const QString& sql, const QVariantList& valeurs = {}) { attendre(base->executer(sql, valeurs)); }

    qint64 compter(const QString& table, const QString& condition = QStringLiteral("1"))
    {
        return requete(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, condition))
            .first()
            .valeur(QStringLiteral("n"))
            .toLongLong();
    }

    // The first column of every row, in the order of the statement.
    QVariantList colonne(const QString& sql, const QVariantList& valeurs = {})
    {
        QVariantList resultat;
        for (const Ligne& l : requete(sql, valeurs))
            resultat.append(l.entrees().first().second);
        return resultat;
    }

    QStringList messagesJournal(NiveauDebug niveau = NiveauDebug::erreur) const
    {
        QStringList lignes;
        for (const MessageDebug& m : debug->messages()) {
            if (m.niveau == niveau)
                lignes.append(m.message);
        }
        return lignes;
    }

    std::shared_ptr<ServiceDebug> debug = std::make_shared<ServiceDebug>(nullptr);
    std::shared_ptr<BaseSqlite> base;
    std::unique_ptr<Worker> worker;

private:
    QTemporaryDir _dossier;
    std::unique_ptr<WorkerSqlite> _sqlite;
};

} // namespace tests
