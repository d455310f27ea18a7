/*
 * Shows a product's combinations in a grid and keeps that grid in step with the product state
 * holder. Loaded states enter through _appliquerEtat and become _produitActuel in
 * _surProduitsCharges; _afficherProduit then patches the differing cells or, when the rows
 * themselves differ, rebuilds the grid. _grille is replaced at each rebuild, so its connections
 * are made anew in _surGrilleChargee and other code must test it for null. Editing actions go
 * through the callbacks in _rappels, which are tested before each call. An application-wide key
 * handler serves shortcuts and Escape until the page is destroyed.
 */
#include "presentation/screens/declinaisons/ecran_selection_declinaisons.h"

#include "config/constantes_interface.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/screens/declinaisons/cellule_par_defaut_interactif.h"
#include "presentation/screens/declinaisons/cellules_declinaisons.h"
#include "presentation/screens/declinaisons/edition_page_declinaisons.h"
#include "presentation/screens/declinaisons/lignes_declinaisons.h"
#include "presentation/screens/declinaisons/vues_colonnes_declinaisons.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/ordre_tabulation.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The field that identifies a row. Rows are matched by this id across rebuilds, since sorting,
// filtering and additions change their positions.
const QString champIdDeclinaisonPage = QStringLiteral("id_declinaison");
const QColor rougeSuppressionDeclinaisons(0xD3, 0x2F, 0x2F);

// Sets the look alone: tooltip, accessible name and text come from _traduire, so that a language
// change can set them again.
QToolButton* boutonTitreDeclinaisons(Pictogramme icone, const QColor& couleur, const QString& nom, bool avecTexte,
                                     QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setIcon(Pictogrammes::icone(icone, couleur));
    bouton->setIconSize(QSize(20, 20));
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::StrongFocus);
    if (avecTexte)
        bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bouton;
}

} // namespace

EcranSelectionDeclinaisons::EcranSelectionDeclinaisons(Blocs blocs, Produit produit, AttributsModifies onAttributsModifies,
                                                       std::optional<qint64> idDeclinaisonInitiale, QWidget* parent)
    : QWidget(parent),
      _blocs(std::move(blocs)),
      _produitActuel(std::move(produit)),
      _onAttributsModifies(std::move(onAttributsModifies)),
      _estModeApi(HelperScreen::estModeApiPourProduits()),
      _feedback(std::make_unique<GestionnaireFeedbackSynchronisation>()),
      _marques(new MarquesCellules(this)),
      _cellules(new CellulesDeclinaisons(
          _marques, [this] { return _produitActuel.idProduit; }, &_rappels, this)),
      _modeleColonnes(ModeleColonnesDeclinaisons::initial()),
      _vues(nullptr)
{
    setObjectName(QStringLiteral("ecranSelectionDeclinaisons"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    // The grid is given as a function and not as a pointer, because a rebuild deletes it and
    // creates another. The function answers null before the first build.
    _vues = new VuesColonnesDeclinaisons(
        VuesColonnesDeclinaisons::Page{.page = this,
                                       .modele = &_modeleColonnes,
                                       .grille = [this] { return _grille.data(); },
                                       .reconstruire = [this] { reconstruireGrille(); },
                                       .definirDialogueOuvert = [this](bool ouvert) { _dialogueOuvert = ouvert; }},
        this);
    // A repaint of the three views (start, main, end) is enough: the values have not changed, so
    // the model is left alone.
    connect(_cellules, &CellulesDeclinaisons::redessinerDemande, this, [this] {
        if (_grille)
            for (QTableView* vue : {_grille->vueDebut(), _grille->vuePrincipale(), _grille->vueFin()})
                vue->viewport()->update();
    });

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 8, 12, 12);
    colonne->addWidget(_construireBarreTitre());
    _hoteGrille = new QWidget(this);
    _hoteGrille->setObjectName(QStringLiteral("hoteGrilleDeclinaisons"));
    _dispositionGrille = new QVBoxLayout(_hoteGrille);
    _dispositionGrille->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_hoteGrille, 1);
    // The forced refresh's dimmed layer lies over the grid.
    QWidget* calque = HelperOperationsBlocVues::construireFeedbackSynchronisationCompact(*_feedback, _hoteGrille);
    calque->setObjectName(QStringLiteral("feedbackDeclinaisons"));
    // Needs the title bar's widgets and the views' menu, hence its place after
    // _construireBarreTitre.
    _traduire();

    _vues->chargerVueDefaut(false);
    _marques->suivre(obtenirInstance<GestionnaireQueueModifications>());
    _blocs.produits->ecouter(this, [this](const ProduitsState& etat) { _appliquerEtat(etat); });
    // Set before the first display: _surGrilleChargee consumes it when the grid reports itself
    // loaded, then scrolls to that combination.
    _idDeclinaisonACibler = idDeclinaisonInitiale;
    _afficherProduit();
    // The product received by the constructor is shown at once, and this request brings a fresher
    // one. The listener is registered earlier so that the answer reaches _appliquerEtat.
    _blocs.produits->add(RafraichirProduit{.idProduit = _produitActuel.idProduit, .synchroniser = false});
    // The handler lives outside the page, at application level, so it holds a guarded pointer and
    // answers false once the page is gone.
    QPointer<EcranSelectionDeclinaisons> moi(this);
    _idTouches = GestionnaireTouchesApplication::ajouter([moi](QKeyEvent* evenement) {
        return moi && moi->_gererTouches(evenement);
    });
    brancherEditionDeclinaisons(this);
}

