/*
 * Builds a modal form for adding, editing or cloning a server profile, tests its SQL or API
 * connection, and hands the finished profile to a callback. The constructor fills the widgets,
 * records their starting state and only then connects the change handlers. After that, a change of
 * mode or API type decides which fields show, and validation skips the hidden ones. Saving
 * completes the address, validates, then builds a Serveur for the owner, who closes the dialog or
 * calls refuserSauvegarde. Tests are coroutines that share one routine and must survive the dialog
 * being closed while they wait.
 */
#include "presentation/widgets/dialogs/dialog_ajout_serveur.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/presse_papiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/uuid.h"
#include "presentation/widgets/controle_segmente.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_test_connexion.h"
#include "presentation/widgets/helper_dialog.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor orangeEditeurServeur(0xFF, 0x98, 0x00);
const QColor rougeEditeurServeur(0xE5, 0x39, 0x35);
const QColor vertEditeurServeur(0x43, 0xA0, 0x47);
const QColor bleuEditeurServeur(0x21, 0x96, 0xF3);
const QColor grisEditeurServeur(0x75, 0x75, 0x75);
const QString sourceEditeurServeur = QStringLiteral("DialogAjoutServeur");
// Identifier of the throwaway profile that the tests run with. _construireServeurSauvegarde
// replaces it with the edited profile's own identifier or a new UUID, so it doesn't reach the save
// callback.
const QString identifiantServeurTemporaire = QStringLiteral("test-temp");
// Text form of the default port. portSaisi and the profile builders use the number 3306 for the
// same purpose, so all of them have to change together.
const QString portParDefautEditeur = QStringLiteral("3306");
// Stands in for a blank table prefix, both when the prefix is checked and when a profile is built.
const QString prefixeParDefautEditeur = QStringLiteral("ps_");

// The keys of the eleven fields, in the order of the form.
const QStringList clesChampsServeur{
    QStringLiteral("nom"),           QStringLiteral("hote"),          QStringLiteral("port"),
    QStringLiteral("baseDonnees"),   QStringLiteral("utilisateur"),   QStringLiteral("motDePasse"),
    QStringLiteral("prefixeTable"),  QStringLiteral("urlWebservice"), QStringLiteral("cleWebservice"),
    QStringLiteral("clientId"),      QStringLiteral("clientSecret")};

// Returns a label without a parent; the layout it is added to gives it one. The size is a factor
// of the current font, so a 10 point font gives an 11 point heading.
QLabel* titreSectionEditeur(const QString& cle)
{
    auto* titre = new QLabel(traduire(cle));
    QFont police = titre->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.1);
    titre->setFont(police);
    QPalette palette = titre->palette();
    palette.setColor(QPalette::WindowText, bleuEditeurServeur.darker(130));
    titre->setPalette(palette);
    return titre;
}

QLabel* petitTexteEditeur(const QColor& couleur)
{
    auto* texte = new QLabel;
    // Plain text, because these labels also carry validation messages and anything that looks like
    // markup has to appear as typed.
    texte->setTextFormat(Qt::PlainText);
    texte->setWordWrap(true);
    QFont police = texte->font();
    police.setPointSizeF(police.pointSizeF() * 0.85);
    texte->setFont(police);
    QPalette palette = texte->palette();
    palette.setColor(QPalette::WindowText, couleur);
    texte->setPalette(palette);
    return texte;
}

// A framed panel with a bold heading over its content.
QWidget* panneauEditeur(const QString& cleTitre, QWidget* contenu)
{
    auto* panneau = new QFrame;
    panneau->setObjectName(QStringLiteral("panneauEditeurServeur"));
    // The selector names the panel, so the border and background don't spread to the widgets
    // inside it.
    panneau->setStyleSheet(
        QStringLiteral("#panneauEditeurServeur { border: 1px solid #E0E0E0; border-radius: 8px; background: #FAFAFA; }"));
    auto* colonne = new QVBoxLayout(panneau);
    colonne->setContentsMargins(12, 8, 12, 12);
    auto* titre = new QLabel(traduire(cleTitre));
    QFont police = titre->font();
    police.setBold(true);
    titre->setFont(police);
    colonne->addWidget(titre);
    colonne->addWidget(contenu);
    return panneau;
}

// An icon-only button drawn as its icon alone (the theme paints buttons blue), with a ring
// while it has the focus.
void styleBoutonIconeEditeur(QPushButton* bouton)
{
    bouton->setFlat(true);
    bouton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 4px; }"
                                         "QPushButton:focus { border: 1px solid #1976D2; border-radius: 4px; }"
                                         "QPushButton:hover { background: #EEEEEE; border-radius: 4px; }"));
}

// A spinner laid over the left of a button, where its icon is while it runs.
IndicateurRotatif* rondDansBoutonEditeur(QPushButton* bouton, const QColor& couleur)
{
    auto* rond = new IndicateurRotatif(couleur, 16, 2, bouton);
    // The spinner is a child of the button but in no layout, so it is placed by hand. It stays
    // hidden until _actualiserBoutons sees its task running.
    rond->move(10, 8);
    rond->hide();
    return rond;
}

// The kind-of-API tile: a radio mark and its title, the version under it; a click anywhere on
// the tile chooses it.
class TuileTypeApiEditeur : public QFrame {
public:
    // Adding the radio to this layout makes the tile its parent. The caller keeps its own pointer
    // to read the state, and the tile must not outlive the radio it clicks.
    TuileTypeApiEditeur(QRadioButton* radio, const QString& sousTitre, const QString& infobulle)
        : _radio(radio)
    {
        setObjectName(QStringLiteral("tuileTypeApi"));
        setStyleSheet(QStringLiteral("#tuileTypeApi { border: 1px solid #BDBDBD; border-radius: 8px; background: white; }"));
        setToolTip(infobulle);
        radio->setToolTip(infobulle);
        auto* colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(10, 8, 10, 8);
        colonne->addWidget(radio);
        auto* version = petitTexteEditeur(grisEditeurServeur);
        version->setText(sousTitre);
        // The left margin indents the version text below the radio's title instead of its mark.
        version->setContentsMargins(24, 0, 0, 0);
        colonne->addWidget(version);
    }

protected:
    void mousePressEvent(QMouseEvent* evenement) override
    {
        // Presses on the frame or on the version label arrive here, while the radio handles its
        // own. click() goes through the normal toggle, so the handlers connected to the radio run
        // as if it had been pressed directly. Other mouse buttons choose nothing.
        if (evenement->button() == Qt::LeftButton)
            _radio->click();
        QFrame::mousePressEvent(evenement);
    }

private:
    QRadioButton* _radio;
};

bool estAdresseLocaleOuIpv4(const QString& hote)
{
    static const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    return hote == QLatin1String("localhost") || hote == QLatin1String("127.0.0.1") || ipv4.match(hote).hasMatch();
}

// The port field's integer, 3306 when blank; none when it is not a port.
std::optional<qint64> portSaisi(const QString& texte)
{
    const QString net = texte.trimmed();
    if (net.isEmpty())
        return 3306;
    // toInt reports failure through ok, since 0 alone could be either a typed zero or unreadable
    // text.
    bool ok = false;
    const int port = net.toInt(&ok);
    // Examples: " 3307 " gives 3307, while "0", "70000" and "12a" give none. Callers can therefore
    // tell a wrong port from a blank one, which has already returned 3306.
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Turns an empty field back into an absent value. It is the reverse of the value_or(QString())
// used when the form is filled, so a profile without client credentials keeps none after a round
// trip.
std::optional<QString> texteOuAbsent(const QString& texte)
{
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}

} // namespace

