/*
 * Hands out one shared MySQL connection, held in `_connexion`, and lets callers that arrive during
 * an opening wait on `_creationEnCours` instead of starting another. `lireConnexion` checks the
 * current server, waits for or starts an opening, probes the connection and returns it;
 * `initialiserConnexion` skips the checks and always opens anew. Both open through
 * `creerPartagee`, which runs `_creerNouvelleConnexion` and passes its outcome to the waiters. No
 * mutex guards these members: they may change at each `co_await`, so they are tested again after
 * one, and callers are expected to share a thread.
 */
#include "services/core/gestionnaire_connexion_mysql.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/horloge_boutique.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace {

const QString sourceGestionnaireMysql = QStringLiteral("GestionnaireConnexionMysql");

ErreurSimple connexionMysqlNonDisponible()
{
    return ErreurSimple(traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
}

} // namespace

// `_fil` is created once and given to each opening, so a reconnection reuses the same database
// thread object.
GestionnaireConnexionMysql::GestionnaireConnexionMysql(std::shared_ptr<ServiceDebug> debug,
                                                       LecteurServeurActuel lireServeurActuel,
                                                       OptionsConnexionMysql options)
    : _debug(std::move(debug)), _lireServeurActuel(std::move(lireServeurActuel)), _options(options),
      _fil(std::make_shared<FilMysql>())
{
}

// Nothing here waits for running coroutines. They use `this`, so the manager must outlive the
// calls made on it.
GestionnaireConnexionMysql::~GestionnaireConnexionMysql() = default;

QCoro::Task<std::shared_ptr<ConnexionMysql>> GestionnaireConnexionMysql::lireConnexion()
{
    try {
        // Awaited inside the try block so that a failure surfaces here and gets logged. A failed
        // opening is therefore logged twice by its starter: once by the creation, once here.
        co_return co_await lireConnexionSansJournal();
    } catch (const std::exception& erreur) {
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_obtention_worker_mysql"),
                                {{QStringLiteral("details"), texteErreur(erreur)}}),
                       sourceGestionnaireMysql);
        throw;
    }
}

QCoro::Task<std::shared_ptr<ConnexionMysql>> GestionnaireConnexionMysql::lireConnexionSansJournal()
{
    // Read once: the rest of the call works for this server even if the current one changes during
    // a later wait.
    const std::optional<Serveur> serveur = co_await _lireServeurActuel();
    if (!serveur || serveur->etatConnexion != EtatConnexion::connecte)
        throw connexionMysqlNonDisponible();

    // A creation in progress is waited for (its failure is this call's); then the connection
    // is opened when there is none or it belongs to another server.
    while (true) {
        // After a wait everything is tested again, because another caller resumed earlier may
        // already have begun a new creation, perhaps for another server.
        if (_creationEnCours) {
            co_await attendreCreation();
            continue;
        }
        // With a connection open to server 3 and server 5 current, the identifiers differ and the
        // connection is replaced.
        if (!_connexion || _connexion->serveur().identifiant != serveur->identifiant)
            co_await creerPartagee(*serveur);
        break;
    }

    // The probe runs at every hand-out. When it fails, the connection is reopened once; a
    // caller whose probe failed on a connection already replaced uses the replacement.
    const std::shared_ptr<ConnexionMysql> sondee = _connexion;
    bool repond = true;
    if (sondee)
        repond = co_await _verifierConnexion(sondee);
    if (!repond) {
        // Say A and B probe the same dead connection. A fails first and starts the reopening; B
        // then finds it pending and waits. If B's failure arrives once the reopening is over,
        // `_connexion` differs from `sondee`, neither branch runs and B takes the replacement. A
        // reopened connection is not probed again in this call.
        if (_connexion == sondee && !_creationEnCours) {
            _debug->avertissement(traduire(QStringLiteral("messages_debug.connexion_mysql_fermee_reconnexion")),
                                  sourceGestionnaireMysql);
            co_await creerPartagee(*serveur);
        } else if (_creationEnCours) {
            co_await attendreCreation();
        }
    }
    co_return connexionOuverte();
}

QCoro::Task<std::shared_ptr<ConnexionMysql>> GestionnaireConnexionMysql::initialiserConnexion(Serveur serveur)
{
    // A fresh connection is asked for: a creation in progress ends first, whatever its outcome.
    while (_creationEnCours) {
        try {
            co_await attendreCreation();
        } catch (const std::exception&) {
            // Its failure was logged by that creation and reaches its own callers.
        }
    }
    // The server's `etatConnexion` is not looked at, and no probe follows the opening.
    co_await creerPartagee(std::move(serveur));
    co_return connexionOuverte();
}

std::shared_ptr<ConnexionMysql> GestionnaireConnexionMysql::connexionOuverte() const
{
    // Possible even after a successful opening, when `fermerConnexion` ran while the caller was
    // waiting.
    if (!_connexion)
        throw connexionMysqlNonDisponible();
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return, which would empty
    // the member.
    return _connexion;
}

QCoro::Task<> GestionnaireConnexionMysql::fermerConnexion()
{
    if (!_connexion)
        co_return;
    // Taken out of the member before the wait: meanwhile other callers see no connection, a second
    // close returns at once, and a connection stored later is not erased by this one. Callers
    // still holding the old pointer keep the object, closed.
    const std::shared_ptr<ConnexionMysql> connexion = std::move(_connexion);
    _connexion.reset();
    co_await connexion->fermer();
}