// Left to Qt, the grid would be destroyed by QWidget's destructor, after this class's own members,
// and its callbacks could then read destroyed fields. Deleting it here, after the key handler is
// withdrawn, avoids that.
EcranSelectionDeclinaisons::~EcranSelectionDeclinaisons()
{
    GestionnaireTouchesApplication::retirer(_idTouches);
    // The grid's callbacks read this page: the grid goes first.
    delete _grille.data();
    _feedback->dispose();
}

// Creates the controls without their texts. _titre, _badge and the five buttons are kept in
// members because _traduire fills them in later.
QWidget* EcranSelectionDeclinaisons::_construireBarreTitre()
{
    auto* barre = new QWidget(this);
    barre->setObjectName(QStringLiteral("barreTitreDeclinaisons"));
    auto* ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(0, 0, 0, 8);
    ligne->setSpacing(8);
    ligne->addWidget(NavigateurPages::construireBoutonRetour(barre));
    auto* icone = new QLabel(barre);
    icone->setPixmap(Pictogrammes::icone(Pictogramme::listeCaracteristiques, ConstantesInterface::couleurBleuFonce()).pixmap(24, 24));
    ligne->addWidget(icone);
    _titre = new QLabel(barre);
    _titre->setObjectName(QStringLiteral("titreDeclinaisons"));
    QFont police = _titre->font();
    police.setPointSizeF(police.pointSizeF() * 1.4);
    police.setBold(true);
    _titre->setFont(police);
    ligne->addWidget(_titre);
    _badge = new QLabel(barre);
    _badge->setObjectName(QStringLiteral("badgeDeclinaisons"));
    _badge->setTextFormat(Qt::PlainText);
    _badge->setStyleSheet(QStringLiteral("QLabel { background: #E3F2FD; color: #0D47A1; border-radius: 10px; padding: 2px 10px; }"));
    ligne->addWidget(_badge);
    ligne->addStretch(1);

    _boutonVues = boutonTitreDeclinaisons(Pictogramme::visibilite, ConstantesInterface::couleurBleuFonce(),
                                          QStringLiteral("boutonVuesDeclinaisons"), false, barre);
    _menuVues = new QMenu(_boutonVues);
    _vues->remplirMenu(_menuVues);
    _boutonVues->setMenu(_menuVues);
    _boutonVues->setPopupMode(QToolButton::InstantPopup);
    _boutonOrganiser = boutonTitreDeclinaisons(Pictogramme::colonnes, ConstantesInterface::couleurBleuFonce(),
                                               QStringLiteral("boutonOrganiserDeclinaisons"), false, barre);
    connect(_boutonOrganiser, &QToolButton::clicked, this, [this] { _vues->afficherDialogueOrganisation(); });
    _boutonSynchroniser = boutonTitreDeclinaisons(Pictogramme::synchronisation, ConstantesInterface::couleurBleuFonce(),
                                                  QStringLiteral("boutonSynchroniserDeclinaisons"), false, barre);
    connect(_boutonSynchroniser, &QToolButton::clicked, this, [this] {
        // Tested at the click and not when connecting, so a callback set after the bar is built is
        // still used; an unset one makes the click do nothing.
        if (_rappels.synchroniser)
            _rappels.synchroniser();
    });
    _boutonAjouter = boutonTitreDeclinaisons(Pictogramme::ajouter, ConstantesInterface::couleurVertFonce(),
                                             QStringLiteral("boutonAjouterDeclinaison"), true, barre);
    connect(_boutonAjouter, &QToolButton::clicked, this, [this] {
        if (_rappels.ajouter)
            _rappels.ajouter();
    });
    _boutonSupprimer = boutonTitreDeclinaisons(Pictogramme::supprimer, rougeSuppressionDeclinaisons,
                                               QStringLiteral("boutonSupprimerDeclinaisons"), true, barre);
    _boutonSupprimer->setStyleSheet(QStringLiteral("QToolButton { color: #D32F2F; }"));
    connect(_boutonSupprimer, &QToolButton::clicked, this, [this] {
        // Deletion works on the grid's selection, so a grid is required as well as the callback.
        if (_grille && _rappels.supprimerSelection)
            _rappels.supprimerSelection();
    });
    for (QToolButton* bouton : {_boutonVues, _boutonOrganiser, _boutonSynchroniser, _boutonAjouter, _boutonSupprimer})
        ligne->addWidget(bouton);
    return barre;
}

