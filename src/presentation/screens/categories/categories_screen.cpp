/*
 * Shows the category tree of a shop under a header with its actions, and drives it from the states
 * of a shared bloc. Each state goes first through a listener that raises messages and drops local
 * overrides, then through one that picks the page of a stacked body: spinner, progress, error,
 * empty panel, unknown state or tree. A key made of a generation number and the tree's structure
 * decides whether the tree takes new data in place or is rebuilt, and its expansion is restored
 * shortly after a rebuild. Language, shop and cache streams trigger reloads, and a cache clearing
 * met while the page is inactive waits for its next showing. Dialogs, export and import run as
 * detached coroutines that hold the page by QPointer, since it can be destroyed while they wait.
 */
#include "presentation/screens/categories/categories_screen.h"

#include "config/constantes_interface.h"
#include "config/exceptions.h"
#include "entites/langue.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/valeur_observable.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/helper_operations_bloc.h"
#include "presentation/screens/categories/vue_arbre_categories.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/grille/cles_export.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/navigation/modele_arbre_categories.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/helper_images.h"
#include "services/data_management/service_categories.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "services/utils/helper_import_entites.h"
#include "services/utils/resultat_import_ligne.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_export.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString sourceCategoriesScreen = QStringLiteral("CategoriesScreen");

// One step of the progress display as a map. The text is translated when the step is built, so a
// list made earlier keeps the language of that moment.
QVariantMap etapeVisuelleCategories(int pourcentage, const char* cle, Pictogramme icone)
{
    return {{QStringLiteral("pourcentage"), pourcentage},
            {QStringLiteral("message"), traduire(QString::fromLatin1(cle))},
            {QStringLiteral("icone"), static_cast<int>(icone)}};
}

QToolButton* boutonEnTeteCategories(Pictogramme icone, const QColor& couleur, const QString& nom, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setIcon(Pictogrammes::icone(icone, couleur));
    bouton->setIconSize(QSize(22, 22));
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::StrongFocus);
    return bouton;
}

void infobulleCategories(QWidget* widget, const QString& texte)
{
    widget->setToolTip(texte);
    widget->setAccessibleName(texte);
}

// Two methods count as database access here. The root category button and the wording of the empty
// panel both hang on this test, so they must keep sharing it.
bool methodeBaseDeDonnees(MethodeOperation methode)
{
    return methode == MethodeOperation::baseDonnees || methode == MethodeOperation::bddSeul;
}

// The prefix every cell key of one category begins with.
QString prefixeCles(qint64 idCategorie)
{
    return HelperScreen::genererCleCellule(TypeEntite::categorie, idCategorie, QString());
}

// The column headings, drawn over the zones of a first-level row so that they line up with
// the rows whatever the width.
class TitresColonnesCategories : public QWidget {
public:
    explicit TitresColonnesCategories(QWidget* parent) : QWidget(parent) { setFixedHeight(26); }
    void definirTextes(QStringList textes)
    {
        _textes = std::move(textes);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The four texts match the four zones below by index. Until definirTextes has given
        // exactly four, nothing is painted, which also keeps textes.at(i) in range.
        if (_textes.size() != 4)
            return;
        QPainter p(this);
        QFont police = font();
        police.setBold(true);
        police.setPixelSize(11);
        p.setFont(police);
        p.setPen(ConstantesInterface::couleurGrisFonce());
        // A first-level row starts after the tree's frame and one indentation.
        const QRect rangee(1 + 30, 0, width() - 2 - 30 - style()->pixelMetric(QStyle::PM_ScrollBarExtent), height());
        // The row rectangle leaves room for the frame, one indentation and the scroll bar: a
        // widget 1000 px wide with a 14 px scroll bar gives x = 31 and a width of 954. The zones
        // come from the tree view's own geometry, so a change of the row layout there moves the
        // headings too.
        const QRect nom = VueArbreCategories::rectangleZone(rangee, ZoneNoeud::image);
        const QRect description = VueArbreCategories::rectangleZone(rangee, ZoneNoeud::description);
        const QRect seo = VueArbreCategories::rectangleZone(rangee, ZoneNoeud::urlReecrite);
        const QRect infos = VueArbreCategories::rectangleZone(rangee, ZoneNoeud::actif);
        // The name heading runs from the left edge of the image zone to the start of the
        // description, so it covers everything drawn between the two instead of one zone.
        const QList<std::pair<QRect, Qt::Alignment>> zones{
            {QRect(nom.left(), 0, description.left() - nom.left(), height()), Qt::AlignLeft},
            {QRect(description.left(), 0, description.width(), height()), Qt::AlignHCenter},
            {QRect(seo.left(), 0, seo.width(), height()), Qt::AlignHCenter},
            {QRect(infos.left(), 0, infos.width(), height()), Qt::AlignHCenter}};
        for (int i = 0; i < 4; ++i) {
            const QRect& zone = zones.at(i).first;
            p.drawText(zone, zones.at(i).second | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(_textes.at(i), Qt::ElideRight, zone.width()));
        }
    }

private:
    QStringList _textes;
};

} // namespace

