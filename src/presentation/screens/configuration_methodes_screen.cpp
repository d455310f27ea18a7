/*
 * Builds a settings page as one widget tree that is thrown away and rebuilt whole rather than
 * updated in place. Redraws follow one path: a coroutine reads the current server's connection
 * mode, stores it, then rebuilds the tree if the tab is visible or marks it stale for the next
 * show event. The builders take the saved methods, counts and retrieval mode from the manager as
 * they run, and use the stored mode to limit what can be chosen. A user's change starts a detached
 * coroutine that writes through the manager and then goes through that same read, so the page
 * shows what the manager holds. These coroutines can outlive the tab, so they keep a QPointer to
 * it and test it before touching the tab after an await.
 */
#include "presentation/screens/configuration_methodes_screen.h"

#include "config/exceptions.h"
#include "entites/configuration_methodes.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/ordre_tabulation.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_serveurs.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One colour code for the whole tab: blue goes with the API, green with the database, orange with
// the API-only method. Badges, menu entries, statistics and preset buttons share these constants,
// so changing one changes them together.
const QColor bleuMethodes(0x21, 0x96, 0xF3);
const QColor vertMethodes(0x43, 0xA0, 0x47);
const QColor orangeMethodes(0xFF, 0x98, 0x00);
const QColor grisMethodes(0x75, 0x75, 0x75);

// Icon and colour travel together so that a method looks the same in its badge and in the menu
// that offers it.
struct ApparenceMethode {
    Pictogramme icone;
    QColor couleur;
};

// The switch has no default, so a compiler can warn when a new method is added to the enumeration.
// Both database values break out to the final return, which also gives any other value a defined
// result.
ApparenceMethode apparenceMethode(MethodeOperation methode)
{
    switch (methode) {
    case MethodeOperation::api:
        return {Pictogramme::nuage, bleuMethodes};
    case MethodeOperation::apiSeul:
        return {Pictogramme::nuageCoche, orangeMethodes};
    case MethodeOperation::baseDonnees:
    case MethodeOperation::bddSeul:
        break;
    }
    return {Pictogramme::baseDonnees, vertMethodes};
}

// Enter presses a button of the tab as Space does; a menu button opens its menu.
class FiltreEntreeMethodes : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true consumes the key press, so the button itself does not handle it a second
    // time; returning false lets the event go on as usual.
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() != QEvent::KeyPress)
            return false;
        // The cast is valid only because the event type was tested just above. Key_Return is the
        // main key and Key_Enter the keypad one, so both are accepted.
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (touche != Qt::Key_Return && touche != Qt::Key_Enter)
            return false;
        // A tool button without a menu does not match here and is not a QPushButton either, so its
        // Enter key falls through to the normal handling.
        if (auto* menu = qobject_cast<QToolButton*>(objet); menu && menu->menu()) {
            menu->showMenu();
            return true;
        }
        if (auto* bouton = qobject_cast<QPushButton*>(objet)) {
            bouton->click();
            return true;
        }
        return false;
    }
};

// Returns a label without a parent: the layout it is added to gives it one. The default colour is
// an invalid QColor, which leaves the palette untouched.
QLabel* libelleMethodes(const QString& texte, double echelle = 1.0, bool gras = false, const QColor& couleur = {})
{
    auto* libelle = new QLabel(texte);
    libelle->setWordWrap(true);
    QFont police = libelle->font();
    // The scale is relative to the label's default font: at 10 points, 1.3 gives 13 and 0.9 gives
    // 9.
    police.setPointSizeF(police.pointSizeF() * echelle);
    police.setBold(gras);
    libelle->setFont(police);
    if (couleur.isValid()) {
        QPalette palette = libelle->palette();
        palette.setColor(QPalette::WindowText, couleur);
        libelle->setPalette(palette);
    }
    return libelle;
}

QLabel* pictogrammeMethodes(Pictogramme p, const QColor& couleur, int taille)
{
    auto* image = new QLabel;
    image->setPixmap(Pictogrammes::icone(p, couleur).pixmap(taille, taille));
    // The label keeps the full square even if the pixmap comes out smaller, so icons in
    // neighbouring rows stay aligned.
    image->setFixedSize(taille, taille);
    return image;
}

