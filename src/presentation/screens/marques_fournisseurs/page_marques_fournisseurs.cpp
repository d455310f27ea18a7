/*
 * Drives an editable grid page for one kind of catalogue entity, with texts, icon and columns
 * taken from _genre. The constructor builds the fixed widgets, then _initialiser fills in the
 * texts and the first grid. Loads and edits leave through _envoyerChargement and
 * _envoyerModification; _appliquerEtat handles the resulting states by patching cells, rebuilding
 * the grid or switching the body panel. Values not yet confirmed wait in _actifsModifies and
 * _nomsEnAttente, which the cell painters read first. A rebuild destroys the grid widget, so the
 * current row, the focus and the row to reveal are kept in page members meanwhile.
 */
#include "presentation/screens/marques_fournisseurs/page_marques_fournisseurs.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/langue.h"
#include "entites/serveur.h"
#include "plateforme/date_heure.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/valeur_observable.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/feedback/barre_progression_sync.h"
#include "presentation/widgets/feedback/feedback_synchronisation.h"
#include "presentation/widgets/gestionnaire_suppression_globale.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/grille/etat_data_grid.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/ordre_tabulation.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "services/utils/service_navigation_web.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor brunDateCatalogue(0x79, 0x55, 0x48);

// The button gets no text or tooltip here: _traduire sets them, so that they follow the language.
// Strong focus makes the button take the focus on a click as well as with Tab.
QToolButton* boutonEnteteCatalogue(Pictogramme icone, const QColor& couleur, const QString& nom, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setIcon(Pictogrammes::icone(icone, couleur));
    bouton->setIconSize(QSize(22, 22));
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::StrongFocus);
    return bouton;
}

// These buttons show only an icon, so the same text also serves as the accessible name; a screen
// reader would otherwise have nothing to read.
void infobulleCatalogue(QWidget* widget, const QString& texte)
{
    widget->setToolTip(texte);
    widget->setAccessibleName(texte);
}

// Starts from the painter's font, so the family of the view is kept and only size, weight and
// slant change. The weight uses the scale where 400 is normal and 500 medium.
QFont policeCatalogue(const QPainter& peintre, int pixels, int poids, bool italique = false)
{
    QFont f = peintre.font();
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(poids));
    f.setItalic(italique);
    return f;
}

// The text cut with an ellipsis on `lignes` lines at most.
void peindreTexteCatalogue(QPainter& peintre, const QRect& zone, const QString& texte, const QFont& f, const QColor& couleur,
                  Qt::Alignment alignement, int lignes = 1)
{
    peintre.save();
    peintre.setFont(f);
    peintre.setPen(couleur);
    // The metrics must come from the same font as the one set on the painter, or the text would be
    // cut at a width that does not match what is drawn.
    const QFontMetrics metriques(f);
    if (lignes <= 1) {
        peintre.drawText(zone, static_cast<int>(alignement | Qt::AlignVCenter | Qt::TextSingleLine),
                         metriques.elidedText(texte, Qt::ElideRight, zone.width()));
    } else {
        // Up to `lignes` lines, the last one cut.
        QStringList morceaux;
        // Line breaks and runs of spaces become single spaces, so the wrapping below only has to
        // look for one kind of separator. A text of blanks alone leaves nothing to draw.
        QString reste = texte.simplified();
        for (int i = 0; i < lignes && !reste.isEmpty(); ++i) {
            // The last permitted line takes the whole remainder and is cut with an ellipsis; a
            // remainder that already fits passes through elidedText unchanged and ends the loop
            // early.
            if (i == lignes - 1 || metriques.horizontalAdvance(reste) <= zone.width()) {
                morceaux.append(metriques.elidedText(reste, Qt::ElideRight, zone.width()));
                break;
            }
            // Shortens the piece one character at a time until it fits. It stops at one character,
            // so even a zone narrower than a letter makes progress and the loop ends.
            int coupe = reste.size();
            while (coupe > 1 && metriques.horizontalAdvance(reste.left(coupe)) > zone.width())
                --coupe;
            // The search begins at the cut itself, so a space just after the fitting piece counts.
            // With "alpha beta gamma" and 10 characters that fit, the space at 10 keeps "alpha
            // beta" whole; with 8 that fit, the last space is at 5 and the line is "alpha". A word
            // with no space before the cut is split in the middle.
            const int espace = reste.lastIndexOf(QLatin1Char(' '), coupe);
            if (espace > 0)
                coupe = espace;
            morceaux.append(reste.left(coupe));
            reste = reste.mid(coupe).trimmed();
        }
        const int hauteur = metriques.lineSpacing() * static_cast<int>(morceaux.size());
        // Centres the block of lines in the zone. Two lines of 15 pixels in a zone 40 high
        // starting at 100 give a first line at 105 and a second at 120.
        int y = zone.top() + (zone.height() - hauteur) / 2;
        for (const QString& m : std::as_const(morceaux)) {
            peintre.drawText(QRect(zone.left(), y, zone.width(), metriques.lineSpacing()),
                             static_cast<int>(alignement | Qt::AlignVCenter | Qt::TextSingleLine), m);
            y += metriques.lineSpacing();
        }
    }
    peintre.restore();
}

} // namespace

// Returns 0 when the row has no "id" value or one that is not a number, so callers need no
// separate test before looking the id up.
qint64 PageMarquesFournisseurs::idDeLigne(const LigneGrille& ligne)
{
    bool ok = false;
    const qint64 valeur = ligne.value(QStringLiteral("id")).toLongLong(&ok);
    return ok ? valeur : 0;
}

