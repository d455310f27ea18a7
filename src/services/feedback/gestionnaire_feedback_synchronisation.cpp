/*
 * Turns the reports of a synchronisation into successive whole states published through
 * notifierEtat. A start publishes a fresh running state, each report derives the next one from the
 * current value, and an ending publishes its result and then goes through masquer back to idle.
 * Progress is held per step, keyed by the step's text, and the overall figure is recomputed from
 * those fractions at each report. The running flag inside the published state decides whether a
 * start or a report is accepted, and _estDispose guards every access to the observable.
 */
#include "services/feedback/gestionnaire_feedback_synchronisation.h"

#include "plateforme/journal_console.h"
#include "plateforme/localisateur_services.h"

#include <algorithm>
#include <cmath>

namespace {

const QString prefixeTraceFeedback = QStringLiteral("🔔 [FEEDBACK]");

// Tries the given logger, then the registered one, then creates its own, so tracing does not
// depend on a logger having been registered first.
std::shared_ptr<JournalConsole> consoleFeedback(std::shared_ptr<JournalConsole> console)
{
    if (console)
        return console;
    if (LocalisateurServices::instance().estEnregistre<JournalConsole>())
        return obtenirInstance<JournalConsole>();
    return std::make_shared<JournalConsole>();
}

} // namespace

GestionnaireFeedbackSynchronisation::GestionnaireFeedbackSynchronisation(std::shared_ptr<JournalConsole> console)
    : _console(consoleFeedback(std::move(console)))
{
}

GestionnaireFeedbackSynchronisation::~GestionnaireFeedbackSynchronisation() = default;

EtatSynchronisation GestionnaireFeedbackSynchronisation::etatActuel() const
{
    // The observable is no longer read once it has been disposed.
    return _estDispose ? EtatSynchronisation::initial() : notifierEtat.valeur();
}

void GestionnaireFeedbackSynchronisation::_tracer(const QString& texte) const
{
    _console->debug(texte);
}

void GestionnaireFeedbackSynchronisation::demarrerSynchronisation(TypeSynchronisation type, QString titre,
                                                                  QList<QVariantMap> etapesVisuelles)
{
    if (_estDispose)
        return;
    if (notifierEtat.valeur().estEnCours) {
        _tracer(prefixeTraceFeedback + QStringLiteral(" ⛔ START IGNORÉ (déjà en cours)"));
        return;
    }
    _tracer(prefixeTraceFeedback + QStringLiteral(" ▶️ START ") + texteEnum(type) + QStringLiteral(" (")
            + QString::number(etapesVisuelles.size()) + QStringLiteral(" étapes)"));
    // Built from the defaults rather than from the current state, so no percentage, message or
    // step fraction of an earlier run carries over.
    EtatSynchronisation etat;
    etat.estVisible = true;
    etat.estEnCours = true;
    etat.type = type;
    etat.titre = titre;
    etat.etapesVisuelles = etapesVisuelles;
    notifierEtat.definir(etat);
}

void GestionnaireFeedbackSynchronisation::mettreAJourProgression(QString message, int pourcentage)
{
    if (_estDispose)
        return;
    const EtatSynchronisation actuel = notifierEtat.valeur();
    if (!actuel.estEnCours)
        return;

    QMap<QString, double> progression = actuel.progressionEtapes;
    // 40 gives 0.4; values outside 0 to 100 are brought back to 0.0 or 1.0.
    const double fraction = std::clamp(pourcentage / 100.0, 0.0, 1.0);
    // A first report counts as an advance even at 0, because the step then becomes known; a
    // repeated equal fraction does not.
    const bool avance = !progression.contains(message) || fraction > progression.value(message);
    if (avance) {
        progression.insert(message, fraction);
    } else {
        _tracer(prefixeTraceFeedback + QStringLiteral(" ⏸️ ANTI-RECUL \"") + message + QStringLiteral("\" ")
                + QString::number(progression.value(message), 'f', 2) + QStringLiteral(">=")
                + QString::number(fraction, 'f', 2));
    }

    int global = pourcentage;
    const QStringList etapes = actuel.textesEtapes();
    // Each planned step weighs the same whatever its own fraction: nothing when unreported, half
    // when begun, one when complete. A reported message that matches no planned step is stored but
    // adds nothing here.
    if (!etapes.isEmpty()) {
        double somme = 0;
        QString marqueurs;
        for (const QString& etape : etapes) {
            if (!progression.contains(etape)) {
                marqueurs += QStringLiteral("⚪");
            } else if (progression.value(etape) >= 1.0) {
                somme += 1;
                marqueurs += QStringLiteral("🟠");
            } else {
                somme += 0.5;
                marqueurs += QStringLiteral("🟡");
            }
        }
        // With four steps, one complete and one begun, the sum is 1.5, so 37.5 rounds to 38.
        global = std::clamp(static_cast<int>(std::lround(somme / etapes.size() * 100)), 0, 100);
        _tracer(prefixeTraceFeedback + u' ' + marqueurs + u' ' + (avance ? QStringLiteral("✅") : QStringLiteral("⏸️"))
                + u' ' + QString::number(pourcentage) + QStringLiteral("%→G") + QString::number(global)
                + QStringLiteral("% \"") + message + u'"');
    }

    EtatSynchronisation::Changements changements;
    changements.pourcentage = global;
    // A report that does not advance leaves the displayed text alone, so a late report of an
    // earlier step does not replace the current one. The state is published all the same.
    changements.message = avance ? message : actuel.message;
    changements.progressionEtapes = progression;
    notifierEtat.definir(actuel.copyWith(changements));
}

void GestionnaireFeedbackSynchronisation::terminerAvecSucces(std::optional<QString> messageFinal)
{
    if (_estDispose)
        return;
    _tracer(prefixeTraceFeedback + QStringLiteral(" ✅ SUCCÈS"));
    const EtatSynchronisation actuel = notifierEtat.valeur();
    QMap<QString, double> progression = actuel.progressionEtapes;
    // Planned steps that were never reported are completed too, so that the fractions agree with
    // the 100 set below.
    for (const QString& etape : actuel.textesEtapes())
        progression.insert(etape, 1.0);
    EtatSynchronisation::Changements changements;
    changements.estEnCours = false;
    changements.estSucces = true;
    changements.pourcentage = 100;
    changements.message = messageFinal.value_or(QString());
    changements.progressionEtapes = progression;
    notifierEtat.definir(actuel.copyWith(changements));
    // Must come after the success state is published, since it replaces that state entirely.
    masquer();
}

void GestionnaireFeedbackSynchronisation::terminerAvecErreur(QString messageErreur)
{
    if (_estDispose)
        return;
    _tracer(prefixeTraceFeedback + QStringLiteral(" ❌ ERREUR: ") + messageErreur);
    // Percentage and step fractions are not given, so the error state keeps them where the run
    // stopped.
    EtatSynchronisation::Changements changements;
    changements.estEnCours = false;
    changements.estErreur = true;
    changements.message = messageErreur;
    notifierEtat.definir(notifierEtat.valeur().copyWith(changements));
    masquer();
}

void GestionnaireFeedbackSynchronisation::masquer()
{
    if (_estDispose)
        return;
    _tracer(prefixeTraceFeedback + QStringLiteral(" 🔒 MASQUER"));
    // Also clears estEnCours: hiding during a run makes later reports ignored and lets a new start
    // through.
    notifierEtat.definir(EtatSynchronisation::initial());
}

void GestionnaireFeedbackSynchronisation::dispose()
{
    // Set before the observable is disposed, so that a call arriving during its disposal already
    // returns early.
    _estDispose = true;
    notifierEtat.dispose();
}
