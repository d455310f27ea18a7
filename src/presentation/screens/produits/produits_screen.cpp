/*
 * Builds the products page and coordinates its loads: a toolbar on top, the category tree beside a
 * stack that shows a summary label, an error panel or the grid. Requests go out as events to the
 * blocs and come back as states, which _appliquerEtatProduits turns into the visible stack page,
 * the progress card and the messages. Tree clicks, filter modes and the configuration's signals
 * first update the page's own state, then send a load that reads it. Long work runs in detached
 * coroutines that hold a QPointer to the page and test it before using it after a wait.
 */
#include "presentation/screens/produits/produits_screen.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/langue.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/valeur_observable.h"
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/blocs/marques_bloc.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/produits/arbre_categories_produits.h"
#include "presentation/screens/produits/cache_prix_speciaux.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/edition_cellule_produit.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/navigation/modele_arbre_categories.h"
#include "presentation/screens/produits/volet_categories.h"
#include "presentation/screens/produits/vues_colonnes_produits.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/feedback/barre_progression_sync.h"
#include "presentation/widgets/feedback/feedback_synchronisation.h"
#include "presentation/widgets/gestionnaire_suppression_globale.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "services/utils/service_debug.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString sourceProduitsScreen = QStringLiteral("ProduitsScreen");

// The columns shown before the user chooses: they also say which related data a load reads.
QHash<QString, bool> colonnesVisiblesParDefaut()
{
    // A key absent from this hash reads as false through value(). That is how
    // _chargerDonneesReferenceSiNecessaire leaves out the data of a column not shown yet, such as
    // the tax groups.
    QHash<QString, bool> colonnes;
    for (const char* cle : {"id_produit", "logo", "name", "reference", "ean13", "prix", "prixTtc", "prixAchat", "quantity",
                            "poids", "marque", "fournisseur", "categorie", "attributs", "caracteristiques", "description",
                            "descriptionCourte", "active", "boutiques"})
        colonnes.insert(QString::fromLatin1(cle), true);
    return colonnes;
}

// One step of the progress card. The text is translated when the step is built, so the list has to
// be built again for each run to follow the current language.
QVariantMap etapeVisuelle(int pourcentage, const char* cle, Pictogramme icone)
{
    return {{QStringLiteral("pourcentage"), pourcentage},
            {QStringLiteral("message"), traduire(QString::fromLatin1(cle))},
            {QStringLiteral("icone"), static_cast<int>(icone)}};
}

// An invalid QVariant stands for no category. A single id travels as a qint64, while
// _chargerSelonMode may put a whole list of ids in the same field of ChargerProduits.
QVariant categoriesDe(std::optional<qint64> id)
{
    return id ? QVariant::fromValue<qint64>(*id) : QVariant();
}

// The toolbar's title: an inventory icon and the text, scaled down with the room it gets
// (available width / 280, between 0.5 and 1), on one line, clipped.
class TitreProduits : public QWidget {
public:
    explicit TitreProduits(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(60);
    }
    void definirTexte(const QString& texte)
    {
        _texte = texte;
        // The text is painted by hand rather than held by a label, so assistive tools can only
        // read it from the accessible name.
        setAccessibleName(texte);
        update();
    }
    QSize sizeHint() const override { return {280, 40}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(rect());
        // At 210 px the scale is 0.75, giving an 18 px icon and a 15 px font. From 280 px up they
        // stay at 24 and 20, and at 140 px or less at 12 and 10.
        const qreal echelle = std::clamp(width() / 280.0, 0.5, 1.0);
        const int icone = qRound(24 * echelle);
        const int y = (height() - icone) / 2;
        Pictogrammes::icone(Pictogramme::inventaire, ConstantesInterface::couleurBleuFonce()).paint(&p, QRect(0, y, icone, icone));
        QFont police = font();
        police.setBold(true);
        police.setPixelSize(std::max(1, qRound(20 * echelle)));
        p.setFont(police);
        p.setPen(ConstantesInterface::couleurBleuFonce());
        const int x = icone + qRound(8 * echelle);
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, _texte);
    }

private:
    QString _texte;
};

QToolButton* boutonBarre(Pictogramme icone, const QColor& couleur, const QString& nom, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setIcon(Pictogrammes::icone(icone, couleur));
    bouton->setIconSize(QSize(22, 22));
    bouton->setAutoRaise(true);
    // A QToolButton takes the focus by Tab alone by default; StrongFocus adds the click.
    bouton->setFocusPolicy(Qt::StrongFocus);
    return bouton;
}

void infobulle(QWidget* widget, const QString& texte)
{
    widget->setToolTip(texte);
    // The toolbar buttons show an icon without text, so the tooltip's text also serves as their
    // name for assistive tools.
    widget->setAccessibleName(texte);
}

} // namespace

