/*
 * Builds the form for one attribute value: a name block, a colour button for colour groups, and a
 * position. The constructor copies the edited value's colour into _couleur and _texteCouleur, lays
 * out the sections and hands the form to the base class. The overrides then seed a name field per
 * language, check the active name and gather the result map. Colour choice runs as a detached
 * coroutine whose answer goes through _changerCouleur, which keeps the colour, its text and the
 * swatch in step.
 */
#include "presentation/widgets/dialogs/dialog_ajout_attribut.h"

#include "config/constantes_interface.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/champ_par_langue.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteur_couleur.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The base class is initialised first, so the callbacks and language are copied out of the
// parameter; only afterwards is the whole structure moved into _parametres. Moving a piece out
// earlier would leave _parametres without it.
DialogAjoutAttribut::DialogAjoutAttribut(ParametresDialogAttribut parametres, QWidget* parent)
    : DialogEntiteLangues(TypeOperation::ajouterAttribut, TypeOperation::modifierAttribut,
                          parametres.valeurExistante.has_value(), parametres.onValider, parametres.onAnnuler,
                          parametres.langueInitiale, parent),
      _parametres(std::move(parametres))
{
    setObjectName(QStringLiteral("dialogAjoutAttribut"));
    const QColor accent = ConstantesInterface::couleurVertFonce();
    // Refers to the member, because the parameter is already moved from.
    const std::optional<ValeurAttribut>& valeur = _parametres.valeurExistante;
    // A colour text that is not six digits stays as it is, shown on a white swatch.
    if (valeur && valeur->couleur && !valeur->couleur->isEmpty()) {
        // The stored text is kept apart from the parsed colour, since turning the colour back into
        // text might not give the same characters.
        _texteCouleur = *valeur->couleur;
        _couleur = SelecteurCouleur::hexVersCouleur(_texteCouleur);
    }

    auto* formulaire = new QWidget;
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    _noms = new ChampParLangue({.nom = QStringLiteral("nomValeur"),
                                .libelle = traduire(QStringLiteral("dialogs.attribut.label_nom")),
                                .avecCodeLangue = false,
                                .indice = traduire(QStringLiteral("dialogs.attribut.hint_valeur")),
                                .icone = Pictogramme::etiquette,
                                .longueurMax = 128,
                                .colonneFiltres = QStringLiteral("value"),
                                .accent = accent});
    colonne->addWidget(_noms);
    // For other groups the button, swatch and colour label stay null, so code that uses them has
    // to be reached through this section.
    if (doitAfficherCouleur())
        colonne->addWidget(_construireSectionCouleur());
    // A new value goes after the last one: with a highest position of 4 it is offered 5, and with
    // no values (0) it is offered 1.
    colonne->addWidget(_construireSectionPosition(valeur ? valeur->position : _parametres.positionMaximale + 1));

    const QString titre =
        valeur ? traduire(QStringLiteral("dialogs.titre_modifier_valeur"), {{QStringLiteral("nom"), valeur->nom}})
               : traduire(QStringLiteral("dialogs.attribut.titre_ajouter_groupe"), {{QStringLiteral("nom"), _parametres.nomGroupe}});
    // Comes last because it takes the finished form and the name block, which must both exist by
    // then.
    _construire({.accent = accent,
                 .fond = ConstantesInterface::couleurVertUltraClair(),
                 .icone = valeur ? Pictogramme::modifier : Pictogramme::ajouter,
                 .titre = titre,
                 .methodeSeule = true,
                 .titreSurUneLigne = true,
                 .largeur = 450,
                 .hauteurContenu = true,
                 .chargementParIndicateur = true},
                formulaire, {_noms});
}

bool DialogAjoutAttribut::doitAfficherCouleur() const
{
    // Either sign is enough. A missing typeGroupe compares unequal to "color", so the flag alone
    // then decides.
    return _parametres.estGroupeCouleur || _parametres.typeGroupe == QStringLiteral("color");
}

