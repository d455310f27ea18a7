/*
 * Draws one server as a card and turns input on it into calls to the actions it was given. The
 * static functions derive the look from the server, and the highlight from the selection as well.
 * The constructor applies them once and builds the header, the information rows and the bottom
 * buttons from its own copy of the server. Clicks, keys and menu entries then end in the callbacks
 * of _actions, which are called without a test, so the caller has to supply them all.
 */
#include "presentation/widgets/data_display/carte_serveur.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor bleuCarte(0x21, 0x96, 0xF3);
const QColor rougeCarte(0xE5, 0x39, 0x35);
const QColor vertCarte(0x4C, 0xAF, 0x50);
const QColor vertClairCarte(0x81, 0xC7, 0x84);
const QColor orangeCarte(0xFF, 0x98, 0x00);
const QColor grisCarte(0x9E, 0x9E, 0x9E);

// A one-line label that cuts its text with an ellipsis at its width; the text is always plain.
class LabelElideCarte : public QLabel {
public:
    explicit LabelElideCarte(const QString& texte, QWidget* parent = nullptr) : QLabel(parent), _complet(texte)
    {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(20);
        // With Ignored the layout disregards the width of the text, so cutting the text in
        // resizeEvent does not change the width the label is given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(texte);
    }

protected:
    void resizeEvent(QResizeEvent* evenement) override
    {
        QLabel::resizeEvent(evenement);
        setText(fontMetrics().elidedText(_complet, Qt::ElideRight, width()));
    }

private:
    QString _complet;
};

QLabel* pictogrammeCarte(Pictogramme p, const QColor& couleur, int taille)
{
    auto* label = new QLabel;
    label->setPixmap(Pictogrammes::icone(p, couleur).pixmap(taille, taille));
    label->setFixedSize(taille, taille);
    return label;
}

} // namespace

CarteServeurWidget::CarteServeurWidget(Serveur serveur, bool selectionne, ActionsCarteServeur actions, QWidget* parent)
    : QFrame(parent), _serveur(std::move(serveur)), _selectionne(selectionne), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("carteServeur"));
    setFixedHeight(hauteur);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(_serveur.nom);

    const SurlignageCarte s = surlignage(_serveur, _selectionne);
    QColor fond = Qt::white;
    if (estConnecte(_serveur))
        fond = QColor(0xF1, 0xF8, 0xE9);
    else if (estEnConnexion(_serveur))
        fond = QColor(0xF6, 0xFB, 0xF2);
    QString bordure = QStringLiteral("border: 1px solid transparent;");
    // Only the light green of a connection in progress gets 1 px; connected and selected cards get
    // 2. Without a highlight the border stays transparent but still takes its 1 px.
    if (s.bordure)
        bordure = QStringLiteral("border: %1px solid %2;").arg(*s.bordure == vertClairCarte ? 1 : 2).arg(s.bordure->name());
    // The object name in the selector keeps the frame and background off the child labels, which
    // are QFrames too. The focus rule replaces the highlight border, whose colour is then not
    // seen.
    setStyleSheet(QStringLiteral("QFrame#carteServeur { background: %1; border-radius: 10px; %2 }"
                                 "QFrame#carteServeur:focus { border: 2px dashed %3; }")
                      .arg(fond.name(), bordure, bleuCarte.name()));
    if (s.elevation > 0) {
        auto* ombre = new QGraphicsDropShadowEffect(this);
        // The shadow grows with the elevation: 1 gives a blur of 4, an offset of 1 and an alpha of
        // 55; 3 gives 12, 3 and 85.
        ombre->setBlurRadius(4.0 * s.elevation);
        ombre->setOffset(0, s.elevation);
        ombre->setColor(QColor(0, 0, 0, 40 + 15 * s.elevation));
        setGraphicsEffect(ombre);
    }

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 10, 12, 10);
    colonne->setSpacing(6);
    colonne->addWidget(_construireEnTete());
    colonne->addWidget(_construireLignes());
    // The card's height is fixed, so the spare room goes here and the buttons stay at the bottom,
    // whether the mode gives two rows or three.
    colonne->addStretch();
    colonne->addWidget(_construireBas());
}

// Connected and current are both needed: a connected server that is not the current one keeps an
// active connect button.
bool CarteServeurWidget::estConnecte(const Serveur& serveur)
{
    return serveur.estActuel && serveur.etatConnexion == EtatConnexion::connecte;
}

