// The products page's commands around the grid: the row menu and its actions, the toolbar's
// actions menu (filters, imports, exports, the shop's product list), the deletion of the
// selected rows, the cell dialogs (descriptions, specific prices, images).
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/blocs/marques_bloc.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/screens/declinaisons/ecran_selection_declinaisons.h"
#include "presentation/screens/produits/cache_prix_speciaux.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/dialog_description_produit.h"
#include "presentation/screens/produits/dialog_images_produit.h"
#include "presentation/screens/produits/dialog_prix_speciaux.h"
#include "presentation/screens/produits/edition_cellule_produit.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/screens/produits/produits_screen.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/drapeau_observable.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/valeur_observable.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/helper_images.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_produits.h"
#include "services/utils/helper_import_entites.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_export.h"
#include "services/utils/service_navigation_web.h"

#include <QCoro/QCoroFuture>
#include <QDialog>
#include <QPromise>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Source name passed to the shared export step by both exports.
const QString sourceActionsPage = QStringLiteral("ProduitsScreen");

// Title of a combination in the given language: a product "Shirt" with the attributes "Red" and
// "M" gives "Shirt - Red, M". The attributes keep the order of the combination's list.
QString nomAvecDeclinaison(const Produit& produit, const DeclinaisonProduit& declinaison, qint64 idLangue)
{
    QStringList valeurs;
    for (const AttributProduit& a : declinaison.attributs)
        valeurs.append(a.nomAttribut);
    return produit.lireNom(idLangue) + QStringLiteral(" - ") + valeurs.join(QStringLiteral(", "));
}

// The loading box of the description editor: the user cannot dismiss it; it goes once the
// product is read.
class BoiteChargement : public QDialog {
public:
    explicit BoiteChargement(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("chargementProduit"));
        setModal(true);
        // Removes the close button from the title bar; the other ways out are handled by reject()
        // below.
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* colonne = new QVBoxLayout(this);
        colonne->addWidget(new IndicateurRotatif(ConstantesInterface::couleurBleuFonce(), 28, 3, this), 0, Qt::AlignCenter);
        colonne->addWidget(new QLabel(traduire(QStringLiteral("produits.chargement_produit")), this), 0, Qt::AlignCenter);
    }
    // Qt sends both the Escape key and a close request through reject(), so an empty body keeps
    // the box open. The code that opened it has to delete it.
    void reject() override {}
};

} // namespace

// --- Toolbar menu ---

void ProduitsScreen::_construireMenuActions()
{
    // Each action carries a fixed value as its data, and both the dispatch and the translation go
    // by that value. The entries are created with an empty text, which the call at the end fills
    // in.
    auto* menu = new QMenu(_boutonActions);
    menu->setObjectName(QStringLiteral("menuActionsProduits"));
    const QList<QPair<QString, Pictogramme>> entrees{{QStringLiteral("vider_filtres"), Pictogramme::filtre},
                                                     {QStringLiteral("importer"), Pictogramme::televerser},
                                                     {QStringLiteral("importer_declinaisons"), Pictogramme::televerser},
                                                     {QStringLiteral("exporter"), Pictogramme::telecharger},
                                                     {QStringLiteral("exporter_declinaisons"), Pictogramme::telecharger},
                                                     {QStringLiteral("ouvrir_site"), Pictogramme::ouvrirNouveau}};
    for (const auto& [valeur, icone] : entrees)
        HelperScreen::construireActionMenu(menu, icone, QString(), valeur);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { _gererActionMenu(action->data().toString()); });
    _boutonActions->setMenu(menu);
    _boutonActions->setPopupMode(QToolButton::InstantPopup);
    _boutonActions->setEnabled(true);
    _traduireMenuActions();
}

// Sets the labels from the actions' data, so it can run again after a language change without
// rebuilding the menu. A new entry needs its value here, in the list that builds the menu and in
// _gererActionMenu; without a label key here its text would be looked up with an empty key.
void ProduitsScreen::_traduireMenuActions()
{
    // Before the menu is built there is nothing to translate.
    if (!_boutonActions->menu())
        return;
    const QHash<QString, QString> libelles{{QStringLiteral("vider_filtres"), QStringLiteral("commun.vider_filtres")},
                                           {QStringLiteral("importer"), QStringLiteral("produits.importer_produits")},
                                           {QStringLiteral("importer_declinaisons"), QStringLiteral("produits.importer_declinaisons")},
                                           {QStringLiteral("exporter"), QStringLiteral("produits.exporter_produits")},
                                           {QStringLiteral("exporter_declinaisons"), QStringLiteral("produits.exporter_declinaisons")},
                                           {QStringLiteral("ouvrir_site"), QStringLiteral("produits.ouvrir_page_produits")}};
    for (QAction* action : _boutonActions->menu()->actions())
        action->setText(traduire(libelles.value(action->data().toString())));
}