// Builds the widgets first, then applies the texts and the current state, and connects the streams
// and the keyboard last. The four "Vu" values hold what the page last saw of the server, language,
// cache and shop; they are shared pointers because the check made on showing receives them too.
CategoriesScreen::CategoriesScreen(std::shared_ptr<CategorieBloc> bloc, QWidget* parent)
    : QWidget(parent),
      _bloc(std::move(bloc)),
      _gererServeurs(obtenirInstance<GestionnaireServeurs>()),
      _configuration(obtenirInstance<GestionnaireConfiguration>()),
      _methodes(obtenirInstance<GestionnaireConfigurationMethodes>()),
      _serviceCategories(obtenirInstance<ServiceCategories>()),
      _feedback(std::make_unique<GestionnaireFeedbackSynchronisation>()),
      _serveurVu(std::make_shared<ValeurObservable<std::optional<QString>>>(std::nullopt)),
      _idLangueVue(std::make_shared<ValeurObservable<std::optional<qint64>>>(std::nullopt)),
      _compteurCacheVu(std::make_shared<ValeurObservable<int>>(0)),
      _compteurChangementBoutiqueVu(std::make_shared<ValeurObservable<int>>(0))
{
    setObjectName(QStringLiteral("categoriesScreen"));
    // The marks of the cells whose change is on its way, from the change queue.
    _marques = new MarquesCellules(this);
    _marques->suivre(obtenirInstance<GestionnaireQueueModifications>());

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(_construireEnTete());
    colonne->addWidget(_construireTitresColonnes());

    // The pages of the body all exist from the start and _appliquerEtat switches between them. The
    // error and empty pages are bare hosts whose panel is replaced at each display.
    _corps = new QStackedWidget(this);
    _chargement = new QWidget(_corps);
    auto* centre = new QVBoxLayout(_chargement);
    centre->addStretch(1);
    centre->addWidget(new IndicateurRotatif(ConstantesInterface::couleurBleuMoyen(), 32, 3, _chargement), 0, Qt::AlignCenter);
    centre->addStretch(1);
    _corps->addWidget(_chargement);
    _progression = new QWidget(_corps);
    auto* colonneProgression = new QVBoxLayout(_progression);
    // The progress view is tied to this page's own feedback object, the same one that
    // _chargerAvecFeedback starts and _appliquerEtat ends.
    colonneProgression->addWidget(HelperOperationsBlocVues::construireFeedbackSynchronisation(
        obtenirEtapesVisuelles(), *_feedback, TypeSynchronisation::categories, _progression));
    colonneProgression->addStretch(1);
    _corps->addWidget(_progression);
    _hoteErreur = new QWidget(_corps);
    // The layout is installed on its parent by this constructor. _afficherErreur reaches it
    // through layout() and would dereference null without it.
    new QVBoxLayout(_hoteErreur);
    _corps->addWidget(_hoteErreur);
    _hoteVide = new QWidget(_corps);
    new QVBoxLayout(_hoteVide);
    _corps->addWidget(_hoteVide);
    _etatInconnu = new QLabel(_corps);
    _etatInconnu->setAlignment(Qt::AlignCenter);
    _corps->addWidget(_etatInconnu);
    QPointer<CategoriesScreen> moi(this);
    _vue = new VueArbreCategories(
        _marques,
        VueArbreCategories::Rappels{
            .accepterDepot = [this](qint64 glissee, qint64 cible) { return _accepterDepot(glissee, cible); },
            .deposer = [this](qint64 glissee, qint64 cible) { _gererDepot(glissee, cible); },
            .glissementCommence = [this] { _sauvegarderEtatExpansion(); },
            .clicZone = [this](qint64 id, ZoneNoeud zone) { _gererClicZone(id, zone); },
            .menuContextuel = [this](qint64 id, QPoint position) { _afficherMenuContextuel(id, position); },
            .descriptionRemplacee = [this](qint64 id) -> std::optional<QString> {
                // Looks for a replacement text by category, then by displayed language. No entry
                // gives nullopt, whereas an entry holding an empty text is returned as such, so a
                // description that was emptied still counts as replaced.
                const auto categorie = _descriptionsRemplacees.constFind(id);
                if (categorie == _descriptionsRemplacees.cend())
                    return std::nullopt;
                const auto texte = categorie->constFind(idLangueAffichee());
                return texte == categorie->cend() ? std::nullopt : std::optional<QString>(*texte);
            }},
        _corps);
    _corps->addWidget(_vue);
    colonne->addWidget(_corps, 1);

    // Needs every widget above, because it writes their texts and ends by applying the bloc's
    // state to the body.
    _traduire();
    // The order of the two calls matters: the first drops the replaced descriptions and optimistic
    // marks that the state makes obsolete, so the second redraws the rows without them.
    _bloc->ecouter(this, [this](const CategorieState& etat) {
        _ecouterEtatPage(etat);
        _appliquerEtat(etat);
    });
    // Draws the body for the state the bloc is already in. _ecouterEtatPage is left out, so an
    // error found here fills its panel without this call raising the error message as well.
    _appliquerEtat(_bloc->etat());
    _ecouterFlux();
    // The handler is registered for the whole application, outside the page's widget tree, hence
    // the QPointer test. The returned id is what the destructor needs to remove it.
    _idGestionnaireTouches = GestionnaireTouchesApplication::ajouter([moi](QKeyEvent* evenement) {
        return moi && moi->_gererTouches(evenement);
    });
}

CategoriesScreen::~CategoriesScreen()
{
    // The key handler goes first, so no key press reaches a page that is being taken down; the
    // feedback is then closed before its owner releases it.
    GestionnaireTouchesApplication::retirer(_idGestionnaireTouches);
    _feedback->dispose();
}

