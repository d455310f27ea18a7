/*
 * Builds and drives a page made of two stacked grids, groups above and their values below, while
 * subclasses supply the rows, the columns and the requests to the state holder. Requests go out
 * through the _envoyer methods. The answer comes back as a state, which _appliquerEtat turns into
 * messages and refreshed grids and _afficherCorps into the visible panel. A grid pointer is set
 * only once its grid has loaded and is nulled before a rebuild, so each use tests it. Work that
 * outlives a call holds the page through a QPointer. Subclasses must call _initialiser once they
 * are constructed.
 */
#include "presentation/screens/attributs_caracteristiques/page_groupes_valeurs.h"

#include "config/constantes_interface.h"
#include "config/enumerations.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/valeur_observable.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/changement_cellule.h"
#include "presentation/widgets/gestionnaire_suppression_globale.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/grille/etat_data_grid.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"

#include <QCoro/QCoroSignal>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The 3-pixel bar between the panels, with its centred handle; a vertical drag moves the split.
class SeparateurPanneaux : public QWidget {
public:
    SeparateurPanneaux(PageGroupesValeurs* page, QWidget* parent) : QWidget(parent), _page(page)
    {
        setObjectName(QStringLiteral("separateurPanneaux"));
        setFixedHeight(3);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), ConstantesInterface::couleurGrisClair());
        p.fillRect(QRect(width() / 2 - 20, 0, 40, 2), ConstantesInterface::couleurGrisFonce());
    }
    // Positions are global because the bar itself moves with the split: coordinates local to it
    // would shift during the drag. A press at 400 followed by a move to 412 gives a step of 12,
    // and 412 becomes the next reference.
    void mousePressEvent(QMouseEvent* e) override { _y = e->globalPosition().toPoint().y(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const int y = e->globalPosition().toPoint().y();
        _page->deplacerSeparateur(y - _y);
        _y = y;
    }

private:
    PageGroupesValeurs* _page;
    int _y = 0;
};

namespace {

// The object name identifies the button. The strong focus policy lets it take the keyboard by Tab
// as well as by click.
QToolButton* boutonBandeau(Pictogramme icone, const QColor& couleur, const QString& nom, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setIcon(Pictogrammes::icone(icone, couleur));
    bouton->setIconSize(QSize(20, 20));
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::StrongFocus);
    return bouton;
}

// These buttons show an icon only, so the same text also becomes the accessible name that a screen
// reader announces.
void infobulleBandeau(QWidget* widget, const QString& texte)
{
    widget->setToolTip(texte);
    widget->setAccessibleName(texte);
}

// The icon is stored as an int so that it fits a QVariant; a reader of the map has to cast it back
// to Pictogramme.
QVariantMap etapeVisuellePage(int pourcentage, const QString& message, Pictogramme icone)
{
    return {{QStringLiteral("pourcentage"), pourcentage},
            {QStringLiteral("message"), message},
            {QStringLiteral("icone"), static_cast<int>(icone)}};
}

} // namespace

// No widget is built here. _initialiser does that, and it calls virtual methods such as
// _champIdGroupe and _ecouterBloc, which C++ would not dispatch to the subclass while this base
// constructor runs.
PageGroupesValeurs::PageGroupesValeurs(Parametres parametres, QWidget* parent)
    : QWidget(parent),
      _p(std::move(parametres)),
      _configuration(obtenirInstance<GestionnaireConfiguration>()),
      _gererServeurs(obtenirInstance<GestionnaireServeurs>()),
      _feedback(std::make_unique<GestionnaireFeedbackSynchronisation>()),
      _feedbackValeurs(std::make_unique<GestionnaireFeedbackSynchronisation>()),
      _serveurVu(std::make_shared<ValeurObservable<std::optional<QString>>>(std::nullopt)),
      _idLangueVue(std::make_shared<ValeurObservable<std::optional<qint64>>>(std::nullopt)),
      _compteurCacheVu(std::make_shared<ValeurObservable<int>>(0)),
      _compteurBoutiqueVu(std::make_shared<ValeurObservable<int>>(0))
{
    setObjectName(_p.nomObjet);
}

// Builds the page in an order that matters: the widgets first, then their texts, then the
// subscriptions that may touch both, and last the grids, whose rows and columns come from the
// subclass.
void PageGroupesValeurs::_initialiser()
{
    _marquesCellules = new MarquesCellules(this);
    _marquesCellules->suivre(obtenirInstance<GestionnaireQueueModifications>());

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(_construireEntete());

    _corps = new QStackedWidget(this);
    _corps->setObjectName(QStringLiteral("corpsPage"));
    // This must stay the first widget of the stack: _afficherCorps shows it by index 0 during a
    // load, whereas the other panels are shown by pointer.
    _corps->addWidget(HelperOperationsBlocVues::construireFeedbackSynchronisation(_etapesVisuelles(), *_feedback, _p.type,
                                                                                  _corps));
    _hoteErreur = new QWidget(_corps);
    // The layout belongs to _hoteErreur and starts empty; _afficherCorps puts a new error panel in
    // it for each error.
    new QVBoxLayout(_hoteErreur);
    _corps->addWidget(_hoteErreur);
    _panneauVide = new WidgetEtatVide(Pictogramme::reglages, TexteEtatVide::cle(_p.cleEtatVideTitre),
                                      TexteEtatVide::cle(_p.cleEtatVideDescription), TexteEtatVide::cle(_p.cleAjouterGroupe),
                                      [this] { _ouvrirDialogueAjoutGroupe(); }, std::nullopt, nullptr, _corps);
    _panneauVide->setObjectName(QStringLiteral("panneauVide"));
    _corps->addWidget(_panneauVide);

    _panneaux = new QWidget(_corps);
    _panneaux->setObjectName(QStringLiteral("panneaux"));
    _disposition = new QVBoxLayout(_panneaux);
    _disposition->setContentsMargins(8, 8, 8, 8);
    _disposition->setSpacing(4);
    _panneauGroupes = _construirePanneau(true);
    _separateur = new SeparateurPanneaux(this, _panneaux);
    _panneauValeurs = _construirePanneau(false);
    // The order fixes the layout indexes that _appliquerRatio uses: 0 for the groups, 1 for the
    // bar, 2 for the values. The ratio can be applied only after these three calls, since a
    // stretch is set on an item already in the layout.
    _disposition->addWidget(_panneauGroupes);
    _disposition->addWidget(_separateur);
    _disposition->addWidget(_panneauValeurs);
    _appliquerRatio();
    _corps->addWidget(_panneaux);
    colonne->addWidget(_corps, 1);

    // A press anywhere outside the grids clears their selection.
    installEventFilter(this);
    for (QWidget* enfant : findChildren<QWidget*>())
        enfant->installEventFilter(this);

    _traduire();
    // The signal goes out after the state has been applied, so a listener such as the wait in
    // _confirmerLot resumes on a page that is already up to date.
    _ecouterBloc([this] {
        _appliquerEtat();
        Q_EMIT etatBlocApplique();
    });
    _ecouterFlux();
    QPointer<PageGroupesValeurs> moi(this);
    // The handler is registered for the whole application, not for this widget, hence the guarded
    // pointer. The returned id is what the destructor needs to remove it.
    _idGestionnaireTouches = GestionnaireTouchesApplication::ajouter(
        [moi](QKeyEvent* evenement) { return moi && moi->_gererTouches(evenement); });
    _reconstruireGrilles(true, true);
    _afficherCorps();
}

