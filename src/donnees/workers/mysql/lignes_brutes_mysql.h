#pragma once
// The rows of a large read from the shop's MySQL database, copied straight out of the client's
// buffers: every value kept as the text the server sent (UTF-8, NULL apart) and read through
// typed readers. The product list reads thousands of rows of fifty columns: going through
// QSqlQuery costs a QVariant per value, a QDateTime per date (each one reading the system's
// time zone file again) and every decimal parsed twice. Filled on the database thread by
// ConnexionMysql::lireLignesBrutes, read where the rows are assembled.
//
// The readers give what ResultatMysql's values give through HelperWorkerMysql's converters:
// texts decoded from UTF-8, integers and decimals from their digits, dates as DateHeure in
// local time (nothing for a zero date, an invalid one or one before 1901), NULL as nothing.
#include "plateforme/date_heure.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LignesBrutesMysql {
public:
    LignesBrutesMysql() = default;
    explicit LignesBrutesMysql(QStringList colonnes);

    // The values of the next row, column after column.
    void ajouterValeur(const char* octets, std::size_t longueur);
    void ajouterNul();

    const QStringList& colonnes() const { return _colonnes; }
    // The first column of that name; -1 when there is none (its values then read as NULL).
    int indice(const QString& colonne) const { return _indices.value(colonne, -1); }
    qsizetype taille() const;
    bool estVide() const { return taille() == 0; }

    bool estNul(qsizetype ligne, int colonne) const { return !brut(ligne, colonne); }
    std::optional<QString> texte(qsizetype ligne, int colonne) const;
    // The text, empty for NULL.
    QString texteVide(qsizetype ligne, int colonne) const { return texte(ligne, colonne).value_or(QString()); }
    // An integer column (or a text holding only an integer); nothing for NULL or other text.
    std::optional<qint64> entier(qsizetype ligne, int colonne) const;
    qint64 entier(qsizetype ligne, int colonne, qint64 defaut) const { return entier(ligne, colonne).value_or(defaut); }
    // 1 is true; NULL gives the default.
    bool drapeau(qsizetype ligne, int colonne, bool defaut) const { return entier(ligne, colonne, defaut ? 1 : 0) == 1; }
    // A DECIMAL or integer column; nothing for NULL or a text that is not a number.
    std::optional<double> reel(qsizetype ligne, int colonne) const;
    // A DATE, DATETIME or TIMESTAMP column.
    std::optional<DateHeure> date(qsizetype ligne, int colonne) const;

private:
    // The value's bytes; nullopt for NULL and for the column -1.
    std::optional<std::string_view> brut(qsizetype ligne, int colonne) const;

    // The bytes sit in blocks filled one after the other and never moved once written (a row
    // that does not fit in the rest of a block moves whole to the next one): growing never
    // copies what was read. For each row, its block and where it starts there; for each value,
    // the end of its bytes within its row, the top bit marking NULL (a row never reaches 2 GB:
    // the server's packets stop at 1 GB). Four bytes a value: the index of a large read stays
    // smaller than its texts.
    struct DebutLigne {
        quint32 bloc;
        quint32 position;
    };
    static constexpr quint32 marqueNul = 0x80000000u;
    // Where the next bytes of the current row go, in a block with room for `longueur` more.
    std::string& blocPour(std::size_t longueur, bool nouvelleLigne);

    QStringList _colonnes;
    QHash<QString, int> _indices;
    std::vector<std::string> _blocs;
    std::vector<DebutLigne> _debutsLignes;
    std::vector<quint32> _fins; // row after row
};