QWidget* CategoriesScreen::_construireEnTete()
{
    auto* entete = new QWidget(this);
    entete->setObjectName(QStringLiteral("enTeteCategories"));
    entete->setFixedHeight(60);
    auto* rangee = new QHBoxLayout(entete);
    rangee->setContentsMargins(12, 8, 12, 8);
    rangee->setSpacing(8);
    _iconeTitre = new QLabel(entete);
    _iconeTitre->setPixmap(Pictogrammes::icone(Pictogramme::dossier, ConstantesInterface::couleurBleuFonce()).pixmap(24, 24));
    rangee->addWidget(_iconeTitre);
    _titre = new QLabel(entete);
    _titre->setObjectName(QStringLiteral("titreCategories"));
    _titre->setTextFormat(Qt::PlainText);
    QFont police = _titre->font();
    police.setBold(true);
    police.setPixelSize(20);
    _titre->setFont(police);
    _titre->setMinimumWidth(40);
    // With an ignored horizontal size hint the title takes the remaining width and can shrink to
    // its 40 px minimum, so a long translation doesn't push the buttons out of a narrow window.
    _titre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rangee->addWidget(_titre, 1);

    _boutonRacine = boutonEnTeteCategories(Pictogramme::nouveauDossier, ConstantesInterface::couleurVertFonce(),
                                 QStringLiteral("boutonAjouterCategorieRacine"), entete);
    _boutonAjouter = boutonEnTeteCategories(Pictogramme::ajouter, ConstantesInterface::couleurVertFonce(),
                                  QStringLiteral("boutonAjouterCategorie"), entete);
    _boutonSynchroniser = boutonEnTeteCategories(Pictogramme::nuageTelechargement, ConstantesInterface::couleurBleuFonce(),
                                       QStringLiteral("boutonSynchroniserCategories"), entete);
    _boutonSupprimer = boutonEnTeteCategories(Pictogramme::supprimer, ConstantesInterface::couleurRougeClair(),
                                    QStringLiteral("boutonSupprimerCategories"), entete);
    _boutonMenu = boutonEnTeteCategories(Pictogramme::menuVertical, ConstantesInterface::couleurBleuFonce(),
                               QStringLiteral("boutonMenuCategories"), entete);
    _boutonMenu->setPopupMode(QToolButton::InstantPopup);
    _menu = new QMenu(_boutonMenu);
    _menu->setObjectName(QStringLiteral("menuCategories"));
    _boutonMenu->setMenu(_menu);
    // Connected to the menu and not to its actions, because _traduire destroys and rebuilds the
    // actions at each language change. The text stored in an action's data selects the command in
    // _gererMenu.
    connect(_menu, &QMenu::triggered, this, [this](QAction* action) { _gererMenu(action->data().toString()); });
    connect(_boutonRacine, &QToolButton::clicked, this, [this] { _ouvrirDialogueAjoutCategorieRacine(); });
    connect(_boutonAjouter, &QToolButton::clicked, this, [this] { _ouvrirDialogueAjoutCategorie(); });
    connect(_boutonSynchroniser, &QToolButton::clicked, this, [this] { _synchroniserCategories(); });
    connect(_boutonSupprimer, &QToolButton::clicked, this, [this] { _informerSuppression(); });
    for (QToolButton* b : {_boutonRacine, _boutonAjouter, _boutonSynchroniser, _boutonSupprimer, _boutonMenu})
        rangee->addWidget(b);

    auto* langue = new SelecteurLanguePrestashop({}, entete);
    langue->setObjectName(QStringLiteral("selecteurLangueCategories"));
    rangee->addWidget(langue);
    auto* boutique = new SelecteurBoutiquePrestashop(false, std::nullopt, entete);
    boutique->setObjectName(QStringLiteral("selecteurBoutiqueCategories"));
    rangee->addWidget(boutique);
    // Sets the first visibility of the root button. It has to come after the button's creation,
    // and is repeated on showing and on each loaded list because the configured method can change
    // in between.
    _actualiserBoutonRacine();
    return entete;
}

QWidget* CategoriesScreen::_construireTitresColonnes()
{
    auto* titres = new TitresColonnesCategories(this);
    titres->setObjectName(QStringLiteral("titresColonnesCategories"));
    _titresColonnes = titres;
    return titres;
}

// Rewrites every text owned by the page and then redraws the body. Called by the constructor and
// again at each language change of the interface, so it must be repeatable without piling up
// actions or widgets.
void CategoriesScreen::_traduire()
{
    _titre->setText(traduire(QStringLiteral("categories.gestion_titre")));
    infobulleCategories(_boutonRacine, traduire(QStringLiteral("categories.ajouter_categorie_racine")));
    infobulleCategories(_boutonAjouter, traduire(QStringLiteral("configuration.methodes.operations.ajouter_categorie")));
    infobulleCategories(_boutonSynchroniser, traduire(QStringLiteral("commun.forcer_synchronisation_serveur")));
    infobulleCategories(_boutonSupprimer, traduire(QStringLiteral("categories.menu_supprimer_multiple")));
    infobulleCategories(_boutonMenu, traduire(QStringLiteral("categories.menu_actions")));
    // Clearing deletes the actions the menu owns; without it each language change would add a
    // second set. The data strings given below must stay equal to those compared in _gererMenu.
    _menu->clear();
    HelperScreen::construireActionMenu(_menu, Pictogramme::developper, traduire(QStringLiteral("categories.developper_tout")),
                                       QStringLiteral("developper_tout"));
    HelperScreen::construireActionMenu(_menu, Pictogramme::reduire, traduire(QStringLiteral("categories.reduire_tout")),
                                       QStringLiteral("reduire_tout"));
    HelperScreen::construireActionMenu(_menu, Pictogramme::televerser, traduire(QStringLiteral("commun.importer")),
                                       QStringLiteral("importer"));
    HelperScreen::construireActionMenu(_menu, Pictogramme::telecharger, traduire(QStringLiteral("commun.exporter")),
                                       QStringLiteral("exporter"));
    HelperScreen::construireActionMenu(_menu, Pictogramme::ouvrirNavigateur,
                                       traduire(QStringLiteral("categories.ouvrir_page_categories")),
                                       QStringLiteral("ouvrir_site_categories"));
    // The SEO heading keeps its case.
    static_cast<TitresColonnesCategories*>(_titresColonnes)
        ->definirTextes({traduire(QStringLiteral("commun.colonnes.nom")).toUpper(),
                         traduire(QStringLiteral("commun.colonnes.description")).toUpper(),
                         traduire(QStringLiteral("categories.popup_ajout_modification.seo")),
                         traduire(QStringLiteral("commun.infos")).toUpper()});
    _etatInconnu->setText(traduire(QStringLiteral("messages.etat_inconnu")));
    // The panels and the rows are drawn with the texts of the moment.
    _appliquerEtat(_bloc->etat());
}