// Starts the command whose value the chosen action carries; an unknown value does nothing. The
// exports and the shop page are coroutines started detached, so they get a guarded pointer to the
// page and not a bare one.
void ProduitsScreen::_gererActionMenu(const QString& valeur)
{
    const QPointer<ProduitsScreen> page(this);
    if (valeur == QLatin1String("vider_filtres"))
        _grilleProduits->viderFiltres();
    else if (valeur == QLatin1String("importer"))
        _importerProduits();
    else if (valeur == QLatin1String("importer_declinaisons"))
        _importerDeclinaisons();
    else if (valeur == QLatin1String("exporter"))
        demarrerDetache(_exporterProduits(page));
    else if (valeur == QLatin1String("exporter_declinaisons"))
        demarrerDetache(_exporterDeclinaisons(page));
    else if (valeur == QLatin1String("ouvrir_site"))
        demarrerDetache(_ouvrirSite(page, std::nullopt, std::nullopt));
}

// --- Row menu ---

void ProduitsScreen::_gererClicDroitProduit(const Produit& produit, bool actif, QPoint position,
                                            std::optional<DeclinaisonProduit> declinaison)
{
    // Entries about the clicked row. Opening the product depends on the actif argument and comes
    // with the message for an inactive item; the others are passed as enabled. The label of the
    // combinations entry changes with the kind of row, but its value stays the same.
    QList<EntreeMenu> entrees{
        EntreeMenu{Pictogramme::ouvrirNouveau, traduire(QStringLiteral("produits.menu_ouvrir_produit")),
                   QStringLiteral("ouvrir_produit"), actif, traduire(QStringLiteral("messages.entite_inactive_non_accessible"))},
        EntreeMenu{Pictogramme::modifier, traduire(QStringLiteral("produits.menu_modifier_produit")), QStringLiteral("modifier_produit"), true, {}},
        EntreeMenu{Pictogramme::galerie, traduire(QStringLiteral("produits.menu_modifier_images")), QStringLiteral("modifier_images"), true, {}},
        EntreeMenu{Pictogramme::reglages,
                   traduire(declinaison ? QStringLiteral("produits.menu_modifier_declinaison") : QStringLiteral("produits.menu_gerer_declinaisons")),
                   QStringLiteral("gerer_declinaisons"), true, {}},
        EntreeMenu{Pictogramme::offre, traduire(QStringLiteral("produits.menu_gerer_prix_speciaux")), QStringLiteral("gerer_prix_speciaux"), true, {}}};
    // Mass entries go in a list of their own. Their values lead _gererChoixLigne to the three mass
    // actions, which read the grid's selection and not the clicked product.
    const QList<EntreeMenu> multiples{
        EntreeMenu{Pictogramme::argent, traduire(QStringLiteral("produits.menu_modifier_prix_masse")), QStringLiteral("modifier_prix_masse"), true, {}},
        EntreeMenu{Pictogramme::interrupteur, traduire(QStringLiteral("produits.action_masse_actif")), QStringLiteral("activer_desactiver_masse"), true, {}},
        EntreeMenu{Pictogramme::dossier, traduire(QStringLiteral("produits.action_masse_categorie")), QStringLiteral("changer_categorie_masse"), true, {}}};
    // The deletion entry is built on demand, because its label depends on whether several rows are
    // concerned and, if so, on their number.
    const auto supprimer = [](bool multiple, int nombre) {
        return EntreeMenu{Pictogramme::supprimer,
                          multiple ? traduire(QStringLiteral("produits.menu_supprimer_multiple"), {{QStringLiteral("count"), nombre}})
                                   : traduire(QStringLiteral("produits.supprimer_produit")),
                          QStringLiteral("supprimer"), true, {}};
    };
    const QPointer<ProduitsScreen> page(this);
    // The menu is shown by a detached task that can outlast this call, so the product and the
    // combination are captured by value and the page through a QPointer tested before use.
    const auto choix = [page, produit, declinaison](QString valeur) {
        if (page)
            page->_gererChoixLigne(valeur, produit, declinaison);
    };
    demarrerDetache(HelperScreen::afficherMenuContextuel(supprimer, entrees, this, choix, position,
                                                         QPointer<GrilleDonnees>(_grilleProduits->grille()), multiples));
}

