#pragma once
// Server names are the journal's key to a profile: every change is recorded under the name of
// the server it was made for, and the change queue sends it to the profile of that name. Two
// profiles may therefore never share one. Names compare trimmed and case-blind.
//
//     NomsServeurs::estPris(QStringLiteral(" boutique "), {QStringLiteral("Boutique")});  // true
//     NomsServeurs::premierNomLibre(QStringLiteral("Boutique"), pris);                    // "Boutique (2)"
//     NomsServeurs::nomCopie(QStringLiteral("Boutique"), pris);                          // "Copie de Boutique"
#include "entites/serveur.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class NomsServeurs {
public:
    NomsServeurs() = delete;

    // The form two names are compared in.
    static QString cle(const QString& nom);
    static bool estPris(const QString& nom, const QStringList& pris);
    // The saved server other than `identifiantExclu` that holds the name, if any.
    static std::optional<Serveur> serveurPortant(const QString& nom, const QList<Serveur>& serveurs,
                                                 const QString& identifiantExclu = QString());
    static QStringList noms(const QList<Serveur>& serveurs);
    // The name when it is free, else the first free of "Nom (2)", "Nom (3)"… (trimmed).
    static QString premierNomLibre(const QString& nom, const QStringList& pris);
    // The first free of "Copie de Nom", "Copie de Nom (2)"… in the current language.
    static QString nomCopie(const QString& nomSource, const QStringList& pris);
};