DialogAjoutServeur::DialogAjoutServeur(std::optional<Serveur> serveurAModifier, std::optional<Serveur> serveurACloner,
                                       std::function<void(Serveur)> onSauvegarder, std::function<void()> onAnnuler,
                                       QWidget* parent)
    : QDialog(parent),
      _serveurAModifier(std::move(serveurAModifier)),
      _serveurACloner(std::move(serveurACloner)),
      _onSauvegarder(std::move(onSauvegarder)),
      _onAnnuler(std::move(onAnnuler)),
      _serviceTest(obtenirInstance<ServiceTestConnexion>())
{
    // A profile to edit wins over one to clone if both are given. This must be set before
    // _construire, which picks the title and the icon from it.
    _but = _serveurAModifier ? But::modification : (_serveurACloner ? But::clonage : But::ajout);
    setObjectName(QStringLiteral("dialogAjoutServeur"));
    setModal(true);
    // Qt deletes the dialog once it is closed, so the owner must not use its pointer afterwards,
    // and a running test has to check that the dialog still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(600, 700);
    // The order of these five calls matters. The widgets must exist before they are filled, the
    // starting state must be read after the filling, and the handlers come after both so that the
    // filling isn't taken for a user's change. Since no handler has run by then, the visibility
    // has to be applied once by hand.
    _construire();
    _initialiserControleurs();
    _sauvegarderValeursInitiales();
    _ajouterListenersModifications();
    _appliquerVisibilite();
    _champs[QStringLiteral("nom")].edition->setFocus();
}

// The fields are children of the dialog and go with it.
DialogAjoutServeur::~DialogAjoutServeur() = default;

// Qt sends both the Escape key and the window's own close button here. With unsaved changes the
// call does nothing and the form stays open, so a stray key can't lose what was typed. The Cancel
// button takes another way out, through _annuler.
void DialogAjoutServeur::reject()
{
    if (_aDesModifications)
        return;
    QDialog::reject();
}

// --- Building ---

void DialogAjoutServeur::_construire()
{
    const QString titre = _but == But::modification ? traduire(QStringLiteral("serveurs.modifier_serveur"))
                          : _but == But::clonage     ? traduire(QStringLiteral("serveurs.cloner_serveur"))
                                                     : traduire(QStringLiteral("serveurs.ajouter_serveur"));
    // _construireEnTete reads this title back through windowTitle(), so it has to be set before
    // the header is built.
    setWindowTitle(titre);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 16, 20, 16);
    colonne->setSpacing(12);
    colonne->addWidget(_construireEnTete());
    // The window has a fixed size while the height of the form depends on the mode, so only the
    // form scrolls. The header, the refusal message and the buttons stay in view.
    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidget(_construireFormulaire());
    colonne->addWidget(defilement, 1);
    _refus = new QLabel;
    _refus->setObjectName(QStringLiteral("refusSauvegarde"));
    // The reason comes from the owner of the dialog, so it is shown literally and never read as
    // markup.
    _refus->setTextFormat(Qt::PlainText);
    _refus->setWordWrap(true);
    _refus->setStyleSheet(QStringLiteral("color: %1; background: #FFEBEE; border-radius: 4px; padding: 8px;")
                              .arg(rougeEditeurServeur.name()));
    // Takes no room until refuserSauvegarde shows it; the next save that passes validation hides
    // it again.
    _refus->hide();
    colonne->addWidget(_refus);
    colonne->addWidget(_construireBoutons());
}

QWidget* DialogAjoutServeur::_construireEnTete()
{
    auto* enTete = new QWidget;
    auto* rangee = new QHBoxLayout(enTete);
    rangee->setContentsMargins(0, 0, 0, 0);
    const Pictogramme icone = _but == But::modification ? Pictogramme::modifier
                              : _but == But::clonage     ? Pictogramme::cloner
                                                         : Pictogramme::ajouter;
    auto* image = new QLabel;
    image->setPixmap(Pictogrammes::icone(icone, bleuEditeurServeur).pixmap(28, 28));
    rangee->addWidget(image);
    auto* titre = new QLabel(windowTitle());
    titre->setObjectName(QStringLiteral("titreEditeurServeur"));
    QFont police = titre->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.4);
    titre->setFont(police);
    rangee->addWidget(titre, 1);
    // The button has no text, so the accessible name set below is what a screen reader can
    // announce.
    auto* fermer = new QPushButton(Pictogrammes::icone(Pictogramme::fermer, grisEditeurServeur), QString());
    fermer->setObjectName(QStringLiteral("boutonFermer"));
    styleBoutonIconeEditeur(fermer);
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    // Goes to _annuler and not to reject(), so this cross closes the form even when there are
    // unsaved changes.
    connect(fermer, &QPushButton::clicked, this, [this] { _annuler(); });
    rangee->addWidget(fermer);
    return enTete;
}

