#include "services/utils/service_journal.h"

#include "config/exceptions.h"
#include "donnees/workers/worker_journal_sqlite.h"
#include "plateforme/date_heure.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceServiceJournal = QStringLiteral("ServiceJournal");

} // namespace

ServiceJournal::ServiceJournal(std::shared_ptr<WorkerJournalSqlite> worker,
                               std::shared_ptr<GestionnaireConfiguration> configuration,
                               std::shared_ptr<ServiceDebug> debug)
    : _worker(std::move(worker)), _configuration(std::move(configuration)), _debug(std::move(debug))
{
}

QCoro::Task<> ServiceJournal::enregistrerModification(TypeEntite typeEntite, qint64 idEntite, QString nomEntite,
                                                      QString champ, std::optional<QString> ancienneValeur,
                                                      std::optional<QString> nouvelleValeur,
                                                      std::optional<qint64> idLangue,
                                                      std::optional<qint64> idDeclinaison,
                                                      std::optional<MethodeOperation> methode,
                                                      std::optional<QString> serveur,
                                                      std::optional<QString> utilisateur)
{
    try {
        const std::optional<int> idShop = co_await _configuration->lireIdBoutiqueSelectionnee();
        JournalModification entree;
        entree.typeEntite = typeEntite;
        entree.idEntite = idEntite;
        entree.nomEntite = nomEntite;
        entree.typeModification = TypeModification::modification;
        entree.champModifie = champ;
        entree.ancienneValeur = ancienneValeur;
        entree.nouvelleValeur = nouvelleValeur;
        entree.dateModification = DateHeure::maintenant();
        entree.utilisateur = utilisateur;
        entree.serveur = serveur;
        entree.idLangue = idLangue;
        entree.idDeclinaison = idDeclinaison;
        if (idShop)
            entree.idShop = *idShop;
        entree.synchronise = false;
        entree.statut = StatutSynchronisation::enAttente;
        entree.nombreTentatives = 0;
        entree.methodeSynchronisation = methode;
        co_await _worker->sauvegarderModification(entree);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_enregistrement_journal"), {{QStringLiteral("details"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
}

QCoro::Task<QList<JournalModification>> ServiceJournal::lireModifications()
{
    try {
        const QList<JournalModification> entrees = co_await _worker->lireModifications();
        co_return entrees;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_modifications"),
                                {{QStringLiteral("details"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
}

QCoro::Task<> ServiceJournal::viderJournal()
{
    try {
        const qint64 enAttente = co_await _worker->viderTout();
        if (enAttente > 0)
            _debug->avertissement(traduire(QStringLiteral("service_journal.modifications_en_attente_supprimees"),
                                           {{QStringLiteral("count"), enAttente}}),
                                  sourceServiceJournal);
        _debug->succes(traduire(QStringLiteral("service_journal.journal_vide_complet")), sourceServiceJournal);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.erreur_vidage_journal"), {{QStringLiteral("details"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
}
