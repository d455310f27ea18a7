/*
 * Keeps one counter object per kind of image and raises it to tell its listeners to reload. Each
 * accessor holds its own static pointer and creates the counter at the first call; the forcer
 * functions only raise the counter behind the matching accessor.
 */
#include "services/utils/rechargement_images.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Owned by the application object, so that no counter outlives what listens to it.
CompteurRechargementImages& compteurRechargementImages(QPointer<CompteurRechargementImages>& compteur)
{
    // The QPointer turns null when the application object deletes its child, so a later call
    // builds a new counter instead of using a dead one.
    if (!compteur)
        compteur = new CompteurRechargementImages(QCoreApplication::instance());
    return *compteur;
}

} // namespace

void CompteurRechargementImages::incrementer()
{
    ++_valeur;
    Q_EMIT valeurChangee(_valeur);
}

CompteurRechargementImages& rechargementImagesCategoriesNotifier()
{
    static QPointer<CompteurRechargementImages> compteur;
    return compteurRechargementImages(compteur);
}

CompteurRechargementImages& rechargementImagesMarquesNotifier()
{
    static QPointer<CompteurRechargementImages> compteur;
    return compteurRechargementImages(compteur);
}

CompteurRechargementImages& rechargementImagesProduitsNotifier()
{
    static QPointer<CompteurRechargementImages> compteur;
    return compteurRechargementImages(compteur);
}

void forcerRechargementToutesImagesCategories()
{
    rechargementImagesCategoriesNotifier().incrementer();
}

void forcerRechargementToutesImagesMarques()
{
    rechargementImagesMarquesNotifier().incrementer();
}

void forcerRechargementToutesImagesProduits()
{
    rechargementImagesProduitsNotifier().incrementer();
}
