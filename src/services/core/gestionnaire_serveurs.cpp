/*
 * Keeps the saved server profiles, answers which one is current from a copy in memory, and runs
 * the connection to a shop step by step. A connection tests the database and the API, decides
 * whether the local data belong to another shop, makes the server current, clears or resets the
 * services, records the shop's identity and then marks the server connected. Work owned by other
 * services is reached through the functions in `_etapes`, each skipped when unset. A ticket
 * compared between steps lets a caller stop a running connection, and a generation number keeps a
 * read begun before a change out of the cache. The two fingerprint helpers at the end decide what
 * counts as the same shop, for the local data as for the journalled changes.
 */
#include "services/core/gestionnaire_serveurs.h"

#include "services/core/noms_serveurs.h"

#include "config/exceptions.h"
#include "config/limites_longueur_champs.h"
#include "donnees/workers/mysql/connexion_mysql.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/sqlite/worker_config_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_connexion_mysql.h"
#include "services/core/noms_serveurs.h"
#include "plateforme/taches.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_test_connexion.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QPromise>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QString sourceGestionnaireServeurs = QStringLiteral("GestionnaireServeurs");

// An API address as it identifies the shop: the scheme left out (a redirection to https keeps
// the shop), the host in lower case, the path without its trailing slashes.
QString adresseApiIdentifiante(const QString& urlApi)
{
    // `port()` is -1 when the address names none, so the text then holds ":-1": host "Boutique"
    // with path "/api/" gives "boutique:-1/api". This text goes into the recorded fingerprint;
    // another form would make known shops look new.
    const QUrl url(urlApi.trimmed());
    // Text that does not parse, or has no host, is compared as typed, without its outer spaces.
    if (!url.isValid() || url.host().isEmpty())
        return urlApi.trimmed();
    // "/api//" and "/api" both end as "/api", and a lone "/" as an empty path.
    QString chemin = url.path();
    while (chemin.endsWith(u'/'))
        chemin.chop(1);
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port()) + chemin;
}

// The latest last connection among the servers the filter keeps; of equal dates the first.
std::optional<Serveur> serveurConnecteLePlusRecemment(const QList<Serveur>& serveurs,
                                                      const std::function<bool(const Serveur&)>& retenu)
{
    // Stays empty when no server passes the filter or none has ever connected.
    std::optional<Serveur> plusRecent;
    for (const Serveur& serveur : serveurs) {
        if (!serveur.dateDerniereConnexion || !retenu(serveur))
            continue;
        // Strictly later, so a server with the same date does not replace the one already found.
        if (!plusRecent || *serveur.dateDerniereConnexion > *plusRecent->dateDerniereConnexion)
            plusRecent = serveur;
    }
    return plusRecent;
}

// The API address for a domain read from the shop's own table: only a plain host, with an
// optional port, becomes an address; anything that would change the URL's structure is refused.
std::optional<QString> adresseApiDepuisDomaine(const QString& domaine)
{
    // With these characters let through, a domain could bring its own path, query, fragment or
    // user part into the address.
    static const QRegularExpression interdits(QStringLiteral("[/@?#\\\\\\s]"));
    if (domaine.isEmpty() || domaine.contains(interdits))
        return std::nullopt;
    QString hote = domaine;
    // -1 stands for "no port given" down to the test before `setPort`.
    int port = -1;
    // "boutique:8443" splits into host "boutique" and port 8443. "boutique:" is refused because an
    // empty text is no number, and ":0" or ":70000" because they fall outside 1 to 65535.
    const qsizetype deuxPoints = domaine.lastIndexOf(u':');
    if (deuxPoints >= 0) {
        bool ok = false;
        port = domaine.mid(deuxPoints + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return std::nullopt;
        hote = domaine.left(deuxPoints);
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // Strict mode refuses a host with characters a host name may not hold, where the default mode
    // would try to repair it; the test below then finds the URL unusable.
    url.setHost(hote, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (port > 0)
        url.setPort(port);
    url.setPath(QStringLiteral("/api/"));
    // Fully encoded, so an international host name comes out in its ASCII form.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

GestionnaireServeurs::GestionnaireServeurs(std::shared_ptr<WorkerSqlite> workerSqlite, std::shared_ptr<ServiceDebug> debug,
                                           std::shared_ptr<ServiceTestConnexion> testConnexion, QObject* parent)
    : QObject(parent), _workerSqlite(std::move(workerSqlite)), _debug(std::move(debug)),
      _testConnexion(std::move(testConnexion))
{
}

GestionnaireServeurs::~GestionnaireServeurs() = default;

// Replaces the whole set of steps at once. Each step is tested before it is called, so one left
// unset is skipped without failing the connection.
void GestionnaireServeurs::definirEtapesConnexion(EtapesConnexion etapes)
{
    _etapes = std::move(etapes);
}

// --- Saved profiles ---

QCoro::Task<QList<Serveur>> GestionnaireServeurs::lireServeurs()
{
    // Reads the profiles, then works out `possedeDonneesLocales` afresh on each of them: the mark
    // is computed at every call, not taken from the stored row. A failed read is logged and passed
    // on, unlike in `lireServeurParId`.
    QList<Serveur> serveurs;
    try {
        serveurs = co_await _workerSqlite->lireServeurs();
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_serveurs")), sourceGestionnaireServeurs,
                       std::nullopt, texteErreur(std::current_exception()));
        throw;
    }
    // A current server that is connected works on its own data: no other holds the cache then.
    std::optional<QString> marque;
    const bool actuelConnecte = std::any_of(serveurs.cbegin(), serveurs.cend(), [](const Serveur& s) {
        return s.estActuel && s.etatConnexion == EtatConnexion::connecte;
    });
    if (!actuelConnecte) {
        // Only servers left disconnected or in error are candidates. With A disconnected after a
        // connection on Monday and B in error after one on Tuesday, B gets the mark; a server in
        // another state, such as `connexionPerdue`, is passed over.
        const std::optional<Serveur> local = serveurConnecteLePlusRecemment(serveurs, [](const Serveur& s) {
            return s.etatConnexion == EtatConnexion::deconnecte || s.etatConnexion == EtatConnexion::erreurConnexion;
        });
        if (local)
            marque = local->identifiant;
    }
    // Also writes false on the others, and on all of them when no owner was found.
    for (Serveur& serveur : serveurs)
        serveur.possedeDonneesLocales = marque && serveur.identifiant == *marque;
    co_return serveurs;
}

// An unknown identifier and a failed read both give an empty answer; only the log tells them
// apart.
QCoro::Task<std::optional<Serveur>> GestionnaireServeurs::lireServeurParId(QString identifiant)
{
    try {
        co_return co_await _workerSqlite->lireServeurParId(identifiant);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_serveurs")), sourceGestionnaireServeurs,
                       std::nullopt, texteErreur(std::current_exception()));
    }
    co_return std::nullopt;
}

// False also when the read failed, which the log then shows.
QCoro::Task<bool> GestionnaireServeurs::serveurExiste(QString identifiant)
{
    try {
        const std::optional<Serveur> serveur = co_await _workerSqlite->lireServeurParId(identifiant);
        co_return serveur.has_value();
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_verification_existence"),
                                {{QStringLiteral("details"), QStringLiteral("serveur")}}),
                       sourceGestionnaireServeurs, std::nullopt, texteErreur(std::current_exception()));
    }
    co_return false;
}

