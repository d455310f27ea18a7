#pragma once
// What a page's progress display shows while it loads or synchronises its data: whether it is
// shown, running or ended, a title, an overall percentage, the current step's text, the planned
// steps (each identified by its "message" entry) and each reached step's progress from 0 to 1.
#include "config/enumerations.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

struct EtatSynchronisation {
    bool estVisible = false;
    bool estEnCours = false;
    bool estSucces = false;
    bool estErreur = false;
    TypeSynchronisation type = TypeSynchronisation::categories;
    QString titre;
    int pourcentage = 0;
    QString message;
    QList<QVariantMap> etapesVisuelles;
    QMap<QString, double> progressionEtapes;

    struct Changements {
        std::optional<bool> estVisible;
        std::optional<bool> estEnCours;
        std::optional<bool> estSucces;
        std::optional<bool> estErreur;
        std::optional<TypeSynchronisation> type;
        std::optional<QString> titre;
        std::optional<int> pourcentage;
        std::optional<QString> message;
        std::optional<QList<QVariantMap>> etapesVisuelles;
        std::optional<QMap<QString, double>> progressionEtapes;
    };

    // The idle, hidden state.
    static EtatSynchronisation initial() { return {}; }

    // Each given field replaces the current one.
    EtatSynchronisation copyWith(const Changements& c) const;

    // The text of each planned step, in order.
    QStringList textesEtapes() const;
};