// The column defaults are read from _genre and not from the parameter, which has already been
// moved from; _genre must therefore stay declared before the column members. No grid or translated
// label exists when the constructor returns: _initialiser has to follow.
PageMarquesFournisseurs::PageMarquesFournisseurs(Genre genre, QWidget* parent)
    : QWidget(parent),
      _genre(std::move(genre)),
      _gererServeurs(obtenirInstance<GestionnaireServeurs>()),
      _configuration(obtenirInstance<GestionnaireConfiguration>()),
      _feedback(std::make_unique<GestionnaireFeedbackSynchronisation>()),
      _serviceNavigationWeb(obtenirInstance<ServiceNavigationWeb>()),
      _etatGrilleSauvegarde(),
      _celluleArmee(std::make_shared<CelluleArmee>()),
      _serveurVu(std::make_shared<ValeurObservable<std::optional<QString>>>(std::nullopt)),
      _idLangueVue(std::make_shared<ValeurObservable<std::optional<qint64>>>(std::nullopt)),
      _compteurCacheVu(std::make_shared<ValeurObservable<int>>(0)),
      _compteurChangementBoutiqueVu(std::make_shared<ValeurObservable<int>>(0)),
      _colonnesVisibles(std::make_shared<QHash<QString, bool>>(ColonnesMarquesFournisseurs::visibiliteParDefaut(_genre.catalogue))),
      _largeursColonnes(ColonnesMarquesFournisseurs::largeursParDefaut(_genre.catalogue)),
      _ordreColonnes(std::make_shared<QStringList>(ColonnesMarquesFournisseurs::ordreParDefaut(_genre.catalogue)))
{
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(_construireEntete());
    colonne->addWidget(_construireBarreInformation());

    // One stacked widget holds the loading, error, empty and grid panels. _afficherCorps picks the
    // one shown, so the panels themselves are made once and only their content changes.
    _corps = new QStackedWidget(this);
    _corps->setObjectName(QStringLiteral("corpsPage"));
    _hoteChargement = new QWidget(_corps);
    auto* chargement = new QVBoxLayout(_hoteChargement);
    chargement->setContentsMargins(16, 16, 16, 16);
    chargement->addWidget(new VueFeedbackSynchronisation(*_feedback, _hoteChargement));
    chargement->addStretch(1);
    _corps->addWidget(_hoteChargement);
    _hoteErreur = new QWidget(_corps);
    new QVBoxLayout(_hoteErreur);
    _corps->addWidget(_hoteErreur);
    _vide = new WidgetEtatVide(_genre.pictogramme, TexteEtatVide::cle(_genre.cleAucun), TexteEtatVide::cle(_genre.cleEtatVide),
                               TexteEtatVide::cle(_genre.cleAjouter), [this] { _ouvrirDialogueAjout(); }, std::nullopt,
                               nullptr, _corps);
    _vide->setObjectName(QStringLiteral("etatVide"));
    _corps->addWidget(_vide);
    _hoteGrille = new QWidget(_corps);
    _dispositionGrille = new QVBoxLayout(_hoteGrille);
    _dispositionGrille->setContentsMargins(8, 8, 8, 8);
    _corps->addWidget(_hoteGrille);
    colonne->addWidget(_corps, 1);

    // The marks of the cells whose change is on its way, from the change queue.
    _marques = new MarquesCellules(this);
    _marques->suivre(obtenirInstance<GestionnaireQueueModifications>());
    // The armed cell is shared with the switch renderers, which paint from it; the model knows
    // nothing of it, so a change has to ask for a repaint explicitly.
    connect(_celluleArmee.get(), &CelluleArmee::redessinerDemande, this, [this] { _redessinerGrille(); });
    _ecouterFlux();
    // The key handler is registered with the application and not with this widget, so it holds a
    // guarded pointer and answers false, leaving the key unhandled, if the page is gone.
    QPointer<PageMarquesFournisseurs> moi(this);
    _idGestionnaireTouches = GestionnaireTouchesApplication::ajouter([moi](QKeyEvent* evenement) {
        return moi && moi->_gererTouches(evenement);
    });
}

PageMarquesFournisseurs::~PageMarquesFournisseurs()
{
    // The handler is withdrawn first so that no key reaches a page being taken apart. The grid
    // goes next, by hand: its callbacks use members of the page, and Qt would delete child widgets
    // only after those members are destroyed.
    GestionnaireTouchesApplication::retirer(_idGestionnaireTouches);
    _detruireGrille();
    _feedback->dispose();
}

void PageMarquesFournisseurs::_initialiser()
{
    // The texts come before the grid: _traduire rebuilds the grid when there is one, and on this
    // first pass there is none yet, so it is built only once.
    _traduire();
    _construireDataGrid();
    _afficherCorps();
}

void PageMarquesFournisseurs::_detruireGrille()
{
    delete _grille;
}

const std::optional<QString>& PageMarquesFournisseurs::cleInterrupteurArme() const
{
    return _celluleArmee->cle();
}

QWidget* PageMarquesFournisseurs::corpsActuel() const
{
    return _corps->currentWidget();
}

QList<QVariantMap> PageMarquesFournisseurs::etapesVisuelles() const
{
    // Turns the steps of _genre into the maps that the synchronisation feedback takes. Messages
    // are translated at the time of the call, so each reload uses the current language; the icon
    // travels as an integer.
    QList<QVariantMap> etapes;
    for (const auto& [pourcentage, cle, icone] : _genre.etapes)
        etapes.append({{QStringLiteral("pourcentage"), pourcentage},
                       {QStringLiteral("message"), traduire(QString::fromLatin1(cle))},
                       {QStringLiteral("icone"), static_cast<int>(icone)}});
    return etapes;
}

// --- Header and information bar ---

QWidget* PageMarquesFournisseurs::_construireEntete()
{
    auto* barre = new QWidget(this);
    barre->setObjectName(QStringLiteral("entetePage"));
    barre->setFixedHeight(60);
    auto* rangee = new QHBoxLayout(barre);
    rangee->setContentsMargins(12, 8, 12, 8);
    rangee->setSpacing(8);
    auto* icone = new QLabel(barre);
    icone->setPixmap(Pictogrammes::icone(_genre.pictogramme, ConstantesInterface::couleurBleuFonce()).pixmap(26, 26));
    rangee->addWidget(icone);
    _titre = new QLabel(barre);
    _titre->setObjectName(QStringLiteral("titrePage"));
    _titre->setTextFormat(Qt::PlainText);
    QFont grasse = _titre->font();
    grasse.setBold(true);
    grasse.setPixelSize(20);
    _titre->setFont(grasse);
    // With the Ignored policy the length of a translated title does not widen the header. The
    // label takes the space left by the buttons and can shrink down to 60 pixels.
    _titre->setMinimumWidth(60);
    _titre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rangee->addWidget(_titre, 1);

    _boutonReorganiser = boutonEnteteCatalogue(Pictogramme::reglages, ConstantesInterface::couleurBleuFonce(),
                                      QStringLiteral("boutonReorganiserColonnes"), barre);
    _boutonAjouter = boutonEnteteCatalogue(Pictogramme::ajouter, ConstantesInterface::couleurVertFonce(), QStringLiteral("boutonAjouter"), barre);
    _boutonSynchroniser = boutonEnteteCatalogue(Pictogramme::nuageTelechargement, ConstantesInterface::couleurBleuFonce(),
                                       QStringLiteral("boutonSynchroniser"), barre);
    _boutonSupprimer = boutonEnteteCatalogue(Pictogramme::supprimer, ConstantesInterface::couleurRougeClair(), QStringLiteral("boutonSupprimer"), barre);
    _boutonMenu = boutonEnteteCatalogue(Pictogramme::menuVertical, ConstantesInterface::couleurBleuFonce(), QStringLiteral("boutonMenu"), barre);
    _boutonMenu->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_boutonMenu);
    menu->setObjectName(QStringLiteral("menuPage"));
    _boutonMenu->setMenu(menu);
    // The menu is refilled each time it opens, so its labels follow a language change without any
    // work in _traduire. The clear() prevents the entries from piling up.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        HelperScreen::construireActionMenu(menu, Pictogramme::toutEffacer, traduire(QStringLiteral("commun.vider_filtres")),
                                           QStringLiteral("vider_filtres"));
        HelperScreen::construireActionMenu(menu, Pictogramme::televerser, traduire(QStringLiteral("commun.importer")),
                                           QStringLiteral("importer"));
        HelperScreen::construireActionMenu(menu, Pictogramme::telecharger, traduire(QStringLiteral("commun.exporter")),
                                           QStringLiteral("exporter"));
        HelperScreen::construireActionMenu(menu, Pictogramme::lien, traduire(_genre.cleOuvrirSite),
                                           QStringLiteral("ouvrir_site"));
    });
    // Actions are recognised by the string kept in their data, never by their label, which depends
    // on the language.
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { _gererActionMenu(action->data().toString()); });
    connect(_boutonReorganiser, &QToolButton::clicked, this, [this] { _afficherDialogueReorganisation(); });
    connect(_boutonAjouter, &QToolButton::clicked, this, [this] { _ouvrirDialogueAjout(); });
    connect(_boutonSynchroniser, &QToolButton::clicked, this, [this] { _synchroniser(); });
    connect(_boutonSupprimer, &QToolButton::clicked, this, [this] { _supprimerSelection(); });
    for (QToolButton* b : {_boutonReorganiser, _boutonAjouter, _boutonSynchroniser, _boutonSupprimer, _boutonMenu})
        rangee->addWidget(b);

    auto* langue = new SelecteurLanguePrestashop({}, barre);
    langue->setObjectName(QStringLiteral("selecteurLanguePage"));
    rangee->addWidget(langue);
    auto* boutique = new SelecteurBoutiquePrestashop(false, std::nullopt, barre);
    boutique->setObjectName(QStringLiteral("selecteurBoutiquePage"));
    rangee->addWidget(boutique);
    return barre;
}

