#include "plateforme/traductions_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <atomic>
#include <map>
#include <memory>

namespace {

// Qt asks its translators from any thread (a network error's text is built where the request
// runs): the tables are loaded once and never change, and the current one is read atomically.
class TraducteurQt : public QTranslator {
public:
    explicit TraducteurQt(QObject* parent) : QTranslator(parent)
    {
        const QString dossier = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        for (const char* langue : {"fr", "en", "es"}) {
            auto table = std::make_unique<QTranslator>();
            // Without Qt's tables (package missing) Qt's texts stay in English.
            if (table->load(QStringLiteral("qtbase_") + QLatin1String(langue), dossier))
                _tables.emplace(QLatin1String(langue), std::move(table));
        }
    }

    void choisir(const QString& code)
    {
        const auto table = _tables.find(code);
        _actuelle.store(table == _tables.end() ? nullptr : table->second.get());
    }

    QString translate(const char* contexte, const char* source, const char* precision, int nombre) const override
    {
        const QTranslator* table = _actuelle.load();
        return table ? table->translate(contexte, source, precision, nombre) : QString();
    }

    bool isEmpty() const override
    {
        const QTranslator* table = _actuelle.load();
        return !table || table->isEmpty();
    }

private:
    std::map<QString, std::unique_ptr<QTranslator>> _tables;
    std::atomic<const QTranslator*> _actuelle{nullptr};
};

// Owned by the application object: it goes with it.
QPointer<TraducteurQt> traducteurQt;
bool traducteurInstalle = false;

} // namespace

void TraductionsQt::choisirLangue(const QString& code)
{
    QLocale::setDefault(QLocale(code));
    QCoreApplication* application = QCoreApplication::instance();
    if (!traducteurInstalle && application) {
        traducteurInstalle = true;
        traducteurQt = new TraducteurQt(application);
        // Installed while it has no table chosen, so empty: Qt sends no LanguageChange of its
        // own, and a change of language stays one event.
        QCoreApplication::installTranslator(traducteurQt);
    }
    if (traducteurQt)
        traducteurQt->choisir(code);
}
