/*
 * Decides whether two server names clash and builds free ones. Every comparison goes through one
 * key function, so a change to that key changes what counts as a duplicate in all the methods at
 * once.
 */
#include "services/core/noms_serveurs.h"

#include "plateforme/traductions.h"

QString NomsServeurs::cle(const QString& nom)
{
    return nom.trimmed().toCaseFolded();
}

bool NomsServeurs::estPris(const QString& nom, const QStringList& pris)
{
    const QString recherche = cle(nom);
    for (const QString& p : pris) {
        if (cle(p) == recherche)
            return true;
    }
    return false;
}

std::optional<Serveur> NomsServeurs::serveurPortant(const QString& nom, const QList<Serveur>& serveurs,
                                                    const QString& identifiantExclu)
{
    const QString recherche = cle(nom);
    for (const Serveur& s : serveurs) {
        // The exclusion lets a profile being edited keep its own name without clashing with
        // itself.
        if (s.identifiant != identifiantExclu && cle(s.nom) == recherche)
            return s;
    }
    return std::nullopt;
}

QStringList NomsServeurs::noms(const QList<Serveur>& serveurs)
{
    QStringList resultat;
    resultat.reserve(serveurs.size());
    for (const Serveur& s : serveurs)
        resultat.append(s.nom);
    return resultat;
}

QString NomsServeurs::premierNomLibre(const QString& nom, const QStringList& pris)
{
    // A free name is returned exactly as given, outer blanks included; only numbered names are
    // trimmed.
    if (!estPris(nom, pris))
        return nom;
    const QString base = nom.trimmed();
    // With "boutique" and "Boutique (2)" taken, " Boutique " gives "Boutique (3)". The loop ends
    // because the list is finite and each rank gives a different key.
    for (qsizetype rang = 2;; ++rang) {
        const QString candidat = QStringLiteral("%1 (%2)").arg(base).arg(rang);
        if (!estPris(candidat, pris))
            return candidat;
    }
}

QString NomsServeurs::nomCopie(const QString& nomSource, const QStringList& pris)
{
    return premierNomLibre(traduire(QStringLiteral("serveurs.copie_de"), {{QStringLiteral("nom"), nomSource.trimmed()}}),
                           pris);
}