// Dispatches the value of a row menu entry. The values must match those set in
// _gererClicDroitProduit; one that matches no branch does nothing.
void ProduitsScreen::_gererChoixLigne(const QString& valeur, const Produit& produit,
                                      const std::optional<DeclinaisonProduit>& declinaison)
{
    const QPointer<ProduitsScreen> page(this);
    CellulesProduits* cellules = _grilleProduits->cellules();
    if (valeur == QLatin1String("ouvrir_produit"))
        demarrerDetache(_ouvrirSite(page, produit, declinaison));
    else if (valeur == QLatin1String("modifier_produit"))
        ouvrirDialogueModificationProduit(produit);
    else if (valeur == QLatin1String("modifier_images"))
        cellules->gererClicImage(produit);
    else if (valeur == QLatin1String("gerer_declinaisons"))
        cellules->ouvrirPopupPourColonne(QStringLiteral("attributs"), produit, declinaison);
    else if (valeur == QLatin1String("gerer_prix_speciaux") && declinaison)
        cellules->ouvrirPopupPourColonne(QStringLiteral("prix_speciaux"), produit, declinaison);
    else if (valeur == QLatin1String("gerer_prix_speciaux") && !_dialogueOuvert)
        _ouvrirDialogPrixSpeciaux(produit, std::nullopt);
    else if (valeur == QLatin1String("modifier_prix_masse"))
        _ouvrirDialogActionMasse(TypeActionMasse::modifierPrix);
    else if (valeur == QLatin1String("activer_desactiver_masse"))
        _ouvrirDialogActionMasse(TypeActionMasse::activerDesactiver);
    else if (valeur == QLatin1String("changer_categorie_masse"))
        _ouvrirDialogActionMasse(TypeActionMasse::changerCategorie);
    else if (valeur == QLatin1String("supprimer"))
        _supprimerProduitsSelectionnes();
}

// --- Cell dialogs ---

void ProduitsScreen::_ouvrirDialogPrixSpeciaux(const Produit& produit, std::optional<DeclinaisonProduit> declinaison)
{
    // Language id 1 is used when the view has no language yet.
    const qint64 langue = _idLangueVue->valeur().value_or(1);
    // A combination id of 0 stands for the product itself. The subtitle follows the same choice:
    // the product's name alone, or the name followed by the combination's attributes.
    ParametresPrixSpeciaux parametres{
        .idProduit = produit.idProduit,
        .idDeclinaison = declinaison ? declinaison->idDeclinaison : 0,
        .sousTitre = declinaison ? nomAvecDeclinaison(produit, *declinaison, langue) : produit.lireNom(langue)};
    demarrerDetache(_attendrePrixSpeciaux(QPointer<ProduitsScreen>(this), std::move(parametres)));
}

// Opens the combinations screen on top of the navigator's pages. The fin callback tells the caller
// that the screen is over, whether it was shown and then destroyed or could not be shown.
void ProduitsScreen::_ouvrirDeclinaisons(const Produit& produit, const std::optional<DeclinaisonProduit>& declinaison,
                                         std::function<void()> fin)
{
    NavigateurPages* navigateur = NavigateurPages::de(this);
    // Without a navigator no screen will be opened, so the end is signalled at once; otherwise the
    // caller would wait for it forever.
    if (!navigateur) {
        fin();
        return;
    }
    QPointer<ProduitsScreen> page(this);
    const qint64 idProduit = produit.idProduit;
    // A new set of values of a combination is journalled here, against the combination's
    // values in the page's list.
    const auto attributsModifies = [page, idProduit](qint64 idDeclinaison, QList<AttributProduit> attributs) {
        if (!page)
            return;
        // The old attributes are looked up when the change arrives, not when the screen opens, so
        // a second change is compared with the list as it then stands. The old value stays empty
        // if the product or the combination is not in the list.
        QList<AttributProduit> anciens;
        if (const Produit* p = page->_grilleProduits->cellules()->produit(idProduit)) {
            for (const DeclinaisonProduit& d : p->declinaisons) {
                if (d.idDeclinaison == idDeclinaison)
                    anciens = d.attributs;
            }
        }
        page->_edition->modifierProduitParChamp(idProduit, QStringLiteral("attributs"), QVariant::fromValue(anciens),
                                                QVariant::fromValue(attributs), idDeclinaison);
    };
    auto* ecran = new EcranSelectionDeclinaisons(
        EcranSelectionDeclinaisons::Blocs{.produits = _blocs.produits, .attributs = _blocs.attributs}, produit,
        attributsModifies, declinaison ? std::optional<qint64>(declinaison->idDeclinaison) : std::nullopt);
    // The end is tied to the destruction of the screen, however it comes about. With the page as
    // context, the callback is dropped if the page goes first.
    connect(ecran, &QObject::destroyed, this, [fin = std::move(fin)] { fin(); });
    navigateur->empiler(ecran);
}

