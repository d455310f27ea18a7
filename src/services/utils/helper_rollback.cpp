/*
 * Replays a journal entry backwards: the entity kind recorded in the entry picks a service, which
 * receives the old value for the same field and entity. Categories take a detour through a private
 * step that first decides whether the field can be restored at all. The two coroutines keep no
 * state between calls; everything they need comes from the entry and from services looked up on
 * the spot. The caller only gets a boolean, since the reason for a refusal or failure goes to the
 * debug service as a translated message.
 */
#include "services/utils/helper_rollback.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_debug.h"

namespace {

const QString sourceHelperRollback = QStringLiteral("HelperRollback");

} // namespace

// The entry is taken by value because a coroutine can outlive the caller's argument: after the
// first suspension a reference could point to a destroyed object.
QCoro::Task<bool> HelperRollback::restaurerAncienneValeur(JournalModification modification)
{
    const auto debug = obtenirInstance<ServiceDebug>();
    // Must come before the dereference below. Testing the optional first also keeps isEmpty() from
    // being called on an absent value.
    if (!modification.ancienneValeur || modification.ancienneValeur->isEmpty()) {
        debug->avertissement(traduire(QStringLiteral("rollback.ancienne_valeur_absente")), sourceHelperRollback);
        co_return false;
    }
    const QString valeur = *modification.ancienneValeur;
    const QString champ = modification.champModifie;
    // Written back in the shop the change was made in, whichever shop is selected now: an
    // entry for every shop restores every shop.
    const std::optional<BoutiqueJournal> boutique = BoutiqueJournal{modification.idShop};
    QString type; // the kind's name in the success line
    // The awaits sit inside the try, so an exception thrown by a service while the coroutine was
    // suspended surfaces here too and ends in the catch below.
    try {
        // Argument order is not uniform across the services: some calls take the language before
        // the entity id, others after it. Check each signature when adding or editing a case,
        // because swapping two ids may compile without complaint.
        switch (modification.typeEntite) {
        case TypeEntite::categorie: {
            // A false result has already been explained by a warning in the category step, so this
            // branch leaves without a second message and without reaching the success line.
            const bool restaure = co_await _restaurerCategorie(modification, valeur, debug);
            if (!restaure)
                co_return false;
            type = QStringLiteral("catégorie");
            break;
        }
        case TypeEntite::marque:
            // Here the language comes before the entity id, the reverse of the supplier call in
            // the next case.
            co_await obtenirInstance<ServiceMarques>()->modifierMarqueParChamp(
                champ, modification.idLangue, modification.idEntite, valeur, std::nullopt, boutique);
            type = QStringLiteral("marque");
            break;
        case TypeEntite::fournisseur:
            co_await obtenirInstance<ServiceFournisseurs>()->modifierFournisseurParChamp(
                champ, modification.idEntite, modification.idLangue, valeur, std::nullopt, boutique);
            type = QStringLiteral("fournisseur");
            break;
        case TypeEntite::produit:
            // Products are the one kind that also passes idDeclinaison, so a change recorded on a
            // combination goes back to that combination and not to the product as a whole.
            co_await obtenirInstance<ServiceProduits>()->modifierProduitParChamp(
                champ, modification.idEntite, valeur, std::nullopt, modification.idDeclinaison, modification.idLangue,
                boutique);
            type = QStringLiteral("produit");
            break;
        case TypeEntite::attributGroupe:
            co_await obtenirInstance<ServiceAttributs>()->modifierGroupeParChamp(
                champ, modification.idEntite, modification.idLangue, valeur, boutique);
            type = QStringLiteral("groupe attributs");
            break;
        case TypeEntite::attributValeur:
            co_await obtenirInstance<ServiceAttributs>()->modifierValeurParChamp(champ, modification.idLangue,
                                                                                 modification.idEntite, valeur);
            type = QStringLiteral("valeur attribut");
            break;
        case TypeEntite::caracteristiqueValeur:
            co_await obtenirInstance<ServiceCaracteristiques>()->modifierValeurParChamp(
                champ, modification.idLangue, modification.idEntite, valeur);
            type = QStringLiteral("valeur caractéristique");
            break;
        // Kinds without a case above end here with a warning that names the kind, before any
        // service has been called.
        default:
            debug->avertissement(traduire(QStringLiteral("rollback.type_non_supporte"),
                                          {{QStringLiteral("type"), nomValeur(modification.typeEntite)}}),
                                 sourceHelperRollback);
            co_return false;
        }
        // Reached only by the cases that break out of the switch, each of which has set `type`
        // first. A new case must do the same or the message will carry an empty kind.
        debug->succes(traduire(QStringLiteral("rollback.restauration_reussie"),
                               {{QStringLiteral("type"), type}, {QStringLiteral("champ"), champ}}),
                      sourceHelperRollback);
        co_return true;
    } catch (...) {
        // The exception has to be turned into text while the handler is active, as
        // std::current_exception() is null outside it. The same text serves twice, inside the
        // translated message and as the separate last argument.
        const QString texte = texteErreur(std::current_exception());
        debug->erreur(traduire(QStringLiteral("rollback.erreur_restauration"), {{QStringLiteral("erreur"), texte}}),
                      sourceHelperRollback, std::nullopt, texte);
        co_return false;
    }
}

// Holding the debug service through a shared_ptr copy keeps it alive across the suspension below.
QCoro::Task<bool> HelperRollback::_restaurerCategorie(JournalModification modification, QString valeur,
                                                      std::shared_ptr<ServiceDebug> debug)
{
    const QString champ = modification.champModifie;
    // A working copy, so that a missing language can be filled in for a name; for a shop list it
    // is passed on exactly as recorded, even when absent.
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
    const std::optional<BoutiqueJournal> boutique = BoutiqueJournal{modification.idShop};
    co_await obtenirInstance<ServiceCategories>()->modifierCategorieParChamp(champ, modification.idEntite, idLangue,
                                                                             valeur, boutique);
    co_return true;
}
