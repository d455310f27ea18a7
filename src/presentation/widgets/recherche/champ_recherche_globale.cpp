/*
 * Shows the search box with its options button, runs the searches and lists the hits in a panel
 * that opens upward from the field. Enter starts _lancerRecherche, which stores the hits and
 * rebuilds the panel; the arrow keys then move _indexSelectionne, and an opened hit goes to a
 * navigation service. While the catalogue is not fully loaded, a banner offers to load it, and the
 * search runs again afterwards. Both panels lie on layers that belong to the window, so the field
 * has to close them itself. After an await, a guard pointer tells whether the field still exists.
 */
#include "presentation/widgets/recherche/champ_recherche_globale.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/recherche/helper_recherche_globale.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_navigation.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCheckBox>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <chrono>

namespace {

using namespace std::chrono_literals;

const QColor bleuRecherche(0x32, 0x82, 0xDC);
const QColor grisRecherche(0x75, 0x75, 0x75);
constexpr int largeurChampRecherche = 220;
constexpr int hauteurChampRecherche = 32;
constexpr int largeurPanneauResultats = 400;
constexpr int hauteurMaxPanneauResultats = 350;
constexpr int largeurPanneauOptions = 300;
// How far each panel's right edge goes past the right edge of the field, before _placerPanneau
// keeps it inside the window.
constexpr int decalageResultats = 95;
constexpr int decalageOptions = 5;
constexpr int ecartAuDessusDuChamp = 14;
// Serves both as the fixed height of a row and as the height counted per hit when the panel is
// sized, so the two stay in step.
constexpr int hauteurLigneResultat = 56;
constexpr int hauteurLigneOption = 36;
constexpr int longueurMaxRecherche = 100;
const QString sourceRechercheGlobale = QStringLiteral("ChampRechercheGlobale");

// The field that demanderFocus reaches: the one living field.
QPointer<QLineEdit>& champRechercheEnregistre()
{
    // A QPointer, so it reads null once the field is destroyed. A newer field simply replaces the
    // one registered before it.
    static QPointer<QLineEdit> champ;
    return champ;
}

// Laid over the whole window: a press outside the panel closes it, and so does Escape.
class CalqueRechercheGlobale : public QWidget {
public:
    // The layer is a child of the window and covers it entirely. It filters the window's events to
    // learn of a resize, because a child placed by hand does not follow its parent's size.
    CalqueRechercheGlobale(QWidget* fenetre, std::function<void()> fermer) : QWidget(fenetre), _fermer(std::move(fermer))
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(fenetre->rect());
        fenetre->installEventFilter(this);
    }

protected:
    void mousePressEvent(QMouseEvent* evenement) override
    {
        evenement->accept();
        // Queued, so the layer is not hidden and scheduled for deletion while its own event
        // handler is running. The layer is also the context object: if it is destroyed first, the
        // pending call is dropped.
        QMetaObject::invokeMethod(this, _fermer, Qt::QueuedConnection);
    }
    void keyPressEvent(QKeyEvent* evenement) override
    {
        // A key arrives here when the focused widget inside the panel leaves it unhandled, as a
        // checkbox does with Escape. When the focus is in the search field, the field's own event
        // filter handles Escape instead.
        if (evenement->key() == Qt::Key_Escape) {
            QMetaObject::invokeMethod(this, _fermer, Qt::QueuedConnection);
            return;
        }
        QWidget::keyPressEvent(evenement);
    }
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (objet == parentWidget() && evenement->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Never consumed: the window must still handle its own resize.
        return false;
    }

private:
    std::function<void()> _fermer;
};