// Sets the texts and the number of combinations, so it also has to run whenever _produitActuel
// changes, not just on a language change.
void EcranSelectionDeclinaisons::_traduire()
{
    _titre->setText(traduire(QStringLiteral("produits.declinaisons_titre")));
    _badge->setText(traduire(QStringLiteral("produits.compteur_declinaisons"),
                             {{QStringLiteral("count"), static_cast<qint64>(_produitActuel.declinaisons.size())}}));
    const auto decrire = [](QToolButton* bouton, const QString& cle, bool texte) {
        const QString libelle = traduire(cle);
        bouton->setToolTip(libelle);
        bouton->setAccessibleName(libelle);
        if (texte)
            bouton->setText(libelle);
    };
    decrire(_boutonVues, QStringLiteral("produits.vues_colonnes"), false);
    decrire(_boutonOrganiser, QStringLiteral("commun.colonnes.reorganiser"), false);
    decrire(_boutonSynchroniser, QStringLiteral("commun.forcer_synchronisation_serveur"), false);
    decrire(_boutonAjouter, QStringLiteral("produits.ajouter_declinaison"), true);
    decrire(_boutonSupprimer, QStringLiteral("produits.menu_supprimer_declinaisons"), true);
    _vues->retraduireMenu(_menuVues);
}

void EcranSelectionDeclinaisons::changeEvent(QEvent* evenement)
{
    // _titre is tested because a change event may reach the widget before the title bar exists.
    // The grid is rebuilt since its column headings and descriptions are made at construction.
    if (evenement->type() == QEvent::LanguageChange && _titre) {
        _traduire();
        reconstruireGrille();
    }
    QWidget::changeEvent(evenement);
}

// With nothing selected the grid is left alone, which spares the full rebuild done by
// viderSelection.
void EcranSelectionDeclinaisons::mousePressEvent(QMouseEvent* evenement)
{
    // A click on the page that no control takes lets go of the selection.
    if (_grille && (!_grille->lignesSelectionnees().isEmpty() || _selectionMultiple))
        viderSelection();
    QWidget::mousePressEvent(evenement);
}

// Updates the product and the title bar but not the grid; showing the new rows takes a separate
// _afficherProduit or reconstruireGrille.
void EcranSelectionDeclinaisons::remplacerProduit(Produit produit)
{
    _produitActuel = std::move(produit);
    _traduire();
}

// To be called before the new combination can show up in _produitActuel, as it records the ids
// already known. With {4, 7} recorded, a loaded list {4, 7, 9} reveals 9 as the addition.
void EcranSelectionDeclinaisons::noterAjoutEnAttente()
{
    _idsAvantAjout.clear();
    for (const DeclinaisonProduit& d : _produitActuel.declinaisons)
        _idsAvantAjout.insert(d.idDeclinaison);
    _ajoutEnAttente = true;
}