QCoro::Task<> ProduitsScreen::_attendrePrixSpeciaux(QPointer<ProduitsScreen> page, ParametresPrixSpeciaux parametres)
{
    // QCoro tasks start at once, so this line still runs inside the caller's call, where the page
    // is alive. The pointer needs a test only after the first wait.
    page->_dialogueOuvert = true;
    co_await DialogPrixSpeciaux::afficher(page, parametres);
    if (!page)
        co_return;
    page->_dialogueOuvert = false;
    // The cells are told that the dialog has ended, after the flag is cleared; the other cell
    // dialogs of this page end in the same order.
    page->_grilleProduits->cellules()->terminerDialogue();
    // The "%" markers are read again: a price added or deleted shows at once.
    page->_cachePrixSpeciaux->invalider();
    co_await _prechargerCachePrixSpeciaux(page);
}

// Opens the images dialog without blocking. The flag set here is cleared by the finished handler,
// which runs whether the dialog is accepted or rejected.
void ProduitsScreen::_ouvrirDialogImages(const Produit& produit)
{
    _dialogueOuvert = true;
    auto* dialogue = new DialogImagesProduitWidget(produit, {}, this);
    // The dialog deletes itself once closed; nothing here keeps a pointer to it.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // Images added or deleted changed the product in the local store: its rows read it again.
    connect(dialogue, &QDialog::finished, this, [this, idProduit = produit.idProduit] {
        _blocs.produits->add(RafraichirProduit{.idProduit = idProduit, .synchroniser = false});
        _dialogueOuvert = false;
        _grilleProduits->cellules()->terminerDialogue();
    });
    dialogue->open();
}

// Reads the full product behind a loading box, then opens the description editor on it. The task
// ends as soon as the editor is open: saving and closing come later through the callbacks, which
// hold their own copies.
QCoro::Task<> ProduitsScreen::_ouvrirDialogDescription(QPointer<ProduitsScreen> page, qint64 idProduit, bool estDescriptionCourte)
{
    page->_dialogueOuvert = true;
    // The box is a child of the page and would be destroyed with it during the read. The QPointer
    // is then null, and the delete further down does nothing.
    QPointer<QDialog> boite = new BoiteChargement(page);
    boite->open();
    // Shared ending, used both when the read fails and when the editor closes, so that the flag
    // and the cells are released on either path.
    const auto terminer = [page] {
        if (!page)
            return;
        page->_dialogueOuvert = false;
        page->_grilleProduits->cellules()->terminerDialogue();
    };
    const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
    std::optional<Produit> complet;
    // The error text is kept aside so that the box is removed and the page tested before any
    // message is shown.
    std::optional<QString> echec;
    try {
        complet = co_await service->lireProduitComplet(idProduit);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // Deleted on success and on failure alike, and before the page test. Since the box ignores
    // reject(), nothing else would remove it while the page lives.
    delete boite;
    if (!page)
        co_return;
    // Two failures meet here: an exception, whose text is shown, and a read that found no product,
    // which has a message of its own.
    if (echec || !complet) {
        HelperScreen::afficherSnackBarErreur(
            page, echec ? traduire(QStringLiteral("commun.erreur_generique"), {{QStringLiteral("erreur"), *echec}})
                        : traduire(QStringLiteral("produits.erreur_chargement_produit")));
        terminer();
        co_return;
    }
    const Produit produit = *complet;
    // The editor outlives this coroutine, so the save callback captures the product by value. That
    // copy is also the state the edited texts are compared with later.
    auto* dialogue = new DialogEditionDescription(
        produit, estDescriptionCourte,
        [page, produit, estDescriptionCourte](TextesParLangue textes) {
            if (page)
                page->_enregistrerDescriptions(produit, estDescriptionCourte, textes);
        },
        [] {}, page);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialogue, &QDialog::finished, page, terminer);
    dialogue->open();
}