// Builds one field as a block holding its label, input, help line and error line, and registers it
// under its key. The object names are derived from the key, such as champ_port and erreur_port.
// The reference returned is to the entry in _champs; callers here read bloc from it at once and
// look the field up again later, which avoids holding it across further insertions.
DialogAjoutServeur::Champ& DialogAjoutServeur::_creerChamp(const QString& cle, bool secret)
{
    Champ champ;
    champ.bloc = new QWidget;
    champ.bloc->setObjectName(QStringLiteral("bloc_") + cle);
    auto* colonne = new QVBoxLayout(champ.bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(3);
    champ.libelle = new QLabel;
    champ.libelle->setObjectName(QStringLiteral("libelle_") + cle);
    colonne->addWidget(champ.libelle);
    champ.edition = new QLineEdit;
    champ.edition->setObjectName(QStringLiteral("champ_") + cle);
    // Ties the label to the input, so a mnemonic in the label and assistive tools lead to the
    // right field.
    champ.libelle->setBuddy(champ.edition);
    if (!secret) {
        colonne->addWidget(champ.edition);
    } else {
        // Hidden as typed; the eye shows or hides this field's text only.
        champ.edition->setEchoMode(QLineEdit::Password);
        auto* rangee = new QHBoxLayout;
        rangee->setSpacing(4);
        rangee->addWidget(champ.edition, 1);
        auto* oeil = new QPushButton;
        oeil->setObjectName(QStringLiteral("oeil_") + cle);
        styleBoutonIconeEditeur(oeil);
        oeil->setFixedWidth(34);
        // A separate pointer for the lambdas, because the local champ is gone by the time the eye
        // is clicked. The widget itself lives as long as the dialog.
        QLineEdit* edition = champ.edition;
        const auto actualiser = [oeil, edition] {
            // The icon and its tooltip name what a click will do, not the present state: while the
            // text is hidden they offer to show it.
            const bool cache = edition->echoMode() == QLineEdit::Password;
            oeil->setIcon(Pictogrammes::icone(cache ? Pictogramme::visibilite : Pictogramme::visibiliteBarree,
                                              grisEditeurServeur));
            const QString texte = traduire(cache ? QStringLiteral("commun.afficher") : QStringLiteral("commun.masquer"));
            oeil->setToolTip(texte);
            oeil->setAccessibleName(texte);
        };
        // Sets the first icon and tooltip; later calls come from the click below, after the echo
        // mode has been flipped.
        actualiser();
        connect(oeil, &QPushButton::clicked, this, [edition, actualiser] {
            edition->setEchoMode(edition->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
            actualiser();
        });
        rangee->addWidget(oeil);
        colonne->addLayout(rangee);
    }
    champ.aide = petitTexteEditeur(grisEditeurServeur);
    // Hidden by default, so a field without help text leaves no gap. The form shows the line again
    // for the fields that have one.
    champ.aide->hide();
    colonne->addWidget(champ.aide);
    champ.erreur = petitTexteEditeur(rougeEditeurServeur);
    champ.erreur->setObjectName(QStringLiteral("erreur_") + cle);
    champ.erreur->hide();
    colonne->addWidget(champ.erreur);
    // Champ holds pointers, so the copy stored in the map refers to the same widgets as the local
    // one.
    _champs.insert(cle, champ);
    return _champs[cle];
}

// Creates every field, selector and section, then sets their texts. Everything is added in the
// order it appears on screen. Nothing is filled in or hidden according to the mode here;
// _initialiserControleurs and _appliquerVisibilite do that later and rely on all keys being in
// _champs.
QWidget* DialogAjoutServeur::_construireFormulaire()
{
    auto* formulaire = new QWidget;
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 8, 0);
    colonne->setSpacing(10);

    colonne->addWidget(titreSectionEditeur(QStringLiteral("serveurs.informations_generales")));
    colonne->addWidget(_creerChamp(QStringLiteral("nom"), false).bloc);

    _choixMode = new ControleSegmente;
    _choixMode->setObjectName(QStringLiteral("choixModeConnexion"));
    // Each option is identified by the integer value of its enumerator, which _mode() casts back.
    // A new mode therefore needs an option here and a look at each test of the mode below.
    _choixMode->ajouterOption(static_cast<int>(ModeConnexion::apiEtBdd), traduire(QStringLiteral("serveurs.mode_api_et_bdd")),
                              traduire(QStringLiteral("serveurs.mode_api_et_bdd_tooltip")), QStringLiteral("mode_apiEtBdd"));
    _choixMode->ajouterOption(static_cast<int>(ModeConnexion::apiSeul), traduire(QStringLiteral("serveurs.mode_api_seul")),
                              traduire(QStringLiteral("serveurs.mode_api_seul_tooltip")), QStringLiteral("mode_apiSeul"));
    _choixMode->ajouterOption(static_cast<int>(ModeConnexion::bddSeul), traduire(QStringLiteral("serveurs.mode_bdd_seul")),
                              traduire(QStringLiteral("serveurs.mode_bdd_seul_tooltip")), QStringLiteral("mode_bddSeul"));
    colonne->addWidget(panneauEditeur(QStringLiteral("serveurs.mode_connexion"), _choixMode));

    _choixRecuperation = new ControleSegmente;
    _choixRecuperation->setObjectName(QStringLiteral("choixModeRecuperation"));
    // Same scheme as the mode selector: _modeRecuperation() casts the chosen integer back to its
    // enumerator.
    _choixRecuperation->ajouterOption(static_cast<int>(ModeRecuperationDonnees::lazy),
                                      traduire(QStringLiteral("configuration.methodes.mode_lazy")),
                                      traduire(QStringLiteral("configuration.methodes.mode_lazy_tooltip")),
                                      QStringLiteral("recuperation_lazy"));
    _choixRecuperation->ajouterOption(static_cast<int>(ModeRecuperationDonnees::full),
                                      traduire(QStringLiteral("configuration.methodes.mode_full")),
                                      traduire(QStringLiteral("configuration.methodes.mode_full_tooltip")),
                                      QStringLiteral("recuperation_full"));
    colonne->addWidget(panneauEditeur(QStringLiteral("serveurs.mode_recuperation"), _choixRecuperation));

    // The database section: host; port and database side by side; user; password; prefix.
    _sectionBdd = new QWidget;
    auto* bdd = new QVBoxLayout(_sectionBdd);
    bdd->setContentsMargins(0, 6, 0, 0);
    bdd->setSpacing(10);
    bdd->addWidget(titreSectionEditeur(QStringLiteral("serveurs.connexion_base_donnees")));
    bdd->addWidget(_creerChamp(QStringLiteral("hote"), false).bloc);
    auto* portEtBase = new QHBoxLayout;
    portEtBase->setSpacing(12);
    // The stretch factors 2 and 3 give the port two fifths of the row and the database name three
    // fifths.
    portEtBase->addWidget(_creerChamp(QStringLiteral("port"), false).bloc, 2);
    portEtBase->addWidget(_creerChamp(QStringLiteral("baseDonnees"), false).bloc, 3);
    bdd->addLayout(portEtBase);
    bdd->addWidget(_creerChamp(QStringLiteral("utilisateur"), false).bloc);
    bdd->addWidget(_creerChamp(QStringLiteral("motDePasse"), true).bloc);
    bdd->addWidget(_creerChamp(QStringLiteral("prefixeTable"), false).bloc);
    colonne->addWidget(_sectionBdd);

    // The API section's heading and kind of API; the address follows it, or follows the
    // database section directly when the API section is hidden (database only).
    _sectionApi = new QWidget;
    auto* api = new QVBoxLayout(_sectionApi);
    api->setContentsMargins(0, 6, 0, 0);
    api->setSpacing(8);
    api->addWidget(titreSectionEditeur(QStringLiteral("serveurs.webservice")));
    api->addWidget(new QLabel(traduire(QStringLiteral("serveurs.type_api"))));
    _tuileWebservice = new QRadioButton(traduire(QStringLiteral("serveurs.type_api_webservice")));
    _tuileWebservice->setObjectName(QStringLiteral("typeApi_webservice"));
    _tuileAdmin = new QRadioButton(traduire(QStringLiteral("serveurs.type_api_admin")));
    _tuileAdmin->setObjectName(QStringLiteral("typeApi_adminApi"));
    // One choice across the two tiles; the arrows move it from one to the other.
    auto* groupe = new QButtonGroup(_sectionApi);
    // Radio buttons exclude each other on their own only when they share a parent. Each of these
    // ends up in its own tile, so without the group both could be checked at once.
    groupe->addButton(_tuileWebservice);
    groupe->addButton(_tuileAdmin);
    auto* tuiles = new QHBoxLayout;
    tuiles->setSpacing(12);
    tuiles->addWidget(new TuileTypeApiEditeur(_tuileWebservice, traduire(QStringLiteral("serveurs.type_api_webservice_version")),
                                              traduire(QStringLiteral("serveurs.type_api_webservice_tooltip"))), 1);
    tuiles->addWidget(new TuileTypeApiEditeur(_tuileAdmin, traduire(QStringLiteral("serveurs.type_api_admin_version")),
                                              traduire(QStringLiteral("serveurs.type_api_admin_tooltip"))), 1);
    api->addLayout(tuiles);
    colonne->addWidget(_sectionApi);

    // The address and the credential fields sit directly in the form, not inside _sectionApi.
    // Hiding that section doesn't hide them: the address stays in every mode, and the credentials
    // must be switched one by one in _appliquerVisibilite.
    colonne->addWidget(_creerChamp(QStringLiteral("urlWebservice"), false).bloc);
    colonne->addWidget(_creerChamp(QStringLiteral("cleWebservice"), true).bloc);
    colonne->addWidget(_creerChamp(QStringLiteral("clientId"), false).bloc);
    colonne->addWidget(_creerChamp(QStringLiteral("clientSecret"), true).bloc);
    // Takes up the spare height, so the fields stay together at the top when a mode shows few of
    // them.
    colonne->addStretch();

    // Fixed texts: label, hint and help line of each field (the address's depend on the mode).
    const auto textes = [this](const QString& cle, const QString& libelle, const QString& indice, const QString& aide) {
        // The field must already have been created, because operator[] on an unknown key would
        // insert an entry without widgets.
        Champ& champ = _champs[cle];
        champ.libelle->setText(traduire(libelle));
        // An empty hint or help key means the field has none, and nothing is translated for it.
        // The help line then keeps the hidden state given by _creerChamp.
        if (!indice.isEmpty())
            champ.edition->setPlaceholderText(traduire(indice));
        if (!aide.isEmpty()) {
            champ.aide->setText(traduire(aide));
            champ.aide->show();
        }
    };
    textes(QStringLiteral("nom"), QStringLiteral("serveurs.nom"), QStringLiteral("serveurs.nom_placeholder"), {});
    textes(QStringLiteral("hote"), QStringLiteral("serveurs.hote"), QStringLiteral("serveurs.hote_placeholder"), {});
    textes(QStringLiteral("port"), QStringLiteral("serveurs.port"), {}, {});
    textes(QStringLiteral("baseDonnees"), QStringLiteral("serveurs.base_donnees"),
           QStringLiteral("serveurs.base_donnees_placeholder"), {});
    textes(QStringLiteral("utilisateur"), QStringLiteral("commun.colonnes.utilisateur"),
           QStringLiteral("serveurs.utilisateur_placeholder"), {});
    textes(QStringLiteral("motDePasse"), QStringLiteral("commun.mot_de_passe"), QStringLiteral("serveurs.mot_de_passe_placeholder"), {});
    textes(QStringLiteral("prefixeTable"), QStringLiteral("serveurs.prefixe_table"),
           QStringLiteral("serveurs.prefixe_table_placeholder"), QStringLiteral("serveurs.prefixe_table_aide"));
    textes(QStringLiteral("cleWebservice"), QStringLiteral("serveurs.cle_webservice"),
           QStringLiteral("serveurs.cle_webservice_placeholder"), QStringLiteral("serveurs.cle_webservice_aide"));
    textes(QStringLiteral("clientId"), QStringLiteral("serveurs.client_id"), QStringLiteral("serveurs.client_id_placeholder"),
           QStringLiteral("serveurs.client_id_aide"));
    textes(QStringLiteral("clientSecret"), QStringLiteral("serveurs.client_secret"),
           QStringLiteral("serveurs.client_secret_placeholder"), QStringLiteral("serveurs.client_secret_aide"));
    // Only the help line is switched on here. Its text depends on the mode, so
    // _appliquerVisibilite writes it along with the label and the hint.
    _champs[QStringLiteral("urlWebservice")].aide->show();

    // Digits only, with the numeric keyboard.
    QLineEdit* port = _champs[QStringLiteral("port")].edition;
    // This limits typing to five digits but not to the valid range: 99999 can still be entered,
    // and portSaisi turns it down later. An empty field is accepted, because blank stands for the
    // default port.
    port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), port));
    port->setInputMethodHints(HelperScreen::indicesClavier(TypeClavier::nombre));
    return formulaire;
}

