/*
 * Builds the form for an attribute group: two name blocks, internal and public, a type list, a
 * position and the shop choice. Both blocks are given the same languages, so _noms->ordre() can
 * drive the reading of the two together. _typeGroupe and _estGroupeCouleur hold the type state:
 * they start from the edited group, change when the user picks an entry, and are what the result
 * returns. Either name is enough to validate a language, and the result fills the missing one from
 * the other.
 */
#include "presentation/widgets/dialogs/dialog_ajout_groupe_attribut.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/champ_par_langue.h"
#include "presentation/widgets/pictogrammes.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Replaces both names in the map when no language field exists; with at least one field, the first
// translation is used even if it is empty.
const QString DialogAjoutGroupeAttribut::nomParDefaut = QStringLiteral("Nouveau groupe");

// The callbacks, language and group are moved out separately, which leaves positionMaximale
// readable in the body. The group itself must be read through _groupe from then on.
DialogAjoutGroupeAttribut::DialogAjoutGroupeAttribut(ParametresDialogGroupeAttribut parametres, QWidget* parent)
    : DialogEntiteLangues(TypeOperation::ajouterAttribut, TypeOperation::modifierAttribut,
                          parametres.groupeExistant.has_value(), std::move(parametres.onValider),
                          std::move(parametres.onAnnuler), std::move(parametres.langueInitiale), parent),
      _groupe(std::move(parametres.groupeExistant))
{
    setObjectName(QStringLiteral("dialogAjoutGroupeAttribut"));
    const QColor accent = ConstantesInterface::couleurOrangeFonce();
    // A new group skips this and keeps the member defaults: type "select", not a colour group, no
    // shops added.
    if (_groupe) {
        _typeGroupe = _groupe->typeGroupe;
        _estGroupeCouleur = _groupe->estGroupeCouleur;
        for (const qint64 id : _groupe->shopIds)
            _boutiquesIds.append(static_cast<int>(id));
    }

    auto* formulaire = new QWidget;
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    colonne->addWidget(_titreSection(Pictogramme::information, traduire(QStringLiteral("commun.informations")), accent));
    _noms = new ChampParLangue({.nom = QStringLiteral("nomGroupe"),
                                .libelle = traduire(QStringLiteral("dialogs.attribut.label_nom_groupe")),
                                .indice = traduire(QStringLiteral("dialogs.attribut.hint_nom_groupe")),
                                .icone = Pictogramme::etiquette,
                                .longueurMax = 128,
                                .colonneFiltres = QStringLiteral("name")});
    // The public name has its own column rule and a limit of 64, against 128 for the internal
    // name, so each block counts and filters for itself.
    _nomsPublics = new ChampParLangue({.nom = QStringLiteral("nomPublic"),
                                       .libelle = traduire(QStringLiteral("dialogs.attribut.label_nom_public")),
                                       .indice = traduire(QStringLiteral("dialogs.attribut.hint_nom_public")),
                                       .icone = Pictogramme::visibilite,
                                       .longueurMax = 64,
                                       .colonneFiltres = QStringLiteral("public_name")});
    colonne->addWidget(_noms);
    colonne->addWidget(_nomsPublics);

    auto* configuration = new QFrame;
    configuration->setObjectName(QStringLiteral("boiteConfiguration"));
    configuration->setStyleSheet(QStringLiteral("QFrame#boiteConfiguration { background-color: %1; border-radius: 8px; }")
                                     .arg(ConstantesInterface::couleurGrisTresClair().name()));
    auto* colonneConfiguration = new QVBoxLayout(configuration);
    colonneConfiguration->addWidget(
        _titreSection(Pictogramme::parametres, traduire(QStringLiteral("commun.configuration")), accent));
    auto* rangeeType = new QHBoxLayout;
    auto* iconeType = new QLabel;
    iconeType->setPixmap(Pictogrammes::icone(Pictogramme::liste, ConstantesInterface::couleurGrisFonce()).pixmap(20, 20));
    rangeeType->addWidget(iconeType);
    auto* libelleType = new QLabel(traduire(QStringLiteral("dialogs.attribut.label_type_groupe")));
    rangeeType->addWidget(libelleType);
    _types = new QComboBox;
    _types->setObjectName(QStringLiteral("listeTypesGroupe"));
    _types->setAccessibleName(libelleType->text());
    libelleType->setBuddy(_types);
    // Each entry pairs a translated label with the stored type as item data. Lookup and selection
    // go through the data, so they do not depend on the interface language.
    _types->addItem(traduire(QStringLiteral("commun.dialogue.type_liste_deroulante")), QStringLiteral("select"));
    _types->addItem(traduire(QStringLiteral("commun.dialogue.type_boutons_radio")), QStringLiteral("radio"));
    _types->addItem(traduire(QStringLiteral("commun.dialogue.type_couleurs")), QStringLiteral("color"));
    // An unknown type of an edited group shows no entry and goes back unchanged.
    _types->setCurrentIndex(_types->findData(_typeGroupe));
    // activated is emitted for a choice by the user, not when code sets the index. An edited group
    // thus keeps its type and flag exactly as stored until someone picks an entry.
    connect(_types, &QComboBox::activated, this, [this](int index) {
        _typeGroupe = _types->itemData(index).toString();
        // Derived from the type at each choice: picking "color" sets the flag, and picking "radio"
        // afterwards clears it.
        _estGroupeCouleur = _typeGroupe == QStringLiteral("color");
    });
    rangeeType->addWidget(_types, 1);
    colonneConfiguration->addLayout(rangeeType);
    colonne->addWidget(configuration);
    // An existing group keeps its place; a new one is offered one past the highest, so 1 when
    // there are no groups.
    colonne->addWidget(_construireSectionPosition(_groupe ? _groupe->positionGroupe : parametres.positionMaximale + 1));

    const QString titre = _groupe ? traduire(QStringLiteral("commun.modifier_entite"), {{QStringLiteral("nom"), _groupe->nomGroupe}})
                                  : traduire(QStringLiteral("attributs.ajouter_groupe"));
    // Both name blocks are passed, so they must have been created before this call.
    _construire({.accent = accent,
                 .icone = _groupe ? Pictogramme::modifier : Pictogramme::dossier,
                 .titre = titre,
                 .avecBoutiques = true},
                formulaire, {_noms, _nomsPublics});
}