// Shows the new text in the grid at once, then sends one change per language whose text differs
// from what the editor opened with. The refresh at the end is requested even when no language
// changed.
void ProduitsScreen::_enregistrerDescriptions(const Produit& produit, bool estDescriptionCourte, const TextesParLangue& textes)
{
    const QString champ = estDescriptionCourte ? QStringLiteral("descriptionCourte") : QStringLiteral("description");
    const qint64 langueLigne = _idLangueVue->valeur().value_or(1);
    // The cell shows the text of the row's language, or the first text if that language is not
    // among them. With texts for languages 2 and 1, a view in language 1 shows the second text and
    // a view in language 3 shows the first.
    QString texteCellule = textes.isEmpty() ? QString() : textes.constFirst().second;
    for (const auto& [idLangue, html] : textes) {
        if (idLangue == langueLigne)
            texteCellule = html;
    }
    _grilleProduits->cellules()->definirValeurModifiee(produit.idProduit, champ, texteCellule);
    for (const auto& [idLangue, html] : textes) {
        // A language the user left as it opened is not a change: rewriting it would journal it.
        if (html == DialogEditionDescription::texteDeDepart(produit, idLangue, estDescriptionCourte))
            continue;
        // The old value comes from the product as it was read before editing; it stays empty when
        // the product has no entry for this language.
        QString ancienne;
        for (const ProduitLangue& l : produit.langues) {
            if (l.idLangue == idLangue) {
                ancienne = estDescriptionCourte ? l.descriptionCourte : l.description;
                break;
            }
        }
        _blocs.produits->add(ModifierProduitParChamp{.idProduit = produit.idProduit,
                                                     .champ = champ,
                                                     .ancienneValeur = QVariant(ancienne),
                                                     .nouvelleValeur = html,
                                                     .idLangue = idLangue});
    }
    const QPointer<ProduitsScreen> page(this);
    const qint64 idProduit = produit.idProduit;
    // The re-read is requested half a second after the changes were sent, not right behind them,
    // and without synchronisation. The timer has the page as context and is dropped with it.
    QTimer::singleShot(500, this, [page, idProduit] {
        if (page)
            page->_blocs.produits->add(RafraichirProduit{.idProduit = idProduit, .synchroniser = false});
    });
}

// --- Shop pages ---

QCoro::Task<> ProduitsScreen::_ouvrirSite(QPointer<ProduitsScreen> page, std::optional<Produit> produit,
                                          std::optional<DeclinaisonProduit> declinaison)
{
    // The server manager is copied out of the page before the first wait, so the work that follows
    // does not depend on the page.
    const std::shared_ptr<GestionnaireServeurs> serveurs = page->_gererServeurs;
    const std::shared_ptr<ServiceNavigationWeb> navigation = obtenirInstance<ServiceNavigationWeb>();
    std::optional<QString> echec;
    // Starts as true so that the paths that never reach the browser, no server or an exception,
    // are not mistaken for a refused link.
    bool ouvert = true;
    bool sansServeur = false;
    try {
        const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
        if (!serveur) {
            sansServeur = true;
        } else {
            const QString adresse = produit ? navigation->construireUrlProduit(*serveur, *produit, declinaison)
                                            : navigation->construireUrlPageProduits(*serveur);
            ouvert = co_await navigation->ouvrirUrl(adresse);
        }
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!page)
        co_return;
    // The causes are tested from the most specific: no server, then an exception with its text,
    // then a link that could not be opened. A successful opening shows nothing.
    if (sansServeur)
        HelperScreen::afficherSnackBarWarning(page, traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
    else if (echec)
        HelperScreen::afficherSnackBarErreur(
            page, traduire(produit ? QStringLiteral("commun.erreur_generique") : QStringLiteral("marques.messages.erreur_ouverture_site"),
                           {{QStringLiteral("erreur"), *echec}}));
    else if (!ouvert)
        HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("messages.erreur_ouverture_lien")));
}

