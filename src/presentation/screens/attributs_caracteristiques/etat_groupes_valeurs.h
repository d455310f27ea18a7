#pragma once
// What the two twin pages read of their holder's state, written once over the holder's
// description (its state types under common names).
#include "presentation/screens/attributs_caracteristiques/page_groupes_valeurs.h"

#include <type_traits>
#include <variant>

// The frame's view of a state; `idSelectionne` reads the selection of the loaded state.
template <class D, class LireSelection>
EtatGroupesValeurs lireEtatGroupesValeurs(const typename D::Etat& etat, LireSelection idSelectionne)
{
    using Genre = EtatGroupesValeurs::Genre;
    return std::visit(
        [&](const auto& e) -> EtatGroupesValeurs {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, typename D::Chargement>)
                return {Genre::chargement, {}, {}};
            else if constexpr (std::is_same_v<T, typename D::Chargees>)
                return {Genre::chargees, {}, idSelectionne(e)};
            else if constexpr (std::is_same_v<T, typename D::Erreur>)
                return {Genre::erreur, e.message, {}};
            else if constexpr (std::is_same_v<T, typename D::Avertissement>)
                return {Genre::avertissement, e.message, {}};
            else if constexpr (std::is_same_v<T, typename D::OperationReussie>)
                return {Genre::reussie, e.message, {}};
            else if constexpr (std::is_same_v<T, typename D::ProgressiveGroupe>)
                return {Genre::progressiveGroupe, {}, {}};
            else if constexpr (std::is_same_v<T, typename D::ProgressiveValeur>)
                return {Genre::progressiveValeur, {}, {}};
            else
                return {Genre::initial, {}, {}};
        },
        etat);
}

// Takes the list a state carries (loaded, warning, and each step of a deletion) into `liste`;
// `lire` reads it from such a state.
template <class D, class Liste, class Lire>
void prendreListeGroupesValeurs(const typename D::Etat& etat, Liste& liste, Lire lire)
{
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, typename D::Chargees> || std::is_same_v<T, typename D::Avertissement>
                          || std::is_same_v<T, typename D::ProgressiveGroupe>
                          || std::is_same_v<T, typename D::ProgressiveValeur>)
                liste = lire(e);
        },
        etat);
}