QWidget* DialogAjoutAttribut::_construireSectionCouleur()
{
    auto* section = new QWidget;
    auto* colonne = new QVBoxLayout(section);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_titreSection(Pictogramme::palette, traduire(QStringLiteral("commun.couleur")),
                                     ConstantesInterface::couleurVertFonce()));
    _boutonCouleur = new QPushButton;
    _boutonCouleur->setObjectName(QStringLiteral("boutonCouleur"));
    _boutonCouleur->setAccessibleName(traduire(QStringLiteral("commun.couleur")));
    _boutonCouleur->setCursor(Qt::PointingHandCursor);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter could then open
    // the picker instead of validating.
    _boutonCouleur->setAutoDefault(false);
    _boutonCouleur->setMinimumHeight(48);
    _boutonCouleur->setStyleSheet(QStringLiteral("QPushButton#boutonCouleur { background-color: white; border: 1px solid %1; "
                                                 "border-radius: 8px; } QPushButton#boutonCouleur:focus { border: 2px solid %2; }")
                                      .arg(ConstantesInterface::couleurGrisClair().name(),
                                           ConstantesInterface::couleurVertFonce().name()));
    // The layout is set on the button itself, so the swatch, text and pencil become its children
    // and are drawn inside it.
    auto* rangee = new QHBoxLayout(_boutonCouleur);
    rangee->setContentsMargins(8, 8, 12, 8);
    _pastille = new QLabel;
    // _changerCouleur styles the swatch through this name, so the two must stay the same.
    _pastille->setObjectName(QStringLiteral("pastilleCouleur"));
    _pastille->setFixedSize(32, 32);
    rangee->addWidget(_pastille);
    _libelleCouleur = new QLabel;
    _libelleCouleur->setObjectName(QStringLiteral("texteCouleur"));
    _libelleCouleur->setTextFormat(Qt::PlainText);
    _libelleCouleur->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    rangee->addWidget(_libelleCouleur, 1);
    auto* crayon = new QLabel;
    crayon->setPixmap(Pictogrammes::icone(Pictogramme::modifier, ConstantesInterface::couleurGrisFonce()).pixmap(18, 18));
    rangee->addWidget(crayon);
    // The click handler cannot wait for the picker, so the task is started detached and may
    // outlive the dialog.
    connect(_boutonCouleur, &QPushButton::clicked, this, [this] { demarrerDetache(_ouvrirSelecteurCouleur()); });
    colonne->addWidget(_boutonCouleur);
    // Paints the swatch and fills the label, so it must follow the creation of both. It also
    // overwrites _texteCouleur with the text made from _couleur, which is why the stored text is
    // put back just below.
    _changerCouleur(_couleur);
    // The text of an edited value is kept until a colour is chosen.
    if (_parametres.valeurExistante && _parametres.valeurExistante->couleur && !_parametres.valeurExistante->couleur->isEmpty()) {
        // A value stored as "#abc" therefore still shows and returns "#abc" if no colour is
        // picked, whatever form couleurVersHex would give it.
        _texteCouleur = *_parametres.valeurExistante->couleur;
        _libelleCouleur->setText(_texteCouleur);
    }
    return section;
}

QCoro::Task<> DialogAjoutAttribut::_ouvrirSelecteurCouleur()
{
    // The dialog can be destroyed while the picker is open. The guarded pointer turns null in that
    // case and must be tested after the co_await, before any member is touched.
    QPointer<DialogAjoutAttribut> moi(this);
    const QColor initiale = _couleur;
    const std::optional<QColor> choisie = co_await SelecteurCouleur::afficher(this, initiale);
    // No colour comes back when nothing was chosen; the colour and its original text then stay as
    // they were.
    if (moi && choisie)
        _changerCouleur(*choisie);
}

void DialogAjoutAttribut::_changerCouleur(const QColor& couleur)
{
    // Needs the colour section, because the swatch and label are used without a null check.
    _couleur = couleur;
    _texteCouleur = SelecteurCouleur::couleurVersHex(couleur);
    _pastille->setStyleSheet(QStringLiteral("#pastilleCouleur { background-color: %1; border: 1px solid %2; border-radius: 6px; }")
                                 .arg(couleur.name(), ConstantesInterface::couleurGrisClair().name()));
    _libelleCouleur->setText(_texteCouleur);
}

void DialogAjoutAttribut::_creerControllersPourLangue(qint64 idLangue)
{
    // A language met before keeps the text typed in it; the stored name is only a starting value.
    if (_noms->contient(idLangue))
        return;
    QString nom;
    if (const std::optional<ValeurAttribut>& valeur = _parametres.valeurExistante) {
        // The value's own name is the fallback for a language without a translation. With
        // translations for languages 1 and 2, language 3 starts with this name.
        nom = valeur->nom;
        for (const ValeurAttributLangue& l : valeur->languesValeur) {
            if (l.idLangue == idLangue) {
                // A translation that exists wins even when it is empty.
                nom = l.nom;
                break;
            }
        }
    }
    _noms->creer(idLangue, nom);
}

bool DialogAjoutAttribut::_validerChamps()
{
    const std::optional<Langue>& langue = langueActive();
    // Only the active language is judged, and a name made of spaces counts as empty. With no
    // active language there is nothing to check and validation passes.
    if (!langue || !_noms->texte(langue->idLangue).trimmed().isEmpty())
        return true;
    _noms->afficherErreur(traduire(QStringLiteral("dialogs.attribut.nom_obligatoire")));
    return false;
}

QVariantMap DialogAjoutAttribut::_construireResultat() const
{
    const std::optional<ValeurAttribut>& valeur = _parametres.valeurExistante;
    // The translations of a new value carry 0, while the map's "idValeurAttribut" is null.
    const qint64 idValeur = valeur ? valeur->idValeurAttribut : 0;
    QList<ValeurAttributLangue> traductions;
    // Follows the order in which the fields were made, so the first entry, which also supplies
    // "nom", is not necessarily the language on screen.
    for (const qint64 idLangue : _noms->ordre())
        traductions.append({.idValeur = idValeur, .idLangue = idLangue, .nom = _noms->texte(idLangue).trimmed()});
    return {
        {QStringLiteral("idGroupeAttribut"), _parametres.idGroupe},
        {QStringLiteral("idValeurAttribut"), valeur ? QVariant(idValeur) : QVariant()},
        {QStringLiteral("nom"), traductions.isEmpty() ? QString() : traductions.first().nom},
        {QStringLiteral("couleur"), doitAfficherCouleur() ? QVariant(_texteCouleur) : QVariant()},
        {QStringLiteral("position"), _lirePosition()},
        {QStringLiteral("traductions"), QVariant::fromValue(traductions)},
        {QStringLiteral("methode"), QVariant::fromValue(methode())},
        {QStringLiteral("estModeEdition"), estModeEdition()},
    };
}

QString DialogAjoutAttribut::_prefixeErreur() const
{
    return QStringLiteral("Erreur: ");
}
