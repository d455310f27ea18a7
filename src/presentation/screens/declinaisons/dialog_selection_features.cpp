/*
 * Builds the body of a dialog in which a user gives a product's features a value, and hands the
 * choice back through a coroutine. _selection is the source of truth: _separerGroupes splits the
 * loaded features into active and available lists from it, and _remplir draws cards and an adding
 * drop-down from those lists. Adding or removing a feature redraws the whole body, while typing a
 * custom text refreshes the drop-down alone. Any change of _selection must therefore be followed
 * by _separerGroupes before something is drawn. Validation stores the filtered selection in
 * _resultat, which demander reads once the dialog has closed.
 */
#include "presentation/screens/declinaisons/dialog_selection_features.h"

#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/caracteristiques_bloc.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Orders by lower-cased name, so "couleur" comes before "Taille" whatever the capitals. The sort
// is stable: two names differing by case alone keep the order in which they were loaded.
void trierCaracteristiquesSelection(QList<GroupeCaracteristique>& caracteristiques)
{
    std::stable_sort(caracteristiques.begin(), caracteristiques.end(),
                     [](const GroupeCaracteristique& a, const GroupeCaracteristique& b) {
                         return a.nomCaracteristique.toLower() < b.nomCaracteristique.toLower();
                     });
}

QLabel* petitLibelleSelection(const QString& cle)
{
    auto* libelle = new QLabel(traduire(cle));
    libelle->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
    return libelle;
}

} // namespace

// The initial values go into _selection first, because _separerGroupes consults it as soon as
// features are available, either here or in a later state.
DialogSelectionFeatures::DialogSelectionFeatures(std::shared_ptr<CaracteristiquesBloc> bloc,
                                                 QList<CaracteristiqueProduit> caracteristiquesInitiales, QWidget* parent)
    : DialogSelectionValeurs(QStringLiteral("commun.selection_caracteristiques"), parent), _bloc(std::move(bloc))
{
    setObjectName(QStringLiteral("dialogSelectionFeatures"));
    for (const CaracteristiqueProduit& c : caracteristiquesInitiales) {
        // A feature given twice keeps its first position and takes the last value: feature 5 with
        // "red", then 5 with "blue", leaves a single entry holding "blue". The one-entry-per-id
        // rule is what _entree relies on when it stops at the first match.
        const Entree entree{.idValeur = c.idValeurFeature, .valeurTexte = c.valeurFeature};
        if (Entree* existante = _entree(c.idFeature))
            *existante = entree;
        else
            _selection.append({c.idFeature, entree});
    }
    _bloc->ecouter(this, [this](const CaracteristiquesState& etat) { _appliquerEtat(etat); });
    // A holder already holding values to choose from opens the dialog ready; otherwise (none
    // loaded, or features read without their values) a load is asked.
    const auto* charge = std::get_if<CaracteristiquesChargees>(&_bloc->etat());
    // One non-empty value in one feature is enough. Three features whose value lists are empty do
    // not count as ready, and neither does a loaded state without features.
    const bool utilisable =
        charge && std::any_of(charge->caracteristiques.cbegin(), charge->caracteristiques.cend(), [](const auto& c) {
            return std::any_of(c.valeurs.cbegin(), c.valeurs.cend(),
                               [](const ValeurCaracteristique& v) { return !v.valeur.isEmpty(); });
        });
    if (utilisable) {
        // The lists are filled before the loading flag is lifted, and the redraw comes last, since
        // it reads both.
        _caracteristiques = charge->caracteristiques;
        _separerGroupes();
        _terminerChargement();
    } else {
        _bloc->add(ChargerCaracteristiques{.forcerSynchronisation = false, .seulementGroupes = false, .avecValeurs = true});
    }
    // Runs in both cases: with the flag still set it shows the progress page, otherwise it builds
    // the first body.
    _redessiner();
}