QWidget* PageMarquesFournisseurs::_construireBarreInformation()
{
    auto* barre = new QWidget(this);
    barre->setObjectName(QStringLiteral("barreInformation"));
    auto* rangee = new QHBoxLayout(barre);
    rangee->setContentsMargins(14, 4, 14, 4);
    rangee->setSpacing(6);
    // The small icons are made by a local helper and not kept in members, since nothing updates
    // them later. The counter and the two help labels are kept because their text changes.
    const auto pictogramme = [barre](Pictogramme p, const QColor& couleur) {
        auto* icone = new QLabel(barre);
        icone->setPixmap(Pictogrammes::icone(p, couleur).pixmap(16, 16));
        return icone;
    };
    rangee->addWidget(pictogramme(_genre.pictogramme, ConstantesInterface::couleurBleuFonce()));
    _compteur = new QLabel(barre);
    _compteur->setObjectName(QStringLiteral("compteurEntites"));
    _compteur->setTextFormat(Qt::PlainText);
    QFont grasse = _compteur->font();
    grasse.setBold(true);
    _compteur->setFont(grasse);
    rangee->addWidget(_compteur);
    rangee->addStretch(1);
    const auto aide = [barre](const QString& nom) {
        auto* texte = new QLabel(barre);
        texte->setObjectName(nom);
        texte->setTextFormat(Qt::PlainText);
        QFont italique = texte->font();
        italique.setItalic(true);
        texte->setFont(italique);
        texte->setStyleSheet(QStringLiteral("color: #616161;"));
        return texte;
    };
    rangee->addWidget(pictogramme(Pictogramme::modifier, ConstantesInterface::couleurGrisFonce()));
    _aideEdition = aide(QStringLiteral("aideEdition"));
    rangee->addWidget(_aideEdition);
    rangee->addSpacing(12);
    rangee->addWidget(pictogramme(Pictogramme::caseACocher, ConstantesInterface::couleurGrisFonce()));
    _aideSelection = aide(QStringLiteral("aideSelection"));
    rangee->addWidget(_aideSelection);
    return barre;
}

// Sets again the texts that depend on the language. It needs the header and the information bar to
// exist already.
void PageMarquesFournisseurs::_traduire()
{
    _titre->setText(traduire(_genre.cleTitre));
    _titre->setAccessibleName(_titre->text());
    infobulleCatalogue(_boutonReorganiser, traduire(QStringLiteral("commun.colonnes.reorganiser")));
    infobulleCatalogue(_boutonAjouter, traduire(_genre.cleAjouter));
    infobulleCatalogue(_boutonSynchroniser, traduire(QStringLiteral("commun.forcer_synchronisation_serveur")));
    infobulleCatalogue(_boutonMenu, traduire(QStringLiteral("commun.actions")));
    _aideEdition->setText(traduire(QStringLiteral("commun.aide_edition")));
    _aideSelection->setText(traduire(QStringLiteral("commun.selection_multiple")));
    _actualiserBoutonSupprimer();
    _actualiserCompteur();
    // Column titles are translated when the columns are built, so an existing grid has to be
    // rebuilt to show them in the new language.
    if (_grille)
        _mettreAJourColonnes();
}

void PageMarquesFournisseurs::changeEvent(QEvent* evenement)
{
    // The test on _titre skips an event that comes before the header is built, when _traduire
    // would have no label to write to.
    if (evenement->type() == QEvent::LanguageChange && _titre)
        _traduire();
    QWidget::changeEvent(evenement);
}

// Keeps the state, icon colour and tooltip of the button in step with _nombreSelections. At 0 it
// is disabled, grey and without tooltip; 1 uses the singular text, and 3 uses the plural text with
// count 3. Call it after any change of that member or of the language.
void PageMarquesFournisseurs::_actualiserBoutonSupprimer()
{
    _boutonSupprimer->setEnabled(_nombreSelections >= 1);
    _boutonSupprimer->setIcon(Pictogrammes::icone(
        Pictogramme::supprimer, _nombreSelections >= 1 ? ConstantesInterface::couleurRougeClair() : ConstantesInterface::couleurGrisFonce()));
    QString texte;
    if (_nombreSelections == 1)
        texte = traduire(_genre.cleSupprimer);
    else if (_nombreSelections > 1)
        texte = traduire(_genre.cleSupprimerMultiple, {{QStringLiteral("count"), _nombreSelections}});
    _boutonSupprimer->setToolTip(texte);
    // A name for assistive tools even with nothing selected.
    _boutonSupprimer->setAccessibleName(texte.isEmpty() ? traduire(_genre.cleSupprimer) : texte);
}

void PageMarquesFournisseurs::_actualiserCompteur()
{
    const EtatCatalogue etat = _etatCourant();
    // The number is read only from a loaded state; in the others, such as loading or error, the
    // counter shows 0.
    const int nombre = etat.genre == EtatCatalogue::Genre::chargees ? etat.nombre : 0;
    _compteur->setText(traduire(_genre.cleCompteur, {{QStringLiteral("count"), nombre}}));
}

// --- Body ---

