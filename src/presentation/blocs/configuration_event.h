#pragma once
// The events of the settings state holder. Each load carries whether the shop is asked again
// (otherwise what the application holds is read) and an optional progress callback.
#include "services/data_management/helper_service.h"

#include <QString>
#include <variant>

// The first four lists together (languages, image types, tax groups, shops).
struct ChargerDonneesConfiguration {
    bool forcerSynchronisation = false;
    RappelProgression onProgression;
};
struct ChargerLangues {
    bool forcerSynchronisation = false;
    RappelProgression onProgression;
};
struct ChargerGroupesTaxes {
    bool forcerSynchronisation = false;
    RappelProgression onProgression;
};
struct ChargerTypesImages {
    bool forcerSynchronisation = false;
    RappelProgression onProgression;
};
struct ChargerBoutiques {
    bool forcerSynchronisation = false;
    RappelProgression onProgression;
};
struct ChargerAdresses {
    bool forcerSynchronisation = false;
    RappelProgression onProgression;
};
struct ChargerPays {
    bool forcerSynchronisation = false;
    RappelProgression onProgression;
};

// Keeps the languages whose name or ISO code holds `texte` (case ignored); an empty text keeps all.
struct FiltrerLangues {
    QString texte;
};
// Keeps the image types whose name holds `texte` (case ignored); an empty text keeps all.
struct FiltrerTypesImages {
    QString texte;
};
// Sorts the shown languages by name.
struct TrierLangues {
    bool croissant = true;
};
// Sorts the shown image types by name.
struct TrierTypesImages {
    bool croissant = true;
};
// Shows the full lists again.
struct ViderFiltres {};

using ConfigurationEvent =
    std::variant<ChargerDonneesConfiguration, ChargerLangues, ChargerGroupesTaxes, ChargerTypesImages, ChargerBoutiques,
                 ChargerAdresses, ChargerPays, FiltrerLangues, FiltrerTypesImages, TrierLangues, TrierTypesImages,
                 ViderFiltres>;