// Answers from the copy in memory, else joins a read already running, else reads the store itself,
// so that callers arriving together cause one read. A failure reaches both this caller and those
// who joined.
QCoro::Task<std::optional<Serveur>> GestionnaireServeurs::lireServeurActuel()
{
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    if (_serveurActuel)
        co_return std::optional<Serveur>(_serveurActuel);
    if (_lectureEnCours) {
        // A copy of the future: `_invaliderCache` may empty the member while this caller waits.
        const QFuture<std::optional<Serveur>> lecture = *_lectureEnCours;
        co_return co_await lecture;
    }

    // Nothing suspends between the test above and the storing of the future, so a second caller on
    // the same thread finds the read in progress and does not start its own.
    QPromise<std::optional<Serveur>> promesse;
    promesse.start();
    _lectureEnCours = promesse.future();
    // Noted before the read, to tell afterwards whether the cache was invalidated meanwhile.
    const quint64 generation = _generationCache;

    std::optional<Serveur> serveur;
    std::exception_ptr echec;
    try {
        serveur = co_await _workerSqlite->lireServeurActuel();
    } catch (...) {
        // Kept for later so that those waiting on the promise are told as well, before it is
        // thrown again here.
        echec = std::current_exception();
    }

    // Generation 4 at the start and 5 now means a change came during the read. Its answer still
    // goes to those who asked, but is not cached, and `_lectureEnCours` is left alone because it
    // may already belong to a newer read.
    const bool aJour = generation == _generationCache;
    if (aJour)
        _lectureEnCours.reset();
    if (echec) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_serveurs")), sourceGestionnaireServeurs,
                       std::nullopt, texteErreur(echec));
        promesse.setException(echec);
        promesse.finish();
        std::rethrow_exception(echec);
    }
    // An empty answer is not cached: while no server is current, a later call reads the store
    // again.
    if (serveur && aJour) {
        _serveurActuel = serveur;
        _debug->succes(traduire(QStringLiteral("cache.serveur_actuel_trouve_cache"), {{QStringLiteral("nom"), serveur->nom}}),
                       sourceGestionnaireServeurs);
    }
    // The cache is filled and the read cleared before the waiting callers are released, so
    // whatever they call next sees the settled state.
    promesse.addResult(serveur);
    promesse.finish();
    co_return serveur;
}

// Checks run from the cheapest to the dearest: required fields, free identifier, free name, and
// only then the insertion. Any refusal is logged and passed on, with nothing written.
QCoro::Task<> GestionnaireServeurs::ajouterServeur(Serveur serveur)
{
    try {
        _validerServeur(serveur);
        // `modifierServeur` saves its edits through the same `insererServeur`, so an add must make
        // sure first that the identifier is free.
        const bool existe = co_await serveurExiste(serveur.identifiant);
        if (existe)
            throw ErreurSimple(traduire(QStringLiteral("serveurs.erreur_serveur_existe_deja"),
                                        {{QStringLiteral("identifiant"), serveur.identifiant}}));
        co_await _refuserNomPris(serveur);
        co_await _workerSqlite->insererServeur(serveur);
        _debug->succes(traduire(QStringLiteral("serveurs.ajout_serveur_succes"), {{QStringLiteral("nom"), serveur.nom}}),
                       sourceGestionnaireServeurs);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_ajout_donnees"), {{QStringLiteral("details"), texte}}),
                       sourceGestionnaireServeurs, std::nullopt, texte);
        throw;
    }
}

// For a shop that has moved, not for a change of shop: the recorded identity and the waiting
// changes go along to the new address. `modifierServeur` instead treats a new identity as another
// shop and disconnects.
QCoro::Task<> GestionnaireServeurs::corrigerAdresseApi(Serveur serveur)
{
    // Read before the save: the former fingerprint can only be computed from the old row.
    const std::optional<Serveur> enregistre = co_await _workerSqlite->lireServeurParId(serveur.identifiant);
    if (!enregistre)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.serveur_inexistant_modifier"),
                                    {{QStringLiteral("identifiant"), serveur.identifiant}}));
    co_await _workerSqlite->insererServeur(serveur);
    // The recorded identity follows the shop to its new address, so that the next connection
    // keeps its data.
    WorkerConfigSqlite reglages(_workerSqlite->database());
    const std::optional<QString> empreinteLocale = co_await reglages.lireConfig(WorkerConfigSqlite::cleEmpreinteBoutiqueDonnees);
    // Only when the local data are this very shop's. If they belong to another profile, rewriting
    // the identity would pass that profile's data off as this shop's.
    if (empreinteLocale && *empreinteLocale == empreinteBoutique(*enregistre)) {
        co_await reglages.sauvegarderConfig(WorkerConfigSqlite::cleEmpreinteBoutiqueDonnees, empreinteBoutique(serveur),
                                            QStringLiteral("string"));
        co_await reglages.sauvegarderConfig(WorkerConfigSqlite::cleLibelleBoutiqueDonnees, libelleBoutique(serveur),
                                            QStringLiteral("string"));
    }
    // Its waiting changes too: they are the same shop's.
    WorkerJournalSqlite journal(_workerSqlite->database());
    // Done whether or not the local data are this shop's, since changes can wait for a shop whose
    // data are not the ones held here.
    co_await journal.changerBoutique(empreinteBoutique(*enregistre), empreinteBoutique(serveur), libelleBoutique(serveur));
    _invaliderCache();
}

