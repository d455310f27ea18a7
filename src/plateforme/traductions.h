#pragma once
// The translation facility: one JSON table per language under "assets/traductions"
// (nested objects give dotted keys), looked up by dotted key with named parameters
// ("{nom}" in the text) and plurals chosen by the "count" parameter. French is the fallback.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

using ParametresTraduction = QHash<QString, QVariant>;

class Traductions : public QObject {
    Q_OBJECT
public:
    static Traductions& instance();

    static QStringList languesSupportees();   // "fr", "en", "es"
    static QString langueRepli();             // "fr"

    // Loads the three tables and picks the start language: the one saved under "locale" in the
    // preferences store, else the system's when supported, else French.
    void initialiser();

    QString langueActuelle() const;
    // Changes the language, saves it under "locale" and emits langueChangee.
    void changerLangue(const QString& code);

    // The text of the key in the current language, else in French, else the key itself.
    QString traduire(const QString& cle, const ParametresTraduction& parametres = {}) const;
    bool possede(const QString& cle, const QString& langue) const;
    // Every dotted key of a language's table.
    QStringList cles(const QString& langue) const;

Q_SIGNALS:
    void langueChangee(const QString& code);

private:
    Traductions() = default;
    void chargerTables();
    QString _langue = QStringLiteral("fr");
    QHash<QString, QHash<QString, QVariant>> _tables; // language -> dotted key -> text or plural object
    bool _chargees = false;
};

// Shorthand used everywhere a text is shown or logged.
inline QString traduire(const QString& cle, const ParametresTraduction& parametres = {})
{
    return Traductions::instance().traduire(cle, parametres);
}
