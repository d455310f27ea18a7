#include "donnees/workers/mysql/hachage_mot_de_passe.h"

#include <QByteArray>
#include <crypt.h>
#include <cstring>
#include <memory>

namespace hachage_mot_de_passe {

namespace {

// The cost the shop itself uses for its customers' passwords.
constexpr unsigned long coutBcrypt = 10;

} // namespace

std::optional<QString> bcrypt(const QString& motDePasse)
{
    char reglage[CRYPT_GENSALT_OUTPUT_SIZE];
    // No random bytes given: libxcrypt reads them from the system's random source.
    if (!crypt_gensalt_rn("$2y$", coutBcrypt, nullptr, 0, reglage, sizeof reglage))
        return std::nullopt;

    QByteArray octets = motDePasse.toUtf8();
    // About 32 KB of work space, zeroed as crypt_rn requires: not on the stack.
    auto zone = std::make_unique<crypt_data>();
    const char* hache = crypt_rn(octets.constData(), reglage, zone.get(), sizeof(crypt_data));
    const QString resultat = hache ? QString::fromLatin1(hache) : QString();
    explicit_bzero(octets.data(), static_cast<size_t>(octets.size()));
    explicit_bzero(zone.get(), sizeof(crypt_data));
    if (resultat.isEmpty())
        return std::nullopt;
    return resultat;
}

} // namespace hachage_mot_de_passe