// Builds the widgets, then subscribes. The order matters: the grid made by _construireZoneProduits
// takes _marquesCellules, so the marks come first; _traduire needs the toolbar and the products
// area to exist; and the blocs and signals are listened to after that, because their handlers use
// the grid, the tree and the delete button.
ProduitsScreen::ProduitsScreen(Blocs blocs, QWidget* parent)
    : QWidget(parent),
      _blocs(std::move(blocs)),
      _configuration(obtenirInstance<GestionnaireConfiguration>()),
      _methodes(obtenirInstance<GestionnaireConfigurationMethodes>()),
      _gererServeurs(obtenirInstance<GestionnaireServeurs>()),
      _serviceCategories(obtenirInstance<ServiceCategories>()),
      _feedback(std::make_unique<GestionnaireFeedbackSynchronisation>()),
      _cachePrixSpeciaux(std::make_unique<CachePrixSpeciaux>(obtenirInstance<ServicePrixSpeciaux>())),
      _colonnesVisibles(colonnesVisiblesParDefaut()),
      _serveurVu(std::make_shared<ValeurObservable<std::optional<QString>>>(std::nullopt)),
      _idLangueVue(std::make_shared<ValeurObservable<std::optional<qint64>>>(std::nullopt)),
      _compteurCacheVu(std::make_shared<ValeurObservable<int>>(0)),
      _compteurChangementBoutiqueVu(std::make_shared<ValeurObservable<int>>(0))
{
    setObjectName(QStringLiteral("produitsScreen"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(_construireBarreOutils());

    auto* corps = new QWidget(this);
    auto* rangee = new QHBoxLayout(corps);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);
    QPointer<ProduitsScreen> moi(this);
    // The tree reads the selected category and the language through these callbacks and keeps
    // neither for the page. That is why each change of _idCategorieSelectionnee is followed by
    // redessiner() or reconstruire().
    _arbre = new ArbreCategoriesProduits(
        _blocs.categories,
        ArbreCategoriesProduits::Rappels{
            .idSelectionnee = [this] { return _idCategorieSelectionnee; },
            .idLangue = [this] { return _idLangueVue->valeur().value_or(1); },
            .choisir = [this](qint64 id) { _gererClicCategorie(id); },
            .clicHorsNoeud = [this] { _deselectionnerCategorie(); },
            .reessayer = [this] { _reessayerCategories(); },
            .categoriesChargees =
                [this] {
                    // Moves a card that is already running and opens none: categories loaded on
                    // their own, after a change to them for instance, leave the products area as
                    // it is.
                    if (_feedback->etatActuel().estEnCours)
                        _feedback->mettreAJourProgression(traduire(QStringLiteral("messages.categories_chargees")), 75);
                }});
    // The marks of the cells whose change is on its way, from the change queue.
    _marquesCellules = new MarquesCellules(this);
    _marquesCellules->suivre(obtenirInstance<GestionnaireQueueModifications>());
    _volet = new VoletCategories(_arbre, corps);
    rangee->addWidget(_volet);
    rangee->addWidget(_construireZoneProduits(), 1);
    colonne->addWidget(corps, 1);

    _traduire();
    _ecouterBlocs();
    _ecouterFlux();
    // The handler is registered for the whole application and not tied to this widget, so it tests
    // the QPointer first, and the destructor removes it with the id kept here.
    _idGestionnaireTouches = GestionnaireTouchesApplication::ajouter([moi](QKeyEvent* evenement) {
        return moi && moi->_gererTouches(evenement);
    });
}

ProduitsScreen::~ProduitsScreen()
{
    GestionnaireTouchesApplication::retirer(_idGestionnaireTouches);
    _feedback->dispose();
}

// Creates the toolbar and wires its controls. The grid, `_vues` and `_edition` do not exist yet
// while this runs: the lambdas read those members when the user acts, by which time the
// constructor has set them, so nothing here may call them directly.
QWidget* ProduitsScreen::_construireBarreOutils()
{
    auto* barre = new QWidget(this);
    barre->setObjectName(QStringLiteral("barreOutilsProduits"));
    barre->setFixedHeight(60);
    auto* rangee = new QHBoxLayout(barre);
    rangee->setContentsMargins(12, 8, 12, 8);
    rangee->setSpacing(8);

    _titre = new TitreProduits(barre);
    _titre->setObjectName(QStringLiteral("titreProduits"));
    rangee->addWidget(_titre, 1);

    _selecteurFiltre = new QComboBox(barre);
    _selecteurFiltre->setObjectName(QStringLiteral("selecteurFiltreCategorie"));
    _selecteurFiltre->setMaximumWidth(220);
    // Each item is added without a text, with its mode as data. _traduire fills the texts by
    // position, so the order here and there must match, while the rest of the page knows a mode by
    // its key alone.
    _selecteurFiltre->addItem(QString(), QStringLiteral("actuelle"));
    _selecteurFiltre->addItem(QString(), QStringLiteral("niveau_inferieur"));
    // QComboBox emits `activated` for a user's choice, even of the current item, and not for
    // setCurrentIndex. The column views can therefore move this combo from code without starting a
    // load through it.
    connect(_selecteurFiltre, &QComboBox::activated, this,
            [this](int index) { _choisirModeFiltre(_selecteurFiltre->itemData(index).toString()); });
    rangee->addWidget(_selecteurFiltre);

    _selecteurAffichage = new QComboBox(barre);
    _selecteurAffichage->setObjectName(QStringLiteral("selecteurModeAffichage"));
    _selecteurAffichage->setMaximumWidth(200);
    _selecteurAffichage->addItem(QString(), QStringLiteral("produits"));
    _selecteurAffichage->addItem(QString(), QStringLiteral("produits_declinaisons"));
    connect(_selecteurAffichage, &QComboBox::activated, this,
            [this](int index) {
                const QString mode = _selecteurAffichage->itemData(index).toString();
                // Choosing the current item again also emits `activated`; the test leaves the grid
                // alone in that case.
                if (_grilleProduits->modeleColonnes().modeAffichage != mode)
                    _vues->changerModeAffichage(mode);
            });
    rangee->addWidget(_selecteurAffichage);

    // The column views, the column order, the add dialog, the deletion and the menu actions
    // act on the products grid: they stay disabled until it is there.
    _boutonVues = boutonBarre(Pictogramme::colonnes, ConstantesInterface::couleurBleuFonce(), QStringLiteral("boutonVuesColonnes"), barre);
    _boutonReorganiser = boutonBarre(Pictogramme::reglages, ConstantesInterface::couleurBleuFonce(),
                                     QStringLiteral("boutonReorganiserColonnes"), barre);
    _boutonAjouter = boutonBarre(Pictogramme::ajouter, ConstantesInterface::couleurVertFonce(), QStringLiteral("boutonAjouterProduit"), barre);
    _boutonSynchroniser = boutonBarre(Pictogramme::nuageTelechargement, ConstantesInterface::couleurBleuFonce(),
                                      QStringLiteral("boutonSynchroniserProduits"), barre);
    _boutonSupprimer = boutonBarre(Pictogramme::supprimer, ConstantesInterface::couleurRougeClair(), QStringLiteral("boutonSupprimerProduits"), barre);
    _boutonActions = boutonBarre(Pictogramme::menuVertical, ConstantesInterface::couleurBleuFonce(), QStringLiteral("boutonActionsProduits"), barre);
    for (QToolButton* b : {_boutonVues, _boutonReorganiser, _boutonActions})
        b->setEnabled(false);
    _boutonVues->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty: `_vues` fills it at the end of _construireZoneProduits, once the grid
    // it acts on exists.
    _boutonVues->setMenu(new QMenu(_boutonVues));
    connect(_boutonReorganiser, &QToolButton::clicked, this, [this] { _vues->afficherDialogueReorganisation(); });
    connect(_boutonAjouter, &QToolButton::clicked, this, [this] { _ouvrirDialogueAjoutProduit(); });
    connect(_boutonSynchroniser, &QToolButton::clicked, this, [this] { _synchroniserProduits(); });
    for (QToolButton* b : {_boutonVues, _boutonReorganiser, _boutonAjouter, _boutonSynchroniser, _boutonSupprimer, _boutonActions})
        rangee->addWidget(b);
    connect(_boutonSupprimer, &QToolButton::clicked, this, [this] { _supprimerProduitsSelectionnes(); });
    _construireMenuActions();

    auto* langue = new SelecteurLanguePrestashop({}, barre);
    langue->setObjectName(QStringLiteral("selecteurLangueProduits"));
    rangee->addWidget(langue);
    auto* boutique = new SelecteurBoutiquePrestashop(false, std::nullopt, barre);
    boutique->setObjectName(QStringLiteral("selecteurBoutiqueProduits"));
    rangee->addWidget(boutique);
    _actualiserBoutonSupprimer();
    return barre;
}

// Builds the progress card and the stack of the summary label, the error host and the grid; the
// label, added first, is the page shown at the start. The grid's callbacks go through `_edition`
// and `_vues`, which are created after the grid because they need its pointer. Those callbacks
// must therefore not run before this method ends.
QWidget* ProduitsScreen::_construireZoneProduits()
{
    auto* zone = new QWidget(this);
    zone->setObjectName(QStringLiteral("zoneProduits"));
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(8, 8, 8, 8);
    // The load's progress card shows above the products while the page's feedback runs.
    colonne->addWidget(new VueFeedbackSynchronisation(*_feedback, zone));
    _pileProduits = new QStackedWidget(zone);
    _resumeProduits = new QLabel(_pileProduits);
    _resumeProduits->setObjectName(QStringLiteral("resumeProduits"));
    _resumeProduits->setAlignment(Qt::AlignCenter);
    _resumeProduits->setTextFormat(Qt::PlainText);
    _pileProduits->addWidget(_resumeProduits);
    _hoteErreurProduits = new QWidget(_pileProduits);
    // The host only gets a layout here. _appliquerEtatProduits puts a new error panel in it at
    // each failed load.
    new QVBoxLayout(_hoteErreurProduits);
    _pileProduits->addWidget(_hoteErreurProduits);
    _grilleProduits = new GrilleProduits(
        _marquesCellules,
        GrilleProduits::Rappels{.idLangue = [this] { return _idLangueVue->valeur().value_or(1); },
                                .actionsCellules =
                                    [this](ActionsCellulesProduits& actions) {
                                        actions.modifierProduitParChamp = [this](qint64 idProduit, QString champ,
                                                                                 QVariant ancienne, QVariant nouvelle,
                                                                                 std::optional<qint64> idDeclinaison) {
                                            _edition->modifierProduitParChamp(idProduit, std::move(champ), std::move(ancienne),
                                                                              std::move(nouvelle), idDeclinaison);
                                        };
                                    },
                                // The category picker releases the cells' dialog flag itself when it closes.
                                .popups = {.categories = [this](const Produit& produit,
                                                                const PopupsProduits::Fin&) {
                                               _edition->ouvrirSelecteurCategories(produit);
                                           },
                                           // The combinations page releases the cells' flag when it is gone.
                                           .attributs = [this](const Produit& produit,
                                                               std::optional<DeclinaisonProduit> declinaison,
                                                               PopupsProduits::Fin fin) {
                                               _ouvrirDeclinaisons(produit, declinaison, std::move(fin));
                                           },
                                           // The feature dialog releases the cells' flag itself when it closes.
                                           .caracteristiques = [this](const Produit& produit,
                                                                      const std::optional<DeclinaisonProduit>&,
                                                                      const PopupsProduits::Fin&) {
                                               _edition->ouvrirSelecteurCaracteristiques(produit);
                                           },
                                           // The page's dialogs release the cells' flag when they close.
                                           .prixSpeciaux = [this](const Produit& produit,
                                                                  std::optional<DeclinaisonProduit> declinaison,
                                                                  const PopupsProduits::Fin&) {
                                               _ouvrirDialogPrixSpeciaux(produit, std::move(declinaison));
                                           },
                                           .description = [this](const Produit& produit, bool descriptionCourte) {
                                               // The coroutine gets the product's id rather than
                                               // the product: it can go on after this callback has
                                               // returned, when the reference may no longer hold.
                                               demarrerDetache(_ouvrirDialogDescription(QPointer<ProduitsScreen>(this),
                                                                                        produit.idProduit, descriptionCourte));
                                           },
                                           .images = [this](const Produit& produit, const PopupsProduits::Fin&) {
                                               _ouvrirDialogImages(produit);
                                           }},
                                .dialogueOuvert = [this] { return _dialogueOuvert; },
                                .modificationCellule =
                                    [this](const ChangementCellule& changement) {
                                        _edition->gererModificationCellule(changement);
                                    },
                                .clicDroitProduit =
                                    [this](const Produit& produit, bool actif, QPoint position,
                                           std::optional<DeclinaisonProduit> declinaison) {
                                        _gererClicDroitProduit(produit, actif, position, std::move(declinaison));
                                    },
                                .menuColonne =
                                    [this](const QString& champ, QPoint position) {
                                        _vues->afficherMenuContextuelColonne(position, champ);
                                    },
                                .ajouterProduit = [this] { _ouvrirDialogueAjoutProduit(); }},
        _pileProduits);
    _pileProduits->addWidget(_grilleProduits);
    // Ends the wait that _afficherProduits starts when the rows are not ready. lignesAJour() is
    // tested as well, so a signal that comes while the grid does not hold the current list's rows
    // leaves the loading state in place.
    connect(_grilleProduits, &GrilleProduits::lignesAffichees, this, [this] {
        if (_attenteLignes && _grilleProduits->lignesAJour())
            _montrerGrille();
    });
    // The brands, suppliers and tax groups are passed by address and refilled in place by the
    // page, so `_edition` sees their current content. These lists must stay members that live as
    // long as it does.
    _edition = new EditionCelluleProduit(
        EditionCelluleProduit::Page{.page = this,
                                    .produits = _blocs.produits,
                                    .categories = _blocs.categories,
                                    .caracteristiques = _blocs.caracteristiques,
                                    .grille = _grilleProduits,
                                    .marques = _marquesCellules,
                                    .marquesListe = &_marques,
                                    .fournisseurs = &_fournisseurs,
                                    .groupesTaxes = &_groupesTaxes,
                                    .idLangueVue = [this] { return _idLangueVue->valeur().value_or(1); },
                                    .modifierBoutiques =
                                        [this](qint64 idProduit, QList<qint64> ids) { _modifierBoutiquesProduit(idProduit, ids); }},
        this);
    _vues = new VuesColonnesProduits(
        VuesColonnesProduits::Page{
            .page = this,
            .grille = _grilleProduits,
            .modeFiltreCategorie = [this] { return _modeFiltreCategorie; },
            .changerModeFiltreCategorie =
                [this](const QString& mode) {
                    // findData gives -1 for an unknown mode, which qMax turns into 0, the first
                    // item. As setCurrentIndex does not emit `activated`, the load has to be
                    // started by the explicit call that follows.
                    _selecteurFiltre->setCurrentIndex(qMax(0, _selecteurFiltre->findData(mode)));
                    _choisirModeFiltre(mode);
                },
            .modeAffichageChange =
                [this](const QString& mode) {
                    // The count of the former layout no longer stands, so it goes back to 0 until
                    // the grid reports a selection again through nombreSelectionsChange.
                    _modeAffichage = mode;
                    _selecteurAffichage->setCurrentIndex(qMax(0, _selecteurAffichage->findData(mode)));
                    _nombreSelections = 0;
                    _actualiserBoutonSupprimer();
                },
            // A column shown from now on has its data read by the next loads.
            .colonnesChangees =
                [this] {
                    // Keys are only added here: a column hidden again keeps its key at true, and
                    // later loads go on asking for its data.
                    const QHash<QString, bool>& visibles = _grilleProduits->modeleColonnes().colonnesVisibles;
                    for (auto it = visibles.constBegin(); it != visibles.constEnd(); ++it)
                        if (it.value())
                            _colonnesVisibles.insert(it.key(), true);
                    // The brands, suppliers or tax groups a newly shown column offers.
                    _chargerDonneesReferenceSiNecessaire();
                },
            .definirDialogueOuvert = [this](bool ouvert) { _dialogueOuvert = ouvert; }},
        this);
    _vues->remplirMenu(_boutonVues->menu());
    // The grid is where the count of selected rows comes from. The page's other methods only set
    // it back to 0, before a load or when the layout changes.
    connect(_grilleProduits, &GrilleProduits::nombreSelectionsChange, this, [this](int nombre) {
        _nombreSelections = nombre;
        _actualiserBoutonSupprimer();
    });
    // The products take the height the progress card leaves: their own minimum (the grid's) would
    // cut the card in a short window.
    _pileProduits->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    colonne->addWidget(_pileProduits, 1);
    return zone;
}

// Sets the texts of the toolbar and the products area. It runs once in the constructor and again
// at each language change, so a text set only where its widget is built would keep the former
// language.
void ProduitsScreen::_traduire()
{
    // The cast relies on _construireBarreOutils, which puts a TitreProduits in `_titre`; another
    // widget there would make this call undefined.
    static_cast<TitreProduits*>(_titre)->definirTexte(traduire(QStringLiteral("produits.gestion_titre")));
    _selecteurFiltre->setItemText(0, traduire(QStringLiteral("produits.afficher_categorie_actuelle")));
    _selecteurFiltre->setItemText(1, traduire(QStringLiteral("produits.afficher_niveau_inferieur")));
    infobulle(_selecteurFiltre, traduire(QStringLiteral("produits.filtre_categorie")));
    _selecteurAffichage->setItemText(0, traduire(QStringLiteral("produits.afficher_produits")));
    _selecteurAffichage->setItemText(1, traduire(QStringLiteral("produits.afficher_produits_declinaisons")));
    infobulle(_selecteurAffichage, traduire(QStringLiteral("produits.mode_affichage")));
    infobulle(_boutonVues, traduire(QStringLiteral("produits.vues_colonnes")));
    if (_vues)
        _vues->retraduireMenu(_boutonVues->menu());
    infobulle(_boutonReorganiser, traduire(QStringLiteral("commun.colonnes.reorganiser")));
    infobulle(_boutonAjouter, traduire(QStringLiteral("commun.ajouter_produit")));
    infobulle(_boutonSynchroniser, traduire(QStringLiteral("commun.forcer_synchronisation_serveur")));
    infobulle(_boutonActions, traduire(QStringLiteral("produits.actions")));
    _traduireMenuActions();
    _actualiserBoutonSupprimer();
    _actualiserZoneProduits();
}

void ProduitsScreen::changeEvent(QEvent* evenement)
{
    // The filter combo serves as the sign that the toolbar is being built. Without it, _traduire
    // would go through pointers not set yet.
    if (evenement->type() == QEvent::LanguageChange && _selecteurFiltre)
        _traduire();
    QWidget::changeEvent(evenement);
}

// Derives the button's enabled state, colour and texts from _nombreSelections alone. Nothing
// watches that field, so each change to it must be followed by a call to this method.
void ProduitsScreen::_actualiserBoutonSupprimer()
{
    _boutonSupprimer->setEnabled(_nombreSelections >= 1);
    _boutonSupprimer->setIcon(Pictogrammes::icone(
        Pictogramme::supprimer, _nombreSelections >= 1 ? ConstantesInterface::couleurRougeClair() : ConstantesInterface::couleurGrisFonce()));
    // With 0 selected the text stays empty and no tooltip shows; 1 gives the singular text, and 3
    // gives the plural one with a count of 3.
    QString texte;
    if (_nombreSelections == 1)
        texte = traduire(QStringLiteral("produits.supprimer_produit"));
    else if (_nombreSelections > 1)
        texte = traduire(QStringLiteral("produits.menu_supprimer_multiple"), {{QStringLiteral("count"), _nombreSelections}});
    _boutonSupprimer->setToolTip(texte);
    // The button keeps a name for assistive tools even with nothing selected.
    _boutonSupprimer->setAccessibleName(texte.isEmpty() ? traduire(QStringLiteral("produits.supprimer_produit")) : texte);
}

// Writes the number of products while the summary label is in front, and does nothing otherwise.
// The label is emptied during a load or before the first list, which gives the loading state its
// blank area.
void ProduitsScreen::_actualiserZoneProduits()
{
    if (_pileProduits->currentWidget() != _resumeProduits)
        return;
    if (!_produits || _chargementProduits) {
        _resumeProduits->clear();
        return;
    }
    _resumeProduits->setText(traduire(QStringLiteral("produits.nombre_produits"),
                                      {{QStringLiteral("count"), static_cast<int>(_produits->size())}}));
}

// --- Holders ---

void ProduitsScreen::_ecouterBlocs()
{
    _blocs.produits->ecouter(this, [this](const ProduitsState& etat) { _appliquerEtatProduits(etat); });
    _blocs.serveur->ecouter(this, [this](const EtatServeur& etat) {
        // A new connection may lead to another shop, where the selected id would mean another
        // category or none. The selection is therefore dropped before the products are asked for.
        if (!std::holds_alternative<EtatServeurConnexionReussie>(etat))
            return;
        _idCategorieSelectionnee.reset();
        _arbre->redessiner();
        _blocs.produits->add(FiltrerProduits{});
    });
    _blocs.marques->ecouter(this, [this](const MarquesState& etat) {
        const auto* charge = std::get_if<MarquesChargees>(&etat);
        if (!charge)
            return;
        // The count decides whether the columns are rebuilt at once. With an equal count, the
        // refilled list reaches them at the next _poserChoixColonnes, which runs before each
        // product list is shown.
        const qsizetype avant = _marques.size();
        _marques.clear();
        for (const Marque& m : charge->marques)
            _marques.append({{QStringLiteral("id"), m.idMarque}, {QStringLiteral("nom"), m.nom}});
        // A brand added or removed elsewhere: the brand column offers the new list.
        if (_marques.size() != avant)
            _actualiserChoixColonnes();
    });
    _blocs.fournisseurs->ecouter(this, [this](const FournisseursState& etat) {
        const auto* charge = std::get_if<FournisseursCharges>(&etat);
        if (!charge)
            return;
        const qsizetype avant = _fournisseurs.size();
        _fournisseurs.clear();
        for (const Fournisseur& f : charge->fournisseurs)
            _fournisseurs.append({{QStringLiteral("id"), f.idFournisseur}, {QStringLiteral("nom"), f.nom}});
        if (_fournisseurs.size() != avant)
            _actualiserChoixColonnes();
    });
}

// Handles one product state, with a branch per kind that returns once done. Besides showing lists
// and messages, it settles what other methods left for the next state: the rollback flag, a
// pending full reload, a product to select and the optimistic marks.
void ProduitsScreen::_appliquerEtatProduits(const ProduitsState& etat)
{
    // Whether the previous state was a loading one, read before the field is overwritten. An error
    // right after a loading state is a failed load; after another state, it is a failed change.
    const bool finChargement = _chargementProduits;
    _chargementProduits = std::holds_alternative<ProduitsChargement>(etat);
    // A new load or an error ends the wait for the former rows. Otherwise a late lignesAffichees
    // could bring the grid in front of the loading state or the error panel.
    if (_chargementProduits || std::holds_alternative<ProduitsErreur>(etat))
        _attenteLignes = false;
    // While a list is read (another category: seconds at real size) the area shows the loading
    // state, the progress card over a blank area, never the former list's rows, "no product" or
    // the former error.
    if (_chargementProduits && _pileProduits->currentWidget() != _resumeProduits) {
        // The label must be in front before _actualiserZoneProduits runs, since that method leaves
        // a hidden label untouched and an old count would show.
        _pileProduits->setCurrentWidget(_resumeProduits);
        _actualiserZoneProduits();
        // A load sent without the synchronisation helper, a category click for instance, has no
        // card running yet, so one is opened at 0 %.
        if (!_feedback->etatActuel().estEnCours)
            _onProgressionProduits(0, traduire(QStringLiteral("messages_synchronisation.chargement_produits")));
    }
    if (const auto* charge = std::get_if<ProduitsCharges>(&etat)) {
        _produits = charge->produits;
        // Pending edits and deletion states belong to the former rows, so both are cleared before
        // the new list is handed to the grid.
        _edition->oublierModifications();
        _grilleProduits->viderEtatsSuppression();
        // The rows, then the "%" markers once their one shared read is over; the progress ends
        // once the rows show.
        _afficherProduits(_produits);
        // After a rollback the rows show the values written back; an import's rebuild or a
        // product to select wait for a load of their own.
        const bool apresRollback = std::exchange(_rechargementApresRollback, false);
        if (!apresRollback)
            _appliquerApresImport();
        // Set when the cache was emptied during a load or while the page was hidden. The flag is
        // cleared before the reload, because that reload comes back through this branch and would
        // otherwise start another one without end.
        if (_rechargementCompletEnAttente && _pageActive) {
            _rechargementCompletEnAttente = false;
            _forcerRechargementComplet();
        }
        if (apresRollback)
            return;
        if (_idProduitASelectionner) {
            // The id is copied for the timer, because _idProduitASelectionner stays set until
            // _selectionnerProduitParId clears it and could change within the 100 ms.
            const qint64 id = *_idProduitASelectionner;
            QPointer<ProduitsScreen> moi(this);
            QTimer::singleShot(100, this, [moi, id] {
                if (moi)
                    moi->_selectionnerProduitParId(id);
            });
        }
        return;
    }
    if (const auto* erreur = std::get_if<ProduitsErreur>(&etat)) {
        // The rollback's reload failed: left set, the flag would make the next unrelated list skip
        // its import and selection steps.
        _rechargementApresRollback = false;
        _grilleProduits->viderEtatsSuppression();
        // A change refused before the journal took it: its cell is no longer pending.
        _edition->annulerModificationsNonJournalisees();
        // The error is not matched to one key, so every key that marquerCleOptimiste recorded is
        // withdrawn from the marks before the set is emptied.
        for (const QString& cle : std::as_const(_clesOptimistes))
            _marquesCellules->retirerCleOptimiste(cle);
        _clesOptimistes.clear();
        if (_feedback->etatActuel().estEnCours)
            _feedback->terminerAvecErreur(erreur->message);
        // A failed change leaves the list on screen; only a failed load shows the error panel.
        if (!finChargement) {
            HelperScreen::afficherSnackBarErreur(this, erreur->message + QStringLiteral(": ") + erreur->erreur);
            return;
        }
        // The former panel goes first, so the host holds one panel at most; deleting a null
        // pointer at the first error does nothing. The panel's retry sends a load, whose loading
        // state brings the summary label back in front.
        delete _erreurProduits;
        _erreurProduits = WidgetEtatVide::erreur(erreur->message, [this] { _chargerProduitsSelonMode(); }, _hoteErreurProduits);
        _hoteErreurProduits->layout()->addWidget(_erreurProduits);
        _pileProduits->setCurrentWidget(_hoteErreurProduits);
        return;
    }
    if (const auto* ajoute = std::get_if<ProduitAjouteAvecSucces>(&etat)) {
        _grilleProduits->produitAjoute(ajoute->produit.idProduit);
        // The image came with its own creation: two quick creations never swap pictures.
        if (ajoute->cheminImage)
            demarrerDetache(_uploaderImageApresCreationReussie(QPointer<ProduitsScreen>(this), ajoute->produit,
                                                               *ajoute->cheminImage));
        else
            HelperScreen::afficherSnackBarSucces(this, ajoute->message);
        return;
    }
    if (const auto* progressive = std::get_if<SuppressionProduitProgressive>(&etat)) {
        // Calling an empty std::function throws, so the deletion is passed on only when a callback
        // is set.
        if (_parElementLot)
            demarrerDetache(_parElementLot(progressive->idSupprime));
        return;
    }
    if (const auto* supprime = std::get_if<ProduitSupprime>(&etat)) {
        _grilleProduits->produitSupprime();
        // Held back while a batch runs, shown when the last one ends.
        GestionnaireSuppressionGlobale::ajouterMessageSucces(this, supprime->message);
        return;
    }
    if (const auto* avertissement = std::get_if<ProduitsAvertissement>(&etat)) {
        // A warning withdraws pending changes and optimistic marks as an error does, but leaves
        // the stack and the progress card as they are.
        _edition->annulerModificationsNonJournalisees();
        for (const QString& cle : std::as_const(_clesOptimistes))
            _marquesCellules->retirerCleOptimiste(cle);
        _clesOptimistes.clear();
        HelperScreen::afficherSnackBarWarning(this, avertissement->message);
    }
}

// Copies the reference lists into the column model as pairs of id and name, and redraws nothing:
// _actualiserChoixColonnes refreshes the columns afterwards, and _afficherProduits hands over a
// list. An entry without an id would become 0, and one without a name an empty string.
void ProduitsScreen::_poserChoixColonnes()
{
    ModeleColonnesProduits& modele = _grilleProduits->modeleColonnes();
    const auto references = [](const QList<QVariantMap>& liste) {
        QList<ReferenceProduit> r;
        for (const QVariantMap& entree : liste)
            r.append({entree.value(QStringLiteral("id")).toLongLong(), entree.value(QStringLiteral("nom")).toString()});
        return r;
    };
    modele.marques = references(_marques);
    modele.fournisseurs = references(_fournisseurs);
    modele.groupesTaxes = references(_groupesTaxes);
}

void ProduitsScreen::_actualiserChoixColonnes()
{
    _poserChoixColonnes();
    _grilleProduits->actualiserColonnes();
}

// Hands a list to the grid and decides when to show it. If the rows are ready it shows at once; if
// not, _attenteLignes leaves the loading state up until lignesAffichees. A list that comes without
// a loading state may find the grid already in front, and it stays there.
void ProduitsScreen::_afficherProduits(const ListeProduits& produits)
{
    _poserChoixColonnes();
    _grilleProduits->afficherProduits(produits);
    // After a load the loading state stays until the grid holds this list's rows (built off the
    // UI thread for a long list).
    if (_grilleProduits->lignesAJour() || _pileProduits->currentWidget() == _grilleProduits)
        _montrerGrille();
    else
        _attenteLignes = true;
    _boutonVues->setEnabled(true);
    _boutonReorganiser->setEnabled(true);
    demarrerDetache(_prechargerCachePrixSpeciaux(QPointer<ProduitsScreen>(this)));
}

void ProduitsScreen::_montrerGrille()
{
    _attenteLignes = false;
    _pileProduits->setCurrentWidget(_grilleProduits);
    // A list can also come with no card running, in which case there is nothing to end.
    if (_feedback->etatActuel().estEnCours)
        _feedback->terminerAvecSucces();
}

// Waits for the special prices to be read, then marks the products and combinations that have one.
// `_produits` is read after the wait, so if another list has come meanwhile, the marks are those
// of the newer list.
QCoro::Task<> ProduitsScreen::_prechargerCachePrixSpeciaux(QPointer<ProduitsScreen> page)
{
    co_await page->_cachePrixSpeciaux->precharger();
    if (!page || !page->_produits)
        co_return;
    QSet<qint64> produits;
    QSet<qint64> declinaisons;
    for (const Produit& p : *page->_produits) {
        if (page->_cachePrixSpeciaux->produitAPrixSpecial(p.idProduit))
            produits.insert(p.idProduit);
        for (const DeclinaisonProduit& d : p.declinaisons) {
            if (page->_cachePrixSpeciaux->declinaisonAPrixSpecial(d.idDeclinaison))
                declinaisons.insert(d.idDeclinaison);
        }
    }
    // estCharge() goes with the sets because empty sets alone would not tell a shop without
    // special prices from a cache that was not read.
    page->_grilleProduits->cellules()->definirPrixSpeciaux(std::move(produits), std::move(declinaisons),
                                                          page->_cachePrixSpeciaux->estCharge());
}

// The key is kept by the page as well as by the marks, so that an error or warning state can
// withdraw it later without knowing which change failed.
void ProduitsScreen::marquerCleOptimiste(const QString& cle)
{
    _clesOptimistes.insert(cle);
    _marquesCellules->ajouterCleOptimiste(cle);
}

// --- Page contract ---

void ProduitsScreen::desactiverPage()
{
    // While this is false, the handlers of a language or shop change do nothing, and an emptied
    // cache only sets _rechargementCompletEnAttente. onPageDevientVisible takes it up from there.
    _pageActive = false;
}

void ProduitsScreen::onPageDevientVisible()
{
    _pageActive = true;
    // The home screen tells the page before its stack shows it: what the reload reports
    // (no server) must reach a shown page, so it starts on the next turn.
    QPointer<ProduitsScreen> moi(this);
    // The page may be left or destroyed before this turn comes, hence both tests inside.
    QTimer::singleShot(0, this, [moi] {
        if (!moi || !moi->_pageActive)
            return;
        // The default view is asked for once in the page's life, at its first showing and before
        // the reload below is started.
        if (!moi->_vueDefautChargee) {
            moi->_vueDefautChargee = true;
            moi->_vues->chargerVueDefaut(false);
        }
        // A pending full reload takes the place of the usual check, since it already sends both
        // the category and the product loads.
        if (moi->_rechargementCompletEnAttente) {
            moi->_rechargementCompletEnAttente = false;
            moi->_forcerRechargementComplet();
        } else {
            moi->_verifierServeurSiNecessaire();
        }
        moi->_chargerDonneesReferenceSiNecessaire();
    });
}

// Selects a category from outside the tree and loads its products. Unlike a click, it does not
// toggle: going to the category already selected keeps it and loads again. The task ends once the
// load has been sent, not when the list arrives.
QCoro::Task<> ProduitsScreen::naviguerVersCategorie(qint64 idCategorie)
{
    _idCategorieSelectionnee = idCategorie;
    _arbre->developperCheminVersCategorie(idCategorie);
    _arbre->redessiner();
    QPointer<ProduitsScreen> moi(this);
    co_await _chargerSelonMode(moi);
}

// Shows one product. Without a default category, or when that category is already selected, the
// product is selected at once and nothing is loaded. Otherwise its id waits in
// _idProduitASelectionner until the ProduitsCharges state of the load started here selects it.
QCoro::Task<> ProduitsScreen::naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut)
{
    _idProduitASelectionner = idProduit;
    if (!idCategorieDefaut || idCategorieDefaut == _idCategorieSelectionnee) {
        _selectionnerProduitParId(idProduit);
        co_return;
    }
    _idCategorieSelectionnee = idCategorieDefaut;
    _arbre->developperCheminVersCategorie(*idCategorieDefaut);
    _arbre->redessiner();
    QPointer<ProduitsScreen> moi(this);
    co_await _chargerSelonMode(moi);
}

