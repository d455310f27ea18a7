/*
 * Collects the parameters of a mass action on products and does the price arithmetic that goes
 * with it. demanderCible() asks whether products or combinations are meant; demander() opens a
 * dialog holding the one part its action type needs: a price change, an activation or a set of
 * categories. The widgets' handlers store choices in members, and _actualiser() derives the form
 * and the Apply button from them. Apply puts the map from _valider() in _resultat before closing,
 * and demander() copies it once the wait ends. CalculsActionMasse works on its arguments alone,
 * with no link to the widgets.
 */
#include "presentation/screens/produits/dialog_actions_masse.h"

#include "config/constantes_interface.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/saisie_decimale.h"
#include "presentation/widgets/selecteurs/selecteur_categorie.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

QLabel* titre(const QString& texte, QWidget* parent)
{
    auto* libelle = new QLabel(texte, parent);
    // Bold is set on a copy of the label's own font, so the family and size stay those of the form
    // around it.
    QFont gras = libelle->font();
    gras.setBold(true);
    libelle->setFont(gras);
    return libelle;
}

// A one-of choice: one radio button per entry, its id the entry's value.
QButtonGroup* choix(QWidget* parent, QVBoxLayout* colonne, const QList<std::tuple<int, Pictogramme, QString>>& entrees,
                    QList<QRadioButton*>* boutons = nullptr)
{
    // The group carries the exclusivity as well as the values. In _construirePrix() two choices
    // share the parent `zone`, and Qt makes radio buttons of one parent exclude each other unless
    // groups keep them apart.
    auto* groupe = new QButtonGroup(parent);
    auto* rangee = new QHBoxLayout;
    for (const auto& [valeur, icone, cle] : entrees) {
        auto* bouton = new QRadioButton(traduire(cle), parent);
        bouton->setIcon(Pictogrammes::icone(icone, ConstantesInterface::couleurBleuFonce()));
        // The id comes back through idClicked, where the handlers cast or compare it. Ids within a
        // group must therefore differ, and -1 is excluded because Qt takes it as a request to
        // assign an id itself.
        groupe->addButton(bouton, valeur);
        rangee->addWidget(bouton);
        // Filled in the order of the entries, so the caller finds a button by its position in the
        // list.
        if (boutons)
            boutons->append(bouton);
    }
    rangee->addStretch(1);
    colonne->addLayout(rangee);
    return groupe;
}

} // namespace

// --- Arithmetic ---

double CalculsActionMasse::arrondirCentimes(double valeur)
{
    // The binary result lies just beside its decimal value (17.15 × 1.1 is 18.864999…): it is
    // brought back to that value at the micro-unit first, then its half cent goes away from zero.
    const double micro = std::round(valeur * 1e6);
    // Traced on the same product: micro is 18865000, divided by 1e4 it is 1886.5, which rounds to
    // 1887 and gives 18.87. Rounding 18.864999… directly would give 18.86.
    const double arrondi = std::round(micro / 1e4) / 100.0;
    // A tiny negative keeps its sign through std::round: -0.001 arrives here as -0.0. That
    // compares equal to 0.0 and is replaced by it, so texte() shows no minus sign in front of a
    // zero.
    return arrondi == 0.0 ? 0.0 : arrondi;
}