void CategoriesScreen::changeEvent(QEvent* evenement)
{
    // The title stands for the whole header: while it is null there is nothing to translate yet.
    // The event goes on to QWidget in either case.
    if (evenement->type() == QEvent::LanguageChange && _titre)
        _traduire();
    QWidget::changeEvent(evenement);
}

void CategoriesScreen::_actualiserBoutonRacine()
{
    // The root button is offered when categories are added through the database, and hidden for
    // the other methods.
    _boutonRacine->setVisible(methodeBaseDeDonnees(_methodes->lireMethode(TypeOperation::ajouterCategorie)));
}

qint64 CategoriesScreen::idLangueAffichee() const
{
    // The language the rows are written in. It is the one last seen by this page, not read from
    // the configuration, and falls back to id 1 while none has been seen.
    return _idLangueVue->valeur().value_or(1);
}

QList<QVariantMap> CategoriesScreen::obtenirEtapesVisuelles()
{
    // The thresholds rise from 0 to 100 and are used both for the progress view built by the
    // constructor and for each load started with feedback.
    return {etapeVisuelleCategories(0, "sync_etapes.connexion", Pictogramme::wifi),
            etapeVisuelleCategories(30, "commun.categories", Pictogramme::dossier),
            etapeVisuelleCategories(60, "sync_etapes.traductions", Pictogramme::traduction),
            etapeVisuelleCategories(90, "sync_etapes.sauvegarde", Pictogramme::sauvegarder),
            etapeVisuelleCategories(100, "sync_etapes.termine", Pictogramme::succes)};
}

// --- Page contract ---

void CategoriesScreen::desactiverPage()
{
    // From here shortcuts are refused, language and shop changes are ignored, and a cache clearing
    // is noted for later instead of reloading at once.
    _pageActive = false;
}

void CategoriesScreen::onPageDevientVisible()
{
    _pageActive = true;
    _actualiserBoutonRacine();
    // A cache clearing that came while the page was inactive is settled here. The flag is lowered
    // before the reload, and the return skips the server check, which could otherwise ask for a
    // second load.
    if (_rechargementDu) {
        _rechargementDu = false;
        _forcerRechargementComplet();
        return;
    }
    _verifierServeurSiNecessaire();
}

QCoro::Task<> CategoriesScreen::naviguerVersProduit(qint64, std::optional<qint64>)
{
    co_return;
}

QCoro::Task<> CategoriesScreen::naviguerVersCategorie(qint64)
{
    co_return;
}

// --- States ---

void CategoriesScreen::_ecouterEtatPage(const CategorieState& etat)
{
    // Raises the message alone; the error panel and the end of the feedback belong to
    // _appliquerEtat, called right after with the same state.
    if (const auto* erreur = std::get_if<CategorieErreur>(&etat)) {
        HelperScreen::afficherSnackBarErreur(this, erreur->message);
        return;
    }
    if (const auto* modifiee = std::get_if<CategorieModifiee>(&etat)) {
        const qint64 id = modifiee->categorie.idCategorie;
        _descriptionsRemplacees.remove(id);
        const QString prefixe = prefixeCles(id);
        for (auto it = _clesOptimistes.begin(); it != _clesOptimistes.end();) {
            if (it->startsWith(prefixe)) {
                _marques->retirerCleOptimiste(*it);
                // erase returns the next iterator, so the loop advances itself only when nothing
                // was removed; incrementing after an erase would use an invalid iterator.
                it = _clesOptimistes.erase(it);
            } else {
                ++it;
            }
        }
        HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("categories.messages.categorie_modifiee_succes")));
        return;
    }
    if (const auto* ajoutee = std::get_if<CategorieAjouteeSucces>(&etat)) {
        HelperScreen::afficherSnackBarSucces(this, ajoutee->message);
        return;
    }
    if (std::holds_alternative<CategoriesChargees>(etat)) {
        // A fresh list: the overrides are in it. Only the page's own keys go: the queue's
        // keys stay, so a change still waiting keeps its mark.
        _descriptionsRemplacees.clear();
        for (const QString& cle : std::as_const(_clesOptimistes))
            _marques->retirerCleOptimiste(cle);
        _clesOptimistes.clear();
    }
}