PageGroupesValeurs::~PageGroupesValeurs()
{
    // The key handler goes first, so no key press is routed to a page whose feedbacks are being
    // disposed of.
    GestionnaireTouchesApplication::retirer(_idGestionnaireTouches);
    _feedback->dispose();
    _feedbackValeurs->dispose();
}

QWidget* PageGroupesValeurs::_construireEntete()
{
    auto* entete = new QWidget(this);
    entete->setObjectName(QStringLiteral("entetePage"));
    entete->setFixedHeight(60);
    // A child widget paints its palette's Window colour only when it fills its own background;
    // without this line the header would show its parent's colour.
    entete->setAutoFillBackground(true);
    QPalette palette = entete->palette();
    palette.setColor(QPalette::Window, ConstantesInterface::couleurBleuTresClair());
    entete->setPalette(palette);
    auto* rangee = new QHBoxLayout(entete);
    rangee->setContentsMargins(12, 8, 12, 8);
    auto* icone = new QLabel(entete);
    icone->setPixmap(Pictogrammes::icone(_p.icone, ConstantesInterface::couleurBleuFonce()).pixmap(24, 24));
    rangee->addWidget(icone);
    _titre = new QLabel(entete);
    _titre->setObjectName(QStringLiteral("titrePage"));
    QFont police = _titre->font();
    police.setBold(true);
    police.setPixelSize(20);
    _titre->setFont(police);
    _titre->setStyleSheet(QStringLiteral("color: %1").arg(ConstantesInterface::couleurBleuFonce().name()));
    rangee->addWidget(_titre, 1);
    _boutonSynchroniser = boutonBandeau(Pictogramme::nuageTelechargement, ConstantesInterface::couleurBleuFonce(),
                                        QStringLiteral("boutonSynchroniser"), entete);
    connect(_boutonSynchroniser, &QToolButton::clicked, this, [this] { _synchroniser(); });
    rangee->addWidget(_boutonSynchroniser);
    rangee->addWidget(new SelecteurLanguePrestashop({}, entete));
    rangee->addWidget(new SelecteurBoutiquePrestashop(false, std::nullopt, entete));
    return entete;
}

// Builds one of the two panels; `groupes` chooses which Bandeau and which grid host are filled.
// Object names take a suffix, so the add buttons are boutonAjouterGroupes and
// boutonAjouterValeurs. The host stays without a grid until _reconstruireGrilles runs.
QWidget* PageGroupesValeurs::_construirePanneau(bool groupes)
{
    auto* panneau = new QWidget(_panneaux);
    panneau->setObjectName(groupes ? QStringLiteral("panneauGroupes") : QStringLiteral("panneauValeurs"));
    auto* colonne = new QVBoxLayout(panneau);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* bandeau = new QWidget(panneau);
    auto* rangee = new QHBoxLayout(bandeau);
    rangee->setContentsMargins(4, 0, 4, 0);
    Bandeau& b = groupes ? _bandeauGroupes : _bandeauValeurs;
    const QString suffixe = groupes ? QStringLiteral("Groupes") : QStringLiteral("Valeurs");
    auto* icone = new QLabel(bandeau);
    icone->setPixmap(Pictogrammes::icone(groupes ? Pictogramme::dossier : Pictogramme::listeCaracteristiques,
                                         ConstantesInterface::couleurBleuFonce())
                         .pixmap(20, 20));
    rangee->addWidget(icone);
    b.titre = new QLabel(bandeau);
    QFont police = b.titre->font();
    police.setBold(true);
    b.titre->setFont(police);
    rangee->addWidget(b.titre, 1);
    // Only the values band gets the selection chip and the button that clears it, so puceGroupe
    // and effacerGroupe may be used through _bandeauValeurs only.
    if (!groupes) {
        b.puceGroupe = new QLabel(bandeau);
        b.puceGroupe->setObjectName(QStringLiteral("puceGroupe"));
        rangee->addWidget(b.puceGroupe);
        b.effacerGroupe = boutonBandeau(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce(),
                                        QStringLiteral("boutonTousLesGroupes"), bandeau);
        connect(b.effacerGroupe, &QToolButton::clicked, this, [this] { _chargerValeursGroupe(std::nullopt); });
        rangee->addWidget(b.effacerGroupe);
    }
    b.compteur = new QLabel(bandeau);
    b.compteur->setObjectName(QStringLiteral("compteur") + suffixe);
    rangee->addWidget(b.compteur);
    b.reorganiser = boutonBandeau(Pictogramme::colonnes, ConstantesInterface::couleurBleuFonce(),
                                  QStringLiteral("boutonReorganiser") + suffixe, bandeau);
    connect(b.reorganiser, &QToolButton::clicked, this, [this, groupes] { _reorganiser(groupes); });
    b.ajouter = boutonBandeau(Pictogramme::ajouter, ConstantesInterface::couleurVertFonce(),
                              QStringLiteral("boutonAjouter") + suffixe, bandeau);
    connect(b.ajouter, &QToolButton::clicked, this, [this, groupes] {
        if (groupes)
            _ouvrirDialogueAjoutGroupe();
        else
            _ouvrirDialogueAjoutValeur();
    });
    b.supprimer = boutonBandeau(Pictogramme::supprimer, ConstantesInterface::couleurRougeClair(),
                                QStringLiteral("boutonSupprimer") + suffixe, bandeau);
    connect(b.supprimer, &QToolButton::clicked, this, [this, groupes] {
        if (groupes)
            _supprimerSelection(true);
        else
            _supprimerSelection(false);
    });
    b.menu = boutonBandeau(Pictogramme::menuVertical, ConstantesInterface::couleurBleuFonce(),
                           QStringLiteral("boutonMenu") + suffixe, bandeau);
    b.menu->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(b.menu);
    // The labels are empty because _traduire writes them. The last argument ends up as the
    // action's data, and both the handler below and _traduire recognise the entries by it, so the
    // three places must keep the same strings.
    HelperScreen::construireActionMenu(menu, Pictogramme::toutEffacer, QString(), QStringLiteral("vider_filtres"));
    HelperScreen::construireActionMenu(menu, Pictogramme::telecharger, QString(), QStringLiteral("exporter"));
    connect(menu, &QMenu::triggered, this, [this, groupes](QAction* action) {
        const QString choix = action->data().toString();
        if (choix == QLatin1String("vider_filtres"))
            _viderFiltres(groupes);
        else if (choix == QLatin1String("exporter"))
            _exporter(groupes);
    });
    b.menu->setMenu(menu);
    for (QToolButton* bouton : {b.reorganiser, b.ajouter, b.supprimer, b.menu})
        rangee->addWidget(bouton);
    colonne->addWidget(bandeau);
    auto* hote = new QWidget(panneau);
    auto* disposition = new QVBoxLayout(hote);
    disposition->setContentsMargins(0, 0, 0, 0);
    (groupes ? _hoteGrilleGroupes : _hoteGrilleValeurs) = disposition;
    if (!groupes) {
        // The values feedback's dimmed layer lies over the values grid.
        auto* calque = HelperOperationsBlocVues::construireFeedbackSynchronisationCompact(*_feedbackValeurs, hote);
        calque->setObjectName(QStringLiteral("feedbackValeurs"));
        calque->raise();
    }
    colonne->addWidget(hote, 1);
    return panneau;
}

