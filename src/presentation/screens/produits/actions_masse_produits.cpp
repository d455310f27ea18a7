// The products page's mass actions: the selected rows sorted into products and combinations,
// the target and the parameters asked, then every item journalled block by block for the shop
// and language of the moment "Appliquer" was pressed, with its progress and a stop until the
// run ends, and one refresh of the changed products at the end.
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/screens/produits/dialog_actions_masse.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/screens/produits/produits_screen.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_debug.h"

#include <QLabel>
#include <algorithm>

namespace {

// Source name given to the debug service with each error logged by a mass action.
const QString sourceActionsMasse = QStringLiteral("ProduitsScreen");
// Items journalled per transaction: the progress moves and a stop acts between two blocks.
constexpr qsizetype tailleBlocActionMasse = 100;

// The new values of an item as the dialog's result says, from its stored values. Runs on the
// database thread: it uses only its captures and arguments.
ServiceProduits::CalculLotProduits calculActionMasse(const QVariantMap& resultat)
{
    // Every parameter is read here, once, and copied into the returned function. A key absent from
    // the result reads as an empty string, false or 0.
    const QString type = resultat.value(QStringLiteral("type")).toString();
    const bool pourcentage = resultat.value(QStringLiteral("modePourcentage")).toBool();
    const bool augmenter = resultat.value(QStringLiteral("augmenter")).toBool();
    const bool fixerA = resultat.value(QStringLiteral("fixerA")).toBool();
    const bool total = resultat.value(QStringLiteral("modeSaisieTotal")).toBool();
    const double valeur = resultat.value(QStringLiteral("valeur")).toDouble();
    const bool activer = resultat.value(QStringLiteral("activer")).toBool();
    QStringList categories;
    for (const qint64 id : resultat.value(QStringLiteral("idsCategories")).value<QList<qint64>>())
        categories.append(QString::number(id));
    // The ids become one bracketed text: ids 3 and 7 give "[3, 7]", and no id gives "[]".
    const QString listeCategories = QLatin1Char('[') + categories.join(QStringLiteral(", ")) + QLatin1Char(']');
    const QString categorieDefaut = QString::number(resultat.value(QStringLiteral("idCategorieDefaut")).toLongLong());
    // Translated now and kept as a plain string, because the returned function runs on another
    // thread and must not call the translation service from there.
    const std::string declinaisonAbsente = traduire(QStringLiteral("erreurs.declinaison_non_trouvee")).toStdString();
    // The type picks the changes: two for a category, one for the active flag, and one for
    // anything else, which is treated as a price. Each change holds a field, its new value and,
    // where one is given, the stored value it replaces.
    return [=](const ElementLotProduits& element, const ValeursStockeesProduit& stockees) -> QList<ChangementLotProduits> {
        // The category list and the default category are two fields, so one item yields two
        // changes. Neither carries an old value: the stored values are not consulted here.
        if (type == QLatin1String("categorie"))
            return {{QStringLiteral("categories"), listeCategories, std::nullopt},
                    {QStringLiteral("categorie"), categorieDefaut, std::nullopt}};
        if (type == QLatin1String("actif"))
            return {{QStringLiteral("active"), activer ? QStringLiteral("1") : QStringLiteral("0"),
                     stockees.actif ? QStringLiteral("1") : QStringLiteral("0")}};
        // An element without a combination id is a product, so its own price changes; with one,
        // only the combination's price impact does and the product's price is left alone.
        if (!element.idDeclinaison) {
            const double prix = CalculsActionMasse::nouveauPrixProduit(stockees.prix, valeur, pourcentage, augmenter, fixerA);
            return {{QStringLiteral("price"), CalculsActionMasse::texte(prix), CalculsActionMasse::texte(stockees.prix)}};
        }
        // Without a stored impact there is nothing to compute from, and dereferencing it below
        // would be undefined, so the calculation for this element ends with an exception.
        if (!stockees.impact)
            throw std::runtime_error(declinaisonAbsente);
        // The product's price goes in beside the current impact, since the combination's total
        // depends on both; the last flag says whether the value typed was meant as a total.
        const double impact =
            CalculsActionMasse::nouvelImpact(stockees.prix, *stockees.impact, valeur, pourcentage, augmenter, fixerA, total);
        return {{QStringLiteral("declinaison_prixAjout"), CalculsActionMasse::texte(impact),
                 CalculsActionMasse::texte(*stockees.impact)}};
    };
}

} // namespace

