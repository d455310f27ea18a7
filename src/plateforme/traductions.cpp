/*
 * Holds the application's current language and serves its texts from tables loaded once from the
 * resources. The start language comes from the settings or the system; a later change is saved,
 * passed on to Qt's own texts, then announced by a signal and an event. Look-ups load the tables
 * themselves if initialiser has not run yet, and use French until a language is picked.
 */
#include "plateforme/traductions.h"

#include "config/exceptions.h"
#include "plateforme/traductions_qt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QSettings>

namespace {

const QString cleLocale = QStringLiteral("locale");

// Keeps the part before the first "_" or "-", in lower case: "en_US" and "en-GB" both give "en".
QString codeLangue(const QString& nomLocale)
{
    return nomLocale.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
}

} // namespace

Traductions& Traductions::instance()
{
    static Traductions traductions;
    return traductions;
}

Traductions::Traductions()
{
    // The error classes' own words, in the interface language from now on.
    ExceptionQuorbelin::definirTraduction([](const char* cle, int nombre) {
        // The lambda captures nothing and finds the singleton when called; the number goes in as
        // "count", so a plural entry picks its form from it.
        return Traductions::instance().traduire(QLatin1String(cle), {{QStringLiteral("count"), nombre}});
    });
}

Traductions::~Traductions()
{
    // Removes the hook, which would otherwise still lead to this object after its destruction.
    ExceptionQuorbelin::definirTraduction(nullptr);
}

QStringList Traductions::languesSupportees()
{
    return {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("es")};
}

QString Traductions::langueRepli() { return QStringLiteral("fr"); }

void Traductions::chargerTables() const
{
    // call_once lets const look-ups from several threads share one load. A table that cannot be
    // opened is skipped and not tried again; its keys then come from the fallback language.
    std::call_once(_chargement, [this] {
        for (const QString& langue : languesSupportees()) {
            QFile fichier(QStringLiteral(":/assets/traductions/%1.json").arg(langue));
            if (!fichier.open(QIODevice::ReadOnly)) {
#ifdef QUORBELIN_DEVELOPPEMENT
                qWarning().noquote() << QStringLiteral("[traductions] table introuvable: ") + fichier.fileName();
#endif
                continue;
            }
            _tables.charger(langue, fichier.readAll());
        }
    });
}

// A saved "de" with a system "es_ES" gives "es"; an empty saved value matches no language, so a
// first start follows the system.
QString Traductions::choisirLangueDepart(const QString& enregistree, const QString& systeme)
{
    const QStringList langues = languesSupportees();
    if (const QString code = codeLangue(enregistree); langues.contains(code))
        return code;
    if (const QString code = codeLangue(systeme); langues.contains(code))
        return code;
    return langueRepli();
}

// Emits no langueChangee and sends no LanguageChange, so texts already shown would not be
// refreshed by it.
void Traductions::initialiser()
{
    chargerTables();
    _langue = choisirLangueDepart(QSettings().value(cleLocale).toString(), QLocale::system().name());
    TraductionsQt::choisirLangue(_langue);
}

QString Traductions::langueActuelle() const { return _langue; }

void Traductions::changerLangue(const QString& code)
{
    if (!languesSupportees().contains(code)) {
#ifdef QUORBELIN_DEVELOPPEMENT
        qWarning().noquote() << QStringLiteral("[traductions] langue non prise en charge: ") + code;
#endif
        return;
    }
    // Saved before the comparison below, so choosing the language already in use still records it
    // as the user's choice for the next start.
    QSettings().setValue(cleLocale, code);
    TraductionsQt::choisirLangue(code);
    if (code == _langue)
        return;
    // Set before the signal and the event, so that listeners calling traduire already get the new
    // language.
    _langue = code;
    Q_EMIT langueChangee(code);
    // Every window hears of it the way Qt tells of a new translator: one LanguageChange that
    // the application passes to each window and each widget to its children (changeEvent).
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // sendEvent delivers before it returns, so the event can live on the stack.
        QEvent changement(QEvent::LanguageChange);
        QCoreApplication::sendEvent(application, &changement);
    }
}

QString Traductions::traduire(const QString& cle, const ParametresTraduction& parametres) const
{
    chargerTables();
    return _tables.traduire(_langue, cle, parametres);
}

bool Traductions::possede(const QString& cle, const QString& langue) const
{
    chargerTables();
    return _tables.possede(langue, cle);
}

QStringList Traductions::cles(const QString& langue) const
{
    chargerTables();
    return _tables.cles(langue);
}
