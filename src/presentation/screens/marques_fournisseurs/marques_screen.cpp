/*
 * Builds the brand page on top of PageCatalogue: its table of settings, the logo column, and the
 * flows that add, edit and export brands. The holder's states come in through the listener set in
 * the constructor, and changes go back to it as events or through the base's sending helpers.
 * Logos take a separate path: detached coroutines upload or delete them through ServiceMarques.
 * Those coroutines hold the page through a QPointer and test it after the await, before they touch
 * the page again. The flag _dialogueOuvert is shared by the logo dialog and the two editors, which
 * do not open while it is set.
 */
#include "presentation/screens/marques_fournisseurs/marques_screen.h"

#include "config/exceptions.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/marques_bloc.h"
#include "presentation/screens/marques_fournisseurs/dialog_ajout_marque.h"
#include "presentation/screens/marques_fournisseurs/dialog_image_widget.h"
#include "presentation/screens/marques_fournisseurs/images_marques.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/grille/cles_export.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/screens/marques_fournisseurs/page_catalogue_impl.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/helper_images.h"
#include "services/data_management/service_marques.h"
#include "services/utils/helper_import_entites.h"
#include "services/utils/resultat_import_ligne.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_export.h"
#include "services/utils/service_navigation_web.h"

#include <QPainter>

// Emits the members of this kind's PageCatalogue here, which needs the bodies from
// page_catalogue_impl.h. The member template _recevoirEtat is not covered by an explicit
// instantiation; its use in the constructor below instantiates it.
template class PageCatalogue<DescriptionBlocMarques, MarquesBloc, Marque>;

MarquesScreen::MarquesScreen(std::shared_ptr<MarquesBloc> bloc, QWidget* parent)
    : PageCatalogue(genre(), std::move(bloc), &HelperImportEntites::importerMarque, parent),
      _vignettes(new VignettesMarques(this))
{
    setObjectName(QStringLiteral("marquesScreen"));
    // The thumbnails find logos outside of painting, so a change has to ask for a new drawing; the
    // cells then read the new content through vignette().
    connect(_vignettes, &VignettesMarques::redessinerDemande, this, [this] { _redessinerGrille(); });
    _bloc->ecouter(this, [this](const MarquesState& etat) {
        // Has to come before _recevoirEtat: the logo of a finished creation must be stored by the
        // time the end-of-add step reaches _apresAjout, which would otherwise find none and skip
        // the upload.
        _suivreLogosEnAttente(etat);
        _recevoirEtat(etat);
    });
    _initialiser();
}

MarquesScreen::~MarquesScreen()
{
    // Called here, while this class and the base's list and index are still whole. The QPointer
    // captured by the cell functions is cleared only when the QWidget part is destroyed, so after
    // this body it would still look valid while _entites is already gone.
    _detruireGrille();
}

PageMarquesFournisseurs::Genre MarquesScreen::genre()
{
    return Genre{.catalogue = GenreCatalogue::marques,
                 .typeEntite = TypeEntite::marque,
                 .typeSynchronisation = TypeSynchronisation::marques,
                 .operationModifier = TypeOperation::modifierMarque,
                 .pictogramme = Pictogramme::usine,
                 .cleTitre = QStringLiteral("marques.gestion_titre"),
                 .cleAjouter = QStringLiteral("commun.ajouter_marque"),
                 .cleSupprimer = QStringLiteral("marques.menu_supprimer"),
                 .cleSupprimerMultiple = QStringLiteral("marques.menu_supprimer_multiple"),
                 .cleOuvrirSite = QStringLiteral("marques.ouvrir_page_marques"),
                 .valeurOuvrir = QStringLiteral("ouvrir_marque"),
                 .cleMenuOuvrir = QStringLiteral("marques.menu_ouvrir_marque"),
                 .valeurModifier = QStringLiteral("modifier_marque"),
                 .cleMenuModifier = QStringLiteral("marques.menu_modifier_marque"),
                 .typeImport = TypeEntiteImport::marques,
                 .cleLibelleImport = QStringLiteral("commun.marques"),
                 .cleCompteur = QStringLiteral("marques.compteur"),
                 .cleAucun = QStringLiteral("marques.aucune_marque"),
                 .cleEntite = QStringLiteral("commun.entites.marque"),
                 .cleEtatVide = QStringLiteral("marques.etat_vide_description"),
                 .cleChargement = QStringLiteral("messages_synchronisation.chargement_marques"),
                 .typeAjoute = QStringLiteral("marque"),
                 .typeCharges = QStringLiteral("marques"),
                 .source = QStringLiteral("MarquesScreen"),
                 .etapes = {{0, "sync_etapes.connexion", Pictogramme::wifi},
                            {30, "commun.marques", Pictogramme::usine},
                            {60, "sync_etapes.traductions", Pictogramme::traduction},
                            {90, "sync_etapes.sauvegarde", Pictogramme::sauvegarder},
                            {100, "sync_etapes.termine", Pictogramme::succes}}};
}