// Saves the profile, then brings what depends on it into line: the journal when the name changed
// and, for the current server only, the cached copy, the connection and the routing.
QCoro::Task<> GestionnaireServeurs::modifierServeur(Serveur serveur)
{
    try {
        _validerServeur(serveur);
        // The row as it was, against which the name, the shop and the two modes are compared once
        // the new one is saved.
        const std::optional<Serveur> enregistre = co_await _workerSqlite->lireServeurParId(serveur.identifiant);
        if (!enregistre)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.serveur_inexistant_modifier"),
                                        {{QStringLiteral("identifiant"), serveur.identifiant}}));
        // Only a new name is checked: the profile's own saves (a corrected address, a mode)
        // go through even where profiles saved before names were unique share one.
        if (enregistre->nom != serveur.nom)
            co_await _refuserNomPris(serveur);
        co_await _workerSqlite->insererServeur(serveur);
        // The journal tags changes with the server's name: a renamed profile keeps its entries,
        // its pending changes among them.
        if (enregistre->nom != serveur.nom) {
            WorkerJournalSqlite journal(_workerSqlite->database());
            co_await journal.renommerServeur(enregistre->nom, serveur.nom);
        }
        const std::optional<Serveur> actuel = co_await lireServeurActuel();
        // The other profiles need nothing more: their modes and address are read when they are
        // connected.
        if (actuel && actuel->identifiant == serveur.identifiant) {
            // Before the steps below, so that whatever they read through `lireServeurActuel` is
            // the saved profile. A new database password alone goes no further: it is not part of
            // the fingerprint and changes neither mode.
            _invaliderCache();
            // Connected to a shop the profile no longer names: disconnected, so that its next
            // use connects to the new one, whose connection wipes the former shop's data.
            if (actuel->etatConnexion == EtatConnexion::connecte && empreinteBoutique(*enregistre) != empreinteBoutique(serveur))
                co_await deconnecterServeur(serveur.identifiant);
            // A rename or a new password keeps the routing the user set; only a new connection
            // mode brings its preset, and a new products mode only that mode.
            if (enregistre->modeConnexion != serveur.modeConnexion) {
                if (_etapes.configurerMethodes)
                    co_await _etapes.configurerMethodes(serveur.modeConnexion, serveur.modeRecuperation);
            } else if (enregistre->modeRecuperation != serveur.modeRecuperation) {
                if (_etapes.appliquerModeRecuperation)
                    co_await _etapes.appliquerModeRecuperation(serveur.modeRecuperation);
            }
        }
        _debug->succes(traduire(QStringLiteral("serveurs.modification_serveur_succes"), {{QStringLiteral("nom"), serveur.nom}}),
                       sourceGestionnaireServeurs);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_modification_donnees"), {{QStringLiteral("details"), texte}}),
                       sourceGestionnaireServeurs, std::nullopt, texte);
        throw;
    }
}

// Reads the row first, both to refuse an unknown identifier and to learn whether the server must
// be disconnected. A failed disconnection is passed on and leaves the profile in place.
QCoro::Task<> GestionnaireServeurs::supprimerServeur(QString identifiant)
{
    try {
        const std::optional<Serveur> serveur = co_await _workerSqlite->lireServeurParId(identifiant);
        if (!serveur)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.serveur_inexistant_supprimer"),
                                        {{QStringLiteral("identifiant"), identifiant}}));
        // Its shared database connection goes before its row.
        if (serveur->etatConnexion == EtatConnexion::connecte)
            co_await deconnecterServeur(identifiant);
        co_await _workerSqlite->supprimerServeur(identifiant);
        _debug->succes(traduire(QStringLiteral("serveurs.suppression_serveur_succes")), sourceGestionnaireServeurs);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_suppression_donnees"), {{QStringLiteral("details"), texte}}),
                       sourceGestionnaireServeurs, std::nullopt, texte);
        throw;
    }
}

// Compares with a fresh read of the profiles and hands over the profile's own identifier, so that
// it can be told apart from the others. Throws when the name is taken, returns quietly otherwise.
QCoro::Task<> GestionnaireServeurs::_refuserNomPris(Serveur serveur)
{
    const QList<Serveur> enregistres = co_await _workerSqlite->lireServeurs();
    if (NomsServeurs::serveurPortant(serveur.nom, enregistres, serveur.identifiant))
        throw ErreurSimple(traduire(QStringLiteral("serveurs.erreur_nom_existe_deja"),
                                    {{QStringLiteral("nom"), serveur.nom.trimmed()}}));
}

// The name is proposed, not reserved: `ajouterServeur` checks it again when the copy is saved.
QCoro::Task<QString> GestionnaireServeurs::nomCopieLibre(QString nomSource)
{
    const QList<Serveur> enregistres = co_await _workerSqlite->lireServeurs();
    co_return NomsServeurs::nomCopie(nomSource, NomsServeurs::noms(enregistres));
}

// Silences what goes through `_publier`. A connection under way is not stopped by it; that takes
// `annulerConnexionEnCours`.
void GestionnaireServeurs::dispose()
{
    _dispose = true;
}

void GestionnaireServeurs::_publier(const Serveur& serveur)
{
    if (!_dispose)
        emit changementConnexionStream(serveur);
}

// Throws at the first missing field, the name first. The mode decides the rest: `apiSeul` needs
// only the API address, `bddSeul` only the database address, and a mode using both needs both.
void GestionnaireServeurs::_validerServeur(const Serveur& serveur) const
{
    if (serveur.nom.trimmed().isEmpty())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.nom_serveur_vide")));
    // Written as "not the other one alone", so a mode that uses both makes both flags true.
    const bool baseDonnees = serveur.modeConnexion != ModeConnexion::apiSeul;
    const bool api = serveur.modeConnexion != ModeConnexion::bddSeul;
    if (baseDonnees && serveur.adresse.trimmed().isEmpty())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.adresse_serveur_vide")));
    if (api && serveur.urlApi.trimmed().isEmpty())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.url_api_vide")));
}

