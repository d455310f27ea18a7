#pragma once
// The translation facility: one JSON table per language under "assets/traductions"
// (nested objects give dotted keys), looked up by dotted key with named parameters
// ("{nom}" in the text) and plurals chosen by the "count" parameter. French is the fallback.
#include "plateforme/tables_traductions.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <mutex>

class Traductions : public QObject {
    Q_OBJECT
public:
    static Traductions& instance();

    static QStringList languesSupportees();   // "fr", "en", "es"
    static QString langueRepli();             // "fr"

    // Loads the three tables and picks the start language: the one saved under "locale" in the
    // preferences store, else the system's when supported, else French (Qt's own texts and
    // number formats too).
    void initialiser();

    QString langueActuelle() const;
    // Changes the language, saves it under "locale", puts Qt's own texts and number formats in
    // it, emits langueChangee and sends the application a QEvent::LanguageChange, which reaches
    // every widget's changeEvent.
    void changerLangue(const QString& code);

    // The text of the key in the current language, else in French, else the key itself.
    QString traduire(const QString& cle, const ParametresTraduction& parametres = {}) const;
    bool possede(const QString& cle, const QString& langue) const;
    // Every dotted key of a language's table.
    QStringList cles(const QString& langue) const;

    // The start language from the saved code and the system's locale name ("en_US"): the
    // saved one when supported, else the system's when supported, else French.
    static QString choisirLangueDepart(const QString& enregistree, const QString& systeme);

Q_SIGNALS:
    void langueChangee(const QString& code);

private:
    Traductions();
    ~Traductions() override;
    // Loads the tables once, at the first look-up or at initialiser, whichever comes first.
    void chargerTables() const;
    QString _langue = QStringLiteral("fr");
    mutable TablesTraductions _tables{langueRepli()};
    mutable std::once_flag _chargement;
};

// Shorthand used everywhere a text is shown or logged.
inline QString traduire(const QString& cle, const ParametresTraduction& parametres = {})
{
    return Traductions::instance().traduire(cle, parametres);
}