bool CarteServeurWidget::estEnConnexion(const Serveur& serveur)
{
    return serveur.estActuel && serveur.etatConnexion == EtatConnexion::connexionEnCours;
}

// Chooses the tooltip key, symbol and colour. A disconnected server gets the local cache badge
// only with both local data and a last connection date; a connected one that is not current is
// labelled disconnected, in orange rather than grey.
BadgeEtatServeur CarteServeurWidget::badge(const Serveur& serveur)
{
    switch (serveur.etatConnexion) {
    case EtatConnexion::deconnecte:
        if (serveur.possedeDonneesLocales && serveur.dateDerniereConnexion)
            return {QStringLiteral("serveurs.etat_cache_local"), Pictogramme::nuageTelechargement, bleuCarte};
        return {QStringLiteral("statut.deconnecte"), Pictogramme::nuage, grisCarte};
    case EtatConnexion::erreurConnexion:
    case EtatConnexion::connexionPerdue:
        return {QStringLiteral("statut.erreur_connexion"), Pictogramme::nuageBarre, rougeCarte};
    case EtatConnexion::connecte:
        if (serveur.estActuel)
            return {QStringLiteral("statut.connecte"), Pictogramme::nuageCoche, vertCarte};
        return {QStringLiteral("statut.deconnecte"), Pictogramme::nuage, orangeCarte};
    case EtatConnexion::connexionEnCours:
        break;
    }
    // Reached for a connection in progress whether or not the server is current, unlike
    // estEnConnexion, which requires it to be.
    return {QStringLiteral("serveurs.etat_connexion_en_cours"), Pictogramme::nuageSynchronisation, bleuCarte};
}

SurlignageCarte CarteServeurWidget::surlignage(const Serveur& serveur, bool selectionne)
{
    // The green of a connection wins over the blue of the selection, which still raises highest.
    if (estConnecte(serveur))
        return {vertCarte, selectionne ? 3 : 2};
    if (estEnConnexion(serveur))
        return {vertClairCarte, selectionne ? 3 : 1};
    if (selectionne)
        return {bleuCarte, 3};
    return {std::nullopt, 0};
}

// The second half repeats the condition of the local cache badge in badge(), so the two should
// change together: a disconnected server with local data but no connection date gets neither.
bool CarteServeurWidget::afficheViderCaches(const Serveur& serveur)
{
    return estConnecte(serveur) || (serveur.etatConnexion == EtatConnexion::deconnecte && serveur.possedeDonneesLocales &&
                                    serveur.dateDerniereConnexion.has_value());
}

// One star per character of the key, so an empty key gives an empty text.
QString CarteServeurWidget::cleMasquee(const QString& cle)
{
    return QString(cle.size(), QLatin1Char('*'));
}

QWidget* CarteServeurWidget::_construireEnTete()
{
    auto* entete = new QWidget;
    auto* ligne = new QHBoxLayout(entete);
    ligne->setContentsMargins(0, 0, 0, 0);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto* nom = new LabelElideCarte(_serveur.nom);
    nom->setObjectName(QStringLiteral("nomServeur"));
    QFont police = nom->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.1);
    nom->setFont(police);
    textes->addWidget(nom);
    QString cleMode = QStringLiteral("serveurs.mode_api_et_bdd");
    if (_serveur.modeConnexion == ModeConnexion::apiSeul)
        cleMode = QStringLiteral("serveurs.mode_api_seul");
    else if (_serveur.modeConnexion == ModeConnexion::bddSeul)
        cleMode = QStringLiteral("serveurs.mode_bdd_seul");
    auto* mode = new LabelElideCarte(traduire(cleMode));
    QFont italique = mode->font();
    italique.setItalic(true);
    italique.setPointSizeF(italique.pointSizeF() * 0.85);
    mode->setFont(italique);
    mode->setStyleSheet(QStringLiteral("color: #757575;"));
    textes->addWidget(mode);
    ligne->addLayout(textes, 1);

    if (afficheViderCaches(_serveur)) {
        _boutonViderCaches = new QToolButton;
        _boutonViderCaches->setObjectName(QStringLiteral("boutonViderCaches"));
        _boutonViderCaches->setIcon(Pictogrammes::icone(Pictogramme::viderCaches, orangeCarte));
        _boutonViderCaches->setIconSize(QSize(20, 20));
        _boutonViderCaches->setAutoRaise(true);
        _boutonViderCaches->setToolTip(traduire(QStringLiteral("cache.vider_caches")));
        _boutonViderCaches->setAccessibleName(_boutonViderCaches->toolTip());
        connect(_boutonViderCaches, &QToolButton::clicked, this, [this] { _actions.viderCaches(); });
        ligne->addWidget(_boutonViderCaches);
    }

    const BadgeEtatServeur b = badge(_serveur);
    // The symbol is drawn at 18 px; the lines below enlarge the label to 28 and centre it, which
    // leaves a 5 px tinted margin around it.
    auto* pastille = pictogrammeCarte(b.pictogramme, b.couleur, 18);
    pastille->setObjectName(QStringLiteral("badgeEtat"));
    pastille->setFixedSize(28, 28);
    pastille->setAlignment(Qt::AlignCenter);
    // The badge's own colour at 30 of 255, about 12 % opaque. The parts are written out one by one
    // because QColor::name() leaves the alpha out by default.
    QColor teinte = b.couleur;
    teinte.setAlpha(30);
    pastille->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 6px;")
                                .arg(teinte.red())
                                .arg(teinte.green())
                                .arg(teinte.blue())
                                .arg(teinte.alpha()));
    pastille->setToolTip(traduire(b.cleInfobulle));
    ligne->addWidget(pastille);
    return entete;
}