// Writes the state to the store only. The copy in memory keeps its former state until
// `_invaliderCache` is called, as `signalerErreurConnexion` and `deconnecterServeur` do right
// after. An unknown identifier is an error, logged and passed on.
QCoro::Task<> GestionnaireServeurs::_mettreAJourEtatConnexion(QString identifiant, EtatConnexion etat)
{
    try {
        const bool existe = co_await serveurExiste(identifiant);
        if (!existe)
            throw ErreurSimple(traduire(QStringLiteral("messages_debug.serveur_identifiant_inexistant"),
                                        {{QStringLiteral("identifiant"), identifiant}}));
        co_await _workerSqlite->mettreAJourEtatConnexionServeur(identifiant, etat);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_mise_a_jour_donnees"),
                                {{QStringLiteral("details"), QStringLiteral("état connexion")}}),
                       sourceGestionnaireServeurs, std::nullopt, texteErreur(std::current_exception()));
        throw;
    }
}

QCoro::Task<> GestionnaireServeurs::_definirServeurActuel(QString identifiant)
{
    try {
        const bool existe = co_await serveurExiste(identifiant);
        if (!existe)
            throw ErreurSimple(traduire(QStringLiteral("messages_debug.serveur_identifiant_inexistant"),
                                        {{QStringLiteral("identifiant"), identifiant}}));
        co_await _workerSqlite->definirServeurActuel(identifiant);
        // After the write: invalidated earlier, the cache could be filled again with the former
        // current server while the write was pending.
        _invaliderCache();
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_configuration_serveur"), {{QStringLiteral("details"), texte}}),
                       sourceGestionnaireServeurs, std::nullopt, texte);
        throw;
    }
}

QCoro::Task<> GestionnaireServeurs::_deconnecterTousLesServeurs()
{
    try {
        co_await _workerSqlite->deconnecterTousLesServeurs();
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_generale"), {{QStringLiteral("details"), texte}}),
                       sourceGestionnaireServeurs, std::nullopt, texte);
        throw;
    }
}

// The three go together. Emptying the value forces a new read, emptying the future keeps later
// callers from joining an old one, and the new number tells a read still running not to store its
// result. Callers already waiting hold their own future and still get an answer.
void GestionnaireServeurs::_invaliderCache()
{
    _serveurActuel.reset();
    _lectureEnCours.reset();
    ++_generationCache;
}

// --- Connecting ---

void GestionnaireServeurs::annulerConnexionEnCours()
{
    // Interrupts nothing by itself: a connection that took ticket 3 finds 4 at its next checkpoint
    // and stops there. A connection started afterwards takes 4 and is not concerned.
    ++_annulations;
}

// Called after awaited steps, since a cancel can only come in while the connection is suspended.
// The exception type is what lets `connecterServeur` tell a cancel from a failure.
void GestionnaireServeurs::_pointDeControle(quint64 ticket) const
{
    if (_annulations != ticket)
        throw ConnexionAnnuleeException();
}

// Runs the steps and, when they stop early, puts the stored state right before passing the failure
// on. Returns normally only once the server is connected.
QCoro::Task<> GestionnaireServeurs::connecterServeur(QString identifiant)
{
    // Taken before the first wait, so that a cancel arriving during the read below counts too.
    const quint64 ticket = _annulations;
    const std::optional<Serveur> serveur = co_await lireServeurParId(identifiant);
    if (!serveur)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.serveur_inexistant_connecter"),
                                    {{QStringLiteral("identifiant"), identifiant}}));

    // The failure is kept and handled after the `catch` blocks because C++ does not allow
    // `co_await` inside one.
    std::exception_ptr echec;
    bool annulee = false;
    // Shared with the steps because their own variables are gone once they throw; it tells how far
    // they went.
    const auto suivi = std::make_shared<SuiviConnexion>();
    try {
        co_await _etapesConnexion(*serveur, ticket, suivi);
    } catch (const ConnexionAnnuleeException&) {
        annulee = true;
        echec = std::current_exception();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!echec)
        co_return;

    // Made current for another server's cached data but stopped before that data was wiped:
    // its previous last connection goes back, so that the cache is not taken for its own and
    // the next connection wipes it.
    if (suivi->effacementAttendu) {
        // Say the cache is A's, connected on Monday, and B is stopped on Tuesday before the wipe.
        // With B's older date back, A is again the latest, so B's next connection finds another
        // profile's data and clears them.
        try {
            co_await _workerSqlite->retablirDerniereConnexionServeur(identifiant, serveur->dateDerniereConnexion);
        } catch (...) {
            // Logged by the worker; the connection's own failure is what the caller hears.
        }
    }
    // A failure of the state update here is passed on in place of the first one.
    if (annulee) {
        // A cancel is the user's choice, not a fault of the server: logged as information, with
        // the state `deconnecte` instead of `erreurConnexion`.
        _debug->info(traduire(QStringLiteral("serveurs.connexion_annulee_changement_serveur")), sourceGestionnaireServeurs);
        co_await _mettreAJourEtatConnexion(identifiant, EtatConnexion::deconnecte);
    } else {
        const QString texte = texteErreur(echec);
        _debug->erreur(traduire(QStringLiteral("erreurs.connexion_serveur_echouee"), {{QStringLiteral("details"), texte}}),
                       sourceGestionnaireServeurs, std::nullopt, texte);
        co_await _mettreAJourEtatConnexion(identifiant, EtatConnexion::erreurConnexion);
    }
    std::rethrow_exception(echec);
}