void CategoriesScreen::_appliquerEtat(const CategorieState& etat)
{
    if (std::holds_alternative<CategorieInitial>(etat)) {
        _corps->setCurrentWidget(_chargement);
        QPointer<CategoriesScreen> moi(this);
        // The load leaves on the next turn of the event loop, not from inside the constructor or a
        // state callback. The initial state can be applied more than once before that, so the
        // state is read again: if the first timer has already moved it on, the next one sends
        // nothing.
        QTimer::singleShot(0, this, [moi] {
            if (moi && std::holds_alternative<CategorieInitial>(moi->_bloc->etat()))
                moi->_envoyerChargement(false);
        });
        return;
    }
    if (std::holds_alternative<CategorieChargement>(etat)) {
        _corps->setCurrentWidget(_progression);
        return;
    }
    if (const auto* erreur = std::get_if<CategorieErreur>(&etat)) {
        // Feedback is ended only while it is running, since an error can also come from an
        // operation that never started it.
        if (_feedback->etatActuel().estEnCours)
            _feedback->terminerAvecErreur(erreur->message);
        _afficherErreur(erreur->message);
        return;
    }
    if (const auto* avertissement = std::get_if<CategoriesAvertissement>(&etat)) {
        HelperScreen::afficherSnackBarWarning(this, avertissement->message);
        _corps->setCurrentWidget(_etatInconnu);
        return;
    }
    // States from which no list can be read leave the body as it is, so the tree stays on screen
    // behind their message.
    const CategoriesChargees* charge = etatCategoriesCharge(etat);
    if (!charge)
        return;
    // Closes the progress that _chargerAvecFeedback opened: its step merely sends the event, and
    // the arrival of the list is what marks success. A load sent without feedback skips this.
    if (_feedback->etatActuel().estEnCours)
        _feedback->terminerAvecSucces(traduire(
            QStringLiteral("messages_synchronisation.elements_charges_avec_succes"),
            {{QStringLiteral("count"), static_cast<int>(charge->categories.size())}, {QStringLiteral("type"), traduire(QStringLiteral("commun.entites.categorie_pluriel"))}}));
    _afficherCorpsCharge(charge->categories);
}

void CategoriesScreen::_afficherCorpsCharge(const QList<Categorie>& categories)
{
    _actualiserBoutonRacine();
    if (categories.isEmpty()) {
        _afficherEtatVide();
        return;
    }
    _afficherArbre(categories);
}