QWidget* DialogAjoutServeur::_construireBoutons()
{
    auto* barre = new QWidget;
    auto* rangee = new QHBoxLayout(barre);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(8);
    rangee->addStretch();
    _boutonAnnuler = new QPushButton(traduire(QStringLiteral("commun.annuler")));
    _boutonAnnuler->setObjectName(QStringLiteral("boutonAnnuler"));
    connect(_boutonAnnuler, &QPushButton::clicked, this, [this] { _annuler(); });
    _boutonTesterSql = new QPushButton(Pictogrammes::icone(Pictogramme::baseDonnees, Qt::white),
                                       traduire(QStringLiteral("serveurs.tester_sql")));
    _boutonTesterSql->setObjectName(QStringLiteral("boutonTesterSql"));
    _rondSql = rondDansBoutonEditeur(_boutonTesterSql, Qt::white);
    // The click handler can't wait for a coroutine, so the test is started detached. It has to
    // look after its own errors and the lifetime of the dialog.
    connect(_boutonTesterSql, &QPushButton::clicked, this, [this] { demarrerDetache(_testerConnexionSql()); });
    _boutonTesterApi = new QPushButton(Pictogrammes::icone(Pictogramme::api, Qt::white),
                                       traduire(QStringLiteral("serveurs.tester_api")));
    _boutonTesterApi->setObjectName(QStringLiteral("boutonTesterApi"));
    _rondApi = rondDansBoutonEditeur(_boutonTesterApi, Qt::white);
    connect(_boutonTesterApi, &QPushButton::clicked, this, [this] { demarrerDetache(_testerConnexionApi()); });
    _boutonSauvegarder = new QPushButton(Pictogrammes::icone(Pictogramme::sauvegarder, Qt::white),
                                         traduire(QStringLiteral("commun.sauvegarder")));
    _boutonSauvegarder->setObjectName(QStringLiteral("boutonSauvegarder"));
    // Pressing Enter in a field triggers this button, so _sauvegarder must cope with being called
    // again while a save is running.
    _boutonSauvegarder->setDefault(true);
    _rondSauvegarde = rondDansBoutonEditeur(_boutonSauvegarder, Qt::white);
    connect(_boutonSauvegarder, &QPushButton::clicked, this, [this] { _sauvegarder(); });
    rangee->addWidget(_boutonAnnuler);
    rangee->addWidget(_boutonTesterSql);
    rangee->addWidget(_boutonTesterApi);
    rangee->addWidget(_boutonSauvegarder);
    return barre;
}

// Puts the form in line with the mode and the API type. With both connections and the webservice
// type, the database fields and the key show while the client pair is hidden. With the database
// alone, only the general part, the database section and the address remain. Hidden fields keep
// their text, so switching back loses nothing. The widgets of _construireBoutons must exist, since
// the buttons are refreshed at the end.
void DialogAjoutServeur::_appliquerVisibilite()
{
    const ModeConnexion mode = _mode();
    const bool bdd = mode != ModeConnexion::apiSeul;
    const bool api = mode != ModeConnexion::bddSeul;
    const bool admin = _typeApi() == TypeApi::adminApi;
    _sectionBdd->setVisible(bdd);
    _sectionApi->setVisible(api);
    // These blocks already disappear with _sectionBdd; setting each one keeps its own state in
    // step with the section.
    for (const QString& cle : {QStringLiteral("hote"), QStringLiteral("port"), QStringLiteral("baseDonnees"),
                               QStringLiteral("utilisateur"), QStringLiteral("motDePasse"), QStringLiteral("prefixeTable")})
        _champs[cle].bloc->setVisible(bdd);
    // The key and the client pair exclude each other: the API type decides which of them is asked
    // for, and neither shows without an API.
    _champs[QStringLiteral("cleWebservice")].bloc->setVisible(api && !admin);
    _champs[QStringLiteral("clientId")].bloc->setVisible(api && admin);
    _champs[QStringLiteral("clientSecret")].bloc->setVisible(api && admin);
    // The address reads as the shop's address when no API is used.
    Champ& adresse = _champs[QStringLiteral("urlWebservice")];
    adresse.libelle->setText(traduire(api ? QStringLiteral("serveurs.url_webservice") : QStringLiteral("commun.url")));
    adresse.edition->setPlaceholderText(
        traduire(api ? QStringLiteral("serveurs.url_webservice_placeholder") : QStringLiteral("serveurs.url_placeholder")));
    adresse.aide->setText(traduire(api ? QStringLiteral("serveurs.url_webservice_aide") : QStringLiteral("serveurs.url_aide")));
    // Messages of hidden fields go with them.
    for (Champ& champ : _champs) {
        // isVisibleTo(this) answers whether the block would show once the dialog does. isVisible()
        // would be false for all of them during the constructor, when the dialog isn't on screen
        // yet.
        if (!champ.bloc->isVisibleTo(this))
            champ.erreur->hide();
    }
    _actualiserBoutons();
}

// --- Opening and changes ---

QString DialogAjoutServeur::_obtenirNomInitial() const
{
    // An edited profile keeps its name, a clone gets a translated text built around the original
    // name, and a new profile starts blank. The owner can later replace the clone's name through
    // definirNomCopie.
    if (_serveurAModifier)
        return _serveurAModifier->nom;
    if (_serveurACloner)
        return traduire(QStringLiteral("serveurs.copie_de"), {{QStringLiteral("nom"), _serveurACloner->nom}});
    return {};
}

void DialogAjoutServeur::_initialiserControleurs()
{
    // Editing and cloning fill the form in the same way, and only the name differs. With neither,
    // source is empty and each field falls back to its default: port 3306, prefix ps_, and blank
    // for the rest.
    const std::optional<Serveur> source = _serveurAModifier ? _serveurAModifier : _serveurACloner;
    const auto remplir = [this](const QString& cle, const QString& texte) { _champs[cle].edition->setText(texte); };
    remplir(QStringLiteral("nom"), _obtenirNomInitial());
    remplir(QStringLiteral("hote"), source ? source->adresse : QString());
    remplir(QStringLiteral("port"), source ? QString::number(source->portMysql) : portParDefautEditeur);
    remplir(QStringLiteral("baseDonnees"), source ? source->nomBaseDonnees : QString());
    remplir(QStringLiteral("utilisateur"), source ? source->utilisateurMysql : QString());
    remplir(QStringLiteral("motDePasse"), source ? source->motDePasseMysql : QString());
    remplir(QStringLiteral("prefixeTable"), source ? source->prefixeTable : prefixeParDefautEditeur);
    remplir(QStringLiteral("urlWebservice"), source ? source->urlApi : QString());
    remplir(QStringLiteral("cleWebservice"), source ? source->cleApi : QString());
    // A line edit can't show an absent value, so it becomes empty text here; texteOuAbsent turns
    // it back when a profile is built.
    remplir(QStringLiteral("clientId"), source ? source->clientId.value_or(QString()) : QString());
    remplir(QStringLiteral("clientSecret"), source ? source->clientSecret.value_or(QString()) : QString());
    // The selectors are set before their signals are connected, so this changes neither the
    // visible fields nor the unsaved-changes flag.
    _choixMode->definirValeur(static_cast<int>(source ? source->modeConnexion : ModeConnexion::apiEtBdd));
    _choixRecuperation->definirValeur(static_cast<int>(source ? source->modeRecuperation : ModeRecuperationDonnees::lazy));
    const bool admin = source && source->typeApi == TypeApi::adminApi;
    // Without a source, or with any type other than adminApi, the webservice tile is the one
    // chosen, so exactly one tile is checked from the start.
    _tuileAdmin->setChecked(admin);
    _tuileWebservice->setChecked(!admin);
}