// The order carries the meaning: tests first, so that a shop that cannot be reached leaves the
// current server and its data alone; then the switch and the clearing; then the recorded identity;
// and `connecte` near the end. Checkpoints between the waits let a cancel take effect.
QCoro::Task<> GestionnaireServeurs::_etapesConnexion(Serveur serveur, quint64 ticket, std::shared_ptr<SuiviConnexion> suivi)
{
    const QString identifiant = serveur.identifiant;
    // Noted now because the states are rewritten below; it decides at the end whether this was a
    // reconnection.
    const EtatConnexion etatInitial = serveur.etatConnexion;
    const QList<Serveur> serveurs = co_await lireServeurs();
    // Worked out before this server is made current, as its new connection date would then make it
    // look like the owner of the data.
    const std::optional<Serveur> donneesLocales = serveurDonneesLocales(serveurs);
    // No owner at all counts as another profile, so a first connection starts with cleared caches.
    const bool autreProfil = !donneesLocales || donneesLocales->identifiant != identifiant;

    co_await _deconnecterTousLesServeurs();
    _pointDeControle(ticket);
    co_await _mettreAJourEtatConnexion(identifiant, EtatConnexion::connexionEnCours);

    // The connection opened for this server, handed to the steps that read the shop's tables
    // before it is connected (ordinary reads wait for `connecte`).
    std::shared_ptr<ConnexionMysql> connexion;
    if (serveur.modeConnexion != ModeConnexion::apiSeul) {
        const auto gestionnaireMysql = obtenirInstance<GestionnaireConnexionMysql>();
        connexion = co_await gestionnaireMysql->initialiserConnexion(serveur);
        _pointDeControle(ticket);
        const ResultatTestConnexion test = co_await _testConnexion->testerConnexionSql(serveur);
        _pointDeControle(ticket);
        if (!test.succes)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.connexion_sql_echouee_details"),
                                        {{QStringLiteral("details"), test.message}}));
    }

    if (serveur.modeConnexion != ModeConnexion::bddSeul) {
        // Only a mode using both ways gets here with a connection, and the shop's own table then
        // supplies the missing address. When that finds nothing, the API test below runs with the
        // empty address and its verdict decides.
        if (serveur.urlApi.trimmed().isEmpty() && connexion) {
            const std::optional<QString> adresse = co_await _recupererUrlSiteDepuisShopUrl(connexion);
            if (adresse) {
                Serveur::Changements changements;
                changements.urlApi = *adresse;
                // The local copy is replaced too: the API test, the fingerprint and the label
                // below must all use the address just found.
                serveur = serveur.copyWith(changements);
                co_await modifierServeur(serveur);
            }
        }
        const ResultatTestConnexion test = co_await _testConnexion->testerConnexionApi(serveur);
        _pointDeControle(ticket);
        if (!test.succes)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.connexion_api_echouee_details"),
                                        {{QStringLiteral("details"), test.message}}));
    }

    // Without a database there are no columns to measure, and widths learnt from a former server
    // must not apply to this one.
    if (connexion)
        co_await _detecterLimitesColonnesIdentifiants(connexion);
    else
        LimitesLongueurChamps::reinitialiserLimitesLongueurChamps();
    _pointDeControle(ticket);

    // The same profile edited to reach another shop (address, key, database…) is a new server:
    // its cache is another shop's. A store without a recorded identity keeps its data.
    WorkerConfigSqlite reglages(_workerSqlite->database());
    // Computed here and not at the start, because the API address may have been filled in above.
    const QString empreinte = empreinteBoutique(serveur);
    const std::optional<QString> empreinteLocale = co_await reglages.lireConfig(WorkerConfigSqlite::cleEmpreinteBoutiqueDonnees);
    // Same profile with the same fingerprint: false, the data stay. Same profile with a different
    // recorded fingerprint: true. Same profile with none recorded, or an empty one: false. Another
    // profile: true whatever is recorded.
    const bool change = autreProfil || (empreinteLocale && !empreinteLocale->isEmpty() && *empreinteLocale != empreinte);
    _pointDeControle(ticket);

    // Raised before the server becomes current and lowered once the identity is recorded. A stop
    // between the two makes `connecterServeur` put the former connection date back.
    suivi->effacementAttendu = change;
    co_await _definirServeurActuel(identifiant);
    co_await _appliquerModeRecuperationServeur(serveur, change);
    _pointDeControle(ticket);
    co_await _reinitialiserTousLesServices(change);
    // Recorded once the cache is this shop's: a connection stopped before leaves the former
    // identity, so the next one wipes. Every change typed from now on is this shop's.
    co_await reglages.sauvegarderConfig(WorkerConfigSqlite::cleEmpreinteBoutiqueDonnees, empreinte, QStringLiteral("string"));
    co_await reglages.sauvegarderConfig(WorkerConfigSqlite::cleLibelleBoutiqueDonnees, libelleBoutique(serveur),
                                        QStringLiteral("string"));
    suivi->effacementAttendu = false;
    _pointDeControle(ticket);

    // Only after the identity is recorded, so that the queue resumes with this shop as the known
    // one.
    if (_etapes.reprendreQueue)
        co_await _etapes.reprendreQueue();
    _pointDeControle(ticket);

    // Before the server is marked connected; a failure is logged inside and does not undo the
    // connection.
    if (change)
        co_await synchroniserDonneesConfiguration(true);

    co_await _mettreAJourEtatConnexion(identifiant, EtatConnexion::connecte);
    _debug->succes(traduire(QStringLiteral("serveurs.connexion_serveur_succes"), {{QStringLiteral("nom"), serveur.nom}}),
                   sourceGestionnaireServeurs);
    // Needs a former shop to speak of: without a recorded identity, no changes can be held for
    // one.
    if (change && empreinteLocale && !empreinteLocale->isEmpty() && *empreinteLocale != empreinte)
        co_await _annoncerModificationsRetenues(serveur.nom, *empreinteLocale);
    const std::optional<Serveur> actuel = co_await lireServeurActuel();
    if (actuel)
        _publier(*actuel);

    // Uses the state from before this connection: a server that was in error or disconnected is
    // announced as reconnected, one that was already connected is not.
    if (etatInitial == EtatConnexion::erreurConnexion || etatInitial == EtatConnexion::deconnecte) {
        _debug->info(traduire(QStringLiteral("debug.serveur_connexion_etablie_retry"),
                              {{QStringLiteral("etat"), nomValeur(etatInitial)}}),
                     sourceGestionnaireServeurs);
        Q_EMIT reconnexionEtablie();
    }
    // Detached: the caller gets its connected server without waiting for the categories.
    if (change)
        demarrerDetache(synchroniserCategoriesEnArrierePlan());
}

