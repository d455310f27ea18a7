// The products page's product editor: opening it in both modes, and what the page makes of
// its result (the creation, the upload of the image chosen, an edit's changes).
#include "config/exceptions.h"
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
// Both upload failures below, after a creation and after an edit, are logged under this one source
// name.
const QString sourceIssues = QStringLiteral("ProduitsScreen");
} // namespace

// Passing no product is what puts the editor in creation mode. A request made while an editor is
// open is dropped, not queued.
void ProduitsScreen::_ouvrirDialogueAjoutProduit()
{
    if (_dialogueOuvert)
        return;
    _ouvrirDialogueProduit(std::nullopt);
}

// The passed product is only the fallback, used when the holder has none under that id.
void ProduitsScreen::ouvrirDialogueModificationProduit(const Produit& produit)
{
    if (_dialogueOuvert)
        return;
    // The row that asked may come from a list older than the last change: the holder's product.
    _ouvrirDialogueProduit(_blocs.produits->produitActuel(produit.idProduit).value_or(produit));
}

// Shared by both modes, told apart by whether a product is given. It raises the flag without
// testing it, so the callers must check it first. The dialog doesn't block: the result comes back
// later through onSauvegarder.
void ProduitsScreen::_ouvrirDialogueProduit(const std::optional<Produit>& produit)
{
    _dialogueOuvert = true;
    // The callback holds a guarded pointer, as the page may be gone when it runs, and its own copy
    // of the product, which stays the reference the user's changes are measured against.
    const QPointer<ProduitsScreen> page(this);
    const std::optional<Langue> langue = _configuration->lireLangueSelectionnee();
    // The category selected in the pane is only proposed for a creation; an edited product already
    // has its own.
    ParametresDialogAjoutProduit parametres{
        .categories = _blocs.categories,
        .produit = produit,
        .idCategoriePreselectionnee = produit ? std::nullopt : _idCategorieSelectionnee,
        .onSauvegarder =
            [page, produit](QVariantMap resultat) {
                if (!page)
                    return;
                // An edit has to read the local store first, so it runs as a detached coroutine; a
                // creation is handled at once.
                if (produit)
                    demarrerDetache(_gererModificationProduit(page, *produit, std::move(resultat)));
                else
                    page->_gererAjoutProduit(resultat);
            },
        .langueInitiale = langue};
    auto* dialogue = new DialogAjoutProduit(std::move(parametres), this);
    // The dialog deletes itself on closing, which is why the page keeps no pointer to it.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // The page's shortcuts come back as soon as the dialog closes, before anything queued runs.
    connect(dialogue, &QDialog::finished, this, [this] { _dialogueOuvert = false; });
    dialogue->open();
}

void ProduitsScreen::_gererAjoutProduit(const QVariantMap& resultat)
{
    const std::optional<AjouterProduit> ajout = IssuesEditeurProduit::construireAjout(resultat);
    // Without a usable addition the user gets the message and nothing is sent to the holder.
    if (!ajout) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.erreur_aucune_categorie_selectionnee")));
        return;
    }
    // The new product shows in its own category when the chosen one would not list it.
    const QList<qint64> categories = ajout->valeurs.idsCategories.value_or(QList<qint64>{});
    // With category 5 selected and a product in 2 and 7 whose default is 2, the selection moves to
    // 2; a product in 2 and 5 leaves it on 5. With no selection it moves to the default category.
    // This is done before the addition is sent, so the page is already on the right category when
    // the holder answers.
    if (!_idCategorieSelectionnee || !categories.contains(*_idCategorieSelectionnee)) {
        _idCategorieSelectionnee = ajout->valeurs.idCategorieDefaut;
        _grilleProduits->reconstruire();
    }
    _blocs.produits->add(*ajout);
}

