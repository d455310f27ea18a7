#pragma once
// The statements that create the local database, grouped in the creation steps and in their
// order. Every statement is plain SQL without parameters.
#include <QList>
#include <QString>
#include <QStringList>

namespace schema_sqlite {

// A run of statements, then (when `tablesJournal` is not empty) one success line naming them.
struct BlocSchema {
    QStringList instructions;
    QString tablesJournal;
};

struct EtapeSchema {
    QString nom;
    QList<BlocSchema> blocs;
};

// The whole creation of a new file, first step (the saved servers) to last.
const QList<EtapeSchema>& etapesCreation();

// The load-marker table, also created by an upgrade and at every open.
QStringList instructionsSyncCheck();

// Version 3: the journal's entries record the shop they were typed for.
QStringList instructionsBoutiqueJournal();

// Version 4: the orders' currency code (a file of version 0 gets it with its
// table).
QStringList instructionsDeviseCommandes();

// The customer index on (email, id_shop, deleted): a plain index, since the shop allows
// several accounts (guests) with one e-mail and a unique one would make INSERT OR REPLACE
// delete the other customers.
QString nomIndexEmailClient();
QString instructionIndexEmailClient();

} // namespace schema_sqlite
