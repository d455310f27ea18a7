#include "plateforme/journal_console.h"

#include <QStringList>
#include <QTime>
#include <cstdio>

namespace {

#ifdef QUORBELIN_DEVELOPPEMENT
// One framed block per entry: a header with the level and the time, then the text line by line.
void imprimerBloc(const char* emoji, const char* niveau, const QString& texte)
{
    static const QString trait = QString(u'─').repeated(100);
    QString bloc;
    bloc += u'┌' + trait + u'\n';
    bloc += QStringLiteral("│ %1 %2  %3\n")
                .arg(QString::fromUtf8(emoji), QString::fromLatin1(niveau),
                     QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    bloc += u'├' + QString(u'┄').repeated(100) + u'\n';
    const QStringList lignes = texte.split(u'\n');
    for (const QString& ligne : lignes)
        bloc += QStringLiteral("│ ") + ligne + u'\n';
    bloc += u'└' + trait + u'\n';
    const QByteArray octets = bloc.toUtf8();
    std::fwrite(octets.constData(), 1, static_cast<size_t>(octets.size()), stderr);
    std::fflush(stderr);
}
#else
// Release builds write no debug-log line to the console.
void imprimerBloc(const char*, const char*, const QString&) {}
#endif

} // namespace

void JournalConsole::debug(const QString& texte) { imprimerBloc("🐛", "DEBUG", texte); }
void JournalConsole::info(const QString& texte) { imprimerBloc("💡", "INFO", texte); }
void JournalConsole::avertissement(const QString& texte) { imprimerBloc("⚠️", "WARNING", texte); }
void JournalConsole::erreur(const QString& texte) { imprimerBloc("⛔", "ERROR", texte); }
void JournalConsole::fatal(const QString& texte) { imprimerBloc("👾", "FATAL", texte); }
