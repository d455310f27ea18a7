#pragma once
// The optional columns that a shop database turned out to lack (older shops have no
// `meta_keywords`, newer ones dropped others). One set per open connection and kind of worker:
// a new worker of that kind leaves them out from its first statement, a new connection starts
// with none. Read and filled from the UI thread and from transaction jobs on the database
// thread, hence the lock.
#include <QMutex>
#include <QSet>
#include <QString>

class ColonnesAbsentes {
public:
    bool contient(const QString& colonne) const;
    void ajouter(const QString& colonne);
    // A copy of the set, for a statement builder.
    QSet<QString> valeurs() const;

private:
    mutable QMutex _verrou;
    QSet<QString> _colonnes;
};
