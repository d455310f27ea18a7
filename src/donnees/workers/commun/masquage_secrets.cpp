/*
 * Replaces secrets in an error text with a mask, and lets an error through unchanged when its text
 * holds none of them.
 */
#include "donnees/workers/commun/masquage_secrets.h"

#include "config/exceptions.h"

#include <algorithm>

QString MasquageSecrets::masquer(QString texte, const QStringList& secrets)
{
    // Longest first, so a secret that contains another is masked whole.
    QStringList tries = secrets;
    std::sort(tries.begin(), tries.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& secret : std::as_const(tries)) {
        if (!secret.isEmpty())
            texte.replace(secret, QLatin1String(masque));
    }
    return texte;
}

void MasquageSecrets::relancer(const std::exception& erreur, const QStringList& secrets)
{
    const QString texte = texteErreur(erreur);
    const QString texteMasque = masquer(texte, secrets);
    // Only a text that carried a secret changes type; otherwise the bare throw below passes on the
    // caught object with its own type.
    if (texteMasque != texte)
        throw ErreurSimple(texteMasque);
    throw;
}