void PageMarquesFournisseurs::_afficherCorps()
{
    using G = EtatCatalogue::Genre;
    // The panel depends only on the current state. States other than loading, error and an empty
    // loaded list show the grid, so a warning or a deletion in progress does not hide the rows.
    const EtatCatalogue etat = _etatCourant();
    switch (etat.genre) {
    case G::chargement:
        _corps->setCurrentWidget(_hoteChargement);
        return;
    case G::erreur: {
        // The message is fixed when the error widget is created, so the previous one is replaced
        // each time rather than updated.
        delete _erreur;
        _erreur = WidgetEtatVide::erreur(etat.message, [this] { _reessayer(); }, _hoteErreur);
        _hoteErreur->layout()->addWidget(_erreur);
        _corps->setCurrentWidget(_hoteErreur);
        return;
    }
    case G::chargees:
        if (etat.nombre == 0) {
            _corps->setCurrentWidget(_vide);
            return;
        }
        break;
    default:
        break;
    }
    _corps->setCurrentWidget(_hoteGrille);
}

void PageMarquesFournisseurs::_reessayer()
{
    _mettreAJourColonnes();
    _envoyerChargement(true, _rappelProgression());
}

// --- States ---

void PageMarquesFournisseurs::_appliquerEtat(const EtatCatalogue& etat)
{
    using G = EtatCatalogue::Genre;
    // Each case first settles the page's own pending data and then refreshes the grid, because the
    // new grid is painted from that data. The panel and the counter are updated after the switch,
    // once for all cases.
    switch (etat.genre) {
    case G::erreur:
        _marquesSuppression.clear();
        // A change refused before the journal took it: its cell is no longer pending.
        for (const QString& cle : std::as_const(_clesOptimistes))
            _marques->retirerCleOptimiste(cle);
        _clesOptimistes.clear();
        if (_feedback->etatActuel().estEnCours)
            _feedback->terminerAvecErreur(etat.message);
        HelperScreen::afficherSnackBarErreur(this, etat.message);
        _redessinerGrille();
        // The result is stored before the signal is sent, so that a slot connected to
        // suppressionTerminee can read it. The deletion case below keeps the same order.
        _suppressionReussie = false;
        Q_EMIT suppressionTerminee();
        break;
    // A warning withdraws the pending marks as an error does, but also rebuilds the grid, which
    // brings the rows back to the values given by _lignes. The deletion marks are left alone.
    case G::avertissement:
        for (const QString& cle : std::as_const(_clesOptimistes))
            _marques->retirerCleOptimiste(cle);
        _clesOptimistes.clear();
        _mettreAJourColonnes();
        HelperScreen::afficherSnackBarWarning(this, etat.message);
        break;
    case G::progressive:
        // One entity of a batch has been removed: the grid is rebuilt without waiting for the
        // rest, then the callback, if one is set, is started with the removed id and runs
        // detached.
        _mettreAJourColonnes();
        if (_parElementLot)
            demarrerDetache(_parElementLot(etat.idSupprime));
        break;
    case G::supprimees:
        _marquesSuppression.clear();
        _mettreAJourColonnes();
        GestionnaireSuppressionGlobale::ajouterMessageSucces(this, etat.message);
        _suppressionReussie = true;
        Q_EMIT suppressionTerminee();
        break;
    case G::ajoute:
        // The id must be stored before the rebuild, since _surGrilleChargee reads it to find and
        // select the new row.
        _idARevele = etat.idAjoute;
        _mettreAJourColonnes();
        if (_feedback->etatActuel().estEnCours)
            _feedback->terminerAvecSucces(traduire(QStringLiteral("messages_synchronisation.element_ajoute_succes"),
                                                   {{QStringLiteral("type"), _genre.typeAjoute}}));
        _apresAjout(etat);
        break;
    case G::chargees:
        // After an edit the existing grid is patched instead of rebuilt. The pending values are
        // not cleared as a block here: _actualiserLignes drops them one by one as they are
        // confirmed.
        if (etat.apresModification && _grille) {
            _actualiserLignes();
            break;
        }
        if (_feedback->etatActuel().estEnCours)
            _feedback->terminerAvecSucces(traduire(QStringLiteral("messages_synchronisation.elements_charges_avec_succes"),
                                                   {{QStringLiteral("count"), QString::number(etat.nombre)},
                                                    {QStringLiteral("type"), _genre.typeCharges}}));
        // A full load replaces what was held locally, so pending names, switch values, deletion
        // marks and the armed switch are emptied before the rebuild; the new rows would otherwise
        // be painted with old values. The hook runs first, while these are still there to be read.
        _avantListeChargee();
        _clesOptimistes.clear();
        _nomsEnAttente.clear();
        _actifsModifies.clear();
        _celluleArmee->definir(std::nullopt);
        _marquesSuppression.clear();
        _mettreAJourColonnes();
        break;
    case G::initial:
    case G::chargement:
        break;
    }
    _afficherCorps();
    _actualiserCompteur();
}

void PageMarquesFournisseurs::_actualiserLignes()
{
    ModeleGrille* modele = _grille->modele();
    // Compares the fresh rows with those in the model by id, since their order may differ. Any
    // difference in the set of entities leads to a full rebuild.
    const QList<LigneGrille> lignes = _lignes(_idLangueAffichee());
    QHash<qint64, int> rangees;
    for (int r = 0; r < modele->rowCount(); ++r)
        rangees.insert(idDeLigne(modele->ligne(r)), r);
    // Equal sizes alone prove nothing: with 3, 5, 8 shown and 3, 5, 9 read, both have three rows,
    // but 9 is unknown to the map and the grid is rebuilt.
    bool memesEntites = lignes.size() == rangees.size();
    for (int i = 0; memesEntites && i < lignes.size(); ++i)
        memesEntites = rangees.contains(idDeLigne(lignes.at(i)));
    if (!memesEntites) {
        _mettreAJourColonnes();
        return;
    }
    // Only the cells whose value changed: the grid keeps its sort, filters, selection and an
    // edit under way elsewhere.
    for (const LigneGrille& ligne : lignes) {
        const qint64 id = idDeLigne(ligne);
        const int rangee = rangees.value(id);
        // Taken as a copy, so the comparisons below use the row as it was before any of its cells
        // is replaced. The row number is that of the model, not of the sorted or filtered view.
        const LigneGrille actuelle = modele->ligne(rangee);
        for (const QString& champ : ligne.keys()) {
            if (actuelle.value(champ) != ligne.value(champ))
                modele->remplacerValeur(rangee, champ, ligne.value(champ));
        }
        // A name or switch shown as pending shows the value read back once they agree.
        const QString cleNom = _cleCellule(id, QStringLiteral("name"));
        // Without a pending name the default equals the value read, and the removal does nothing.
        // With "Nord" pending, reading "Nord" drops the entry, while reading "Sud" keeps "Nord" on
        // screen until a later state agrees.
        if (_nomsEnAttente.value(cleNom, ligne.value(QStringLiteral("name")).toString()) == ligne.value(QStringLiteral("name")).toString())
            _nomsEnAttente.remove(cleNom);
        const QString cleActif = _cleCellule(id, QStringLiteral("active"));
        if (_actifsModifies.value(cleActif, ligne.value(QStringLiteral("active")).toBool()) == ligne.value(QStringLiteral("active")).toBool())
            _actifsModifies.remove(cleActif);
    }
    _redessinerGrille();
}

