/*
 * Derives new values from a progress state, leaving the object itself unchanged.
 */
#include "services/feedback/etat_synchronisation.h"

EtatSynchronisation EtatSynchronisation::copyWith(const Changements& c) const
{
    // An absent optional keeps the old value; a present one wins even when it holds false, 0 or an
    // empty text.
    EtatSynchronisation e = *this;
    if (c.estVisible)
        e.estVisible = *c.estVisible;
    if (c.estEnCours)
        e.estEnCours = *c.estEnCours;
    if (c.estSucces)
        e.estSucces = *c.estSucces;
    if (c.estErreur)
        e.estErreur = *c.estErreur;
    if (c.type)
        e.type = *c.type;
    if (c.titre)
        e.titre = *c.titre;
    if (c.pourcentage)
        e.pourcentage = *c.pourcentage;
    if (c.message)
        e.message = *c.message;
    if (c.etapesVisuelles)
        e.etapesVisuelles = *c.etapesVisuelles;
    if (c.progressionEtapes)
        e.progressionEtapes = *c.progressionEtapes;
    return e;
}

QStringList EtatSynchronisation::textesEtapes() const
{
    QStringList textes;
    // A step without a "message" entry yields an empty text, so positions still match
    // etapesVisuelles.
    for (const QVariantMap& etape : etapesVisuelles)
        textes.append(etape.value(QStringLiteral("message")).toString());
    return textes;
}
