/*
 * Guards a set of column names with one mutex held for each whole call; valeurs() returns a copy,
 * which callers read without the lock.
 */
#include "donnees/workers/mysql/colonnes_absentes.h"

#include <QMutexLocker>

bool ColonnesAbsentes::contient(const QString& colonne) const
{
    QMutexLocker verrou(&_verrou);
    return _colonnes.contains(colonne);
}

void ColonnesAbsentes::ajouter(const QString& colonne)
{
    QMutexLocker verrou(&_verrou);
    _colonnes.insert(colonne);
}

QSet<QString> ColonnesAbsentes::valeurs() const
{
    QMutexLocker verrou(&_verrou);
    return _colonnes;
}
