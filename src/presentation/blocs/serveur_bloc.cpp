#include "presentation/blocs/serveur_bloc.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceServeurBloc = QStringLiteral("ServeurBloc");

// The list as the screen shows it while a connection starts: the requested server
// connecting, the server that was current shown disconnected. Shown only, never stored.
QList<Serveur> listeAffichageConnexion(const QList<Serveur>& serveurs, const QString& identifiant)
{
    QList<Serveur> affichage;
    affichage.reserve(serveurs.size());
    for (const Serveur& s : serveurs) {
        if (s.identifiant == identifiant)
            affichage.append(s.copyWith({.estActuel = true, .etatConnexion = EtatConnexion::connexionEnCours}));
        else if (s.estActuel)
            affichage.append(s.copyWith({.estActuel = false, .etatConnexion = EtatConnexion::deconnecte}));
        else
            affichage.append(s);
    }
    return affichage;
}

QString messageDetailsServeurBloc(const QString& cle, std::exception_ptr erreur)
{
    return traduire(cle, {{QStringLiteral("details"), texteErreur(erreur)}});
}

// The end of a save, told to the editor that waits for it; without one, a refusal is an
// error state. The manager's refusals carry their translated reason.
void conclureEnregistrementServeur(const ReponseEnregistrementServeur& reponse, std::exception_ptr echec,
                                   const QString& cleErreur, const ServeurBloc::Emetteur& emettre)
{
    if (reponse) {
        (*reponse)(echec ? std::optional<QString>(texteErreur(echec)) : std::nullopt);
        return;
    }
    if (echec)
        emettre(EtatServeurErreur{messageDetailsServeurBloc(cleErreur, echec)});
}

// Emits the list as read now, unless the holder went meanwhile: nobody is left to show it to.
QCoro::Task<> emettreListe(std::shared_ptr<GestionnaireServeurs> gestionnaire, ServeurBloc::Emetteur emettre)
{
    if (!emettre.estActif())
        co_return;
    // Awaited on its own line: the compiler mishandles an await inside a braced initialiser.
    const QList<Serveur> serveurs = co_await gestionnaire->lireServeurs();
    emettre(EtatServeurListeChargee{serveurs});
}

} // namespace

std::optional<QList<Serveur>> _obtenirServeursDepuisEtat(const EtatServeur& etat)
{
    if (const auto* liste = std::get_if<EtatServeurListeChargee>(&etat))
        return liste->serveurs;
    if (const auto* reussie = std::get_if<EtatServeurConnexionReussie>(&etat))
        return reussie->serveurs;
    return std::nullopt;
}

ServeurBloc::ServeurBloc(QObject* parent)
    : Bloc(EtatServeurInitial{}, parent),
      _gestionnaire(obtenirInstance<GestionnaireServeurs>()),
      _debug(obtenirInstance<ServiceDebug>())
{
    on<ChargerListeServeurs>(&ServeurBloc::_surChargerListeServeurs);
    on<AjouterServeur>(&ServeurBloc::_surAjouterServeur);
    on<AjouterServeurs>(&ServeurBloc::_surAjouterServeurs);
    on<ModifierServeur>(&ServeurBloc::_surModifierServeur);
    on<SupprimerServeur>(&ServeurBloc::_surSupprimerServeur);
    // One connection at a time: a newer request waits for the cancelled one to end.
    on<ConnecterServeur>(&ServeurBloc::_surConnecterServeur, Traitement::sequentiel);
}

QCoro::Task<> ServeurBloc::_surChargerListeServeurs(ChargerListeServeurs evenement, Emetteur emettre)
{
    if (!evenement.silencieux)
        emettre(EtatServeurChargement{});
    // Its own copies: the holder may go while the list is read (its page closed, the program
    // ending), and the emitter then does nothing. Every handler here works on such copies.
    const std::shared_ptr<GestionnaireServeurs> gestionnaire = _gestionnaire;
    const std::shared_ptr<ServiceDebug> debug = _debug;
    std::exception_ptr echec;
    try {
        const QList<Serveur> serveurs = co_await gestionnaire->lireServeurs();
        const auto nombre = static_cast<qint64>(serveurs.size());
        debug->succes(traduire(QStringLiteral("messages_debug.serveurs_charges_succes"), {{QStringLiteral("count"), nombre}}),
                       sourceServeurBloc);
        emettre(EtatServeurListeChargee{serveurs});
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_serveurs")), sourceServeurBloc, std::nullopt,
                      texteErreur(echec));
        // The raw text: it already says what went wrong with the list.
        emettre(EtatServeurErreur{texteErreur(echec)});
    }
}