void DialogAjoutGroupeAttribut::_creerControllersPourLangue(qint64 idLangue)
{
    // Testing one block stands for both, because the two fields of a language are created together
    // at the end of this method.
    if (_noms->contient(idLangue))
        return;
    QString nom, nomPublic;
    if (_groupe) {
        // The group's own names serve as the fallback for a language without a translation.
        nom = _groupe->nomGroupe;
        nomPublic = _groupe->nomPublicGroupe;
        for (const AttributGroupeLangue& l : _groupe->languesGroupe) {
            if (l.idLangue == idLangue) {
                // The two names are replaced as a pair: a translation with an empty public name
                // leaves that field empty rather than keeping the group's.
                nom = l.nom;
                nomPublic = l.nomPublic;
                break;
            }
        }
    }
    _noms->creer(idLangue, nom);
    _nomsPublics->creer(idLangue, nomPublic);
}

bool DialogAjoutGroupeAttribut::_validerChamps()
{
    const std::optional<Langue>& langue = langueActive();
    // With no active language there is no field to judge, so validation passes.
    if (!langue)
        return true;
    // One of the two is enough: the other is copied from it.
    if (!_noms->texte(langue->idLangue).trimmed().isEmpty() || !_nomsPublics->texte(langue->idLangue).trimmed().isEmpty())
        return true;
    // Both blocks show their message since filling either one is enough. Typing in a field hides
    // the error of its own block only; the other stays until it is hidden in turn.
    _noms->afficherErreur(traduire(QStringLiteral("dialogs.attribut.nom_groupe_obligatoire")));
    _nomsPublics->afficherErreur(traduire(QStringLiteral("dialogs.attribut.nom_public_obligatoire")));
    return false;
}

QVariantMap DialogAjoutGroupeAttribut::_construireResultat() const
{
    // 0 stands for a group that does not exist yet, in the map as well as in the translations.
    const qint64 idGroupe = _groupe ? _groupe->idGroupeAttribut : 0;
    QList<AttributGroupeLangue> traductions;
    for (const qint64 idLangue : _noms->ordre()) {
        // Trimmed before the comparison below, so a name made of spaces counts as missing and gets
        // replaced.
        QString nom = _noms->texte(idLangue).trimmed();
        QString nomPublic = _nomsPublics->texte(idLangue).trimmed();
        // "Taille" with no public name gives "Taille" for both, and the reverse works the same
        // way. If both are empty they stay empty, which can happen for a language other than the
        // active one, as validation does not look at it.
        if (nom.isEmpty() && !nomPublic.isEmpty())
            nom = nomPublic;
        else if (nomPublic.isEmpty() && !nom.isEmpty())
            nomPublic = nom;
        traductions.append({.idGroupe = idGroupe, .idLangue = idLangue, .nom = nom, .nomPublic = nomPublic});
    }
    QVariantList boutiques;
    for (const int id : _boutiquesIds)
        boutiques.append(id);
    // The type and flag come from the members rather than the list, so a stored type that matches
    // no entry is returned as it was.
    return {
        {QStringLiteral("idGroupeAttribut"), idGroupe},
        {QStringLiteral("nom"), traductions.isEmpty() ? nomParDefaut : traductions.first().nom},
        {QStringLiteral("nomPublic"), traductions.isEmpty() ? nomParDefaut : traductions.first().nomPublic},
        {QStringLiteral("estGroupeCouleur"), _estGroupeCouleur},
        {QStringLiteral("typeGroupe"), _typeGroupe},
        {QStringLiteral("position"), _lirePosition()},
        {QStringLiteral("traductions"), QVariant::fromValue(traductions)},
        {QStringLiteral("methode"), QVariant::fromValue(methode())},
        {QStringLiteral("boutiques_ids"), boutiques},
        {QStringLiteral("estModeEdition"), estModeEdition()},
    };
}
