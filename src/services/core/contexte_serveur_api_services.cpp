/*
 * Gives web-service requests the selected shop and language, and updates the stored API address
 * after a redirection. The two reads are synchronous and fall back to a default when the
 * configuration manager is not registered or throws, so a request can be built without it. The
 * correction is a coroutine that reads the current server, changes its address and saves it
 * through the server manager.
 */
#include "services/core/contexte_serveur_api_services.h"

#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

#include <QUrl>

std::optional<int> ContexteServeurApiServices::boutiqueSelectionnee() const
{
    if (!LocalisateurServices::instance().estEnregistre<GestionnaireConfiguration>())
        return std::nullopt;
    try {
        return obtenirInstance<GestionnaireConfiguration>()->idBoutiqueSelectionnee;
    } catch (...) {
        return std::nullopt;
    }
}

qint64 ContexteServeurApiServices::langueSelectionnee() const
{
    // Language 1 is the fallback here, the same one the manager gives when no language is
    // selected.
    if (!LocalisateurServices::instance().estEnregistre<GestionnaireConfiguration>())
        return 1;
    try {
        return obtenirInstance<GestionnaireConfiguration>()->lireIdLangueSelectionnee();
    } catch (...) {
        return 1;
    }
}

// The arguments are taken by value: the coroutine still uses them after waits, when a caller's
// references could be gone.
QCoro::Task<> ContexteServeurApiServices::corrigerUrlApi(std::shared_ptr<ServiceDebug> debug, QString urlRedirection)
{
    try {
        const auto gestionnaire = obtenirInstance<GestionnaireServeurs>();
        const std::optional<Serveur> actuel = co_await gestionnaire->lireServeurActuel();
        if (!actuel)
            co_return;
        const QUrl redirection(urlRedirection);
        // Starts from the stored address and replaces scheme, host and, if given, port, so the
        // path of the redirected request does not end up in the server's settings.
        QUrl corrigee(actuel->urlApi);
        corrigee.setScheme(redirection.scheme());
        corrigee.setHost(redirection.host());
        // port() gives -1 when the redirection names none.
        if (redirection.port() != -1)
            corrigee.setPort(redirection.port());
        const QString nouvelle = corrigee.toString(QUrl::FullyEncoded);
        // Nothing differs, so neither a save nor a log entry is made.
        if (nouvelle == actuel->urlApi)
            co_return;
        Serveur::Changements changements;
        changements.urlApi = nouvelle;
        const Serveur corrige = actuel->copyWith(changements);
        co_await gestionnaire->corrigerAdresseApi(corrige);
        debug->info(traduire(QStringLiteral("messages_debug.url_api_corrigee"), {{QStringLiteral("url"), nouvelle}}),
                    QStringLiteral("HelperWorkerApi"));
    } catch (...) {
        // The write that led here has succeeded: a failed correction only means the next
        // request is redirected again.
    }
}

void ContexteServeurApiServices::enregistrer()
{
    LocalisateurServices::instance().enregistrerSingleton<ContexteServeurApi>(std::make_shared<ContexteServeurApiServices>());
}