// The product and the path are taken by value because the coroutine suspends: references to the
// caller's variables could dangle after the wait. A refused upload gives a warning, an exception
// an error, and in both cases the product itself stays created.
QCoro::Task<> ProduitsScreen::_uploaderImageApresCreationReussie(QPointer<ProduitsScreen> page, Produit produit, QString chemin)
{
    const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
    try {
        const bool envoye = co_await service->uploaderImageProduit(produit, chemin);
        // The page may be destroyed during the upload. The image is then already sent; just the
        // refresh and the message are lost.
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
        // Logged before the page is tested, so the failure leaves a trace even when nobody is
        // there to see the message.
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
    // True when at least one present shop is missing from the new list: going from 1, 2, 3 to 1, 3
    // loses 2, while going from 1, 2 to 1, 2, 3 loses none.
    const bool retrait = std::any_of(trouve->shopIds.cbegin(), trouve->shopIds.cend(),
                                     [&idsBoutiques](qint64 id) { return !idsBoutiques.contains(id); });
    // Through the web service a shop cannot be taken away: the holder warns and shows its list
    // again. Otherwise the page's product has its new shops at once, on a copy of the list
    // until the holder publishes its own list with them.
    if (!retrait || !HelperScreen::estModeApiPourProduits()) {
        // The iterator belongs to the old list, so it is turned into an index to reach the same
        // product in the copy. It must not be used once _produits points to the new list, as the
        // old one may be freed then.
        auto liste = std::make_shared<QList<Produit>>(*_produits);
        (*liste)[std::distance(_produits->cbegin(), trouve)] = trouve->copyWith({.shopIds = idsBoutiques});
        _produits = std::move(liste);
        _grilleProduits->remplacerProduits(_produits);
    }
    QStringList ids;
    for (const qint64 id : idsBoutiques)
        ids.append(QString::number(id));
    // Sent in both cases, even when the page's list was left alone, since the holder is the one
    // that answers a refused removal. The shops travel as one text: 1 and 3 become "1,3".
    _blocs.produits->add(ModifierProduitParChamp{.idProduit = idProduit,
                                                 .champ = QStringLiteral("shopIds"),
                                                 .nouvelleValeur = ids.join(QLatin1Char(','))});
}

// Runs detached, hence the values taken by copy and the page tested again after each wait. The
// order is: read the stored product, send the shops, send the other changes and categories, then
// upload the image.
QCoro::Task<> ProduitsScreen::_gererModificationProduit(QPointer<ProduitsScreen> page, Produit ouvert, QVariantMap resultat)
{
    const qint64 idProduit = ouvert.idProduit;
    // A product no longer listed is dropped without a word.
    if (!page || !page->_blocs.produits->produitActuel(idProduit))
        co_return;
    const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
    std::optional<Produit> stocke;
    std::optional<QString> echecLecture;
    try {
        stocke = co_await service->lireProduitParId(idProduit);
    } catch (...) {
        // The error is kept as text and not shown here, so that the page is tested first and one
        // place reports both a failed read and a product that wasn't found.
        echecLecture = texteErreur(std::current_exception());
    }
    if (!page)
        co_return;
    // Either failure ends the edit before anything is sent: without the stored product there are
    // no old values to give.
    if (echecLecture || !stocke) {
        HelperScreen::afficherSnackBarErreur(
            page, echecLecture ? traduire(QStringLiteral("commun.erreur_generique"), {{QStringLiteral("erreur"), *echecLecture}})
                               : traduire(QStringLiteral("produits.erreur_chargement_produit")));
        co_return;
    }
    // What the user changed is told against what the editor showed; each change's old value is
    // the one the local store holds now.
    const QList<QVariantMap> changements = IssuesEditeurProduit::anciennesValeursDe(
        IssuesEditeurProduit::construireModifications(ouvert, resultat),
        IssuesEditeurProduit::construireModifications(*stocke, resultat));
    const Produit& produit = *stocke;
    // Categories and shops are compared with what the editor showed, not with the stored product,
    // so only what the user touched counts as a change.
    const auto categories = IssuesEditeurProduit::changementCategories(ouvert, resultat);
    if (const std::optional<QList<qint64>> boutiques = IssuesEditeurProduit::changementBoutiques(ouvert, resultat))
        page->_modifierBoutiquesProduit(idProduit, *boutiques);
    // A change of categories alone is enough to send the event, with an empty list of
    // modifications. Untouched categories go as absent values, not as an empty list.
    if (!changements.isEmpty() || categories) {
        page->_blocs.produits->add(ModifierProduitDepuisDialog{
            .idProduit = idProduit,
            .idsCategories = categories ? std::optional<QList<qint64>>(categories->ids) : std::nullopt,
            .idCategorieDefaut = categories ? std::optional<qint64>(categories->defaut) : std::nullopt,
            .modifications = changements});
    }
    const QString chemin = resultat.value(QStringLiteral("chemin_image")).toString();
    // Both are needed: a path alone doesn't mean the image was changed, and a changed image
    // without a path leaves nothing to upload.
    if (resultat.value(QStringLiteral("image_modifiee")).toBool() && !chemin.isEmpty()) {
        const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
        try {
            const bool envoye = co_await service->uploaderImageProduit(produit, chemin);
            // When the page is gone neither branch runs, whatever the upload returned.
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
