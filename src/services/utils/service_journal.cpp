#include "services/utils/service_journal.h"

#include "config/exceptions.h"
#include "donnees/workers/worker_journal_sqlite.h"
#include "plateforme/date_heure.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_produits.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

#include <QStringList>

namespace {

const QString sourceServiceJournal = QStringLiteral("ServiceJournal");

// The replay of a change of an attribute group or a feature, read by id before: a shop list
// unlinks the removed shops in the database whatever the method, then links the added ones
// (in the database with its method, else through the service's web-service road).
template <typename S, typename G>
QCoro::Task<> rejouerGroupeJournal(std::shared_ptr<S> service, G groupe, JournalModification modification,
                                   QList<qint64> boutiquesRetirees, std::optional<QString> valeurAEnvoyer,
                                   TypeOperation operation)
{
    if (modification.champModifie != QLatin1String("shopIds")) {
        if (valeurAEnvoyer)
            co_await service->modifierEntiteDistante(groupe, modification.champModifie, modification.idLangue,
                                                     modification.idShop, valeurAEnvoyer);
        co_return;
    }
    const bool parBdd = !HelperService::methodeParApi(operation);
    if (!boutiquesRetirees.isEmpty())
        co_await service->dissocierBoutiquesMysql(modification.idEntite, boutiquesRetirees);
    if (!valeurAEnvoyer)
        co_return;
    const QList<qint64> ajoutees = HelperService::lireListeBoutiques(*valeurAEnvoyer);
    if (ajoutees.isEmpty())
        co_return;
    if (parBdd)
        co_await service->associerBoutiquesMysql(modification.idEntite, ajoutees);
    else
        co_await service->modifierEntiteDistante(groupe, modification.champModifie, modification.idLangue,
                                                 modification.idShop, valeurAEnvoyer);
}

// The group holding the value of the entry's id, read in the entry's language (1 without).
template <typename G>
std::optional<G> porteurValeurJournal(const QList<G>& groupes, qint64 idValeur,
                                      const std::function<bool(const G&, qint64)>& contient)
{
    for (const G& g : groupes) {
        if (contient(g, idValeur))
            return g;
    }
    return std::nullopt;
}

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

QCoro::Task<bool> ServiceJournal::synchroniserModificationEntite(JournalModification modification,
                                                                 QSet<QString> champsModifies)
{
    // A creation or a deletion was made in the shop when it was recorded.
    if (modification.typeModification != TypeModification::modification)
        co_return true;
    try {
        const bool traitee = co_await _synchroniserModificationParType(modification, champsModifies);
        co_return traitee;
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("service_journal.erreur_synchronisation"),
                                {{QStringLiteral("entite"), nomValeur(modification.typeEntite)},
                                 {QStringLiteral("erreur"), texte}}),
                       sourceServiceJournal, std::nullopt, texte);
        throw;
    }
}

