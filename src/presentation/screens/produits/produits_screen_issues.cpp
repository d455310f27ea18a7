// The products page's product editor: opening it in both modes, and what the page makes of
// its result (the creation, the upload of the image chosen, an edit's changes).
#include "presentation/blocs/produits_bloc.h"
#include "presentation/screens/produits/dialog_ajout_produit.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/screens/produits/issues_editeur_produit.h"
#include "presentation/screens/produits/produits_screen.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_screen.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_debug.h"

#include <algorithm>
#include <exception>

namespace {
const QString sourceIssues = QStringLiteral("ProduitsScreen");
} // namespace

void ProduitsScreen::_ouvrirDialogueAjoutProduit()
{
    if (_dialogueOuvert)
        return;
    _ouvrirDialogueProduit(std::nullopt);
}

void ProduitsScreen::ouvrirDialogueModificationProduit(const Produit& produit)
{
    if (_dialogueOuvert)
        return;
    _ouvrirDialogueProduit(produit);
}

void ProduitsScreen::_ouvrirDialogueProduit(const std::optional<Produit>& produit)
{
    _dialogueOuvert = true;
    const QPointer<ProduitsScreen> page(this);
    const std::optional<Langue> langue = _configuration->lireLangueSelectionnee();
    const std::optional<qint64> idProduit = produit ? std::optional<qint64>(produit->idProduit) : std::nullopt;
    ParametresDialogAjoutProduit parametres{
        .categories = _blocs.categories,
        .produit = produit,
        .idCategoriePreselectionnee = produit ? std::nullopt : _idCategorieSelectionnee,
        .onSauvegarder =
            [page, idProduit](QVariantMap resultat) {
                if (!page)
                    return;
                if (idProduit)
                    demarrerDetache(_gererModificationProduit(page, *idProduit, std::move(resultat)));
                else
                    page->_gererAjoutProduit(resultat);
            },
        .langueInitiale = langue};
    auto* dialogue = new DialogAjoutProduit(std::move(parametres), this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // The page's shortcuts come back as soon as the dialog closes, before anything queued runs.
    connect(dialogue, &QDialog::finished, this, [this] { _dialogueOuvert = false; });
    dialogue->open();
}

void ProduitsScreen::_gererAjoutProduit(const QVariantMap& resultat)
{
    const std::optional<AjouterProduit> ajout = IssuesEditeurProduit::construireAjout(resultat);
    if (!ajout) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.erreur_aucune_categorie_selectionnee")));
        return;
    }
    // The new product shows in its own category when the chosen one would not list it.
    const QList<qint64> categories = ajout->valeurs.idsCategories.value_or(QList<qint64>{});
    if (!_idCategorieSelectionnee || !categories.contains(*_idCategorieSelectionnee)) {
        _idCategorieSelectionnee = ajout->valeurs.idCategorieDefaut;
        _grilleProduits->reconstruire();
    }
    _blocs.produits->add(*ajout);
}

QCoro::Task<> ProduitsScreen::_uploaderImageApresCreationReussie(QPointer<ProduitsScreen> page, Produit produit, QString chemin)
{
    const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
    try {
        const bool envoye = co_await service->uploaderImageProduit(produit, chemin);
        if (!page)
            co_return;
        if (envoye) {
            page->_blocs.produits->add(RafraichirProduit{.idProduit = produit.idProduit, .synchroniser = false});
            HelperScreen::afficherSnackBarSucces(page, traduire(QStringLiteral("produits.produit_cree_image_uploadee")));
        } else {
            HelperScreen::afficherSnackBarWarning(page, traduire(QStringLiteral("produits.produit_cree_echec_upload")));
        }
    } catch (const std::exception& e) {
        const QString details = QString::fromUtf8(e.what());
        obtenirInstance<ServiceDebug>()->erreur(details, sourceIssues);
        if (page)
            HelperScreen::afficherSnackBarErreur(
                page, traduire(QStringLiteral("erreurs.erreur_upload_image"), {{QStringLiteral("details"), details}}));
    }
}