// Sets every text that depends on the language, at build time and again after a language change.
// It ends with the bands because their counters and delete tooltips depend on both the language
// and the current state.
void PageGroupesValeurs::_traduire()
{
    _titre->setText(traduire(_p.cleTitre));
    infobulleBandeau(_boutonSynchroniser, traduire(QStringLiteral("commun.forcer_synchronisation_serveur")));
    for (bool groupes : {true, false}) {
        Bandeau& b = groupes ? _bandeauGroupes : _bandeauValeurs;
        b.titre->setText(traduire(groupes ? _p.cleTitreGroupes : _p.cleTitreValeurs));
        infobulleBandeau(b.reorganiser, traduire(QStringLiteral("commun.colonnes.reorganiser")));
        infobulleBandeau(b.menu, traduire(QStringLiteral("commun.actions")));
        const QList<QAction*> actions = b.menu->menu()->actions();
        // The entries are told apart by their data, not by position or label, so their order in
        // the menu can change freely.
        for (QAction* action : actions)
            action->setText(action->data().toString() == QLatin1String("exporter")
                                ? traduire(QStringLiteral("commun.exporter"))
                                : traduire(QStringLiteral("commun.vider_filtres")));
    }
    infobulleBandeau(_bandeauGroupes.ajouter, traduire(_p.cleAjouterGroupe));
    infobulleBandeau(_bandeauValeurs.effacerGroupe, traduire(_p.cleAfficherTout));
    _actualiserBandeaux();
}

// The test on _titre skips a language change that arrives before _initialiser has built the
// header, when there is no label to translate.
void PageGroupesValeurs::changeEvent(QEvent* evenement)
{
    // The home screen keeps the page across a language change: its texts follow, its state
    // stays; the grids are built again for their titles and labels.
    if (evenement->type() == QEvent::LanguageChange && _titre) {
        _traduire();
        _reconstruireGrilles(true, true);
    }
    QWidget::changeEvent(evenement);
}

// Recomputes all that the two bands show from the current state and the two selection counts; it
// keeps nothing itself, so it can be called at any time after the bands exist. Because
// _idSelectionne answers only in the loaded state, the chip disappears and the values add button
// is disabled during a load or a deletion.
void PageGroupesValeurs::_actualiserBandeaux()
{
    const auto selection = _idSelectionne();
    _bandeauGroupes.compteur->setText(traduire(_p.cleCompteurGroupes, {{QStringLiteral("count"), _nombreGroupes()}}));
    _bandeauValeurs.compteur->setText(traduire(_p.cleCompteurValeurs, {{QStringLiteral("count"), _nombreValeurs()}}));
    _bandeauValeurs.puceGroupe->setVisible(selection.has_value());
    _bandeauValeurs.effacerGroupe->setVisible(selection.has_value());
    // A page without a key for the chip gets the literal text: group 7 reads "Groupe #7". With no
    // selection the old text stays, but the chip is hidden.
    if (selection)
        _bandeauValeurs.puceGroupe->setText(
            _p.clePuceSelection.isEmpty() ? QStringLiteral("Groupe #%1").arg(*selection)
                                          : traduire(_p.clePuceSelection, {{QStringLiteral("id"), *selection}}));
    // A value is added to a selected group, so without one the button is disabled and its tooltip
    // asks for a selection instead.
    _bandeauValeurs.ajouter->setEnabled(selection.has_value());
    infobulleBandeau(_bandeauValeurs.ajouter, traduire(selection ? _p.cleAjouterValeur : _p.cleSelectionnerPourAjouter));
    for (bool groupes : {true, false}) {
        Bandeau& b = groupes ? _bandeauGroupes : _bandeauValeurs;
        const int nombre = groupes ? _selectionGroupes : _selectionValeurs;
        b.supprimer->setEnabled(nombre >= 1);
        b.supprimer->setIcon(Pictogrammes::icone(Pictogramme::supprimer, nombre >= 1 ? ConstantesInterface::couleurRougeClair()
                                                                                     : ConstantesInterface::couleurGrisFonce()));
        // One selected row gives the singular text, three give the plural with count 3, and none
        // leaves the tooltip empty. The accessible name falls back to the singular text, so the
        // disabled button still has a name.
        QString texte;
        if (nombre == 1)
            texte = traduire(groupes ? _p.cleSupprimerGroupe : _p.cleSupprimerValeur);
        else if (nombre > 1)
            texte = traduire(groupes ? _p.cleSupprimerGroupes : _p.cleSupprimerValeurs, {{QStringLiteral("count"), nombre}});
        b.supprimer->setToolTip(texte);
        b.supprimer->setAccessibleName(texte.isEmpty() ? traduire(groupes ? _p.cleSupprimerGroupe : _p.cleSupprimerValeur)
                                                       : texte);
    }
}

// --- Holder states ---

void PageGroupesValeurs::_appliquerEtat()
{
    using Genre = EtatGroupesValeurs::Genre;
    // Reacts to a state that has just arrived. The state is read once here, then _afficherCorps
    // reads it again at the end to choose the panel.
    const EtatGroupesValeurs etat = _etatCourant();
    switch (etat.genre) {
    case Genre::erreur:
        // Each feedback is ended only if it is running: an error can also follow a cell edit or a
        // deletion, which start neither of them.
        if (_feedback->etatActuel().estEnCours)
            _feedback->terminerAvecErreur(etat.message);
        if (_feedbackValeurs->etatActuel().estEnCours)
            _feedbackValeurs->terminerAvecErreur(etat.message);
        HelperScreen::afficherSnackBarErreur(this, etat.message);
        break;
    case Genre::avertissement:
        _reconstruireGrilles(true, false);
        HelperScreen::afficherSnackBarWarning(this, etat.message);
        break;
    case Genre::chargees:
        if (_feedback->etatActuel().estEnCours)
            _feedback->terminerAvecSucces(traduire(QStringLiteral("messages_synchronisation.elements_charges_avec_succes"),
                                                   {{QStringLiteral("count"), QString::number(_nombreGroupes())},
                                                    {QStringLiteral("type"), _p.typeCompte}}));
        if (_feedbackValeurs->etatActuel().estEnCours)
            _feedbackValeurs->terminerAvecSucces();
        // The subclass hook runs before the grids are refreshed, so whatever it prepares is in
        // place when the new rows are shown.
        _listeRechargee();
        _actualiserGrilles();
        break;
    case Genre::progressiveGroupe:
        // A step of a group deletion rebuilds the upper grid only, while a step of a value
        // deletion rebuilds both.
        _reconstruireGrilles(true, false);
        break;
    case Genre::progressiveValeur:
        _reconstruireGrilles(true, true);
        break;
    case Genre::reussie:
        // While an added row waits to be brought into view, the rebuild is left to the load that
        // follows; only the success message is shown now.
        if (!_ajoutEnCours())
            _reconstruireGrilles(true, true);
        GestionnaireSuppressionGlobale::ajouterMessageSucces(this, etat.message);
        break;
    case Genre::initial:
    case Genre::chargement:
        break;
    }
    _afficherCorps();
}

