#pragma once
// The progress of one page's synchronisation: the page creates one when it is set up, starts
// it, reports each step and ends it; its progress display listens to notifierEtat. With planned
// steps neither a step's progress nor the overall percentage ever goes back. The success and
// error states are replaced by the idle state at once. After dispose every call does nothing.
//
//     GestionnaireFeedbackSynchronisation feedback;
//     feedback.demarrerSynchronisation(TypeSynchronisation::categories, titre, etapes);
//     feedback.mettreAJourProgression(QStringLiteral("Catégories"), 40);
//     feedback.terminerAvecSucces();
#include "plateforme/valeur_observable.h"
#include "services/feedback/etat_synchronisation.h"

#include <memory>
#include <optional>

class JournalConsole;

class GestionnaireFeedbackSynchronisation {
public:
    // Idle, not disposed. The traces go to the console logger (the registered one when none
    // is given), never to the debug log.
    explicit GestionnaireFeedbackSynchronisation(std::shared_ptr<JournalConsole> console = {});
    ~GestionnaireFeedbackSynchronisation();

    // The current state; the idle state once disposed.
    EtatSynchronisation etatActuel() const;

    // Ignored while a synchronisation runs.
    void demarrerSynchronisation(TypeSynchronisation type, QString titre, QList<QVariantMap> etapesVisuelles);
    // Only while running: a step's fraction only grows; see the class comment for the overall
    // percentage (without planned steps it is the given percentage as it is).
    void mettreAJourProgression(QString message, int pourcentage);
    void terminerAvecSucces(std::optional<QString> messageFinal = std::nullopt);
    void terminerAvecErreur(QString messageErreur);
    void masquer();
    void dispose();

    ValeurObservable<EtatSynchronisation> notifierEtat{EtatSynchronisation::initial()};

private:
    void _tracer(const QString& texte) const;

    std::shared_ptr<JournalConsole> _console;
    bool _estDispose = false;
};