// A badge: the icon and the text in the colour, on a lightly tinted rounded background.
QWidget* badgeMethodes(Pictogramme icone, const QString& texte, const QColor& couleur)
{
    auto* badge = new QFrame;
    // The style sheet selects by this name. Without the selector, the border and background would
    // also apply to the icon and text labels inside. Whoever renames the badge must rewrite its
    // sheet too, as the statistics panel does.
    badge->setObjectName(QStringLiteral("badgeMethode"));
    QColor teinte = couleur;
    teinte.setAlphaF(0.12);
    // HexArgb writes the colour as #AARRGGBB and so keeps the 12 % opacity; the plain name() used
    // for the border drops the alpha and gives a solid line.
    badge->setStyleSheet(QStringLiteral("#badgeMethode { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(teinte.name(QColor::HexArgb), couleur.name()));
    auto* rangee = new QHBoxLayout(badge);
    rangee->setContentsMargins(8, 2, 10, 2);
    rangee->setSpacing(4);
    rangee->addWidget(pictogrammeMethodes(icone, couleur, 16));
    auto* libelle = libelleMethodes(texte, 0.9, true, couleur);
    libelle->setObjectName(QStringLiteral("texteBadge"));
    // The text stays on one line, and the Maximum policy below stops the badge from growing past
    // it, so the badge hugs its content instead of filling the column.
    libelle->setWordWrap(false);
    rangee->addWidget(libelle);
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

// The name serves both as object name and as style selector, so it must be valid as a style sheet
// identifier. Selecting by name keeps the border off the widgets placed inside the panel.
QFrame* panneauMethodes(const QString& nom)
{
    auto* panneau = new QFrame;
    panneau->setObjectName(nom);
    panneau->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }").arg(nom));
    return panneau;
}

// The questions are built outside the coroutine that asks them.
DemandeConfirmation demandePresetMethodes(const QString& cleTexte, const QColor& couleur)
{
    // Designated initialisers must follow the order in which DemandeConfirmation declares its
    // fields.
    return {.titre = traduire(QStringLiteral("commun.confirmer_action")),
            .texte = traduire(cleTexte),
            .libelleRefus = traduire(QStringLiteral("commun.annuler")),
            .libelleConfirmation = traduire(QStringLiteral("commun.confirmer")),
            .couleurConfirmation = couleur};
}

} // namespace

// Leaves the tab empty but for its outer layout, which must exist before the first draw because
// _construireContenu() adds the page to layout(). _contenuPerime starts true, so the first show
// event draws the page even if the server read has not finished.
EcranConfigurationMethodes::EcranConfigurationMethodes(QWidget* parent)
    : QWidget(parent),
      _serviceMethodes(obtenirInstance<GestionnaireConfigurationMethodes>()),
      _depotServeur(obtenirInstance<GestionnaireServeurs>())
{
    setObjectName(QStringLiteral("ecranConfigurationMethodes"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    // Drawn when it first shows: its 33 rows of controls cost the home screen's start some 150 ms.
    // Until the current server is read nothing is filtered.
    demarrerDetache(_chargerModeServeurActuel());
}

// The page's widgets are children of the tab and go with it. A coroutine suspended at that moment
// finds its QPointer null when it resumes and leaves without touching the tab.
EcranConfigurationMethodes::~EcranConfigurationMethodes() = default;

// Does not wait for the read: the caller gets control back once the coroutine suspends. The end of
// a successful read is told by redessine().
void EcranConfigurationMethodes::rechargerDonnees()
{
    demarrerDetache(_chargerModeServeurActuel());
}

QCoro::Task<> EcranConfigurationMethodes::_chargerModeServeurActuel()
{
    QPointer<EcranConfigurationMethodes> garde(this);
    // The copy lives in the coroutine's frame and keeps the manager alive during the await, even
    // if the tab and its own pointer are destroyed meanwhile.
    const std::shared_ptr<GestionnaireServeurs> depot = _depotServeur;
    std::optional<Serveur> actuel;
    // A read that throws ends the coroutine in the catch, so there is neither a redraw nor a
    // redessine() signal in that case.
    try {
        actuel = co_await depot->lireServeurActuel();
    } catch (...) {
        // The manager logged it; the tab keeps the mode it had.
        co_return;
    }
    if (!garde)
        co_return;
    // No current server gives nullopt, which is not the same as a restrictive mode: the method
    // lists are then left whole, and of the presets only the optimal one is disabled.
    _modeConnexionServeur = actuel ? std::optional<ModeConnexion>(actuel->modeConnexion) : std::nullopt;
    // A hidden tab is drawn when it shows again (each connection reads the mode again).
    if (isVisible()) {
        // This call emits redessine() itself, which is why the signal is emitted by hand only in
        // the other branch. Either way a successful read emits it here once.
        _construireContenu();
    } else {
        _contenuPerime = true;
        Q_EMIT redessine();
    }
}

void EcranConfigurationMethodes::showEvent(QShowEvent* evenement)
{
    // The flag avoids a rebuild each time the tab is shown again: switching back with nothing read
    // in between keeps the widgets as they were.
    if (_contenuPerime)
        _construireContenu();
    QWidget::showEvent(evenement);
}

// --- Drawing ---

void EcranConfigurationMethodes::_construireContenu()
{
    _contenuPerime = false;
    // The same place and the same focused control after the redraw.
    const int defilementVertical = _defilement ? _defilement->verticalScrollBar()->value() : 0;
    // The focused control is remembered by name because the widget itself is about to go. This has
    // to come before the old page is hidden, since hiding a focused widget takes the focus away
    // from it.
    QString nomFocus;
    if (QWidget* focus = QApplication::focusWidget(); focus && _contenu && _contenu->isAncestorOf(focus))
        nomFocus = focus->objectName();
    // The redraw may be running inside a signal of a control on the old page, so the page is
    // hidden at once but deleted later, when control is back in the event loop.
    if (_contenu) {
        _contenu->hide();
        _contenu->deleteLater();
    }
    // The containers first, in this tab: under the application's style sheet, a finished panel
    // given a parent restyles all its widgets, so each panel is given its parent only once.
    _contenu = new QWidget(this);
    auto* colonne = new QVBoxLayout(_contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(_construireEnTete());
    _defilement = new QScrollArea(_contenu);
    _defilement->setObjectName(QStringLiteral("defilementMethodes"));
    // The inner widget follows the width of the view, so the long labels wrap instead of forcing a
    // horizontal scroll.
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* lignes = new QVBoxLayout(corps);
    _defilement->setWidget(corps);
    // The stretch gives the spare height to the scrolled part; the header stays outside it and so
    // remains in view while the table scrolls.
    colonne->addWidget(_defilement, 1);

    lignes->setContentsMargins(16, 16, 16, 16);
    lignes->setSpacing(16);
    lignes->addWidget(_construireDescription());
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(16);
    // The stretch factors share the width 4 to 6: in a row of 1016 pixels, 16 go to the gap, 400
    // to the statistics and 600 to the modes, unless a panel's minimum size asks for more.
    rangee->addWidget(_construireStatistiques(), 4);
    rangee->addWidget(_construireModesRecuperation(), 6);
    lignes->addLayout(rangee);
    _construireTableauConfiguration(lignes);
    lignes->addStretch();
    layout()->addWidget(_contenu);
    // A widget created under a parent that is already visible starts hidden. Showing it now lets
    // the scroll position and the focus be put back on a visible page.
    _contenu->show();
    // Built after the page: Tab from the tab bar enters it, in reading order.
    OrdreTabulation::suivreLecture(this);

    // The filter belongs to the page and is destroyed with it. The search sees only buttons that
    // already exist, so it must stay after the last builder; a button added later would not react
    // to Enter.
    auto* filtre = new FiltreEntreeMethodes(_contenu);
    for (QAbstractButton* bouton : _contenu->findChildren<QAbstractButton*>())
        bouton->installEventFilter(filtre);
    // setValue() clamps to the bar's current range, so the old position can be restored only once
    // the content has been built and shown.
    _defilement->verticalScrollBar()->setValue(defilementVertical);
    // The search starts from the new page, so the old one, still waiting for deletion with the
    // same names, cannot be found. A control that is gone, such as an options button replaced by a
    // padlock, simply does not get the focus back.
    if (!nomFocus.isEmpty()) {
        if (auto* cible = _contenu->findChild<QWidget*>(nomFocus))
            cible->setFocus();
    }
    // Emitted last, so that receivers find the new widgets, the scroll position and the focus in
    // place.
    Q_EMIT redessine();
}

QWidget* EcranConfigurationMethodes::_construireEnTete()
{
    auto* enTete = new QFrame;
    enTete->setObjectName(QStringLiteral("enTeteMethodes"));
    enTete->setStyleSheet(QStringLiteral("#enTeteMethodes { background: white; border-bottom: 1px solid #E0E0E0; }"));
    auto* rangee = new QHBoxLayout(enTete);
    rangee->setContentsMargins(16, 10, 16, 10);
    rangee->addWidget(pictogrammeMethodes(Pictogramme::parametres, bleuMethodes, 28));
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(libelleMethodes(traduire(QStringLiteral("configuration.methodes.titre")), 1.3, true));
    textes->addWidget(libelleMethodes(traduire(QStringLiteral("configuration.methodes.sous_titre")), 0.9, false, grisMethodes));
    rangee->addLayout(textes, 1);

    // Builds one preset button and appends it to the row, so the order of the calls is the order
    // on screen. The click handler copies p because the parameter is gone by the time of a click.
    const auto preset = [this, rangee](Preset p, Pictogramme icone, const QColor& couleur, const char* cle,
                                       const char* infobulle, const char* nom, bool actif) {
        auto* bouton = new QPushButton(Pictogrammes::icone(icone, couleur), traduire(QString::fromLatin1(cle)));
        bouton->setObjectName(QString::fromLatin1(nom));
        bouton->setToolTip(traduire(QString::fromLatin1(infobulle)));
        // The sheet replaces the native look, so the thicker border in the focus rule is what
        // shows keyboard users which button they are on.
        bouton->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 4px; padding: 4px 10px; "
                                             "background: white; color: %1; } QPushButton:disabled { color: #BDBDBD; "
                                             "border-color: #E0E0E0; } QPushButton:focus { border-width: 2px; }")
                                  .arg(couleur.name()));
        bouton->setEnabled(actif);
        connect(bouton, &QPushButton::clicked, this, [this, p] { demarrerDetache(_appliquerPreset(p)); });
        rangee->addWidget(bouton);
    };
    // Comparing an empty optional with a value gives "different". With apiSeul only the API preset
    // is enabled, with bddSeul only the database one, with apiEtBdd all three; with no known mode
    // the first two are enabled and the optimal one is not.
    const std::optional<ModeConnexion> mode = _modeConnexionServeur;
    preset(Preset::apiPourTout, Pictogramme::nuage, bleuMethodes, "configuration.methodes.api_pour_tout",
           "configuration.methodes.api_pour_tout_tooltip", "boutonApiPourTout", mode != ModeConnexion::bddSeul);
    preset(Preset::bddPourTout, Pictogramme::baseDonnees, vertMethodes, "configuration.methodes.bdd_pour_tout",
           "configuration.methodes.bdd_pour_tout_tooltip", "boutonBddPourTout", mode != ModeConnexion::apiSeul);
    preset(Preset::optimal, Pictogramme::etincelles, orangeMethodes, "configuration.methodes.optimal",
           "configuration.methodes.optimal_tooltip", "boutonOptimal", mode == ModeConnexion::apiEtBdd);
    return enTete;
}

QWidget* EcranConfigurationMethodes::_construireDescription()
{
    QFrame* panneau = panneauMethodes(QStringLiteral("descriptionMethodes"));
    // setStyleSheet() replaces the sheet set by panneauMethodes() rather than adding to it, so the
    // border and radius are stated again in full.
    panneau->setStyleSheet(QStringLiteral("#descriptionMethodes { background: #E3F2FD; border: 1px solid #BBDEFB; "
                                          "border-radius: 8px; }"));
    auto* rangee = new QHBoxLayout(panneau);
    rangee->setContentsMargins(12, 12, 12, 12);
    rangee->addWidget(pictogrammeMethodes(Pictogramme::information, bleuMethodes, 22), 0, Qt::AlignTop);
    auto* lignes = new QVBoxLayout;
    lignes->addWidget(libelleMethodes(traduire(QStringLiteral("configuration.methodes.comment_ca_fonctionne")), 1.0, true));
    for (const char* cle : {"configuration.methodes.api_prestashop", "configuration.methodes.base_donnees",
                            "configuration.methodes.operations_limitees"})
        lignes->addWidget(libelleMethodes(QStringLiteral("• ") + traduire(QString::fromLatin1(cle)), 0.95));
    rangee->addLayout(lignes, 1);
    return panneau;
}

QWidget* EcranConfigurationMethodes::_construireStatistiques()
{
    QFrame* panneau = panneauMethodes(QStringLiteral("statistiquesMethodes"));
    auto* lignes = new QVBoxLayout(panneau);
    lignes->setContentsMargins(12, 12, 12, 12);
    lignes->addWidget(libelleMethodes(traduire(QStringLiteral("configuration.methodes.repartition_methodes")), 1.0, true));
    struct Entree {
        const char* libelle;
        Pictogramme icone;
        QColor couleur;
    };
    // The keys must match the manager's statistics keys character for character, accents included.
    // They are lookup keys, while the text on screen comes from the translation key in each entry.
    const QMap<QString, Entree> apparences{
        {QStringLiteral("API"), {"configuration.methodes.api_count", Pictogramme::nuage, bleuMethodes}},
        {QStringLiteral("Base de données"), {"serveurs.base_donnees", Pictogramme::baseDonnees, vertMethodes}},
        {QStringLiteral("API seul"), {"configuration.methodes.api_seul", Pictogramme::cadenas, orangeMethodes}},
    };
    int index = 0;
    for (const auto& [cle, nombre] : _serviceMethodes->lireStatistiquesUtilisation()) {
        // A key missing from the table still gets a row with its count, but with the API's label,
        // icon and colour.
        const Entree apparence = apparences.value(cle, {"configuration.methodes.api_count", Pictogramme::nuage, bleuMethodes});
        auto* rangee = new QHBoxLayout;
        rangee->addWidget(libelleMethodes(traduire(QString::fromLatin1(apparence.libelle))), 1);
        QWidget* badge = badgeMethodes(apparence.icone, QString::number(nombre), apparence.couleur);
        // Each badge gets its own name, statistique_0, statistique_1 and so on, in the order the
        // manager gives the counts. The rename must come before the next line, which reads the new
        // name to turn the selector #badgeMethode into #statistique_0; otherwise the sheet would
        // no longer match the badge.
        badge->setObjectName(QStringLiteral("statistique_%1").arg(index++));
        badge->setStyleSheet(badge->styleSheet().replace(QStringLiteral("#badgeMethode"), u'#' + badge->objectName()));
        rangee->addWidget(badge);
        lignes->addLayout(rangee);
    }
    lignes->addStretch();
    return panneau;
}

QWidget* EcranConfigurationMethodes::_construireModesRecuperation()
{
    QFrame* panneau = panneauMethodes(QStringLiteral("modesRecuperation"));
    auto* lignes = new QVBoxLayout(panneau);
    lignes->setContentsMargins(12, 12, 12, 12);
    lignes->addWidget(libelleMethodes(traduire(QStringLiteral("configuration.methodes.modes_recuperation")), 1.0, true));

    // The line of the products' mode: its label and the drop-down.
    auto* rangee = new QHBoxLayout;
    auto* libelle = libelleMethodes(traduire(QStringLiteral("configuration.methodes.label_mode_recuperation")));
    rangee->addWidget(libelle, 1);
    auto* choix = new QComboBox;
    choix->setObjectName(QStringLiteral("choixModeRecuperation"));
    libelle->setBuddy(choix);
    // Each entry carries its enumeration value as an int, so selection and saving do not depend on
    // the order of the entries or on their translated text.
    choix->addItem(Pictogrammes::icone(Pictogramme::telechargementSimple, bleuMethodes),
                   traduire(QStringLiteral("configuration.methodes.mode_lazy")), static_cast<int>(ModeRecuperationDonnees::lazy));
    choix->addItem(Pictogrammes::icone(Pictogramme::telechargementHorsLigne, bleuMethodes),
                   traduire(QStringLiteral("configuration.methodes.mode_full")), static_cast<int>(ModeRecuperationDonnees::full));
    const ModeRecuperationDonnees mode = _serviceMethodes->lireModeRecuperation();
    // findData() gives -1 for a mode that is not in the list, and the drop-down then shows no
    // selection.
    choix->setCurrentIndex(choix->findData(static_cast<int>(mode)));
    // activated is sent for a user's choice, not for the setCurrentIndex() call above, so a redraw
    // does not write the mode back. It is also sent when the user picks the current entry again,
    // which saves it once more.
    connect(choix, &QComboBox::activated, this, [this, choix](int index) {
        const QVariant valeur = choix->itemData(index);
        if (valeur.isValid())
            demarrerDetache(_changerModeRecuperation(static_cast<ModeRecuperationDonnees>(valeur.toInt())));
    });
    rangee->addWidget(choix);
    lignes->addLayout(rangee);

    // Follows the saved mode, not the entry just picked: the text changes with the redraw that
    // comes after a successful save.
    const QString description = traduire(mode == ModeRecuperationDonnees::full
                                             ? QStringLiteral("configuration.methodes.mode_full_description")
                                             : QStringLiteral("configuration.methodes.mode_lazy_description"));
    auto* texte = new QWidget;
    texte->setObjectName(QStringLiteral("descriptionModeRecuperation"));
    auto* puces = new QVBoxLayout(texte);
    puces->setContentsMargins(0, 6, 0, 0);
    // One translated text holds all the points, separated by line breaks: "a\nb" gives two
    // bullets. Empty lines are kept by split() and would show as a bullet with no text.
    for (const QString& ligne : description.split(u'\n')) {
        auto* puce = libelleMethodes(QStringLiteral("• ") + ligne, 0.9, false, grisMethodes);
        puce->setObjectName(QStringLiteral("ligneDescriptionMode"));
        puces->addWidget(puce);
    }
    // The stretch pushes the description to the bottom of the panel when the statistics beside it
    // are taller.
    lignes->addStretch();
    lignes->addWidget(texte);
    return panneau;
}

void EcranConfigurationMethodes::_construireTableauConfiguration(QBoxLayout* dans)
{
    QFrame* tableau = panneauMethodes(QStringLiteral("tableauMethodes"));
    dans->addWidget(tableau);
    auto* lignes = new QVBoxLayout(tableau);
    lignes->setContentsMargins(0, 0, 0, 8);
    lignes->setSpacing(0);
    auto* enTete = new QWidget;
    enTete->setObjectName(QStringLiteral("enTeteTableauMethodes"));
    enTete->setStyleSheet(QStringLiteral("#enTeteTableauMethodes { background: #F5F5F5; }"));
    auto* colonnes = new QHBoxLayout(enTete);
    colonnes->setContentsMargins(16, 8, 16, 8);
    // The columns share the width 3, 2 and 1. _construireLigneOperation() repeats these factors
    // and the 16-pixel side margins, and the columns line up only while both places agree.
    colonnes->addWidget(libelleMethodes(traduire(QStringLiteral("configuration.methodes.operation")), 1.0, true), 3);
    colonnes->addWidget(libelleMethodes(traduire(QStringLiteral("commun.colonnes.methode")), 1.0, true), 2);
    auto* options = libelleMethodes(traduire(QStringLiteral("categories.popup_ajout_modification.options")), 1.0, true);
    options->setAlignment(Qt::AlignCenter);
    colonnes->addWidget(options, 1);
    lignes->addWidget(enTete);
    // The manager decides the categories, their order and the operations in each; here a title
    // band is followed by one row per operation.
    for (const auto& [cleTitre, operations] : GestionnaireConfigurationMethodes::lireOperationsParCategorie()) {
        lignes->addWidget(_construireSectionCategorie(cleTitre));
        for (const TypeOperation operation : operations)
            lignes->addWidget(_construireLigneOperation(operation));
    }
}

QWidget* EcranConfigurationMethodes::_construireSectionCategorie(const QString& cleTitre)
{
    auto* bande = new QWidget;
    bande->setObjectName(QStringLiteral("sectionMethodes"));
    bande->setStyleSheet(QStringLiteral("#sectionMethodes { background: #E3F2FD; }"));
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(16, 6, 16, 6);
    // darker(140) divides the colour's brightness by 1.4, here from 243 to about 173, so the title
    // stands out on the pale blue band.
    rangee->addWidget(libelleMethodes(traduire(cleTitre), 1.0, true, bleuMethodes.darker(140)));
    return bande;
}

QWidget* EcranConfigurationMethodes::_construireLigneOperation(TypeOperation operation)
{
    // The operation's name ends the object names of the row, the method cell and the options
    // control. It does not change between redraws, which is what lets _construireContenu() give
    // the focus back to the same row's button.
    const QString nom = nomValeur(operation);
    auto* ligne = new QWidget;
    ligne->setObjectName(QStringLiteral("ligne_") + nom);
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(16, 4, 16, 4);
    rangee->addWidget(libelleMethodes(libelle(operation)), 3);

    // The badge shows the method the manager returns, without applying the server filter below,
    // which concerns only the choices on offer.
    const MethodeOperation actuelle = _serviceMethodes->lireMethode(operation);
    const ApparenceMethode apparence = apparenceMethode(actuelle);
    QWidget* badge = badgeMethodes(apparence.icone, libelle(actuelle), apparence.couleur);
    badge->setProperty("methode", nomValeur(actuelle));
    auto* cellule = new QWidget;
    cellule->setObjectName(QStringLiteral("methode_") + nom);
    cellule->setProperty("methode", nomValeur(actuelle));
    auto* celluleRangee = new QHBoxLayout(cellule);
    celluleRangee->setContentsMargins(0, 0, 0, 0);
    celluleRangee->addWidget(badge);
    celluleRangee->addStretch();
    rangee->addWidget(cellule, 2);

    const QList<MethodeOperation> possibles =
        _filtrerMethodesSelonServeur(GestionnaireConfigurationMethodes::lireMethodesDisponibles(operation));
    QWidget* options = nullptr;
    // With no method or a single one there is nothing to choose, so a padlock takes the button's
    // place. For instance, api and baseDonnees under bddSeul leave only baseDonnees, hence the
    // padlock; under apiEtBdd both remain and the menu is built.
    if (possibles.size() < 2) {
        options = pictogrammeMethodes(Pictogramme::cadenas, QColor(0xBD, 0xBD, 0xBD), 20);
        options->setObjectName(QStringLiteral("cadenas_") + nom);
    } else {
        auto* bouton = new QToolButton;
        bouton->setObjectName(QStringLiteral("options_") + nom);
        bouton->setIcon(Pictogrammes::icone(Pictogramme::menuVertical, grisMethodes));
        bouton->setAutoRaise(true);
        // A plain click opens the menu at once, since the button has no action of its own.
        bouton->setPopupMode(QToolButton::InstantPopup);
        bouton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bouton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        bouton->setToolTip(libelle(operation));
        bouton->setAccessibleName(libelle(operation));
        // The button is made the menu's parent because setMenu() does not take ownership; the menu
        // is thus destroyed with the button at the next redraw.
        auto* menu = new QMenu(bouton);
        for (const MethodeOperation methode : possibles) {
            const ApparenceMethode a = apparenceMethode(methode);
            QAction* action = menu->addAction(Pictogrammes::icone(a.icone, a.couleur), libelle(methode));
            action->setData(nomValeur(methode));
            // The operation and the method are captured by value, as the loop variable no longer
            // exists when the entry is chosen. The menu also lists the method already in use.
            connect(action, &QAction::triggered, this,
                    [this, operation, methode] { demarrerDetache(_changerMethode(operation, methode)); });
        }
        bouton->setMenu(menu);
        options = bouton;
    }
    auto* zoneOptions = new QHBoxLayout;
    zoneOptions->addStretch();
    zoneOptions->addWidget(options);
    zoneOptions->addStretch();
    rangee->addLayout(zoneOptions, 1);
    return ligne;
}

QList<MethodeOperation> EcranConfigurationMethodes::_filtrerMethodesSelonServeur(const QList<MethodeOperation>& methodes) const
{
    // An unknown mode is treated like apiEtBdd: the list comes back whole.
    if (!_modeConnexionServeur || *_modeConnexionServeur == ModeConnexion::apiEtBdd)
        return methodes;
    // The comparison is exact: in a single-backend mode just baseDonnees or api can remain, and
    // the methods apiSeul and bddSeul are dropped. An operation that offers only apiSeul therefore
    // gives an empty list, which its row shows as a padlock.
    const MethodeOperation seule =
        *_modeConnexionServeur == ModeConnexion::bddSeul ? MethodeOperation::baseDonnees : MethodeOperation::api;
    QList<MethodeOperation> restantes;
    for (const MethodeOperation m : methodes)
        if (m == seule)
            restantes.append(m);
    return restantes;
}

// --- Changes ---

QCoro::Task<> EcranConfigurationMethodes::_changerMethode(TypeOperation operation, MethodeOperation methode)
{
    // The parameters are taken by value and so live in the coroutine's frame; the tab does not,
    // hence the guarded pointer, created before the first await.
    QPointer<EcranConfigurationMethodes> garde(this);
    const std::shared_ptr<GestionnaireConfigurationMethodes> service = _serviceMethodes;
    // Carries the failure out of the catch block: an empty text means the save succeeded.
    QString erreur;
    try {
        co_await service->definirMethode(operation, methode);
    } catch (...) {
        erreur = texteErreur(std::current_exception());
    }
    // Tested before the error is looked at, because both messages need the tab as their parent.
    // The save itself is not undone if the tab has gone.
    if (!garde)
        co_return;
    if (!erreur.isEmpty()) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.erreur_generique"),
                                                            {{QStringLiteral("erreur"), erreur}}));
        co_return;
    }
    // Awaited so that, on a visible tab, the new badge is drawn before the success message
    // appears. The tab can also disappear during this second wait, so it is tested again
    // afterwards.
    co_await _chargerModeServeurActuel();
    if (garde)
        HelperScreen::afficherSnackBarSucces(
            this, traduire(QStringLiteral("configuration.methode_mise_a_jour"), {{QStringLiteral("operation"), libelle(operation)}}));
}

