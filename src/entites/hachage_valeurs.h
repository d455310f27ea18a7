#pragma once
// Hash codes of the entity fields Qt has no qHash for. An entity's qHash combines exactly the
// fields its equality compares, so equal values hash alike.
#include <QHashFunctions>
#include <optional>

namespace hachage {

// Equal optionals hash alike; an absent value hashes as the seed alone.
template <typename T>
size_t optionnel(const std::optional<T>& valeur, size_t graine) noexcept
{
    return valeur ? qHash(*valeur, graine) : graine;
}

} // namespace hachage
