#pragma once
// The translation tables themselves: one per language, read from JSON (nested objects give
// dotted keys, an object of plural forms is one entry), looked up with a fallback language.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

using ParametresTraduction = QHash<QString, QVariant>;

class TablesTraductions {
public:
    explicit TablesTraductions(QString langueRepli) : _repli(std::move(langueRepli)) {}

    // Sets a language's table from its JSON text; false (and the reason) when it is not a
    // JSON object, the table then staying as it was.
    bool charger(const QString& langue, const QByteArray& json, QString* erreur = nullptr);

    // The text of the key in the language, else in the fallback language, else the key itself;
    // "{nom}" replaced by the parameter "nom"; for plural forms, "zero" when "count" is 0,
    // "one" when it is 1, "other" otherwise or when the form is missing.
    QString traduire(const QString& langue, const QString& cle, const ParametresTraduction& parametres = {}) const;

    bool possede(const QString& langue, const QString& cle) const;
    QStringList cles(const QString& langue) const;

private:
    QString _repli;
    QHash<QString, QHash<QString, QVariant>> _tables; // language -> dotted key -> text or plural forms
};