QString CalculsActionMasse::texte(double valeur)
{
    // QString::number() writes a point whatever the interface language. Two decimals are printed
    // and at most one zero is dropped, which is why 10.00 keeps a digit after its point and 18.87
    // is left whole.
    QString t = QString::number(arrondirCentimes(valeur), 'f', 2);
    if (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return t;
}

// fixerA is tested first, so a price to set ignores the two other flags. For a price of 20 and a
// value of 10, the percentage gives 22 up or 18 down, and the fixed amount gives 30 or 10.
double CalculsActionMasse::nouveauPrixProduit(double prix, double valeur, bool pourcentage, bool augmenter, bool fixerA)
{
    double resultat = 0.0;
    if (fixerA)
        resultat = valeur;
    else if (pourcentage)
        resultat = prix * (augmenter ? 1.0 + valeur / 100.0 : 1.0 - valeur / 100.0);
    else
        resultat = augmenter ? prix + valeur : prix - valeur;
    // The floor is applied before the rounding: a price of 5 lowered by 8 gives -3 and ends at 0.
    return arrondirCentimes(std::max(0.0, resultat));
}

// The product's own price is an input that stays as it is; the answer is the amount the
// combination adds to it.
double CalculsActionMasse::nouvelImpact(double prix, double impact, double valeur, bool pourcentage, bool augmenter, bool fixerA,
                                        bool saisieTotal)
{
    // With a price of 20 and an impact of 5, ten percent up works on the full 25: 27.5 less the
    // product's 20 leaves an impact of 7.5. A fixed amount moves the impact alone, from 5 to 15
    // for a value of 10.
    double resultat = 0.0;
    if (fixerA)
        resultat = saisieTotal ? valeur - prix : valeur;
    else if (pourcentage)
        resultat = (prix + impact) * (augmenter ? 1.0 + valeur / 100.0 : 1.0 - valeur / 100.0) - prix;
    else
        resultat = augmenter ? impact + valeur : impact - valeur;
    // No floor here, unlike nouveauPrixProduit(): a combination may cost less than its product. A
    // total set to 18 over a price of 20 gives an impact of -2.
    return arrondirCentimes(resultat);
}

// --- Target ---

QCoro::Task<std::optional<CibleActionMasse>> DialogActionsMasse::demanderCible(QWidget* parent, bool avecLignesProduits,
                                                                              int nombreProduits, int nombreDeclinaisons,
                                                                              int nombreLignesProduits)
{
    // On the heap, because the coroutine suspends while the dialog is shown and the dialog is
    // released later through deleteLater().
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("dialogCibleActionMasse"));
    dialogue->setWindowTitle(traduire(QStringLiteral("produits.choix_cible_prix")));
    auto* colonne = new QVBoxLayout(dialogue);
    colonne->addWidget(titre(dialogue->windowTitle(), dialogue));
    // Shared by this coroutine and the click handlers, so the value lasts as long as either needs
    // it. It stays empty unless a target button is clicked.
    auto choixFait = std::make_shared<std::optional<CibleActionMasse>>();
    // The two forms of the dialog differ by their subtitles alone; the same two targets are
    // offered in both.
    const QString sousTitreProduits =
        avecLignesProduits ? traduire(QStringLiteral("produits.nb_produits_uniques_mix"), {{QStringLiteral("count"), nombreProduits}})
                           : traduire(QStringLiteral("produits.nb_produits_uniques"), {{QStringLiteral("count"), nombreProduits}});
    // The mixed form assembles its sentence from two translated parts, so that each number is
    // passed as the `count` of its own text.
    const QString sousTitreDeclinaisons =
        avecLignesProduits
            ? traduire(QStringLiteral("produits.nb_declinaisons_ignores"),
                       {{QStringLiteral("partie_declinaisons"),
                         traduire(QStringLiteral("produits.nb_declinaisons_ignores_declinaisons"),
                                  {{QStringLiteral("count"), nombreDeclinaisons}, {QStringLiteral("countDeclinaisons"), nombreDeclinaisons}})},
                        {QStringLiteral("partie_produits"),
                         traduire(QStringLiteral("produits.nb_declinaisons_ignores_produits"),
                                  {{QStringLiteral("count"), nombreLignesProduits}, {QStringLiteral("countIgnores"), nombreLignesProduits}})}})
            : traduire(QStringLiteral("produits.compteur_declinaisons"), {{QStringLiteral("count"), nombreDeclinaisons}});
    const QList<std::tuple<CibleActionMasse, Pictogramme, QString, QString, const char*>> entrees{
        {CibleActionMasse::produits, Pictogramme::inventaire, traduire(QStringLiteral("produits.modifier_prix_produits")),
         sousTitreProduits, "cibleProduits"},
        {CibleActionMasse::declinaisons, Pictogramme::reglages, traduire(QStringLiteral("produits.modifier_prix_declinaisons")),
         sousTitreDeclinaisons, "cibleDeclinaisons"}};
    for (const auto& [cible, icone, libelle, sousTitre, nom] : entrees) {
        auto* bouton = new QPushButton(Pictogrammes::icone(icone, ConstantesInterface::couleurBleuFonce()),
                                       libelle + QLatin1Char('\n') + sousTitre, dialogue);
        bouton->setObjectName(QString::fromLatin1(nom));
        bouton->setStyleSheet(QStringLiteral("text-align: left; padding: 8px;"));
        // Push buttons in a dialog react to Enter by default. With that turned off, a stray Enter
        // does not choose a target.
        bouton->setAutoDefault(false);
        // The handler runs after the loop and its list are gone, so it keeps the target by value.
        const CibleActionMasse valeur = cible;
        QObject::connect(bouton, &QPushButton::clicked, dialogue, [dialogue, choixFait, valeur] {
            *choixFait = valeur;
            // The value is stored before the dialog closes, since closing ends the wait below and
            // the choice is read then.
            dialogue->accept();
        });
        colonne->addWidget(bouton);
    }
    auto* annuler = new QPushButton(traduire(QStringLiteral("commun.annuler")), dialogue);
    annuler->setAutoDefault(false);
    QObject::connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
    colonne->addWidget(annuler, 0, Qt::AlignRight);
    // open() returns at once and runs no nested event loop; the waiting is done by the co_await
    // below.
    dialogue->open();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // When the wait ends without a result, `dialogue` is not touched again, not even for
    // deleteLater().
    if (!resultat)
        co_return std::nullopt;
    dialogue->deleteLater();
    // The answer is choixFait and not the dialog's code: after Cancel it is still empty, which the
    // caller receives as nothing.
    co_return *choixFait;
}