void ProduitsScreen::_selectionnerProduitParId(qint64 idProduit)
{
    _grilleProduits->selectionnerProduit(idProduit);
    // Cleared once used, so that later loads do not select the same product again.
    _idProduitASelectionner.reset();
}

// --- Loads ---

std::function<void(int, const QString&)> ProduitsScreen::_rappelProgression()
{
    // A load can still report after the page is gone; the QPointer makes those reports do nothing.
    QPointer<ProduitsScreen> moi(this);
    return [moi](int pourcentage, const QString& message) {
        if (moi)
            moi->_onProgressionProduits(pourcentage, message);
    };
}

// The first report opens the card and the next ones move it, so whoever sends a load with
// _rappelProgression does not have to start the feedback.
void ProduitsScreen::_onProgressionProduits(int pourcentage, const QString& message)
{
    if (!_feedback->etatActuel().estEnCours)
        _feedback->demarrerSynchronisation(TypeSynchronisation::produits,
                                           traduire(QStringLiteral("messages_synchronisation.chargement_produits")),
                                           obtenirEtapesVisuelles());
    _feedback->mettreAJourProgression(message, pourcentage);
}

QList<QVariantMap> ProduitsScreen::obtenirEtapesVisuelles()
{
    return {etapeVisuelle(0, "sync_etapes.connexion", Pictogramme::wifi),
            etapeVisuelle(1, "commun.colonnes.attributs", Pictogramme::reglages),
            etapeVisuelle(4, "commun.marques", Pictogramme::usine),
            etapeVisuelle(6, "commun.categories", Pictogramme::dossier),
            etapeVisuelle(8, "commun.produits", Pictogramme::inventaire),
            etapeVisuelle(15, "sync_etapes.stocks", Pictogramme::immeuble),
            etapeVisuelle(50, "commun.declinaisons", Pictogramme::listeCaracteristiques),
            etapeVisuelle(80, "sync_etapes.sauvegarde", Pictogramme::sauvegarder),
            etapeVisuelle(100, "sync_etapes.termine", Pictogramme::succes)};
}