void PageMarquesFournisseurs::_apresAjout(const EtatCatalogue& etat)
{
    HelperScreen::afficherSnackBarSucces(this, etat.message);
}

// --- Page contract, reload check, reload ---

void PageMarquesFournisseurs::desactiverPage()
{
    // Only the flag changes. While it is false the page ignores keys and the shop and language
    // streams; onPageDevientVisible catches up through the reload check.
    _pageActive = false;
}

void PageMarquesFournisseurs::onPageDevientVisible()
{
    _pageActive = true;
    // Deletion marks are dropped on return, so a row coloured during an earlier visit does not
    // stay coloured.
    _marquesSuppression.clear();
    _redessinerGrille();
    _verifierEtRecharger();
}

void PageMarquesFournisseurs::_verifierEtRecharger()
{
    // Compares against the last seen cache counter, language, server and shop change. The flag
    // passed by address belongs to the page and tells that a check is already running.
    HelperScreen::verifierPageSiNecessaire({_compteurCacheVu, _idLangueVue, _serveurVu, _compteurChangementBoutiqueVu}, this, &_verificationEnCours,
                                          [this](bool forcer) { _recharger(forcer); });
}

std::function<void(int, const QString&)> PageMarquesFournisseurs::_rappelProgression()
{
    QPointer<PageMarquesFournisseurs> moi(this);
    // The callback may be called after the page is gone or after the feedback has ended, and does
    // nothing in both cases. Note the order: it receives percentage then message, and the feedback
    // takes them the other way round.
    return [moi](int pourcentage, const QString& message) {
        if (moi && moi->_feedback->etatActuel().estEnCours)
            moi->_feedback->mettreAJourProgression(message, pourcentage);
    };
}

void PageMarquesFournisseurs::_recharger(bool forcer)
{
    // The selection count is reset before the load starts, so the delete button cannot act on the
    // old selection while the list is being replaced.
    _reinitialiserStateManager();
    demarrerDetache(_lancerRecharge(QPointer<PageMarquesFournisseurs>(this), forcer));
}

QCoro::Task<> PageMarquesFournisseurs::_lancerRecharge(QPointer<PageMarquesFournisseurs> page, bool forcer)
{
    // The page is passed as a guarded pointer and not through this, because the coroutine can
    // outlive the widget.
    if (!page)
        co_return;
    // Kept in a named local: a lambda coroutine reads its captures from the closure, which must
    // stay alive until the co_await below has finished. The body sends the load without waiting
    // for it; the co_return is there to make it a coroutine.
    std::function<QCoro::Task<>()> chargement = [page, forcer]() -> QCoro::Task<> {
        if (page)
            page->_envoyerChargement(forcer, page->_rappelProgression());
        co_return;
    };
    const QList<QVariantMap> etapes = page->etapesVisuelles();
    const QString titre = traduire(page->_genre.cleChargement);
    co_await HelperScreen::demarrerSynchronisationAvecFeedback(chargement, page, etapes, *page->_gererServeurs,
                                                               *page->_feedback, titre, page->_genre.typeSynchronisation,
                                                               {}, std::nullopt, forcer);
}

void PageMarquesFournisseurs::_ecouterFlux()
{
    // A shop change seen while the page is inactive leaves the seen counter untouched, so the
    // reload check can still notice it when the page is shown again.
    connect(_configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream, this, [this](int) {
        if (!_pageActive)
            return;
        // The next reload check must not report this change again.
        _compteurChangementBoutiqueVu->definir(_configuration->compteurBoutique());
        _reinitialiserStateManager();
        _envoyerChargement(false, _rappelProgression());
    });
    connect(_configuration.get(), &GestionnaireConfiguration::changementLangueStream, this, [this](const Langue& langue) {
        if (!_pageActive)
            return;
        // The language is recorded before the load, because _idLangueAffichee reads it to choose
        // the texts of the rows. No progress callback is passed, so this load does not touch the
        // feedback.
        _idLangueVue->definir(langue.idLangue);
        _envoyerChargement(false, {});
    });
}

// --- Grid ---

qint64 PageMarquesFournisseurs::_idLangueAffichee() const
{
    // Falls back to 1 until a language has been recorded.
    return _idLangueVue->valeur().value_or(1);
}

QString PageMarquesFournisseurs::_cleCellule(qint64 id, const QString& champ) const
{
    // The pending marks, the armed switch, the pending names and the pending switch values are all
    // looked up with this key. Building it in any other way would make those lookups miss.
    return HelperScreen::genererCleCellule(_genre.typeEntite, id, champ);
}

void PageMarquesFournisseurs::_reinitialiserStateManager()
{
    _nombreSelections = 0;
    _actualiserBoutonSupprimer();
}

void PageMarquesFournisseurs::_mettreAJourColonnes()
{
    // The generation number goes to the grid builder, so each rebuild passes a new one. The new
    // grid starts without the sort and filters of the old, which is what _viderFiltres relies on.
    ++_generation;
    _reinitialiserStateManager();
    _construireDataGrid();
}

void PageMarquesFournisseurs::_construireDataGrid()
{
    // The old grid has to be questioned before it is deleted: afterwards its current cell and the
    // focus inside it are lost.
    if (_grille) {
        // The current row and the focus stay across the rebuild.
        _idCourantARestaurer.reset();
        if (const std::optional<PositionCellule> courante = _grille->celluleCourante()) {
            // The current cell gives a row of the view, which is turned into a model row to get
            // its id. The id is kept rather than the position, because sorting and new data move
            // the rows.
            _idCourantARestaurer = idDeLigne(_grille->modele()->ligne(_grille->ligneModele(courante->ligne)));
            _colonneCouranteARestaurer = courante->colonne;
        }
        const QWidget* focus = QApplication::focusWidget();
        // True also when the focus is in a child of the grid, such as an open cell editor. If the
        // focus is elsewhere, the rebuild must not steal it.
        _focusARestaurer = focus && _grille->isAncestorOf(focus);
        delete _grille;
    }
    OptionsDataGrid options;
    options.evenements.onLoaded = [this](GrilleDonnees* grille) { _surGrilleChargee(grille); };
    options.evenements.onChanged = [this](const ChangementCellule& changement) { _surCelluleModifiee(changement); };
    options.evenements.onRowSecondaryTap = [this](const EvenementLigneGrille& evenement) {
        const qint64 id = idDeLigne(evenement.valeurs);
        // The row painted may belong to an entity that has been removed in the meantime; the menu
        // then does not open.
        if (!_contient(id))
            return;
        _gererClicDroit(id, evenement.valeurs.value(QStringLiteral("active"), true).toBool(), evenement.positionGlobale);
    };
    options.evenements.rowColorCallback = [this](const LigneGrille& ligne) { return _couleurLigne(ligne); };
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(true, _construireColonnes(), _generation,
                                                                   _lignes(_idLangueAffichee()), std::move(options),
                                                                   _hoteGrille);
    _dispositionGrille->addWidget(grille);
    OrdreTabulation::suivreLecture(_hoteGrille);
    if (_focusARestaurer) {
        _focusARestaurer = false;
        grille->vuePrincipale()->setFocus();
    }
}