// Chooses the visible panel from the state. The empty panel needs a completed load with zero
// groups; the initial state, a warning and the deletion steps all show the grids, even when they
// have no rows.
void PageGroupesValeurs::_afficherCorps()
{
    using Genre = EtatGroupesValeurs::Genre;
    const EtatGroupesValeurs etat = _etatCourant();
    if (etat.genre == Genre::chargement) {
        _corps->setCurrentIndex(0);
    } else if (etat.genre == Genre::erreur) {
        // The message is given to the panel when it is created, so each error replaces the panel
        // instead of updating it. Deleting a null pointer does nothing, which covers the first
        // error.
        delete _panneauErreur;
        QPointer<PageGroupesValeurs> moi(this);
        _panneauErreur = WidgetEtatVide::erreur(
            etat.message,
            [moi] {
                if (!moi)
                    return;
                // Forgetting both grids first makes the reload build new ones, since
                // _actualiserGrilles cannot update a grid that is null. The reload is forced and
                // reports no progress.
                moi->_reinitialiserGrilleGroupes();
                moi->_reinitialiserGrilleValeurs();
                moi->_envoyerChargement(true, {});
            },
            _hoteErreur);
        _hoteErreur->layout()->addWidget(_panneauErreur);
        _corps->setCurrentWidget(_hoteErreur);
    } else if (etat.genre == Genre::chargees && _nombreGroupes() == 0) {
        _corps->setCurrentWidget(_panneauVide);
    } else {
        _corps->setCurrentWidget(_panneaux);
    }
    _actualiserBandeaux();
}

// --- Grids ---

void PageGroupesValeurs::_reinitialiserGrilleGroupes()
{
    // Forgets the grid without deleting it: the widget stays in its layout until
    // _reconstruireGrilles removes it. Disconnecting first keeps its signals from reaching the
    // page in the meantime. The count goes back to 0 because it described the selection of that
    // grid.
    if (_grilleGroupes)
        _grilleGroupes->disconnect(this);
    _grilleGroupes = nullptr;
    _selectionGroupes = 0;
}

// The same for the lower grid. Callers refresh the bands themselves afterwards, as the delete
// button still reflects the old count.
void PageGroupesValeurs::_reinitialiserGrilleValeurs()
{
    if (_grilleValeurs)
        _grilleValeurs->disconnect(this);
    _grilleValeurs = nullptr;
    _selectionValeurs = 0;
}

// Replaces one or both grids by new ones. Rows and columns are asked from the subclass each time,
// which is why changes of column order or visibility, cleared filters and a new language all come
// through here. Filters, sorting and selection of the old grid are lost unless something puts them
// back.
void PageGroupesValeurs::_reconstruireGrilles(bool groupes, bool valeurs)
{
    const auto construire = [this](bool deGroupes) {
        QVBoxLayout* hote = deGroupes ? _hoteGrilleGroupes : _hoteGrilleValeurs;
        const QString champId = deGroupes ? _champIdGroupe() : _champIdValeur();
        // A save or a deletion rebuilds the grid under the keyboard: it goes to the new one.
        const std::optional<PlaceClavier> place = _placeClavier(deGroupes ? _grilleGroupes : _grilleValeurs, champId);
        // The old grid goes with its controller; the new one is keyed by the next generation.
        if (deGroupes)
            _reinitialiserGrilleGroupes();
        else
            _reinitialiserGrilleValeurs();
        // Deleting a QLayoutItem does not delete the widget it manages, so the widget goes first
        // and the item after it.
        while (QLayoutItem* element = hote->takeAt(0)) {
            delete element->widget();
            delete element;
        }
        const int generation = deGroupes ? ++_generationGroupes : ++_generationValeurs;
        QPointer<PageGroupesValeurs> moi(this);
        EvenementsGrille evenements;
        // The page learns of the grid here, not when it is constructed: until this callback runs,
        // _grilleGroupes or _grilleValeurs stays null and the other methods behave as if there
        // were no grid.
        evenements.onLoaded = [moi, deGroupes](GrilleDonnees* grille) {
            if (moi)
                moi->_suivreSelection(deGroupes, grille);
        };
        evenements.onChanged = [moi, deGroupes](const ChangementCellule& changement) {
            if (moi)
                moi->_surChangementCellule(deGroupes, changement);
        };
        evenements.onRowSecondaryTap = [moi, deGroupes, champId](const EvenementLigneGrille& e) {
            if (moi)
                moi->_afficherMenuLigne(deGroupes, e.valeurs.value(champId).toLongLong(), e.positionGlobale);
        };
        // The marks are looked up at each call instead of being copied, so the colour follows a
        // deletion from selected to in progress. A row without the id field gets no colour.
        evenements.rowColorCallback = [moi, deGroupes, champId](const LigneGrille& ligne) -> std::optional<QColor> {
            if (!moi || !ligne.contains(champId))
                return std::nullopt;
            const auto& marques = deGroupes ? moi->_marquesGroupes : moi->_marquesValeurs;
            const qint64 id = ligne.value(champId).toLongLong();
            return HelperScreen::couleurFondSuppression(marques.contains(id) ? std::optional(marques.value(id))
                                                                             : std::nullopt);
        };
        GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
            true, deGroupes ? _colonnesGroupes() : _colonnesValeurs(), generation,
            deGroupes ? _lignesGroupes(_idLangue()) : _lignesValeurs(_idLangue()), OptionsDataGrid{.evenements = evenements},
            hote->parentWidget());
        grille->setObjectName(deGroupes ? QStringLiteral("grilleGroupes") : QStringLiteral("grilleValeurs"));
        connect(grille, &GrilleDonnees::menuColonneDemande, this,
                [this, deGroupes](const QString& champ, const QPoint& position) {
                    _afficherMenuColonne(deGroupes, champ, position);
                });
        hote->addWidget(grille);
        if (place) {
            // Shown now rather than by the layout's next pass: a hidden widget takes no focus.
            grille->show();
            // This needs the new grid to be in the layout and shown. The place was read before the
            // old grid was deleted, as its pointer is gone by now.
            _rendrePlaceClavier(grille, champId, *place);
        }
        const QList<QWidget*> enfants = grille->findChildren<QWidget*>();
        for (QWidget* enfant : enfants)
            enfant->removeEventFilter(this);
        // The new grid has been stacked above the feedback layer, which has to come back on top to
        // cover it.
        if (!deGroupes) {
            if (auto* calque = hote->parentWidget()->findChild<QWidget*>(QStringLiteral("feedbackValeurs")))
                calque->raise();
        }
    };
    if (groupes)
        construire(true);
    if (valeurs)
        construire(false);
    // The counts were reset with the old grids, so the delete buttons must follow.
    _actualiserBandeaux();
}

