/*
 * Turns option structs into data grids, and into a configuration tab that hosts one. Columns come
 * from construireColonne; a list of them passes through construireDataGridComplet, which settles
 * the configuration, and then construireDataGrid, which creates the widget and runs the loaded
 * callback. The configuration tab lays out a header band, then shows an error panel, an empty
 * panel or a read-only grid built along that same path. The structs are taken by value and moved
 * from stage to stage, so a field has to be read before the step that moves it away.
 */
#include "presentation/widgets/helper_screen.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/onglet_configuration.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/widget_etat_vide.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The literal is a packed ARGB value. This QColor constructor ignores the alpha byte, so the
// colour is opaque with red 0x32, green 0x82 and blue 0xDC.
const QColor couleurAccentOnglet(0xFF3282DC);

// A button whose text is a translation key, read again at each change of the interface language.
class BoutonTraduit : public QPushButton {
public:
    // The base class is initialised before the member, so the key is still intact when it is
    // translated and is moved into _cle afterwards.
    explicit BoutonTraduit(QString cle) : QPushButton(traduire(cle)), _cle(std::move(cle)) {}

protected:
    void changeEvent(QEvent* evenement) override
    {
        if (evenement->type() == QEvent::LanguageChange)
            setText(traduire(_cle));
        QPushButton::changeEvent(evenement);
    }

private:
    QString _cle;
};

} // namespace

// Base configuration for the grids built here. The row height falls back to 48 when the caller
// gives none.
ConfigurationGrille HelperScreen::obtenirConfigurationGrille(std::optional<int> hauteurLigne)
{
    ConfigurationGrille configuration;
    configuration.raccourcis.insert(QKeyCombination(Qt::NoModifier, Qt::Key_Tab).toCombined(),
                                    std::make_shared<ActionTabSansSelection>());
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so a shortcut on Key_Tab plus
    // Shift would not be hit.
    configuration.raccourcis.insert(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab).toCombined(),
                                    std::make_shared<ActionShiftTabSansSelection>());
    configuration.hauteurLigne = hauteurLigne.value_or(48);
    configuration.couleurLigneCourante = couleurAccentOnglet;
    // Only this copy of the accent becomes a 5% tint; the border below is assigned from the
    // constant again and stays opaque.
    configuration.couleurLigneCourante.setAlphaF(0.05);
    configuration.couleurBordureCelluleCourante = couleurAccentOnglet;
    return configuration;
}

ConfigurationGrille HelperScreen::obtenirConfigurationGrilleLecture(std::optional<int> rowHeight)
{
    ConfigurationGrille configuration = obtenirConfigurationGrille(rowHeight);
    configuration.ajusterALaLargeur = true;
    return configuration;
}

ColonneGrille HelperScreen::construireColonne(const QString& champ, const QString& titre)
{
    return construireColonne(champ, titre, OptionsColonne{});
}

// Fills the column from the options, moving callbacks and lists out of them on the way. A few
// lines depend on that order, so take care when rearranging the assignments.
ColonneGrille HelperScreen::construireColonne(const QString& champ, const QString& titre, OptionsColonne options)
{
    ColonneGrille colonne;
    colonne.champ = champ;
    colonne.titre = titre;
    colonne.type = options.type;
    // A width map without this field is the caller's slip: the default width then.
    int largeur = 100;
    // An explicit width wins over the width map, and the map wins over the default of 100.
    if (options.width)
        largeur = *options.width;
    else if (options.largeurMap && options.largeurMap->contains(champ))
        largeur = options.largeurMap->value(champ);
    colonne.largeurMinimale = options.minimumWidth;
    // The minimum has the last word: a width of 40 with a minimum of 60 gives 60, while 120 stays
    // 120.
    colonne.largeur = qMax(largeur, options.minimumWidth);
    colonne.alignement = options.textAlign;
    // Either option is enough to lock the column: readOnly set, or allowEditing cleared.
    colonne.lectureSeule = options.readOnly || !options.allowEditing;
    colonne.triable = options.allowSorting;
    colonne.filtrable = options.allowFiltering;
    colonne.deplacable = true;
    // Has to be read before titleRenderer is moved out two lines below. A column that draws its
    // own title gets no column menu.
    colonne.menuColonne = !options.titleRenderer;
    colonne.rendu = std::move(options.renderer);
    colonne.renduTitre = std::move(options.titleRenderer);
    colonne.masquee = options.hide;
    colonne.filtresSaisie = std::move(options.inputFormatters);
    colonne.couleurFond = options.backgroundColor;
    colonne.marquage = std::move(options.marquage);
    // Tests colonne.rendu because options.renderer has already been moved from. A cell with its
    // own renderer gets the full area and does its own insetting, as the one from
    // wrapperCelluleAvecValeur does with 8 pixels a side.
    colonne.marge = colonne.rendu ? 0 : options.padding;
    colonne.selecteurBoutiques = options.selecteurBoutiques;
    colonne.infobulle = std::move(options.tooltip);
    colonne.cleTri = std::move(options.sortKey);
    colonne.format = std::move(options.format);
    colonne.choix = std::move(options.choix);
    colonne.rechercheChoix = options.rechercheChoix;
    colonne.indiceRecherche = std::move(options.indiceRecherche);
    return colonne;
}