// Reads ids from the selected rows' values, so the result holds whatever the sort or filter. Empty
// when there is no grid or no selection.
QList<qint64> EcranSelectionDeclinaisons::idsSelectionnes() const
{
    QList<qint64> ids;
    if (!_grille)
        return ids;
    for (const LigneGrille& ligne : _grille->valeursSelectionnees())
        ids.append(ligne.value(champIdDeclinaisonPage).toLongLong());
    return ids;
}

// Handles loaded, error and warning states and ignores the others.
void EcranSelectionDeclinaisons::_appliquerEtat(const ProduitsState& etat)
{
    if (const auto* charge = std::get_if<ProduitsCharges>(&etat))
        _surProduitsCharges(*charge);
    else if (const auto* erreur = std::get_if<ProduitsErreur>(&etat)) {
        // A failed addition must stop waiting, or a combination arriving later for another reason
        // would be announced as the one added. A warning leaves the wait in place.
        _ajoutEnAttente = false;
        HelperScreen::afficherSnackBarErreur(this, erreur->message);
    }
    else if (const auto* avertissement = std::get_if<ProduitsAvertissement>(&etat))
        HelperScreen::afficherSnackBarWarning(this, avertissement->message);
}

// Merges a loaded state into the page in a fixed order: find the product, keep a default still
// awaiting confirmation, detect an addition, then display. The grid is drawn from _produitActuel,
// so the merge has to be finished before _afficherProduit.
void EcranSelectionDeclinaisons::_surProduitsCharges(const ProduitsCharges& charge)
{
    // A state with no product list, or one that lacks this product, falls back on the current
    // product, so the page does not empty itself.
    std::optional<Produit> trouve;
    if (charge.produits) {
        for (const Produit& p : *charge.produits) {
            if (p.idProduit == _produitActuel.idProduit) {
                trouve = p;
                break;
            }
        }
    }
    Produit produit = trouve.value_or(_produitActuel);
    // Ends the progress display if one is running; ordinary loads while none is running give no
    // message.
    if (_feedback->etatActuel().estEnCours)
        _feedback->terminerAvecSucces(traduire(QStringLiteral("messages_synchronisation.elements_charges_avec_succes"),
                                               {{QStringLiteral("count"), static_cast<qint64>(produit.declinaisons.size())},
                                                {QStringLiteral("type"), QStringLiteral("déclinaisons")}}));
    // Suppose 12 was chosen as default and the loaded state still flags 10: the loop flags 12 and
    // unflags 10, and the wait goes on. Once a state arrives with 12 flagged, the wait ends and
    // loaded flags are taken as they are.
    if (_idDefautEnAttente) {
        bool confirme = false;
        for (const DeclinaisonProduit& d : produit.declinaisons)
            confirme = confirme || (d.idDeclinaison == *_idDefautEnAttente && d.estParDefaut);
        if (confirme) {
            _idDefautEnAttente.reset();
        } else {
            // The user's choice stays shown until the shop's answer flags it.
            for (DeclinaisonProduit& d : produit.declinaisons)
                d.estParDefaut = d.idDeclinaison == *_idDefautEnAttente;
        }
    }
    _produitActuel = std::move(produit);
    // Filled when the addition produced the product's sole combination and that one is not yet the
    // default; used after the display.
    std::optional<qint64> nouveauSeul;
    if (_ajoutEnAttente) {
        QList<qint64> nouveaux;
        for (const DeclinaisonProduit& d : _produitActuel.declinaisons) {
            if (!_idsAvantAjout.contains(d.idDeclinaison))
                nouveaux.append(d.idDeclinaison);
        }
        // A loaded state of another origin may come first: the addition waits for its own, or
        // for its error.
        if (!nouveaux.isEmpty()) {
            _ajoutEnAttente = false;
            HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("produits.declinaison_ajoutee")));
            if (_produitActuel.declinaisons.size() == 1 && !_produitActuel.declinaisons.first().estParDefaut)
                nouveauSeul = _produitActuel.declinaisons.first().idDeclinaison;
            // With several new combinations the first is the target. Setting it also makes
            // _afficherProduit rebuild instead of patching, which is what triggers the scroll.
            _idDeclinaisonACibler = nouveaux.first();
        }
    }
    _traduire();
    _afficherProduit();
    // A sole combination becomes the default, by the same road as a star.
    if (nouveauSeul && _rappels.definirParDefaut)
        _rappels.definirParDefaut(*nouveauSeul);
}