// After a load, keeps each grid widget when only the contents of its rows changed, and rebuilds it
// otherwise. With ids 1, 2, 3 on both sides a renamed row 2 is updated in place; if the new list
// is 1, 3 the grid is rebuilt.
void PageGroupesValeurs::_actualiserGrilles()
{
    const auto memesLignes = [](const GrilleDonnees* grille, const QList<LigneGrille>& lignes, const QString& champId) {
        const QList<LigneGrille>& actuelles = grille->modele()->lignes();
        if (actuelles.size() != lignes.size())
            return false;
        // Ids are compared position by position, so the same rows in another order also count as
        // different.
        for (qsizetype i = 0; i < lignes.size(); ++i) {
            if (actuelles.at(i).value(champId) != lignes.at(i).value(champId))
                return false;
        }
        return true;
    };
    // Fields are compared as sets: a different column order alone does not cause a rebuild, while
    // an added or removed column does.
    const auto champs = [](const QList<ColonneGrille>& colonnes) {
        QSet<QString> noms;
        for (const ColonneGrille& c : colonnes)
            noms.insert(c.champ);
        return noms;
    };
    const auto enPlace = [&](GrilleDonnees* grille, QList<LigneGrille> lignes, const QString& champId,
                             const QList<ColonneGrille>& colonnes) {
        if (!grille || champs(grille->colonnes()) != champs(colonnes) || !memesLignes(grille, lignes, champId))
            return false;
        // The rows are replaced only after all checks have passed, so a false result means that
        // the grid was left untouched.
        grille->modele()->actualiserLignes(std::move(lignes));
        return true;
    };
    // Both results are computed before the test because enPlace also does the update. Calling it
    // inside the condition would skip the lower grid whenever the upper one needs a rebuild.
    const bool groupes = !enPlace(_grilleGroupes, _lignesGroupes(_idLangue()), _champIdGroupe(), _colonnesGroupes());
    const bool valeurs = !enPlace(_grilleValeurs, _lignesValeurs(_idLangue()), _champIdValeur(), _colonnesValeurs());
    if (groupes || valeurs)
        _reconstruireGrilles(groupes, valeurs);
    else
        _actualiserBandeaux();
}

// Remembers where the keyboard is in a grid about to be replaced: the row by id and by displayed
// position, and the column by field, since indexes may differ in the new grid. No place is
// returned when the focus is elsewhere, so a rebuild does not steal it.
std::optional<PageGroupesValeurs::PlaceClavier> PageGroupesValeurs::_placeClavier(GrilleDonnees* grille, const QString& champId)
{
    // A page out of sight gives the keyboard to nobody.
    if (!grille || !grille->isVisible())
        return std::nullopt;
    // The window's own focus child: a dialog open over the page holds the application's focus.
    QWidget* clavier = grille->window()->focusWidget();
    if (!clavier || !grille->isAncestorOf(clavier))
        return std::nullopt;
    PlaceClavier place;
    if (const std::optional<PositionCellule> courante = grille->celluleCourante()) {
        // The current cell gives the row as displayed; ligneModele converts it to the model's row,
        // which differs once the grid is sorted or filtered.
        place.id = grille->modele()->ligne(grille->ligneModele(courante->ligne)).value(champId).toLongLong();
        place.ligne = courante->ligne;
        place.champ = grille->colonnes().value(courante->colonne).champ;
    }
    return place;
}

// Puts the keyboard back on the row with the same id, wherever it now stands. If that row is gone,
// the same displayed position is used, limited to the last row: position 9 in a grid that now has
// 9 rows becomes 8. A column that no longer exists gives column 0.
void PageGroupesValeurs::_rendrePlaceClavier(GrilleDonnees* grille, const QString& champId, const PlaceClavier& place)
{
    const QList<ColonneGrille> colonnes = grille->colonnes();
    int colonne = 0;
    for (int i = 0; i < colonnes.size(); ++i) {
        if (colonnes.at(i).champ == place.champ)
            colonne = i;
    }
    int ligne = -1;
    const int nombre = grille->nombreLignes();
    // The search stops at the first match and does not start at all for a place without a current
    // row.
    for (int i = 0; i < nombre && place.ligne >= 0 && ligne < 0; ++i) {
        if (grille->modele()->ligne(grille->ligneModele(i)).value(champId).toLongLong() == place.id)
            ligne = i;
    }
    if (ligne < 0 && place.ligne >= 0 && nombre > 0)
        ligne = std::min(place.ligne, nombre - 1);
    if (ligne >= 0)
        grille->definirCelluleCourante(ligne, colonne);
    // The focus is given even when no cell can be made current, for example in an emptied grid, so
    // that keyboard use continues from there.
    grille->vuePourColonne(colonne)->setFocus(Qt::OtherFocusReason);
}

// Runs when a grid reports that it has loaded: records it as the current one, gives back a saved
// sort, lets the subclass finish its setup, then follows its selection. The pointer is set first
// so that code called from here already finds the grid.
void PageGroupesValeurs::_suivreSelection(bool groupes, GrilleDonnees* grille)
{
    (groupes ? _grilleGroupes : _grilleValeurs) = grille;
    // Moving the saved sort out leaves the member null, so it is restored once, on the first grid
    // loaded after _synchroniser, and not on later rebuilds.
    if (std::unique_ptr<EtatDataGrid> tri = std::move(groupes ? _triGroupesSauve : _triValeursSauve))
        HelperScreen::restaurerEtatDataGrid(grille, *tri);
    if (groupes)
        _grilleGroupesChargee(grille);
    else
        _grilleValeursChargee(grille);
    QItemSelectionModel* selection = grille->vuePrincipale()->selectionModel();
    if (!selection)
        return;
    // The sender is the selection model, not the grid, so the disconnect in the reset methods does
    // not cut this connection. The test inside ignores a grid that has been forgotten or replaced.
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this, groupes, grille = QPointer(grille)] {
        if (!grille || (groupes ? _grilleGroupes : _grilleValeurs) != grille)
            return;
        const int nombre = grille->lignesSelectionnees().size();
        int& compte = groupes ? _selectionGroupes : _selectionValeurs;
        // The bands are refreshed only when the number of rows changes; moving the selection from
        // one row to another leaves them as they are.
        if (nombre != compte) {
            compte = nombre;
            _actualiserBandeaux();
        }
    });
}

// Opens the menu of a row. The id of the clicked row serves the edit entry only; the delete entry
// acts on the whole selection of that grid.
void PageGroupesValeurs::_afficherMenuLigne(bool groupes, qint64 id, const QPoint& position)
{
    GrilleDonnees* grille = groupes ? _grilleGroupes : _grilleValeurs;
    if (!grille)
        return;
    const QString cleUn = groupes ? _p.cleSupprimerGroupe : _p.cleSupprimerValeur;
    const QString clePlusieurs = groupes ? _p.cleSupprimerGroupes : _p.cleSupprimerValeurs;
    const auto supprimer = [cleUn, clePlusieurs](bool multiple, int nombre) {
        return EntreeMenu{.icone = Pictogramme::supprimer,
                          .libelle = multiple ? traduire(clePlusieurs, {{QStringLiteral("count"), nombre}}) : traduire(cleUn),
                          .valeur = QStringLiteral("supprimer")};
    };
    // The editor is for one row: with several selected only the deletion is offered.
    const QList<EntreeMenu> entrees{{.icone = Pictogramme::modifier,
                                     .libelle = traduire(groupes ? _p.cleModifierGroupe : _p.cleModifierValeur),
                                     .valeur = QStringLiteral("modifier")}};
    // The menu runs detached and this method returns before a choice is made, so the page may be
    // gone by the time the callback is called.
    QPointer<PageGroupesValeurs> moi(this);
    demarrerDetache(HelperScreen::afficherMenuContextuel(
        supprimer, entrees, this,
        [moi, groupes, id](QString valeur) {
            if (!moi)
                return;
            if (valeur == QLatin1String("modifier"))
                moi->_ouvrirEdition(groupes, id);
            else if (valeur == QLatin1String("supprimer"))
                moi->_supprimerSelection(groupes);
        },
        position, grille));
}

