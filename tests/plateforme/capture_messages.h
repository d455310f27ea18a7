#pragma once
// Collects the critical messages Qt's log receives, for the tests of what an escaping error
// prints: install `capturer` with qInstallMessageHandler, read `messagesCritiques`.
#include <QString>
#include <QStringList>
#include <QtGlobal>

inline QStringList messagesCritiques;

inline void capturer(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg)
        messagesCritiques.append(message);
}