// --- Dialog ---

DialogActionsMasse::DialogActionsMasse(ParametresActionsMasse parametres, QWidget* parent)
    : DialogFermetureUnique(parent), _parametres(std::move(parametres)), _idsCategories(_parametres.idsCategoriesActuelles)
{
    // _parametres is declared before _idsCategories and so is initialised first. The initialiser
    // list reads the categories from the member because the argument has already been moved from.
    setObjectName(QStringLiteral("dialogActionsMasse"));
    // The default has to belong to the selection. With categories {3, 7} and a default of 9, the
    // first one, 3, is taken; with no category the default stays empty and peutValider() refuses.
    if (_parametres.categorieDefaut && _idsCategories.contains(*_parametres.categorieDefaut))
        _idCategorieDefaut = _parametres.categorieDefaut;
    else if (!_idsCategories.isEmpty())
        _idCategorieDefaut = _idsCategories.constFirst();

    QString cleTitre;
    Pictogramme icone = Pictogramme::argent;
    switch (_parametres.typeAction) {
    case TypeActionMasse::changerCategorie:
        cleTitre = QStringLiteral("produits.action_masse_categorie");
        icone = Pictogramme::dossier;
        break;
    case TypeActionMasse::activerDesactiver:
        cleTitre = QStringLiteral("produits.action_masse_actif");
        icone = Pictogramme::interrupteur;
        break;
    case TypeActionMasse::modifierPrix:
        // A target that was not set compares unequal to `declinaisons` and gets the title for
        // products.
        cleTitre = _parametres.cible == CibleActionMasse::declinaisons ? QStringLiteral("produits.action_masse_prix_declinaisons")
                                                                      : QStringLiteral("produits.action_masse_prix");
        break;
    }
    setWindowTitle(traduire(cleTitre));
    setMinimumWidth(440);
    auto* colonne = new QVBoxLayout(this);
    auto* enTete = new QHBoxLayout;
    auto* pictogramme = new QLabel(this);
    pictogramme->setPixmap(Pictogrammes::icone(icone, ConstantesInterface::couleurBleuFonce()).pixmap(28, 28));
    enTete->addWidget(pictogramme);
    enTete->addWidget(titre(windowTitle(), this), 1);
    colonne->addLayout(enTete);

    auto* bandeau = new QFrame(this);
    bandeau->setObjectName(QStringLiteral("bandeauActionMasse"));
    // The rule is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would also style the labels inside the banner.
    bandeau->setStyleSheet(QStringLiteral("QFrame#bandeauActionMasse { background: %1; border-radius: 6px; }")
                               .arg(ConstantesInterface::couleurBleuTresClair().name()));
    auto* rangeeBandeau = new QHBoxLayout(bandeau);
    auto* info = new QLabel(bandeau);
    info->setPixmap(Pictogrammes::icone(Pictogramme::information, ConstantesInterface::couleurBleuFonce()).pixmap(20, 20));
    rangeeBandeau->addWidget(info);
    rangeeBandeau->addWidget(
        new QLabel(traduire(QStringLiteral("produits.action_masse_info"), {{QStringLiteral("count"), _parametres.nombreElements}}), bandeau),
        1);
    colonne->addWidget(bandeau);

    // One part is built per dialog. For the two actions other than the price change, the price
    // widgets stay null, which _actualiser() and peutValider() detect through _valeur.
    switch (_parametres.typeAction) {
    case TypeActionMasse::modifierPrix:
        colonne->addWidget(_construirePrix());
        break;
    case TypeActionMasse::activerDesactiver:
        colonne->addWidget(_construireActivation());
        break;
    case TypeActionMasse::changerCategorie:
        colonne->addWidget(_construireCategories());
        break;
    }

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new QPushButton(traduire(QStringLiteral("commun.annuler")), this);
    annuler->setObjectName(QString::fromLatin1(nomAnnuler));
    annuler->setAutoDefault(false);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(annuler);
    _appliquer = new QPushButton(traduire(QStringLiteral("commun.appliquer")), this);
    _appliquer->setObjectName(QString::fromLatin1(nomAppliquer));
    // Enter applies the action; Cancel has given up its autoDefault and does not compete for the
    // key.
    _appliquer->setDefault(true);
    connect(_appliquer, &QPushButton::clicked, this, [this] {
        // The condition is read again at the click, so the result does not depend on the button's
        // state being up to date.
        if (!peutValider())
            return;
        // _resultat has to be filled before accept(), because demander() reads it once the dialog
        // has closed.
        _resultat = _valider();
        accept();
    });
    boutons->addWidget(_appliquer);
    colonne->addLayout(boutons);
    // Comes last because it sets the state of _appliquer, created just above, along with the first
    // labels and visibilities of the price part.
    _actualiser();
}

