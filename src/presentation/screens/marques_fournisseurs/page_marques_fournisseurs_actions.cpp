// The page's actions on the grid and from its header: the synchronisation, the header menu,
// the column menu and dialog, the deletion of the selected rows.
#include "plateforme/attente_signal.h"
#include "config/exceptions.h"
#include "plateforme/drapeau_observable.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/marques_fournisseurs/page_marques_fournisseurs.h"
#include "presentation/widgets/grille/etat_data_grid.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/helper_screen.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"


void PageMarquesFournisseurs::_gererActionMenu(const QString& valeur)
{
    if (valeur == QLatin1String("vider_filtres"))
        _viderFiltres();
    else if (valeur == QLatin1String("importer"))
        _importer();
    else if (valeur == QLatin1String("exporter"))
        _exporter();
    else if (valeur == QLatin1String("ouvrir_site"))
        _ouvrirSite();
}

void PageMarquesFournisseurs::_synchroniser()
{
    _idARevele.reset();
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
    std::function<QString(const QString&)> libelle = [genre](const QString& champ) {
        return ColonnesMarquesFournisseurs::obtenirNomColonne(genre, champ);
    };
    std::function<void()> changement = [page] {
        if (page)
            page->_mettreAJourColonnes();
    };
    std::function<void()> reinitialisation = [page, genre] {
        if (!page)
            return;
        *page->_ordreColonnes = ColonnesMarquesFournisseurs::ordreParDefaut(genre);
        page->_mettreAJourColonnes();
    };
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

QCoro::Task<> PageMarquesFournisseurs::_supprimer(QPointer<PageMarquesFournisseurs> page)
{
    // Waits for the holder's end of the deletion: true when it succeeded.
    const auto attendreFin = [](QPointer<PageMarquesFournisseurs> p) -> QCoro::Task<bool> {
        if (!p)
            co_return false;
        AttenteSignal fin(p.data(), &PageMarquesFournisseurs::suppressionTerminee);
        const bool terminee = co_await fin;
        co_return terminee && p && p->_suppressionReussie;
    };
    std::function<QCoro::Task<bool>(qint64)> supprimerUn = [page, attendreFin](qint64 id) -> QCoro::Task<bool> {
        if (!page)
            co_return false;
        page->_envoyerSuppression({id}, nullptr, {});
        co_return co_await attendreFin(page);
    };
    std::function<void()> apresDialogue = [page] {
        if (!page)
            return;
        page->_nombreSelections = 0;
        page->_actualiserBoutonSupprimer();
    };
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
        page->_parElementLot = parElement;
        page->_envoyerSuppression(ids, annulation, {});
        const bool reussi = co_await attendreFin(page);
        if (page)
            page->_parElementLot = {};
        co_return reussi;
    };
    const QString cleAucun = page->_genre.cleAucun;
    const QString cleEntite = page->_genre.cleEntite;
    const TypeEntite type = page->_genre.typeEntite;
    GrilleDonnees* grille = page->_grille;
    co_await HelperScreen::supprimerElementsAvecLot(cleAucun, page, cleEntite, QStringLiteral("name"), supprimerUn,
                                                    apresDialogue, grille, type, options);
}