// Tells the user how many changes typed under this server's name still wait for the shop just
// left; silent when there are none. The server is already connected by then, so a failed count is
// only a warning.
QCoro::Task<> GestionnaireServeurs::_annoncerModificationsRetenues(QString nomServeur, QString empreinteQuittee)
{
    try {
        WorkerJournalSqlite journal(_workerSqlite->database());
        const qint64 nombre = co_await journal.compterEnAttenteBoutique(nomServeur, empreinteQuittee);
        if (nombre > 0)
            _debug->ajouterMessage(traduire(QStringLiteral("serveurs.modifications_autre_boutique_retenues"),
                                            {{QStringLiteral("count"), nombre}, {QStringLiteral("nom"), nomServeur}}),
                                   NiveauDebug::avertissement, sourceGestionnaireServeurs, std::nullopt, std::nullopt,
                                   true);
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("erreurs.erreur_recuperation_modifications"),
                                       {{QStringLiteral("details"), texteErreur(std::current_exception())}}),
                              sourceGestionnaireServeurs);
    }
}

// Sets the routing preset when the data change hands; on a plain reconnection the user's own
// routing stays. A failure is logged and the connection goes on.
QCoro::Task<> GestionnaireServeurs::_appliquerModeRecuperationServeur(Serveur serveur, bool change)
{
    if (!change)
        co_return;
    try {
        if (_etapes.configurerMethodes)
            co_await _etapes.configurerMethodes(serveur.modeConnexion, serveur.modeRecuperation);
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("messages_debug.erreur_configuration_automatique_methodes"),
                                       {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                              sourceGestionnaireServeurs);
    }
}

// Chooses between clearing the caches, for another shop's data, and a lighter reset that
// `deconnecterServeur` also uses, so that disconnecting does not call for the data to be cleared.
// Failures are logged and not passed on.
QCoro::Task<> GestionnaireServeurs::_reinitialiserTousLesServices(bool change)
{
    try {
        if (change) {
            if (_etapes.viderCaches)
                co_await _etapes.viderCaches();
        } else if (_etapes.reinitialiserServices) {
            _etapes.reinitialiserServices();
        }
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("messages_debug.erreur_reinitialisation_services"),
                                       {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                              sourceGestionnaireServeurs);
    }
}

// Builds the API address from the main domain of shop 1, the secure domain before the plain one.
// An empty table, empty domains, a refused domain or a failed query all give an empty answer, the
// last two with a warning.
QCoro::Task<std::optional<QString>>
GestionnaireServeurs::_recupererUrlSiteDepuisShopUrl(std::shared_ptr<ConnexionMysql> connexion)
{
    try {
        const QString requete =
            QStringLiteral("SELECT domain, domain_ssl FROM %1 WHERE id_shop = 1 AND main = 1 LIMIT 1")
                .arg(HelperWorkerMysql::table(connexion->prefixeTable(), QStringLiteral("shop_url")));
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(connexion, requete, _debug, sourceGestionnaireServeurs);
        if (resultat.estVide())
            co_return std::nullopt;
        const LigneResultat ligne = resultat.premiere();
        // A NULL column becomes an empty text, so NULL and empty both lead to the plain domain.
        QString domaine = HelperWorkerMysql::convertirBlobVersString(ligne.valeur(QStringLiteral("domain_ssl"))).value_or(QString());
        if (domaine.isEmpty())
            domaine = HelperWorkerMysql::convertirBlobVersString(ligne.valeur(QStringLiteral("domain"))).value_or(QString());
        if (domaine.isEmpty())
            co_return std::nullopt;
        const std::optional<QString> adresse = adresseApiDepuisDomaine(domaine);
        // Caught just below: the throw brings the refused domain into the same warning as a failed
        // query.
        if (!adresse)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.domaine_boutique_invalide"), {{QStringLiteral("domaine"), domaine}}));
        co_return adresse;
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("messages_debug.impossible_recuperer_url_shop"),
                                       {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                              sourceGestionnaireServeurs);
    }
    co_return std::nullopt;
}

// Reads the declared widths of the three code columns, so that field limits follow this shop's own
// table instead of fixed values. A failed query puts the default limits back and does not stop the
// connection.
QCoro::Task<> GestionnaireServeurs::_detecterLimitesColonnesIdentifiants(std::shared_ptr<ConnexionMysql> connexion)
{
    // "varchar(13)" or "VARCHAR(13)" yields 13; a type without such a width does not match, and
    // its field gets no entry.
    static const QRegularExpression varchar(QStringLiteral("varchar\\((\\d+)\\)"), QRegularExpression::CaseInsensitiveOption);
    try {
        const QString requete = QStringLiteral("SHOW COLUMNS FROM %1 WHERE Field IN ('ean13', 'upc', 'isbn')")
                                    .arg(HelperWorkerMysql::table(connexion->prefixeTable(), QStringLiteral("product")));
        const ResultatMysql resultat =
            co_await HelperWorkerMysql::executerRequeteAvecLogs(connexion, requete, _debug, sourceGestionnaireServeurs);
        QHash<QString, int> limites;
        for (const LigneResultat ligne : resultat) {
            const std::optional<QString> champ = HelperWorkerMysql::convertirBlobVersString(ligne.valeur(QStringLiteral("Field")));
            const std::optional<QString> type = HelperWorkerMysql::convertirBlobVersString(ligne.valeur(QStringLiteral("Type")));
            if (!champ || !type)
                continue;
            const QRegularExpressionMatch trouve = varchar.match(*type);
            if (trouve.hasMatch())
                limites.insert(*champ, trouve.captured(1).toInt());
        }
        // An empty map is not handed over: when no width could be read, the limits stay as they
        // are.
        if (!limites.isEmpty())
            LimitesLongueurChamps::definirLimitesLongueurChamps(limites);
    } catch (const std::exception&) {
        LimitesLongueurChamps::reinitialiserLimitesLongueurChamps();
    }
}

