#include "services/data_management/reapplication_modifications.h"

#include "config/exceptions.h"
#include "donnees/workers/worker_journal_sqlite.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

#include <exception>

QCoro::Task<QList<JournalModification>> ReapplicationModifications::lireEnAttente(TypeEntite typeEntite,
                                                                                  std::optional<QList<qint64>> idsEntites)
{
    const std::optional<Serveur> actuel = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
    if (!actuel)
        co_return {};
    const QList<JournalModification> entrees =
        co_await obtenirInstance<WorkerJournalSqlite>()->lireModificationsEnAttenteEntites(typeEntite, idsEntites,
                                                                                           actuel->nom);
    QList<JournalModification> champs;
    for (const JournalModification& e : entrees) {
        if (e.typeModification == TypeModification::modification && e.nouvelleValeur)
            champs.append(e);
    }
    co_return champs;
}

QCoro::Task<> ReapplicationModifications::reappliquer(TypeEntite typeEntite, std::optional<QList<qint64>> idsEntites,
                                                      Ecriture ecrire, QString source)
{
    const QList<JournalModification> entrees = co_await lireEnAttente(typeEntite, idsEntites);
    for (const JournalModification& entree : entrees) {
        std::exception_ptr echec;
        try {
            co_await ecrire(entree);
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec) {
            const QString texte = texteErreur(echec);
            obtenirInstance<ServiceDebug>()->erreur(
                traduire(QStringLiteral("erreurs.reapplication_modification_echec"),
                         {{QStringLiteral("details"), entree.descriptionCourte()}, {QStringLiteral("erreur"), texte}}),
                source, std::nullopt, texte);
        }
    }
}