// One line cut with an ellipsis at its own width; the whole text in its tooltip.
class LibelleElideRecherche : public QLabel {
public:
    explicit LibelleElideRecherche(const char* nom)
    {
        setObjectName(QLatin1String(nom));
        setTextFormat(Qt::PlainText);
        // The panel's width decides: the text is cut to it, never widens the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void definirTexte(const QString& texte)
    {
        // The whole text is kept apart from the displayed one, so each new cut starts from it.
        // Cutting the displayed text again would lose characters for good when the row widens.
        _complet = texte;
        setToolTip(texte);
        elider();
    }
    void definirGras(bool gras)
    {
        QFont police = font();
        police.setBold(gras);
        setFont(police);
        // Bold letters are wider, so a text that just fitted may now need the ellipsis.
        elider();
    }

protected:
    void resizeEvent(QResizeEvent* evenement) override
    {
        QLabel::resizeEvent(evenement);
        elider();
    }

private:
    // A width below 40 counts as 40, so a label that has not been laid out yet still gets some
    // text. resizeEvent cuts again once the real width is known.
    void elider() { setText(fontMetrics().elidedText(_complet, Qt::ElideRight, std::max(40, width()))); }
    QString _complet;
};

// One hit: icon square, name (bold when selected), reference and category; a press opens it.
class LigneResultatRecherche : public QFrame {
public:
    // Builds the whole row from the hit at once. Only the selection changes later, through
    // definirSelection, so moving through the list does not rebuild the rows.
    LigneResultatRecherche(const ResultatRecherche& resultat, std::function<void()> ouvrir) : _ouvrir(std::move(ouvrir))
    {
        setObjectName(QStringLiteral("ligneResultatRecherche"));
        setFixedHeight(hauteurLigneResultat);
        setCursor(Qt::PointingHandCursor);
        auto* rangee = new QHBoxLayout(this);
        rangee->setContentsMargins(8, 8, 8, 8);
        rangee->setSpacing(10);

        const bool categorie = resultat.type == TypeResultatRecherche::categorie;
        const Pictogramme pictogramme =
            categorie ? Pictogramme::dossier : (resultat.idImage ? Pictogramme::image : Pictogramme::imageBarree);
        auto* icone = new QLabel;
        icone->setObjectName(categorie ? QStringLiteral("iconeCategorie")
                                       : (resultat.idImage ? QStringLiteral("iconeImage") : QStringLiteral("iconeSansImage")));
        icone->setFixedSize(40, 40);
        icone->setAlignment(Qt::AlignCenter);
        icone->setStyleSheet(QStringLiteral("background: #EEF4FB; border-radius: 6px;"));
        icone->setPixmap(Pictogrammes::icone(pictogramme, categorie ? QColor(0xFF, 0x98, 0x00) : bleuRecherche).pixmap(22, 22));
        rangee->addWidget(icone);

        auto* textes = new QVBoxLayout;
        textes->setSpacing(2);
        _nom = new LibelleElideRecherche("nomResultat");
        _nom->definirTexte(resultat.nom);
        QString detail;
        if (categorie) {
            detail = traduire(QStringLiteral("commun.colonnes.categorie"));
        } else {
            const QString reference = resultat.reference.value_or(QString());
            const QString nomCategorie = resultat.nomCategorieDefaut.value_or(QString());
            // The bullet appears only between two texts: reference A12 and category Shoes give
            // "A12 • Shoes", a product with just one of them shows that one alone, and one with
            // neither leaves the line empty.
            detail = reference;
            if (!reference.isEmpty() && !nomCategorie.isEmpty())
                detail += QStringLiteral(" • ");
            detail += nomCategorie;
        }
        _detail = new LibelleElideRecherche("detailResultat");
        _detail->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
        _detail->definirTexte(detail);
        textes->addWidget(_nom);
        textes->addWidget(_detail);
        rangee->addLayout(textes, 1);

        auto* chevron = new QLabel;
        chevron->setPixmap(Pictogrammes::icone(Pictogramme::chevronDroite, grisRecherche).pixmap(18, 18));
        rangee->addWidget(chevron);
        // Last, because it works on the name label created above.
        definirSelection(false);
    }

    void definirSelection(bool selectionne)
    {
        _nom->definirGras(selectionne);
        // The style is bound to the object name, so the background and rounded corners apply to
        // the row and not to the labels inside it, which are frames as well.
        setStyleSheet(selectionne ? QStringLiteral("#ligneResultatRecherche { background: #E3F2FD; border-radius: 6px; }")
                                  : QStringLiteral("#ligneResultatRecherche { background: transparent; }"));
    }

protected:
    void mousePressEvent(QMouseEvent* evenement) override
    {
        // The call is queued because opening a hit closes the panel that contains this row, and
        // the press must be finished by then. Other mouse buttons do nothing.
        if (evenement->button() == Qt::LeftButton)
            QMetaObject::invokeMethod(this, _ouvrir, Qt::QueuedConnection);
    }
private:
    std::function<void()> _ouvrir;
    LibelleElideRecherche* _nom;
    LibelleElideRecherche* _detail;
};

QFrame* panneauFlottantRecherche(QWidget* calque, const char* nom)
{
    auto* panneau = new QFrame(calque);
    panneau->setObjectName(QLatin1String(nom));
    panneau->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #D0D7DE; border-radius: 8px; }")
                               .arg(QLatin1String(nom)));
    // The opening animations cast the panel's graphics effect to this type to fade it in, so a
    // panel made here must keep this effect.
    panneau->setGraphicsEffect(new QGraphicsOpacityEffect(panneau));
    return panneau;
}

// Runs evenly from 0 to 1 in 200 ms. The curves are applied by the receivers, which lets one
// animation drive height and opacity at different paces.
QVariantAnimation* animationOuverture(QObject* parent)
{
    auto* animation = new QVariantAnimation(parent);
    animation->setDuration(200);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    return animation;
}

} // namespace

