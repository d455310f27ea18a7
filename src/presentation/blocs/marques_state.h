#pragma once
// The states of the brand state holder. A loaded state carries the time it was built, so two
// loads bringing the same brands still reach the listeners.
#include "entites/marque.h"
#include "plateforme/date_heure.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

struct MarquesInitial {
    friend bool operator==(const MarquesInitial&, const MarquesInitial&) = default;
};

struct MarquesChargement {
    friend bool operator==(const MarquesChargement&, const MarquesChargement&) = default;
};

struct MarquesChargees {
    QList<Marque> marques;
    DateHeure dateChargement;
    // The kept list after one field change: the same entities, one of them read back.
    bool apresModification = false;
    friend bool operator==(const MarquesChargees&, const MarquesChargees&) = default;
};

struct MarquesErreur {
    QString message;
    QString details;
    friend bool operator==(const MarquesErreur&, const MarquesErreur&) = default;
};

// A change refused because it would remove a shop through the web service; the list as kept.
struct MarquesAvertissement {
    QString message;
    QList<Marque> marques;
    friend bool operator==(const MarquesAvertissement&, const MarquesAvertissement&) = default;
};

struct MarqueAjouteeAvecSucces {
    QString message;
    // The created brand as read back, else as the service returned it.
    Marque marque;
    // The logo of the request that created this brand, to send now.
    std::optional<QString> cheminLogo{};
    friend bool operator==(const MarqueAjouteeAvecSucces&, const MarqueAjouteeAvecSucces&) = default;
};

struct SuppressionMarqueProgressive {
    QList<Marque> marques;
    qint64 idSupprime = 0;
    friend bool operator==(const SuppressionMarqueProgressive&, const SuppressionMarqueProgressive&) = default;
};

// The end of a deletion, done or cancelled.
struct MarquesSupprimees {
    QString message;
    friend bool operator==(const MarquesSupprimees&, const MarquesSupprimees&) = default;
};

using MarquesState = std::variant<MarquesInitial, MarquesChargement, MarquesChargees, MarquesErreur, MarquesAvertissement,
                                  MarqueAjouteeAvecSucces, SuppressionMarqueProgressive, MarquesSupprimees>;
