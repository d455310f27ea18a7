/*
 * Turns an executed Qt SQL query into rows that depend neither on the query nor on the types the
 * driver chose. depuisResultSet walks the cursor once and passes each cell through valeurMysql,
 * which looks first at the native MySQL column type and then at the QVariant type. The converted
 * cells go flat, row after row, into a LignesIndexees, and the other methods read that store back
 * as row views or maps.
 */
#include "donnees/workers/mysql/resultat_mysql.h"

#include "entites/prix_special.h"
#include "plateforme/date_heure.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>
#include <stdexcept>

namespace {

// The MySQL column types (the client's enum_field_types) that QMYSQL does not type as we want.
constexpr int typeMysqlFloat = 4;
constexpr int typeMysqlDouble = 5;
constexpr int typeMysqlJson = 245;

QVariant entierMysql(const QVariant& brut)
{
    // Only an unsigned 64-bit value can exceed the qint64 range: 18446744073709551615 would leave
    // toLongLong() as -1.
    if (brut.typeId() == QMetaType::ULongLong) {
        const qulonglong n = brut.toULongLong();
        // BIGINT UNSIGNED beyond qint64 stays unsigned rather than turning negative.
        if (n > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return brut;
    }
    return QVariant(brut.toLongLong());
}

// A JSON text as its value (object, array, number, text, flag or null); the text when it does
// not parse. Wrapped in an array so that a bare scalar parses too.
QVariant jsonMysql(const QVariant& brut)
{
    const QByteArray texte = brut.toByteArray();
    QJsonParseError erreur;
    // A stored 5 becomes [5] and gives 5. An empty text becomes [] and 1,2 becomes [1,2]; both
    // parse, so it is the size check that sends them back as plain text.
    const QJsonDocument document = QJsonDocument::fromJson("[" + texte + "]", &erreur);
    if (erreur.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return QVariant(QString::fromUtf8(texte));
    return document.array().at(0).toVariant();
}

QVariant valeurMysql(const QVariant& brut, int typeNatif)
{
    // NULL leaves first: the numeric conversions below would turn it into 0, which a reader could
    // not tell from a stored zero.
    if (!brut.isValid() || brut.isNull())
        return {};
    // The native type is tested before the switch because a DOUBLE or JSON cell that arrives as
    // text or bytes would fall into the default branch and pass through unconverted.
    if (typeNatif == typeMysqlFloat || typeNatif == typeMysqlDouble)
        return QVariant(brut.toDouble()); // the high-precision policy hands them over as text
    if (typeNatif == typeMysqlJson)
        return jsonMysql(brut);
    switch (brut.typeId()) {
    case QMetaType::Bool:
        return QVariant(static_cast<qlonglong>(brut.toBool() ? 1 : 0));
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return entierMysql(brut);
    case QMetaType::QDateTime: {
        // The client gives an invalid, non-null value for the zero date.
        const QDateTime moment = brut.toDateTime();
        return QVariant::fromValue(moment.isValid() ? DateHeure::depuisQDateTime(moment) : PrixSpecial::dateZero());
    }
    case QMetaType::QDate: {
        const QDate jour = brut.toDate();
        return QVariant::fromValue(jour.isValid() ? DateHeure::local(jour.year(), jour.month(), jour.day())
                                                  : PrixSpecial::dateZero());
    }
    default:
        return brut;
    }
}

} // namespace

Ligne LigneResultat::versMap() const
{
    Ligne ligne;
    const QStringList& colonnes = _lignes->colonnes();
    for (int i = 0; i < colonnes.size(); ++i) {
        // When a join returns two columns of one name, the first keeps the entry, as in the lookup
        // by name.
        if (!ligne.contient(colonnes.at(i)))
            ligne.inserer(colonnes.at(i), _lignes->valeur(_ligne, i));
    }
    return ligne;
}

ResultatMysql ResultatMysql::depuisResultSet(QSqlQuery& requete)
{
    LignesIndexees lignes;
    if (requete.isSelect()) {
        const QSqlRecord enregistrement = requete.record();
        const int nombre = enregistrement.count();
        QStringList colonnes;
        QList<int> typesNatifs;
        for (int i = 0; i < nombre; ++i) {
            colonnes.append(enregistrement.fieldName(i));
            typesNatifs.append(enregistrement.field(i).typeID());
        }
        lignes = LignesIndexees(std::move(colonnes));
        // Cells are appended without a row number, so a row must supply exactly `nombre` values in
        // column order; one left out would shift the cells after it into wrong columns.
        while (requete.next()) {
            for (int i = 0; i < nombre; ++i)
                lignes.ajouterValeur(valeurMysql(requete.value(i), typesNatifs.at(i)));
        }
    }
    // numRowsAffected() gives -1 when the count cannot be determined; it is stored as 0.
    const qint64 affectees = requete.isSelect() ? 0 : qMax<qint64>(0, requete.numRowsAffected());
    const qint64 dernierId = requete.lastInsertId().toLongLong();
    return ResultatMysql(std::move(lignes), affectees, dernierId);
}

LigneResultat ResultatMysql::premiere() const
{
    if (estVide())
        throw std::out_of_range("ResultatMysql::premiere: no row");
    return ligne(0);
}

QList<Ligne> ResultatMysql::lignesResultat() const
{
    QList<Ligne> lignes;
    lignes.reserve(taille());
    for (const LigneResultat ligne : *this)
        lignes.append(ligne.versMap());
    return lignes;
}