// Asks for the selected category alone, or for no category in particular when none is selected. It
// ignores the filter mode and passes no language; _chargerSelonMode handles both.
void ProduitsScreen::_envoyerChargementSimple()
{
    _blocs.produits->add(ChargerProduits{.colonnesVisibles = _colonnesVisibles,
                                         .forcerSynchronisation = false,
                                         .categories = categoriesDe(_idCategorieSelectionnee),
                                         .onProgression = _rappelProgression()});
}

void ProduitsScreen::_envoyerChargementCategories(bool forcer)
{
    _blocs.categories->add(ChargerCategories{.forcerSynchronisation = forcer});
}

void ProduitsScreen::_chargerProduitsSelonMode()
{
    demarrerDetache(_chargerSelonMode(QPointer<ProduitsScreen>(this)));
}

// Sends the product load the filter mode calls for. With category 5 selected, the mode
// "niveau_inferieur" sends the ids the service reads for 5, and the other mode sends 5 itself.
// Without a selection the mode plays no part and nothing is awaited.
QCoro::Task<> ProduitsScreen::_chargerSelonMode(QPointer<ProduitsScreen> page)
{
    if (!page)
        co_return;
    QVariant categories = categoriesDe(page->_idCategorieSelectionnee);
    if (page->_modeFiltreCategorie == QLatin1String("niveau_inferieur") && page->_idCategorieSelectionnee) {
        const qint64 id = *page->_idCategorieSelectionnee;
        // A local copy of the shared pointer keeps the service alive through the wait, even if the
        // page and its member are destroyed meanwhile.
        const std::shared_ptr<ServiceCategories> service = page->_serviceCategories;
        std::optional<QString> echec;
        try {
            const QList<qint64> descendants = co_await service->lireIdsSousCategories(id);
            categories = QVariant::fromValue(descendants);
        } catch (...) {
            // `categories` still holds the selected id here, because the exception skipped its
            // assignment; the load below can go on with it.
            echec = texteErreur(std::current_exception());
        }
        if (!page)
            co_return;
        // The descendants could not be read: the selected category alone.
        if (echec)
            obtenirInstance<ServiceDebug>()->avertissement(*echec, sourceProduitsScreen);
    }
    page->_blocs.produits->add(ChargerProduits{.colonnesVisibles = page->_colonnesVisibles,
                                               .forcerSynchronisation = false,
                                               .categories = categories,
                                               .idLangue = page->_idLangueVue->valeur(),
                                               .onProgression = page->_rappelProgression()});
}