// Builds the fixed-size bar and connects both animations once. The panels themselves are created
// at each opening, so the animation handlers look up the current panel and do nothing when there
// is none.
ChampRechercheGlobale::ChampRechercheGlobale(QWidget* parent)
    : QWidget(parent),
      _champ(new QLineEdit),
      _boutonOptions(new QToolButton),
      _iconeRecherche(new QLabel),
      _rotatif(new IndicateurRotatif(Qt::white, 14, 2)),
      _animationController(animationOuverture(this)),
      _animationControllerOptions(animationOuverture(this))
{
    setObjectName(QStringLiteral("champRechercheGlobaleConteneur"));
    setFixedSize(largeurChampRecherche, hauteurChampRecherche);
    // Starts from the default options. They live as long as this widget, so choices survive
    // closing and reopening the options panel.
    for (const auto& [cle, defaut] : optionsParDefaut())
        _options.insert(cle, defaut);

    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);

    _boutonOptions->setObjectName(QStringLiteral("boutonOptionsRecherche"));
    _boutonOptions->setToolTip(traduire(QStringLiteral("recherche.options")));
    _boutonOptions->setAccessibleName(_boutonOptions->toolTip());
    _boutonOptions->setFocusPolicy(Qt::StrongFocus);
    _boutonOptions->setFixedSize(44, hauteurChampRecherche);
    _boutonOptions->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(255,255,255,0.15); border: 1px solid rgba(255,255,255,0.3);"
        " border-top-left-radius: 6px; border-bottom-left-radius: 6px; }"
        " QToolButton:focus { border-color: white; }"));
    auto* contenuBouton = new QHBoxLayout(_boutonOptions);
    contenuBouton->setContentsMargins(6, 0, 2, 0);
    contenuBouton->setSpacing(0);
    _iconeRecherche->setPixmap(Pictogrammes::icone(Pictogramme::recherche, Qt::white).pixmap(16, 16));
    // The icon, the spinner and the arrow lie on top of the button. Letting the mouse through them
    // makes a press on any of them count as a press on the button.
    _iconeRecherche->setAttribute(Qt::WA_TransparentForMouseEvents);
    _rotatif->setAttribute(Qt::WA_TransparentForMouseEvents);
    _rotatif->setVisible(false);
    auto* fleche = new QLabel;
    fleche->setPixmap(Pictogrammes::icone(Pictogramme::flecheBas, Qt::white).pixmap(16, 16));
    fleche->setAttribute(Qt::WA_TransparentForMouseEvents);
    contenuBouton->addWidget(_iconeRecherche);
    contenuBouton->addWidget(_rotatif);
    contenuBouton->addWidget(fleche);
    connect(_boutonOptions, &QToolButton::clicked, this, &ChampRechercheGlobale::_afficherMenuOptions);
    rangee->addWidget(_boutonOptions);

    _champ->setObjectName(QStringLiteral("champRechercheGlobale"));
    _champ->setPlaceholderText(traduire(QStringLiteral("recherche.placeholder")));
    _champ->setAccessibleName(_champ->placeholderText());
    _champ->setMaxLength(longueurMaxRecherche);
    _champ->setFixedHeight(hauteurChampRecherche);
    _champ->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; color: #212121; border: 1px solid rgba(255,255,255,0.3);"
        " border-top-right-radius: 6px; border-bottom-right-radius: 6px; padding: 0 6px; }"));
    // The filter sees the keys before the line edit does, which lets the arrows, Enter, Escape and
    // Tab drive the panel while the text cursor stays in the field.
    _champ->installEventFilter(this);
    rangee->addWidget(_champ, 1);
    // Giving the focus to this widget puts it in the text field.
    setFocusProxy(_champ);

    connect(_animationController, &QVariantAnimation::valueChanged, this, [this](const QVariant& valeur) {
        if (!_panneauResultats)
            return;
        const double t = valeur.toDouble();
        // Height and opacity follow different curves. Halfway, at t = 0.5, OutCubic gives 0.875
        // and OutQuad 0.75: a panel 300 high shows 262 pixels at 75% opacity. The height is read
        // at each tick, so a change made by _mettreAJourOverlay during the opening is taken up.
        _placerPanneau(_panneauResultats, decalageResultats, largeurPanneauResultats, _hauteurResultats,
                       QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
        static_cast<QGraphicsOpacityEffect*>(_panneauResultats->graphicsEffect())
            ->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
    });
    connect(_animationControllerOptions, &QVariantAnimation::valueChanged, this, [this](const QVariant& valeur) {
        if (!_panneauOptions)
            return;
        const double t = valeur.toDouble();
        _placerPanneau(_panneauOptions, decalageOptions, largeurPanneauOptions, _hauteurOptions,
                       QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
        static_cast<QGraphicsOpacityEffect*>(_panneauOptions->graphicsEffect())
            ->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
    });

    champRechercheEnregistre() = _champ;
}

// The layers are children of the window and would outlive the field, so they are closed here. The
// animations are stopped first so that no tick reaches a field being destroyed.
ChampRechercheGlobale::~ChampRechercheGlobale()
{
    _animationController->stop();
    _animationControllerOptions->stop();
    _fermerOverlay();
    _fermerOverlayOptions();
}

void ChampRechercheGlobale::demanderFocus()
{
    // The field is looked up when the timer fires, not when the focus is asked for. One created or
    // replaced within those 100 ms is still found, and nothing happens if there is none.
    QTimer::singleShot(100ms, [] {
        if (QLineEdit* champ = champRechercheEnregistre())
            champ->setFocus(Qt::OtherFocusReason);
    });
}

// These keys are shared by the search helper's options, the checkboxes and their labels. A key
// added here also needs a label and a place in _construireContenuOptions to be offered to the
// user.
QList<QPair<QString, bool>> ChampRechercheGlobale::optionsParDefaut()
{
    return {{QStringLiteral("id_produit"), false},         {QStringLiteral("id_declinaison"), false},
            {QStringLiteral("nom"), true},                 {QStringLiteral("reference"), true},
            {QStringLiteral("ean13"), false},              {QStringLiteral("upc"), false},
            {QStringLiteral("description_courte"), false}, {QStringLiteral("description"), false},
            {QStringLiteral("categorie"), true},           {QStringLiteral("recherche_exacte"), false}};
}

bool ChampRechercheGlobale::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == _champ && evenement->type() == QEvent::KeyPress) {
        const auto* touche = static_cast<QKeyEvent*>(evenement);
        // Returning true keeps the key from the line edit. A key that is not handled goes on to
        // its normal use, such as typing or moving the focus.
        if (_gererToucheClavier(touche->key()))
            return true;
    }
    return QWidget::eventFilter(objet, evenement);
}