QWidget* CarteServeurWidget::_construireLignes()
{
    auto* zone = new QWidget;
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    const auto ajouter = [colonne](Pictogramme p, const QString& texte) {
        auto* ligne = new QHBoxLayout;
        ligne->setSpacing(6);
        ligne->addWidget(pictogrammeCarte(p, QColor(0x75, 0x75, 0x75), 14));
        auto* label = new LabelElideCarte(texte);
        label->setObjectName(QStringLiteral("ligneInformation"));
        label->setStyleSheet(QStringLiteral("color: #616161;"));
        ligne->addWidget(label, 1);
        colonne->addLayout(ligne);
    };
    // Both database modes show it, as in base1:3306; the mode with the API alone does not.
    const QString adresse = _serveur.adresse + QLatin1Char(':') + QString::number(_serveur.portMysql);
    // Direct access gives three rows. The combined mode also has three, with user and database
    // joined on one to make room for the API's URL. The API alone gives two, its key masked.
    switch (_serveur.modeConnexion) {
    case ModeConnexion::bddSeul:
        ajouter(Pictogramme::serveurs, adresse);
        ajouter(Pictogramme::personne, _serveur.utilisateurMysql);
        ajouter(Pictogramme::baseDonnees, _serveur.nomBaseDonnees);
        break;
    case ModeConnexion::apiEtBdd:
        ajouter(Pictogramme::serveurs, adresse);
        ajouter(Pictogramme::personne, _serveur.utilisateurMysql + QStringLiteral(" • ") + _serveur.nomBaseDonnees);
        ajouter(Pictogramme::lien, _serveur.urlApi);
        break;
    case ModeConnexion::apiSeul:
        ajouter(Pictogramme::lien, _serveur.urlApi);
        ajouter(Pictogramme::cle, cleMasquee(_serveur.cleApi));
        break;
    }
    return zone;
}