// Reads the starting state back from the widgets and not from the source profile. Whatever a
// widget makes of the text it was given thus counts as the original, not as a change.
void DialogAjoutServeur::_sauvegarderValeursInitiales()
{
    for (const QString& cle : clesChampsServeur)
        _textesInitiaux.insert(cle, _texte(cle));
    _modeInitial = _mode();
    _typeApiInitial = _typeApi();
    _recuperationInitiale = _modeRecuperation();
}

// Connects the inputs to the change check, and the two choices that affect the layout to the
// visibility as well. It must run after the starting state is recorded; otherwise there would be
// nothing valid to compare with.
void DialogAjoutServeur::_ajouterListenersModifications()
{
    for (const QString& cle : clesChampsServeur)
        connect(_champs[cle].edition, &QLineEdit::textChanged, this, [this] { _verifierModifications(); });
    connect(_choixMode, &ControleSegmente::valeurChangee, this, [this] {
        _appliquerVisibilite();
        _verifierModifications();
    });
    connect(_choixRecuperation, &ControleSegmente::valeurChangee, this, [this] { _verifierModifications(); });
    // One tile is enough: the two exclude each other, so any switch toggles this one exactly once.
    // Listening to both would do the work twice.
    connect(_tuileAdmin, &QRadioButton::toggled, this, [this] {
        _appliquerVisibilite();
        _verifierModifications();
    });
}

// Compares the whole form with its starting state on every change instead of just raising a flag.
// Typing a letter and deleting it therefore leaves the form unmodified, and Escape closes it
// again. Texts are compared untrimmed, and hidden fields count too.
void DialogAjoutServeur::_verifierModifications()
{
    bool change = _mode() != _modeInitial || _typeApi() != _typeApiInitial || _modeRecuperation() != _recuperationInitiale;
    for (const QString& cle : clesChampsServeur)
        change = change || _texte(cle) != _textesInitiaux.value(cle);
    _aDesModifications = change;
}

// --- Address ---

void DialogAjoutServeur::_autoRemplirUrlApiDepuisHote()
{
    // Never overwrites an address the user has typed, and proposes none when no API is used.
    if (!_texte(QStringLiteral("urlWebservice")).trimmed().isEmpty() || _mode() == ModeConnexion::bddSeul)
        return;
    // The host keeps its text while its field is hidden (API only).
    const QString hote = _texte(QStringLiteral("hote")).trimmed();
    // No public address can be derived from a local name or a bare IPv4 address, so the field
    // stays blank for the user to fill in.
    if (hote.isEmpty() || estAdresseLocaleOuIpv4(hote))
        return;
    _champs[QStringLiteral("urlWebservice")].edition->setText(QStringLiteral("https://") + hote + QStringLiteral("/api"));
}

// Completes the address in its field and tells whether it had to. A second run on its own result
// changes nothing and returns false, which is what lets the second click on Save go through.
// Surrounding spaces alone don't count as a change; the profile builder trims them.
bool DialogAjoutServeur::_normaliserUrlApi()
{
    QString adresse = _texte(QStringLiteral("urlWebservice")).trimmed();
    // A blank address isn't completed, as the result would be a scheme and a path with no host.
    if (adresse.isEmpty())
        return false;
    bool change = false;
    // "HTTP://" is a scheme already: prefixing it would make a broken address.
    if (!adresse.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !adresse.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        adresse.prepend(QStringLiteral("https://"));
        change = true;
    }
    if (!adresse.endsWith(QLatin1String("/api")) && !adresse.endsWith(QLatin1String("/api/"))) {
        // Drops one trailing slash first, so boutique/ ends in boutique/api and not in
        // boutique//api.
        if (adresse.endsWith(u'/'))
            adresse.chop(1);
        adresse.append(QStringLiteral("/api"));
        change = true;
    }
    // The field is written only when something was added, so an address that is already complete
    // doesn't raise a needless change signal.
    if (change)
        _champs[QStringLiteral("urlWebservice")].edition->setText(adresse);
    return change;
}

// Marks or clears the address field as completed by the program. The state is kept in a member, in
// a property of the input and in the orange style; an empty style sheet restores the normal look.
// Only _sauvegarder calls this, so the mark stays until a later save finds the address complete.
void DialogAjoutServeur::_marquerAdresseCorrigee(bool corrigee)
{
    _adresseCorrigee = corrigee;
    Champ& adresse = _champs[QStringLiteral("urlWebservice")];
    adresse.edition->setProperty("adresseCorrigee", corrigee);
    adresse.edition->setStyleSheet(corrigee ? QStringLiteral("QLineEdit { border: 2px solid %1; border-radius: 3px; }")
                                                  .arg(orangeEditeurServeur.name())
                                            : QString());
    adresse.libelle->setStyleSheet(corrigee ? QStringLiteral("color: %1;").arg(orangeEditeurServeur.name()) : QString());
}

// --- Validation ---

bool DialogAjoutServeur::_validerFormulaire()
{
    // Applies one rule to one field and writes the outcome under it. A hidden field counts as
    // valid and loses its old message, because the user could neither see nor correct it. The rule
    // gets the raw text and does its own trimming.
    const auto verifier = [this](const QString& cle, const std::function<std::optional<QString>(const QString&)>& regle) {
        Champ& champ = _champs[cle];
        if (!champ.bloc->isVisibleTo(this)) {
            champ.erreur->hide();
            return true;
        }
        const std::optional<QString> message = regle(champ.edition->text());
        champ.erreur->setText(message.value_or(QString()));
        champ.erreur->setVisible(message.has_value());
        return !message;
    };
    // Makes a rule from the translation key of its message. The inner lambda keeps only the
    // pointer, which is fine for the string literals passed here but not for a temporary buffer.
    const auto requis = [](const char* cle) {
        return [cle](const QString& texte) -> std::optional<QString> {
            if (texte.trimmed().isEmpty())
                return traduire(QString::fromLatin1(cle));
            return std::nullopt;
        };
    };
    bool valide = verifier(QStringLiteral("nom"), requis("serveurs.erreur_nom_requis"));
    // The call stands before && valide on purpose. With the operands swapped, the first failure
    // would skip the remaining checks, and the user would discover the errors one at a time.
    valide = verifier(QStringLiteral("hote"), requis("serveurs.erreur_hote_requis")) && valide;
    valide = verifier(QStringLiteral("port"),
                      [this](const QString& texte) -> std::optional<QString> {
                          if (texte.trimmed().isEmpty()) {
                              // A blank port isn't an error: the default is written into the
                              // field, so the user sees which port will be saved.
                              _champs[QStringLiteral("port")].edition->setText(portParDefautEditeur);
                              return std::nullopt;
                          }
                          if (!portSaisi(texte))
                              return traduire(QStringLiteral("serveurs.erreur_port_invalide"));
                          return std::nullopt;
                      })
             && valide;
    valide = verifier(QStringLiteral("baseDonnees"), requis("serveurs.erreur_base_donnees_requis")) && valide;
    valide = verifier(QStringLiteral("utilisateur"), requis("serveurs.erreur_utilisateur_requis")) && valide;
    // Spaces are a password too.
    valide = verifier(QStringLiteral("motDePasse"),
                      [](const QString& texte) -> std::optional<QString> {
                          if (texte.isEmpty())
                              return traduire(QStringLiteral("commun.mot_de_passe_requis"));
                          return std::nullopt;
                      })
             && valide;
    // The prefix becomes part of every table name of the database road.
    valide = verifier(QStringLiteral("prefixeTable"),
                      [](const QString& texte) -> std::optional<QString> {
                          // A blank prefix is checked as ps_, the value the profile will receive.
                          // Unlike the port, the field itself stays blank.
                          const QString prefixe = texte.trimmed().isEmpty() ? prefixeParDefautEditeur : texte.trimmed();
                          if (!Serveur::estPrefixeValide(prefixe))
                              return traduire(QStringLiteral("erreurs.prefixe_tables_invalide"));
                          return std::nullopt;
                      })
             && valide;
    // These three rules can all be listed without looking at the API type, because verifier passes
    // over the ones that are hidden.
    valide = verifier(QStringLiteral("cleWebservice"), requis("serveurs.erreur_cle_webservice_requis")) && valide;
    valide = verifier(QStringLiteral("clientId"), requis("serveurs.erreur_client_id_requis")) && valide;
    valide = verifier(QStringLiteral("clientSecret"), requis("serveurs.erreur_client_secret_requis")) && valide;
    return valide;
}