// Hands the helper the cache counter, language, server and shop counter the page last saw. The
// helper decides whether _recharger runs, and whether it is forced.
void ProduitsScreen::_verifierServeurSiNecessaire()
{
    HelperScreen::verifierPageSiNecessaire({_compteurCacheVu, _idLangueVue, _serveurVu, _compteurChangementBoutiqueVu}, this, &_verificationEnCours,
                                          [this](bool forcer) { _recharger(forcer); });
}

// Reloads products and categories through the helper that checks the server and runs the card. The
// special prices are dropped only when the reload is forced; otherwise the cache keeps what it has
// read.
void ProduitsScreen::_recharger(bool forcer)
{
    _nombreSelections = 0;
    _actualiserBoutonSupprimer();
    if (forcer)
        _cachePrixSpeciaux->invalider();
    QPointer<ProduitsScreen> moi(this);
    const QList<EtapeSynchronisation> etapes{
        {0, traduire(QStringLiteral("sync_etapes.connexion")), [moi, forcer] { return _etapeRecharger(moi, forcer); }}};
    // The lambda captures nothing and receives everything as arguments on purpose. A coroutine's
    // parameters are copied into its frame, whereas captures belong to the lambda object, a
    // temporary that is gone once this statement ends, possibly while the coroutine still waits.
    demarrerDetache([](QPointer<ProduitsScreen> page, QList<EtapeSynchronisation> pas, bool force) -> QCoro::Task<> {
        if (!page)
            co_return;
        co_await HelperScreen::demarrerSynchronisationAvecFeedback(
            {}, page, obtenirEtapesVisuelles(), *page->_gererServeurs, *page->_feedback,
            traduire(QStringLiteral("messages_synchronisation.chargement_produits")), TypeSynchronisation::produits, {},
            pas, force);
    }(moi, etapes, forcer));
}

