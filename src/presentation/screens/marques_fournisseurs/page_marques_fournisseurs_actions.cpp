// The page's actions on the grid and from its header: the synchronisation, the header menu,
// the row menu, the editors' results, the import, the shop's pages, the column menu and dialog,
// the deletion of the selected rows.
#include "config/exceptions.h"
#include "entites/serveur.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/attente_signal.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/drapeau_observable.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/marques_fournisseurs/page_marques_fournisseurs.h"
#include "presentation/widgets/grille/etat_data_grid.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_navigation_web.h"

#include <QDialog>
#include <algorithm>

namespace {

// What the deletion of suppliers leaves behind in the products, said before it is confirmed:
// how many stored products have one of them as their default supplier.
QCoro::Task<std::optional<QString>> avertissementProduitsFournisseurs(QList<qint64> ids)
{
    // A failed count is logged and gives no text, the same result as a count of zero, so the
    // caller can't tell the two apart. Any other count gives the sentence: with 3 products using
    // the suppliers, the translation receives count = 3.
    qint64 nombre = 0;
    std::optional<QString> echec;
    try {
        nombre = co_await obtenirInstance<ServiceFournisseurs>()->compterProduitsUtilisant(ids);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (echec) {
        obtenirInstance<ServiceDebug>()->erreur(*echec, QStringLiteral("FournisseursScreen"));
        co_return std::nullopt;
    }
    if (nombre == 0)
        co_return std::nullopt;
    co_return traduire(QStringLiteral("fournisseurs.produits_utilisant"), {{QStringLiteral("count"), nombre}});
}

} // namespace


// A value outside these four does nothing. The shop's site is opened without an id, which
// _ouvrirSurSite takes as the whole list.
void PageMarquesFournisseurs::_gererActionMenu(const QString& valeur)
{
    if (valeur == QLatin1String("vider_filtres"))
        _viderFiltres();
    else if (valeur == QLatin1String("importer"))
        _importer();
    else if (valeur == QLatin1String("exporter"))
        _exporter();
    else if (valeur == QLatin1String("ouvrir_site"))
        _ouvrirSite(std::nullopt);
}

// --- Row menu ---

QList<EntreeMenu> PageMarquesFournisseurs::_entreesMenuLigne(qint64) const
{
    return {};
}

void PageMarquesFournisseurs::_gererClicDroit(qint64 id, bool ouvrable, QPoint position)
{
    QList<EntreeMenu> entrees{{Pictogramme::ouvrirNavigateur, traduire(_genre.cleMenuOuvrir), _genre.valeurOuvrir, ouvrable,
                               traduire(QStringLiteral("messages.entite_inactive_non_accessible"))}};
    // A kind without its editor yet has no edit entry.
    if (!_genre.valeurModifier.isEmpty())
        entrees.append({Pictogramme::modifier, traduire(_genre.cleMenuModifier), _genre.valeurModifier});
    // The kind's own entries go in here, after open and edit. The deletion entry isn't in this
    // list: it is handed over as a function, because its label depends on the selection.
    entrees.append(_entreesMenuLigne(id));
    const QString cleSupprimer = _genre.cleSupprimer;
    const QString cleSupprimerMultiple = _genre.cleSupprimerMultiple;
    // The two keys are captured as copies, so this function never reads the page, which may be
    // gone while the detached menu is still open. With multiple true and nombre 4 the label is the
    // plural text with count = 4; otherwise it is the singular one.
    std::function<EntreeMenu(bool, int)> suppression = [cleSupprimer, cleSupprimerMultiple](bool multiple, int nombre) {
        return EntreeMenu{Pictogramme::supprimer,
                          multiple ? traduire(cleSupprimerMultiple, {{QStringLiteral("count"), nombre}}) : traduire(cleSupprimer),
                          QStringLiteral("supprimer")};
    };
    // The chosen action may come back after the page is destroyed; the guarded pointer then turns
    // it into nothing.
    QPointer<PageMarquesFournisseurs> moi(this);
    std::function<void(QString)> surAction = [moi, id](const QString& valeur) {
        if (moi)
            moi->_gererActionLigne(valeur, id);
    };
    demarrerDetache(HelperScreen::afficherMenuContextuel(suppression, entrees, this, surAction, position, _grille));
}

void PageMarquesFournisseurs::_gererActionLigne(const QString& valeur, qint64 id)
{
    // The kind's values are tested first, then the shared deletion, and whatever is left goes to
    // the kind's hook. The isEmpty test matters for a kind without an editor: its valeurModifier
    // is empty, so an empty value would otherwise match it. The deletion ignores the id and works
    // on the grid's selection.
    if (valeur == _genre.valeurOuvrir)
        _ouvrirSite(id);
    else if (!valeur.isEmpty() && valeur == _genre.valeurModifier)
        _ouvrirDialogueModification(id);
    else if (valeur == QLatin1String("supprimer"))
        _supprimerSelection();
    else
        _gererActionLigneSupplementaire(valeur, id);
}

// --- Editors ---

void PageMarquesFournisseurs::_afficherDialogue(QDialog* dialogue)
{
    demarrerDetache(_attendreDialogue(QPointer<PageMarquesFournisseurs>(this), QPointer<QDialog>(dialogue)));
}

// A QCoro task runs at once up to its first suspension, so the page and the dialogue passed by
// _afficherDialogue are still alive on the first lines. After the co_await either may be gone,
// hence the checks.
QCoro::Task<> PageMarquesFournisseurs::_attendreDialogue(QPointer<PageMarquesFournisseurs> page, QPointer<QDialog> dialogue)
{
    page->_dialogueOuvert = true;
    dialogue->open();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // Deletion is left to the event loop so the dialogue isn't destroyed under its own closing
    // code. It happens only if the wait gave a result and the dialogue still exists.
    if (resultat && dialogue)
        dialogue->deleteLater();
    if (page)
        page->_dialogueOuvert = false;
}

void PageMarquesFournisseurs::_envoyerChangementsResultat(qint64 id, const QVariantMap& resultat, const QString& nom,
                                                          bool actif, const QList<qint64>& boutiques)
{
    // A result without "nom" reads as an empty string, so a missing name and an emptied one both
    // leave the name unchanged.
    const QString nouveauNom = resultat.value(QStringLiteral("nom")).toString();
    if (!nouveauNom.isEmpty() && nouveauNom != nom) {
        // The pending name is stored and drawn before the change is sent, so the cell doesn't show
        // the old name while waiting.
        _nomsEnAttente.insert(_cleCellule(id, QStringLiteral("name")), nouveauNom);
        _redessinerGrille();
        _envoyerModification(id, QStringLiteral("name"), nom, nouveauNom, std::nullopt);
    }
    // An invalid variant means the result has no "active" key, which differs from false. With
    // actif true, a missing key sends nothing while false sends one change.
    const QVariant nouvelActif = resultat.value(QStringLiteral("active"));
    if (nouvelActif.isValid() && nouvelActif.toBool() != actif)
        _envoyerModification(id, QStringLiteral("active"), actif, nouvelActif.toBool(), std::nullopt);
    const QVariant nouvellesBoutiques = resultat.value(QStringLiteral("boutiques_ids"));
    if (nouvellesBoutiques.isValid()) {
        // Only the copies are sorted, for the comparison; the list is sent in the editor's order.
        // Old shops [1, 3] and new [3, 1] send nothing, while old [1] and new [3, 1] send [3, 1].
        const QList<qint64> ids = HelperDialog::lireIds(nouvellesBoutiques);
        QList<qint64> triees = ids;
        QList<qint64> anciennes = boutiques;
        std::sort(triees.begin(), triees.end());
        std::sort(anciennes.begin(), anciennes.end());
        if (triees != anciennes)
            _modifierBoutiques(id, ids);
    }
}

void PageMarquesFournisseurs::_envoyerTraductionsResultat(
    qint64 id, const QVariantMap& resultat, const QList<std::pair<QString, QString>>& champs,
    const std::function<std::optional<QHash<QString, QString>>(qint64)>& record)
{
    const QVariant traductions = resultat.value(QStringLiteral("traductions"));
    if (!traductions.isValid())
        return;
    for (const QVariant& entree : traductions.toList()) {
        const QVariantMap textes = entree.toMap();
        const qint64 idLangue = textes.value(QStringLiteral("id_langue")).toLongLong();
        // Read once per language, then used for each of its fields. Without a record, every field
        // is sent even when its new text is empty, with an empty old value.
        const std::optional<QHash<QString, QString>> anciens = record(idLangue);
        for (const auto& [cle, champ] : champs) {
            const QString nouveau = textes.value(cle).toString();
            // With a record, a field missing from it counts as empty text. If the record holds "A"
            // and "B" and the result gives "A" and "C", only the second field is sent, for this
            // language.
            const QString ancien = anciens ? anciens->value(champ) : QString();
            if (!anciens || ancien != nouveau)
                _envoyerModification(id, champ, ancien, nouveau, idLangue);
        }
    }
}

// --- Import and the shop's pages ---

void PageMarquesFournisseurs::_importer()
{
    demarrerDetache(_lancerImport(QPointer<PageMarquesFournisseurs>(this)));
}

QCoro::Task<> PageMarquesFournisseurs::_lancerImport(QPointer<PageMarquesFournisseurs> page)
{
    // The kind supplies the contract; the type, the label and the end callback are then set here,
    // replacing whatever it put in those three.
    ContratDialogImport contrat = page->_contratImport();
    contrat.typeEntite = page->_genre.typeImport;
    contrat.libelleEntite = traduire(page->_genre.cleLibelleImport);
    contrat.onTermine = [page] {
        if (!page)
            return;
        // The imported rows show in id order once the forced load is in.
        page->_trierParId = true;
        // The empty function means this load reports no progress to the page.
        page->_envoyerChargement(true, {});
    };
    page->_dialogueOuvert = true;
    co_await DialogImport::afficher(page, std::move(contrat));
    if (page)
        page->_dialogueOuvert = false;
}

void PageMarquesFournisseurs::_ouvrirSite(std::optional<qint64> id)
{
    demarrerDetache(_ouvrirSurSite(QPointer<PageMarquesFournisseurs>(this), id));
}

// Opens one entity's page, or the whole list's when id is empty. The page is tested again after
// each co_await, since it can be closed while the server is read or the browser is started.
QCoro::Task<> PageMarquesFournisseurs::_ouvrirSurSite(QPointer<PageMarquesFournisseurs> page, std::optional<qint64> id)
{
    // The services and the source name are copied into the coroutine, so they stay usable,
    // including for the log after a failure, once the page is gone.
    const std::shared_ptr<GestionnaireServeurs> serveurs = page->_gererServeurs;
    const std::shared_ptr<ServiceNavigationWeb> web = page->_serviceNavigationWeb;
    const QString source = page->_genre.source;
    // Also decides how failures are shown: without a server, the list gives an error and a single
    // entity a warning.
    const bool liste = !id.has_value();
    std::optional<QString> echec;
    try {
        const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
        if (!page)
            co_return;
        const QString sansServeur = traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible"));
        if (!serveur) {
            if (liste)
                HelperScreen::afficherSnackBarErreur(page, sansServeur);
            else
                HelperScreen::afficherSnackBarWarning(page, sansServeur);
            co_return;
        }
        // No address ends the action silently, for example when the entity left the list while its
        // menu was open.
        const std::optional<QString> adresse = page->_urlSite(*web, *serveur, id);
        if (!adresse)
            co_return;
        const bool ouvert = co_await web->ouvrirUrl(*adresse);
        if (!page || ouvert)
            co_return;
        const QString nonOuvert = traduire(QStringLiteral("messages.erreur_ouverture_lien"));
        if (liste && page->_genre.erreurSiListeNonOuverte)
            HelperScreen::afficherSnackBarErreur(page, nonOuvert);
        else
            HelperScreen::afficherSnackBarWarning(page, nonOuvert);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (!echec)
        co_return;
    // The failure is logged even when the page has been closed; only the snackbar needs the page.
    obtenirInstance<ServiceDebug>()->erreur(*echec, source);
    if (page)
        HelperScreen::afficherSnackBarErreur(
            page, traduire(liste ? QStringLiteral("marques.messages.erreur_ouverture_site") : QStringLiteral("commun.erreur_generique"),
                           {{QStringLiteral("erreur"), *echec}}));
}

void PageMarquesFournisseurs::_synchroniser()
{
    // A row still waiting to be revealed is forgotten, so an earlier request doesn't act on the
    // list this synchronisation brings.
    _idARevele.reset();
    // The grid's state is saved before the task starts, because the task's preliminary step resets
    // the state manager.
    if (_grille)
        _etatGrilleSauvegarde = std::make_unique<EtatDataGrid>(HelperScreen::sauvegarderEtatDataGrid(_grille));
    demarrerDetache(_lancerSynchronisation(QPointer<PageMarquesFournisseurs>(this)));
}

QCoro::Task<> PageMarquesFournisseurs::_lancerSynchronisation(QPointer<PageMarquesFournisseurs> page)
{
    if (!page)
        co_return;
    std::function<QCoro::Task<>()> avant = [page]() -> QCoro::Task<> {
        if (page)
            page->_reinitialiserStateManager();
        co_return;
    };
    // This ends as soon as the forced load is requested, not when the list has arrived:
    // _envoyerChargement returns nothing to wait for, and the outcome comes through the holder's
    // state.
    std::function<QCoro::Task<>()> chargement = [page]() -> QCoro::Task<> {
        if (page)
            page->_envoyerChargement(true, page->_rappelProgression());
        co_return;
    };
    const QList<QVariantMap> etapes = page->etapesVisuelles();
    const QString titre = traduire(page->_genre.cleChargement);
    co_await HelperScreen::demarrerSynchronisationAvecFeedback(chargement, page, etapes, *page->_gererServeurs,
                                                               *page->_feedback, titre, page->_genre.typeSynchronisation,
                                                               avant);
}

void PageMarquesFournisseurs::_afficherMenuContextuelColonne(const QString& champ, QPoint position)
{
    QPointer<PageMarquesFournisseurs> moi(this);
    // A column missing from the map counts as hidden, here and in the toggle below, so toggling an
    // unknown one shows it.
    const bool affichee = _colonnesVisibles->value(champ, false);
    demarrerDetache(HelperScreen::afficherMenuContextuelHeader(
        this, position, affichee, champ,
        [moi] {
            if (moi)
                moi->_afficherDialogueReorganisation();
        },
        [moi, champ] {
            if (!moi)
                return;
            // The visibility is read again at the click instead of reusing affichee, as it may
            // have changed while the menu was open. The map alone changes nothing on screen; the
            // columns are rebuilt just after.
            moi->_colonnesVisibles->insert(champ, !moi->_colonnesVisibles->value(champ, false));
            moi->_mettreAJourColonnes();
        },
        _grille));
}

void PageMarquesFournisseurs::_afficherDialogueReorganisation()
{
    demarrerDetache(_reorganiser(QPointer<PageMarquesFournisseurs>(this)));
}

QCoro::Task<> PageMarquesFournisseurs::_reorganiser(QPointer<PageMarquesFournisseurs> page)
{
    page->_dialogueOuvert = true;
    const GenreCatalogue genre = page->_genre.catalogue;
    // Captures the kind by value and not the page, so labels can still be produced if the page
    // closes under the dialogue.
    std::function<QString(const QString&)> libelle = [genre](const QString& champ) {
        return ColonnesMarquesFournisseurs::obtenirNomColonne(genre, champ);
    };
    std::function<void()> changement = [page] {
        if (page)
            page->_mettreAJourColonnes();
    };
    std::function<void()> reinitialisation = [page, genre] {
        // Writes into the existing list rather than replacing the pointer: the dialogue holds the
        // same list and would otherwise keep the former order.
        if (!page)
            return;
        *page->_ordreColonnes = ColonnesMarquesFournisseurs::ordreParDefaut(genre);
        page->_mettreAJourColonnes();
    };
    // The dialogue and the page share these two objects, so its edits reach the page directly and
    // the objects outlive a page closed meanwhile.
    const std::shared_ptr<QHash<QString, bool>> visibles = page->_colonnesVisibles;
    const std::shared_ptr<QStringList> ordre = page->_ordreColonnes;
    co_await HelperScreen::afficherDialogueReorganisationColonnes(visibles, page, libelle, changement, reinitialisation,
                                                                 ordre);
    if (page)
        page->_dialogueOuvert = false;
}

void PageMarquesFournisseurs::_supprimerSelection()
{
    if (_grille)
        demarrerDetache(_supprimer(QPointer<PageMarquesFournisseurs>(this)));
}

// Turns the holder's deletion, which returns nothing, into awaitable results for the shared
// deletion helper: each callback sends the request, then waits for suppressionTerminee and reads
// _suppressionReussie. The signal has to come after _envoyerSuppression returns, since the wait is
// only set up then.
QCoro::Task<> PageMarquesFournisseurs::_supprimer(QPointer<PageMarquesFournisseurs> page)
{
    // Waits for the holder's end of the deletion: true when it succeeded.
    const auto attendreFin = [](QPointer<PageMarquesFournisseurs> p) -> QCoro::Task<bool> {
        if (!p)
            co_return false;
        AttenteSignal fin(p.data(), &PageMarquesFournisseurs::suppressionTerminee);
        const bool terminee = co_await fin;
        // The signal carries no outcome, so success needs all three: the wait ended on the signal,
        // the page still exists, and its flag says the deletion succeeded.
        co_return terminee && p && p->_suppressionReussie;
    };
    std::function<QCoro::Task<bool>(qint64)> supprimerUn = [page, attendreFin](qint64 id) -> QCoro::Task<bool> {
        if (!page)
            co_return false;
        // A single deletion is sent as a list of one, with no cancel flag and no progress
        // callback.
        page->_envoyerSuppression({id}, nullptr, {});
        co_return co_await attendreFin(page);
    };
    std::function<void()> apresDialogue = [page] {
        if (!page)
            return;
        page->_nombreSelections = 0;
        page->_actualiserBoutonSupprimer();
    };
    // Builds a marking callback for a given state. Each call replaces all earlier marks: after [4,
    // 7] then [7], only row 7 stays marked, and an empty list clears them all.
    const auto marquer = [page](EtatSuppressionLigne etat) {
        return [page, etat](QList<qint64> ids) {
            if (!page)
                return;
            page->_marquesSuppression.clear();
            for (const qint64 id : ids)
                page->_marquesSuppression.insert(id, etat);
            page->_redessinerGrille();
        };
    };
    OptionsSuppressionLot options;
    options.onMarquerSelection = marquer(EtatSuppressionLigne::selectionnee);
    options.onMarquerEnCours = marquer(EtatSuppressionLigne::enCours);
    options.onNettoyerMarquage = [page] {
        if (!page)
            return;
        page->_marquesSuppression.clear();
        page->_redessinerGrille();
    };
    options.onConfirmationLot = [page, attendreFin](QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                                    std::function<QCoro::Task<>(qint64)> parElement) -> QCoro::Task<bool> {
        if (!page)
            co_return false;
        // Set before the request so the running deletion can find it, and emptied after the end so
        // a later deletion doesn't call into a finished batch.
        page->_parElementLot = parElement;
        page->_envoyerSuppression(ids, annulation, {});
        const bool reussi = co_await attendreFin(page);
        if (page)
            page->_parElementLot = {};
        co_return reussi;
    };
    // Only suppliers get this extra text in the confirmation; for brands the option stays unset.
    if (page->_genre.typeEntite == TypeEntite::fournisseur)
        options.avertissementConfirmation = [](QList<qint64> ids) { return avertissementProduitsFournisseurs(std::move(ids)); };
    const QString cleAucun = page->_genre.cleAucun;
    const QString cleEntite = page->_genre.cleEntite;
    const TypeEntite type = page->_genre.typeEntite;
    GrilleDonnees* grille = page->_grille;
    // Awaited here rather than detached, so the callbacks and options, which are locals of this
    // coroutine, live until the whole deletion is over.
    co_await HelperScreen::supprimerElementsAvecLot(cleAucun, page, cleEntite, QStringLiteral("name"), supprimerUn,
                                                    apresDialogue, grille, type, options);
}