// Checks only what the SQL test needs, so a connection can be tried before the name or the API
// fields are filled in. The messages are returned for a dialog instead of being placed under the
// fields, and an empty list means the test may run. The rules repeat those of _validerFormulaire
// and have to change with them.
QStringList DialogAjoutServeur::_validerChampsBdd()
{
    QStringList messages;
    if (_texte(QStringLiteral("hote")).trimmed().isEmpty())
        messages.append(traduire(QStringLiteral("serveurs.erreur_hote_requis")));
    // As when saving, a blank port is filled in with the default and gives no message.
    if (_texte(QStringLiteral("port")).trimmed().isEmpty())
        _champs[QStringLiteral("port")].edition->setText(portParDefautEditeur);
    else if (!portSaisi(_texte(QStringLiteral("port"))))
        messages.append(traduire(QStringLiteral("serveurs.erreur_port_invalide")));
    if (_texte(QStringLiteral("baseDonnees")).trimmed().isEmpty())
        messages.append(traduire(QStringLiteral("serveurs.erreur_base_donnees_requis")));
    if (_texte(QStringLiteral("utilisateur")).trimmed().isEmpty())
        messages.append(traduire(QStringLiteral("serveurs.erreur_utilisateur_requis")));
    if (_texte(QStringLiteral("motDePasse")).isEmpty())
        messages.append(traduire(QStringLiteral("commun.mot_de_passe_requis")));
    const QString prefixe = _texte(QStringLiteral("prefixeTable")).trimmed();
    if (!Serveur::estPrefixeValide(prefixe.isEmpty() ? prefixeParDefautEditeur : prefixe))
        messages.append(traduire(QStringLiteral("erreurs.prefixe_tables_invalide")));
    return messages;
}

// The same for the API test: the webservice type needs its key, and the other type needs both
// client values. Database fields are not looked at, so the profile built for the test must
// tolerate a blank host or a bad port.
QStringList DialogAjoutServeur::_validerChampsApi() const
{
    QStringList messages;
    if (_typeApi() == TypeApi::webservice) {
        if (_texte(QStringLiteral("cleWebservice")).trimmed().isEmpty())
            messages.append(traduire(QStringLiteral("serveurs.erreur_cle_webservice_requis")));
    } else {
        if (_texte(QStringLiteral("clientId")).trimmed().isEmpty())
            messages.append(traduire(QStringLiteral("serveurs.erreur_client_id_requis")));
        if (_texte(QStringLiteral("clientSecret")).trimmed().isEmpty())
            messages.append(traduire(QStringLiteral("serveurs.erreur_client_secret_requis")));
    }
    return messages;
}

// --- Profiles ---

Serveur DialogAjoutServeur::_creerServeurDepuisFormulaire() const
{
    Serveur serveur;
    // This profile serves the tests directly, and the save only as a source of cleaned values. It
    // reads each text field whether it is shown or not. The connection and retrieval modes are
    // left for _construireServeurSauvegarde to set.
    serveur.identifiant = identifiantServeurTemporaire;
    serveur.nom = _texte(QStringLiteral("nom")).trimmed();
    const QString hote = _texte(QStringLiteral("hote")).trimmed();
    // An API test doesn't check the host or the port, so both have a fallback here: a blank host
    // becomes localhost, and a port of 70000 becomes 3306.
    serveur.adresse = hote.isEmpty() ? QStringLiteral("localhost") : hote;
    serveur.portMysql = portSaisi(_texte(QStringLiteral("port"))).value_or(3306);
    serveur.nomBaseDonnees = _texte(QStringLiteral("baseDonnees")).trimmed();
    serveur.utilisateurMysql = _texte(QStringLiteral("utilisateur")).trimmed();
    // The only text taken as it is; the others are trimmed. Spaces at either end may belong to the
    // password.
    serveur.motDePasseMysql = _texte(QStringLiteral("motDePasse"));
    const QString prefixe = _texte(QStringLiteral("prefixeTable")).trimmed();
    serveur.prefixeTable = prefixe.isEmpty() ? prefixeParDefautEditeur : prefixe;
    serveur.urlApi = _texte(QStringLiteral("urlWebservice")).trimmed();
    serveur.cleApi = _texte(QStringLiteral("cleWebservice")).trimmed();
    serveur.clientId = texteOuAbsent(_texte(QStringLiteral("clientId")).trimmed());
    serveur.clientSecret = texteOuAbsent(_texte(QStringLiteral("clientSecret")).trimmed());
    serveur.typeApi = _typeApi();
    serveur.etatConnexion = EtatConnexion::deconnecte;
    serveur.dateCreation = DateHeure::maintenant();
    serveur.dateDerniereModification = serveur.dateCreation;
    return serveur;
}

// Builds the profile given to the owner. It starts from a new Serveur and not from a copy of the
// edited one, so anything that should survive an edit must be carried over explicitly. A field
// added to Serveur needs a line here, or editing will reset it.
Serveur DialogAjoutServeur::_construireServeurSauvegarde() const
{
    const ModeConnexion mode = _mode();
    const Serveur formulaire = _creerServeurDepuisFormulaire();
    Serveur serveur;
    if (_serveurAModifier)
        serveur.typeServeur = _serveurAModifier->typeServeur;
    // Editing keeps the identifier, so the profile stays the same one. A clone gets a new
    // identifier just like an added server and can't be confused with its original.
    serveur.identifiant = _serveurAModifier ? _serveurAModifier->identifiant : genererUuidV4();
    serveur.nom = formulaire.nom;
    if (mode == ModeConnexion::apiSeul) {
        // The database settings are not shown: an edited profile keeps its own.
        if (_serveurAModifier) {
            serveur.adresse = _serveurAModifier->adresse;
            serveur.portMysql = _serveurAModifier->portMysql;
            serveur.nomBaseDonnees = _serveurAModifier->nomBaseDonnees;
            serveur.utilisateurMysql = _serveurAModifier->utilisateurMysql;
            serveur.motDePasseMysql = _serveurAModifier->motDePasseMysql;
            serveur.prefixeTable = _serveurAModifier->prefixeTable;
        } else {
            // A new or cloned profile without a database gets neutral defaults. Text left in the
            // hidden fields, including what a clone copied from its original, is not saved.
            serveur.adresse = QStringLiteral("localhost");
            serveur.portMysql = 3306;
            serveur.prefixeTable = prefixeParDefautEditeur;
        }
    } else {
        // The database fields are on screen in this mode and have passed validation, so the form
        // decides.
        serveur.adresse = formulaire.adresse;
        serveur.portMysql = formulaire.portMysql;
        serveur.nomBaseDonnees = formulaire.nomBaseDonnees;
        serveur.utilisateurMysql = formulaire.utilisateurMysql;
        serveur.motDePasseMysql = formulaire.motDePasseMysql;
        serveur.prefixeTable = formulaire.prefixeTable;
    }
    // Taken from the form in every mode, because the address field is always shown.
    serveur.urlApi = formulaire.urlApi;
    if (mode == ModeConnexion::bddSeul) {
        // The API credentials are not shown: an edited profile keeps its own.
        if (_serveurAModifier) {
            serveur.cleApi = _serveurAModifier->cleApi;
            serveur.clientId = _serveurAModifier->clientId;
            serveur.clientSecret = _serveurAModifier->clientSecret;
        }
    } else {
        // All three credentials are saved whichever API type is chosen, so the hidden ones are
        // still there if the user changes the type later.
        serveur.cleApi = formulaire.cleApi;
        serveur.clientId = formulaire.clientId;
        serveur.clientSecret = formulaire.clientSecret;
    }
    serveur.modeConnexion = mode;
    // The tiles keep their choice while hidden, so the type is saved in database-only mode too.
    serveur.typeApi = _typeApi();
    serveur.modeRecuperation = _modeRecuperation();
    const DateHeure maintenant = DateHeure::maintenant();
    // Only the modification date moves on an edit. A clone counts as created now and has no last
    // connection.
    serveur.dateCreation = _serveurAModifier ? _serveurAModifier->dateCreation : maintenant;
    serveur.dateDerniereModification = maintenant;
    serveur.dateDerniereConnexion = _serveurAModifier ? _serveurAModifier->dateDerniereConnexion : std::nullopt;
    // The connection state, the current mark and the local-data mark are not carried over, not
    // even from an edited profile.
    serveur.etatConnexion = EtatConnexion::deconnecte;
    serveur.estActuel = false;
    serveur.possedeDonneesLocales = false;
    return serveur;
}

