// The products page's mass actions: the selected rows sorted into products and combinations,
// the target and the parameters asked, then each product or combination changed in turn as a
// journalled field change, with a notice while the run goes on.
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
#include "services/data_management/service_produits.h"
#include "services/utils/service_debug.h"

#include <QSet>

namespace {

const QString sourceActionsMasse = QStringLiteral("ProduitsScreen");

// A product the local store does not hold cannot be changed: an error of the run, not a success.
class ProduitAbsent : public std::runtime_error {
public:
    explicit ProduitAbsent(qint64 id)
        : std::runtime_error(traduire(QStringLiteral("erreurs.produit_introuvable"), {{QStringLiteral("id"), id}}).toStdString())
    {
    }
};

QCoro::Task<Produit> lireProduit(std::shared_ptr<ServiceProduits> service, qint64 idProduit)
{
    const std::optional<Produit> produit = co_await service->lireProduitParId(idProduit);
    if (!produit)
        throw ProduitAbsent(idProduit);
    co_return *produit;
}

} // namespace

void ProduitsScreen::_ouvrirDialogActionMasse(TypeActionMasse type)
{
    demarrerDetache(_actionMasse(QPointer<ProduitsScreen>(this), type));
}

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
            if (idProduit == 0)
                continue;
            const qint64 idDeclinaison = ligne.value(QStringLiteral("idDeclinaison")).toLongLong();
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
    QList<qint64> tousProduits = lignesProduits;
    for (const qint64 id : std::as_const(produitsDesDeclinaisons)) {
        if (!tousProduits.contains(id))
            tousProduits.append(id);
    }
    page->_dialogueOuvert = true;
    CibleActionMasse cible = CibleActionMasse::produits;
    int nombre = static_cast<int>(lignesProduits.size());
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
        nombre = cible == CibleActionMasse::produits ? nombreProduits : static_cast<int>(lignesDeclinaisons.size());
    }
    QList<qint64> categoriesActuelles;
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
    ParametresActionsMasse parametres{.typeAction = type,
                                      .nombreElements = nombre,
                                      .categorieBloc = type == TypeActionMasse::changerCategorie ? page->_blocs.categories : nullptr,
                                      .cible = cible,
                                      .idsCategoriesActuelles = categoriesActuelles,
                                      .categorieDefaut = page->_idCategorieSelectionnee};
    const std::optional<QVariantMap> resultat = co_await DialogActionsMasse::demander(page, parametres);
    if (!page)
        co_return;
    page->_dialogueOuvert = false;
    if (!resultat)
        co_return;
    const QList<qint64> ids = cible == CibleActionMasse::produits ? tousProduits : lignesProduits;
    co_await _appliquerActionMasse(page, ids, lignesDeclinaisons, *resultat, cible);
}

