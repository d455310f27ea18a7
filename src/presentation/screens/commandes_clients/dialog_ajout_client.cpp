/*
 * Runs a modal form that creates a customer or edits an existing one, depending on whether _client
 * holds a value. The constructor lays out the widgets, fills them and starts loading the shops.
 * Confirming goes through _valider, which checks the fields and locks the buttons; a new customer
 * then travels in an AjouterClient event, answered through its issue callback, while edits go to
 * ServiceClients one changed field at a time. Success closes the dialog, and a failure unlocks it
 * and shows the reason. _enregistrement marks the wait in between and bars a second submit or a
 * cancel.
 */
#include "presentation/screens/commandes_clients/dialog_ajout_client.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/clients_bloc.h"
#include "presentation/screens/commandes_clients/elements_fiches.h"
#include "presentation/screens/commandes_clients/formats_ventes.h"
#include "presentation/widgets/controle_segmente.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/interrupteur_formulaire.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_clients.h"
#include "services/utils/helper_import_entites.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor bleuEditeurClient(0xFF1565C0);

// The label serves as both placeholder and accessible name, so a filled field, whose placeholder
// no longer shows, still has a name for a screen reader.
QLineEdit* champEditeurClient(TextesRetraduits& libelles, Pictogramme pictogramme, const QString& cleLibelle,
                              const char* nomObjet)
{
    // Made without a parent: the field gets one when the layout holding it is installed on a
    // widget.
    auto* champ = new QLineEdit;
    champ->setObjectName(QLatin1String(nomObjet));
    // The key is captured by value because the lambda runs again at each retranslation, long after
    // the caller's string is gone.
    libelles.lier(champ, [champ, cleLibelle] {
        champ->setPlaceholderText(traduire(cleLibelle));
        champ->setAccessibleName(champ->placeholderText());
    });
    champ->addAction(Pictogrammes::icone(pictogramme, bleuEditeurClient), QLineEdit::LeadingPosition);
    champ->setMinimumHeight(36);
    return champ;
}

// Starts empty and hidden; _montrerErreur gives it text and shows it.
QLabel* erreurChampClient(const char* nomObjet)
{
    auto* erreur = new QLabel;
    erreur->setObjectName(QLatin1String(nomObjet));
    erreur->setStyleSheet(QStringLiteral("color: #C62828; font-size: 11px;"));
    // An explicit hide keeps Qt from showing the label together with the dialog that contains it.
    erreur->hide();
    return erreur;
}

// The field above its error line.
QVBoxLayout* avecErreur(QLineEdit* champ, QLabel* erreur)
{
    // A hidden label takes no room in the layout, so the form grows only while an error shows.
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    colonne->addWidget(champ);
    colonne->addWidget(erreur);
    return colonne;
}

// A label whose text is a translation key.
QLabel* libelleTraduit(TextesRetraduits& libelles, const QString& cle)
{
    auto* libelle = new QLabel;
    libelles.lier(libelle, [libelle, cle] { libelle->setText(traduire(cle)); });
    return libelle;
}

// A switch over its one-line description.
QWidget* interrupteurDecrit(TextesRetraduits& libelles, InterrupteurFormulaire* interrupteur, const QString& cleLibelle,
                            const QString& cleDescription)
{
    // The switch's text and its description are bound separately, each to its own key, so both
    // follow a language change.
    libelles.lier(interrupteur, [interrupteur, cleLibelle] { interrupteur->setText(traduire(cleLibelle)); });
    auto* bloc = new QWidget;
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(interrupteur);
    auto* description = libelleTraduit(libelles, cleDescription);
    description->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px; margin-left: 44px;"));
    colonne->addWidget(description);
    return bloc;
}

} // namespace