QList<LigneGrille> MarquesScreen::_lignes(qint64 idLangue) const
{
    return ColonnesMarquesFournisseurs::convertirMarquesEnRows(_entites, idLangue);
}

// Dresses the logo column alone and returns false for the others, leaving their options untouched.
// The cell functions keep no brand: they take the id from the row and look it up at each call, so
// they follow the page's list when it is replaced.
bool MarquesScreen::_habillerColonne(const DefinitionColonneCatalogue& d, OptionsColonne& options)
{
    if (d.dessin != DessinColonne::logo)
        return false;
    QPointer<MarquesScreen> moi(this);
    RenduCellule rendu;
    rendu.peindre = [moi](QPainter& peintre, const ContexteCellule& c) {
        if (!moi)
            return;
        // The pointer leads into _entites and is used at once, never stored, because a new list
        // would invalidate it. A row whose id is no longer in the index paints nothing here.
        if (const Marque* marque = moi->_trouverParId(idDeLigne(c.ligne)))
            WidgetImageMarquePetite::peindre(peintre, c.zone, moi->_vignettes->vignette(*marque));
    };
    rendu.surClic = [moi](const LigneGrille& ligne) {
        if (!moi)
            return;
        if (const Marque* marque = moi->_trouverParId(idDeLigne(ligne)))
            moi->_gererClicImage(*marque);
    };
    // Uses the same index as the click function, so a cell is clickable exactly when a click would
    // find its brand.
    rendu.cliquable = [moi](const LigneGrille& ligne) { return moi && moi->_contient(idDeLigne(ligne)); };
    options.renderer = std::move(rendu);
    options.tooltip = [](const LigneGrille&) { return traduire(QStringLiteral("messages.cliquer_voir_image")); };
    return true;
}

