#pragma once
// The rows of one statement as one flat list of values sharing one column index. Large reads
// (the product list and its preloads) use it instead of one ordered map per row: rows cost no
// allocation of their own, and each column is found once per statement rather than per row.
// The shop's MySQL results (ResultatMysql) hold their rows the same way.
#include "donnees/workers/base_sqlite.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class LignesIndexees {
public:
    LignesIndexees() = default;
    // `valeurs` holds the rows one after another, each with one value per column.
    LignesIndexees(QStringList colonnes, QList<QVariant> valeurs)
        : _colonnes(std::move(colonnes)), _nombreColonnes(_colonnes.size()), _valeurs(std::move(valeurs))
    {
    }

    // Runs the statement on the database thread, outside any transaction. SQL NULL becomes
    // an invalid QVariant, as in BaseSqlite's rows.
    static QCoro::Task<LignesIndexees> lire(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs = {});
    // lire with the "%1" of `sql` replaced by one "?" per id, bound after `avant`.
    static QCoro::Task<LignesIndexees> lireParIds(std::shared_ptr<BaseSqlite> base, QString sql, QList<qint64> ids,
                                                  QVariantList avant = {});

    // The first column of that name, -1 when the statement has none.
    int indice(const QString& nom) const { return static_cast<int>(_colonnes.indexOf(nom)); }
    qsizetype taille() const { return _nombreColonnes ? _valeurs.size() / _nombreColonnes : 0; }
    bool estVide() const { return _valeurs.isEmpty(); }
    // The value at a row and column index; invalid for the index -1.
    const QVariant& valeur(qsizetype ligne, int colonne) const
    {
        static const QVariant absente;
        return colonne < 0 ? absente : _valeurs.at(ligne * _nombreColonnes + colonne);
    }
    const QStringList& colonnes() const { return _colonnes; }

private:
    QStringList _colonnes;
    qsizetype _nombreColonnes = 0;
    QList<QVariant> _valeurs; // row after row

};
