#include "services/utils/helper_rollback.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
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
        case TypeEntite::produit: {
            const bool restaure = co_await _restaurerProduit(modification, valeur, debug);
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