// Opens the logo dialog without blocking. Both callbacks capture the brand by value, since the
// reference received leads into _entites, which a new state can replace while the dialog is open.
void MarquesScreen::_gererClicImage(const Marque& marque)
{
    _dialogueOuvert = true;
    auto* dialogue = new DialogImageWidget(
        marque,
        [marque, contexte = QPointer<QWidget>(this)](std::optional<QString> chemin) {
            // A path means a new logo was set, no path that it was removed; only the message
            // depends on it here.
            const QString cle = chemin ? QStringLiteral("messages_synchronisation.image_mise_a_jour")
                                       : QStringLiteral("messages_synchronisation.image_supprimee");
            HelperScreen::afficherSnackBarSucces(contexte, traduire(cle, {{QStringLiteral("nom"), marque.nom}}));
        },
        [marque, contexte = QPointer<QWidget>(this)] {
            HelperScreen::afficherSnackBarWarning(
                contexte, traduire(QStringLiteral("messages_synchronisation.image_supprimee"), {{QStringLiteral("nom"), marque.nom}}));
        },
        this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // A signal, not an awaited one: a dialog that goes with its page never finishes, and a task
    // waiting for it would stay suspended for good.
    connect(dialogue, &QDialog::finished, this, [this] { _dialogueOuvert = false; });
    dialogue->open();
}

// The value "modifier_image" is the link with _gererActionLigneSupplementaire, which compares
// against the same text; both must change together.
QList<EntreeMenu> MarquesScreen::_entreesMenuLigne(qint64) const
{
    return {{Pictogramme::image, traduire(QStringLiteral("marques.menu_modifier_image")), QStringLiteral("modifier_image")}};
}

void MarquesScreen::_gererActionLigneSupplementaire(const QString& valeur, qint64 id)
{
    if (valeur != QLatin1String("modifier_image"))
        return;
    if (const Marque* marque = _trouverParId(id))
        _gererClicImage(*marque);
}

void MarquesScreen::_exporter()
{
    // Without a loaded list the request is dropped silently. _exporterListe checks the state
    // again, because it can change while _lancerExport waits for the server.
    if (std::holds_alternative<MarquesChargees>(_bloc->etat()))
        demarrerDetache(_lancerExport(QPointer<MarquesScreen>(this)));
}

// Static, with the page as a guarded pointer, so that the coroutine can outlive the page. The page
// is read without a test before the first await because QCoro tasks start at once, inside the call
// from _exporter.
QCoro::Task<> MarquesScreen::_lancerExport(QPointer<MarquesScreen> page)
{
    const qint64 idLangue = page->_configuration->lireIdLangueSelectionnee();
    // A local shared pointer keeps the manager alive during the await, even if the page and its
    // own reference go in the meantime.
    const std::shared_ptr<GestionnaireServeurs> serveurs = page->_gererServeurs;
    const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
    if (!page)
        co_return;
    // Without a current server the export still runs, with no base address for the images.
    const std::optional<QString> urlBase =
        serveur ? std::optional<QString>(HelperImages::lireUrlBaseSansApi(HelperImages::lireUrlBaseImages(*serveur)))
                : std::nullopt;
    const ServiceExport definition = ServiceExport::pourMarques(idLangue, urlBase);
    // _exporterListe belongs to the base template and takes a guarded pointer of that type, hence
    // the second QPointer.
    const QPointer<PageCatalogue> typee(page.data());
    co_await _exporterListe(typee, definition, ClesExport::marques());
}

// Without an id, gives the address of the brand list; with one, that of the brand, or nothing when
// the id is not in the page's list.
std::optional<QString> MarquesScreen::_urlSite(const ServiceNavigationWeb& web, const Serveur& serveur,
                                               std::optional<qint64> id) const
{
    if (!id)
        return web.construireUrlPageMarques(serveur);
    const Marque* marque = _trouverParId(*id);
    return marque ? std::optional<QString>(web.construireUrlMarque(serveur, *marque)) : std::nullopt;
}

// --- Editor ---

void MarquesScreen::_ouvrirDialogueAjout()
{
    if (_dialogueOuvert)
        return;
    // The save callback is held by the dialog, so it tests the page before calling it.
    QPointer<MarquesScreen> moi(this);
    _afficherDialogue(new DialogAjoutMarque({.onSauvegarder =
                                                 [moi](QVariantMap resultat) {
                                                     if (moi)
                                                         moi->_gererAjoutMarque(resultat);
                                                 },
                                             .langue = _configuration->lireLangueSelectionnee()},
                                            this));
}

void MarquesScreen::_ouvrirDialogueModification(qint64 id)
{
    // The holder's list: the page's copy may not hold the last save yet.
    const std::optional<Marque> marque = _entiteCourante(id);
    // Does nothing when a dialog is already open or when the brand has left the holder's list, for
    // instance after a deletion.
    if (_dialogueOuvert || !marque)
        return;
    QPointer<MarquesScreen> moi(this);
    _afficherDialogue(new DialogAjoutMarque({.marque = *marque,
                                             .onSauvegarder =
                                                 [moi, id](QVariantMap resultat) {
                                                     if (moi)
                                                         moi->_gererModificationMarque(id, resultat);
                                                 },
                                             .langue = _configuration->lireLangueSelectionnee()},
                                            this));
}

// Turns the editor's map into one AjouterMarque event. Optional fields are set only when the map
// provides them, so that an absent value stays distinct from an empty one; a missing "active"
// counts as true.
void MarquesScreen::_gererAjoutMarque(const QVariantMap& resultat)
{
    AjouterMarque ajout{.nom = resultat.value(QStringLiteral("nom")).toString(),
                        .active = resultat.value(QStringLiteral("active"), true).toBool()};
    const QVariant description = resultat.value(QStringLiteral("description"));
    if (description.isValid() && !description.isNull())
        ajout.description = description.toString();
    const QVariantList traductions = resultat.value(QStringLiteral("traductions")).toList();
    if (!traductions.isEmpty()) {
        const auto texte = [](const QVariantMap& m, const char* cle) {
            return HelperDialog::texteOptionnel(m.value(QString::fromLatin1(cle)));
        };
        QList<MarqueLangue> langues;
        for (const QVariant& entree : traductions) {
            const QVariantMap m = entree.toMap();
            // The brand has no id before its creation, so its translations carry 0.
            langues.append({.idMarque = 0,
                            .idLangue = m.value(QStringLiteral("id_langue")).toLongLong(),
                            .description = texte(m, "description"),
                            .descriptionCourte = texte(m, "description_courte"),
                            .metaTitre = texte(m, "meta_titre"),
                            .metaMotsCles = texte(m, "meta_mots_cles"),
                            .metaDescription = texte(m, "meta_description")});
        }
        ajout.traductions = langues;
    }
    // Tests the key's presence, not the content: an empty list still sets boutiquesIds, while a
    // missing key leaves it unset.
    const QVariant boutiques = resultat.value(QStringLiteral("boutiques_ids"));
    if (boutiques.isValid())
        ajout.boutiquesIds = HelperDialog::lireIds(boutiques);
    // The path travels with the request and comes back in its success state, where
    // _suivreLogosEnAttente picks it up. Nothing is uploaded here, since the upload needs the new
    // brand's id.
    const QString chemin = resultat.value(QStringLiteral("chemin_image")).toString();
    if (!chemin.isEmpty())
        ajout.cheminLogo = chemin;
    _bloc->add(std::move(ajout));
}

void MarquesScreen::_suivreLogosEnAttente(const MarquesState& etat)
{
    // A creation's own logo, carried by its request: a failed one never reaches a later brand.
    const auto* ajoutee = std::get_if<MarqueAjouteeAvecSucces>(&etat);
    // A creation without a logo, or whose brand has no positive id, leaves _logoAUploader as it
    // is.
    if (ajoutee && ajoutee->cheminLogo && ajoutee->marque.idMarque > 0)
        _logoAUploader = std::pair{ajoutee->marque, *ajoutee->cheminLogo};
}

void MarquesScreen::_apresAjout(const EtatCatalogue& etat)
{
    // Taken and cleared in one step, so the same logo cannot be sent again at the next creation.
    std::optional<std::pair<Marque, QString>> logo = std::exchange(_logoAUploader, std::nullopt);
    // The id ties the logo to this creation: a logo stored for brand 12 is dropped if the state
    // announces brand 13, and the base then handles the addition as usual.
    if (!logo || logo->first.idMarque != etat.idAjoute) {
        PageMarquesFournisseurs::_apresAjout(etat);
        return;
    }
    // The logo's outcome stands for the creation's message.
    demarrerDetache(_uploaderImageApresCreationReussie(QPointer<MarquesScreen>(this), logo->first, logo->second));
}

// Brand and path are taken by value, so they live in the coroutine's frame; the caller's local
// pair is gone once the upload suspends.
QCoro::Task<> MarquesScreen::_uploaderImageApresCreationReussie(QPointer<MarquesScreen> page, Marque marque, QString chemin)
{
    const std::shared_ptr<ServiceMarques> service = obtenirInstance<ServiceMarques>();
    std::optional<QString> echec;
    bool envoye = false;
    try {
        envoye = co_await service->uploaderImageMarque(marque, chemin);
    } catch (...) {
        // The failure is kept as text and handled after the page test, as both the log entry and
        // the message need the page.
        echec = texteErreur(std::current_exception());
    }
    if (!page)
        co_return;
    // Three outcomes: an exception is logged and shown with its details, true reports brand and
    // logo together, and false says that the brand was created but its logo was not sent.
    if (echec) {
        obtenirInstance<ServiceDebug>()->erreur(*echec, page->_genre.source);
        HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("erreurs.erreur_upload_image"),
                                                            {{QStringLiteral("details"), *echec}}));
    } else if (envoye)
        HelperScreen::afficherSnackBarSucces(page, traduire(QStringLiteral("marques.messages.marque_creee_image_uploadee")));
    else
        HelperScreen::afficherSnackBarErreur(page, traduire(QStringLiteral("marques.messages.marque_creee_echec_upload")));
}

