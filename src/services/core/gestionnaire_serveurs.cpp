#include "services/core/gestionnaire_serveurs.h"

#include "config/exceptions.h"
#include "donnees/workers/worker_sqlite.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace {
const QString sourceGestionnaireServeurs = QStringLiteral("GestionnaireServeurs");
}

GestionnaireServeurs::GestionnaireServeurs(std::shared_ptr<WorkerSqlite> workerSqlite,
                                           std::shared_ptr<ServiceDebug> debug, QObject* parent)
    : QObject(parent), _workerSqlite(std::move(workerSqlite)), _debug(std::move(debug))
{
}

QCoro::Task<std::optional<Serveur>> GestionnaireServeurs::lireServeurActuel()
{
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    if (_serveurActuel)
        co_return std::optional<Serveur>(_serveurActuel);
    if (_lectureEnCours) {
        const QFuture<std::optional<Serveur>> lecture = *_lectureEnCours;
        co_return co_await lecture;
    }

    QPromise<std::optional<Serveur>> promesse;
    promesse.start();
    _lectureEnCours = promesse.future();
    const quint64 generation = _generationCache;

    std::optional<Serveur> serveur;
    std::exception_ptr echec;
    try {
        serveur = co_await _workerSqlite->lireServeurActuel();
    } catch (...) {
        echec = std::current_exception();
    }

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
    if (serveur && aJour) {
        _serveurActuel = serveur;
        _debug->succes(traduire(QStringLiteral("cache.serveur_actuel_trouve_cache"), {{QStringLiteral("nom"), serveur->nom}}),
                       sourceGestionnaireServeurs);
    }
    promesse.addResult(serveur);
    promesse.finish();
    co_return serveur;
}

QCoro::Task<> GestionnaireServeurs::modifierServeur(Serveur serveur)
{
    try {
        _validerServeur(serveur);
        const std::optional<Serveur> enregistre = co_await _workerSqlite->lireServeurParId(serveur.identifiant);
        if (!enregistre)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.serveur_inexistant_modifier"),
                                        {{QStringLiteral("identifiant"), serveur.identifiant}}));
        co_await _workerSqlite->insererServeur(serveur);
        const std::optional<Serveur> actuel = co_await lireServeurActuel();
        if (actuel && actuel->identifiant == serveur.identifiant)
            _invaliderCache();
        _debug->succes(traduire(QStringLiteral("serveurs.modification_serveur_succes"), {{QStringLiteral("nom"), serveur.nom}}),
                       sourceGestionnaireServeurs);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_modification_donnees"), {{QStringLiteral("details"), texte}}),
                       sourceGestionnaireServeurs, std::nullopt, texte);
        throw;
    }
}

void GestionnaireServeurs::_validerServeur(const Serveur& serveur) const
{
    if (serveur.nom.trimmed().isEmpty())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.nom_serveur_vide")));
    const bool baseDonnees = serveur.modeConnexion != ModeConnexion::apiSeul;
    const bool api = serveur.modeConnexion != ModeConnexion::bddSeul;
    if (baseDonnees && serveur.adresse.trimmed().isEmpty())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.adresse_serveur_vide")));
    if (api && serveur.urlApi.trimmed().isEmpty())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.url_api_vide")));
}

void GestionnaireServeurs::_invaliderCache()
{
    _serveurActuel.reset();
    _lectureEnCours.reset();
    ++_generationCache;
}