void ProduitsScreen::_ouvrirDialogActionMasse(TypeActionMasse type)
{
    demarrerDetache(_actionMasse(QPointer<ProduitsScreen>(this), type));
}

// Sorts the selection, asks for the target when combinations are selected, then for the
// parameters, and hands over to _appliquerActionMasse. The page is held through a QPointer because
// it may be destroyed during any wait; it is tested again before each use that follows one.
QCoro::Task<> ProduitsScreen::_actionMasse(QPointer<ProduitsScreen> page, TypeActionMasse type)
{
    GrilleDonnees* grille = page->_grilleProduits->grille();
    QList<qint64> lignesProduits;
    QList<QPair<qint64, qint64>> lignesDeclinaisons;
    QList<qint64> produitsDesDeclinaisons;
    if (grille) {
        for (const int r : grille->lignesSelectionnees()) {
            const LigneGrille& ligne = grille->modele()->ligne(r);
            const qint64 idProduit = ligne.value(QStringLiteral("id_produit")).toLongLong();
            // A row without a product id reads as 0 and takes no part in the action.
            if (idProduit == 0)
                continue;
            const qint64 idDeclinaison = ligne.value(QStringLiteral("idDeclinaison")).toLongLong();
            // A combination id of 0 marks a product row. With rows (5, 0), (5, 12), (5, 13) and
            // (8, 20), the products are 5, the combinations are the last three pairs, and their
            // products are 5 and 8.
            if (idDeclinaison == 0) {
                if (!lignesProduits.contains(idProduit))
                    lignesProduits.append(idProduit);
            } else {
                lignesDeclinaisons.append({idProduit, idDeclinaison});
                if (!produitsDesDeclinaisons.contains(idProduit))
                    produitsDesDeclinaisons.append(idProduit);
            }
        }
    }
    if (lignesProduits.isEmpty() && lignesDeclinaisons.isEmpty())
        co_return;
    // Union of the products selected themselves and those reached through a combination, without
    // duplicates: 5 and 8 in the example above. This is the list used when the target is the
    // products.
    QList<qint64> tousProduits = lignesProduits;
    for (const qint64 id : std::as_const(produitsDesDeclinaisons)) {
        if (!tousProduits.contains(id))
            tousProduits.append(id);
    }
    // Stays set across both dialogs, so a return added further down while the page is alive has to
    // clear it, as the cancellation below does.
    page->_dialogueOuvert = true;
    CibleActionMasse cible = CibleActionMasse::produits;
    int nombre = static_cast<int>(lignesProduits.size());
    // Only a selection holding combinations leaves a doubt about the target; with product rows
    // alone it stays on the products and no question is asked.
    if (!lignesDeclinaisons.isEmpty()) {
        const bool avecProduits = !lignesProduits.isEmpty();
        const int nombreProduits = static_cast<int>(avecProduits ? tousProduits.size() : produitsDesDeclinaisons.size());
        const std::optional<CibleActionMasse> choisie =
            co_await DialogActionsMasse::demanderCible(page, avecProduits, nombreProduits, static_cast<int>(lignesDeclinaisons.size()),
                                                       static_cast<int>(lignesProduits.size()));
        if (!page)
            co_return;
        if (!choisie) {
            page->_dialogueOuvert = false;
            co_return;
        }
        cible = *choisie;
        // The count shown in the next dialog follows the chosen target: 2 products or 3
        // combinations in the example above.
        nombre = cible == CibleActionMasse::produits ? nombreProduits : static_cast<int>(lignesDeclinaisons.size());
    }
    QList<qint64> categoriesActuelles;
    // The categories the selected products have now are gathered, without duplicates, for the
    // dialog. A product that can no longer be read is skipped and does not stop the action.
    if (type == TypeActionMasse::changerCategorie) {
        const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
        for (const qint64 id : std::as_const(tousProduits)) {
            const std::optional<Produit> produit = co_await service->lireProduitParId(id);
            if (!produit)
                continue;
            for (const qint64 c : produit->idCategories) {
                if (!categoriesActuelles.contains(c))
                    categoriesActuelles.append(c);
            }
        }
        if (!page)
            co_return;
    }
    // The category holder is passed only for a category change and is null for the other actions.
    ParametresActionsMasse parametres{.typeAction = type,
                                      .nombreElements = nombre,
                                      .categorieBloc = type == TypeActionMasse::changerCategorie ? page->_blocs.categories : nullptr,
                                      .cible = cible,
                                      .idsCategoriesActuelles = categoriesActuelles,
                                      .categorieDefaut = page->_idCategorieSelectionnee};
    const std::optional<QVariantMap> resultat = co_await DialogActionsMasse::demander(page, parametres);
    if (!page)
        co_return;
    // Cleared as soon as the dialog has answered, before the run, so a long run does not count as
    // an open dialog.
    page->_dialogueOuvert = false;
    if (!resultat)
        co_return;
    // These ids are read only when the target is the products; for combinations the run builds its
    // elements from the pairs.
    const QList<qint64> ids = cible == CibleActionMasse::produits ? tousProduits : lignesProduits;
    co_await _appliquerActionMasse(page, ids, lignesDeclinaisons, *resultat, cible);
}