// Selects a group, or with no id shows the values of all of them. The feedback starts before the
// request because _appliquerEtat ends it only if it is already running; clearing the selection
// starts none.
void PageGroupesValeurs::_chargerValeursGroupe(std::optional<qint64> id)
{
    if (id) {
        _feedbackValeurs->demarrerSynchronisation(
            _p.type, QStringLiteral("Chargement des valeurs..."),
            {etapeVisuellePage(0, QStringLiteral("Recuperation"), Pictogramme::telecharger),
             etapeVisuellePage(100, QStringLiteral("Termine"), Pictogramme::succes)});
        _feedbackValeurs->mettreAJourProgression(traduire(_p.cleChargementValeurs), 50);
    }
    _envoyerSelection(id);
}

// The arguments rebuild just the chosen grid: true gives (true, false) and false gives (false,
// true). The filters go with the old grid.
void PageGroupesValeurs::_viderFiltres(bool groupes)
{
    _reconstruireGrilles(groupes, !groupes);
    HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("commun.filtres_vides")));
}

void PageGroupesValeurs::_afficherMenuColonne(bool groupes, const QString& champ, const QPoint& position)
{
    QPointer<PageGroupesValeurs> moi(this);
    // This is a pointer, and the callbacks keep their own copy of it, so the switch below changes
    // the page's own visibility map and not a snapshot.
    auto visibilite = groupes ? _visibiliteGroupes : _visibiliteValeurs;
    demarrerDetache(HelperScreen::afficherMenuContextuelHeader(
        this, position, visibilite->value(champ), champ,
        [moi, groupes] {
            if (moi)
                moi->_reorganiser(groupes);
        },
        [moi, groupes, visibilite, champ] {
            if (!moi)
                return;
            // The map has to be changed before the rebuild, which asks for the columns again.
            visibilite->insert(champ, !visibilite->value(champ));
            moi->_reconstruireGrilles(groupes, !groupes);
        },
        groupes ? _grilleGroupes : _grilleValeurs));
}

void PageGroupesValeurs::_reorganiser(bool groupes)
{
    demarrerDetache(_reorganiserColonnes(QPointer<PageGroupesValeurs>(this), groupes));
}

// Static and holding a guarded pointer because the page can be destroyed while the dialog is open;
// after the co_await it must be tested again before use. The default order is copied at the start
// so that the reset does not depend on the page.
QCoro::Task<> PageGroupesValeurs::_reorganiserColonnes(QPointer<PageGroupesValeurs> page, bool groupes)
{
    // While this is set, _gererTouches leaves Escape alone and a press outside the grids does not
    // clear the selections.
    page->_dialogueOuvert = true;
    auto visibilite = groupes ? page->_visibiliteGroupes : page->_visibiliteValeurs;
    auto ordre = groupes ? page->_ordreGroupes : page->_ordreValeurs;
    const QStringList defaut = groupes ? page->_ordreGroupesDefaut : page->_ordreValeursDefaut;
    const auto libelle = [page, groupes](const QString& champ) {
        return page ? page->_nomColonne(groupes, champ) : champ;
    };
    const auto changement = [page, groupes] {
        if (page)
            page->_reconstruireGrilles(groupes, !groupes);
    };
    // Resetting writes the default order into the shared list and makes every default column
    // visible, then rebuilds the grid concerned behind the open dialog.
    const auto reinitialisation = [page, groupes, visibilite, ordre, defaut] {
        *ordre = defaut;
        for (const QString& champ : defaut)
            visibilite->insert(champ, true);
        if (page)
            page->_reconstruireGrilles(groupes, !groupes);
    };
    QWidget* parent = page;
    co_await HelperScreen::afficherDialogueReorganisationColonnes(visibilite, parent, libelle, changement,
                                                                  reinitialisation, ordre);
    if (page)
        page->_dialogueOuvert = false;
}

// --- Deletion ---

void PageGroupesValeurs::_supprimerSelection(bool groupes)
{
    demarrerDetache(_supprimer(QPointer<PageGroupesValeurs>(this), groupes));
}

// Assembles the callbacks that the shared deletion helper needs and lets it lead the dialogue:
// marking rows, deleting one, deleting a batch, and updating the bands. Callbacks capture the
// guarded pointer, never the bare page, since they run across suspensions.
QCoro::Task<> PageGroupesValeurs::_supprimer(QPointer<PageGroupesValeurs> page, bool groupes)
{
    QPointer<GrilleDonnees> grille = groupes ? page->_grilleGroupes : page->_grilleValeurs;
    // Nothing until the grid has loaded.
    if (!grille)
        co_return;
    const TextesSuppression textes = page->_textesSuppression(groupes);
    // Replaces the whole set of marks, so all marked rows share one state: rows 4 and 9 go from
    // selected to in progress together. Passing no state just clears the marks.
    const auto marquer = [page, groupes](const QList<qint64>& ids, std::optional<EtatSuppressionLigne> etat) {
        if (!page)
            return;
        auto& marques = groupes ? page->_marquesGroupes : page->_marquesValeurs;
        marques.clear();
        if (etat) {
            for (qint64 id : ids)
                marques.insert(id, *etat);
        }
    };
    OptionsSuppressionLot options;
    options.nomColonneId = groupes ? page->_champIdGroupe() : page->_champIdValeur();
    options.onMarquerSelection = [marquer](QList<qint64> ids) { marquer(ids, EtatSuppressionLigne::selectionnee); };
    options.onMarquerEnCours = [marquer](QList<qint64> ids) { marquer(ids, EtatSuppressionLigne::enCours); };
    options.onNettoyerMarquage = [marquer] { marquer({}, std::nullopt); };
    options.onConfirmationLot = [page, groupes](QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                                std::function<QCoro::Task<>(qint64)> parElement) {
        return _confirmerLot(page, groupes, std::move(ids), std::move(annulation), std::move(parElement));
    };
    // For a single row the result means that the request was handed over. Its outcome arrives
    // later as a state, and _appliquerEtat shows the message.
    const std::function<QCoro::Task<bool>(qint64)> supprimerUn = [page, groupes](qint64 id) -> QCoro::Task<bool> {
        if (page)
            page->_envoyerSuppression(groupes, QList<qint64>{id}, {}, {});
        co_return true;
    };
    const std::function<void()> apresDialogue = [page, groupes] {
        if (!page)
            return;
        (groupes ? page->_selectionGroupes : page->_selectionValeurs) = 0;
        page->_actualiserBandeaux();
    };
    QWidget* parent = page;
    co_await HelperScreen::supprimerElementsAvecLot(textes.cleAucuneSelection, parent, textes.cleEntite, textes.champNom,
                                                    supprimerUn, apresDialogue, grille, textes.type, options);
}