// Returns true when the key was used. The arrows need an open panel with hits, Escape an open
// panel, and Tab the banner's button; otherwise they keep their ordinary meaning in the field.
bool ChampRechercheGlobale::_gererToucheClavier(int touche)
{
    const bool panneauAvecResultats = _panneauResultats && !_resultats.isEmpty();
    switch (touche) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens the selected hit, or starts a search when none is selected. As each search
        // resets the selection to -1, a second Enter searches again until an arrow has been
        // pressed.
        if (panneauAvecResultats && _indexSelectionne >= 0 && _indexSelectionne < _resultats.size())
            _selectionnerResultat(_resultats.at(_indexSelectionne));
        else
            demarrerDetache(_lancerRecherche());
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (!panneauAvecResultats)
            return false;
        const int nombre = static_cast<int>(_resultats.size());
        // The selection wraps around, and -1 means none. With 3 hits, Down goes from -1 to 0 and
        // from 2 back to 0, while Up goes from -1 or 0 to 2.
        if (touche == Qt::Key_Down)
            _indexSelectionne = _indexSelectionne < 0 ? 0 : (_indexSelectionne + 1) % nombre;
        else
            _indexSelectionne = _indexSelectionne <= 0 ? nombre - 1 : _indexSelectionne - 1;
        _mettreAJourOverlay();
        return true;
    }
    case Qt::Key_Escape:
        if (!_panneauResultats)
            return false;
        _fermerOverlay();
        return true;
    case Qt::Key_Tab:
        // The banner's button is the panel's only control besides the hits.
        if (_panneauResultats) {
            if (auto* bouton = _panneauResultats->findChild<QPushButton*>(QStringLiteral("boutonSynchroniserRecherche"))) {
                bouton->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

// Swaps the magnifier for the spinner within the button. Each way out of a search on a living
// field has to call it with false, or the spinner would stay.
void ChampRechercheGlobale::_definirRecherche(bool enCours)
{
    _rechercheEnCours = enCours;
    _iconeRecherche->setVisible(!enCours);
    _rotatif->setVisible(enCours);
}

QCoro::Task<> ChampRechercheGlobale::_lancerRecherche()
{
    const QString requete = _champ->text().trimmed();
    // An empty or blank field counts as a reset: the old hits are forgotten and the panel closes,
    // with no server needed.
    if (requete.isEmpty()) {
        _resultats.clear();
        _bandeau = false;
        _fermerOverlay();
        co_return;
    }
    _definirRecherche(true);
    // The coroutine can outlive the field, which may be destroyed at any suspension. The guard is
    // tested after each co_await, and again in the catch, before a member is touched.
    QPointer<ChampRechercheGlobale> garde(this);
    try {
        const auto serveurs = obtenirInstance<GestionnaireServeurs>();
        const std::optional<Serveur> actuel = co_await serveurs->lireServeurActuel();
        if (!garde)
            co_return;
        if (!actuel) {
            _definirRecherche(false);
            if (isVisible())
                HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("erreurs.aucun_serveur_connecte")));
            co_return;
        }
        // Read before the search itself, it decides whether the hits come with the banner saying
        // that the catalogue is incomplete.
        const bool complet = co_await HelperRechercheGlobale::catalogueEstCompletementCharge();
        if (!garde)
            co_return;
        const bool exacte = _options.value(QStringLiteral("recherche_exacte"), false);
        // A copy, so a box ticked while the search is suspended does not alter the run in
        // progress; it counts from the next one.
        const QHash<QString, bool> options = _options;
        const QList<ResultatRecherche> resultats = co_await HelperRechercheGlobale::rechercherProduits(options, exacte, requete);
        if (!garde)
            co_return;
        _definirRecherche(false);
        // The user may have left the screen during the search. The hits are then dropped, since a
        // panel would open over another screen.
        if (!isVisible())
            co_return;
        _resultats = resultats;
        // No hit is selected at first, as an index left from the previous list could point past
        // the end of this one.
        _indexSelectionne = -1;
        _bandeau = !complet;
        _afficherOverlay();
        // Back to the field, so that the arrows and Enter act on the new hits at once.
        _champ->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        if (!garde)
            co_return;
        // The panel is left as it was; the spinner does not stay.
        _definirRecherche(false);
        const QString texte = texteErreur(std::current_exception());
        obtenirInstance<ServiceDebug>()->erreur(
            traduire(QStringLiteral("erreurs.erreur_generale"), {{QStringLiteral("details"), texte}}),
            sourceRechercheGlobale, QStringLiteral("_lancerRecherche"), texte);
        HelperScreen::afficherSnackBarErreur(
            this, traduire(QStringLiteral("erreurs.erreur_generale"), {{QStringLiteral("details"), texte}}));
    }
}

// Anchors the panel's bottom right corner above the field and lets it grow upward. With the
// field's top right corner at (1000, 700) in a window 1200 wide, the results panel has its right
// edge at 1095 and its bottom at 686. At a height of 200 it starts at y = 486, and at half scale
// at y = 586, with the same bottom edge.
void ChampRechercheGlobale::_placerPanneau(QFrame* panneau, int decalageDroite, int largeur, int hauteur, double echelle)
{
    // The panel's parent is the layer, and the layer's parent is the window, whose coordinates the
    // layer shares because it starts at the window's corner.
    QWidget* fenetre = panneau->parentWidget()->parentWidget();
    const QPoint coin = mapTo(fenetre, QPoint(width(), 0)) + QPoint(decalageDroite, -ecartAuDessusDuChamp);
    // The right edge stays 4 pixels inside the window: in one 1050 wide, 1095 becomes 1046 and the
    // whole panel moves left.
    const int droite = std::min(coin.x(), fenetre->width() - 4);
    const int bas = coin.y();
    const int visible = std::max(1, static_cast<int>(hauteur * echelle));
    // Near the top of the window the height is cut to the room above the anchor, so the panel does
    // not come down over the field.
    panneau->setGeometry(std::max(0, droite - largeur), std::max(0, bas - visible), largeur, std::min(visible, bas));
}