QCoro::Task<> EcranConfigurationMethodes::_changerModeRecuperation(ModeRecuperationDonnees mode)
{
    QPointer<EcranConfigurationMethodes> garde(this);
    // Held locally for the same reason as in _changerMethode(): the save may finish after the tab
    // is destroyed.
    const std::shared_ptr<GestionnaireConfigurationMethodes> service = _serviceMethodes;
    QString erreur;
    try {
        co_await service->definirModeRecuperationGlobal(mode);
    } catch (...) {
        erreur = texteErreur(std::current_exception());
    }
    if (!garde)
        co_return;
    if (!erreur.isEmpty()) {
        HelperScreen::afficherSnackBarErreur(this, traduire(QStringLiteral("commun.erreur_generique"),
                                                            {{QStringLiteral("erreur"), erreur}}));
        co_return;
    }
    // The redraw also brings the drop-down and the description under it in line with the saved
    // mode. A failed save returns above and does not redraw.
    co_await _chargerModeServeurActuel();
    if (garde)
        HelperScreen::afficherSnackBarSucces(
            this, traduire(QStringLiteral("configuration.methodes.mode_recuperation_mis_a_jour"),
                           {{QStringLiteral("type"), QStringLiteral("produits")},
                            {QStringLiteral("mode"), mode == ModeRecuperationDonnees::full ? QStringLiteral("Full")
                                                                                           : QStringLiteral("Lazy")}}));
}