QCoro::Task<> GestionnaireConnexionMysql::creerPartagee(Serveur serveur)
{
    auto promesse = std::make_shared<QPromise<std::exception_ptr>>();
    promesse->start();
    // QCoro tasks start at once, so this is set before the caller first suspends. A caller that
    // has just found no creation pending can thus start one without another slipping in between.
    _creationEnCours = promesse->future();
    // Kept as a value because it goes two ways: to the waiters as the result of the future, null
    // meaning success, and to the starter by the rethrow at the end.
    std::exception_ptr erreur;
    try {
        co_await _creerNouvelleConnexion(std::move(serveur));
    } catch (...) {
        erreur = std::current_exception();
    }
    // Cleared before the result is published, so that a resumed waiter does not find the finished
    // creation still pending and wait on it again.
    _creationEnCours.reset();
    promesse->addResult(erreur);
    promesse->finish();
    if (erreur)
        std::rethrow_exception(erreur);
}

QCoro::Task<> GestionnaireConnexionMysql::attendreCreation()
{
    // Requires a pending creation. The future is copied because `creerPartagee` clears the member
    // while this call is suspended.
    QFuture<std::exception_ptr> creation = *_creationEnCours;
    const std::exception_ptr erreur = co_await creation;
    if (erreur)
        std::rethrow_exception(erreur);
}

QCoro::Task<> GestionnaireConnexionMysql::_creerNouvelleConnexion(Serveur serveur)
{
    // The old connection goes first, so a failed opening leaves none rather than one to the former
    // server.
    co_await fermerConnexion();
    try {
        _connexion = co_await ConnexionMysql::ouvrir(_fil, serveur, _options);
    } catch (const std::exception& erreur) {
        _connexion.reset();
        const QString texte = texteErreur(erreur);
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_creation_connexion_mysql"),
                                {{QStringLiteral("details"), texte}}),
                       sourceGestionnaireMysql, std::nullopt, texte);
        throw;
    }
    // Runs before `creerPartagee` releases the waiters, so they receive a connection whose shop
    // clock has already been dealt with.
    co_await _lireConfigurationBoutique(_connexion);
    _debug->succes(traduire(QStringLiteral("messages_debug.connexion_mysql_etablie_succes"),
                            {{QStringLiteral("serveur"), serveur.nom}}),
                   sourceGestionnaireMysql);
}

QCoro::Task<bool> GestionnaireConnexionMysql::_verifierConnexion(std::shared_ptr<ConnexionMysql> connexion)
{
    bool repond = true;
    try {
        co_await connexion->executer(QStringLiteral("SELECT 1"));
    } catch (const std::exception&) {
        // The reason is dropped; the caller only needs to know whether to reopen.
        repond = false;
    }
    co_return repond;
}

QCoro::Task<> GestionnaireConnexionMysql::_lireConfigurationBoutique(std::shared_ptr<ConnexionMysql> connexion)
{
    QString version;
    std::optional<QString> fuseau;
    try {
        // The shop-wide rows first, as the shop's own start-up reads them.
        const QString requete =
            QStringLiteral("SELECT `name`, `value` FROM %1 WHERE `name` IN ('PS_VERSION_DB', 'PS_TIMEZONE') "
                           "ORDER BY (`id_shop` IS NULL AND `id_shop_group` IS NULL) DESC, `id_configuration`")
                .arg(HelperWorkerMysql::table(connexion->prefixeTable(), QStringLiteral("configuration")));
        const ResultatMysql resultat = co_await connexion->executer(requete);
        // For each setting the first usable row wins. If the time zone has a row 40 for one shop
        // and a row 90 with both shop columns null, row 90 comes first and row 40 is ignored.
        for (const LigneResultat ligne : resultat) {
            const QVariant& valeur = ligne.valeur(QStringLiteral("value"));
            const QString nom = ligne.valeur(QStringLiteral("name")).toString();
            // An empty or non-text version is passed over and a later row may supply it. The zone
            // takes its first row whatever it holds, with an unconvertible value becoming an empty
            // text, so later rows cannot replace it.
            if (nom == QLatin1String("PS_VERSION_DB") && version.isEmpty() && valeur.typeId() == QMetaType::QString)
                version = valeur.toString();
            else if (nom == QLatin1String("PS_TIMEZONE") && !fuseau)
                fuseau = HelperWorkerMysql::convertirBlobVersString(valeur).value_or(QString());
        }
    } catch (const std::exception& erreur) {
        _debug->avertissement(traduire(QStringLiteral("messages_debug.version_prestashop_non_detectee"),
                                       {{QStringLiteral("erreur"), texteErreur(erreur)}}),
                              sourceGestionnaireMysql);
        // The connection stays open and usable; an unread configuration does not make the creation
        // fail.
        co_return;
    }
    if (!version.isEmpty())
        _debug->debug(traduire(QStringLiteral("debug.version_prestashop"), {{QStringLiteral("version"), version}}),
                      sourceGestionnaireMysql);

    // Taken from a default `HorlogeBoutique`, and used only to name the zone in the warning for an
    // unknown one.
    const QString systeme = QString::fromUtf8(HorlogeBoutique().fuseau().id());
    const std::optional<HorlogeBoutique> horloge = HorlogeBoutique::depuisNom(fuseau.value_or(QString()));
    if (horloge) {
        connexion->definirHorlogeBoutique(*horloge);
        _debug->debug(traduire(QStringLiteral("messages_debug.fuseau_boutique"),
                               {{QStringLiteral("fuseau"), QString::fromUtf8(horloge->fuseau().id())}}),
                      sourceGestionnaireMysql);
    } else if (fuseau && !fuseau->trimmed().isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("messages_debug.fuseau_boutique_inconnu"),
                                       {{QStringLiteral("fuseau"), *fuseau}, {QStringLiteral("systeme"), systeme}}),
                              sourceGestionnaireMysql);
    }
    // Without the setting (a shop always has it), the system's zone stands, as for an unknown one.
}
