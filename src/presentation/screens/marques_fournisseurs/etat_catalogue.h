#pragma once
// A state of the brand or supplier holder as the shared page reads it: its kind, its message
// and, for an add, the created entity's id. The states carrying a list hand it to the page's
// own typed list first.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <type_traits>
#include <variant>

struct EtatCatalogue {
    enum class Genre { initial, chargement, chargees, erreur, avertissement, ajoute, progressive, supprimees };
    Genre genre = Genre::initial;
    QString message;
    qint64 idAjoute = 0;
    qint64 idSupprime = 0;
    int nombre = 0;   // entities of a loaded list
    // A loaded list that only follows a field change: the shown rows take its values in place.
    bool apresModification = false;
};

namespace detail_etat_catalogue {

template <typename E>
const auto& listeDe(const E& e)
{
    if constexpr (requires { e.marques; })
        return e.marques;
    else
        return e.fournisseurs;
}

template <typename E>
qint64 idCree(const E& e)
{
    if constexpr (requires { e.marque; })
        return e.marque.idMarque;
    else
        return e.fournisseur.idFournisseur;
}

} // namespace detail_etat_catalogue

// `D` is the holder's description (DescriptionBlocMarques, DescriptionBlocFournisseurs).
template <typename D, typename Liste>
EtatCatalogue lireEtatCatalogue(const typename D::Etat& etat, Liste* liste)
{
    using G = EtatCatalogue::Genre;
    return std::visit(
        [liste](const auto& e) -> EtatCatalogue {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, typename D::Chargement>)
                return {.genre = G::chargement};
            else if constexpr (std::is_same_v<T, typename D::Chargees>) {
                if (liste)
                    *liste = detail_etat_catalogue::listeDe(e);
                return {.genre = G::chargees, .nombre = static_cast<int>(detail_etat_catalogue::listeDe(e).size()),
                        .apresModification = e.apresModification};
            } else if constexpr (std::is_same_v<T, typename D::Erreur>)
                return {.genre = G::erreur, .message = e.message};
            else if constexpr (std::is_same_v<T, typename D::Avertissement>) {
                if (liste)
                    *liste = detail_etat_catalogue::listeDe(e);
                return {.genre = G::avertissement, .message = e.message};
            } else if constexpr (std::is_same_v<T, typename D::Ajoute>)
                return {.genre = G::ajoute, .message = e.message, .idAjoute = detail_etat_catalogue::idCree(e)};
            else if constexpr (std::is_same_v<T, typename D::Progressive>) {
                if (liste)
                    *liste = detail_etat_catalogue::listeDe(e);
                return {.genre = G::progressive, .idSupprime = e.idSupprime};
            } else if constexpr (std::is_same_v<T, typename D::Supprimees>)
                return {.genre = G::supprimees, .message = e.message};
            else
                return {.genre = G::initial};
        },
        etat);
}