QList<ColonneGrille> PageMarquesFournisseurs::_construireColonnes()
{
    QList<ColonneGrille> colonnes;
    // The order list decides both the sequence and the candidates. With "id, name, boutiques" and
    // a single shop, only id and name come out, even if boutiques is marked visible. A field
    // missing from the visibility map counts as hidden, and one without a definition is skipped.
    for (const QString& champ : std::as_const(*_ordreColonnes)) {
        if (champ == QLatin1String("boutiques") && !_configuration->estMultiBoutique())
            continue;
        if (!_colonnesVisibles->value(champ, false))
            continue;
        const DefinitionColonneCatalogue* d = ColonnesMarquesFournisseurs::definition(_genre.catalogue, champ);
        if (!d)
            continue;
        colonnes.append(HelperScreen::construireColonne(champ, traduire(QString::fromLatin1(d->cleTitre)), _optionsColonne(*d)));
    }
    return colonnes;
}

// Turns a column definition into grid options and a painter. The stored callbacks hold a guarded
// pointer, as the grid keeps them after this method returns.
OptionsColonne PageMarquesFournisseurs::_optionsColonne(const DefinitionColonneCatalogue& d)
{
    OptionsColonne options;
    options.width = _largeursColonnes.value(d.champ, 100);
    options.minimumWidth = d.largeurMinimale;
    options.textAlign = d.centree ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
    options.readOnly = !d.editable;
    options.allowEditing = d.editable;
    options.allowSorting = d.triable;
    options.allowFiltering = true;
    const QString champ = d.champ;
    QPointer<PageMarquesFournisseurs> moi(this);
    const auto cle = [moi, champ](const LigneGrille& ligne) {
        return moi ? moi->_cleCellule(idDeLigne(ligne), champ) : QString();
    };
    // Adds the pending mark to a column by looking its cell key up in _marques. It captures the
    // local key function by reference, so it may be used only inside this method.
    const auto marquer = [this, &cle](OptionsColonne o) { return HelperScreen::wrapperCelluleCombinee(std::move(o), _marques, cle); };
    // A true result means that the hook has fully dressed the column: the options are used as they
    // are, and the standard drawing below is not applied.
    if (_habillerColonne(d, options))
        return options;

    RenduCellule rendu;
    rendu.editable = d.editable;
    switch (d.dessin) {
    case DessinColonne::id:
        options.type = TypeColonne::nombre;
        rendu.peindre = [](QPainter& peintre, const ContexteCellule& c) {
            peindreTexteCatalogue(peintre, c.zone.adjusted(8, 0, -8, 0), QString::number(c.valeur.toLongLong()),
                         policeCatalogue(peintre, 13, 500), Qt::black, Qt::AlignHCenter);
        };
        options.renderer = std::move(rendu);
        return options;
    case DessinColonne::actif: {
        options.type = TypeColonne::booleen;
        ToggleBoolSecurise toggle;
        toggle.cleCellule = cle;
        toggle.celluleArmee = _celluleArmee;
        // The painter asks for the value on each repaint and prefers the pending one. That is why
        // _basculerActif only has to fill the map and repaint, without touching the model.
        toggle.valeur = [moi, cle](const LigneGrille& ligne) {
            if (moi) {
                const auto modifie = moi->_actifsModifies.constFind(cle(ligne));
                if (modifie != moi->_actifsModifies.constEnd())
                    return *modifie;
            }
            return ligne.value(QStringLiteral("active")).toBool();
        };
        toggle.onConfirmer = [moi](const LigneGrille& ligne) {
            if (moi)
                moi->_basculerActif(ligne);
        };
        options.renderer = toggle.rendu();
        return marquer(std::move(options));
    }
    case DessinColonne::date:
        rendu.peindre = [](QPainter& peintre, const ContexteCellule& c) {
            const QString texte = c.valeur.toString();
            peindreTexteCatalogue(peintre, c.zone.adjusted(8, 0, -8, 0),
                         texte.isEmpty() ? QStringLiteral("-") : ConstantesInterface::formaterDateSimple(texte),
                         policeCatalogue(peintre, 12, 400, true), brunDateCatalogue, Qt::AlignHCenter);
        };
        // Sorting uses the instant in microseconds, not the displayed text, whose order need not
        // be that of time. A date that cannot be read gives an invalid variant as its key.
        options.sortKey = [champ](const LigneGrille& ligne) -> QVariant {
            const std::optional<DateHeure> date = DateHeure::lire(ligne.value(champ).toString());
            return date ? QVariant(static_cast<qlonglong>(date->microsecondesDepuisEpoque())) : QVariant();
        };
        options.renderer = std::move(rendu);
        return options;
    case DessinColonne::boutiques:
        // The shop column opens its own selector, so editing is forced on whatever the definition
        // says. Its result comes back through _surCelluleModifiee under the name "boutiques".
        options.readOnly = false;
        options.allowEditing = true;
        options.selecteurBoutiques = true;
        return options;
    case DessinColonne::description:
        rendu.peindre = [](QPainter& peintre, const ContexteCellule& c) {
            peindreTexteCatalogue(peintre, c.zone.adjusted(8, 0, -8, 0), c.valeur.toString(), policeCatalogue(peintre, 12, 400), Qt::black,
                         Qt::AlignLeft, 2);
        };
        options.renderer = std::move(rendu);
        return marquer(std::move(options));
    case DessinColonne::petitTexte:
        rendu.peindre = [](QPainter& peintre, const ContexteCellule& c) {
            peindreTexteCatalogue(peintre, c.zone.adjusted(8, 0, -8, 0), c.valeur.toString(), policeCatalogue(peintre, 11, 400), Qt::black,
                         Qt::AlignLeft);
        };
        options.renderer = std::move(rendu);
        return marquer(std::move(options));
    case DessinColonne::nom:
    case DessinColonne::texteCentre:
    default: {
        const Qt::Alignment alignement = d.centree ? Qt::AlignHCenter : Qt::AlignLeft;
        // A pending name for this cell wins over the row's value, so the new name stays on screen
        // until the row read back agrees with it.
        rendu.peindre = [moi, cle, alignement](QPainter& peintre, const ContexteCellule& c) {
            QString texte = c.valeur.toString();
            if (moi) {
                const auto nom = moi->_nomsEnAttente.constFind(cle(c.ligne));
                if (nom != moi->_nomsEnAttente.constEnd())
                    texte = *nom;
            }
            peindreTexteCatalogue(peintre, c.zone.adjusted(8, 0, -8, 0), texte, policeCatalogue(peintre, 13, 400), Qt::black, alignement);
        };
        options.renderer = std::move(rendu);
        return marquer(std::move(options));
    }
    }
}