// The step of _recharger. It sends the product load, then the category load, and returns without
// waiting for either list; the results come through the states of the blocs.
QCoro::Task<> ProduitsScreen::_etapeRecharger(QPointer<ProduitsScreen> page, bool forcer)
{
    if (!page)
        co_return;
    page->_blocs.produits->add(ChargerProduits{.colonnesVisibles = page->_colonnesVisibles,
                                               .forcerSynchronisation = forcer,
                                               .categories = categoriesDe(page->_idCategorieSelectionnee),
                                               .onProgression = page->_rappelProgression()});
    page->_envoyerChargementCategories(forcer);
}

// Starts again from an unselected state. The selection is reset before the tree is rebuilt,
// because the tree reads it through its callback.
void ProduitsScreen::_forcerRechargementComplet()
{
    _nombreSelections = 0;
    _actualiserBoutonSupprimer();
    _idCategorieSelectionnee.reset();
    _arbre->reconstruire();
    _envoyerChargementCategories();
    _envoyerChargementSimple();
}

// Forced reload of the products from the toolbar, without the categories that _recharger also
// loads. The selection count and the special prices are reset inside the step, so they stay as
// they are if the helper does not run it.
void ProduitsScreen::_synchroniserProduits()
{
    QPointer<ProduitsScreen> moi(this);
    const QList<EtapeSynchronisation> etapes{
        {0, traduire(QStringLiteral("sync_etapes.connexion")), [moi] { return _etapeSynchroniser(moi); }}};
    // Arguments rather than captures here too, for the coroutine's frame to own what it uses after
    // a wait.
    demarrerDetache([](QPointer<ProduitsScreen> page, QList<EtapeSynchronisation> pas) -> QCoro::Task<> {
        if (!page)
            co_return;
        co_await HelperScreen::demarrerSynchronisationAvecFeedback(
            {}, page, obtenirEtapesVisuelles(), *page->_gererServeurs, *page->_feedback,
            traduire(QStringLiteral("messages_synchronisation.chargement_produits")), TypeSynchronisation::produits, {},
            pas, true);
    }(moi, etapes));
}

