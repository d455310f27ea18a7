#pragma once
// How lazily shown images find the image file of one kind of entity (products, brands,
// categories): the reload counter of the kind, the path loader (which may download the file
// first), the entity's identity, optionally its modification date and a check that the file is
// already on disk, and the placeholder pictogram shown when there is no image.
//
//     const ConfigurationImageLazy<Marque> logos{
//         .compteur = &rechargementImagesMarquesNotifier(),
//         .chargeurChemin = [](const Marque& m) { return images->cheminLogo(m.id); },
//         .identite = [](const Marque& m) { return QVariant(m.id); },
//         .pictogramme = Pictogramme::usine};
#include "presentation/widgets/pictogrammes.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class CompteurRechargementImages;

template <typename T>
struct ConfigurationImageLazy {
    CompteurRechargementImages* compteur = nullptr;
    std::function<QCoro::Task<std::optional<QString>>(const T&)> chargeurChemin;
    std::function<QVariant(const T&)> identite;
    // Optional.
    std::function<std::optional<QDateTime>(const T&)> dateModification;
    // Optional: true when the file is on disk already (its path is then kept untested).
    std::function<QCoro::Task<bool>(const T&)> presenceLocale;
    Pictogramme pictogramme = Pictogramme::image;
};

// One entity as the loader sees it: its identity, its date and its two look-ups, bound to it.
struct LiaisonImageLazy {
    QVariant identite;
    std::optional<QDateTime> dateModification;
    std::function<QCoro::Task<std::optional<QString>>()> chargerChemin;
    std::function<QCoro::Task<bool>()> presenceLocale;   // empty when the kind has none
};

template <typename T>
LiaisonImageLazy lierImageLazy(const T& entite, const ConfigurationImageLazy<T>& configuration)
{
    LiaisonImageLazy liaison;
    liaison.identite = configuration.identite(entite);
    if (configuration.dateModification)
        liaison.dateModification = configuration.dateModification(entite);
    liaison.chargerChemin = [chargeur = configuration.chargeurChemin, entite] { return chargeur(entite); };
    if (configuration.presenceLocale)
        liaison.presenceLocale = [presence = configuration.presenceLocale, entite] { return presence(entite); };
    return liaison;
}