QCoro::Task<> ProduitsScreen::_appliquerActionMasse(QPointer<ProduitsScreen> page, QList<qint64> ids,
                                                    QList<QPair<qint64, qint64>> declinaisons, QVariantMap resultat,
                                                    CibleActionMasse cible)
{
    const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
    const std::shared_ptr<ServiceDebug> debug = obtenirInstance<ServiceDebug>();
    const int nombre = static_cast<int>(cible == CibleActionMasse::produits ? ids.size() : declinaisons.size());
    std::optional<quint64> avis;
    if (page)
        avis = HoteSnackBars::pour(page)->afficher(
            DemandeSnackBar{.page = page.data(),
                            .texte = traduire(QStringLiteral("produits.action_masse_info"), {{QStringLiteral("count"), nombre}}),
                            .fond = ConstantesInterface::couleurOrangeFonce(),
                            .duree = std::chrono::seconds(60)});
    const QString type = resultat.value(QStringLiteral("type")).toString();
    const bool pourcentage = resultat.value(QStringLiteral("modePourcentage")).toBool();
    const bool augmenter = resultat.value(QStringLiteral("augmenter")).toBool();
    const bool fixerA = resultat.value(QStringLiteral("fixerA")).toBool();
    const bool total = resultat.value(QStringLiteral("modeSaisieTotal")).toBool();
    const double valeur = resultat.value(QStringLiteral("valeur")).toDouble();
    const bool activer = resultat.value(QStringLiteral("activer")).toBool();
    const QList<qint64> categories = resultat.value(QStringLiteral("idsCategories")).value<QList<qint64>>();
    const qint64 categorieDefaut = resultat.value(QStringLiteral("idCategorieDefaut")).toLongLong();

    int succes = 0;
    int erreurs = 0;
    QSet<qint64> rafraichis;
    // One item: the product (and the combination when given) changed as the result says.
    const auto appliquer = [&](qint64 idProduit, std::optional<qint64> idDeclinaison) -> QCoro::Task<> {
        if (type == QLatin1String("categorie")) {
            co_await service->modifierCategoriesProduit(categorieDefaut, idProduit, categories);
            co_return;
        }
        const Produit produit = co_await lireProduit(service, idProduit);
        if (type == QLatin1String("actif")) {
            const QString ancienne = produit.active ? QStringLiteral("1") : QStringLiteral("0");
            co_await service->modifierProduitParChamp(QStringLiteral("active"), idProduit,
                                                      activer ? QStringLiteral("1") : QStringLiteral("0"), ancienne);
            co_return;
        }
        if (!idDeclinaison) {
            const double prix = CalculsActionMasse::nouveauPrixProduit(produit.prix, valeur, pourcentage, augmenter, fixerA);
            co_await service->modifierProduitParChamp(QStringLiteral("price"), idProduit, CalculsActionMasse::texte(prix),
                                                      CalculsActionMasse::texte(produit.prix));
            co_return;
        }
        const auto trouvee = std::find_if(produit.declinaisons.cbegin(), produit.declinaisons.cend(),
                                          [&](const DeclinaisonProduit& d) { return d.idDeclinaison == *idDeclinaison; });
        if (trouvee == produit.declinaisons.cend())
            throw std::runtime_error(traduire(QStringLiteral("erreurs.declinaison_non_trouvee")).toStdString());
        const double impact =
            CalculsActionMasse::nouvelImpact(produit.prix, trouvee->prixAjout, valeur, pourcentage, augmenter, fixerA, total);
        co_await service->modifierProduitParChamp(QStringLiteral("declinaison_prixAjout"), idProduit,
                                                  CalculsActionMasse::texte(impact), CalculsActionMasse::texte(trouvee->prixAjout),
                                                  *idDeclinaison);
    };
    const auto rafraichir = [&](qint64 idProduit) {
        if (page && !rafraichis.contains(idProduit)) {
            rafraichis.insert(idProduit);
            page->_blocs.produits->add(RafraichirProduit{.idProduit = idProduit, .synchroniser = false});
        }
    };
    if (cible == CibleActionMasse::produits) {
        for (const qint64 id : std::as_const(ids)) {
            try {
                co_await appliquer(id, std::nullopt);
                ++succes;
                rafraichir(id);
            } catch (...) {
                ++erreurs;
                debug->erreur(QStringLiteral("❌ Erreur modification produit ") + QString::number(id) + QStringLiteral(": ")
                                  + texteErreur(std::current_exception()),
                              sourceActionsMasse);
            }
        }
    } else {
        for (const auto& [idProduit, idDeclinaison] : std::as_const(declinaisons)) {
            try {
                co_await appliquer(idProduit, idDeclinaison);
                ++succes;
                rafraichir(idProduit);
            } catch (...) {
                ++erreurs;
                debug->erreur(QStringLiteral("❌ Erreur modification déclinaison ") + QString::number(idDeclinaison)
                                  + QStringLiteral(": ") + texteErreur(std::current_exception()),
                              sourceActionsMasse);
            }
        }
    }
    if (!page)
        co_return;
    if (avis)
        HoteSnackBars::pour(page)->masquer(*avis);
    if (erreurs > 0)
        HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("produits.action_masse_erreur")));
    else
        HelperScreen::afficherSnackBarSucces(
            page, traduire(QStringLiteral("produits.action_masse_succes"), {{QStringLiteral("count"), succes}}));
}