QCoro::Task<> ProduitsScreen::_etapeSynchroniser(QPointer<ProduitsScreen> page)
{
    if (!page)
        co_return;
    page->_nombreSelections = 0;
    page->_actualiserBoutonSupprimer();
    page->_cachePrixSpeciaux->invalider();
    page->_blocs.produits->add(ChargerProduits{.colonnesVisibles = page->_colonnesVisibles,
                                               .forcerSynchronisation = true,
                                               .categories = categoriesDe(page->_idCategorieSelectionnee),
                                               .onProgression = page->_rappelProgression()});
}

// Asks for the reference data still missing. A bloc in a state other than its loaded one, after an
// error for instance, counts as missing, so a later call asks again. Brands, suppliers and tax
// groups depend on their column being shown, while attributes and features are requested in either
// case.
void ProduitsScreen::_chargerDonneesReferenceSiNecessaire()
{
    if (_colonnesVisibles.value(QStringLiteral("marque")) && !std::holds_alternative<MarquesChargees>(_blocs.marques->etat()))
        _blocs.marques->add(ChargerMarques{.forcerSynchronisation = false});
    if (_colonnesVisibles.value(QStringLiteral("fournisseur"))
        && !std::holds_alternative<FournisseursCharges>(_blocs.fournisseurs->etat()))
        _blocs.fournisseurs->add(ChargerFournisseurs{.forcerSynchronisation = false});
    // The per-category retrieval reads the groups only; their values come with the products.
    const bool groupesSeuls = _methodes->lireModeRecuperation() == ModeRecuperationDonnees::lazy;
    if (!std::holds_alternative<AttributsChargees>(_blocs.attributs->etat()))
        _blocs.attributs->add(ChargerAttributs{.forcerSynchronisation = false, .seulementGroupes = groupesSeuls});
    if (!std::holds_alternative<CaracteristiquesChargees>(_blocs.caracteristiques->etat()))
        _blocs.caracteristiques->add(ChargerCaracteristiques{.forcerSynchronisation = false, .seulementGroupes = groupesSeuls});
    // "tax" is not among the default columns, so the groups are read only after a view has shown
    // that column, and only while the page holds none.
    if (_colonnesVisibles.value(QStringLiteral("tax")) && _groupesTaxes.isEmpty())
        demarrerDetache(_lireGroupesTaxes(QPointer<ProduitsScreen>(this)));
}

