#include "plateforme/uuid.h"

#include <QUuid>

QString genererUuidV4()
{
    // QUuid::createUuid draws a random (version 4) UUID.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