// Runs the action to its end. The loop works on local copies and shared services and never goes
// through the page, so a page closed meanwhile does not interrupt it; only the final messages and
// refresh need the page.
QCoro::Task<> ProduitsScreen::_appliquerActionMasse(QPointer<ProduitsScreen> page, QList<qint64> ids,
                                                    QList<QPair<qint64, qint64>> declinaisons, QVariantMap resultat,
                                                    CibleActionMasse cible)
{
    if (!page)
        co_return;
    // The run's shop, language and items, taken once now: a shop or language chosen while it
    // runs changes none of them.
    const std::shared_ptr<GestionnaireConfiguration> configuration = page->_configuration;
    const std::optional<int> shop = co_await configuration->lireIdBoutiqueSelectionnee();
    // No selected shop is kept as an absent value and not turned into an id such as 0.
    const BoutiqueJournal boutique{shop ? std::optional<qint64>(*shop) : std::nullopt};
    const qint64 idLangue = configuration->lireIdLangueSelectionnee();
    QList<ElementLotProduits> elements;
    if (cible == CibleActionMasse::produits) {
        for (const qint64 id : std::as_const(ids))
            elements.append({id, std::nullopt});
    } else {
        for (const auto& [idProduit, idDeclinaison] : std::as_const(declinaisons))
            elements.append({idProduit, idDeclinaison});
    }
    const ServiceProduits::CalculLotProduits calcul = calculActionMasse(resultat);
    const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
    const std::shared_ptr<ServiceDebug> debug = obtenirInstance<ServiceDebug>();
    const int total = static_cast<int>(elements.size());

    // The progress stays on screen until the run ends; its button stops the run after the
    // block being journalled.
    auto arret = std::make_shared<bool>(false);
    // The label exists only once the snack bar is displayed, so a shared slot is filled by the
    // callback below. The inner QPointer becomes null again if the label is destroyed, which the
    // loop tests before writing.
    auto texteProgression = std::make_shared<QPointer<QLabel>>();
    const auto progression = [total](int fait) {
        return traduire(QStringLiteral("produits.action_masse_progression"),
                        {{QStringLiteral("fait"), fait}, {QStringLiteral("total"), total}});
    };
    DemandeSnackBar demande{.page = page.data(), .texte = progression(0), .fond = ConstantesInterface::couleurOrangeFonce()};
    // The button only raises a flag shared with the loop, which reads it before starting a block;
    // the block under way is never cut short.
    demande.action = [arret] { *arret = true; };
    demande.libelleAction = traduire(QStringLiteral("produits.action_masse_arreter"));
    demande.onAffichee = [texteProgression](QWidget* snackBar) {
        *texteProgression = snackBar->findChild<QLabel*>(QStringLiteral("texteSnackBar"));
    };
    // The identifier is kept to hide this very notice at the end.
    const quint64 avis = HoteSnackBars::pour(page)->afficher(std::move(demande));

    int traites = 0;
    int erreurs = 0;
    QList<qint64> modifies;
    // With 250 items the blocks hold 100, 100 and 50, as mid() clips the last one. A stop pressed
    // during the second block leaves the loop with 200 items processed.
    while (traites < total && !*arret) {
        const QList<ElementLotProduits> bloc = elements.mid(traites, tailleBlocActionMasse);
        QList<EchecLotProduits> echecs;
        // Holds the reason when the whole block failed; failures of single items come back in the
        // list instead. The exception is caught so that the next blocks still run.
        std::optional<QString> echecBloc;
        try {
            echecs = co_await service->modifierBlocProduits(bloc, calcul, boutique, idLangue);
        } catch (...) {
            echecBloc = texteErreur(std::current_exception());
        }
        // Failed items count as processed too. The position moves on after a failed block as well,
        // so the block is not tried again and the loop ends.
        traites += static_cast<int>(bloc.size());
        for (const ElementLotProduits& e : bloc) {
            const auto echec = std::find_if(echecs.cbegin(), echecs.cend(),
                                            [&e](const EchecLotProduits& x) { return x.element == e; });
            // A failure of the block applies to each of its items and comes before any reason
            // found for one item; with neither, the item succeeded.
            const std::optional<QString> raison = echecBloc ? echecBloc : echec != echecs.cend() ? std::optional(echec->raison)
                                                                                                 : std::nullopt;
            if (!raison) {
                // Several combinations may share a product, which must be refreshed once only.
                if (!modifies.contains(e.idProduit))
                    modifies.append(e.idProduit);
                continue;
            }
            ++erreurs;
            // The message names the combination when there is one and the product otherwise, with
            // the matching id.
            debug->erreur(traduire(e.idDeclinaison ? QStringLiteral("produits.action_masse_erreur_declinaison")
                                                   : QStringLiteral("produits.action_masse_erreur_produit"),
                                   {{QStringLiteral("id"), e.idDeclinaison.value_or(e.idProduit)},
                                    {QStringLiteral("raison"), *raison}}),
                          sourceActionsMasse);
        }
        if (*texteProgression)
            (*texteProgression)->setText(progression(traites));
    }
    // What was journalled goes to the shop now; the periodic pass would send it too.
    if (traites > erreurs) {
        // Asked only if at least one item succeeded. A failure here is logged and goes no further:
        // it changes neither the counts nor the final message.
        try {
            co_await HelperService::demanderPasseQueue();
        } catch (...) {
            debug->erreur(texteErreur(std::current_exception()), sourceActionsMasse);
        }
    }
    if (!page)
        co_return;
    HoteSnackBars::pour(page)->masquer(avis);
    // One refresh of the changed products at the end, never one per item.
    if (!modifies.isEmpty())
        page->_blocs.produits->add(RafraichirProduits{.idsProduits = modifies});
    // If 200 of 250 items were processed with 3 failures, 197 succeeded and the warning shows 197
    // out of 250. A stop pressed during the last block leaves nothing undone, so the outcome is
    // then reported as for a complete run.
    const int succes = traites - erreurs;
    if (traites < total)
        HelperScreen::afficherSnackBarWarning(
            page, traduire(QStringLiteral("produits.action_masse_arretee"),
                           {{QStringLiteral("fait"), succes}, {QStringLiteral("total"), total}}));
    else if (erreurs > 0)
        HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("produits.action_masse_erreur")));
    else
        HelperScreen::afficherSnackBarSucces(
            page, traduire(QStringLiteral("produits.action_masse_succes"), {{QStringLiteral("count"), succes}}));
}