QCoro::Task<std::optional<QVariantMap>> DialogActionsMasse::demander(QWidget* parent, ParametresActionsMasse parametres)
{
    auto* dialogue = new DialogActionsMasse(std::move(parametres), parent);
    dialogue->open();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    if (!resultat)
        co_return std::nullopt;
    // Copied before the dialog is released. It is still empty when the dialog was closed without
    // Apply, so a cancel answers nothing.
    const std::optional<QVariantMap> carte = dialogue->_resultat;
    dialogue->deleteLater();
    co_return carte;
}

// Builds the form from top to bottom: type, direction, entry mode, value. The handlers store the
// choice and leave visibility and labels to _actualiser(), which is where a new option has to be
// taken into account.
QWidget* DialogActionsMasse::_construirePrix()
{
    auto* zone = new QWidget(this);
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(titre(traduire(QStringLiteral("commun.colonnes.type")), zone));
    _groupeType = choix(zone, colonne,
                        {{static_cast<int>(TypeModificationPrix::pourcentage), Pictogramme::pourcentage, QStringLiteral("produits.pourcentage")},
                         {static_cast<int>(TypeModificationPrix::valeurFixe), Pictogramme::euro, QStringLiteral("produits.valeur_fixe")}});
    colonne->addWidget(titre(traduire(QStringLiteral("commun.colonnes.action")), zone));
    QList<QRadioButton*> sens;
    _groupeSens = choix(zone, colonne,
                        {{static_cast<int>(SensModificationPrix::augmenter), Pictogramme::flecheHaut, QStringLiteral("produits.augmenter")},
                         {static_cast<int>(SensModificationPrix::diminuer), Pictogramme::flecheBas, QStringLiteral("produits.diminuer")},
                         {static_cast<int>(SensModificationPrix::fixerA), Pictogramme::epingle, QStringLiteral("produits.fixer_a")}},
                        &sens);
    // Position 2 is the fixerA entry of the list above. Reordering the entries would change which
    // button is hidden for a percentage.
    _boutonFixerA = sens.value(2);
    // setChecked() emits no idClicked, so this initial state runs no handler. That matters because
    // _appliquer, which _actualiser() uses, does not exist yet.
    _groupeType->button(static_cast<int>(_typeModification))->setChecked(true);
    _groupeSens->button(static_cast<int>(_sensModification))->setChecked(true);
    connect(_groupeType, &QButtonGroup::idClicked, this, [this](int id) {
        _typeModification = static_cast<TypeModificationPrix>(id);
        // A percentage is never a price to set.
        if (_typeModification == TypeModificationPrix::pourcentage && _sensModification == SensModificationPrix::fixerA) {
            // Member and button are both set by hand, since setChecked() does not run the
            // direction's handler. Otherwise the checked button would be hidden and the result
            // would join fixerA with a percentage.
            _sensModification = SensModificationPrix::augmenter;
            _groupeSens->button(static_cast<int>(_sensModification))->setChecked(true);
        }
        _actualiser();
    });
    connect(_groupeSens, &QButtonGroup::idClicked, this, [this](int id) {
        _sensModification = static_cast<SensModificationPrix>(id);
        _actualiser();
    });

    // A widget rather than a bare layout, so that the title, the buttons and the explanation are
    // shown or hidden together.
    _blocModeSaisie = new QWidget(zone);
    auto* colonneMode = new QVBoxLayout(_blocModeSaisie);
    colonneMode->setContentsMargins(0, 0, 0, 0);
    colonneMode->addWidget(titre(traduire(QStringLiteral("produits.mode_saisie_declinaison")), _blocModeSaisie));
    QButtonGroup* groupeMode = choix(
        _blocModeSaisie, colonneMode,
        {{static_cast<int>(ModeSaisiePrixDeclinaison::impact), Pictogramme::reglages, QStringLiteral("produits.saisie_impact")},
         {static_cast<int>(ModeSaisiePrixDeclinaison::total), Pictogramme::somme, QStringLiteral("produits.saisie_total")}});
    groupeMode->button(static_cast<int>(_modeSaisie))->setChecked(true);
    connect(groupeMode, &QButtonGroup::idClicked, this, [this](int id) {
        _modeSaisie = static_cast<ModeSaisiePrixDeclinaison>(id);
        _actualiser();
    });
    _infoModeSaisie = new QLabel(_blocModeSaisie);
    _infoModeSaisie->setWordWrap(true);
    // Two lines are reserved, so switching between explanations of up to two lines does not change
    // the height.
    _infoModeSaisie->setMinimumHeight(_infoModeSaisie->fontMetrics().lineSpacing() * 2);
    QFont italique = _infoModeSaisie->font();
    italique.setItalic(true);
    _infoModeSaisie->setFont(italique);
    colonneMode->addWidget(_infoModeSaisie);
    colonne->addWidget(_blocModeSaisie);

    _libelleValeur = new QLabel(zone);
    colonne->addWidget(_libelleValeur);
    auto* rangee = new QHBoxLayout;
    _valeur = new QLineEdit(zone);
    _valeur->setObjectName(QString::fromLatin1(nomValeur));
    _libelleValeur->setBuddy(_valeur);
    // Unsigned: the direction is chosen beside it.
    SaisieDecimale::appliquer(_valeur);
    // textEdited reports typing by the user, and Apply is enabled or disabled at each keystroke.
    connect(_valeur, &QLineEdit::textEdited, this, [this] { _actualiser(); });
    rangee->addWidget(_valeur, 1);
    _suffixe = new QLabel(zone);
    rangee->addWidget(_suffixe);
    colonne->addLayout(rangee);
    return zone;
}

