#pragma once
// A local database created through WorkerSqlite (the real schema) in a temporary folder, the
// shop link table service registered in the locator, and a debug log the tests can read.
#include "support/attente.h"
#include "support/impression_qt.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_shop_tables.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tests {

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dossier.isValid());
        LocalisateurServices::instance().enregistrerSingleton<ServiceShopTables>(std::make_shared<ServiceShopTables>());
        _worker = std::make_unique<WorkerSqlite>(debug, std::make_shared<CoffreIdentifiantsMemoire>());
        _worker->definirCheminBaseDonnees(_dossier.filePath(QStringLiteral("cache.db")));
        attendre(_worker->initialiserBaseSQLite());
        base = _worker->database();
    }

    void TearDown() override
    {
        if (base)
            base->fermer();
        LocalisateurServices::instance().desenregistrer<ServiceShopTables>();
    }

public:
    QList<Ligne> requete(const QString& sql, const QVariantList& valeurs = {})
    {
        return attendre(base->requete(sql, valeurs));
    }

    void executer(const QString& sql, const QVariantList& valeurs = {}) { attendre(base->executer(sql, valeurs)); }

    qint64 compter(const QString& table, const QString& condition = QStringLiteral("1"), const QVariantList& valeurs = {})
    {
        return requete(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, condition), valeurs)
            .first()
            .valeur(QStringLiteral("n"))
            .toLongLong();
    }

    // One column of every row, in the order of the statement.
    QVariantList colonne(const QString& sql, const QVariantList& valeurs = {})
    {
        QVariantList resultat;
        for (const Ligne& l : requete(sql, valeurs))
            resultat.append(l.entrees().first().second);
        return resultat;
    }

    // The error messages of the log from that source.
    QStringList erreursJournal(const QString& source) const { return journal(source, NiveauDebug::erreur); }
    // The warnings of the log from that source.
    QStringList avertissementsJournal(const QString& source) const
    {
        return journal(source, NiveauDebug::avertissement);
    }

    std::shared_ptr<ServiceDebug> debug = std::make_shared<ServiceDebug>(nullptr);
    std::shared_ptr<BaseSqlite> base;

private:
    QStringList journal(const QString& source, NiveauDebug niveau) const
    {
        QStringList lignes;
        for (const MessageDebug& m : debug->messages()) {
            if (m.niveau == niveau && m.source == source)
                lignes.append(m.message);
        }
        return lignes;
    }

    QTemporaryDir _dossier;
    std::unique_ptr<WorkerSqlite> _worker;
};

} // namespace tests