// Sends a batch and suspends until the holder reports success or an error, or until the page is
// destroyed. The result is true in all these cases; it is false only if the page was already gone
// at the start.
QCoro::Task<bool> PageGroupesValeurs::_confirmerLot(QPointer<PageGroupesValeurs> page, bool groupes, QList<qint64> ids,
                                                   std::shared_ptr<DrapeauObservable> annulation,
                                                   std::function<QCoro::Task<>(qint64)> parElement)
{
    if (!page)
        co_return false;
    // The end of the batch through a relay this frame owns: its connections go with the
    // frame, so a state emitted after it cannot resume a wait that is no more.
    const auto fin = std::make_unique<ValeurObservable<bool>>(false);
    // The state is not passed by the signal, so it is read again here. Progress states do not end
    // the wait, and the relay is set once only, as the batch has a single end.
    connect(page.data(), &PageGroupesValeurs::etatBlocApplique, fin.get(), [page, relais = fin.get()] {
        using Genre = EtatGroupesValeurs::Genre;
        const Genre genre = page ? page->_etatCourant().genre : Genre::erreur;
        if ((genre == Genre::reussie || genre == Genre::erreur) && !relais->valeur())
            relais->definir(true);
    });
    // A destroyed page emits no more states; without this second way out the coroutine would stay
    // suspended for good.
    connect(page.data(), &QObject::destroyed, fin.get(), [relais = fin.get()] {
        if (!relais->valeur())
            relais->definir(true);
    });
    // Each deleted id, in the order sent, drops its waiting changes.
    const auto progression = [ids, parElement](int supprimes, int) {
        // The first argument is a count starting at 1, hence the offset: for ids 12, 15, 20 a
        // count of 2 designates 15. The test keeps 0 and counts beyond the list away from at().
        if (supprimes >= 1 && supprimes <= ids.size())
            demarrerDetache(parElement(ids.at(supprimes - 1)));
    };
    page->_envoyerSuppression(groupes, ids, annulation, progression);
    // The final state may already have come during the call above. The relay's value would then
    // not change again, so waiting for its signal would never end.
    if (!fin->valeur())
        co_await qCoro(fin.get(), &SignalValeurObservable::valeurChangee);
    co_return true;
}

// --- Split ---

void PageGroupesValeurs::deplacerSeparateur(int deplacement)
{
    // Turns a drag in pixels into a share of the height: with a window 1000 high the base is 800,
    // so 80 pixels move the ratio by 0.1. The minimum of 1 prevents a division by zero or a
    // reversed drag in a window of 200 or less, and the clamp keeps both panels at a fifth at
    // least.
    const int hauteur = std::max(1, window()->height() - 200);
    _ratio = std::clamp(_ratio + static_cast<double>(deplacement) / hauteur, 0.2, 0.8);
    _appliquerRatio();
}

void PageGroupesValeurs::_appliquerRatio()
{
    // Stretches are integers, so the ratio is scaled by 100: 0.35 gives 35 and 65. Index 1 is the
    // bar, which keeps its fixed height.
    _disposition->setStretch(0, qRound(100 * _ratio));
    _disposition->setStretch(2, qRound(100 * (1 - _ratio)));
}

// --- Page contract and reloads ---

void PageGroupesValeurs::desactiverPage()
{
    // An inactive page ignores keys, language and shop changes, and drops a check that is still
    // queued.
    _pageActive = false;
}

// The first visit may load the data, depending on the page's parameters; each visit then queues a
// check for changes made while the page was inactive.
void PageGroupesValeurs::onPageDevientVisible()
{
    _pageActive = true;
    if (!_premierPassage) {
        _premierPassage = true;
        if (_p.chargerAuPremierPassage)
            _envoyerChargement(false, {});
    }
    QPointer<PageGroupesValeurs> moi(this);
    // A zero delay runs the check once control is back in the event loop. The user may have left
    // the page by then, so the active flag is tested again.
    QTimer::singleShot(0, this, [moi] {
        if (moi && moi->_pageActive)
            moi->_verifierServeurSiNecessaire();
    });
}

QCoro::Task<> PageGroupesValeurs::naviguerVersProduit(qint64, std::optional<qint64>)
{
    co_return;
}

QCoro::Task<> PageGroupesValeurs::naviguerVersCategorie(qint64)
{
    co_return;
}

// Opens the dialog without blocking. It deletes itself when closed, so a caller must not keep the
// pointer, and the flag is cleared on `finished`, whether it was accepted or cancelled.
void PageGroupesValeurs::_ouvrirDialogue(QDialog* dialogue)
{
    _dialogueOuvert = true;
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogue, &QDialog::finished, this, [this] { _dialogueOuvert = false; });
    dialogue->open();
}

std::optional<qint64> PageGroupesValeurs::_idLangueSelectionnee() const
{
    const std::optional<Langue> langue = _configuration->lireLangueSelectionnee();
    return langue ? std::optional<qint64>(langue->idLangue) : std::nullopt;
}

// The language the page last recorded, which is the one its rows are built in;
// _idLangueSelectionnee reads the configuration instead. Before any language is recorded, id 1 is
// used.
qint64 PageGroupesValeurs::_idLangue() const
{
    return _idLangueVue->valeur().value_or(1);
}

// Other states carry no selection, so during a load or after an error the answer is none even if a
// group was selected just before.
std::optional<qint64> PageGroupesValeurs::_idSelectionne() const
{
    const EtatGroupesValeurs etat = _etatCourant();
    return etat.genre == EtatGroupesValeurs::Genre::chargees ? etat.idSelectionne : std::nullopt;
}

// The list is made again at each call so that its texts are in the current language. Percentages
// rise from 0 to 100 in the order of the steps.
QList<QVariantMap> PageGroupesValeurs::_etapesVisuelles() const
{
    return {etapeVisuellePage(0, traduire(QStringLiteral("sync_etapes.connexion")), Pictogramme::wifi),
            etapeVisuellePage(30, traduire(QStringLiteral("sync_etapes.groupes")), Pictogramme::dossier),
            etapeVisuellePage(50, traduire(_p.cleEtapeValeurs), _p.iconeEtapeValeurs),
            etapeVisuellePage(70, traduire(QStringLiteral("sync_etapes.traductions")), Pictogramme::traduction),
            etapeVisuellePage(90, traduire(QStringLiteral("sync_etapes.sauvegarde")), Pictogramme::sauvegarder),
            etapeVisuellePage(100, traduire(QStringLiteral("sync_etapes.termine")), Pictogramme::succes)};
}

// Progress that arrives when the feedback is not running is dropped, which covers late calls and
// loads started without one. Note the order of the arguments: the percentage comes first here and
// second in mettreAJourProgression.
RappelProgression PageGroupesValeurs::_rappelProgression()
{
    QPointer<PageGroupesValeurs> moi(this);
    return [moi](int pourcentage, const QString& message) {
        if (moi && moi->_feedback->etatActuel().estEnCours)
            moi->_feedback->mettreAJourProgression(message, pourcentage);
    };
}

void PageGroupesValeurs::_verifierServeurSiNecessaire()
{
    // The four observables hold what the page last saw. The helper is given them to decide whether
    // a reload is needed, and it calls back with whether to force it.
    HelperScreen::verifierPageSiNecessaire({_compteurCacheVu, _idLangueVue, _serveurVu, _compteurBoutiqueVu}, this, &_verificationEnCours,
                                          [this](bool forcer) { _recharger(forcer); });
}

