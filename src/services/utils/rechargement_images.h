#pragma once
// The three process-wide reload counters of the image files, one per kind of entity. Whoever
// changes image files on disk (an upload or deletion on the shop, a change of section) raises
// the kind's counter; every view showing images of that kind follows it and reads its files
// again. Only the changes matter, never the value.
//
//     QObject::connect(&rechargementImagesProduitsNotifier(), &CompteurRechargementImages::valeurChangee,
//                      vue, [vue] { vue->recharger(); });
//     forcerRechargementToutesImagesProduits();
#include <QObject>

class CompteurRechargementImages : public QObject {
    Q_OBJECT
public:
    explicit CompteurRechargementImages(QObject* parent = nullptr) : QObject(parent) {}

    int valeur() const { return _valeur; }
    // Adds 1 and signals it.
    void incrementer();

Q_SIGNALS:
    void valeurChangee(int valeur);

private:
    int _valeur = 0;
};

// Each starts at 0 and lives for the process (released with the application object).
CompteurRechargementImages& rechargementImagesCategoriesNotifier();
CompteurRechargementImages& rechargementImagesMarquesNotifier();
CompteurRechargementImages& rechargementImagesProduitsNotifier();

void forcerRechargementToutesImagesCategories();
void forcerRechargementToutesImagesMarques();
void forcerRechargementToutesImagesProduits();
