#pragma once
// Readable failure messages for Qt values in GoogleTest (found by argument-dependent lookup).
#include <QString>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}
inline void PrintTo(const QVariant& valeur, std::ostream* os)
{
    *os << (valeur.isValid() ? valeur.toString().toStdString() : std::string("NULL"));
}