QWidget* CarteServeurWidget::_construireBas()
{
    auto* bas = new QWidget;
    auto* ligne = new QHBoxLayout(bas);
    ligne->setContentsMargins(0, 0, 0, 0);
    _boutonConnecter = new QPushButton;
    _boutonConnecter->setObjectName(QStringLiteral("boutonConnecter"));
    _boutonConnecter->setMinimumHeight(34);
    QColor couleurBouton = bleuCarte;
    if (estConnecte(_serveur)) {
        _boutonConnecter->setIcon(Pictogrammes::icone(Pictogramme::coche, Qt::white));
        _boutonConnecter->setText(traduire(QStringLiteral("statut.connecte")));
        // keyPressEvent reads this same flag, so disabling the button also stops Enter from
        // connecting.
        _boutonConnecter->setEnabled(false);
        couleurBouton = vertCarte;
    } else if (estEnConnexion(_serveur)) {
        _boutonConnecter->setText(traduire(QStringLiteral("serveurs.etat_connexion_en_cours")));
        _boutonConnecter->setEnabled(false);
        auto* rond = new IndicateurRotatif(Qt::white, 16, 2, _boutonConnecter);
        // Placed by hand inside the button, outside any layout: a change of the button's height or
        // padding does not move it.
        rond->move(10, 9);
        couleurBouton = vertClairCarte;
    } else {
        _boutonConnecter->setIcon(Pictogrammes::icone(Pictogramme::connecter, Qt::white));
        _boutonConnecter->setText(traduire(QStringLiteral("serveurs.connecter")));
    }
    _boutonConnecter->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                                   "padding: 6px 12px; font-weight: bold; }"
                                                   "QPushButton:focus { border: 2px solid #0D47A1; }")
                                        .arg(couleurBouton.name()));
    connect(_boutonConnecter, &QPushButton::clicked, this, [this] { _actions.connecter(); });
    ligne->addWidget(_boutonConnecter, 1);

    _boutonMenu = new QToolButton;
    _boutonMenu->setObjectName(QStringLiteral("boutonMenu"));
    _boutonMenu->setIcon(Pictogrammes::icone(Pictogramme::menuVertical, QColor(0x61, 0x61, 0x61)));
    _boutonMenu->setIconSize(QSize(20, 20));
    _boutonMenu->setAutoRaise(true);
    // By default a tool button takes the focus by Tab only; this adds the click.
    _boutonMenu->setFocusPolicy(Qt::StrongFocus);
    connect(_boutonMenu, &QToolButton::clicked, this, &CarteServeurWidget::_ouvrirMenu);
    ligne->addWidget(_boutonMenu);
    return bas;
}

// Serves the menu button, the Menu key and the right click. The menu is built at the first
// opening, kept for the next ones, and destroyed with the card as its child. popup() returns at
// once, so the choice arrives later through triggered.
void CarteServeurWidget::_ouvrirMenu()
{
    if (!_menu) {
        _menu = new QMenu(this);
        HelperScreen::construireActionMenu(_menu, Pictogramme::modifier, traduire(QStringLiteral("commun.modifier")),
                                           QStringLiteral("modifier"));
        HelperScreen::construireActionMenu(_menu, Pictogramme::cloner, traduire(QStringLiteral("commun.cloner")),
                                           QStringLiteral("cloner"));
        HelperScreen::construireActionMenu(_menu, Pictogramme::supprimer,
                                           traduire(QStringLiteral("serveurs.supprimer_serveur")), QStringLiteral("supprimer"));
        connect(_menu, &QMenu::triggered, this, [this](QAction* action) {
            // The values compared here must match the strings given to construireActionMenu above;
            // another value does nothing.
            const QString valeur = action->data().toString();
            if (valeur == QLatin1String("modifier"))
                _actions.modifier();
            else if (valeur == QLatin1String("cloner"))
                _actions.cloner();
            else if (valeur == QLatin1String("supprimer"))
                _actions.supprimer();
        });
    }
    // Opens under the menu button's lower left corner, even when the menu was asked for by key or
    // by a right click elsewhere on the card.
    _menu->popup(_boutonMenu->mapToGlobal(QPoint(0, _boutonMenu->height())));
}

// The card receives the release even when the pointer has left it since the press, so the test on
// rect() lets the user cancel by dragging out.
void CarteServeurWidget::mouseReleaseEvent(QMouseEvent* evenement)
{
    // The controls take their own clicks; what reaches the card selects it.
    if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()))
        _actions.selectionner();
    QFrame::mouseReleaseEvent(evenement);
}

// Space selects, Enter connects and Menu opens the menu. These keys return without calling the
// base class, which would let them go on to the parent, so Enter is swallowed when the connect
// button is disabled.
void CarteServeurWidget::keyPressEvent(QKeyEvent* evenement)
{
    switch (evenement->key()) {
    case Qt::Key_Space:
        _actions.selectionner();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (_boutonConnecter->isEnabled())
            _actions.connecter();
        return;
    case Qt::Key_Menu:
        _ouvrirMenu();
        return;
    default:
        QFrame::keyPressEvent(evenement);
    }
}

// Accepting the event keeps a parent from opening a menu of its own as well.
void CarteServeurWidget::contextMenuEvent(QContextMenuEvent* evenement)
{
    _ouvrirMenu();
    evenement->accept();
}
