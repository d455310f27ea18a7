/*
 * Builds the form for one feature: a name block and a framed position, with the shop choice
 * requested from the base class. The constructor takes over the feature being edited, if there is
 * one, and its presence decides the title, icon, starting position and starting names. The
 * overrides create a name field per language, require a name in the active one and assemble the
 * result map from the fields, the position and _boutiquesIds.
 */
#include "presentation/widgets/dialogs/dialog_ajout_caracteristique.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/champ_par_langue.h"
#include "presentation/widgets/pictogrammes.h"

#include <QFrame>
#include <QVBoxLayout>

// Used for "nom" only when no language field exists at all; a field left empty gives an empty
// name, not this one.
const QString DialogAjoutCaracteristique::nomParDefaut = QStringLiteral("Nouvelle caractéristique");

// Members of the parameter are moved out one by one, so positionMaximale, a plain number, can
// still be read in the body. The feature must be read through _caracteristique from here on: a
// moved-from optional still reports that it holds a value.
DialogAjoutCaracteristique::DialogAjoutCaracteristique(ParametresDialogCaracteristique parametres, QWidget* parent)
    : DialogEntiteLangues(TypeOperation::ajouterCaracteristique, TypeOperation::modifierCaracteristique,
                          parametres.caracteristiqueExistante.has_value(), std::move(parametres.onValider),
                          std::move(parametres.onAnnuler), std::move(parametres.langueInitiale), parent),
      _caracteristique(std::move(parametres.caracteristiqueExistante))
{
    setObjectName(QStringLiteral("dialogAjoutCaracteristique"));
    const QColor accent = ConstantesInterface::couleurVioletFonce();
    // The edited feature's shops form the starting selection; a new feature adds none here.
    if (_caracteristique)
        for (const qint64 id : _caracteristique->shopIds)
            _boutiquesIds.append(static_cast<int>(id));

    auto* formulaire = new QWidget;
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    colonne->addWidget(_titreSection(Pictogramme::information, traduire(QStringLiteral("commun.informations")), accent));
    // avecCodeLangue keeps its default, so the label shows the language code, and without an
    // accent the label and focus border keep their usual look.
    _noms = new ChampParLangue({.nom = QStringLiteral("nomCaracteristique"),
                                .libelle = traduire(QStringLiteral("dialogs.caracteristique.label_nom")),
                                .indice = traduire(QStringLiteral("dialogs.caracteristique.hint_nom")),
                                .icone = Pictogramme::etiquette,
                                .longueurMax = 128,
                                .colonneFiltres = QStringLiteral("name")});
    colonne->addWidget(_noms);
    auto* boite = new QFrame;
    boite->setObjectName(QStringLiteral("boitePosition"));
    boite->setStyleSheet(QStringLiteral("QFrame#boitePosition { border: 1px solid %1; border-radius: 8px; }")
                             .arg(ConstantesInterface::couleurGrisClair().name()));
    auto* colonneBoite = new QVBoxLayout(boite);
    // An edited feature keeps its position; a new one is offered the place after the last, so a
    // highest position of 7 gives 8.
    colonneBoite->addWidget(
        _construireSectionPosition(_caracteristique ? _caracteristique->position : parametres.positionMaximale + 1));
    colonne->addWidget(boite);

    const QString titre =
        _caracteristique
            ? traduire(QStringLiteral("commun.modifier_entite"), {{QStringLiteral("nom"), _caracteristique->nomCaracteristique}})
            : traduire(QStringLiteral("commun.ajouter_caracteristique"));
    _construire({.accent = accent,
                 .icone = _caracteristique ? Pictogramme::modifier : Pictogramme::parametres,
                 .titre = titre,
                 .avecBoutiques = true},
                formulaire, {_noms});
}

void DialogAjoutCaracteristique::_creerControllersPourLangue(qint64 idLangue)
{
    // Leaves the text already typed in this language untouched.
    if (_noms->contient(idLangue))
        return;
    QString nom;
    if (_caracteristique) {
        // Starting value for a language that has no translation; the loop replaces it at the first
        // matching id.
        nom = _caracteristique->nomCaracteristique;
        for (const CaracteristiqueLangue& l : _caracteristique->languesCaracteristique) {
            if (l.idLangue == idLangue) {
                nom = l.nom;
                break;
            }
        }
    }
    _noms->creer(idLangue, nom);
}

bool DialogAjoutCaracteristique::_validerChamps()
{
    const std::optional<Langue>& langue = langueActive();
    // Checks the active language alone, after trimming, so a name of spaces is refused. Without an
    // active language the check passes.
    if (!langue || !_noms->texte(langue->idLangue).trimmed().isEmpty())
        return true;
    _noms->afficherErreur(traduire(QStringLiteral("dialogs.caracteristique.nom_obligatoire")));
    return false;
}

QVariantMap DialogAjoutCaracteristique::_construireResultat() const
{
    // 0 marks a new feature, both in the map and in each translation.
    const qint64 id = _caracteristique ? _caracteristique->idCaracteristique : 0;
    QList<CaracteristiqueLangue> traductions;
    // Covers the languages that have a field, in creation order; the first of them supplies the
    // map's "nom".
    for (const qint64 idLangue : _noms->ordre())
        traductions.append({.idCaracteristique = id, .idLangue = idLangue, .nom = _noms->texte(idLangue).trimmed()});
    QVariantList boutiques;
    for (const int idBoutique : _boutiquesIds)
        boutiques.append(idBoutique);
    return {
        {QStringLiteral("idCaracteristique"), id},
        {QStringLiteral("nom"), traductions.isEmpty() ? nomParDefaut : traductions.first().nom},
        {QStringLiteral("position"), _lirePosition()},
        {QStringLiteral("traductions"), QVariant::fromValue(traductions)},
        {QStringLiteral("methode"), QVariant::fromValue(methode())},
        {QStringLiteral("boutiques_ids"), boutiques},
        {QStringLiteral("estModeEdition"), estModeEdition()},
    };
}