void CategoriesScreen::_afficherEtatVide()
{
    const bool racine = methodeBaseDeDonnees(_methodes->lireMethode(TypeOperation::ajouterCategorie));
    // Direct children only: deleting a panel also deletes the widgets nested in it, and a
    // recursive list would then hold dangling pointers. The layout isn't a QWidget, so it survives
    // for the new panel.
    for (QWidget* ancien : _hoteVide->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete ancien;
    QPointer<CategoriesScreen> moi(this);
    auto* panneau = new WidgetEtatVide(
        Pictogramme::dossierOuvert, TexteEtatVide::cle(QStringLiteral("categories.etat_vide_titre")),
        TexteEtatVide::cle(racine ? QStringLiteral("categories.etat_vide_description_racine")
                                  : QStringLiteral("categories.etat_vide_description")),
        TexteEtatVide::cle(racine ? QStringLiteral("categories.ajouter_categorie_racine") : QStringLiteral("commun.ajouter")),
        [moi] {
            if (moi)
                moi->_ouvrirDialogueAjoutCategorie();
        },
        std::nullopt, nullptr, _hoteVide);
    panneau->setObjectName(QStringLiteral("etatVideCategories"));
    _hoteVide->layout()->addWidget(panneau);
    _corps->setCurrentWidget(_hoteVide);
}

void CategoriesScreen::_afficherErreur(const QString& message)
{
    // Empties the host the same way as _afficherEtatVide, so a repeated error replaces the panel
    // instead of stacking a second one.
    for (QWidget* ancien : _hoteErreur->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete ancien;
    QPointer<CategoriesScreen> moi(this);
    auto* panneau = WidgetEtatVide::erreur(message, [moi] {
        // Retrying asks for a forced synchronisation, so the reload isn't a mere repeat of the
        // ordinary one.
        if (moi)
            moi->_bloc->add(ChargerCategories{.forcerSynchronisation = true});
    }, _hoteErreur);
    panneau->setObjectName(QStringLiteral("erreurCategories"));
    _hoteErreur->layout()->addWidget(panneau);
    _corps->setCurrentWidget(_hoteErreur);
}

// Describes the structure of a tree as text: generation 2 with category 3 under 2 at position 0,
// then 5 under 3 at position 1, gives "2-3:2:0,5:3:1". Names and other data are left out on
// purpose of the comparison: a renamed category keeps the key and is refreshed in place, while a
// move, an addition, a removal or another list order changes it.
QString CategoriesScreen::cleArbre(int generation, const QList<Categorie>& categories)
{
    QString cle = QString::number(generation) + QLatin1Char('-');
    // Twelve characters per category is a starting capacity that spares reallocations on long
    // lists; longer ids simply make the string grow.
    cle.reserve(cle.size() + categories.size() * 12);
    bool premiere = true;
    for (const Categorie& c : categories) {
        if (!premiere)
            cle += QLatin1Char(',');
        premiere = false;
        cle += QString::number(c.idCategorie) + QLatin1Char(':') + QString::number(c.idParent) + QLatin1Char(':')
               + QString::number(c.position);
    }
    return cle;
}

void CategoriesScreen::_afficherArbre(const QList<Categorie>& categories)
{
    // A list that isn't empty can still give no tree, and is then shown like an empty one.
    std::unique_ptr<ArbreCategories> arbre = construireArbreCategories(categories, idLangueAffichee());
    if (!arbre) {
        _afficherEtatVide();
        return;
    }
    _categoriesAffichees = categories;
    const QString cle = cleArbre(_generationArbre, categories);
    // The same tree: its rows show the new data, expansion, current node and focus stay.
    if (_modele && cle == _cleArbre && _modele->actualiserDonnees(*arbre)) {
        _corps->setCurrentWidget(_vue);
        return;
    }
    // Focus and current category are read before the model changes, because setModel resets the
    // current index. The category is kept by id, as an index of the old model means nothing in the
    // new one.
    const bool avaitFocus = _vue->hasFocus();
    const std::optional<qint64> courante =
        _vue->currentIndex().isValid()
            ? std::optional<qint64>(_vue->currentIndex().data(ModeleArbreCategories::RoleIdCategorie).toLongLong())
            : std::nullopt;
    ModeleArbreCategories* ancien = _modele;
    _modele = new ModeleArbreCategories(std::move(arbre), this);
    // The view gets the new model before the old one is deleted, so it never points at a destroyed
    // model. The view doesn't own its model, which is why the old one is deleted by hand.
    _vue->setModel(_modele);
    delete ancien;
    _cleArbre = cle;
    // A new model starts collapsed. While this flag is false _sauvegarderEtatExpansion does
    // nothing, so that state can't overwrite the saved ids before they are restored.
    _arbrePret = false;
    _corps->setCurrentWidget(_vue);
    if (courante) {
        // The category may have left the new list; the index is then invalid and no row is made
        // current.
        const QModelIndex index = _modele->indexDeCategorie(*courante);
        if (index.isValid())
            _vue->setCurrentIndex(index);
    }
    if (avaitFocus)
        _vue->setFocus();
    const int generation = _generationArbre;
    QPointer<CategoriesScreen> moi(this);
    QPointer<ModeleArbreCategories> modele(_modele);
    // Restoring waits 100 ms after the model is set. If another rebuild came meanwhile, the model
    // differs and this timer does nothing: the newer model has its own.
    QTimer::singleShot(100, this, [moi, modele, generation] {
        if (moi && modele && moi->_modele == modele.data())
            moi->_quandArbrePret(generation);
    });
}

void CategoriesScreen::_quandArbrePret(int)
{
    // Opens the way for saving the expansion and for expanding or collapsing everything, then
    // reopens the saved branches.
    _arbrePret = true;
    _restaurerExpansion(_idsEtendusSauvegardes);
}

// Reopens the first level always, and deeper rows when their id is in the set. It never collapses
// a row, so it is meant for a tree that has just been built. Ids that no longer exist match
// nothing.
void CategoriesScreen::_restaurerExpansion(const QSet<qint64>& ids)
{
    if (!_modele)
        return;
    std::vector<QModelIndex> pile;
    // Rows are pushed from last to first so that they come off the stack in display order: rows 0
    // and 1 are pushed as 1, 0, then row 0 is handled with its whole branch before row 1. A parent
    // is thus expanded before its children.
    for (int i = _modele->rowCount() - 1; i >= 0; --i)
        pile.push_back(_modele->index(i, 0));
    while (!pile.empty()) {
        const QModelIndex index = pile.back();
        pile.pop_back();
        const Categorie& c = _modele->donneesDe(index).categorie();
        if (c.niveauProfondeur == 1 || ids.contains(c.idCategorie))
            _vue->expand(index);
        for (int i = _modele->rowCount(index) - 1; i >= 0; --i)
            pile.push_back(_modele->index(i, 0, index));
    }
}

void CategoriesScreen::_sauvegarderEtatExpansion()
{
    // Without this test, a save made between a rebuild and its restoration would record a nearly
    // closed tree and lose the branches the user had open.
    if (!_arbrePret || !_modele)
        return;
    // The set is rebuilt from the whole tree, not added to, so branches closed since the last save
    // are forgotten. Visiting order is of no importance here, unlike in _restaurerExpansion.
    _idsEtendusSauvegardes.clear();
    std::vector<QModelIndex> pile;
    for (int i = 0; i < _modele->rowCount(); ++i)
        pile.push_back(_modele->index(i, 0));
    while (!pile.empty()) {
        const QModelIndex index = pile.back();
        pile.pop_back();
        if (_vue->isExpanded(index))
            _idsEtendusSauvegardes.insert(_modele->donneesDe(index).categorie().idCategorie);
        for (int i = 0; i < _modele->rowCount(index); ++i)
            pile.push_back(_modele->index(i, 0, index));
    }
}

void CategoriesScreen::_developperTout()
{
    if (_arbrePret && _modele)
        _vue->expandAll();
}

void CategoriesScreen::_reduireTout()
{
    if (!_arbrePret || !_modele || _modele->rowCount() == 0)
        return;
    // Closes the top rows only. Deeper rows keep their own expansion under the closed parent, so
    // reopening a root shows its branches as they were.
    for (int i = 0; i < _modele->rowCount(); ++i)
        _vue->collapse(_modele->index(i, 0));
}

// --- Loads ---

void CategoriesScreen::_envoyerChargement(bool forcer)
{
    // Sends the load with neither progress callback nor feedback, for refreshes that shouldn't
    // open a progress sequence; _chargerAvecFeedback is the route that reports its steps.
    _bloc->add(ChargerCategories{.forcerSynchronisation = forcer});
}

void CategoriesScreen::_onProgression(int pourcentage, const QString& message)
{
    // A report that arrives after the feedback has ended is dropped, so it can't revive a finished
    // progress display. Note that the two arguments change order between the calls.
    if (_feedback->etatActuel().estEnCours)
        _feedback->mettreAJourProgression(message, pourcentage);
}

void CategoriesScreen::_verifierServeurSiNecessaire()
{
    // Hands over the last seen values to compare, with a flag owned by the page that marks a check
    // under way. When a load is needed the callback runs it with visible progress, forced or not
    // as the check decides.
    HelperScreen::verifierPageSiNecessaire({_compteurCacheVu, _idLangueVue, _serveurVu, _compteurChangementBoutiqueVu}, this, &_verificationEnCours,
                                          [this](bool forcer) { _chargerAvecFeedback(forcer); });
}

void CategoriesScreen::_chargerAvecFeedback(bool forcer)
{
    QPointer<CategoriesScreen> moi(this);
    // The single step sends the event and finishes at once, without waiting for the data. The real
    // end of the load is the state it produces, which _appliquerEtat turns into success or error.
    // Both nested callbacks test the page, as a progress report can outlive it.
    const QList<EtapeSynchronisation> etapes{
        {0, traduire(QStringLiteral("sync_etapes.connexion")), [moi, forcer]() -> QCoro::Task<> {
             if (moi)
                 moi->_bloc->add(ChargerCategories{.forcerSynchronisation = forcer,
                                                   .onProgression = [moi](int pourcentage, const QString& message) {
                                                       if (moi)
                                                           moi->_onProgression(pourcentage, message);
                                                   }});
             co_return;
         }}};
    // The lambda captures nothing and receives all it needs as parameters, because a coroutine
    // copies its parameters into its frame, while captures would die with the temporary lambda at
    // the first suspension.
    demarrerDetache([](QPointer<CategoriesScreen> page, QList<EtapeSynchronisation> pas, bool force) -> QCoro::Task<> {
        if (!page)
            co_return;
        co_await HelperScreen::demarrerSynchronisationAvecFeedback(
            {}, page, obtenirEtapesVisuelles(), *page->_gererServeurs, *page->_feedback,
            traduire(QStringLiteral("messages_synchronisation.chargement_categories")), TypeSynchronisation::categories, {},
            pas, force);
    }(moi, etapes, forcer));
}

void CategoriesScreen::_synchroniserCategories()
{
    _chargerAvecFeedback(true);
}

void CategoriesScreen::_forcerRechargementComplet()
{
    _arbrePret = false;
    // The new generation makes the key differ even for an identical list ("4-3:2:0" becomes
    // "5-3:2:0"), which forces a rebuild. The list at hand is shown at once, and the load sent
    // afterwards can then refresh that new tree in place if its structure is the same.
    ++_generationArbre;
    if (const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat()))
        _afficherCorpsCharge(charge->categories);
    _envoyerChargement(false);
}

void CategoriesScreen::_ecouterFlux()
{
    connect(_configuration.get(), &GestionnaireConfiguration::changementLangueStream, this, [this](const Langue& langue) {
        // An inactive page doesn't record the new language either, so the difference is still
        // there to be found by the check made when it is shown.
        if (!_pageActive)
            return;
        // Must precede the redraw: idLangueAffichee reads this value when the tree is built and
        // when a replaced description is looked up. The held list is redrawn in the new language
        // first, then a load refreshes it.
        _idLangueVue->definir(langue.idLangue);
        if (const CategoriesChargees* charge = etatCategoriesCharge(_bloc->etat()))
            _afficherCorpsCharge(charge->categories);
        _envoyerChargement(false);
    });
    connect(_configuration.get(), &GestionnaireConfiguration::changementBoutiqueStream, this, [this](int) {
        if (!_pageActive)
            return;
        // The counter is read from the configuration, not from the signal's argument, and recorded
        // as seen because the load below already follows this change.
        _compteurChangementBoutiqueVu->definir(_configuration->compteurBoutique());
        _envoyerChargement(false);
    });
    connect(_configuration.get(), &GestionnaireConfiguration::cacheVideStream, this, [this] {
        // Unlike language and shop, a cache clearing is recorded even when the page is inactive;
        // the reload it calls for is then kept in _rechargementDu, which onPageDevientVisible
        // settles. Recording it without that flag would lose the reload.
        _compteurCacheVu->definir(_configuration->compteurCache());
        if (_pageActive)
            _forcerRechargementComplet();
        else
            _rechargementDu = true;
    });
}

// --- Header and menu ---

void CategoriesScreen::_gererMenu(const QString& valeur)
{
    // Compares with the data strings set in _traduire; an unknown value does nothing. The last
    // command passes no category id, as it comes from the header and not from a row.
    if (valeur == QLatin1String("developper_tout"))
        _developperTout();
    else if (valeur == QLatin1String("reduire_tout"))
        _reduireTout();
    else if (valeur == QLatin1String("importer"))
        _importerCategories();
    else if (valeur == QLatin1String("exporter"))
        _exporterCategories();
    else if (valeur == QLatin1String("ouvrir_site_categories"))
        _ouvrirCategorieSurSite(std::nullopt);
}

void CategoriesScreen::_informerSuppression()
{
    // The header button deletes nothing itself: it tells the user to go through a row's context
    // menu.
    HelperScreen::afficherSnackBarInfo(this, traduire(QStringLiteral("categories.messages.utiliser_clic_droit_supprimer")));
}

void CategoriesScreen::_exporterCategories()
{
    // Does nothing while no list is loaded. _exporter tests again, since the state can change
    // during its wait.
    if (etatCategoriesCharge(_bloc->etat()))
        demarrerDetache(_exporter(QPointer<CategoriesScreen>(this)));
}

QCoro::Task<> CategoriesScreen::_exporter(QPointer<CategoriesScreen> page)
{
    // Page members are read before the first suspension, while the caller's page still exists.
    // After each wait the QPointer has to be tested before any use. A language id of 0 or less is
    // replaced by 1.
    const qint64 lue = page->_configuration->lireIdLangueSelectionnee();
    const qint64 idLangue = lue > 0 ? lue : 1;
    // A copy of the shared pointer keeps the server manager alive during the wait even if the page
    // is destroyed.
    const std::shared_ptr<GestionnaireServeurs> serveurs = page->_gererServeurs;
    const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
    if (!page)
        co_return;
    // Read after the wait, not before: the pointer refers into the bloc's state, which a new state
    // may have replaced in the meantime.
    const CategoriesChargees* charge = etatCategoriesCharge(page->_bloc->etat());
    if (!charge)
        co_return;
    const std::optional<QString> urlBase =
        serveur ? std::optional<QString>(HelperImages::lireUrlBaseSansApi(HelperImages::lireUrlBaseImages(*serveur)))
                : std::nullopt;
    const ServiceExport definition = ServiceExport::pourCategories(idLangue, urlBase);
    constexpr ClesExport cles = ClesExport::categories();
    const std::function<QCoro::Task<bool>(QList<Categorie>, QWidget*)> exporter =
        [definition](QList<Categorie> categories, QWidget* contexte) { return definition.exporter(categories, contexte); };
    // Copied out of the state for the same reason: the export waits in turn, and the bloc may
    // change state while it runs.
    const QList<Categorie> categories = charge->categories;
    co_await HelperScreen::exporterAvecFeedback<Categorie>(
        QString::fromLatin1(cles.cleErreur), QString::fromLatin1(cles.cleSucces), QString::fromLatin1(cles.cleListeVide),
        page, exporter, categories, QString::fromLatin1(cles.source), QString::fromLatin1(cles.entite));
}

void CategoriesScreen::_importerCategories()
{
    demarrerDetache(_importer(QPointer<CategoriesScreen>(this)));
}

QCoro::Task<> CategoriesScreen::_importer(QPointer<CategoriesScreen> page)
{
    // Shared, because the line callback below holds it too and is called while the dialog works
    // through the rows.
    const auto importeur = std::make_shared<HelperImportEntites>(obtenirInstance<ServiceDebug>());
    const std::shared_ptr<ServiceCategories> service = page->_serviceCategories;
    const ContratDialogImport contrat{
        .typeEntite = TypeEntiteImport::categories,
        .libelleEntite = traduire(QStringLiteral("commun.categories")),
        .onImporterLigne = [importeur](DonneesImportLigne ligne, bool estMiseAJour) {
            return importeur->importerCategorie(std::move(ligne), estMiseAJour);
        },
        .verifierExistence = [service](qint64 id) -> QCoro::Task<bool> {
            // A row counts as existing when the service finds a category with its id; this is a
            // lookup by id alone, not by name or parent.
            const std::optional<Categorie> categorie = co_await service->lireCategorieParId(id);
            co_return categorie.has_value();
        },
        .onTermine = [page] {
            // Imported rows bypassed the displayed list, so the tree is reloaded with a forced
            // synchronisation. The page may have been closed in the meantime, hence the test.
            if (page)
                page->_envoyerChargement(true);
        }};
    co_await DialogImport::afficher(page, contrat);
}

bool CategoriesScreen::_gererTouches(QKeyEvent* evenement)
{
    // The handler hears the keys of the whole application, so a page that is inactive or hidden
    // reports the key as not handled.
    if (!_pageActive || !isVisible())
        return false;
    QPointer<CategoriesScreen> moi(this);
    // The first callback opens the add dialog and the second the rollback dialog. The open-dialog
    // flag is passed along so that the helper can take it into account.
    return HelperScreen::gererRaccourcisGlobaux(
        _dialogueOuvert, false, evenement,
        [moi] {
            if (moi)
                moi->_ouvrirDialogueAjoutCategorie();
        },
        [moi] {
            if (moi)
                moi->_ouvrirDialogueRollback();
        },
        _pageActive);
}

void CategoriesScreen::_ouvrirDialogueRollback()
{
    // Refuses a second dialog over an open one. _rollback raises the flag, so the shortcut pressed
    // twice opens one dialog.
    if (_dialogueOuvert)
        return;
    demarrerDetache(_rollback(QPointer<CategoriesScreen>(this)));
}

QCoro::Task<> CategoriesScreen::_rollback(QPointer<CategoriesScreen> page)
{
    // The flag stays up for as long as the dialog is awaited, and must come down on the path where
    // the page survives, or its dialogs would stay blocked. If the page is gone, there is no flag
    // left to lower.
    page->_dialogueOuvert = true;
    const bool modifie = co_await DialogRollback::afficher(page);
    if (!page)
        co_return;
    page->_dialogueOuvert = false;
    // A rollback that changed something calls for a forced synchronisation, as the displayed list
    // predates it; a dialog closed without change sends nothing.
    if (modifie)
        page->_envoyerChargement(true);
}
