#pragma once
// The batched deletions of all grid pages share one progress count shown in one persistent
// snackbar, one cancel flag (the snackbar's cancel action, or Escape anywhere in the
// application) and one list of success messages held back until the last running batch ends.
#include "plateforme/drapeau_observable.h"
#include "plateforme/valeur_observable.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

struct EtatSuppressionGlobale {
    int index = 0; // items deleted so far in the running batches
    int total = 0; // items of every batch started since the last reset
    friend bool operator==(const EtatSuppressionGlobale&, const EtatSuppressionGlobale&) = default;
};

class GestionnaireSuppressionGlobale {
public:
    GestionnaireSuppressionGlobale() = delete;

    static ValeurObservable<EtatSuppressionGlobale>& etatNotifier();
    // Read by the deleting loop before each item; handed as is to the services' deletions.
    static const std::shared_ptr<DrapeauObservable>& annulationNotifier();

    // A batch of `nombre` items starts on the page: the first one running shows the progress
    // snackbar and takes Escape; later ones join it.
    static void demarrerLot(QWidget* contexte, int nombre);
    static void incrementerProgression();
    // The last batch to end shows the held-back messages (or takes the snackbar away) and
    // returns to idle.
    static void terminerLot();
    // Held back while a batch runs; otherwise shown at once with those already waiting.
    static void ajouterMessageSucces(QWidget* contexte, const QString& message);

    static int lotsEnCours();

private:
    static void _reinitialiser();
    static void _afficherSnackBarProgression(QWidget* contexte);
    static void _masquerSnackBar();
};