QCoro::Task<> ServeurBloc::_surAjouterServeur(AjouterServeur evenement, Emetteur emettre)
{
    const std::shared_ptr<GestionnaireServeurs> gestionnaire = _gestionnaire;
    std::exception_ptr echec;
    try {
        co_await gestionnaire->ajouterServeur(evenement.serveur);
    } catch (...) {
        echec = std::current_exception();
    }
    conclureEnregistrementServeur(evenement.reponse, echec, QStringLiteral("erreurs.erreur_ajout_donnees"), emettre);
    if (echec)
        co_return;
    emettre(EtatServeurOperation{
        traduire(QStringLiteral("serveurs.ajout_serveur_succes"), {{QStringLiteral("nom"), evenement.serveur.nom}}), true});
    try {
        co_await emettreListe(gestionnaire, emettre);
    } catch (...) {
        emettre(EtatServeurErreur{
            messageDetailsServeurBloc(QStringLiteral("erreurs.erreur_ajout_donnees"), std::current_exception())});
    }
}

QCoro::Task<> ServeurBloc::_surAjouterServeurs(AjouterServeurs evenement, Emetteur emettre)
{
    const std::shared_ptr<GestionnaireServeurs> gestionnaire = _gestionnaire;
    std::exception_ptr echec;
    try {
        // In order, each stored before the next; those stored before a failure stay.
        for (const Serveur& serveur : evenement.serveurs)
            co_await gestionnaire->ajouterServeur(serveur);
        const auto nombre = static_cast<qint64>(evenement.serveurs.size());
        emettre(EtatServeurOperation{traduire(QStringLiteral("serveurs.import_succes"),
                                              {{QStringLiteral("count"), nombre}, {QStringLiteral("nombre"), nombre}}),
                                     true});
        co_await emettreListe(gestionnaire, emettre);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        emettre(EtatServeurErreur{messageDetailsServeurBloc(QStringLiteral("erreurs.erreur_ajout_donnees"), echec)});
}

QCoro::Task<> ServeurBloc::_surModifierServeur(ModifierServeur evenement, Emetteur emettre)
{
    const std::shared_ptr<GestionnaireServeurs> gestionnaire = _gestionnaire;
    std::exception_ptr echec;
    try {
        co_await gestionnaire->modifierServeur(evenement.serveur);
    } catch (...) {
        echec = std::current_exception();
    }
    conclureEnregistrementServeur(evenement.reponse, echec, QStringLiteral("erreurs.erreur_modification_donnees"),
                                  emettre);
    if (echec)
        co_return;
    emettre(EtatServeurOperation{
        traduire(QStringLiteral("serveurs.modification_serveur_succes"), {{QStringLiteral("nom"), evenement.serveur.nom}}),
        true});
    try {
        co_await emettreListe(gestionnaire, emettre);
    } catch (...) {
        emettre(EtatServeurErreur{
            messageDetailsServeurBloc(QStringLiteral("erreurs.erreur_modification_donnees"), std::current_exception())});
    }
}

QCoro::Task<> ServeurBloc::_surSupprimerServeur(SupprimerServeur evenement, Emetteur emettre)
{
    const std::shared_ptr<GestionnaireServeurs> gestionnaire = _gestionnaire;
    std::exception_ptr echec;
    try {
        co_await gestionnaire->supprimerServeur(evenement.identifiant);
        emettre(EtatServeurOperation{traduire(QStringLiteral("serveurs.suppression_serveur_succes")), true});
        co_await emettreListe(gestionnaire, emettre);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        emettre(EtatServeurErreur{messageDetailsServeurBloc(QStringLiteral("erreurs.erreur_suppression_donnees"), echec)});
}

QCoro::Task<> ServeurBloc::_surConnecterServeur(ConnecterServeur evenement, Emetteur emettre)
{
    const std::shared_ptr<GestionnaireServeurs> gestionnaire = _gestionnaire;
    const std::shared_ptr<ServiceDebug> debug = _debug;
    const QString identifiant = evenement.serveur.identifiant;
    if (const auto liste = _obtenirServeursDepuisEtat(etat()))
        emettre(EtatServeurListeChargee{listeAffichageConnexion(*liste, identifiant)});
    std::exception_ptr echec;
    try {
        co_await gestionnaire->connecterServeur(identifiant);
        if (!emettre.estActif())
            co_return;
        const QList<Serveur> serveurs = co_await gestionnaire->lireServeurs();
        Serveur connecte = evenement.serveur;
        for (const Serveur& s : serveurs) {
            if (s.identifiant == identifiant) {
                connecte = s;
                break;
            }
        }
        emettre(EtatServeurConnexionReussie{connecte, serveurs});
        co_return;
    } catch (const ConnexionAnnuleeException&) {
        // A newer request replaced this one: it shows its own states.
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    std::exception_ptr echecLecture;
    try {
        // The stored state of the server is now the connection error: show it.
        co_await emettreListe(gestionnaire, emettre);
    } catch (...) {
        echecLecture = std::current_exception();
    }
    if (echecLecture)
        debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_serveurs")), sourceServeurBloc, std::nullopt,
                       texteErreur(echecLecture));
    emettre(EtatServeurErreur{messageDetailsServeurBloc(QStringLiteral("erreurs.erreur_connexion_details"), echec)});
}