GrilleDonnees* HelperScreen::construireDataGridComplet(bool editable, QList<ColonneGrille> colonnes, int numero,
                                                       QList<LigneGrille> lignes, OptionsDataGrid options,
                                                       QWidget* parent)
{
    // A read-only grid loses column moving and the column menu whatever construireColonne decided.
    // The list is a by-value parameter, so these writes do not reach a list the caller kept.
    if (!editable) {
        for (ColonneGrille& colonne : colonnes) {
            colonne.deplacable = false;
            colonne.menuColonne = false;
        }
    }
    // A configuration supplied by the caller is used whole, and rowHeight is then ignored;
    // rowHeight counts only for the default configuration.
    ConfigurationGrille configuration =
        options.configuration ? std::move(*options.configuration) : obtenirConfigurationGrille(options.rowHeight);
    // The number becomes the grid's object name: 7 gives "datagrid_7".
    return construireDataGrid(editable, std::move(colonnes), QStringLiteral("datagrid_") + QString::number(numero),
                              std::move(lignes), std::move(configuration), options.allowFiltering,
                              std::move(options.evenements), parent);
}

GrilleDonnees* HelperScreen::construireDataGrid(bool editable, QList<ColonneGrille> colonnes, const QString& cle,
                                                QList<LigneGrille> lignes, ConfigurationGrille configuration,
                                                bool allowFiltering, EvenementsGrille evenements, QWidget* parent)
{
    // Taken out before the events are moved into the grid, because this function calls it itself
    // once the grid exists.
    auto surCharge = std::move(evenements.onLoaded);
    auto* grille = new GrilleDonnees(std::move(colonnes), std::move(lignes), editable, allowFiltering,
                                     std::move(configuration), std::move(evenements), parent);
    grille->setObjectName(cle);
    // Runs synchronously, after the object name is set but before the caller receives the pointer
    // or puts the grid in a layout. The callback must work with its argument, not with a variable
    // the caller is about to assign.
    if (surCharge)
        surCharge(grille);
    return grille;
}

ToggleBooleen* HelperScreen::construireToggleBooleen(bool valeur, QWidget* parent)
{
    return new ToggleBooleen(valeur, parent);
}

// Scrolls after a delay of 150 ms. The row count is checked at the time of the call, so a grid
// that is empty now does not scroll even if rows arrive before the delay ends.
void HelperScreen::scrollerVersDerniereLigne(GrilleDonnees* grille)
{
    if (!grille || grille->nombreLignes() == 0)
        return;
    // With the grid as context object, Qt drops the timer call if the grid is destroyed first; the
    // QPointer guards the same case inside the lambda.
    QTimer::singleShot(150, grille, [g = QPointer<GrilleDonnees>(grille)] {
        if (g)
            g->afficherDerniereLigne();
    });
}