// Chooses between patching cells and rebuilding. Ids 4, 7, 9 shown and 4, 7, 9 received: cells are
// patched. 4, 9, 7 or a fourth id: the grid is rebuilt. A pending target forces the rebuild,
// because _surGrilleChargee is where it is consumed.
void EcranSelectionDeclinaisons::_afficherProduit()
{
    QList<LigneGrille> lignes = LignesDeclinaisons::convertirDeclinaisonsEnRows(_produitActuel);
    // The same combinations in the same order: only the cells that differ change, so the sort,
    // filters, selection, current cell and focus stay.
    if (_grille && !_idDeclinaisonACibler) {
        ModeleGrille* modele = _grille->modele();
        // Sizes are compared first, and the loop stops at the first mismatch, so both row accesses
        // stay in range. The comparison uses the model's own rows, which is why sorting the grid
        // does not make the lists look different.
        bool memes = modele->lignes().size() == lignes.size();
        for (qsizetype i = 0; memes && i < lignes.size(); ++i)
            memes = modele->ligne(static_cast<int>(i)).value(champIdDeclinaisonPage) == lignes.at(i).value(champIdDeclinaisonPage);
        if (memes) {
            for (int r = 0; r < lignes.size(); ++r) {
                const LigneGrille& ancienne = modele->ligne(r);
                const LigneGrille& nouvelle = lignes.at(r);
                // The old value is read by field name and the new one by position; position i is
                // valid because the names come from the new row itself.
                const QStringList& champs = nouvelle.champs()->noms();
                for (int i = 0; i < champs.size(); ++i) {
                    // Writing just the differences leaves unchanged cells alone.
                    if (ancienne.value(champs.at(i)) != nouvelle.valeurA(i))
                        modele->remplacerValeur(r, champs.at(i), nouvelle.valeurA(i));
                }
            }
            return;
        }
    }
    reconstruireGrille();
}

// The entry point for a new grid: the version is raised first so that the grid builder receives a
// number not used by the previous grid.
void EcranSelectionDeclinaisons::reconstruireGrille()
{
    ++_versionGrille;
    _construireGrille();
}

