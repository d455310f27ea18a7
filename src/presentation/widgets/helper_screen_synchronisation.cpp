/*
 * Decides whether a page must reload when it is shown, and runs synchronisations that report their
 * progress. A check starts at verifierPageSiNecessaire or verifierEtRechargerSiNecessaire, leaves
 * the current event through a zero timer, then compares the page's remembered values with the
 * current ones in verifierBesoinRechargement. That comparison stores the new values at once, so a
 * reload it asks for has to be run or set aside, since the next check will not ask for it again.
 * Both roads suspend in coroutines, so the page is held by QPointer and tested again afterwards.
 */
#include "presentation/widgets/helper_screen.h"

#include "config/enumerations.h"
#include "config/exceptions.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/valeur_observable.h"
#include "presentation/widgets/dialogs/dialog_modifications_en_attente.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// For use after a suspension: the QPointer is null once the page is destroyed, and isVisible() is
// false while the page or one of its parents is hidden.
bool pageToujoursAffichee(const QPointer<QWidget>& page)
{
    return page && page->isVisible();
}

// A reload decided while its page was hidden (the user went to another section before the
// check ended): the remembered values already say it is done, so it waits for the page's next
// showing. One per page; a second one joins it, forced when either is.
class RechargementDiffere : public QObject {
public:
    static void programmer(QWidget* page, std::function<void(bool)> recharger, bool force)
    {
        // Searched by dynamic_cast over the direct children because the class has no Q_OBJECT,
        // which qobject_cast and findChild would need to tell it from a plain QObject.
        for (QObject* enfant : page->children()) {
            if (auto* existant = dynamic_cast<RechargementDiffere*>(enfant)) {
                // The latest callback replaces the waiting one, but force only accumulates: a
                // forced reload joined by an unforced one stays forced.
                existant->_recharger = std::move(recharger);
                existant->_force = existant->_force || force;
                return;
            }
        }
        // The page owns it as its parent, so a page destroyed before being shown again takes its
        // waiting reload with it.
        new RechargementDiffere(page, std::move(recharger), force);
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (objet == parent() && evenement->type() == QEvent::Show) {
            // Removed at the first showing, so hiding and showing the page again before the timer
            // fires does not schedule the reload twice.
            objet->removeEventFilter(this);
            // After the frame that shows it, as a check would.
            QTimer::singleShot(0, this, [this] {
                // Read when the timer fires, not when the page is shown, so a request that joined
                // in between is included. The reload then runs from locals and does not depend on
                // this object, which is on its way out.
                const auto recharger = std::move(_recharger);
                const bool force = _force;
                deleteLater();
                recharger(force);
            });
        }
        // The event is only observed: the page still receives its Show.
        return QObject::eventFilter(objet, evenement);
    }

private:
    RechargementDiffere(QWidget* page, std::function<void(bool)> recharger, bool force)
        : QObject(page), _recharger(std::move(recharger)), _force(force)
    {
        page->installEventFilter(this);
    }

    std::function<void(bool)> _recharger;
    bool _force;
};

} // namespace

// Starts at most one check at a time per flag: verificationEnCours is the flag's value at the
// call, and definirVerificationEnCours writes it.
void HelperScreen::verifierEtRechargerSiNecessaire(ValeursVuesPage vues, QWidget* page,
                                                   std::function<void(bool)> recharger,
                                                   std::function<void(bool)> definirVerificationEnCours,
                                                   bool verificationEnCours)
{
    if (verificationEnCours)
        return;
    // Raised before the timer rather than in the coroutine, so a second showing in the same turn
    // of the event loop is already refused.
    definirVerificationEnCours(true);
    // The page is laid out before it starts loading.
    QPointer<QWidget> garde(page);
    // With the page as context, the timer's call is dropped if the page is destroyed first.
    QTimer::singleShot(0, page, [vues, garde, recharger, definirVerificationEnCours] {
        demarrerDetache(_verifierEtRecharger(vues, garde, recharger, definirVerificationEnCours));
    });
}

// Adapts a page's own memories and flag to the general check. The bool behind verificationEnCours
// must live as long as the page: it is read here at once and later written only while the page
// exists.
void HelperScreen::verifierPageSiNecessaire(SouvenirsVuesPage souvenirs, QWidget* page, bool* verificationEnCours,
                                            std::function<void(bool)> recharger)
{
    const ValeursVuesPage vues{.compteurVideCacheVu = souvenirs.compteurVideCacheVu.get(),
                               .langueVue = souvenirs.langueVue.get(),
                               .serveurVu = souvenirs.serveurVu.get(),
                               .compteurChangementBoutiqueVu = souvenirs.compteurChangementBoutiqueVu.get()};
    QPointer<QWidget> garde(page);
    // The reload callback captures souvenirs without using it: the copy stays with the callback
    // that the check carries along, whereas vues holds only what get() returned.
    verifierEtRechargerSiNecessaire(
        vues, page,
        [garde, souvenirs, recharger = std::move(recharger)](bool forcer) {
            if (garde)
                recharger(forcer);
        },
        [garde, verificationEnCours](bool enCours) {
            if (garde)
                *verificationEnCours = enCours;
        },
        *verificationEnCours);
}