// --- Save and cancel ---

void DialogAjoutServeur::_sauvegarder()
{
    // Enter or a second click may arrive while the owner is still saving; without this check the
    // callback would receive the profile twice.
    if (_enregistrement)
        return;
    // Must come before the completion step: a blank address is first proposed from the host, and
    // only then checked for its scheme and ending.
    _autoRemplirUrlApiDepuisHote();
    if (_normaliserUrlApi()) {
        // The user sees the completed address first and saves again.
        _marquerAdresseCorrigee(true);
        return;
    }
    _marquerAdresseCorrigee(false);
    // Stops here with the messages under the fields. A refusal from an earlier attempt stays
    // visible until the form is valid.
    if (!_validerFormulaire())
        return;
    _refus->hide();
    // Set before the callback, because the owner may answer from inside it. If refuserSauvegarde
    // ran first and the flag were raised afterwards, the form would stay locked.
    _enregistrement = true;
    _actualiserBoutons();
    // The owner closes the dialog: the saving state stays until then.
    if (_onSauvegarder)
        _onSauvegarder(_construireServeurSauvegarde());
}

// Lets the owner replace the proposed name after the dialog has been built, without making the
// form look modified by the user.
void DialogAjoutServeur::definirNomCopie(const QString& nom)
{
    const QString cle = QStringLiteral("nom");
    _champs[cle].edition->setText(nom);
    // setText above has already triggered a comparison with the old name and may have raised the
    // flag. The new name becomes the reference here, and the check that follows corrects the flag.
    _textesInitiaux.insert(cle, nom);
    _verifierModifications();
}

// The owner's answer to a profile it won't accept. It ends the saving state and shows the reason,
// leaving the form filled in so the user can correct it and save again.
void DialogAjoutServeur::refuserSauvegarde(const QString& raison)
{
    _enregistrement = false;
    _refus->setText(raison);
    _refus->show();
    _actualiserBoutons();
}

void DialogAjoutServeur::_annuler()
{
    // A save can't be abandoned halfway, so cancelling waits for the owner to close the dialog or
    // refuse the profile.
    if (_enregistrement)
        return;
    // The owner is told while the dialog still exists; closing it below leads to its deletion.
    if (_onAnnuler)
        _onAnnuler();
    // Closes without the unsaved-changes check: the user asked for it explicitly.
    QDialog::done(QDialog::Rejected);
}

// Derives the whole look of the button bar from the mode and the three running flags. It keeps no
// state of its own, so it can be called at any time and has to be called after any of them
// changes.
void DialogAjoutServeur::_actualiserBoutons()
{
    const bool test = _testSqlEnCours || _testApiEnCours;
    _boutonAnnuler->setEnabled(!_enregistrement);
    _boutonTesterSql->setVisible(_mode() != ModeConnexion::apiSeul);
    _boutonTesterApi->setVisible(_mode() != ModeConnexion::bddSeul);
    // Both test buttons lock during either test, which keeps to one test at a time. Save isn't
    // tied to the tests and stays available.
    _boutonTesterSql->setEnabled(!_enregistrement && !test);
    _boutonTesterApi->setEnabled(!_enregistrement && !test);
    _boutonSauvegarder->setEnabled(!_enregistrement);
    _boutonSauvegarder->setText(traduire(_enregistrement ? QStringLiteral("commun.sauvegarde_en_cours")
                                                         : QStringLiteral("commun.sauvegarder")));
    // Swaps a button between its icon and its spinner. While the task runs the icon is removed,
    // and the left padding keeps the text clear of the spinner.
    const auto icone = [](QPushButton* bouton, IndicateurRotatif* rond, bool enCours, Pictogramme p, const QColor& c) {
        rond->setVisible(enCours);
        bouton->setIcon(enCours ? QIcon() : Pictogrammes::icone(p, c));
        // The spinner takes the icon's place: the text keeps its position.
        bouton->setStyleSheet(enCours ? QStringLiteral("QPushButton { padding-left: 30px; }") : QString());
    };
    icone(_boutonTesterSql, _rondSql, _testSqlEnCours, Pictogramme::baseDonnees, Qt::white);
    icone(_boutonTesterApi, _rondApi, _testApiEnCours, Pictogramme::api, Qt::white);
    icone(_boutonSauvegarder, _rondSauvegarde, _enregistrement, Pictogramme::sauvegarder, Qt::white);
}

// --- Connection tests ---

QCoro::Task<> DialogAjoutServeur::_testerConnexionSql()
{
    // The buttons are already disabled in these states; the check also covers a start that was
    // queued or made from elsewhere in the class.
    if (_testSqlEnCours || _testApiEnCours || _enregistrement)
        co_return;
    const QString titre = traduire(QStringLiteral("serveurs.test_connexion_sql"));
    // The form is checked at this point, but _executerTest shows the messages, so both tests
    // report an incomplete form in the same way.
    const QStringList messages = _validerChampsBdd();
    // The pointer to the flag and the pointer to the service method are all that make the shared
    // routine an SQL test. The last argument leaves the error text unmasked.
    QCoro::Task<> test = _executerTest(&DialogAjoutServeur::_testSqlEnCours, titre, messages,
                                       &ServiceTestConnexion::testerConnexionSql,
                                       QStringLiteral("erreurs.erreur_test_connexion_sql"), false);
    co_await std::move(test);
}

QCoro::Task<> DialogAjoutServeur::_testerConnexionApi()
{
    if (_testSqlEnCours || _testApiEnCours || _enregistrement)
        co_return;
    const QString titre = traduire(QStringLiteral("serveurs.test_connexion_api"));
    // The test uses the corrected address without marking it.
    _autoRemplirUrlApiDepuisHote();
    // The address must be corrected before _executerTest is called, since that is where the
    // profile is read from the form. The returned value isn't needed, as the test doesn't stop to
    // show the correction.
    _normaliserUrlApi();
    const QStringList messages = _validerChampsApi();
    QCoro::Task<> test = _executerTest(&DialogAjoutServeur::_testApiEnCours, titre, messages,
                                       &ServiceTestConnexion::testerConnexionApi,
                                       QStringLiteral("erreurs.erreur_test_connexion_api"), true);
    co_await std::move(test);
}

// Runs one test from the check of its messages to the dialog with its outcome. The texts are taken
// by value, so they live in the coroutine's frame and stay valid while it is suspended, even if
// the caller's copies are gone.
QCoro::Task<> DialogAjoutServeur::_executerTest(bool DialogAjoutServeur::*enCours, QString titre, QStringList messages,
                                                QCoro::Task<ResultatTestConnexion> (ServiceTestConnexion::*tester)(Serveur),
                                                QString cleErreur, bool masquerCles)
{
    // An incomplete form ends here, before the flag is raised, so there is nothing to reset.
    if (!messages.isEmpty()) {
        _afficherErreurTest(titre, messages.join(u'\n'));
        co_return;
    }
    this->*enCours = true;
    _actualiserBoutons();
    // Becomes null when the dialog is destroyed. After the wait below, no member may be used until
    // this has been checked.
    QPointer<DialogAjoutServeur> garde(this);
    // The service outlives a dialog closed meanwhile.
    const std::shared_ptr<ServiceTestConnexion> service = _serviceTest;
    // Filled only if the call succeeds. Left empty, it tells the end of the method to show erreur
    // instead.
    std::optional<ResultatTestConnexion> resultat;
    QString erreur;
    try {
        // The profile is read from the form before the wait, so typing during the test doesn't
        // alter what is being tested. An exception thrown by this call is caught in the same way
        // as one from the wait.
        QCoro::Task<ResultatTestConnexion> appel = (service.get()->*tester)(_creerServeurDepuisFormulaire());
        resultat = co_await std::move(appel);
    } catch (...) {
        erreur = texteErreur(std::current_exception());
        // An API failure may quote the key in an address.
        if (masquerCles)
            erreur = HelperWorkerApi::_masquerClesUrl(erreur);
        // This block may run after the dialog has been destroyed, so it uses only local values and
        // free services. The failure is logged even if nobody is left to see the dialog, and the
        // text has been masked by now for an API test.
        obtenirInstance<ServiceDebug>()->erreur(traduire(cleErreur, {{QStringLiteral("erreur"), erreur}}),
                                                sourceEditeurServeur, std::nullopt, erreur);
    }
    // A dialog closed meanwhile drops the answer.
    if (!garde || !garde->isVisible())
        co_return;
    // The dialog opened here doesn't block, so the flag is cleared and the buttons come back at
    // once, not when the user closes the result.
    if (resultat)
        _afficherResultatTest(*resultat, titre);
    else
        _afficherErreurTest(titre, erreur);
    this->*enCours = false;
    _actualiserBoutons();
}