// Saves the current cell and focus, deletes the old grid, creates the new one, then restores them.
// The reading must come before the deletion. Sort, filters and selection are not carried over.
void EcranSelectionDeclinaisons::_construireGrille()
{
    // The current cell and the keyboard focus pass to the new grid.
    std::optional<qint64> idCourant;
    QString champCourant;
    bool avaitFocus = false;
    if (_grille) {
        if (const std::optional<PositionCellule> courante = _grille->celluleCourante()) {
            // The current cell is given in view rows, so ligneModele converts it to a model row
            // before the id is read. The id is saved and not the row number, which may mean
            // another combination in the new grid.
            idCourant = _grille->modele()->ligne(_grille->ligneModele(courante->ligne)).value(champIdDeclinaisonPage).toLongLong();
            champCourant = _grille->modele()->colonne(courante->colonne).champ;
        }
        const QWidget* focus = QApplication::focusWidget();
        // Tells whether the keyboard was inside the old grid; if not, the rebuild must not pull
        // the focus to it.
        avaitFocus = focus && _grille->isAncestorOf(focus);
    }
    QList<ColonneGrille> colonnes = ColonnesDeclinaisons::construireColonnes(
        _modeleColonnes, _estModeApi,
        [this](const DefinitionColonneDeclinaison& d, OptionsColonne options) { return _cellules->habiller(d, std::move(options)); });
    OptionsDataGrid options;
    // This callback is what puts the new grid into _grille, so code that reads _grille sees it
    // from that moment on.
    options.evenements.onLoaded = [this](GrilleDonnees* grille) { _surGrilleChargee(grille); };
    options.evenements.onChanged = [this](const ChangementCellule& changement) {
        if (_rappels.modificationCellule)
            _rappels.modificationCellule(changement);
    };
    options.evenements.onRowSecondaryTap = [this](const EvenementLigneGrille& evenement) {
        if (_rappels.menuLigne)
            _rappels.menuLigne(evenement.valeurs.value(champIdDeclinaisonPage).toLongLong(), evenement.positionGlobale);
    };
    // Deleting through the guarded pointer resets it to null, and does nothing on the first build.
    // The new grid starts without a selection, so the multiple-selection flag is cleared with it.
    delete _grille.data();
    _selectionMultiple = false;
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
        true, std::move(colonnes), _versionGrille, LignesDeclinaisons::convertirDeclinaisonsEnRows(_produitActuel),
        std::move(options), _hoteGrille);
    _dispositionGrille->addWidget(grille);
    OrdreTabulation::suivreLecture(_hoteGrille);
    // The new grid is a younger sibling and would be stacked above the feedback layer, so the
    // layer is raised after each build.
    if (QWidget* calque = _hoteGrille->findChild<QWidget*>(QStringLiteral("feedbackDeclinaisons")))
        calque->raise();
    // The combination may have vanished from the product; no cell is then made current. The search
    // reads _grille, set by _surGrilleChargee.
    if (idCourant) {
        if (const std::optional<int> ligne = _ligneDeDeclinaison(*idCourant)) {
            // The column is looked up by field name because columns may have been reorganised. A
            // field no longer present gives a negative index, replaced by column 0.
            const int indice = grille->modele()->indiceColonne(champCourant);
            grille->definirCelluleCourante(*ligne, indice >= 0 ? indice : 0);
        }
    }
    // The grid is made of three views, so the focus goes to the one holding the current column, or
    // column 0 when no cell is current.
    if (avaitFocus)
        grille->vuePourColonne(grille->celluleCourante() ? grille->celluleCourante()->colonne : 0)->setFocus(Qt::OtherFocusReason);
}

// Attaches the page to a new grid. The connections start from objects of that grid and disappear
// with it, so this must run again for each grid.
void EcranSelectionDeclinaisons::_surGrilleChargee(GrilleDonnees* grille)
{
    _grille = grille;
    _cellules->etoile()->suivre(grille);
    connect(grille, &GrilleDonnees::menuColonneDemande, this,
            [this](const QString& champ, const QPoint& position) { _vues->afficherMenuContextuelColonne(position, champ); });
    QItemSelectionModel* selection = grille->vuePrincipale()->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { _mettreAJourSelection(); });
    // Any move in the grid disarms the low-stock switch.
    const auto desarmer = [this] {
        // Resets the switch only when one is armed, which spares a needless call at each move.
        if (_cellules->toggleArme()->cle())
            _cellules->toggleArme()->definir(std::nullopt);
    };
    connect(selection, &QItemSelectionModel::currentChanged, this, desarmer);
    connect(grille, &GrilleDonnees::triChange, this, desarmer);
    const QString aide = traduire(QStringLiteral("produits.aide_clavier_grille"));
    for (QTableView* vue : {grille->vueDebut(), grille->vuePrincipale(), grille->vueFin()})
        vue->setAccessibleDescription(aide);
    if (_idDeclinaisonACibler) {
        const qint64 id = *_idDeclinaisonACibler;
        // Cleared before the timer starts, so a rebuild in the meantime does not scroll a second
        // time, and later loads can patch cells again.
        _idDeclinaisonACibler.reset();
        QPointer<EcranSelectionDeclinaisons> moi(this);
        // The scroll waits 150 ms, leaving the event loop time to lay out the new grid. The id is
        // captured by value since the member has just been reset.
        QTimer::singleShot(150, this, [moi, id] {
            if (moi)
                moi->_scrollerVersDeclinaison(id);
        });
    }
}

// Two rows or more count as a multiple selection. The flag is read by mousePressEvent and by the
// Escape handling.
void EcranSelectionDeclinaisons::_mettreAJourSelection()
{
    if (!_grille)
        return;
    _selectionMultiple = _grille->lignesSelectionnees().size() >= 2;
}