// Runs the check and acts on its answer: no reason means no reload, a visible page reloads now,
// and a hidden one at its next showing.
QCoro::Task<> HelperScreen::_verifierEtRecharger(ValeursVuesPage vues, QPointer<QWidget> page,
                                                 std::function<void(bool)> recharger,
                                                 std::function<void(bool)> definirVerificationEnCours)
{
    // A failure is kept aside so that the flag is lowered first; left raised, it would block later
    // checks of this page. It is then rethrown to whoever runs the task.
    std::exception_ptr echec;
    try {
        const std::optional<QString> raison = co_await verifierBesoinRechargement(vues);
        if (raison && page) {
            // Only a change of server forces the reload; an emptied cache, another shop, another
            // language or a first visit pass false.
            const bool force = *raison == QLatin1String("changement_serveur");
            if (page->isVisible())
                recharger(force);
            else
                RechargementDiffere::programmer(page, recharger, force);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (page)
        definirVerificationEnCours(false);
    if (echec)
        std::rethrow_exception(echec);
}

// Returns why the page must reload, or nothing when all is as remembered. The tests run in order
// (cache, shop, server, language) and the first difference wins. With a remembered cache counter
// of 2 and a current one of 3, it stores 3 and returns "cache_vide"; the next call finds 3 equal
// to 3 and goes on to the other tests.
QCoro::Task<std::optional<QString>> HelperScreen::verifierBesoinRechargement(ValeursVuesPage vues)
{
    auto configuration = obtenirInstance<GestionnaireConfiguration>();
    auto serveurs = obtenirInstance<GestionnaireServeurs>();
    // A profile seen again: its name (the journal's tag) and the shop it reaches, both unchanged.
    const auto cleServeur = [](const Serveur& serveur) {
        // The separator keeps name and fingerprint apart: without it "ab" with "c" and "a" with
        // "bc" would give the same key.
        return serveur.nom + QChar(0x1f) + GestionnaireServeurs::empreinteBoutique(serveur);
    };
    auto memoriserServeurEtLangue = [&](const std::optional<Serveur>& serveur, qint64 langue) {
        // Without a server the memory is emptied, so the next check that gets this far answers
        // "premiere_visite".
        vues.serveurVu->definir(serveur ? std::optional<QString>(cleServeur(*serveur)) : std::nullopt);
        vues.langueVue->definir(langue);
    };

    const int compteurCache = configuration->compteurCache();
    if (compteurCache != vues.compteurVideCacheVu->valeur()) {
        // Stored before the suspension below, so another check running meanwhile does not report
        // the same emptying. Server and language are refreshed too, since this one reload covers
        // their changes as well.
        vues.compteurVideCacheVu->definir(compteurCache);
        const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
        memoriserServeurEtLangue(serveur, configuration->lireIdLangueSelectionnee());
        co_return QStringLiteral("cache_vide");
    }
    // Null for a page that does not follow changes of shop.
    if (vues.compteurChangementBoutiqueVu) {
        const int compteurBoutique = configuration->compteurBoutique();
        if (compteurBoutique != vues.compteurChangementBoutiqueVu->valeur()) {
            // Only the counter is updated here; a server or language changed at the same time is
            // still found by the next check.
            vues.compteurChangementBoutiqueVu->definir(compteurBoutique);
            co_return QStringLiteral("changement_boutique");
        }
    }
    const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
    const qint64 langue = configuration->lireIdLangueSelectionnee();
    const std::optional<QString>& serveurVu = vues.serveurVu->valeur();
    const std::optional<qint64>& langueVue = vues.langueVue->valeur();
    if (serveurVu && langueVue) {
        // The server is compared before the language: if both changed, the reason is
        // "changement_serveur". A remembered server that is now absent also counts as a change.
        if (serveur && cleServeur(*serveur) == *serveurVu) {
            if (langue == *langueVue)
                co_return std::nullopt;
            vues.langueVue->definir(langue);
            co_return QStringLiteral("changement_langue");
        }
        memoriserServeurEtLangue(serveur, langue);
        co_return QStringLiteral("changement_serveur");
    }
    memoriserServeurEtLangue(serveur, langue);
    co_return QStringLiteral("premiere_visite");
}

// The kinds of entity whose pending changes a synchronisation concerns. Attributes and
// characteristics each cover two, the group and its values. Any other type gives nothing, and the
// question about pending changes is then skipped.
std::optional<QList<TypeEntite>> HelperScreen::typesEntitesPourSynchronisation(TypeSynchronisation type)
{
    switch (type) {
    case TypeSynchronisation::marques:
        return QList<TypeEntite>{TypeEntite::marque};
    case TypeSynchronisation::fournisseurs:
        return QList<TypeEntite>{TypeEntite::fournisseur};
    case TypeSynchronisation::categories:
        return QList<TypeEntite>{TypeEntite::categorie};
    case TypeSynchronisation::produits:
        return QList<TypeEntite>{TypeEntite::produit};
    case TypeSynchronisation::attributs:
        return QList<TypeEntite>{TypeEntite::attributGroupe, TypeEntite::attributValeur};
    case TypeSynchronisation::caracteristiques:
        return QList<TypeEntite>{TypeEntite::caracteristiqueGroupe, TypeEntite::caracteristiqueValeur};
    default:
        return std::nullopt;
    }
}

// The answer is false without a server even if the page is gone or hidden; only the message
// depends on the page. The reference serveurs must outlive the suspension.
QCoro::Task<bool> HelperScreen::verifierServeurConnecte(QWidget* page, GestionnaireServeurs& serveurs)
{
    QPointer<QWidget> garde(page);
    if (co_await serveurs.lireServeurActuel())
        co_return true;
    if (pageToujoursAffichee(garde))
        afficherSnackBarErreur(garde, traduire(QStringLiteral("erreurs.aucun_serveur_connecte")));
    co_return false;
}

// Returns true once the steps have run, and false when nothing was started: no server, a page no
// longer shown when the question had to be asked, or a question declined. A failing step is
// reported to feedback and thrown again. The references serveurs and feedback must stay valid
// until the task ends.
QCoro::Task<bool> HelperScreen::demarrerSynchronisationAvecFeedback(
    std::function<QCoro::Task<>()> chargement, QWidget* page, QList<QVariantMap> etapesVisuelles,
    GestionnaireServeurs& serveurs, GestionnaireFeedbackSynchronisation& feedback, QString titre,
    TypeSynchronisation type, std::function<QCoro::Task<>()> actionAvantSynchronisation,
    std::optional<QList<EtapeSynchronisation>> etapes, bool forcerSynchronisation)
{
    QPointer<QWidget> garde(page);
    if (!co_await verifierServeurConnecte(page, serveurs))
        co_return false;

    const std::optional<QList<TypeEntite>> types = typesEntitesPourSynchronisation(type);
    // Only a forced synchronisation looks for local changes not yet sent; an unforced one goes
    // straight to the steps.
    if (forcerSynchronisation && types) {
        auto queue = obtenirInstance<GestionnaireQueueModifications>();
        const qint64 nombre = co_await queue->compterModificationsNonSynchronisees(*types);
        if (nombre > 0) {
            if (!pageToujoursAffichee(garde))
                co_return false;
            const ReponseModificationsEnAttente reponse =
                co_await DialogModificationsEnAttente::demander(garde, nombre, *types, *queue);
            // The automatic answer leaves the queue untouched here and goes on; the confirmed one
            // deletes the pending changes of these types before loading; any other answer cancels.
            if (reponse == ReponseModificationsEnAttente::automatique) {
                if (pageToujoursAffichee(garde))
                    afficherSnackBarInfo(
                        garde, traduire(QStringLiteral("synchronisation.messages.modifications_synchronisees_sync_en_cours")));
            } else if (reponse == ReponseModificationsEnAttente::confirmee) {
                co_await queue->supprimerModificationsNonSynchronisees(*types);
            } else {
                co_return false;
            }
        }
    }

    // Steps given by the caller replace both default ones, and chargement and
    // actionAvantSynchronisation are then not run. The list stays in this frame during the loop,
    // which keeps each action's captures alive while its task is suspended.
    const QList<EtapeSynchronisation> pas =
        etapes ? *etapes
               : QList<EtapeSynchronisation>{
                     {25, traduire(QStringLiteral("sync_etapes.connexion")), std::move(actionAvantSynchronisation)},
                     {50, traduire(QStringLiteral("sync_etapes.donnees")), std::move(chargement)}};
    feedback.demarrerSynchronisation(type, titre, etapesVisuelles);
    try {
        for (const EtapeSynchronisation& etape : pas) {
            // Progress is announced before the step runs: 25 while connecting, 50 while the data
            // loads. A step without an action only shows its message.
            feedback.mettreAJourProgression(etape.message, etape.pourcentage);
            if (etape.action)
                co_await etape.action();
        }
    } catch (...) {
        feedback.terminerAvecErreur(traduire(QStringLiteral("erreurs.erreur_synchronisation"),
                                             {{QStringLiteral("details"), texteErreur(std::current_exception())}}));
        throw;
    }
    co_return true;
}
