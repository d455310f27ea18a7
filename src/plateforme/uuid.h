#pragma once
// Random identifiers for records created on this machine.
#include <QString>

// A random (version 4) UUID in its 36-character text form, lower case, without braces.
QString genererUuidV4();
