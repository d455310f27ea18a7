#pragma once
// What one statement on the shop's MySQL database returned: its rows, flat and read by column
// name, the number of rows it changed and the last insert id.
//
// Values are typed by column: integers of every width (TINYINT(1) included) as qint64, FLOAT
// and DOUBLE as double, DATE/DATETIME/TIMESTAMP as DateHeure (a zero date "0000-00-00 …" as
// PrixSpecial::dateZero(), apart from NULL), BLOBs and binary-collated texts as QByteArray,
// MySQL's JSON type decoded (MariaDB sends JSON columns as binary text), DECIMAL, CHAR,
// VARCHAR, TEXT, ENUM, SET and TIME as QString, NULL as an invalid QVariant.
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QString>
#include <QVariant>

class QSqlQuery;

// One row of a result, read by column name or index; valid as long as its result.
class LigneResultat {
public:
    LigneResultat(const LignesIndexees& lignes, qsizetype ligne) : _lignes(&lignes), _ligne(ligne) {}

    // The value of the first column of that name; invalid when the row has none or it is NULL.
    const QVariant& valeur(const QString& colonne) const { return _lignes->valeur(_ligne, _lignes->indice(colonne)); }
    const QVariant& valeur(int indice) const { return _lignes->valeur(_ligne, indice); }
    bool contient(const QString& colonne) const { return _lignes->indice(colonne) >= 0; }
    // The row as a map column → value, in column order (for the entities' depuisMap).
    Ligne versMap() const;

private:
    const LignesIndexees* _lignes;
    qsizetype _ligne;
};

class ResultatMysql {
public:
    ResultatMysql() = default;
    ResultatMysql(LignesIndexees lignes, qint64 nombreLignesAffectees, qint64 dernierIdInsere)
        : _lignes(std::move(lignes)), _nombreLignesAffectees(nombreLignesAffectees), _dernierIdInsere(dernierIdInsere)
    {
    }

    // Reads every row of an executed query and its counts. Runs where the query lives (the
    // database thread).
    static ResultatMysql depuisResultSet(QSqlQuery& requete);

    // The rows with their column index (large reads resolve each column once).
    const LignesIndexees& lignes() const { return _lignes; }
    // Rows the statement changed as the server counts them: a row set to the values it already
    // holds is not counted. 0 for reads.
    qint64 nombreLignesAffectees() const { return _nombreLignesAffectees; }
    // 0 when the statement inserted no row with an AUTO_INCREMENT id.
    qint64 dernierIdInsere() const { return _dernierIdInsere; }

    qsizetype taille() const { return _lignes.taille(); }
    bool estVide() const { return _lignes.estVide(); }
    LigneResultat ligne(qsizetype indice) const { return LigneResultat(_lignes, indice); }
    // The first row; the result must not be empty.
    LigneResultat premiere() const;
    // Every row as a map column → value.
    QList<Ligne> lignesResultat() const;

    class Iterateur {
    public:
        Iterateur(const LignesIndexees& lignes, qsizetype ligne) : _lignes(&lignes), _ligne(ligne) {}
        LigneResultat operator*() const { return LigneResultat(*_lignes, _ligne); }
        Iterateur& operator++()
        {
            ++_ligne;
            return *this;
        }
        bool operator!=(const Iterateur& autre) const { return _ligne != autre._ligne; }

    private:
        const LignesIndexees* _lignes;
        qsizetype _ligne;
    };
    Iterateur begin() const { return Iterateur(_lignes, 0); }
    Iterateur end() const { return Iterateur(_lignes, taille()); }

private:
    LignesIndexees _lignes;
    qint64 _nombreLignesAffectees = 0;
    qint64 _dernierIdInsere = 0;
};