void ChampRechercheGlobale::_afficherOverlay()
{
    // Any earlier panel is closed first, so there is never more than one, and the pointers set
    // below refer to the new one.
    _fermerOverlay();
    QWidget* fenetre = window();
    // The layer belongs to the window, so its callback holds a guarded pointer to the field and
    // not a bare one.
    auto* calque = new CalqueRechercheGlobale(fenetre, [garde = QPointer<ChampRechercheGlobale>(this)] {
        if (garde)
            garde->_fermerOverlay();
    });
    _calqueResultats = calque;
    _panneauResultats = panneauFlottantRecherche(calque, "panneauResultatsRecherche");
    auto* colonne = new QVBoxLayout(_panneauResultats);
    colonne->setContentsMargins(8, 8, 8, 8);
    colonne->setSpacing(6);
    _lignes.clear();

    // The short message is for a complete catalogue without a hit. When the catalogue is
    // incomplete, the full panel is built even with no hits, because the banner may explain why
    // nothing was found.
    if (_resultats.isEmpty() && !_bandeau) {
        auto* aucun = new QLabel(traduire(QStringLiteral("recherche.aucun_resultat")));
        aucun->setObjectName(QStringLiteral("aucunResultatRecherche"));
        aucun->setTextFormat(Qt::PlainText);
        aucun->setAlignment(Qt::AlignCenter);
        aucun->setStyleSheet(QStringLiteral("color: #757575; padding: 8px;"));
        colonne->addWidget(aucun);
        _hauteurResultats = 56;
    } else {
        auto* enTete = new QHBoxLayout;
        auto* icone = new QLabel;
        icone->setPixmap(Pictogrammes::icone(Pictogramme::recherche, bleuRecherche).pixmap(18, 18));
        enTete->addWidget(icone);
        auto* compte = new QLabel(traduire(QStringLiteral("recherche.resultats_count"),
                                           {{QStringLiteral("count"), static_cast<int>(_resultats.size())}}));
        compte->setObjectName(QStringLiteral("compteResultatsRecherche"));
        compte->setTextFormat(Qt::PlainText);
        QFont gras = compte->font();
        gras.setBold(true);
        compte->setFont(gras);
        enTete->addWidget(compte, 1);
        auto* indice = new QLabel(QStringLiteral("↑↓"));
        indice->setStyleSheet(QStringLiteral("color: #757575;"));
        enTete->addWidget(indice);
        auto* fermer = new QToolButton;
        fermer->setObjectName(QStringLiteral("fermerResultatsRecherche"));
        fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, grisRecherche));
        fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
        fermer->setAccessibleName(fermer->toolTip());
        fermer->setAutoRaise(true);
        connect(fermer, &QToolButton::clicked, this, [this] { _fermerOverlay(); });
        enTete->addWidget(fermer);
        colonne->addLayout(enTete);
        auto* separation = new QFrame;
        separation->setFrameShape(QFrame::HLine);
        separation->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        colonne->addWidget(separation);
        if (_bandeau) {
            // The container comes first and is filled afterwards: _construireBandeauCacheVide
            // returns at once without it, and can later refill it without touching the rest of the
            // panel.
            _bandeauResultats = new QWidget;
            _bandeauResultats->setObjectName(QStringLiteral("bandeauCatalogueIncomplet"));
            colonne->addWidget(_bandeauResultats);
            _construireBandeauCacheVide();
        }
        colonne->addWidget(_construireListeResultats(), 1);
        // Measured last, as the calculation goes through the items already placed in the column.
        _hauteurResultats = _hauteurPanneauResultats();
    }
    calque->show();
    // Raised above the window's other children, so that the layer receives the presses made
    // anywhere else in the window.
    calque->raise();
    _panneauResultats->show();
    _animationController->stop();
    _animationController->setCurrentTime(0);
    _animationController->start();
}

