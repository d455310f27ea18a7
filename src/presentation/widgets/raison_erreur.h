#pragma once
// The short reason of a failed exchange with the shop, in the interface language, for a panel
// with no room for the technical text (which goes to the debug window): the shop refused, the
// shop could not be reached, or the shop lacks the resource.
#include <QString>
#include <exception>

QString raisonCourteErreur(std::exception_ptr erreur);