QWidget* DialogActionsMasse::_construireActivation()
{
    auto* zone = new QWidget(this);
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(titre(traduire(QStringLiteral("produits.nouvel_etat")), zone));
    QButtonGroup* groupe = choix(zone, colonne,
                                 {{1, Pictogramme::visibilite, QStringLiteral("produits.activer")},
                                  {0, Pictogramme::visibiliteBarree, QStringLiteral("produits.desactiver")}});
    // Agrees with the initial value of _activer, which this call does not write.
    groupe->button(1)->setChecked(true);
    // No _actualiser() is needed: this action can be applied in either state.
    connect(groupe, &QButtonGroup::idClicked, this, [this](int id) { _activer = id == 1; });
    return zone;
}

QWidget* DialogActionsMasse::_construireCategories()
{
    // The constructor adds whatever comes back to its layout, so a missing bloc still has to give
    // a widget, here an error text.
    if (!_parametres.categorieBloc)
        return new QLabel(traduire(QStringLiteral("produits.erreur_categories")), this);
    auto* zone = new QWidget(this);
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(titre(traduire(QStringLiteral("produits.nouvelles_categories")), zone));
    auto* indication = new QLabel(traduire(QStringLiteral("produits.info_categories_masse")), zone);
    indication->setWordWrap(true);
    colonne->addWidget(indication);
    // The callback replaces the selection and its default together, then has the Apply button
    // reconsidered: an emptied selection disables it.
    ParametresSelecteurCategorie parametres{.bloc = _parametres.categorieBloc,
                                            .idsSelectionnees = _idsCategories,
                                            .idCategorieDefaut = _idCategorieDefaut,
                                            .onChangedMultiple =
                                                [this](QList<qint64> ids, qint64 defaut) {
                                                    _idsCategories = std::move(ids);
                                                    _idCategorieDefaut = defaut;
                                                    _actualiser();
                                                },
                                            .multiple = true};
    colonne->addWidget(new SelecteurCategorie(std::move(parametres), zone));
    return zone;
}