// Suspends until the dialog closes. An empty wait result means the dialog object is gone, so it
// must not be touched in that case; otherwise the answer is copied out before the deferred
// deletion is asked.
QCoro::Task<std::optional<QList<CaracteristiqueProduit>>> DialogSelectionFeatures::demander(
    QWidget* parent, std::shared_ptr<CaracteristiquesBloc> bloc, QList<CaracteristiqueProduit> caracteristiquesInitiales)
{
    auto* dialogue = new DialogSelectionFeatures(std::move(bloc), std::move(caracteristiquesInitiales), parent);
    dialogue->open();
    // Destroyed before it answers (its window goes first): nothing chosen.
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    if (!resultat)
        co_return std::nullopt;
    // _resultat is looked at for an accepted dialog alone, so a cancelled one answers nothing,
    // which differs from an accepted empty list (every feature removed on purpose).
    std::optional<QList<CaracteristiqueProduit>> reponse =
        *resultat == QDialog::Accepted ? dialogue->_resultat : std::nullopt;
    dialogue->deleteLater();
    co_return reponse;
}

// Turns _selection into product features, in selection order. A feature added but left without
// text is skipped. A custom text goes out with value id 0, and an existing value with its own id.
QList<CaracteristiqueProduit> DialogSelectionFeatures::caracteristiquesSelectionnees() const
{
    QList<CaracteristiqueProduit> resultat;
    for (const auto& [id, entree] : _selection) {
        if (entree.valeurTexte.value_or(QString()).isEmpty())
            continue;
        // The name is looked up in the loaded features, not kept from the initial ones; it stays
        // empty for an id the loaded list lacks.
        QString nom;
        for (const GroupeCaracteristique& c : _caracteristiques) {
            if (c.idCaracteristique == id)
                nom = c.nomCaracteristique;
        }
        resultat.append(CaracteristiqueProduit{.idFeature = id,
                                               .nomFeature = nom,
                                               .idValeurFeature = entree.idValeur.value_or(0),
                                               .valeurFeature = *entree.valeurTexte});
    }
    return resultat;
}

// Searches under the current scrolling area instead of the whole dialog, because a replaced body
// lives on until its deferred deletion and may hold a card of the same name. Gives null before the
// first body is drawn or when the feature has no card.
QWidget* DialogSelectionFeatures::carte(qint64 idCaracteristique) const
{
    return _defilement() ? _defilement()->findChild<QWidget*>(QStringLiteral("carte_%1").arg(idCaracteristique)) : nullptr;
}

QComboBox* DialogSelectionFeatures::listeValeurs(qint64 idCaracteristique) const
{
    QWidget* c = carte(idCaracteristique);
    return c ? c->findChild<QComboBox*>(QStringLiteral("listeValeurs")) : nullptr;
}

QLineEdit* DialogSelectionFeatures::champPersonnalise(qint64 idCaracteristique) const
{
    QWidget* c = carte(idCaracteristique);
    return c ? c->findChild<QLineEdit*>(QStringLiteral("champPersonnalise")) : nullptr;
}

// Ignores states that carry no features, and any state that arrives after closing. A loaded state
// replaces the features but not _selection, so the split is done again before the redraw.
void DialogSelectionFeatures::_appliquerEtat(const CaracteristiquesState& etat)
{
    const auto* charge = std::get_if<CaracteristiquesChargees>(&etat);
    if (!charge || ferme())
        return;
    _caracteristiques = charge->caracteristiques;
    _separerGroupes();
    _terminerChargement();
    _redessiner();
}

// Rebuilds both lists from scratch, so it can be called after any change. A selected id absent
// from the loaded features lands in neither list: it gets no card, yet it stays in _selection and
// in the answer.
void DialogSelectionFeatures::_separerGroupes()
{
    _actives.clear();
    _disponibles.clear();
    for (const GroupeCaracteristique& c : _caracteristiques)
        (_entree(c.idCaracteristique) ? _actives : _disponibles).append(c);
    trierCaracteristiquesSelection(_actives);
    trierCaracteristiquesSelection(_disponibles);
}

// Gives a pointer into _selection, or null when the feature is not chosen. Appending to or erasing
// from _selection can invalidate it, so callers use it at once and do not keep it.
DialogSelectionFeatures::Entree* DialogSelectionFeatures::_entree(qint64 id)
{
    for (auto& [cle, entree] : _selection) {
        if (cle == id)
            return &entree;
    }
    return nullptr;
}