void MarquesScreen::_gererModificationMarque(qint64 id, const QVariantMap& resultat)
{
    const std::optional<Marque> courante = _entiteCourante(id);
    if (!courante)
        return;
    // Refers to the local copy in courante, so the comparison values for the translations stay the
    // same even if the changes sent just before alter the holder's list.
    const Marque& m = *courante;
    _envoyerChangementsResultat(id, resultat, m.nom, m.active, m.shopIds);
    // Each pair links a key of the editor's result to a field name, for example
    // "description_courte" to "descriptionCourte". The table returned by the function below must
    // use these same field names.
    _envoyerTraductionsResultat(
        id, resultat,
        {{QStringLiteral("description"), QStringLiteral("description")},
         {QStringLiteral("description_courte"), QStringLiteral("descriptionCourte")},
         {QStringLiteral("meta_titre"), QStringLiteral("metaTitre")},
         {QStringLiteral("meta_mots_cles"), QStringLiteral("metaMotsCles")},
         {QStringLiteral("meta_description"), QStringLiteral("metaDescription")}},
        [&m](qint64 idLangue) -> std::optional<QHash<QString, QString>> {
            // Gives the brand's current texts in one language, with a missing text as an empty
            // string. A language the brand does not have yields nullopt, which is not the same as
            // five empty texts.
            for (const MarqueLangue& l : m.langues) {
                if (l.idLangue == idLangue)
                    return QHash<QString, QString>{{QStringLiteral("description"), l.description.value_or(QString())},
                                                   {QStringLiteral("descriptionCourte"), l.descriptionCourte.value_or(QString())},
                                                   {QStringLiteral("metaTitre"), l.metaTitre.value_or(QString())},
                                                   {QStringLiteral("metaMotsCles"), l.metaMotsCles.value_or(QString())},
                                                   {QStringLiteral("metaDescription"), l.metaDescription.value_or(QString())}};
            }
            return std::nullopt;
        });
    // The logo is touched only when the editor says it changed, because an empty path alone would
    // be read below as a deletion.
    if (!resultat.value(QStringLiteral("image_modifiee"), false).toBool())
        return;
    const QString chemin = resultat.value(QStringLiteral("chemin_image")).toString();
    demarrerDetache(_appliquerLogoModifie(QPointer<MarquesScreen>(this), m,
                                          chemin.isEmpty() ? std::nullopt : std::optional<QString>(chemin)));
}