// --- Deletion ---

namespace {

// Sends the deletion to the holder and waits for its end: true when it ended with a deletion
// (all deleted, or a cancellation with those deleted so far), false on an error.
QCoro::Task<bool> supprimerEtAttendre(std::shared_ptr<ProduitsBloc> bloc, QObject* contexte, QList<qint64> ids,
                                      std::shared_ptr<DrapeauObservable> annulation)
{
    // Turns the holder's stream of states into one awaitable result: the first deleted or error
    // state settles the promise, and other states are passed over.
    auto fin = std::make_shared<QPromise<bool>>();
    fin->start();
    // The listener has to disconnect itself, but its connection is known only once it has been
    // registered; the shared slot lets the lambda reach it.
    auto connexion = std::make_shared<QMetaObject::Connection>();
    *connexion = bloc->ecouter(contexte, [fin, connexion](const ProduitsState& etat) {
        const bool supprime = std::holds_alternative<ProduitSupprime>(etat);
        if (supprime || std::holds_alternative<ProduitsErreur>(etat)) {
            // Disconnected before the result is given, so that a later state cannot settle the
            // same promise twice.
            QObject::disconnect(*connexion);
            fin->addResult(supprime);
            fin->finish();
        }
    });
    // The listener is already in place when the deletion is sent, so an answer cannot come before
    // anyone is listening.
    bloc->add(SupprimerProduits{.idsProduits = ids, .annulation = std::move(annulation)});
    QFuture<bool> attente = fin->future();
    co_await attente;
    // The result is read only if one was stored, as a future can finish without any; that case
    // counts as a failure.
    co_return attente.resultCount() > 0 && attente.result();
}

} // namespace

// Supplies the shared deletion step with what is specific to products: how to delete a batch or a
// single product, how to mark the rows, and what to reset afterwards. The callbacks go through a
// QPointer because the page may be gone when they run.
void ProduitsScreen::_supprimerProduitsSelectionnes()
{
    const QPointer<ProduitsScreen> page(this);
    OptionsSuppressionLot options;
    options.nomColonneId = QStringLiteral("id_produit");
    options.onConfirmationLot = [page](QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                       std::function<QCoro::Task<>(qint64)> parElement) -> QCoro::Task<bool> {
        if (!page)
            co_return false;
        // Each product the holder reports deleted runs the shared step: progress, its journal
        // entries cleared.
        page->_parElementLot = std::move(parElement);
        const std::shared_ptr<ProduitsBloc> bloc = page->_blocs.produits;
        const bool reussi = co_await supprimerEtAttendre(bloc, page, ids, annulation);
        // Emptied once the batch is over, whether it succeeded or not, so that a later deletion
        // does not run this batch's step.
        if (page)
            page->_parElementLot = {};
        co_return reussi;
    };
    options.onMarquerSelection = [page](QList<qint64> ids) {
        if (page)
            page->_marquerSuppression(ids, EtatSuppressionLigne::selectionnee);
    };
    options.onMarquerEnCours = [page](QList<qint64> ids) {
        if (page)
            page->_marquerSuppression(ids, EtatSuppressionLigne::enCours);
    };
    // An empty list only clears the marks; the state passed with it is not used.
    options.onNettoyerMarquage = [page] {
        if (page)
            page->_marquerSuppression({}, EtatSuppressionLigne::selectionnee);
    };
    demarrerDetache(HelperScreen::supprimerElementsAvecLot(
        QStringLiteral("produits.aucun_produit"), this, QStringLiteral("commun.entites.produit"), QStringLiteral("name"),
        [page](qint64 id) -> QCoro::Task<bool> {
            if (!page)
                co_return false;
            // The product's journal entries go only once it is gone.
            const QList<qint64> ids{id};
            // A null flag: a deletion made one product at a time offers no cancellation to the
            // holder.
            const std::shared_ptr<DrapeauObservable> sansAnnulation;
            co_return co_await supprimerEtAttendre(page->_blocs.produits, page, ids, sansAnnulation);
        },
        [page] {
            // The deleted rows are no longer selected, so the count goes back to zero before the
            // delete button is updated from it.
            if (!page)
                return;
            page->_nombreSelections = 0;
            page->_actualiserBoutonSupprimer();
        },
        _grilleProduits->grille(), TypeEntite::produit, std::move(options)));
}