void PageGroupesValeurs::_synchroniser()
{
    // The sorts come back on the reloaded grids; the filters do not.
    _triGroupesSauve = _grilleGroupes ? std::make_unique<EtatDataGrid>(HelperScreen::sauvegarderEtatDataGrid(_grilleGroupes))
                                      : nullptr;
    _triValeursSauve = _grilleValeurs ? std::make_unique<EtatDataGrid>(HelperScreen::sauvegarderEtatDataGrid(_grilleValeurs))
                                      : nullptr;
    // The sorts must be saved before this call, because the reload forgets both grids.
    _recharger(true);
}

// Starts a load with its visible feedback. The load task ends as soon as the request is sent; the
// feedback itself is ended by _appliquerEtat when the loaded or error state arrives.
void PageGroupesValeurs::_recharger(bool forcer)
{
    QPointer<PageGroupesValeurs> moi(this);
    std::function<QCoro::Task<>()> chargement = [moi, forcer]() -> QCoro::Task<> {
        if (moi)
            moi->_envoyerChargement(forcer, moi->_rappelProgression());
        co_return;
    };
    // The grids are forgotten, so the loaded state builds new ones instead of updating the old
    // ones in place.
    std::function<QCoro::Task<>()> avant = [moi]() -> QCoro::Task<> {
        if (moi) {
            moi->_reinitialiserGrilleGroupes();
            moi->_reinitialiserGrilleValeurs();
            moi->_actualiserBandeaux();
        }
        co_return;
    };
    // This lambda is a coroutine, so it captures nothing and receives all it needs as parameters.
    // Parameters are copied into the coroutine's frame, while captures live in the lambda object,
    // which is destroyed before the coroutine resumes.
    demarrerDetache([](QPointer<PageGroupesValeurs> page, std::function<QCoro::Task<>()> action,
                       std::function<QCoro::Task<>()> avantAction, bool force) -> QCoro::Task<> {
        if (!page)
            co_return;
        const QList<QVariantMap> etapes = page->_etapesVisuelles();
        const QString titre = traduire(page->_p.cleChargement);
        co_await HelperScreen::demarrerSynchronisationAvecFeedback(action, page, etapes, *page->_gererServeurs,
                                                                   *page->_feedback, titre, page->_p.type, avantAction,
                                                                   std::nullopt, force);
    }(moi, chargement, avant, forcer));
}

void PageGroupesValeurs::_ecouterFlux()
{
    connect(_configuration.get(), &GestionnaireConfiguration::changementLangueStream, this, [this](const Langue& langue) {
        if (!_pageActive)
            return;
        // The language is recorded before the load is requested, since _idLangue reads it when the
        // rows of the answer are built.
        _idLangueVue->definir(langue.idLangue);
        _envoyerChargement(false, {});
    });
    connect(_configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream, this, [this](int) {
        if (!_pageActive)
            return;
        // Only pages with this parameter record the shop counter here, which marks the change as
        // seen for the next check.
        if (_p.boutiqueSuivieCommeVue)
            _compteurBoutiqueVu->definir(_configuration->compteurBoutique());
        // Unlike a language change, a shop change drops the grids, so the load that follows
        // rebuilds them even if the ids are the same.
        _reinitialiserGrilleGroupes();
        _reinitialiserGrilleValeurs();
        _actualiserBandeaux();
        _envoyerChargement(false, _rappelProgression());
    });
}

// --- Keys, taps and rollback ---

bool PageGroupesValeurs::_gererTouches(QKeyEvent* evenement)
{
    // The handler hears keys from the whole application, so a page that is hidden or inactive must
    // decline them. True means that the key was used.
    if (!_pageActive || !isVisible())
        return false;
    const bool enEdition = (_grilleGroupes && _grilleGroupes->estEnEdition())
                           || (_grilleValeurs && _grilleValeurs->estEnEdition());
    QPointer<PageGroupesValeurs> moi(this);
    // Shared shortcuts are tried before Escape. The helper receives the dialog and cell editing
    // flags so that it can take them into account; its callbacks add a group, open the rollback
    // dialog and clear the filters of the upper grid only.
    if (HelperScreen::gererRaccourcisGlobaux(
            _dialogueOuvert, enEdition, evenement,
            [moi] {
                if (moi)
                    moi->_ouvrirDialogueAjoutGroupe();
            },
            [moi] {
                if (moi)
                    demarrerDetache(_rollback(moi));
            },
            _pageActive,
            [moi] {
                if (moi)
                    moi->_viderFiltres(true);
            }))
        return true;
    if (_dialogueOuvert)
        return false;
    const bool selection1 = (_grilleGroupes && !_grilleGroupes->lignesSelectionnees().isEmpty()) || _selectionGroupes >= 2;
    const bool selection2 = (_grilleValeurs && !_grilleValeurs->lignesSelectionnees().isEmpty()) || _selectionValeurs >= 2;
    return HelperScreen::gererEchapSelection(evenement, selection1, selection2, [moi] {
        if (moi)
            moi->_effacerSelections();
    });
}

// The counts and buttons are not touched here: they follow through the selectionChanged connection
// made in _suivreSelection.
void PageGroupesValeurs::_effacerSelections()
{
    for (GrilleDonnees* grille : {_grilleGroupes.data(), _grilleValeurs.data()}) {
        if (!grille)
            continue;
        grille->effacerCelluleCourante();
        grille->effacerSelection();
    }
}

// Watches the page and the widgets that existed when _initialiser installed the filter. It only
// observes: the press still reaches its target, because the base implementation does not consume
// it.
bool PageGroupesValeurs::eventFilter(QObject* objet, QEvent* evenement)
{
    // A press outside the grids (so Ctrl and Shift selections in them keep working).
    if (evenement->type() == QEvent::MouseButtonPress && !_dialogueOuvert) {
        auto* widget = qobject_cast<QWidget*>(objet);
        const bool dansGrille = widget
                                && ((_grilleGroupes && (_grilleGroupes == widget || _grilleGroupes->isAncestorOf(widget)))
                                    || (_grilleValeurs && (_grilleValeurs == widget || _grilleValeurs->isAncestorOf(widget))));
        // A control takes its own press: the delete button acts on the selection it would clear.
        const bool controle = qobject_cast<QAbstractButton*>(objet) || qobject_cast<QComboBox*>(objet);
        // isAncestorOf holds only within the same window, so a press in a separate window such as
        // a menu or a dialog does not clear the selections.
        if (!dansGrille && !controle && widget && (widget == this || isAncestorOf(widget)))
            _effacerSelections();
    }
    return QWidget::eventFilter(objet, evenement);
}

// Shows the rollback dialog and reloads, without forcing, only if it reports a change. The page
// may be destroyed while the dialog is open, so it is tested before the flag is cleared.
QCoro::Task<> PageGroupesValeurs::_rollback(QPointer<PageGroupesValeurs> page)
{
    page->_dialogueOuvert = true;
    QWidget* parent = page;
    const bool modifie = co_await DialogRollback::afficher(parent);
    if (!page)
        co_return;
    page->_dialogueOuvert = false;
    if (modifie)
        page->_envoyerChargement(false, {});
}