// Uploads when there is a path and deletes when there is none. As in the upload after a creation,
// the parameters are copies and the page is tested once the service has answered.
QCoro::Task<> MarquesScreen::_appliquerLogoModifie(QPointer<MarquesScreen> page, Marque marque, std::optional<QString> chemin)
{
    const std::shared_ptr<ServiceMarques> service = obtenirInstance<ServiceMarques>();
    const QString cleErreur = chemin ? QStringLiteral("erreurs.erreur_upload_image") : QStringLiteral("erreurs.erreur_suppression_image");
    std::optional<QString> echec;
    bool fait = false;
    try {
        if (chemin) {
            const QString fichier = *chemin;
            fait = co_await service->uploaderImageMarque(marque, fichier);
        } else
            fait = co_await service->supprimerImageMarque(marque);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!page)
        co_return;
    // An exception is logged and shown as an error with its text; a plain false gives only a
    // warning, with the same key and empty details.
    if (echec) {
        obtenirInstance<ServiceDebug>()->erreur(*echec, page->_genre.source);
        HelperScreen::afficherSnackBarErreur(page, traduire(cleErreur, {{QStringLiteral("details"), *echec}}));
    } else if (fait) {
        const QString cle = chemin ? QStringLiteral("messages_synchronisation.image_mise_a_jour")
                                   : QStringLiteral("messages_synchronisation.image_supprimee");
        HelperScreen::afficherSnackBarSucces(page, traduire(cle, {{QStringLiteral("nom"), marque.nom}}));
    } else
        HelperScreen::afficherSnackBarWarning(page, traduire(cleErreur, {{QStringLiteral("details"), QString()}}));
}