QCoro::Task<> ProduitsScreen::_lireGroupesTaxes(QPointer<ProduitsScreen> page)
{
    // The copy keeps the configuration alive during the wait, whatever happens to the page.
    const std::shared_ptr<GestionnaireConfiguration> configuration = page->_configuration;
    QList<GroupeTaxes> groupes;
    std::optional<QString> echec;
    try {
        groupes = co_await configuration->obtenirGroupesTaxes();
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (echec) {
        // The tax column then offers no group; the page goes on.
        obtenirInstance<ServiceDebug>()->avertissement(*echec, sourceProduitsScreen);
        co_return;
    }
    // An empty answer changes nothing: the page's list is left as it is, and while it stays empty
    // a later call reads the groups again.
    if (!page || groupes.isEmpty())
        co_return;
    page->_groupesTaxes.clear();
    for (const GroupeTaxes& g : std::as_const(groupes)) {
        // A group named "Standard" with a rate of 20 reads "Standard (20%)", the rate being
        // written in the user's locale. Both values go into one arg() call, so a name that
        // contains "%2" is not replaced in turn.
        const QString nom = g.taux ? QStringLiteral("%1 (%2%)").arg(g.nom, QLocale().toString(*g.taux)) : g.nom;
        page->_groupesTaxes.append({{QStringLiteral("id"), g.id}, {QStringLiteral("nom"), nom}});
    }
    page->_actualiserChoixColonnes();
}

// --- Tree ---

void ProduitsScreen::_gererClicCategorie(qint64 idCategorie)
{
    // 0 is the id of the virtual root, which stands for no category.
    if (idCategorie == 0)
        return;
    // A second click on the selected category releases it, and the load that follows then covers
    // no category in particular.
    if (_idCategorieSelectionnee == idCategorie)
        _idCategorieSelectionnee.reset();
    else
        _idCategorieSelectionnee = idCategorie;
    _nombreSelections = 0;
    _actualiserBoutonSupprimer();
    _arbre->redessiner();
    // The two API methods, and the lower-level filter when a category is selected, need the load
    // that carries the language and can read the descendants. The other cases send the simple load
    // directly.
    const MethodeOperation methode = _methodes->lireMethode(TypeOperation::recupererProduits);
    if (methode == MethodeOperation::api || methode == MethodeOperation::apiSeul
        || (_modeFiltreCategorie == QLatin1String("niveau_inferieur") && _idCategorieSelectionnee)) {
        _chargerProduitsSelonMode();
        return;
    }
    _envoyerChargementSimple();
}

void ProduitsScreen::_deselectionnerCategorie()
{
    // With nothing selected the list would not change, so a click beside the nodes starts no load.
    if (!_idCategorieSelectionnee)
        return;
    _idCategorieSelectionnee.reset();
    _nombreSelections = 0;
    _actualiserBoutonSupprimer();
    _arbre->redessiner();
    _chargerProduitsSelonMode();
}

// Reads the categories again, forced, after the tree's retry. The progress reports move the card
// only if one is already running; this load opens none of its own.
void ProduitsScreen::_reessayerCategories()
{
    _nombreSelections = 0;
    _actualiserBoutonSupprimer();
    QPointer<ProduitsScreen> moi(this);
    _blocs.categories->add(ChargerCategories{.forcerSynchronisation = true, .onProgression = [moi](int pourcentage, const QString& message) {
                                                 if (moi && moi->_feedback->etatActuel().estEnCours)
                                                     moi->_feedback->mettreAJourProgression(message, pourcentage);
                                             }});
}

// Records the mode, then loads. With no category selected the mode has no effect on what is asked
// for, but it applies as soon as one is chosen.
void ProduitsScreen::_choisirModeFiltre(const QString& mode)
{
    _modeFiltreCategorie = mode;
    _chargerProduitsSelonMode();
}

// --- Streams ---

void ProduitsScreen::_ecouterFlux()
{
    // A value the shop refused left the local copy: the product shown is read from it again.
    if (const auto queue = obtenirInstance<GestionnaireQueueModifications>())
        connect(queue.get(), &GestionnaireQueueModifications::valeurLocaleRestauree, this,
                [this](TypeEntite type, qint64 idEntite) {
                    // Changes to other kinds of entity are ignored, as are products the bloc does
                    // not hold. The refresh asks for no synchronisation, since the value to show
                    // is already in the local copy.
                    if (type == TypeEntite::produit && _blocs.produits->produitActuel(idEntite))
                        _blocs.produits->add(RafraichirProduit{.idProduit = idEntite, .synchroniser = false});
                });
    connect(_configuration.get(), &GestionnaireConfiguration::changementLangueStream, this, [this](const Langue& langue) {
        if (!_pageActive)
            return;
        // The language is recorded before the reloads, because the tree and _chargerSelonMode both
        // read it from _idLangueVue.
        _idLangueVue->definir(langue.idLangue);
        if (_nombreSelections > 1) {
            _nombreSelections = 0;
            _actualiserBoutonSupprimer();
        }
        _arbre->reconstruire();
        _envoyerChargementCategories();
        _chargerProduitsSelonMode();
    });
    connect(_configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream, this, [this](int) {
        if (!_pageActive || std::holds_alternative<ProduitsChargement>(_blocs.produits->etat()))
            return;
        _nombreSelections = 0;
        _actualiserBoutonSupprimer();
        _envoyerChargementSimple();
        _envoyerChargementCategories();
    });
    connect(_configuration.get(), &GestionnaireConfiguration::cacheVideStream, this, [this] {
        // The next reload check must not report this emptying again.
        _compteurCacheVu->definir(_configuration->compteurCache());
        // A hidden page, or one in the middle of a load, only notes the request. The flag is taken
        // up by the next ProduitsCharges state or when the page shows again.
        if (_pageActive && !std::holds_alternative<ProduitsChargement>(_blocs.produits->etat()))
            _forcerRechargementComplet();
        else
            _rechargementCompletEnAttente = true;
    });
    connect(_configuration.get(), &GestionnaireConfiguration::categoriesModifieesStream, this, [this] {
        // There is no test of _pageActive here: the tree is brought up to date even while the page
        // is hidden.
        _arbre->reconstruire();
        _envoyerChargementCategories();
    });
}

// --- Keyboard ---

bool ProduitsScreen::_gererTouches(QKeyEvent* evenement)
{
    // The handler hears the keys of the whole application, so a page that is not in front must
    // decline them.
    if (!_pageActive || !isVisible())
        return false;
    QPointer<ProduitsScreen> moi(this);
    // A dialog of the grid's cells counts as the page's own.
    return HelperScreen::gererRaccourcisGlobaux(_dialogueOuvert || _grilleProduits->dialogueOuvert(), false, evenement,
                                                [moi] {
                                                    if (moi)
                                                        moi->_ouvrirDialogueAjoutProduit();
                                                },
                                                [moi] {
                                                    if (moi)
                                                        moi->_ouvrirRollback();
                                                },
                                                _pageActive, [moi] {
                                                    if (moi)
                                                        moi->_grilleProduits->viderFiltres();
                                                });
}

void ProduitsScreen::_ouvrirRollback()
{
    demarrerDetache(_rollback(QPointer<ProduitsScreen>(this)));
}

// Keeps _dialogueOuvert true while the dialog is awaited, so the keyboard shortcuts count the page
// as busy. The flag is lowered after the wait, once the page is known to exist still.
QCoro::Task<> ProduitsScreen::_rollback(QPointer<ProduitsScreen> page)
{
    page->_dialogueOuvert = true;
    const bool modifie = co_await DialogRollback::afficher(page);
    if (!page)
        co_return;
    page->_dialogueOuvert = false;
    // Values written back in the shop: the products shown read them again.
    if (modifie) {
        // Set before the load is sent: the ProduitsCharges branch reads the flag to tell this
        // reload from an ordinary one.
        page->_rechargementApresRollback = true;
        page->_chargerProduitsSelonMode();
    }
}