void DialogSelectionFeatures::_remplir(QVBoxLayout* cartes, QVBoxLayout* ajout)
{
    if (!_actives.isEmpty()) {
        cartes->addWidget(_entete(QStringLiteral("commun.caracteristiques_actives")));
        for (const GroupeCaracteristique& c : _actives)
            cartes->addWidget(_construireCarteCaracteristique(c));
    }
    // Drawn even when every feature is active: an emptied custom text brings one back.
    QLabel* entete = _entete(QStringLiteral("commun.ajouter_caracteristique"));
    entete->setObjectName(QStringLiteral("enteteAjout"));
    ajout->addWidget(entete);
    QComboBox* liste = _listeAjout(QStringLiteral("dropdown_carac_%1").arg(_compteurDropdown),
                                   QStringLiteral("commun.selectionner_caracteristique"), {}, [this](qint64 id) {
                                       // Guards the one-entry-per-id rule.
                                       if (_entree(id))
                                           return;
                                       // A new entry has id 0 and a null text: enough to make the
                                       // feature active and draw its card, but
                                       // caracteristiquesSelectionnees leaves it out until a value
                                       // is picked or typed.
                                       _selection.append({id, Entree{.idValeur = 0, .valeurTexte = QString()}});
                                       _separerGroupes();
                                       // Gives the next drop-down another key: "dropdown_carac_0",
                                       // then "dropdown_carac_1" after one addition.
                                       ++_compteurDropdown;
                                       _redessiner();
                                       // The redraw has already replaced the cards, so this finds
                                       // the field of the new card and the user can type straight
                                       // away.
                                       if (QLineEdit* champ = champPersonnalise(id))
                                           champ->setFocus();
                                   });
    ajout->addWidget(liste);
    _remplirListeAjout(liste, entete);
}

void DialogSelectionFeatures::_actualiserListeAjout()
{
    // The heading is found through the drop-down's parent, the body widget that both belong to
    // once the layout is in place.
    if (QComboBox* liste = listeAjout())
        _remplirListeAjout(liste, liste->parentWidget()->findChild<QLabel*>(QStringLiteral("enteteAjout")));
}

// Serves both the first fill and later refreshes, hence the clearing first: without it, a refresh
// would list the features twice.
void DialogSelectionFeatures::_remplirListeAjout(QComboBox* liste, QLabel* entete)
{
    liste->clear();
    for (const GroupeCaracteristique& c : _disponibles)
        liste->addItem(c.nomCaracteristique, c.idCaracteristique);
    // Index -1 keeps the hint on show instead of a feature nobody picked.
    liste->setCurrentIndex(-1);
    // Hidden, not removed, while every feature is active.
    liste->setHidden(_disponibles.isEmpty());
    if (entete)
        entete->setHidden(_disponibles.isEmpty());
}