QCoro::Task<bool> ServiceJournal::_synchroniserModificationParType(JournalModification modification,
                                                                   QSet<QString> champsModifies)
{
    std::optional<QString> valeurAEnvoyer = modification.nouvelleValeur;
    QList<qint64> boutiquesRetirees;
    const bool listeBoutiques = modification.champModifie == QLatin1String("shopIds");
    if (listeBoutiques && modification.ancienneValeur && modification.nouvelleValeur) {
        const QList<qint64> anciennesListe = HelperService::lireListeBoutiques(*modification.ancienneValeur);
        const QList<qint64> nouvellesListe = HelperService::lireListeBoutiques(*modification.nouvelleValeur);
        const QSet<qint64> anciennes(anciennesListe.cbegin(), anciennesListe.cend());
        const QSet<qint64> nouvelles(nouvellesListe.cbegin(), nouvellesListe.cend());
        QStringList ajoutees;
        for (const qint64 id : nouvellesListe) {
            if (!anciennes.contains(id) && !ajoutees.contains(QString::number(id)))
                ajoutees.append(QString::number(id));
        }
        for (const qint64 id : anciennesListe) {
            if (!nouvelles.contains(id) && !boutiquesRetirees.contains(id))
                boutiquesRetirees.append(id);
        }
        if (ajoutees.isEmpty() && boutiquesRetirees.isEmpty()) {
            _debug->info(traduire(QStringLiteral("messages_synchronisation.aucune_nouvelle_boutique")), sourceServiceJournal);
            co_return true;
        }
        valeurAEnvoyer = ajoutees.isEmpty() ? std::nullopt : std::optional<QString>(ajoutees.join(QLatin1Char(',')));
    }

    switch (modification.typeEntite) {
    case TypeEntite::client:
        _debug->info(traduire(QStringLiteral("service_journal.sync_client_non_supportee")), sourceServiceJournal);
        co_return false;
    case TypeEntite::commande:
        _debug->info(traduire(QStringLiteral("service_journal.sync_commande_non_supportee")), sourceServiceJournal);
        co_return false;
    case TypeEntite::categorie: {
        const auto service = obtenirInstance<ServiceCategories>();
        const std::optional<Categorie> categorie = co_await service->lireCategorieParId(modification.idEntite);
        if (!categorie)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.categorie_introuvable"),
                                        {{QStringLiteral("id"), modification.idEntite}}));
        const bool parBdd = !HelperService::methodeParApi(TypeOperation::modifierCategorie);
        if (listeBoutiques) {
            if (!boutiquesRetirees.isEmpty())
                co_await service->dissocierBoutiquesMysql(modification.idEntite, boutiquesRetirees);
            if (valeurAEnvoyer) {
                const QList<qint64> ajoutees = HelperService::lireListeBoutiques(*valeurAEnvoyer);
                if (!ajoutees.isEmpty()) {
                    if (parBdd)
                        co_await service->associerBoutiquesMysql(modification.idEntite, ajoutees);
                    else
                        co_await service->modifierEntiteDistante(*categorie, modification.champModifie,
                                                                 modification.idLangue, modification.idShop,
                                                                 *valeurAEnvoyer, categorie->traductions);
                }
            }
        } else if (valeurAEnvoyer) {
            co_await service->modifierEntiteDistante(*categorie, modification.champModifie, modification.idLangue,
                                                     modification.idShop, *valeurAEnvoyer, categorie->traductions);
        }
        _debug->succes(traduire(QStringLiteral("service_journal.categorie_synchronisee")), sourceServiceJournal);
        co_return true;
    }
    case TypeEntite::marque: {
        const auto service = obtenirInstance<ServiceMarques>();
        const std::optional<Marque> marque = co_await service->lireMarqueParId(modification.idEntite);
        if (!marque)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.marque_introuvable"),
                                        {{QStringLiteral("id"), modification.idEntite}}));
        const bool parBdd = !HelperService::methodeParApi(TypeOperation::modifierMarque);
        if (listeBoutiques) {
            if (!boutiquesRetirees.isEmpty())
                co_await service->dissocierBoutiquesMysql(modification.idEntite, boutiquesRetirees);
            const QList<qint64> ajoutees =
                valeurAEnvoyer ? HelperService::lireListeBoutiques(*valeurAEnvoyer) : QList<qint64>();
            if (!ajoutees.isEmpty()) {
                if (parBdd)
                    co_await service->associerBoutiquesMysql(modification.idEntite, ajoutees);
                else
                    co_await service->modifierEntiteDistante(*marque, modification.champModifie, modification.idLangue,
                                                             modification.idShop, valeurAEnvoyer, marque->langues);
            }
        } else if (valeurAEnvoyer) {
            co_await service->modifierEntiteDistante(*marque, modification.champModifie, modification.idLangue,
                                                     modification.idShop, valeurAEnvoyer, marque->langues);
        }
        _debug->succes(traduire(QStringLiteral("service_journal.marque_synchronisee")), sourceServiceJournal);
        co_return true;
    }
    case TypeEntite::fournisseur: {
        const auto service = obtenirInstance<ServiceFournisseurs>();
        const std::optional<Fournisseur> fournisseur = co_await service->lireFournisseurParId(modification.idEntite);
        if (!fournisseur)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.fournisseur_introuvable"),
                                        {{QStringLiteral("id"), modification.idEntite}}));
        const bool parBdd = !HelperService::methodeParApi(TypeOperation::modifierFournisseur);
        if (listeBoutiques) {
            if (!boutiquesRetirees.isEmpty())
                co_await service->dissocierBoutiquesMysql(modification.idEntite, boutiquesRetirees);
            const QList<qint64> ajoutees =
                valeurAEnvoyer ? HelperService::lireListeBoutiques(*valeurAEnvoyer) : QList<qint64>();
            if (!ajoutees.isEmpty()) {
                if (parBdd)
                    co_await service->associerBoutiquesMysql(modification.idEntite, ajoutees);
                else
                    co_await service->modifierEntiteDistante(*fournisseur, modification.champModifie,
                                                             modification.idLangue, modification.idShop, valeurAEnvoyer,
                                                             fournisseur->langues);
            }
        } else if (valeurAEnvoyer) {
            co_await service->modifierEntiteDistante(*fournisseur, modification.champModifie, modification.idLangue,
                                                     modification.idShop, valeurAEnvoyer, fournisseur->langues);
        }
        _debug->succes(traduire(QStringLiteral("service_journal.fournisseur_synchronise")), sourceServiceJournal);
        co_return true;
    }
    case TypeEntite::produit: {
        const auto service = obtenirInstance<ServiceProduits>();
        const std::optional<Produit> produit = co_await service->lireProduitComplet(modification.idEntite);
        if (!produit)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.produit_introuvable"),
                                        {{QStringLiteral("id"), modification.idEntite}}));
        const bool parBdd = !HelperService::methodeParApi(TypeOperation::modifierProduit);
        const ServiceProduits::ParametreProduit parametre =
            modification.idDeclinaison ? ServiceProduits::ParametreProduit(*modification.idDeclinaison)
                                       : ServiceProduits::ParametreProduit(produit->langues);
        if (listeBoutiques) {
            if (!boutiquesRetirees.isEmpty())
                co_await service->dissocierBoutiquesMysql(modification.idEntite, boutiquesRetirees);
            if (valeurAEnvoyer) {
                const QList<qint64> ajoutees = HelperService::lireListeBoutiques(*valeurAEnvoyer);
                if (!ajoutees.isEmpty()) {
                    if (parBdd)
                        co_await service->associerBoutiquesMysql(modification.idEntite, ajoutees);
                    else
                        co_await service->modifierEntiteDistante(*produit, modification.champModifie,
                                                                 modification.idLangue, modification.idShop,
                                                                 valeurAEnvoyer, parametre);
                }
            }
        } else if (valeurAEnvoyer) {
            const std::optional<QSet<QString>> lot = champsModifies;
            co_await service->modifierEntiteDistante(*produit, modification.champModifie, modification.idLangue,
                                                     modification.idShop, valeurAEnvoyer, parametre, lot);
        }
        _debug->succes(traduire(QStringLiteral("service_journal.produit_synchronise")), sourceServiceJournal);
        co_return true;
    }
    case TypeEntite::attributGroupe: {
        const auto service = obtenirInstance<ServiceAttributs>();
        const std::optional<GroupeAttribut> groupe = co_await service->lireGroupeAttributParId(modification.idEntite);
        if (!groupe)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.groupe_attribut_introuvable"),
                                        {{QStringLiteral("id"), modification.idEntite}}));
        co_await rejouerGroupeJournal(service, *groupe, modification, boutiquesRetirees, valeurAEnvoyer,
                                      TypeOperation::modifierAttribut);
        _debug->succes(traduire(QStringLiteral("service_journal.groupe_attributs_synchronise")), sourceServiceJournal);
        co_return true;
    }
    case TypeEntite::caracteristiqueGroupe: {
        const auto service = obtenirInstance<ServiceCaracteristiques>();
        const std::optional<GroupeCaracteristique> caracteristique =
            co_await service->lireCaracteristiqueParId(modification.idEntite);
        if (!caracteristique)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.caracteristique_introuvable"),
                                        {{QStringLiteral("id"), modification.idEntite}}));
        co_await rejouerGroupeJournal(service, *caracteristique, modification, boutiquesRetirees, valeurAEnvoyer,
                                      TypeOperation::modifierCaracteristique);
        _debug->succes(traduire(QStringLiteral("service_journal.caracteristique_synchronisee")), sourceServiceJournal);
        co_return true;
    }
    case TypeEntite::attributValeur: {
        const auto service = obtenirInstance<ServiceAttributs>();
        const ServiceAttributs::OptionsLecture options{.idLangue = modification.idLangue.value_or(1)};
        const QList<GroupeAttribut> groupes = co_await service->obtenirGroupes(options);
        const std::function<bool(const GroupeAttribut&, qint64)> contient = [](const GroupeAttribut& g, qint64 id) {
            return TraitsAttributs::nomValeur(g, id).has_value();
        };
        const std::optional<GroupeAttribut> groupe = porteurValeurJournal(groupes, modification.idEntite, contient);
        if (!groupe)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.valeur_attribut_introuvable"),
                                        {{QStringLiteral("id"), modification.idEntite}}));
        co_await service->modifierEntiteDistante(*groupe, modification.champModifie, modification.idLangue,
                                                 modification.idShop, valeurAEnvoyer, modification.idEntite);
        _debug->succes(traduire(QStringLiteral("service_journal.valeur_attribut_synchronisee")), sourceServiceJournal);
        co_return true;
    }
    case TypeEntite::caracteristiqueValeur: {
        const auto service = obtenirInstance<ServiceCaracteristiques>();
        const ServiceCaracteristiques::OptionsLecture options{.idLangue = modification.idLangue.value_or(1)};
        const QList<GroupeCaracteristique> caracteristiques = co_await service->obtenirCaracteristiques(options);
        const std::function<bool(const GroupeCaracteristique&, qint64)> contient =
            [](const GroupeCaracteristique& c, qint64 id) { return TraitsCaracteristiques::nomValeur(c, id).has_value(); };
        const std::optional<GroupeCaracteristique> caracteristique =
            porteurValeurJournal(caracteristiques, modification.idEntite, contient);
        if (!caracteristique)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.valeur_caracteristique_introuvable"),
                                        {{QStringLiteral("id"), modification.idEntite}}));
        co_await service->modifierEntiteDistante(*caracteristique, modification.champModifie, modification.idLangue,
                                                 modification.idShop, valeurAEnvoyer, modification.idEntite);
        _debug->succes(traduire(QStringLiteral("service_journal.valeur_caracteristique_synchronisee")),
                       sourceServiceJournal);
        co_return true;
    }
    default:
        break;
    }
    throw ErreurSimple(traduire(QStringLiteral("erreurs.type_entite_non_synchronisable"),
                                {{QStringLiteral("type"), nomValeur(modification.typeEntite)}}));
}