// _client is set before the body runs, since _estModification reads it to choose the title, the
// fields present and the button text. The widgets come first, then the customer's values, then the
// shops.
DialogAjoutClient::DialogAjoutClient(std::optional<Client> client, QWidget* parent)
    : QDialog(parent), _client(std::move(client))
{
    setObjectName(QStringLiteral("dialogAjoutClient"));
    setModal(true);
    auto* racine = new QVBoxLayout(this);
    // Only the fields scroll: the buttons are added to racine, outside this area, and stay in view
    // in a short window.
    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    contenu->setFixedWidth(450);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setSpacing(10);

    auto* ligneTitre = new QHBoxLayout;
    auto* titre = new QLabel;
    // One binding writes the window title and the heading, so the two cannot differ after a
    // language change.
    _libelles.lier(titre, [this, titre] {
        setWindowTitle(traduire(_estModification() ? QStringLiteral("dialog_client.modifier_titre")
                                                   : QStringLiteral("commun.ajouter_client")));
        titre->setText(windowTitle());
    });
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    ligneTitre->addWidget(titre, 1);
    // The picker exists in creation only. When editing, the pointer stays null, which
    // _afficherBoutique tests before using it.
    if (!_estModification()) {
        _selecteurBoutique = new QToolButton;
        _selecteurBoutique->setObjectName(QStringLiteral("selecteurBoutiqueClient"));
        _selecteurBoutique->setIcon(Pictogrammes::icone(Pictogramme::boutique, bleuEditeurClient));
        _selecteurBoutique->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        _selecteurBoutique->setPopupMode(QToolButton::InstantPopup);
        _selecteurBoutique->setFocusPolicy(Qt::StrongFocus);
        // The menu starts empty; _afficherBoutique fills it once the shops are known.
        _selecteurBoutique->setMenu(new QMenu(_selecteurBoutique));
        _selecteurBoutique->hide();
        ligneTitre->addWidget(_selecteurBoutique);
    }
    colonne->addLayout(ligneTitre);

    _prenom = champEditeurClient(_libelles, Pictogramme::personne, QStringLiteral("commun.colonnes.prenom"), "champPrenom");
    _nom = champEditeurClient(_libelles, Pictogramme::personne, QStringLiteral("dialog_client.nom"), "champNom");
    _erreurPrenom = erreurChampClient("erreurPrenom");
    _erreurNom = erreurChampClient("erreurNom");
    auto* noms = new QHBoxLayout;
    noms->addLayout(avecErreur(_prenom, _erreurPrenom));
    noms->addLayout(avecErreur(_nom, _erreurNom));
    colonne->addLayout(noms);
    _email = champEditeurClient(_libelles, Pictogramme::courriel, QStringLiteral("commun.colonnes.email"), "champEmail");
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _erreurEmail = erreurChampClient("erreurEmail");
    colonne->addLayout(avecErreur(_email, _erreurEmail));

    // A password is asked for in creation only. When editing, _motDePasse and its error label stay
    // null, so code shared by both modes must test the pointer first.
    if (!_estModification()) {
        _motDePasse = champEditeurClient(_libelles, Pictogramme::cadenas, QStringLiteral("commun.mot_de_passe"), "champMotDePasse");
        _motDePasse->setEchoMode(QLineEdit::Password);
        _motDePasse->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
        _erreurMotDePasse = erreurChampClient("erreurMotDePasse");
        colonne->addLayout(avecErreur(_motDePasse, _erreurMotDePasse));
    }
    // Enter in any field confirms, as the button does: the last field typed is often the password.
    for (QLineEdit* champ : {_prenom, _nom, _email, _motDePasse}) {
        // Null for the password when an existing customer is edited.
        if (!champ)
            continue;
        connect(champ, &QLineEdit::returnPressed, this, [this] {
            if (!_enregistrement)
                demarrerDetache(_valider());
        });
    }

    colonne->addWidget(libelleTraduit(_libelles, QStringLiteral("dialog_client.genre")));
    _genre = new ControleSegmente;
    _genre->setObjectName(QStringLiteral("choixGenre"));
    // The position in this array is the option's value, later read back as the customer's
    // idGender: 0 for genre_non_defini, 1 for genre_homme, 2 for genre_femme. Reordering the keys
    // would change what gets stored.
    const char* const genres[] = {"dialog_client.genre_non_defini", "dialog_client.genre_homme", "dialog_client.genre_femme"};
    for (int i = 0; i < 3; ++i) {
        QPushButton* option = _genre->ajouterOption(i, QString(), {}, QStringLiteral("genre%1").arg(i));
        // The lambda copies the pointer to the literal, which lasts as long as the program; the
        // array itself ends with the constructor.
        const char* cle = genres[i];
        _libelles.lier(option, [option, cle] { option->setText(traduire(QLatin1String(cle))); });
    }
    colonne->addWidget(_genre);

    auto* naissance = new QHBoxLayout;
    auto* gateau = new QLabel;
    gateau->setPixmap(Pictogrammes::icone(Pictogramme::gateau, bleuEditeurClient).pixmap(22, 22));
    naissance->addWidget(gateau);
    auto* textesNaissance = new QVBoxLayout;
    textesNaissance->addWidget(libelleTraduit(_libelles, QStringLiteral("commun.date_naissance")));
    _texteDateNaissance = new QLabel;
    _texteDateNaissance->setObjectName(QStringLiteral("texteDateNaissance"));
    textesNaissance->addWidget(_texteDateNaissance);
    naissance->addLayout(textesNaissance, 1);
    _effacerDate = new QToolButton;
    _effacerDate->setObjectName(QStringLiteral("boutonEffacerDateNaissance"));
    _effacerDate->setIcon(Pictogrammes::icone(Pictogramme::effacer, QColor(0xFF757575)));
    _effacerDate->setAutoRaise(true);
    _effacerDate->setFocusPolicy(Qt::StrongFocus);
    _libelles.lier(_effacerDate, [this] {
        _effacerDate->setToolTip(traduire(QStringLiteral("dialog_client.effacer_date")));
        _effacerDate->setAccessibleName(_effacerDate->toolTip());
    });
    // Clearing changes only the dialog's own value; the shop hears of it when the form is
    // confirmed.
    connect(_effacerDate, &QToolButton::clicked, this, [this] {
        _dateNaissance.reset();
        _afficherDateNaissance();
    });
    naissance->addWidget(_effacerDate);
    auto* calendrier = new QToolButton;
    calendrier->setObjectName(QStringLiteral("boutonCalendrierNaissance"));
    calendrier->setIcon(Pictogrammes::icone(Pictogramme::calendrier, bleuEditeurClient));
    calendrier->setAutoRaise(true);
    calendrier->setFocusPolicy(Qt::StrongFocus);
    _libelles.lier(calendrier, [calendrier] {
        calendrier->setToolTip(traduire(QStringLiteral("dialog_client.choisir_date")));
        calendrier->setAccessibleName(calendrier->toolTip());
    });
    connect(calendrier, &QToolButton::clicked, this, [this] { _selectionnerDateNaissance(); });
    naissance->addWidget(calendrier);
    colonne->addLayout(naissance);

    _actif = new InterrupteurFormulaire(QString(), true);
    _actif->setObjectName(QStringLiteral("interrupteurActif"));
    colonne->addWidget(interrupteurDecrit(_libelles, _actif, QStringLiteral("dialog_client.actif"),
                                          QStringLiteral("dialog_client.actif_description")));
    _newsletter = new InterrupteurFormulaire(QString(), false);
    _newsletter->setObjectName(QStringLiteral("interrupteurNewsletter"));
    colonne->addWidget(interrupteurDecrit(_libelles, _newsletter, QStringLiteral("commun.newsletter"),
                                          QStringLiteral("dialog_client.newsletter_description")));
    colonne->addStretch(1);

    defilement->setWidget(contenu);
    racine->addWidget(defilement, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    _annuler = new QPushButton;
    _libelles.lier(_annuler, [this] { _annuler->setText(traduire(QStringLiteral("commun.annuler"))); });
    _annuler->setObjectName(QStringLiteral("boutonAnnulerClient"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field could
    // then click this one and cancel the form.
    _annuler->setAutoDefault(false);
    connect(_annuler, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(_annuler);
    _confirmer = new QPushButton(_texteConfirmation());
    _confirmer->setObjectName(QStringLiteral("boutonConfirmerClient"));
    // Enter already confirms through returnPressed; as a default button this one would be clicked
    // by the same key press.
    _confirmer->setAutoDefault(false);
    // Taken while the text is in place: the text is emptied during a save, and the button would
    // otherwise shrink around the spinner.
    _confirmer->setMinimumWidth(_confirmer->sizeHint().width());
    // While the changes are written the spinner stands in place of the text.
    auto* centreBouton = new QHBoxLayout(_confirmer);
    centreBouton->setContentsMargins(0, 0, 0, 0);
    _indicateurEnregistrement = new IndicateurRotatif(bleuEditeurClient, 16, 2);
    _indicateurEnregistrement->setObjectName(QStringLiteral("indicateurEnregistrementClient"));
    _indicateurEnregistrement->hide();
    centreBouton->addWidget(_indicateurEnregistrement, 0, Qt::AlignCenter);
    connect(_confirmer, &QPushButton::clicked, this, [this] { demarrerDetache(_valider()); });
    boutons->addWidget(_confirmer);
    racine->addLayout(boutons);

    // Filled once every widget exists. In creation the members keep their initial values: no
    // birthday, and shop 1 until the shops are loaded.
    if (_client) {
        _nom->setText(_client->nom);
        _prenom->setText(_client->prenom);
        _email->setText(_client->email);
        _actif->setChecked(_client->active);
        _newsletter->setChecked(_client->newsletter);
        _genre->definirValeur(static_cast<int>(_client->idGender));
        _dateNaissance = _client->dateNaissance;
        _idBoutique = _client->idShop;
    }
    // Needed in both modes: it writes the date or the "not given" text, and hides the clear button
    // when there is no date.
    _afficherDateNaissance();
    _prenom->setFocus();
    resize(500, 640);
    // Started last because a QCoro task runs at once up to its first real wait, and its end
    // updates the picker built above.
    demarrerDetache(_chargerBoutiques());
}

bool DialogAjoutClient::emailValide(const QString& email)
{
    // The shop's rule (an address without the RFC's warnings): a local part of at most 64
    // characters, letters, digits and ! # $ % & ' * + / = ? ^ _ ` { | } ~ -, in dot-separated
    // runs (no dot at its ends, none doubled); a domain of at most 253 characters, two labels
    // or more, each of letters, digits and inner hyphens, 63 characters at most.
    static const QRegularExpression motif(
        QStringLiteral("^(?=[^@]{1,64}@)[\\p{L}\\p{N}!#$%&'*+/=?^_`{|}~-]+(?:\\.[\\p{L}\\p{N}!#$%&'*+/=?^_`{|}~-]+)*"
                       "@(?=.{1,253}$)(?:[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]{0,61}[\\p{L}\\p{N}])?\\.)+"
                       "[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]{0,61}[\\p{L}\\p{N}])?$"));
    return motif.match(email).hasMatch();
}

// Serves both as the calendar's lower limit and as the lower end when a stored date is clamped, so
// the two always agree.
QDate DialogAjoutClient::dateMinimale()
{
    return QDate(1900, 1, 1);
}

// Picks the shop a new customer goes to and fills the picker. A failed read ends the task quietly,
// and the form stays usable without it.
QCoro::Task<> DialogAjoutClient::_chargerBoutiques()
{
    QPointer<DialogAjoutClient> garde(this);
    auto configuration = obtenirInstance<GestionnaireConfiguration>();
    QList<Boutique> boutiques;
    std::optional<int> selectionnee;
    try {
        boutiques = co_await configuration->obtenirBoutiques();
        if (!_estModification() && !boutiques.isEmpty())
            selectionnee = co_await configuration->lireIdBoutiqueSelectionnee();
    } catch (...) {
        // Without the shops the customer goes to shop 1 and no picker shows.
        co_return;
    }
    if (!garde)
        co_return;
    _boutiques = boutiques;
    // The first shop stands in when no shop is selected or its id is below 1. With shops 2 and 3,
    // a selection of 0 gives 2 and a selection of 3 gives 3.
    if (!_estModification() && !_boutiques.isEmpty())
        _idBoutique = (!selectionnee || *selectionnee < 1) ? _boutiques.first().idShop : *selectionnee;
    _afficherBoutique();
}

// Rebuilds the picker from _boutiques and _idBoutique. Called when the shops arrive, after a
// choice and on a language change, so it must give the same result however often it runs.
void DialogAjoutClient::_afficherBoutique()
{
    if (!_selecteurBoutique)
        return;
    // With a single shop there is nothing to choose: the picker stays hidden, yet _idBoutique
    // still goes into the creation.
    _selecteurBoutique->setVisible(_boutiques.size() > 1);
    _selecteurBoutique->setText(QString::number(_idBoutique) + QStringLiteral(" ▾"));
    _selecteurBoutique->setToolTip(traduire(QStringLiteral("dialog_client.boutique")));
    _selecteurBoutique->setAccessibleName(_selecteurBoutique->toolTip());
    QMenu* menu = _selecteurBoutique->menu();
    menu->clear();
    for (const Boutique& b : _boutiques) {
        // The menu entries are plain actions, so the chosen shop is marked by its icon alone, and
        // a new choice means drawing the list again.
        const bool choisie = b.idShop == _idBoutique;
        QAction* action = menu->addAction(
            Pictogrammes::icone(choisie ? Pictogramme::radioCoche : Pictogramme::radioVide, bleuEditeurClient),
            QStringLiteral("%1 - %2").arg(b.idShop).arg(ElementsFiches::texteBouton(b.nom)));
        const qint64 id = b.idShop;
        connect(action, &QAction::triggered, this, [this, id] {
            _idBoutique = id;
            _afficherBoutique();
        });
    }
}

// To be called after every change of _dateNaissance: the label and the clear button do not follow
// it by themselves.
void DialogAjoutClient::_afficherDateNaissance()
{
    _texteDateNaissance->setText(_dateNaissance ? FormatsVentes::date(*_dateNaissance)
                                                : traduire(QStringLiteral("dialog_client.non_renseignee")));
    _effacerDate->setVisible(_dateNaissance.has_value());
}

// Opens the picker without blocking: open() returns at once and the choice arrives later through
// accepted. Cancelling leaves _dateNaissance as it was.
void DialogAjoutClient::_selectionnerDateNaissance()
{
    auto* choix = new QDialog(this);
    choix->setObjectName(QStringLiteral("choixDateNaissance"));
    // Each call makes a new picker; without this attribute the closed ones would pile up as
    // children of the dialog until it is destroyed.
    choix->setAttribute(Qt::WA_DeleteOnClose);
    choix->setWindowTitle(traduire(QStringLiteral("commun.date_naissance")));
    auto* colonne = new QVBoxLayout(choix);
    auto* calendrier = new QCalendarWidget;
    calendrier->setMinimumDate(dateMinimale());
    calendrier->setMaximumDate(QDate::currentDate());
    // A stored date outside the offered range opens the picker at the nearest end.
    const QDate depart = _dateNaissance ? _dateNaissance->versQDateTime().date() : QDate(1990, 1, 1);
    // The upper end is today. A stored 12 March 1850 opens at 1 January 1900, and a date in the
    // future opens at today; the stored value itself changes only if the picker is accepted.
    calendrier->setSelectedDate(std::clamp(depart, dateMinimale(), QDate::currentDate()));
    colonne->addWidget(calendrier);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    boutons->button(QDialogButtonBox::Ok)->setText(traduire(QStringLiteral("commun.valider")));
    boutons->button(QDialogButtonBox::Cancel)->setText(traduire(QStringLiteral("commun.annuler")));
    colonne->addWidget(boutons);
    connect(boutons, &QDialogButtonBox::accepted, choix, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, choix, &QDialog::reject);
    // Enter or a double click on a day accepts it directly, without the OK button.
    connect(calendrier, &QCalendarWidget::activated, choix, &QDialog::accept);
    connect(choix, &QDialog::accepted, this, [this, calendrier] {
        const QDate d = calendrier->selectedDate();
        // Only the day is chosen, so the value is built from year, month and day; later
        // comparisons also look at the day alone.
        _dateNaissance = DateHeure::local(d.year(), d.month(), d.day());
        _afficherDateNaissance();
    });
    choix->open();
    calendrier->setFocus();
}

// Runs every check before answering, so all faulty fields show their errors at once. Each pass
// also hides the errors of fields that have since been corrected.
bool DialogAjoutClient::_validerFormulaire()
{
    std::optional<QString> erreurPrenom;
    if (_prenom->text().isEmpty())
        erreurPrenom = QStringLiteral("dialog_client.prenom_requis");
    _montrerErreur(_erreurPrenom, erreurPrenom);
    std::optional<QString> erreurNom;
    if (_nom->text().isEmpty())
        erreurNom = QStringLiteral("dialog_client.nom_requis");
    _montrerErreur(_erreurNom, erreurNom);
    // A stored address stands as the shop holds it: only a new or changed one must follow the rule.
    const QString email = _email->text();
    std::optional<QString> erreurEmail;
    if (!_client || email != _client->email) {
        if (email.isEmpty())
            erreurEmail = QStringLiteral("commun.email_requis");
        else if (!emailValide(email))
            erreurEmail = QStringLiteral("commun.email_invalide");
    }
    _montrerErreur(_erreurEmail, erreurEmail);
    std::optional<QString> erreurMotDePasse;
    // The field exists in creation only, so editing never asks for a password. Four characters are
    // refused, five are accepted.
    if (_motDePasse) {
        if (_motDePasse->text().isEmpty())
            erreurMotDePasse = QStringLiteral("commun.mot_de_passe_requis");
        else if (_motDePasse->text().size() < 5)
            erreurMotDePasse = QStringLiteral("dialog_client.mot_de_passe_trop_court");
        _montrerErreur(_erreurMotDePasse, erreurMotDePasse);
    }
    return !erreurPrenom && !erreurNom && !erreurEmail && !erreurMotDePasse;
}

QString DialogAjoutClient::_texteConfirmation() const
{
    return traduire(_estModification() ? QStringLiteral("commun.modifier") : QStringLiteral("commun.ajouter"));
}

void DialogAjoutClient::_montrerErreur(QLabel* erreur, const std::optional<QString>& cle)
{
    // The key is kept, not the translated text, so changeEvent can write the message in the new
    // language. An empty key means no error is showing.
    _clesErreurs.insert(erreur, cle.value_or(QString()));
    erreur->setText(cle ? traduire(*cle) : QString());
    erreur->setVisible(cle.has_value());
}

// Rewrites every text in place, without rebuilding the form, so a language change can come at any
// moment, even during a save.
void DialogAjoutClient::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange) {
        // Labels only: the fields keep what the user typed.
        _libelles.retraduire();
        for (auto it = _clesErreurs.cbegin(); it != _clesErreurs.cend(); ++it) {
            if (!it.value().isEmpty())
                it.key()->setText(traduire(it.value()));
        }
        // During a save the button is blank behind the spinner; _definirEnregistrement writes its
        // text, in the language then current, when the save fails.
        if (!_enregistrement)
            _confirmer->setText(_texteConfirmation());
        _afficherDateNaissance();
        _afficherBoutique();
    }
    QDialog::changeEvent(evenement);
}

// Switches the form into and out of its waiting state. The flag, the two buttons and the spinner
// must change together, as reject, _valider and changeEvent rely on the flag alone. The fields
// stay editable, which is why their values are read before the writing starts.
void DialogAjoutClient::_definirEnregistrement(bool enregistrement)
{
    _enregistrement = enregistrement;
    _annuler->setEnabled(!enregistrement);
    _confirmer->setEnabled(!enregistrement);
    _confirmer->setText(enregistrement ? QString() : _texteConfirmation());
    _indicateurEnregistrement->setVisible(enregistrement);
}

// QDialog sends Escape and the window's close button through here, as the cancel button does.
// accept() does not pass through it, so a successful save can close the dialog with the flag still
// set.
void DialogAjoutClient::reject()
{
    // Escape or the window's close would otherwise leave the opener without the fields written.
    if (_enregistrement)
        return;
    QDialog::reject();
}

QCoro::Task<> DialogAjoutClient::_valider()
{
    // The button and the Enter key both lead here, so the flag is tested first. A form that fails
    // its checks never enters the waiting state and can be corrected at once.
    if (_enregistrement || !_validerFormulaire())
        co_return;
    _definirEnregistrement(true);
    if (!_estModification()) {
        AjouterClient ajout{.nom = _nom->text(),
                            .prenom = _prenom->text(),
                            .email = _email->text(),
                            .passwd = _motDePasse->text(),
                            .active = _actif->isChecked(),
                            .newsletter = _newsletter->isChecked(),
                            .idGender = _genre->valeur(),
                            .idLang = 1,
                            .dateNaissance = _dateNaissance,
                            .idShop = _idBoutique};
        // The answer may come after the dialog is destroyed, for instance along with its parent;
        // the guarded pointer is then null and the answer is dropped.
        QPointer<DialogAjoutClient> garde(this);
        ajout.issue = [garde](const std::optional<QString>& refus) {
            if (garde)
                garde->_terminerCreation(refus);
        };
        obtenirInstance<ClientsBloc>()->add(std::move(ajout));
        // Returns with the buttons still locked: only _terminerCreation, reached through issue,
        // ends the wait. The receiver of the event therefore has to call issue for success and
        // refusal alike.
        co_return;
    }
    co_await _enregistrerModifications();
}

void DialogAjoutClient::_terminerCreation(const std::optional<QString>& refus)
{
    if (refus) {
        // Everything typed stays, the password too, for another try.
        _definirEnregistrement(false);
        HelperScreen::afficherSnackBarErreur(this, HelperErreurApi::extraireMessageErreur(*refus));
        return;
    }
    // Emptied before the signal and the close, so the password does not linger in a dialog object
    // that may outlive its closing.
    _motDePasse->clear();
    Q_EMIT clientCree();
    accept();
}

// Needs _client to hold a value. Compares the form with it, sends only the differences, then hands
// on the customer as edited.
QCoro::Task<> DialogAjoutClient::_enregistrerModifications()
{
    QPointer<DialogAjoutClient> garde(this);
    // This copy and the values below belong to the coroutine. The fields can still be typed in
    // while the shop is being written to, and the customer handed on must match what was sent.
    const Client origine = *_client;
    const QString nom = _nom->text();
    const QString prenom = _prenom->text();
    const QString email = _email->text();
    const bool actif = _actif->isChecked();
    const bool newsletter = _newsletter->isChecked();
    const qint64 genre = _genre->valeur();
    const std::optional<DateHeure> naissance = _dateNaissance;
    // Two birthdays are equal when both are absent or fall on the same day. 4 May 1990 at 00:00
    // and at 12:00 count as equal, so a mere difference in time sends nothing.
    const auto memeJour = [](const std::optional<DateHeure>& a, const std::optional<DateHeure>& b) {
        if (a.has_value() != b.has_value())
            return false;
        return !a || a->versQDateTime().date() == b->versQDateTime().date();
    };
    // Pairs of the shop's field name and its new value as text. When nothing changed the list
    // stays empty: no request is sent, and the dialog still emits clientModifie and closes.
    QList<std::pair<QString, QString>> changements;
    if (nom != origine.nom)
        changements.append({QStringLiteral("lastname"), nom});
    if (prenom != origine.prenom)
        changements.append({QStringLiteral("firstname"), prenom});
    if (email != origine.email)
        changements.append({QStringLiteral("email"), email});
    if (actif != origine.active)
        changements.append({QStringLiteral("active"), actif ? QStringLiteral("1") : QStringLiteral("0")});
    if (newsletter != origine.newsletter)
        changements.append({QStringLiteral("newsletter"), newsletter ? QStringLiteral("1") : QStringLiteral("0")});
    if (genre != origine.idGender)
        changements.append({QStringLiteral("id_gender"), QString::number(genre)});
    // The text is cut at the "T", so 1990-05-04T00:00:00 becomes 1990-05-04. A cleared birthday is
    // sent as an empty value.
    if (!memeJour(naissance, origine.dateNaissance))
        changements.append({QStringLiteral("birthday"), naissance ? naissance->versIso8601().section(u'T', 0, 0) : QString()});

    auto service = obtenirInstance<ServiceClients>();
    std::optional<QString> erreur;
    try {
        // Each write waits for the one before it, and the first failure ends the loop. _client is
        // left as it was, so confirming again compares with the same original and sends the
        // earlier changes once more.
        for (const auto& [champ, valeur] : changements)
            co_await service->modifierClientParChamp(champ, origine.idClient, valeur);
    } catch (...) {
        // The shop's own words when its answer has them, not the whole answer.
        erreur = HelperErreurApi::extraireMessageErreur(std::current_exception());
    }
    // The dialog may have been destroyed during the writes; from here on its members and signals
    // are used, so the task stops if it is gone.
    if (!garde)
        co_return;
    if (erreur) {
        _definirEnregistrement(false);
        HelperScreen::afficherSnackBarErreur(this, *erreur);
        co_return;
    }
    // copyWith cannot clear the birthday: the copy takes the edited one as it is.
    Client modifie = origine.copyWith(
        {.idGender = genre, .nom = nom, .prenom = prenom, .email = email, .newsletter = newsletter, .active = actif});
    modifie.dateNaissance = naissance;
    // Emitted before closing, so the receiver has the edited customer by the time the dialog
    // reports that it was accepted.
    Q_EMIT clientModifie(modifie);
    accept();
}