// Shows the outcome of a test that got an answer, whether good or bad: message, response time, and
// categories and technical details when there are any. A test that threw an exception goes to
// _afficherErreurTest instead.
void DialogAjoutServeur::_afficherResultatTest(const ResultatTestConnexion& resultat, const QString& titre)
{
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogResultatTest"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowTitle(titre);
    HelperDialog::elargirPourTitre(dialogue);
    dialogue->resize(520, 420);
    auto* colonne = new QVBoxLayout(dialogue);
    auto* enTete = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setObjectName(QStringLiteral("iconeResultatTest"));
    // Records the outcome on the icon as a property, so it can be read without comparing pixmaps.
    icone->setProperty("succes", resultat.succes);
    icone->setPixmap(Pictogrammes::icone(resultat.succes ? Pictogramme::succes : Pictogramme::erreur,
                                         resultat.succes ? vertEditeurServeur : rougeEditeurServeur)
                         .pixmap(28, 28));
    enTete->addWidget(icone);
    auto* libelleTitre = new QLabel(titre);
    QFont gras = libelleTitre->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.2);
    libelleTitre->setFont(gras);
    enTete->addWidget(libelleTitre, 1);
    colonne->addLayout(enTete);

    auto* contenu = new QWidget;
    auto* lignes = new QVBoxLayout(contenu);
    lignes->setContentsMargins(0, 0, 0, 0);
    auto* message = new QLabel(resultat.message);
    message->setObjectName(QStringLiteral("messageResultatTest"));
    // The message may hold text from a server, so it is shown literally; it can still be selected
    // and copied.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lignes->addWidget(message);
    auto* temps = petitTexteEditeur(grisEditeurServeur);
    temps->setObjectName(QStringLiteral("tempsReponseTest"));
    temps->setText(traduire(QStringLiteral("serveurs.temps_reponse"), {{QStringLiteral("time"), resultat.tempsReponseMs}}));
    lignes->addWidget(temps);
    // Tests whether a count was given, not its value, so zero categories found is still displayed.
    if (resultat.nombreCategories) {
        auto* categories = new QLabel(traduire(QStringLiteral("erreurs.test_api_categories_trouvees"),
                                               {{QStringLiteral("count"), *resultat.nombreCategories}}));
        categories->setObjectName(QStringLiteral("categoriesResultatTest"));
        lignes->addWidget(categories);
    }
    // What the shop answered may hold the key in an address: shown and copied masked.
    const QString details = HelperWorkerApi::_masquerClesUrl(resultat.detailsTechniques);
    // Without details, neither this box nor the Copy button further down is created.
    if (!details.isEmpty()) {
        auto* entete = new QLabel(traduire(QStringLiteral("serveurs.details_techniques")));
        entete->setFont(gras);
        lignes->addWidget(entete);
        auto* boite = new QPlainTextEdit(details);
        boite->setObjectName(QStringLiteral("detailsResultatTest"));
        boite->setReadOnly(true);
        boite->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        boite->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F5F5F5; border: 1px solid #E0E0E0; }"));
        boite->setMinimumHeight(120);
        lignes->addWidget(boite, 1);
    }
    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidget(contenu);
    colonne->addWidget(defilement, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    if (!details.isEmpty()) {
        auto* copier = new QPushButton(Pictogrammes::icone(Pictogramme::cloner, Qt::white),
                                       traduire(QStringLiteral("commun.copier")));
        copier->setObjectName(QStringLiteral("boutonCopierDetails"));
        // The details are captured by value, because this method returns long before the button is
        // clicked. With the result dialog as context, the connection ends when that dialog does.
        connect(copier, &QPushButton::clicked, dialogue, [this, details] { _copierReponseTest(details); });
        boutons->addWidget(copier);
    }
    auto* fermer = new QPushButton(traduire(QStringLiteral("commun.fermer")));
    fermer->setObjectName(QStringLiteral("boutonFermerResultat"));
    fermer->setDefault(true);
    connect(fermer, &QPushButton::clicked, dialogue, &QDialog::accept);
    boutons->addWidget(fermer);
    colonne->addLayout(boutons);
    // open() shows the dialog as modal to its window and returns immediately, which the waiting
    // coroutine relies on. WA_DeleteOnClose then frees it.
    dialogue->open();
    // The focus goes to Close and not to Copy, so Enter or the space bar dismisses the result.
    fermer->setFocus();
}

// Serves two cases: the messages of an incomplete form, joined one per line, and the text of a
// test that failed with an exception. It doesn't mask anything itself, so the caller must pass a
// text that is fit to be shown.
void DialogAjoutServeur::_afficherErreurTest(const QString& titre, const QString& texte)
{
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogErreurTest"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowTitle(titre);
    HelperDialog::elargirPourTitre(dialogue);
    auto* colonne = new QVBoxLayout(dialogue);
    auto* enTete = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::erreur, rougeEditeurServeur).pixmap(28, 28));
    enTete->addWidget(icone);
    auto* libelleTitre = new QLabel(titre);
    QFont gras = libelleTitre->font();
    gras.setBold(true);
    libelleTitre->setFont(gras);
    enTete->addWidget(libelleTitre, 1);
    colonne->addLayout(enTete);
    auto* libelle = new QLabel(texte);
    libelle->setObjectName(QStringLiteral("texteErreurTest"));
    // Plain text keeps the line breaks between messages and shows angle brackets from an error as
    // they are.
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    colonne->addWidget(libelle);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* fermer = new QPushButton(traduire(QStringLiteral("commun.fermer")));
    fermer->setObjectName(QStringLiteral("boutonFermerErreur"));
    fermer->setDefault(true);
    connect(fermer, &QPushButton::clicked, dialogue, &QDialog::accept);
    boutons->addWidget(fermer);
    colonne->addLayout(boutons);
    dialogue->open();
    fermer->setFocus();
}

void DialogAjoutServeur::_copierReponseTest(const QString& details)
{
    // Masked here too, so the clipboard doesn't depend on what the caller has already done.
    copierTexteVersPressePapier(HelperWorkerApi::_masquerClesUrl(details));
    // The confirmation belongs on the result dialog, which lies over the form. It is looked up by
    // its object name, and the form takes its place if it is no longer there.
    QWidget* resultat = findChild<QDialog*>(QStringLiteral("dialogResultatTest"));
    HelperScreen::afficherSnackBarSucces(resultat ? resultat : this, traduire(QStringLiteral("serveurs.reponse_test_copiee")));
}

// --- Reading the form ---

QString DialogAjoutServeur::_texte(const QString& cle) const
{
    // The key must be one that _creerChamp has registered, because the input is used without a
    // check. value() works in a const method and doesn't insert an entry the way operator[] would.
    return _champs.value(cle).edition->text();
}

ModeConnexion DialogAjoutServeur::_mode() const
{
    // The cast is valid because the options were registered with the integers of this same
    // enumeration.
    return static_cast<ModeConnexion>(_choixMode->valeur());
}

TypeApi DialogAjoutServeur::_typeApi() const
{
    // One tile tells enough, since the group keeps exactly one of the two checked. Anything that
    // isn't adminApi reads as webservice.
    return _tuileAdmin->isChecked() ? TypeApi::adminApi : TypeApi::webservice;
}

ModeRecuperationDonnees DialogAjoutServeur::_modeRecuperation() const
{
    return static_cast<ModeRecuperationDonnees>(_choixRecuperation->valeur());
}