void PageMarquesFournisseurs::_surGrilleChargee(GrilleDonnees* grille)
{
    // Takes over a new grid: signals are connected first, then the saved state, the current row
    // and the sort are put back. Connecting first means that restoring the current cell also
    // disarms any armed switch.
    _grille = grille;
    connect(grille, &GrilleDonnees::menuColonneDemande, this,
            [this](const QString& champ, const QPoint& position) { _afficherMenuContextuelColonne(champ, position); });
    QItemSelectionModel* selection = grille->vuePrincipale()->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { _mettreAJourNombreSelections(); });
    // Any move in the grid disarms the switch; arming comes after it, on the click's release.
    const auto desarmer = [this] {
        if (_celluleArmee->cle())
            _celluleArmee->definir(std::nullopt);
    };
    connect(selection, &QItemSelectionModel::currentChanged, this, desarmer);
    connect(grille, &GrilleDonnees::triChange, this, desarmer);
    _nombreSelections = 0;
    _actualiserBoutonSupprimer();

    if (_etatGrilleSauvegarde) {
        HelperScreen::restaurerEtatDataGrid(grille, *_etatGrilleSauvegarde);
        _etatGrilleSauvegarde.reset();
    }
    if (_idARevele) {
        // While the state is still the add itself, the id is kept for the next grid, unless
        // _revelerId finds the row at once and clears it. With any other state it is forgotten
        // here, so a row that never appears is not searched for again and again.
        const qint64 id = *_idARevele;
        // After an add the list that holds the new row comes with the next loaded state.
        if (_etatCourant().genre != EtatCatalogue::Genre::ajoute)
            _idARevele.reset();
        _revelerId(id);
    } else if (_idCourantARestaurer) {
        const int colonne = grille->modele()->indiceColonne(QStringLiteral("id"));
        const QAbstractItemModel* vue = grille->vuePrincipale()->model();
        for (int r = 0; r < vue->rowCount() && colonne >= 0; ++r) {
            // Rows are searched in the view's model, so r is the displayed position, which
            // definirCelluleCourante expects. The edit role gives the raw id instead of its
            // display text. A row that is filtered out, or a missing id column, leaves no current
            // cell.
            if (vue->index(r, colonne).data(Qt::EditRole).toLongLong() == *_idCourantARestaurer) {
                grille->definirCelluleCourante(r, _colonneCouranteARestaurer);
                break;
            }
        }
    }
    _idCourantARestaurer.reset();
    if (_trierParId) {
        if (grille->colonne(QStringLiteral("id")))
            grille->trier(QStringLiteral("id"), Qt::AscendingOrder);
        _trierParId = false;
    }
}

void PageMarquesFournisseurs::_revelerId(qint64 id)
{
    // The sort comes before the search: sorting afterwards would move the row away from the
    // position found.
    if (_grille->colonne(QStringLiteral("id")))
        _grille->trier(QStringLiteral("id"), Qt::AscendingOrder);
    const int colonne = _grille->modele()->indiceColonne(QStringLiteral("id"));
    const QAbstractItemModel* vue = _grille->vuePrincipale()->model();
    for (int r = 0; r < vue->rowCount() && colonne >= 0; ++r) {
        if (vue->index(r, colonne).data(Qt::EditRole).toLongLong() != id)
            continue;
        // Cleared only when the row is found, so that after an add the search can be repeated on
        // the next grid.
        _idARevele.reset();
        _grille->definirCelluleCourante(r, 0);
        QPointer<GrilleDonnees> g(_grille);
        // The scroll waits 150 ms after the row is made current. The grid may be rebuilt in that
        // time, hence the guarded pointer.
        QTimer::singleShot(150, this, [g, r] {
            if (g)
                g->vuePrincipale()->scrollTo(g->vuePrincipale()->model()->index(r, 0));
        });
        return;
    }
}

void PageMarquesFournisseurs::_mettreAJourNombreSelections()
{
    if (!_grille)
        return;
    const int nombre = static_cast<int>(_grille->lignesSelectionnees().size());
    // Moving the selection from one row to another keeps the count, and the button then needs no
    // new text or icon.
    if (nombre == _nombreSelections)
        return;
    _nombreSelections = nombre;
    _actualiserBoutonSupprimer();
}

std::optional<QColor> PageMarquesFournisseurs::_couleurLigne(const LigneGrille& ligne) const
{
    // Only rows with a deletion mark get a colour from here; for the others no colour is returned.
    // The background is derived from the mark's value.
    const auto marque = _marquesSuppression.constFind(idDeLigne(ligne));
    if (marque == _marquesSuppression.constEnd())
        return std::nullopt;
    return HelperScreen::couleurFondSuppression(*marque);
}

void PageMarquesFournisseurs::_redessinerGrille()
{
    if (!_grille)
        return;
    // The grid is made of three table views side by side, and a Qt scroll area paints in its
    // viewport, so each viewport has to be updated. This is enough for values held by the page,
    // since the painters read them again.
    for (QTableView* vue : {_grille->vueDebut(), _grille->vuePrincipale(), _grille->vueFin()})
        vue->viewport()->update();
}

void PageMarquesFournisseurs::_effacerSelection()
{
    if (_grille) {
        _grille->effacerCelluleCourante();
        _grille->effacerSelection();
    }
    // The switch is disarmed even when there is no grid or no selected row.
    _celluleArmee->definir(std::nullopt);
}

void PageMarquesFournisseurs::mousePressEvent(QMouseEvent* evenement)
{
    // A press that no control took: outside the grid, it lets go of the selection.
    _effacerSelection();
    QWidget::mousePressEvent(evenement);
}

// --- Cell edits ---

void PageMarquesFournisseurs::_surCelluleModifiee(const ChangementCellule& changement)
{
    // Shops follow their own path, as the new value is a list of ids and not a single field value.
    // Other fields go through the common submission helper, which calls back with the values to
    // send.
    if (changement.champ == QLatin1String("boutiques")) {
        QList<qint64> ids;
        for (const int id : GrilleDonnees::lireIdsBoutiques(changement.nouvelleValeur))
            ids.append(id);
        _modifierBoutiques(idDeLigne(changement.ligne), ids);
        return;
    }
    QPointer<PageMarquesFournisseurs> moi(this);
    demarrerDetache(HelperScreen::gererSoumissionCellule(
        changement, [moi](qint64 id, QString champ, QVariant ancienne, QVariant nouvelle) -> QCoro::Task<> {
            if (moi) {
                // The preparation step runs before the change is queued, so it sees the old and
                // new values before anything is sent.
                moi->_preparerModification(id, champ, ancienne, nouvelle);
                moi->_modifierParChamp(id, champ, ancienne, nouvelle);
            }
            co_return;
        }));
}