// Earlier marks are removed first, so each call replaces the whole marking: rows go from selected
// to being deleted without keeping both states, and an empty list leaves none.
void ProduitsScreen::_marquerSuppression(const QList<qint64>& ids, EtatSuppressionLigne etat)
{
    _grilleProduits->viderEtatsSuppression();
    if (!ids.isEmpty())
        _grilleProduits->marquerSuppression(ids, etat);
}

// --- Exports ---

QCoro::Task<> ProduitsScreen::_exporterProduits(QPointer<ProduitsScreen> page)
{
    const auto* charge = std::get_if<ProduitsCharges>(&page->_blocs.produits->etat());
    if (!charge || !charge->produits)
        co_return;
    // The list is copied before the first wait, because the pointer above looks into the holder's
    // state, which may be replaced while this task is suspended.
    const QList<Produit> produits = *charge->produits;
    const qint64 idLangue = page->_configuration->lireIdLangueSelectionnee();
    const std::optional<QString> base = co_await _lireUrlBaseImages(page);
    if (!page)
        co_return;
    // The language and the image address are captured by value, so a language chosen during the
    // export does not change it.
    const std::function<QCoro::Task<bool>(QList<Produit>, QWidget*)> etape = [idLangue, base](QList<Produit> liste,
                                                                                              QWidget* contexte) {
        return ServiceExport::pourProduits(idLangue, base).exporter(std::move(liste), contexte);
    };
    co_await HelperScreen::exporterAvecFeedback<Produit>(
        QStringLiteral("produits.erreur_export"), QStringLiteral("produits.produits_exportes_succes"),
        QStringLiteral("produits.aucun_produit_exporter"), page, etape, produits, sourceActionsPage, QStringLiteral("produits"));
}

QCoro::Task<> ProduitsScreen::_exporterDeclinaisons(QPointer<ProduitsScreen> page)
{
    const auto* charge = std::get_if<ProduitsCharges>(&page->_blocs.produits->etat());
    if (!charge || !charge->produits)
        co_return;
    // The combinations of all the loaded products are put in one list, in product order. This is
    // done before the first wait, while the pointer into the holder's state still holds.
    QList<DeclinaisonProduit> declinaisons;
    for (const Produit& p : *charge->produits)
        declinaisons.append(p.declinaisons);
    const std::optional<QString> base = co_await _lireUrlBaseImages(page);
    if (!page)
        co_return;
    const std::shared_ptr<ServiceAttributs> attributs = obtenirInstance<ServiceAttributs>();
    // The attribute groups are indexed by id for the export; if an id came twice, the last group
    // read would replace the first.
    QMap<qint64, GroupeAttribut> groupes;
    for (const GroupeAttribut& g : co_await attributs->obtenirGroupes())
        groupes.insert(g.idGroupeAttribut, g);
    if (!page)
        co_return;
    const std::function<QCoro::Task<bool>(QList<DeclinaisonProduit>, QWidget*)> etape =
        [groupes, base](QList<DeclinaisonProduit> liste, QWidget* contexte) {
            return ServiceExport::pourDeclinaisons(groupes, base).exporter(std::move(liste), contexte);
        };
    co_await HelperScreen::exporterAvecFeedback<DeclinaisonProduit>(
        QStringLiteral("produits.erreur_export"), QStringLiteral("produits.declinaisons_exportees_succes"),
        QStringLiteral("produits.aucune_declinaison_exporter"), page, etape, declinaisons, sourceActionsPage,
        QStringLiteral("declinaisons"));
}

// Gives the base address of the images for the current server, or nothing when there is none; both
// exports then go on with an absent address.
QCoro::Task<std::optional<QString>> ProduitsScreen::_lireUrlBaseImages(QPointer<ProduitsScreen> page)
{
    const std::shared_ptr<GestionnaireServeurs> serveurs = page->_gererServeurs;
    const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
    if (!serveur)
        co_return std::nullopt;
    co_return HelperImages::lireUrlBaseSansApi(HelperImages::lireUrlBaseImages(*serveur));
}

// --- Imports ---

void ProduitsScreen::_importerProduits()
{
    _importer(false);
}

void ProduitsScreen::_importerDeclinaisons()
{
    _importer(true);
}