// The feature must be in _selection, as the entry is dereferenced without a test. _remplir meets
// this by passing features from _actives, which _separerGroupes has just matched against
// _selection.
QWidget* DialogSelectionFeatures::_construireCarteCaracteristique(const GroupeCaracteristique& caracteristique)
{
    const qint64 id = caracteristique.idCaracteristique;
    QWidget* carte = _carte(caracteristique.nomCaracteristique, QStringLiteral("carte_%1").arg(id), [this, id] { _retirer(id); });
    auto* colonne = static_cast<QVBoxLayout*>(carte->layout());
    const Entree entree = *_entree(id);

    // Its text is made the first time the card is drawn, then kept as the user left it.
    if (!_textesPersonnalises.contains(id))
        _textesPersonnalises.insert(id, entree.aValeurExistante() ? QString() : entree.valeurTexte.value_or(QString()));
    auto* champ = new QLineEdit(_textesPersonnalises.value(id));
    champ->setObjectName(QStringLiteral("champPersonnalise"));
    champ->setPlaceholderText(traduire(QStringLiteral("commun.valeur_personnalisee")));
    // An existing value and a custom text exclude each other: the field is locked while an
    // existing value is chosen.
    champ->setEnabled(!entree.aValeurExistante());
    // textEdited fires for the user's typing and not for setText, so filling the field from code
    // cannot alter the selection.
    connect(champ, &QLineEdit::textEdited, this, [this, id](const QString& texte) { _saisirPersonnalise(id, texte); });

    if (!caracteristique.valeurs.isEmpty()) {
        colonne->addWidget(petitLibelleSelection(QStringLiteral("commun.choisir_valeur_existante")));
        auto* liste = new QComboBox;
        liste->setObjectName(QStringLiteral("listeValeurs"));
        const QString aucune = traduire(QStringLiteral("commun.aucune_valeur_disponible"));
        liste->setPlaceholderText(aucune);
        liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        liste->setMinimumContentsLength(20);
        liste->view()->setTextElideMode(Qt::ElideRight);
        // Row 0 is the "no value" row, so the values start at row 1. The handler below relies on
        // that position.
        liste->addItem(QStringLiteral("-- ") + aucune + QStringLiteral(" --"));
        for (const ValeurCaracteristique& v : caracteristique.valeurs)
            liste->addItem(v.valeur, v.idValeurCaracteristique);
        // A value the list lacks shows the hint.
        liste->setCurrentIndex(entree.aValeurExistante() ? liste->findData(*entree.idValeur) : 0);
        // activated reports the user's picks, not the setCurrentIndex above. Row 0 takes the
        // feature out of the choice altogether; another row stores its id and text together, so
        // the answer needs no second lookup.
        connect(liste, &QComboBox::activated, this, [this, id, liste, champ](int index) {
            if (index == 0) {
                _retirer(id);
                return;
            }
            if (index < 0)
                return;
            if (Entree* e = _entree(id)) {
                *e = Entree{.idValeur = liste->itemData(index).toLongLong(), .valeurTexte = liste->itemText(index)};
                // The card is not redrawn here, so the field has to be locked by hand to match the
                // new entry.
                champ->setEnabled(false);
            }
        });
        colonne->addWidget(liste);
        colonne->addWidget(petitLibelleSelection(QStringLiteral("commun.ou_saisir_personnalise")));
    }
    colonne->addWidget(champ);
    return carte;
}

// Drops the entry and redraws, which makes the feature available again. The button or list that
// triggered the call belongs to the old body; the focus moves to the new adding drop-down because
// the old control is about to disappear.
void DialogSelectionFeatures::_retirer(qint64 id)
{
    _selection.erase(std::remove_if(_selection.begin(), _selection.end(), [&](const auto& e) { return e.first == id; }),
                     _selection.end());
    _separerGroupes();
    _redessiner();
    if (QComboBox* liste = listeAjout())
        liste->setFocus();
}

// Follows each keystroke without redrawing the cards. Typing "ab" into a new card overwrites its
// entry twice and leaves the lists alone; erasing both letters removes the entry and offers the
// feature in the drop-down again. The lists are refreshed at the end for the two paths that add or
// remove an entry.
void DialogSelectionFeatures::_saisirPersonnalise(qint64 id, const QString& texte)
{
    _textesPersonnalises.insert(id, texte);
    Entree* entree = _entree(id);
    if (!texte.isEmpty()) {
        // Id 0 marks the text as custom, which aValeurExistante reads.
        const Entree personnalisee{.idValeur = 0, .valeurTexte = texte};
        if (entree) {
            *entree = personnalisee;
            return;
        }
        // The text emptied then typed again: the feature is back in the choice, so it leaves
        // the adding drop-down again.
        _selection.append({id, personnalisee});
    } else {
        // Nothing to remove, or an existing value that an empty custom field must not erase.
        if (!entree || entree->aValeurExistante())
            return;
        // Out of the choice; its card stays until the next redraw, the drop-down offers it.
        _selection.erase(std::remove_if(_selection.begin(), _selection.end(), [&](const auto& e) { return e.first == id; }),
                         _selection.end());
    }
    _separerGroupes();
    _actualiserListeAjout();
}

// The result is stored before accept, because closing is what lets demander resume and read it.
void DialogSelectionFeatures::_validerEtFermer()
{
    _resultat = caracteristiquesSelectionnees();
    accept();
}
