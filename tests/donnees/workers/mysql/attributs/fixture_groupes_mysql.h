#pragma once
// What the attribute and feature worker tests share: the suite's database, the statements the
// code sent (read back from the debug log) and short row builders.
#include "plateforme/map_ordonnee.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"
#include "support/base_test_mysql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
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

} // namespace tests
