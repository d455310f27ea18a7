#pragma once
// The rows of one statement as plain value lists sharing one column index. Large reads (the
// product list and its preloads) use it instead of one ordered map per row: a row then costs
// one allocation, and each column is found once per statement rather than once per row.
#include "donnees/workers/base_sqlite.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class LignesIndexees {
public:
    // Runs the statement on the database thread, outside any transaction. SQL NULL becomes
    // an invalid QVariant, as in BaseSqlite's rows.
    static QCoro::Task<LignesIndexees> lire(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs = {});

    // The first column of that name, -1 when the statement has none.
    int indice(const QString& nom) const { return static_cast<int>(_colonnes.indexOf(nom)); }
    qsizetype taille() const { return _lignes.size(); }
    bool estVide() const { return _lignes.isEmpty(); }
    // The value at a row and column index; invalid for the index -1.
    QVariant valeur(qsizetype ligne, int colonne) const
    {
        return colonne < 0 ? QVariant() : _lignes.at(ligne).at(colonne);
    }
    const QStringList& colonnes() const { return _colonnes; }

private:
    QStringList _colonnes;
    QList<QVariantList> _lignes;
};