// Makes sure the current server is connected, with one attempt shared by those who ask meanwhile.
// Answers false on failure instead of throwing; the reason is in the log.
QCoro::Task<bool> GestionnaireServeurs::assurerConnexion()
{
    if (_connexionAutoEnCours) {
        // The connection's own reads (the shop's configuration once the server is current and
        // connected) go on; waiting for the connection that awaits them would never end.
        const std::optional<Serveur> actuel = co_await lireServeurActuel();
        if (actuel && actuel->etatConnexion == EtatConnexion::connecte)
            co_return true;
        // The attempt may have ended during the read above, and its future is then gone. Starting
        // over either finds the server connected or makes a new attempt.
        if (!_connexionAutoEnCours)
            co_return co_await assurerConnexion();
        // Copied before the wait, because the member is emptied when the attempt ends.
        const QFuture<bool> enCours = *_connexionAutoEnCours;
        co_return co_await enCours;
    }
    QPromise<bool> promesse;
    promesse.start();
    // Stored before the first wait, so that a call arriving during the connection joins it and
    // does not start a second.
    _connexionAutoEnCours = promesse.future();

    bool connecte = false;
    try {
        connecte = co_await _connecterAutomatiquement();
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.echec_connexion_auto"),
                                {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                       sourceGestionnaireServeurs);
    }
    // Emptied before the result is given: a waiting caller resumed by it that asks again must
    // start a new attempt, not find the finished one.
    _connexionAutoEnCours.reset();
    promesse.addResult(connecte);
    promesse.finish();
    co_return connecte;
}

// False only when no server is current. A failed connection leaves as an exception, which
// `assurerConnexion` logs and turns into false.
QCoro::Task<bool> GestionnaireServeurs::_connecterAutomatiquement()
{
    const std::optional<Serveur> actuel = co_await lireServeurActuel();
    if (!actuel) {
        _debug->avertissement(traduire(QStringLiteral("erreurs.aucun_serveur_actuel")), sourceGestionnaireServeurs);
        co_return false;
    }
    if (actuel->etatConnexion == EtatConnexion::connecte)
        co_return true;
    _debug->info(traduire(QStringLiteral("messages.connexion_auto_serveur"), {{QStringLiteral("nom"), actuel->nom}}),
                 sourceGestionnaireServeurs);
    co_await connecterServeur(actuel->identifiant);
    co_return true;
}

// Marks the current server in error when a failure's text speaks of a lost connection. A refusal
// by the shop itself leaves the state alone, and so does a report made once the server is known to
// be in error, so a burst of failures is not announced over and over.
QCoro::Task<> GestionnaireServeurs::signalerErreurConnexion(QString texte)
{
    try {
        const std::optional<Serveur> actuel = co_await lireServeurActuel();
        if (!actuel || !_estErreurConnexion(texte) || actuel->etatConnexion == EtatConnexion::erreurConnexion)
            co_return;
        _debug->avertissement(traduire(QStringLiteral("serveurs.connexion_perdue_auto"), {{QStringLiteral("nom"), actuel->nom}}),
                              sourceGestionnaireServeurs);
        co_await _mettreAJourEtatConnexion(actuel->identifiant, EtatConnexion::erreurConnexion);
        // State first, then the cache, then a fresh read by identifier: what is published is the
        // stored profile with its new state.
        _invaliderCache();
        const std::optional<Serveur> relu = co_await lireServeurParId(actuel->identifiant);
        if (relu)
            _publier(*relu);
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_signalement_deconnexion"),
                                {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                       sourceGestionnaireServeurs);
    }
}

// Closes the shared database connection, drops the column limits and resets the services before
// writing `deconnecte`. If one of these fails, the state becomes `connexionPerdue` and the failure
// is passed on.
QCoro::Task<> GestionnaireServeurs::deconnecterServeur(QString identifiant)
{
    const bool existe = co_await serveurExiste(identifiant);
    if (!existe)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.serveur_inexistant_deconnecter"),
                                    {{QStringLiteral("identifiant"), identifiant}}));
    // Kept outside the `try` because the state must be written with a `co_await`, which C++
    // forbids in a `catch` block.
    std::exception_ptr echec;
    try {
        const auto gestionnaireMysql = obtenirInstance<GestionnaireConnexionMysql>();
        co_await gestionnaireMysql->fermerConnexion();
        LimitesLongueurChamps::reinitialiserLimitesLongueurChamps();
        co_await _reinitialiserTousLesServices(false);
        co_await _mettreAJourEtatConnexion(identifiant, EtatConnexion::deconnecte);
        _invaliderCache();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!echec)
        co_return;
    _invaliderCache();
    co_await _mettreAJourEtatConnexion(identifiant, EtatConnexion::connexionPerdue);
    std::rethrow_exception(echec);
}

// --- Work after connecting ---

QCoro::Task<> GestionnaireServeurs::synchroniserDonneesConfiguration(bool change)
{
    // Nothing to fetch when the local data are already this shop's.
    if (!change)
        co_return;
    try {
        const std::optional<Serveur> actuel = co_await lireServeurActuel();
        if (!actuel)
            co_return;
        _debug->info(traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_debut")),
                     sourceGestionnaireServeurs);
        if (_etapes.lireConfiguration)
            co_await _etapes.lireConfiguration();
        _debug->succes(traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_config_terminee")),
                       sourceGestionnaireServeurs);
    } catch (...) {
        _debug->avertissement(traduire(QStringLiteral("messages_synchronisation.erreur_sync_config_hors_ligne")),
                              sourceGestionnaireServeurs);
    }
}

