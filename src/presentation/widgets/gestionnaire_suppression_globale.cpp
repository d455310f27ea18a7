/*
 * Keeps one process-wide record of the deletion batches running on any page. Starting a batch adds
 * its items to a shared total, and the first one also puts up the progress snackbar and an Escape
 * handler; each start is to be matched by one end. Progress goes through an observable value that
 * the snackbar's text listens to, and cancelling through a shared flag. When the count of batches
 * falls to zero, the snackbar goes, the waiting success messages are shown together and everything
 * returns to idle.
 */
#include "presentation/widgets/gestionnaire_suppression_globale.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/hote_snackbars.h"

#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

namespace {

const QColor couleurSnackBarSuppression(0xFFFF9800);
// Five minutes, so that the bar outlasts ordinary batches; the end of the last batch takes it away
// by its request number.
constexpr std::chrono::seconds dureeSnackBarSuppression{300};

struct EtatGestionnaireSuppression {
    QStringList messagesSuccesEnAttente;
    int lotsEnCours = 0;
    bool snackBarAffichee = false;
    int gestionnaireEchap = 0; // 0: none installed
    // The page of the latest batch started; it turns null by itself if that page is destroyed.
    QPointer<QWidget> contexte;
    // The progress snackbar's request in its window's host: only that one is ever taken away.
    QPointer<HoteSnackBars> hoteSnackBar;
    quint64 numeroSnackBar = 0;
};

EtatGestionnaireSuppression& etatSuppressionGlobale()
{
    static EtatGestionnaireSuppression etat;
    return etat;
}

// A page the user left for another section is hidden, not gone: it still gets its messages.
bool contexteAffiche(const QPointer<QWidget>& contexte)
{
    return !contexte.isNull();
}

QString texteProgressionSuppression(const EtatSuppressionGlobale& etat)
{
    return traduire(QStringLiteral("messages.suppression_en_cours"),
                    {{QStringLiteral("index"), etat.index}, {QStringLiteral("total"), etat.total}});
}

} // namespace

ValeurObservable<EtatSuppressionGlobale>& GestionnaireSuppressionGlobale::etatNotifier()
{
    static ValeurObservable<EtatSuppressionGlobale> notifier{EtatSuppressionGlobale{}};
    return notifier;
}

const std::shared_ptr<DrapeauObservable>& GestionnaireSuppressionGlobale::annulationNotifier()
{
    static const std::shared_ptr<DrapeauObservable> drapeau = std::make_shared<DrapeauObservable>();
    return drapeau;
}

int GestionnaireSuppressionGlobale::lotsEnCours()
{
    return etatSuppressionGlobale().lotsEnCours;
}

void GestionnaireSuppressionGlobale::demarrerLot(QWidget* contexte, int nombre)
{
    auto& etat = etatSuppressionGlobale();
    const EtatSuppressionGlobale progression = etatNotifier().valeur();
    // Totals add up across batches: with 3 of 10 deleted, a new batch of 5 gives 3 of 15. This
    // comes before the snackbar is made, so its first text already has the new total.
    etatNotifier().definir({progression.index, progression.total + nombre});
    ++etat.lotsEnCours;
    etat.contexte = contexte;
    if (etat.snackBarAffichee)
        return;
    // Only the first batch clears the flag. Clearing it for a joining batch would undo a
    // cancellation that the running ones may not have read yet.
    annulationNotifier()->definir(false);
    etat.snackBarAffichee = true;
    _afficherSnackBarProgression(contexte);
    // Escape anywhere stops every running batch, and nothing else sees it meanwhile.
    etat.gestionnaireEchap = GestionnaireTouchesApplication::ajouter([](QKeyEvent* touche) {
        if (touche->key() != Qt::Key_Escape)
            return false;
        annulationNotifier()->definir(true);
        return true;
    });
}