// Shared by both imports: fills in the contract of the import dialog, with the flag choosing the
// entity, the row handler and what is reloaded at the end, then opens the dialog.
void ProduitsScreen::_importer(bool declinaisons)
{
    // Shared by the row callbacks, which outlive this call, so one helper serves all the rows of
    // an import.
    auto helper = std::make_shared<HelperImportEntites>(obtenirInstance<ServiceDebug>());
    const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
    const QHash<QString, bool> colonnes = _colonnesVisibles;
    // Product rows get the category selected when the dialog was opened; the reload at the end
    // uses the one selected at that moment.
    const std::optional<qint64> categorie = _idCategorieSelectionnee;
    const QPointer<ProduitsScreen> page(this);
    ContratDialogImport contrat;
    contrat.typeEntite = declinaisons ? TypeEntiteImport::declinaisons : TypeEntiteImport::produits;
    contrat.libelleEntite = traduire(declinaisons ? QStringLiteral("commun.declinaisons") : QStringLiteral("commun.produits"));
    // The update flag given with each row matters only for products; for combinations it is
    // ignored.
    if (declinaisons)
        contrat.onImporterLigne = [helper](DonneesImportLigne ligne, bool) { return helper->importerDeclinaison(std::move(ligne)); };
    else
        contrat.onImporterLigne = [helper, categorie](DonneesImportLigne ligne, bool miseAJour) {
            return helper->importerProduit(std::move(ligne), miseAJour, categorie);
        };
    contrat.verifierExistence = [service](qint64 id) -> QCoro::Task<bool> {
        const std::optional<Produit> produit = co_await service->lireProduitParId(id);
        co_return produit.has_value();
    };
    contrat.onTermine = [page, colonnes, declinaisons] {
        if (!page)
            return;
        // Both flags are set before the reload is requested, so _appliquerApresImport finds them
        // whenever the products arrive.
        page->_trierParIdApresImport = true;
        page->_recreerGrilleApresImport = true;
        // Combinations force a synchronisation of the products and products do not. Without a
        // selected category an invalid QVariant is sent, not a category id of 0.
        page->_blocs.produits->add(ChargerProduits{.colonnesVisibles = colonnes,
                                                   .forcerSynchronisation = declinaisons,
                                                   .categories = page->_idCategorieSelectionnee
                                                                     ? QVariant::fromValue<qint64>(*page->_idCategorieSelectionnee)
                                                                     : QVariant(),
                                                   .onProgression = page->_rappelProgression()});
        // Imported combinations can affect attributes and their values, so only these are reloaded
        // with the products; a product import reloads features, brands, suppliers and categories
        // instead, without forcing a synchronisation.
        if (declinaisons) {
            page->_blocs.attributs->add(ChargerAttributs{.forcerSynchronisation = true, .avecValeurs = true});
            return;
        }
        page->_blocs.caracteristiques->add(ChargerCaracteristiques{.forcerSynchronisation = false, .avecValeurs = true});
        page->_blocs.marques->add(ChargerMarques{.forcerSynchronisation = false});
        page->_blocs.fournisseurs->add(ChargerFournisseurs{.forcerSynchronisation = false});
        page->_blocs.categories->add(ChargerCategories{.forcerSynchronisation = false});
    };
    _dialogueOuvert = true;
    // The lambda captures nothing and takes parameters instead: a coroutine keeps its parameters
    // in its own frame, whereas captures would vanish with this temporary lambda at the end of the
    // statement, while the dialog is still open.
    demarrerDetache([](QPointer<ProduitsScreen> hote, ContratDialogImport c) -> QCoro::Task<> {
        co_await DialogImport::afficher(hote, std::move(c));
        if (hote)
            hote->_dialogueOuvert = false;
    }(page, std::move(contrat)));
}

// After an import's reload: a new grid sorted by id.
void ProduitsScreen::_appliquerApresImport()
{
    // A reload that does not follow an import leaves the grid, with its current sort, as it is.
    if (!_recreerGrilleApresImport)
        return;
    // The flag is used up here, so the next ordinary reload does not rebuild the grid again.
    _recreerGrilleApresImport = false;
    // exchange() reads the sort request and clears it in one step, so it applies to a single
    // rebuild.
    if (std::exchange(_trierParIdApresImport, false))
        _grilleProduits->reconstruireTrieParId();
    else
        _grilleProduits->reconstruire();
}