QWidget* ChampRechercheGlobale::_construireListeResultats()
{
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("listeResultatsRecherche"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // The scroll area stays out of the focus chain, so the arrow keys keep going to the field,
    // which moves the selection and scrolls the list itself.
    defilement->setFocusPolicy(Qt::NoFocus);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It takes what the panel leaves it, nothing when there is no hit: its own minimum would
    // push the banner's text and button under it.
    defilement->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuResultatsRecherche"));
    contenu->setStyleSheet(QStringLiteral("#contenuResultatsRecherche { background: white; }"));
    auto* lignes = new QVBoxLayout(contenu);
    lignes->setContentsMargins(0, 0, 0, 0);
    lignes->setSpacing(0);
    for (int i = 0; i < _resultats.size(); ++i) {
        QWidget* ligne = _construireElementResultat(i);
        // Position i in _lignes is the row of hit i in _resultats, which is what lets
        // _mettreAJourOverlay find the selected row by its index.
        _lignes.append(ligne);
        lignes->addWidget(ligne);
    }
    // The stretch takes the spare height, so a few rows stay together at the top at their fixed
    // height.
    lignes->addStretch();
    defilement->setWidget(contenu);
    _defilementResultats = defilement;
    return defilement;
}

QWidget* ChampRechercheGlobale::_construireElementResultat(int index)
{
    const ResultatRecherche resultat = _resultats.at(index);
    // The row keeps its own copy of the hit, so opening it does not depend on _resultats still
    // holding the same list when the queued call runs.
    auto* ligne = new LigneResultatRecherche(resultat, [garde = QPointer<ChampRechercheGlobale>(this), resultat] {
        if (garde)
            garde->_selectionnerResultat(resultat);
    });
    ligne->definirSelection(index == _indexSelectionne);
    return ligne;
}

// Fills the banner for its present state: the offer to load with its button, or the spinner with
// the latest progress text. It is called at each update of the panel, so it first clears what the
// previous call put there.
void ChampRechercheGlobale::_construireBandeauCacheVide()
{
    if (!_bandeauResultats)
        return;
    // Rebuilt in place: the list below keeps its scroll position. The old pieces go later: the
    // button may be the one whose press is being handled.
    for (QWidget* ancien : _bandeauResultats->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        ancien->hide();
        ancien->deleteLater();
    }
    // A widget accepts a new layout only once the old one is gone. Deleting the layout does not
    // delete the widgets it arranged, hence the loop above.
    delete _bandeauResultats->layout();
    _bandeauResultats->setStyleSheet(QStringLiteral("#bandeauCatalogueIncomplet { background: #E3F2FD; border-radius: 6px; }"));
    // A plain QWidget needs this attribute to be sure of painting the background given by its
    // style sheet.
    _bandeauResultats->setAttribute(Qt::WA_StyledBackground);
    auto* rangee = new QHBoxLayout(_bandeauResultats);
    rangee->setContentsMargins(8, 6, 8, 6);
    if (!_synchronisation) {
        auto* icone = new QLabel;
        icone->setPixmap(Pictogrammes::icone(Pictogramme::information, bleuRecherche).pixmap(18, 18));
        rangee->addWidget(icone, 0, Qt::AlignTop);
        auto* texte = new QLabel(traduire(QStringLiteral("recherche.cache_vide_bandeau")));
        texte->setObjectName(QStringLiteral("texteBandeauRecherche"));
        texte->setTextFormat(Qt::PlainText);
        texte->setWordWrap(true);
        rangee->addWidget(texte, 1);
        auto* bouton = new QPushButton(Pictogrammes::icone(Pictogramme::synchronisation, Qt::white),
                                       traduire(QStringLiteral("recherche.synchroniser")));
        bouton->setObjectName(QStringLiteral("boutonSynchroniserRecherche"));
        bouton->setAutoDefault(false);
        // Its whole label, always; the text beside it wraps.
        bouton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(bouton, &QPushButton::clicked, this, [this] { demarrerDetache(_declencherSynchronisation()); });
        rangee->addWidget(bouton);
    } else {
        rangee->addWidget(new IndicateurRotatif(bleuRecherche, 16, 2), 0, Qt::AlignTop);
        auto* textes = new QVBoxLayout;
        auto* texte = new QLabel(traduire(QStringLiteral("recherche.sync_en_cours")));
        texte->setTextFormat(Qt::PlainText);
        textes->addWidget(texte);
        if (!_texteProgression.isEmpty()) {
            auto* progression = new QLabel;
            progression->setObjectName(QStringLiteral("progressionRecherche"));
            progression->setTextFormat(Qt::PlainText);
            progression->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
            // The progress text is cut to 300 pixels so that a long step name cannot widen the
            // banner beyond the panel.
            progression->setText(progression->fontMetrics().elidedText(_texteProgression, Qt::ElideRight, 300));
            textes->addWidget(progression);
        }
        rangee->addLayout(textes, 1);
    }
}

// Refreshes an open panel without rebuilding the list, after an arrow key or a change in the load.
// It marks the selected row, brings it into view, refills the banner and adjusts the height.
void ChampRechercheGlobale::_mettreAJourOverlay()
{
    if (!_panneauResultats)
        return;
    for (int i = 0; i < _lignes.size(); ++i)
        if (auto* ligne = static_cast<LigneResultatRecherche*>(_lignes.at(i).data()))
            ligne->definirSelection(i == _indexSelectionne);
    if (_defilementResultats && _indexSelectionne >= 0 && _indexSelectionne < _lignes.size() && _lignes.at(_indexSelectionne)) {
        // Only vertically: the rows always fit the panel's width.
        const QWidget* ligne = _lignes.at(_indexSelectionne);
        // Aims at the middle of the row with half its height as margin, so the whole row comes
        // into view. The third row starts at 112 and is 56 high: centre 140, margin 28, hence 112
        // to 168.
        _defilementResultats->ensureVisible(0, ligne->y() + ligne->height() / 2, 0, ligne->height() / 2);
        _defilementResultats->horizontalScrollBar()->setValue(0);
    }
    // Noted before the rebuild, which hides the button that may hold the focus. The focus then
    // returns to the field so that the keyboard keeps working on the panel.
    const bool focusDansBandeau = _bandeauResultats && _bandeauResultats->isAncestorOf(QApplication::focusWidget());
    _construireBandeauCacheVide();
    if (focusDansBandeau)
        _champ->setFocus(Qt::OtherFocusReason);
    if (_bandeauResultats) {
        // The banner's other state may take another height: the panel follows it.
        _hauteurResultats = _hauteurPanneauResultats();
        // During the opening, the next tick applies the new height. Once the animation has ended,
        // nothing else would, so the panel is placed here at full scale.
        if (_animationController->state() != QAbstractAnimation::Running)
            _placerPanneau(_panneauResultats, decalageResultats, largeurPanneauResultats, _hauteurResultats, 1.0);
    }
}

// Adds up the natural heights of the panel's parts and caps the total. It also fixes the banner's
// height on the way, so it has to run again whenever the banner's content changes.
int ChampRechercheGlobale::_hauteurPanneauResultats()
{
    // The banner's text wraps beside its button, within the panel's width: the banner takes the
    // height it needs there, so that neither its text nor its button is cut; the list below
    // gives way.
    if (_bandeauResultats) {
        // Measured with the fonts and margins of the style sheets in force.
        _bandeauResultats->ensurePolished();
        int hauteur = _bandeauResultats->layout()->totalMinimumSize().height();
        auto* texte = _bandeauResultats->findChild<QLabel*>(QStringLiteral("texteBandeauRecherche"));
        auto* bouton = _bandeauResultats->findChild<QPushButton*>(QStringLiteral("boutonSynchroniserRecherche"));
        if (texte && bouton) {
            const QMargins marges = _bandeauResultats->layout()->contentsMargins();
            const int espacement = std::max(0, _bandeauResultats->layout()->spacing());
            // The width left for the text: the panel less its own margins (8 + 8), the banner's
            // margins, the 18 pixel icon, two gaps and the button. With gaps of 6 and a button of
            // 120, that is 400 - 16 - 16 - 18 - 12 - 120 = 218. The wrapped text's height depends
            // on this width.
            const int largeurTexte = largeurPanneauResultats - 16 - marges.left() - marges.right() - 18
                                     - 2 * espacement - bouton->sizeHint().width();
            hauteur = std::max(hauteur, std::max(texte->heightForWidth(largeurTexte), bouton->sizeHint().height())
                                            + marges.top() + marges.bottom());
        }
        _bandeauResultats->setFixedHeight(hauteur);
    }
    // The header, the divider and the banner as their layout measures them, then the rows.
    QLayout* colonne = _panneauResultats->layout();
    const QMargins marges = colonne->contentsMargins();
    int hauteur = marges.top() + marges.bottom();
    for (int i = 0; i < colonne->count(); ++i) {
        QWidget* widget = colonne->itemAt(i)->widget();
        // The banner counts at the height just fixed. The list is left out here because its rows
        // are added at the end, but the gap before it is still counted.
        if (widget && widget == _bandeauResultats.data())
            hauteur += widget->height();
        else if (!widget || widget != _defilementResultats.data())
            hauteur += colonne->itemAt(i)->sizeHint().height();
        if (i > 0)
            hauteur += std::max(0, colonne->spacing());
    }
    // Ten hits alone make 560, so the panel stops at 350 and the list scrolls. Three hits make 168
    // plus the parts above them, and the panel is just as high as they need.
    return std::min(hauteurMaxPanneauResultats, hauteur + static_cast<int>(_resultats.size()) * hauteurLigneResultat);
}

// Can be called with no panel open, as the destructor and _afficherOverlay do. The pointers are
// cleared at once although the layer is deleted later, so other methods see the panel as closed
// right away.
void ChampRechercheGlobale::_fermerOverlay()
{
    _animationController->stop();
    _lignes.clear();
    if (_calqueResultats) {
        // A hit pressed is still on the stack: the layer goes once it returns.
        _calqueResultats->hide();
        _calqueResultats->deleteLater();
    }
    _calqueResultats = nullptr;
    _panneauResultats = nullptr;
    _bandeauResultats = nullptr;
    _defilementResultats = nullptr;
}

void ChampRechercheGlobale::_selectionnerResultat(ResultatRecherche resultat)
{
    // Closed and emptied before the navigation starts, so the field is ready for another search
    // however long the target page takes to open.
    _fermerOverlay();
    _champ->clear();
    // The lambda captures nothing, because the lambda object is gone at the end of this statement
    // while the task may still be suspended. The hit travels as a parameter, which the coroutine
    // keeps for itself, so the navigation does not depend on the field either. The task is
    // detached, so a failure is caught and logged inside it.
    demarrerDetache([](ResultatRecherche r) -> QCoro::Task<> {
        try {
            if (r.type == TypeResultatRecherche::categorie)
                co_await ServiceNavigationCategorie::instance().naviguerVersCategorie(r.id);
            else
                co_await ServiceNavigationProduit::instance().naviguerVersProduit(r.id, r.idCategorieDefaut);
        } catch (...) {
            const QString texte = texteErreur(std::current_exception());
            obtenirInstance<ServiceDebug>()->erreur(
                traduire(QStringLiteral("erreurs.erreur_generale"), {{QStringLiteral("details"), texte}}),
                sourceRechercheGlobale, QStringLiteral("_selectionnerResultat"), texte);
        }
    }(std::move(resultat)));
}

void ChampRechercheGlobale::_afficherMenuOptions()
{
    // Works as a toggle: activating the button while the options are open closes them.
    if (_panneauOptions) {
        _fermerOverlayOptions();
        return;
    }
    auto* calque = new CalqueRechercheGlobale(window(), [garde = QPointer<ChampRechercheGlobale>(this)] {
        if (garde) {
            garde->_fermerOverlayOptions();
            // After a press outside or Escape, the focus returns to the button that opened the
            // options, and not to a checkbox that is about to be deleted.
            garde->_boutonOptions->setFocus(Qt::OtherFocusReason);
        }
    });
    _calqueOptions = calque;
    _panneauOptions = panneauFlottantRecherche(calque, "panneauOptionsRecherche");
    auto* colonne = new QVBoxLayout(_panneauOptions);
    colonne->setContentsMargins(8, 8, 8, 8);
    colonne->addWidget(_construireContenuOptions());
    // Read after the content has been added, since the size hint comes from the boxes in the
    // layout.
    _hauteurOptions = _panneauOptions->sizeHint().height();
    calque->show();
    calque->raise();
    _panneauOptions->show();
    _animationControllerOptions->stop();
    _animationControllerOptions->setCurrentTime(0);
    _animationControllerOptions->start();
    // With the focus on a box, the keyboard can tick the options at once, and Escape climbs from
    // the box to the layer, which closes the panel.
    if (auto* premiere = _panneauOptions->findChild<QCheckBox*>())
        premiere->setFocus(Qt::PopupFocusReason);
}

// Lays out the boxes in two columns from the current options. The four pairs take rows 0 to 3,
// then come a divider in row 4, the category in 5, a divider in 6 and the exact match in 7, these
// last four spanning both columns.
QWidget* ChampRechercheGlobale::_construireContenuOptions()
{
    auto* contenu = new QWidget;
    auto* grille = new QGridLayout(contenu);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setVerticalSpacing(0);
    // Maps option keys to translation keys. A key used below but absent here would give a box with
    // an empty label.
    const QHash<QString, QString> libelles{
        {QStringLiteral("id_produit"), QStringLiteral("commun.colonnes.id_produit")},
        {QStringLiteral("id_declinaison"), QStringLiteral("commun.colonnes.id_declinaison")},
        {QStringLiteral("nom"), QStringLiteral("recherche.option_nom")},
        {QStringLiteral("reference"), QStringLiteral("commun.colonnes.reference")},
        {QStringLiteral("ean13"), QStringLiteral("commun.label_ean13")},
        {QStringLiteral("upc"), QStringLiteral("commun.label_upc")},
        {QStringLiteral("description_courte"), QStringLiteral("recherche.option_desc_courte")},
        {QStringLiteral("description"), QStringLiteral("commun.colonnes.description")},
        {QStringLiteral("categorie"), QStringLiteral("commun.colonnes.categorie")},
        {QStringLiteral("recherche_exacte"), QStringLiteral("recherche.option_correspondance_exacte")}};
    const auto caseOption = [&](const QString& cle) {
        auto* caseACocher = new QCheckBox(traduire(libelles.value(cle)));
        caseACocher->setObjectName(QStringLiteral("optionRecherche_") + cle);
        caseACocher->setMinimumHeight(hauteurLigneOption);
        caseACocher->setChecked(_options.value(cle));
        // A change is kept for the next search; it does not run one.
        connect(caseACocher, &QCheckBox::toggled, this, [this, cle](bool coche) { _options.insert(cle, coche); });
        return caseACocher;
    };
    const auto separation = [] {
        auto* ligne = new QFrame;
        ligne->setFrameShape(QFrame::HLine);
        ligne->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        return ligne;
    };
    const QList<QPair<QString, QString>> paires{{QStringLiteral("id_produit"), QStringLiteral("id_declinaison")},
                                                {QStringLiteral("nom"), QStringLiteral("reference")},
                                                {QStringLiteral("ean13"), QStringLiteral("upc")},
                                                {QStringLiteral("description_courte"), QStringLiteral("description")}};
    int rangee = 0;
    for (const auto& [gauche, droite] : paires) {
        grille->addWidget(caseOption(gauche), rangee, 0);
        grille->addWidget(caseOption(droite), rangee, 1);
        ++rangee;
    }
    grille->addWidget(separation(), rangee++, 0, 1, 2);
    grille->addWidget(caseOption(QStringLiteral("categorie")), rangee++, 0, 1, 2);
    grille->addWidget(separation(), rangee++, 0, 1, 2);
    grille->addWidget(caseOption(QStringLiteral("recherche_exacte")), rangee++, 0, 1, 2);
    return contenu;
}

// Nothing has to be saved on closing, since each box writes its option as soon as it is toggled.
void ChampRechercheGlobale::_fermerOverlayOptions()
{
    _animationControllerOptions->stop();
    if (_calqueOptions) {
        _calqueOptions->hide();
        _calqueOptions->deleteLater();
    }
    _calqueOptions = nullptr;
    _panneauOptions = nullptr;
}

// Loads the whole catalogue, then repeats the search in the field. The _synchronisation flag spans
// the entire run, the repeated search included, and picks which state the banner shows.
QCoro::Task<> ChampRechercheGlobale::_declencherSynchronisation()
{
    // A load already under way is enough; a second request leaves at once.
    if (_synchronisation)
        co_return;
    // Set before the panel is refreshed, so the banner is rebuilt with the spinner in place of the
    // button.
    _synchronisation = true;
    _texteProgression.clear();
    _mettreAJourOverlay();
    QPointer<ChampRechercheGlobale> garde(this);
    try {
        // Full for good: a later product page reads the whole catalogue too.
        const auto methodes = obtenirInstance<GestionnaireConfigurationMethodes>();
        co_await methodes->definirModeRecuperation();
        // Built outside the awaited call: the compiler mishandles temporaries in an awaited
        // expression (a copied guard would be released twice).
        const RappelProgression progression = [garde](int, const QString& etape) {
            // The read goes on if the field is gone or hidden; just the display of its progress is
            // skipped.
            if (!garde || !garde->isVisible())
                return;
            garde->_texteProgression = etape;
            garde->_mettreAJourOverlay();
        };
        const ServiceProduits::OptionsProduits options = ServiceProduits::optionsCompletes();
        const QVariant toutesCategories;
        const auto produits = obtenirInstance<ServiceProduits>();
        co_await produits->obtenirProduits(options, true, toutesCategories, std::nullopt, progression);
        co_await HelperRechercheGlobale::marquerCatalogueCharge();
        // Reached only when the load succeeded. An emptied field starts no search, and a hidden
        // one does not have a panel opened for it.
        if (garde && garde->isVisible() && !garde->_champ->text().trimmed().isEmpty())
            co_await garde->_lancerRecherche();
    } catch (...) {
        // The product read logs its own failure; the banner offers the load again.
    }
    if (!garde)
        co_return;
    // Cleared after success and failure alike, and before the refresh; otherwise the banner would
    // be rebuilt with its spinner and offer no button.
    _synchronisation = false;
    _texteProgression.clear();
    _mettreAJourOverlay();
}