void GestionnaireSuppressionGlobale::_afficherSnackBarProgression(QWidget* contexte)
{
    // Without a page there is no snackbar, but the batch still counts and Escape still cancels it.
    if (!contexte)
        return;
    DemandeSnackBar demande{contexte, texteProgressionSuppression(etatNotifier().valeur()), couleurSnackBarSuppression,
                            dureeSnackBarSuppression};
    demande.action = [] { annulationNotifier()->definir(true); };
    demande.libelleAction = traduire(QStringLiteral("commun.annuler"));
    demande.onAffichee = [](QWidget* snackBar) {
        snackBar->setObjectName(QStringLiteral("snackBarSuppression"));
        QLabel* texte = snackBar->findChild<QLabel*>(QStringLiteral("texteSnackBar"));
        // The label is the connection's context, so the link ends when the label is destroyed.
        QObject::connect(&etatNotifier(), &SignalValeurObservable::valeurChangee, texte,
                         [texte] { texte->setText(texteProgressionSuppression(etatNotifier().valeur())); });
        // The request's text dates from when it was queued; the count may have moved while it
        // waited behind another snackbar.
        texte->setText(texteProgressionSuppression(etatNotifier().valeur()));
    };
    HoteSnackBars* hote = HoteSnackBars::pour(contexte);
    etatSuppressionGlobale().hoteSnackBar = hote;
    etatSuppressionGlobale().numeroSnackBar = hote->afficher(std::move(demande));
}

// By its request: another snackbar may be on screen, with the progress one still waiting behind it.
void GestionnaireSuppressionGlobale::_masquerSnackBar()
{
    auto& etat = etatSuppressionGlobale();
    // The host is null once its window is gone, and the number is 0 when no request was made.
    if (etat.hoteSnackBar && etat.numeroSnackBar)
        etat.hoteSnackBar->masquer(etat.numeroSnackBar);
    etat.hoteSnackBar = nullptr;
    etat.numeroSnackBar = 0;
}

void GestionnaireSuppressionGlobale::incrementerProgression()
{
    const EtatSuppressionGlobale progression = etatNotifier().valeur();
    etatNotifier().definir({progression.index + 1, progression.total});
}

void GestionnaireSuppressionGlobale::terminerLot()
{
    auto& etat = etatSuppressionGlobale();
    // Held at zero, so an end without a matching start can't make the count negative and upset
    // later batches.
    etat.lotsEnCours = qMax(0, etat.lotsEnCours - 1);
    if (etat.lotsEnCours > 0)
        return;
    // Copied because the reset clears the stored page before the messages are shown on it.
    const QPointer<QWidget> contexte = etat.contexte;
    _masquerSnackBar();
    if (!etat.messagesSuccesEnAttente.isEmpty() && contexteAffiche(contexte)) {
        // Joined before the reset, which empties the list. With two batches running, messages from
        // the first wait until the second ends, then appear together, one per line. If the page is
        // gone, the reset below drops them.
        const QString messages = etat.messagesSuccesEnAttente.join(u'\n');
        _reinitialiser();
        HelperScreen::afficherSnackBarSucces(contexte, messages);
        return;
    }
    _reinitialiser();
}

void GestionnaireSuppressionGlobale::ajouterMessageSucces(QWidget* contexte, const QString& message)
{
    auto& etat = etatSuppressionGlobale();
    etat.messagesSuccesEnAttente.append(message);
    const QPointer<QWidget> garde(contexte);
    // With no batch running and a null page, the message stays in the list and goes out with the
    // next ones shown, unless a reset clears it first.
    if (etat.lotsEnCours > 0 || !contexteAffiche(garde))
        return;
    const QString messages = etat.messagesSuccesEnAttente.join(u'\n');
    _masquerSnackBar();
    _reinitialiser();
    HelperScreen::afficherSnackBarSucces(contexte, messages);
}

// Back to idle; called only when no batch is left, so lowering the cancel flag here can't make a
// running one miss it. The waiting messages are lost unless the caller has copied them.
void GestionnaireSuppressionGlobale::_reinitialiser()
{
    auto& etat = etatSuppressionGlobale();
    etat.lotsEnCours = 0;
    etat.snackBarAffichee = false;
    etat.contexte = nullptr;
    etat.hoteSnackBar = nullptr;
    etat.numeroSnackBar = 0;
    etat.messagesSuccesEnAttente.clear();
    etatNotifier().definir({});
    annulationNotifier()->definir(false);
    // Escape goes back to the other handlers and widgets; zeroing the number keeps a second reset
    // from removing the handler again.
    if (etat.gestionnaireEchap) {
        GestionnaireTouchesApplication::retirer(etat.gestionnaireEchap);
        etat.gestionnaireEchap = 0;
    }
}
