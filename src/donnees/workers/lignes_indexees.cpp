#include "donnees/workers/lignes_indexees.h"

#include "config/exceptions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The driver's text only: bound values may be secrets.
[[noreturn]] void echouer(const QSqlQuery& requete)
{
    QString texte = requete.lastError().text().trimmed();
    if (texte.isEmpty())
        texte = QStringLiteral("SQLite error");
    throw ErreurSimple(texte);
}

} // namespace

QCoro::Task<LignesIndexees> LignesIndexees::lire(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs)
{
    auto resultat = std::make_shared<LignesIndexees>();
    std::function<QVariant(ConnexionSqlite&)> travail = [resultat, sql, valeurs](ConnexionSqlite& connexion) -> QVariant {
        QSqlQuery requete(connexion.qsql());
        requete.setForwardOnly(true);
        if (!requete.prepare(sql))
            echouer(requete);
        for (const QVariant& v : valeurs)
            requete.addBindValue(v);
        if (!requete.exec())
            echouer(requete);
        const QSqlRecord enregistrement = requete.record();
        const int nombre = enregistrement.count();
        resultat->_colonnes.reserve(nombre);
        for (int i = 0; i < nombre; ++i)
            resultat->_colonnes.append(enregistrement.fieldName(i));
        while (requete.next()) {
            QVariantList ligne;
            ligne.reserve(nombre);
            for (int i = 0; i < nombre; ++i) {
                QVariant v = requete.value(i);
                ligne.append(v.isNull() ? QVariant() : std::move(v));
            }
            resultat->_lignes.append(std::move(ligne));
        }
        if (requete.lastError().isValid())
            echouer(requete);
        requete.finish();
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await base->sansTransaction(std::move(travail));
    co_return std::move(*resultat);
}
