#pragma once
// The console copy of the debug log: multi-line blocks on stderr in development builds,
// nothing at all in release builds.
#include <QString>

class JournalConsole {
public:
    virtual ~JournalConsole() = default;

    virtual void debug(const QString& texte);
    virtual void info(const QString& texte);
    virtual void avertissement(const QString& texte);
    virtual void erreur(const QString& texte);
    virtual void fatal(const QString& texte);
};
