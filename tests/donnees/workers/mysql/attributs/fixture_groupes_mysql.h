#pragma once
// What the attribute and feature worker tests share: the suite's database, the statements the
// code sent (read back from the debug log), short row builders, the worker under test and the
// check of a creation that fails.
#include "config/exceptions.h"
#include "plateforme/map_ordonnee.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "support/base_test_mysql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace tests {

// {{"id_lang", 1}, {"name", "Rouge"}} as a row.
inline Ligne ligneGroupes(std::initializer_list<std::pair<const char*, QVariant>> colonnes)
{
    Ligne ligne;
    for (const auto& [colonne, valeur] : colonnes)
        ligne.inserer(QString::fromLatin1(colonne), valeur);
    return ligne;
}

class TestGroupesMysql : public TestMysql {
protected:
    explicit TestGroupesMysql(SchemaMysql schema = SchemaMysql::actuel) : TestMysql(schema) {}

    void SetUp() override
    {
        TestMysql::SetUp();
        if (HasFatalFailure())
            return;
        connexion();
        viderJournal();
    }

    // The statements sent since the log was last emptied, as logged, without their parameters.
    QStringList requetes() const
    {
        const QString debut = traduire(QStringLiteral("logs_debug.requete_mysql"),
                                       {{QStringLiteral("requete"), QString()}, {QStringLiteral("params"), QString()}});
        QStringList sql;
        for (const MessageDebug& m : messages()) {
            if (m.message.startsWith(debut))
                sql.append(m.message.mid(debut.size()).section(QStringLiteral(" | Params: "), 0, 0));
        }
        return sql;
    }

    // The first column of the first row, "<aucune ligne>" without a row.
    QVariant valeur(const QString& sql, const QVariantList& valeurs = {})
    {
        const QList<Ligne> lignes = base().lire(sql, valeurs);
        return lignes.isEmpty() ? QVariant(QStringLiteral("<aucune ligne>")) : lignes.first().entrees().first().second;
    }

    // The rows' first column, as integers.
    QList<qint64> entiers(const QString& sql)
    {
        QList<qint64> valeurs;
        for (const Ligne& ligne : base().lire(sql))
            valeurs.append(ligne.entrees().first().second.toLongLong());
        return valeurs;
    }

    // The translated texts of the log at that level.
    QStringList messagesDeNiveau(NiveauDebug niveau) const
    {
        QStringList textes;
        for (const MessageDebug& m : messages()) {
            if (m.niveau == niveau)
                textes.append(m.message);
        }
        return textes;
    }
};

// The fixture of one worker kind: the worker on the suite's log.
template <typename Worker>
class TestWorkerGroupesMysql : public TestGroupesMysql {
protected:
    explicit TestWorkerGroupesMysql(SchemaMysql schema = SchemaMysql::actuel) : TestGroupesMysql(schema) {}

    Worker worker{debug()};

    // The ids of the groups read, in their order.
    template <typename Groupe>
    static QList<qint64> ids(const QList<Groupe>& groupes, qint64 Groupe::*id)
    {
        QList<qint64> valeurs;
        for (const Groupe& g : groupes)
            valeurs.append(g.*id);
        return valeurs;
    }

    // Makes `tableEchec` refuse inserts and runs the creation: it fails with the server's error
    // and leaves no row in its base table nor in the failing one. Empties the database after.
    void verifierCreationAnnulee(const char* tableEchec, const char* tableBase, const std::function<void()>& creer)
    {
        base().declencherEchec(QString::fromLatin1(tableEchec), QStringLiteral("BEFORE INSERT"));
        try {
            creer();
            ADD_FAILURE() << "no error";
        } catch (const MysqlException& erreur) {
            EXPECT_TRUE(texteErreur(erreur).contains(BaseTestMysql::messageEchec()));
        }
        EXPECT_EQ(base().compter(QString::fromLatin1(tableBase)), 0);
        EXPECT_EQ(base().compter(QString::fromLatin1(tableEchec)), 0);
        base().vider();
    }
};

} // namespace tests