// Used by _actualiser() for the state of the Apply button and again by the click itself.
bool DialogActionsMasse::peutValider() const
{
    switch (_parametres.typeAction) {
    case TypeActionMasse::changerCategorie:
        return !_idsCategories.isEmpty() && _idCategorieDefaut.has_value();
    case TypeActionMasse::activerDesactiver:
        return true;
    case TypeActionMasse::modifierPrix: {
        // A null _valeur or an unreadable text gives no value. Zero is refused as well, for a
        // price to set as for a change, so the value_or(0.0) in _valider() is not reached through
        // Apply.
        const std::optional<double> valeur = _valeur ? SaisieDecimale::lire(_valeur->text()) : std::nullopt;
        return valeur && *valeur > 0.0;
    }
    }
    return false;
}

// Recomputes the form from the members and not from what was shown before, so handlers can call it
// after any change.
void DialogActionsMasse::_actualiser()
{
    if (_valeur) {
        const bool pourcentage = _typeModification == TypeModificationPrix::pourcentage;
        const bool declinaisons = _parametres.cible == CibleActionMasse::declinaisons;
        _boutonFixerA->setVisible(!pourcentage);
        // The entry mode has a meaning in one case: combinations, a fixed value, and a price to
        // set. Elsewhere the last choice stays in _modeSaisie without effect, as nouvelImpact()
        // reads it under fixerA alone.
        _blocModeSaisie->setVisible(declinaisons && !pourcentage && _sensModification == SensModificationPrix::fixerA);
        _infoModeSaisie->setText(traduire(_modeSaisie == ModeSaisiePrixDeclinaison::impact ? QStringLiteral("produits.info_saisie_impact")
                                                                                          : QStringLiteral("produits.info_saisie_total")));
        _suffixe->setText(pourcentage ? QStringLiteral("%") : QStringLiteral("€"));
        // The label tells what the number stands for: an amount by default, a percentage, or, for
        // a price to set, the product price, the combination's total or its impact.
        QString cle = QStringLiteral("produits.valeur_euros");
        if (pourcentage)
            cle = QStringLiteral("produits.valeur_pourcentage");
        else if (_sensModification == SensModificationPrix::fixerA)
            cle = !declinaisons ? QStringLiteral("produits.nouveau_prix_ht")
                                : (_modeSaisie == ModeSaisiePrixDeclinaison::total ? QStringLiteral("produits.prix_total_ht")
                                                                                   : QStringLiteral("produits.impact_ht"));
        _libelleValeur->setText(traduire(cle));
        _valeur->setAccessibleName(_libelleValeur->text());
        // The entry mode shown or hidden: the dialog takes the height its parts need.
        adjustSize();
    }
    // Outside the block above, because the button also depends on the category selection, where
    // _valeur is null.
    _appliquer->setEnabled(peutValider());
}

QVariantMap DialogActionsMasse::_valider() const
{
    switch (_parametres.typeAction) {
    case TypeActionMasse::modifierPrix:
        // `augmenter` is false for a decrease and for a price to set alike, so a reader of the map
        // has to look at `fixerA` first, as the two calculations do.
        return {{QStringLiteral("type"), QStringLiteral("prix")},
                {QStringLiteral("modePourcentage"), _typeModification == TypeModificationPrix::pourcentage},
                {QStringLiteral("valeur"), SaisieDecimale::lire(_valeur->text()).value_or(0.0)},
                {QStringLiteral("augmenter"), _sensModification == SensModificationPrix::augmenter},
                {QStringLiteral("fixerA"), _sensModification == SensModificationPrix::fixerA},
                {QStringLiteral("modeSaisieTotal"), _modeSaisie == ModeSaisiePrixDeclinaison::total}};
    case TypeActionMasse::activerDesactiver:
        return {{QStringLiteral("type"), QStringLiteral("actif")}, {QStringLiteral("activer"), _activer}};
    case TypeActionMasse::changerCategorie:
        // The ids travel as one QList<qint64> inside a QVariant; the reader has to ask for that
        // same type to get them back.
        return {{QStringLiteral("type"), QStringLiteral("categorie")},
                {QStringLiteral("idsCategories"), QVariant::fromValue(_idsCategories)},
                {QStringLiteral("idCategorieDefaut"), _idCategorieDefaut.value_or(0)}};
    }
    return {};
}
