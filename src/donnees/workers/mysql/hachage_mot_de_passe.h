#pragma once
// The hash under which a customer's password is stored in the shop's database: bcrypt in the
// "$2y$" form, cost 10, with a fresh random salt, which the shop's customer login verifies.
#include <QString>
#include <optional>

namespace hachage_mot_de_passe {

// The hash of the password ("$2y$10$" followed by salt and digest); nothing when the system's
// random source or the hash function fails. The copies made for the computation are wiped
// before returning. Blocking (about a tenth of a second) and thread-safe: callers run it off
// the UI thread.
std::optional<QString> bcrypt(const QString& motDePasse);

} // namespace hachage_mot_de_passe
