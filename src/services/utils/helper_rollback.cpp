#include "services/utils/helper_rollback.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceHelperRollback = QStringLiteral("HelperRollback");

} // namespace

QCoro::Task<bool> HelperRollback::restaurerAncienneValeur(JournalModification modification)
{
    const auto debug = obtenirInstance<ServiceDebug>();
    if (!modification.ancienneValeur || modification.ancienneValeur->isEmpty()) {
        debug->avertissement(traduire(QStringLiteral("rollback.ancienne_valeur_absente")), sourceHelperRollback);
        co_return false;
    }
    const QString valeur = *modification.ancienneValeur;
    try {
        switch (modification.typeEntite) {
        case TypeEntite::categorie: {
            const bool restaure = co_await _restaurerCategorie(modification, valeur, debug);
            co_return restaure;
        }
        case TypeEntite::marque: {
            const bool restaure = co_await _restaurerMarque(modification, valeur, debug);
            co_return restaure;
        }
        case TypeEntite::fournisseur: {
            const bool restaure = co_await _restaurerFournisseur(modification, valeur, debug);
            co_return restaure;
        }
        case TypeEntite::produit: {
            const bool restaure = co_await _restaurerProduit(modification, valeur, debug);
            co_return restaure;
        }
        case TypeEntite::attributGroupe: {
            const bool restaure = co_await _restaurerAttributGroupe(modification, valeur, debug);
            co_return restaure;
        }
        default:
            break;
        }
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        debug->erreur(traduire(QStringLiteral("rollback.erreur_restauration"), {{QStringLiteral("erreur"), texte}}),
                      sourceHelperRollback, std::nullopt, texte);
        co_return false;
    }
    debug->avertissement(traduire(QStringLiteral("rollback.type_non_supporte"),
                                  {{QStringLiteral("type"), nomValeur(modification.typeEntite)}}),
                         sourceHelperRollback);
    co_return false;
}

QCoro::Task<bool> HelperRollback::_restaurerProduit(JournalModification modification, QString valeur,
                                                    std::shared_ptr<ServiceDebug> debug)
{
    co_await obtenirInstance<ServiceProduits>()->modifierProduitParChamp(
        modification.champModifie, modification.idEntite, valeur, std::nullopt, modification.idDeclinaison,
        modification.idLangue);
    debug->succes(traduire(QStringLiteral("rollback.restauration_reussie"),
                           {{QStringLiteral("type"), QStringLiteral("produit")},
                            {QStringLiteral("champ"), modification.champModifie}}),
                  sourceHelperRollback);
    co_return true;
}

QCoro::Task<bool> HelperRollback::_restaurerCategorie(JournalModification modification, QString valeur,
                                                      std::shared_ptr<ServiceDebug> debug)
{
    const QString champ = modification.champModifie;
    std::optional<qint64> idLangue = modification.idLangue;
    if (champ == QLatin1String("nom")) {
        // The name recorded by a whole-category change is the one of language 1.
        if (!idLangue)
            idLangue = 1;
    } else if (champ != QLatin1String("shopIds")) {
        // Any other field would receive the category's former name.
        debug->avertissement(traduire(QStringLiteral("rollback.valeur_non_restaurable"), {{QStringLiteral("champ"), champ}}),
                             sourceHelperRollback);
        co_return false;
    }
    co_await obtenirInstance<ServiceCategories>()->modifierCategorieParChamp(champ, modification.idEntite, idLangue,
                                                                             valeur);
    debug->succes(traduire(QStringLiteral("rollback.restauration_reussie"),
                           {{QStringLiteral("type"), QStringLiteral("catégorie")}, {QStringLiteral("champ"), champ}}),
                  sourceHelperRollback);
    co_return true;
}

QCoro::Task<bool> HelperRollback::_restaurerAttributGroupe(JournalModification modification, QString valeur,
                                                           std::shared_ptr<ServiceDebug> debug)
{
    co_await obtenirInstance<ServiceAttributs>()->modifierGroupeParChamp(modification.champModifie,
                                                                         modification.idEntite, modification.idLangue,
                                                                         valeur);
    debug->succes(traduire(QStringLiteral("rollback.restauration_reussie"),
                           {{QStringLiteral("type"), QStringLiteral("groupe attributs")},
                            {QStringLiteral("champ"), modification.champModifie}}),
                  sourceHelperRollback);
    co_return true;
}

QCoro::Task<bool> HelperRollback::_restaurerMarque(JournalModification modification, QString valeur,
                                                   std::shared_ptr<ServiceDebug> debug)
{
    co_await obtenirInstance<ServiceMarques>()->modifierMarqueParChamp(modification.champModifie, modification.idLangue,
                                                                       modification.idEntite, valeur);
    debug->succes(traduire(QStringLiteral("rollback.restauration_reussie"),
                           {{QStringLiteral("type"), QStringLiteral("marque")},
                            {QStringLiteral("champ"), modification.champModifie}}),
                  sourceHelperRollback);
    co_return true;
}

QCoro::Task<bool> HelperRollback::_restaurerFournisseur(JournalModification modification, QString valeur,
                                                        std::shared_ptr<ServiceDebug> debug)
{
    co_await obtenirInstance<ServiceFournisseurs>()->modifierFournisseurParChamp(
        modification.champModifie, modification.idEntite, modification.idLangue, valeur);
    debug->succes(traduire(QStringLiteral("rollback.restauration_reussie"),
                           {{QStringLiteral("type"), QStringLiteral("fournisseur")},
                            {QStringLiteral("champ"), modification.champModifie}}),
                  sourceHelperRollback);
    co_return true;
}