void PageMarquesFournisseurs::_basculerActif(const LigneGrille& ligne)
{
    const qint64 id = idDeLigne(ligne);
    if (!_contient(id))
        return;
    const QString cle = _cleCellule(id, QStringLiteral("active"));
    // The pending value counts before the row's. With an active row, the first click stores false
    // and sends true to false; a second click before the reload reads false and sends false to
    // true. Reading the row alone would send the first change twice.
    const bool actuelle = _actifsModifies.value(cle, ligne.value(QStringLiteral("active")).toBool());
    _actifsModifies.insert(cle, !actuelle);
    _redessinerGrille();
    _modifierParChamp(id, QStringLiteral("active"), actuelle, !actuelle);
}

void PageMarquesFournisseurs::_modifierParChamp(qint64 id, QString champ, QVariant ancienne, QVariant valeur)
{
    // The key must be built before the field name is moved into the queue below. It is noted both
    // in _marques, for display, and in _clesOptimistes, so that an error or warning can withdraw
    // it.
    const QString cle = _cleCellule(id, champ);
    _clesOptimistes.insert(cle);
    _marques->ajouterCleOptimiste(cle);
    _envois.append({id, std::move(champ), std::move(ancienne), std::move(valeur)});
    // Only one drain runs at a time, which keeps the edits in the order they were made. A running
    // drain picks up the new entry in its own loop.
    if (!_envoiEnCours)
        demarrerDetache(_viderEnvois(QPointer<PageMarquesFournisseurs>(this)));
}

QCoro::Task<> PageMarquesFournisseurs::_viderEnvois(QPointer<PageMarquesFournisseurs> page)
{
    page->_envoiEnCours = true;
    // A copy of the shared pointer keeps the server manager alive during the wait, even if the
    // page is destroyed.
    const std::shared_ptr<GestionnaireServeurs> serveurs = page->_gererServeurs;
    while (page && !page->_envois.isEmpty()) {
        const EnvoiChamp envoi = page->_envois.takeFirst();
        const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
        // The wait returns to the event loop, where the page may be closed, so it is tested again
        // before each use that follows.
        if (!page)
            co_return;
        const QString cle = page->_cleCellule(envoi.id, envoi.champ);
        // Without a server the edit is dropped, not retried: its mark is withdrawn, the user is
        // warned, and the loop goes on with the next edit.
        if (!serveur) {
            HelperScreen::afficherSnackBarWarning(page, traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
            page->_clesOptimistes.remove(cle);
            page->_marques->retirerCleOptimiste(cle);
            continue;
        }
        // A field that depends on the language carries the one selected at the moment of sending;
        // other fields carry none.
        const std::optional<qint64> idLangue =
            ColonnesMarquesFournisseurs::estChampLangue(page->_genre.catalogue, envoi.champ)
                ? std::optional<qint64>(page->_configuration->lireIdLangueSelectionnee())
                : std::nullopt;
        page->_envoyerModification(envoi.id, envoi.champ, envoi.ancienne, envoi.valeur, idLangue);
    }
    // There is no wait between the empty-queue test and this line, so an edit cannot slip in on
    // the interface thread and be left without a drain.
    if (page)
        page->_envoiEnCours = false;
}

void PageMarquesFournisseurs::_modifierBoutiques(qint64 id, QList<qint64> ids)
{
    if (!_contient(id))
        return;
    bool retrait = false;
    // A removal is a shop that the entity has and the new list lacks. From 1, 2, 3 to 1, 3 it is
    // true because of 2; from 1, 2, 3 to 1, 2, 3, 4 it is false.
    for (const qint64 boutique : _boutiquesDe(id))
        retrait = retrait || !ids.contains(boutique);
    const MethodeOperation methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(_genre.operationModifier);
    // The holder refuses a removal through the web service: the shown entity keeps its shops.
    if (!retrait || (methode != MethodeOperation::api && methode != MethodeOperation::apiSeul))
        _remplacerBoutiques(id, ids);
    // The change is sent whether or not the shown entity was updated above. The ids travel as one
    // text, such as "1,3", without an old value or a language, and do not pass through the _envois
    // queue.
    QStringList textes;
    for (const qint64 boutique : std::as_const(ids))
        textes.append(QString::number(boutique));
    _envoyerModification(id, QStringLiteral("shopIds"), std::nullopt, textes.join(QLatin1Char(',')), std::nullopt);
}

// --- Keys and actions ---

bool PageMarquesFournisseurs::_gererTouches(QKeyEvent* evenement)
{
    // The handler hears keys from the whole application, so a hidden or inactive page must let
    // them pass. Returning true means that the key has been used.
    if (!_pageActive || !isVisible())
        return false;
    QPointer<PageMarquesFournisseurs> moi(this);
    const bool enEdition = _grille && _grille->estEnEdition();
    if (HelperScreen::gererRaccourcisGlobaux(
            _dialogueOuvert, enEdition, evenement,
            [moi] {
                if (moi)
                    moi->_ouvrirDialogueAjout();
            },
            [moi] {
                if (moi)
                    moi->_ouvrirRollback();
            },
            _pageActive,
            [moi] {
                if (moi)
                    moi->_viderFiltres();
            }))
        return true;
    // Past the global shortcuts, keys belong to the open dialog or the cell editor. Without this
    // exit, Escape in an editor could also clear the selection.
    if (_dialogueOuvert || enEdition)
        return false;
    const bool selection = _grille && !_grille->lignesSelectionnees().isEmpty();
    return HelperScreen::gererEchapSelection(evenement, selection, _nombreSelections > 1, [moi] {
        if (moi)
            moi->_effacerSelection();
    });
}

void PageMarquesFournisseurs::_viderFiltres()
{
    // Filters are not removed one by one: the rebuild gives a fresh grid that has none.
    _mettreAJourColonnes();
    HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("commun.filtres_vides")));
}

void PageMarquesFournisseurs::_ouvrirRollback()
{
    demarrerDetache(_rollback(QPointer<PageMarquesFournisseurs>(this)));
}

QCoro::Task<> PageMarquesFournisseurs::_rollback(QPointer<PageMarquesFournisseurs> page)
{
    // The flag makes _gererTouches hold back its selection handling while the dialog is open. It
    // must be lowered on the way out, once the page is known to have survived the wait.
    page->_dialogueOuvert = true;
    const bool modifie = co_await DialogRollback::afficher(page);
    if (!page)
        co_return;
    page->_dialogueOuvert = false;
    // A reload is needed only if the dialog reports a change; it is sent unforced and without
    // progress feedback.
    if (modifie)
        page->_envoyerChargement(false, {});
}