QCoro::Task<> GestionnaireServeurs::synchroniserCategoriesEnArrierePlan()
{
    // Runs detached after a connection: it holds the log it writes to.
    const std::shared_ptr<ServiceDebug> debug = _debug;
    // Nobody awaits this task, so failures are caught and logged here; there is no caller to
    // receive them.
    try {
        const std::optional<Serveur> actuel = co_await lireServeurActuel();
        if (!actuel)
            co_return;
        debug->info(traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_categories")),
                    sourceGestionnaireServeurs);
        if (_etapes.lireCategories)
            co_await _etapes.lireCategories();
        debug->succes(traduire(QStringLiteral("messages_synchronisation.synchronisation_automatique_categories_terminee")),
                      sourceGestionnaireServeurs);
    } catch (...) {
        debug->avertissement(traduire(QStringLiteral("messages_debug.erreur_synchronisation_categories"),
                                      {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                             sourceGestionnaireServeurs);
    }
}

// The counterpart of `signalerErreurConnexion`: brings a server in error back to `connecte`
// without going through the connection steps, as the link has just proved to work. In any other
// state it does nothing.
QCoro::Task<> GestionnaireServeurs::signalerReconnexionReussie()
{
    try {
        const std::optional<Serveur> actuel = co_await lireServeurActuel();
        if (!actuel || actuel->etatConnexion != EtatConnexion::erreurConnexion)
            co_return;
        _debug->succes(traduire(QStringLiteral("debug.serveur_reconnexion_detectee"), {{QStringLiteral("nom"), actuel->nom}}),
                       sourceGestionnaireServeurs);
        co_await _mettreAJourEtatConnexion(actuel->identifiant, EtatConnexion::connecte);
        // The memory copy still says `erreurConnexion`: kept, every later successful replay
        // would announce the reconnection again and the next automatic connection would
        // reconnect a connected server.
        _invaliderCache();
        const std::optional<Serveur> relu = co_await lireServeurParId(actuel->identifiant);
        if (relu)
            _publier(*relu);
        // Emitted last, once the store says `connecte` and the cache has been emptied, so that
        // listeners find a connected server.
        Q_EMIT reconnexionEtablie();
    } catch (...) {
        _debug->erreur(traduire(QStringLiteral("debug.serveur_erreur_signalement_reconnexion"),
                                {{QStringLiteral("erreur"), texteErreur(std::current_exception())}}),
                       sourceGestionnaireServeurs);
    }
}

// Looks for known fragments anywhere in the text, case included: "Connection refused by host"
// matches, "connection refused" does not. Rewording an error message elsewhere can therefore
// change what counts as a lost connection.
bool GestionnaireServeurs::_estErreurConnexion(const QString& texte)
{
    static const QStringList marqueurs = {
        QStringLiteral("SocketException"),      QStringLiteral("Failed host lookup"),
        QStringLiteral("Connection refused"),   QStringLiteral("Connection reset"),
        QStringLiteral("Network is unreachable"), QStringLiteral("Connection timed out"),
        QStringLiteral("TimeoutException"),     QStringLiteral("ClientException"),
        QStringLiteral("No address associated"), QStringLiteral("nodename nor servname"),
        QStringLiteral("aucun_serveur_connecte"), QStringLiteral("Aucun serveur connecté"),
    };
    for (const QString& marqueur : marqueurs) {
        if (texte.contains(marqueur))
            return true;
    }
    return false;
}

// The owner of the local data whatever its state, where `lireServeurs` marks one only among
// servers disconnected or in error. Empty when no server has ever connected.
std::optional<Serveur> GestionnaireServeurs::serveurDonneesLocales(const QList<Serveur>& serveurs)
{
    return serveurConnecteLePlusRecemment(serveurs, [](const Serveur&) { return true; });
}

// Empty when no server is current; a failed read is passed on. The result follows the profile as
// saved, which may already name another shop than the one the local data came from.
QCoro::Task<std::optional<QString>> GestionnaireServeurs::empreinteBoutiqueActuelle()
{
    const std::optional<Serveur> actuel = co_await lireServeurActuel();
    if (!actuel)
        co_return std::nullopt;
    co_return empreinteBoutique(*actuel);
}

// A name for people to read, not for comparing: two shops may share a label where their
// fingerprints differ, for instance by the key. The API address is preferred, the database used
// only for `bddSeul`.
QString GestionnaireServeurs::libelleBoutique(const Serveur& serveur)
{
    if (serveur.modeConnexion != ModeConnexion::bddSeul) {
        const QUrl url(serveur.urlApi.trimmed());
        if (url.isValid() && !url.host().isEmpty()) {
            QString chemin = url.path();
            while (chemin.endsWith(u'/'))
                chemin.chop(1);
            // Unlike in the fingerprint, a missing port leaves no trace: host "Boutique" with path
            // "/api/" reads "boutique/api", and with port 8443 "boutique:8443/api".
            const QString port = url.port() > 0 ? QLatin1Char(':') + QString::number(url.port()) : QString();
            return url.host().toLower() + port + chemin;
        }
        // Never a query: a key pasted into the address stays out of the label.
        return serveur.urlApi.trimmed().section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    }
    // Server "DbHost", port 3306 and database "boutique" read "dbhost:3306/boutique".
    return serveur.adresse.trimmed().toLower() + QLatin1Char(':') + QString::number(serveur.portMysql) + QLatin1Char('/')
           + serveur.nomBaseDonnees.trimmed();
}

// Identifies the shop a profile reaches: equal fingerprints mean the local data and the waiting
// changes may be kept. The profile's name is left out, so renaming it changes nothing. The parts,
// their order and their form must stay stable, as the recorded values are compared with new ones.
QString GestionnaireServeurs::empreinteBoutique(const Serveur& serveur)
{
    QStringList parties{nomValeur(serveur.modeConnexion)};
    if (serveur.modeConnexion != ModeConnexion::bddSeul) {
        parties << nomValeur(serveur.typeApi) << adresseApiIdentifiante(serveur.urlApi);
        // A webservice shop is told apart by its key; the other API types by the server address
        // and the client identifier, an absent one counting as empty.
        if (serveur.typeApi == TypeApi::webservice)
            parties << serveur.cleApi.trimmed();
        else
            parties << serveur.adresse.trimmed().toLower() << serveur.clientId.value_or(QString()).trimmed();
    }
    // The table prefix belongs here because two shops can live in one database under different
    // prefixes. It is taken as typed, neither trimmed nor lowered.
    if (serveur.modeConnexion != ModeConnexion::apiSeul)
        parties << serveur.adresse.trimmed().toLower() << QString::number(serveur.portMysql)
                << serveur.nomBaseDonnees.trimmed() << serveur.prefixeTable;
    // The separator keeps neighbouring parts from running together: "ab" then "c" differs from "a"
    // then "bc". Hashing gives a fixed 64 characters and keeps the API key from being stored in
    // clear with the recorded identity.
    return QString::fromLatin1(
        QCryptographicHash::hash(parties.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex());
}
