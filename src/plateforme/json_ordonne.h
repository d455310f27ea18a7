#pragma once
// JSON on QVariant that keeps the order of object keys (QJsonObject sorts them).
// Objects are Ligne values held in a QVariant, arrays QVariantList, null is
// QVariant::fromValue(nullptr), numbers qint64 when written without fraction or exponent and
// in range, else double; strings QString; booleans bool.
#include <QByteArray>
#include <QString>
#include <QVariant>

// Writes the value as UTF-8 JSON, compact or indented by two spaces. An invalid QVariant is
// written as null; QVariantMap and QStringList are accepted too; a value of any other type is
// written as its text form (QVariant::toString), and one with none throws std::invalid_argument.
QByteArray ecrireJson(const QVariant& valeur, bool indente = false);

// Reads one JSON value. On malformed input returns an invalid QVariant and, when asked, the
// reason with its byte offset.
QVariant lireJson(const QByteArray& json, QString* erreur = nullptr);