void ProduitsScreen::_modifierBoutiquesProduit(qint64 idProduit, const QList<qint64>& idsBoutiques)
{
    if (!_produits)
        return;
    const auto trouve = std::find_if(_produits->cbegin(), _produits->cend(),
                                     [idProduit](const Produit& p) { return p.idProduit == idProduit; });
    if (trouve == _produits->cend())
        return;
    const bool retrait = std::any_of(trouve->shopIds.cbegin(), trouve->shopIds.cend(),
                                     [&idsBoutiques](qint64 id) { return !idsBoutiques.contains(id); });
    // Through the web service a shop cannot be taken away: the holder warns and shows its list
    // again. Otherwise the page's product has its new shops at once: the holder publishes no
    // list after a change it accepted.
    if (!retrait || !HelperScreen::estModeApiPourProduits()) {
        auto liste = std::make_shared<QList<Produit>>(*_produits);
        (*liste)[std::distance(_produits->cbegin(), trouve)] = trouve->copyWith({.shopIds = idsBoutiques});
        _produits = std::move(liste);
        _grilleProduits->remplacerProduits(_produits);
    }
    QStringList ids;
    for (const qint64 id : idsBoutiques)
        ids.append(QString::number(id));
    _blocs.produits->add(ModifierProduitParChamp{.idProduit = idProduit,
                                                 .champ = QStringLiteral("shopIds"),
                                                 .nouvelleValeur = ids.join(QLatin1Char(','))});
}

QCoro::Task<> ProduitsScreen::_gererModificationProduit(QPointer<ProduitsScreen> page, qint64 idProduit, QVariantMap resultat)
{
    if (!page || !page->_produits)
        co_return;
    std::optional<Produit> trouve;
    for (const Produit& p : *page->_produits)
        if (p.idProduit == idProduit) {
            trouve = p;
            break;
        }
    // A product no longer listed is dropped without a word.
    if (!trouve)
        co_return;
    const Produit produit = *trouve;
    const QList<QVariantMap> changements = IssuesEditeurProduit::construireModifications(produit, resultat);
    const auto categories = IssuesEditeurProduit::changementCategories(produit, resultat);
    if (const std::optional<QList<qint64>> boutiques = IssuesEditeurProduit::changementBoutiques(produit, resultat))
        page->_modifierBoutiquesProduit(idProduit, *boutiques);
    if (!changements.isEmpty() || categories) {
        page->_blocs.produits->add(ModifierProduitDepuisDialog{
            .idProduit = idProduit,
            .idsCategories = categories ? std::optional<QList<qint64>>(categories->ids) : std::nullopt,
            .idCategorieDefaut = categories ? std::optional<qint64>(categories->defaut) : std::nullopt,
            .modifications = changements});
    }
    const QString chemin = resultat.value(QStringLiteral("chemin_image")).toString();
    if (resultat.value(QStringLiteral("image_modifiee")).toBool() && !chemin.isEmpty()) {
        const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
        try {
            const bool envoye = co_await service->uploaderImageProduit(produit, chemin);
            if (envoye && page) {
                page->_blocs.produits->add(RafraichirProduit{.idProduit = idProduit, .synchroniser = false});
                HelperScreen::afficherSnackBarSucces(page, traduire(QStringLiteral("produits.image_uploadee")));
            } else if (page) {
                HelperScreen::afficherSnackBarWarning(page, traduire(QStringLiteral("produits.produit_cree_echec_upload")));
            }
        } catch (const std::exception& e) {
            const QString details = QString::fromUtf8(e.what());
            obtenirInstance<ServiceDebug>()->erreur(details, sourceIssues);
            if (page)
                HelperScreen::afficherSnackBarErreur(
                    page, traduire(QStringLiteral("erreurs.erreur_upload_image"), {{QStringLiteral("details"), details}}));
        }
    }
    if (page)
        HelperScreen::afficherSnackBarSucces(page, traduire(QStringLiteral("messages.produit_modifie")));
}