// Searches the main view's model, so the result is a view row, the kind definirCelluleCourante
// receives here. Returns nothing when no row there has the id, or when there is no grid. The
// search is linear.
std::optional<int> EcranSelectionDeclinaisons::_ligneDeDeclinaison(qint64 idDeclinaison) const
{
    if (!_grille)
        return std::nullopt;
    const int colonne = _grille->modele()->indiceColonne(champIdDeclinaisonPage);
    const QAbstractItemModel* vue = _grille->vuePrincipale()->model();
    for (int r = 0; r < vue->rowCount(); ++r) {
        if (vue->index(r, colonne).data(Qt::EditRole).toLongLong() == idDeclinaison)
            return r;
    }
    return std::nullopt;
}

// Does nothing if the combination has no row in the view. Otherwise it makes the first visible
// column's cell current, then brings the row to the top; a found row also guarantees that _grille
// is set.
void EcranSelectionDeclinaisons::_scrollerVersDeclinaison(qint64 idDeclinaison)
{
    const std::optional<int> ligne = _ligneDeDeclinaison(idDeclinaison);
    if (!ligne)
        return;
    const QList<int> colonnes = _grille->colonnesVisiblesOrdonnees();
    const int premiere = colonnes.isEmpty() ? 0 : colonnes.first();
    _grille->definirCelluleCourante(*ligne, premiere);
    QTableView* vue = _grille->vuePrincipale();
    vue->scrollTo(vue->model()->index(*ligne, 0), QAbstractItemView::PositionAtTop);
}

// Clears the selection and then rebuilds the grid. _construireGrille carries the current cell and
// focus over, so the keyboard keeps its place.
void EcranSelectionDeclinaisons::viderSelection()
{
    if (_grille)
        _grille->effacerSelection();
    _selectionMultiple = false;
    reconstruireGrille();
}

// The page keeps no filters of its own: they belong to the grid, so replacing the grid is what
// empties them.
void EcranSelectionDeclinaisons::viderFiltres()
{
    reconstruireGrille();
    HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("commun.filtres_vides")));
}

// Returns true when the page has taken the key. The order matters: shortcuts come first, then
// Escape leaves a cell being edited, then drops a selection, and closes the page last. Pressing
// Escape with three rows selected therefore clears them, and a second press closes.
bool EcranSelectionDeclinaisons::_gererTouches(QKeyEvent* evenement)
{
    if (evenement->type() != QEvent::KeyPress)
        return false;
    const bool echap = evenement->key() == Qt::Key_Escape;
    // Once closing, a second Escape closes nothing more.
    if (_fermetureEnCours)
        return echap;
    // A hidden page or one with a dialog open lets the keys through, since this handler sees them
    // at application level.
    if (!isVisible() || _dialogueOuvert || _dialogueRollbackOuvert)
        return false;
    // The actions receive a guarded pointer, so one that runs after the page is destroyed does
    // nothing.
    QPointer<EcranSelectionDeclinaisons> moi(this);
    if (HelperScreen::gererRaccourcisGlobaux(
            false, false, evenement,
            [moi] {
                if (moi && moi->_rappels.ajouter)
                    moi->_rappels.ajouter();
            },
            [moi] {
                if (moi && moi->_rappels.rollback)
                    moi->_rappels.rollback();
            },
            true,
            [moi] {
                if (moi)
                    moi->viderFiltres();
            }))
        return true;
    if (!echap)
        return false;
    // Escape first leaves the cell being edited.
    if (_grille && _grille->estEnEdition())
        return false;
    // Both the selected rows and the flag are passed, so Escape can release a multiple selection
    // as well as a single row.
    const bool lignes = _grille && !_grille->lignesSelectionnees().isEmpty();
    if (HelperScreen::gererEchapSelection(evenement, lignes, _selectionMultiple, [moi] {
            if (moi)
                moi->viderSelection();
        }))
        return true;
    _fermer();
    return true;
}

// The flag is raised before anything closes, so an Escape received meanwhile is swallowed by
// _gererTouches. When the navigator answers false, the page closes as an ordinary widget.
void EcranSelectionDeclinaisons::_fermer()
{
    _fermetureEnCours = true;
    if (!NavigateurPages::fermer(this))
        close();
}
