/*
 * Builds the form of the language dialog for one value: a text field per language and a checkbox
 * for the custom flag. The constructor creates these widgets and hands them to the inherited
 * _construire, which assembles the dialog. The overrides then do the parts specific to a value:
 * filling the field of a language, checking the active language's text and packing the result map.
 * They share _parametres, which stays constant, _valeurs, which holds the texts, and
 * _estPersonnalisee, which mirrors the checkbox.
 */
#include "presentation/widgets/dialogs/dialog_ajout_valeur_caracteristique.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/champ_par_langue.h"
#include "presentation/widgets/pictogrammes.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

// Not passed through traduire, so it stays the same whatever the interface language.
const QString DialogAjoutValeurCaracteristique::valeurParDefaut = QStringLiteral("Nouvelle valeur");

// The base is initialised before _parametres, so it reads the callbacks and the language while
// `parametres` is still intact. After the move, the body must read _parametres only.
DialogAjoutValeurCaracteristique::DialogAjoutValeurCaracteristique(ParametresDialogValeurCaracteristique parametres,
                                                                   QWidget* parent)
    : DialogEntiteLangues(TypeOperation::ajouterCaracteristique, TypeOperation::modifierCaracteristique,
                          parametres.valeurExistante.has_value(), parametres.onValider, parametres.onAnnuler,
                          parametres.langueInitiale, parent),
      _parametres(std::move(parametres))
{
    setObjectName(QStringLiteral("dialogAjoutValeurCaracteristique"));
    const QColor accent = ConstantesInterface::couleurBleuFonce();
    const std::optional<ValeurCaracteristique>& valeur = _parametres.valeurExistante;
    // False when adding, since there is no value to read the flag from.
    _estPersonnalisee = valeur && valeur->estPersonnalisee;

    auto* formulaire = new QWidget;
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    colonne->addWidget(_titreSection(Pictogramme::information, traduire(QStringLiteral("commun.informations")), accent));
    _valeurs = new ChampParLangue({.nom = QStringLiteral("texteValeur"),
                                   .libelle = traduire(QStringLiteral("dialogs.caracteristique_label_valeur")),
                                   .avecCodeLangue = false,
                                   .indice = traduire(QStringLiteral("dialogs.caracteristique.hint_valeur")),
                                   .icone = Pictogramme::texte,
                                   .longueurMax = 255,
                                   .colonneFiltres = QStringLiteral("value")});
    colonne->addWidget(_valeurs);

    auto* configuration = new QFrame;
    configuration->setObjectName(QStringLiteral("boiteConfiguration"));
    // The selector names this one frame: QLabel derives from QFrame, so a bare QFrame rule would
    // also draw the border around the labels inside. It must match the object name set above.
    configuration->setStyleSheet(QStringLiteral("QFrame#boiteConfiguration { border: 1px solid %1; border-radius: 8px; }")
                                     .arg(ConstantesInterface::couleurGrisClair().name()));
    auto* colonneConfiguration = new QVBoxLayout(configuration);
    colonneConfiguration->addWidget(
        _titreSection(Pictogramme::parametres, traduire(QStringLiteral("commun.configuration")), accent));
    _personnalisee = new QCheckBox(traduire(QStringLiteral("commun.valeur_personnalisee")));
    _personnalisee->setObjectName(QStringLiteral("casePersonnalisee"));
    // Set before the connection is made: _estPersonnalisee already holds this state, and the slot
    // only has to follow later changes.
    _personnalisee->setChecked(_estPersonnalisee);
    connect(_personnalisee, &QCheckBox::toggled, this, [this](bool coche) { _estPersonnalisee = coche; });
    colonneConfiguration->addWidget(_personnalisee);
    auto* info = new QLabel(traduire(QStringLiteral("dialogs.caracteristique.info_valeur_personnalisee")));
    info->setWordWrap(true);
    info->setContentsMargins(24, 0, 0, 0);
    info->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(ConstantesInterface::couleurGrisFonce().name()));
    colonneConfiguration->addWidget(info);
    colonne->addWidget(configuration);

    const QString titre =
        valeur ? traduire(QStringLiteral("dialogs.titre_modifier_valeur"), {{QStringLiteral("nom"), valeur->valeur}})
               : traduire(QStringLiteral("dialogs.caracteristique_titre_ajouter_valeur"),
                          {{QStringLiteral("nom"), _parametres.nomCaracteristique}});
    // Comes last because it receives the finished form and _valeurs, which must exist by then.
    _construire({.accent = accent,
                 .fond = ConstantesInterface::couleurBleuTresClair(),
                 .icone = valeur ? Pictogramme::modifier : Pictogramme::liste,
                 .titre = titre,
                 .titreSurUneLigne = true},
                formulaire, {_valeurs});
}

void DialogAjoutValeurCaracteristique::_creerControllersPourLangue(qint64 idLangue)
{
    // A language that already has its field is left alone, so text typed there is not replaced by
    // the stored one.
    if (_valeurs->contient(idLangue))
        return;
    QString texte;
    if (const std::optional<ValeurCaracteristique>& valeur = _parametres.valeurExistante) {
        // The value's own text is the fallback for a language without a translation. With "Rouge"
        // and a translation "Red" for language 2, language 2 starts with "Red" and language 3 with
        // "Rouge"; a new value starts empty.
        texte = valeur->valeur;
        for (const ValeurCaracteristiqueLangue& l : valeur->languesValeur) {
            if (l.idLangue == idLangue) {
                texte = l.valeur;
                break;
            }
        }
    }
    _valeurs->creer(idLangue, texte);
}

bool DialogAjoutValeurCaracteristique::_validerChamps()
{
    const std::optional<Langue>& langue = langueActive();
    // Only the active language is checked, and spaces alone count as empty. With no active
    // language there is nothing to check, so validation passes.
    if (!langue || !_valeurs->texte(langue->idLangue).trimmed().isEmpty())
        return true;
    _valeurs->afficherErreur(traduire(QStringLiteral("dialogs.caracteristique.valeur_obligatoire")));
    return false;
}

QVariantMap DialogAjoutValeurCaracteristique::_construireResultat() const
{
    // When creating, the translations below carry this same 0 as their idValeur.
    const qint64 idValeur = _parametres.valeurExistante ? _parametres.valeurExistante->idValeurCaracteristique : 0;
    QList<ValeurCaracteristiqueLangue> traductions;
    for (const qint64 idLangue : _valeurs->ordre())
        traductions.append({.idValeur = idValeur, .idLangue = idLangue, .valeur = _valeurs->texte(idLangue).trimmed()});
    // The first language in ordre() gives "valeur", whichever one is active: " Red " then "Rouge"
    // yields "Red". "traductions" must be read back as the exact list type stored here.
    return {
        {QStringLiteral("idCaracteristique"), _parametres.idCaracteristique},
        {QStringLiteral("idValeurCaracteristique"), idValeur},
        {QStringLiteral("valeur"), traductions.isEmpty() ? valeurParDefaut : traductions.first().valeur},
        {QStringLiteral("custom"), _estPersonnalisee},
        {QStringLiteral("traductions"), QVariant::fromValue(traductions)},
        {QStringLiteral("methode"), QVariant::fromValue(methode())},
        {QStringLiteral("estModeEdition"), estModeEdition()},
    };
}