// Builds the band for all three outcomes, then lets the first matching case choose the content
// below it. The page belongs to the given parent, and the band and its widgets to the page.
QWidget* HelperScreen::construireOngletConfiguration(OngletConfiguration onglet, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    auto* bande = new QWidget(page);
    bande->setObjectName(QStringLiteral("bandeOngletConfiguration"));
    bande->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and border on the band itself; a bare rule would
    // cascade to the labels and buttons inside it.
    bande->setStyleSheet(QStringLiteral("#bandeOngletConfiguration { background: %1; border-bottom: 1px solid %2; }")
                             .arg(ConstantesInterface::couleurBleuTresClair().name(), couleurAccentOnglet.name()));
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(16, 10, 16, 10);
    rangee->setSpacing(10);
    auto* icone = new QLabel(bande);
    icone->setPixmap(Pictogrammes::icone(onglet.icone, couleurAccentOnglet).pixmap(24, 24));
    rangee->addWidget(icone);
    auto* titre = new QLabel(onglet.titre, bande);
    QFont police = titre->font();
    police.setPixelSize(20);
    police.setBold(true);
    titre->setFont(police);
    titre->setStyleSheet(QStringLiteral("color: %1;").arg(couleurAccentOnglet.name()));
    rangee->addWidget(titre);
    rangee->addStretch(1);
    // Adding them to the band's layout reparents these buttons to the band, so they are destroyed
    // with the page. The stretch before them pushes them to the right, ahead of the count.
    for (QWidget* bouton : onglet.boutonsSupplementaires)
        rangee->addWidget(bouton);
    // Shows the number supplied in nombre, not the size of lignes, and the text is set once when
    // the tab is built.
    auto* compte = new QLabel(traduire(onglet.cleCompte, {{QStringLiteral("count"), onglet.nombre}}), bande);
    compte->setObjectName(QStringLiteral("puceCompte"));
    compte->setStyleSheet(QStringLiteral("#puceCompte { background: white; color: %1; border: 1px solid %1;"
                                         " border-radius: 11px; padding: 3px 10px; }")
                              .arg(couleurAccentOnglet.name()));
    rangee->addWidget(compte);
    auto* synchroniser = new QToolButton(bande);
    synchroniser->setObjectName(QStringLiteral("boutonSynchroniser"));
    synchroniser->setIcon(Pictogrammes::icone(Pictogramme::nuageTelechargement, Qt::white));
    synchroniser->setIconSize(QSize(20, 20));
    synchroniser->setFixedSize(36, 36);
    synchroniser->setToolTip(onglet.infobulleSynchroniser);
    // The button has an icon and no text, so assistive tools need this name to announce it.
    synchroniser->setAccessibleName(onglet.infobulleSynchroniser);
    // The 18 pixel radius is half the fixed size of 36, which makes the button a circle.
    synchroniser->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 18px; }")
                                    .arg(couleurAccentOnglet.name()));
    // The handler is copied, not moved, since the empty panel below connects the same one to its
    // own button.
    if (onglet.onSynchroniser)
        QObject::connect(synchroniser, &QToolButton::clicked, synchroniser, onglet.onSynchroniser);
    rangee->addWidget(synchroniser);
    colonne->addWidget(bande);

    // Both conditions matter: when there are rows, the error is passed over here and the grid is
    // shown.
    if (onglet.lignes.isEmpty() && onglet.erreur) {
        // A failed load is no empty list: its message and the retry, not the offer to fetch.
        auto* erreur = WidgetEtatVide::erreur(*onglet.erreur, std::move(onglet.onReessayer), page);
        erreur->setObjectName(QStringLiteral("erreurOngletConfiguration"));
        colonne->addWidget(erreur, 1);
        return page;
    }
    if (onglet.lignes.isEmpty()) {
        // Column titles over nothing tell the user nothing: say the list is empty and offer to fetch it.
        auto* recuperer = new BoutonTraduit(QStringLiteral("commun.synchroniser"));
        recuperer->setIcon(Pictogrammes::icone(Pictogramme::nuageTelechargement, Qt::white));
        recuperer->setObjectName(QStringLiteral("boutonSynchroniserOngletVide"));
        // The normal state has no border, so the darker focus border is what shows keyboard focus.
        recuperer->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px;"
                                                " padding: 8px 16px; } QPushButton:focus { border: 2px solid %2; }")
                                     .arg(couleurAccentOnglet.name(), couleurAccentOnglet.darker(140).name()));
        if (onglet.onSynchroniser)
            QObject::connect(recuperer, &QPushButton::clicked, recuperer, onglet.onSynchroniser);
        colonne->addWidget(new WidgetEtatVide(onglet.icone, TexteEtatVide::cle(QStringLiteral("messages.aucune_donnee")),
                                              TexteEtatVide::cle(QStringLiteral("configuration.onglet_vide_description")),
                                              std::nullopt, {}, std::nullopt, recuperer, page),
                           1);
        return page;
    }

    // Fills in the grey only where the column has no background of its own.
    for (ColonneGrille& c : onglet.colonnes) {
        if (!c.couleurFond)
            c.couleurFond = ConstantesInterface::couleurGrisTresClair();
    }
    OptionsDataGrid options;
    options.allowFiltering = true;
    // No row height is passed, so rows take the default of 48. Since a configuration is set,
    // construireDataGridComplet will not build another.
    options.configuration = obtenirConfigurationGrilleLecture();
    options.evenements.onLoaded = std::move(onglet.onLoaded);
    options.evenements.onRowSecondaryTap = std::move(onglet.onRowSecondaryTap);
    options.evenements.rowColorCallback = std::move(onglet.rowColorCallback);
    options.evenements.cellColorCallback = std::move(onglet.cellColorCallback);
    colonne->addWidget(construireDataGridComplet(false, std::move(onglet.colonnes), onglet.numeroGrille,
                                                 std::move(onglet.lignes), std::move(options), page),
                       1);
    return page;
}
