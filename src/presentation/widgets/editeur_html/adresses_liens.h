#pragma once
// Which addresses a description's link may carry: a shop page goes to the web (http, https),
// to mail (mailto), to the phone (tel), or to the shop's own pages (a relative address). Any
// other scheme (javascript:, data:, file:…) is refused, with the reason shown to the user.
#include <QString>
#include <optional>

namespace AdressesLiens {

// The address as a browser reads it: tabs and line breaks inside, spaces and control
// characters around, dropped.
QString nettoyer(const QString& adresse);

// The translated reason why the address cannot be a link; none when it can (an empty address
// included: it sets no link).
std::optional<QString> raisonRefus(const QString& adresse);

} // namespace AdressesLiens