QCoro::Task<> EcranConfigurationMethodes::_appliquerPreset(Preset preset)
{
    // Keeps the texts and the colour of one preset together. The pointers refer to string
    // literals, so they stay valid across the awaits.
    struct Definition {
        const char* confirmation;
        const char* succes;
        const char* echec;
        QColor couleur;
    };
    // Anything other than the first two presets counts as the optimal one, here and in the calls
    // below; a new preset needs its own branch in both places.
    const Definition definition =
        preset == Preset::apiPourTout
            ? Definition{"configuration.methodes.messages.confirmer_api_pour_tout",
                         "configuration.methodes.messages.configuration_api_appliquee",
                         "configuration.methodes.messages.erreur_configuration_api", bleuMethodes}
        : preset == Preset::bddPourTout
            ? Definition{"configuration.methodes.messages.confirmer_bdd_pour_tout",
                         "configuration.methodes.messages.configuration_bdd_appliquee",
                         "configuration.methodes.messages.erreur_configuration_bdd", vertMethodes}
            : Definition{"configuration.methodes.messages.confirmer_optimal", "configuration.methodes.messages.optimal_succes",
                         "configuration.methodes.messages.erreur_configuration_optimale", orangeMethodes};
    QPointer<EcranConfigurationMethodes> garde(this);
    // Kept in a named variable so that the question lives in the coroutine's frame for as long as
    // the dialog is open.
    const DemandeConfirmation demande = demandePresetMethodes(QString::fromLatin1(definition.confirmation), definition.couleur);
    const bool oui = co_await DialogConfirmation::demander(this, demande);
    // The tab may be destroyed while the dialog is open. This test must come before the next line,
    // which reads a member of the tab. A refusal ends here with nothing written and no message.
    if (!garde || !oui)
        co_return;
    const std::shared_ptr<GestionnaireConfigurationMethodes> service = _serviceMethodes;
    QString erreur;
    try {
        // The optimal preset sets up the use of both backends, which matches its button being
        // enabled only in apiEtBdd mode.
        if (preset == Preset::apiPourTout)
            co_await service->configurerApiPourTout();
        else if (preset == Preset::bddPourTout)
            co_await service->configurerBddPourTout();
        else
            co_await service->configurerModeApiEtBdd();
    } catch (...) {
        erreur = texteErreur(std::current_exception());
    }
    if (!garde)
        co_return;
    if (!erreur.isEmpty()) {
        // The failure texts of the presets take the error under the name "details", whereas the
        // generic message of the other changes takes it under "erreur".
        HelperScreen::afficherSnackBarErreur(
            this, traduire(QString::fromLatin1(definition.echec), {{QStringLiteral("details"), erreur}}));
        co_return;
    }
    // A preset can change many rows and the counts at once; the full redraw takes them all from
    // the manager again before success is announced.
    co_await _chargerModeServeurActuel();
    if (garde)
        HelperScreen::afficherSnackBarSucces(this, traduire(QString::fromLatin1(definition.succes)));
}
