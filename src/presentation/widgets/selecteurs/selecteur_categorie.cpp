/*
 * Builds a form field from a label and a button that holds a folder picture, the chosen text and
 * an arrow, and runs the category tree dialog on a click. The selection lives in `_parametres`: a
 * validated dialog writes it there, `_redessiner` derives the display from it, and then the
 * caller's callback runs. State changes of the bloc and language changes also end in
 * `_redessiner`, while a mere change of width only cuts the text again.
 */
#include "presentation/widgets/selecteurs/selecteur_categorie.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/dialog_selection_categorie_arbre.h"
#include "services/core/gestionnaire_configuration.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* pictogramme(Pictogramme p, const QColor& couleur)
{
    auto* etiquette = new QLabel;
    etiquette->setPixmap(Pictogrammes::icone(p, couleur).pixmap(20, 20));
    // Mouse events go to the button underneath, as if the picture were not there.
    etiquette->setAttribute(Qt::WA_TransparentForMouseEvents);
    return etiquette;
}

} // namespace

// The label, the button and the text are created without a parent and get one when the layouts
// take them. `parametres.bloc` must not be null, since it is dereferenced here and at each name
// lookup.
SelecteurCategorie::SelecteurCategorie(ParametresSelecteurCategorie parametres, QWidget* parent)
    : QWidget(parent), _parametres(std::move(parametres)), _libelle(new QLabel), _boite(new QPushButton), _texte(new QLabel)
{
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    _libelle->setTextFormat(Qt::PlainText);
    colonne->addWidget(_libelle);

    _boite->setObjectName(QStringLiteral("boiteSelecteurCategorie"));
    // The selector by object name keeps the border and background on this button, away from its
    // child labels.
    _boite->setStyleSheet(QStringLiteral("QPushButton#boiteSelecteurCategorie { border: 1px solid #BDBDBD; border-radius: 4px;"
                                         " background: white; text-align: left; min-height: 32px; }"
                                         "QPushButton#boiteSelecteurCategorie:focus { border: 2px solid #3282DC; }"));
    auto* rangee = new QHBoxLayout(_boite);
    rangee->setContentsMargins(8, 4, 8, 4);
    rangee->addWidget(pictogramme(Pictogramme::dossier, QColor(0x75, 0x75, 0x75)));
    _texte->setTextFormat(Qt::PlainText);
    _texte->setAttribute(Qt::WA_TransparentForMouseEvents);
    _texte->setMinimumWidth(20);
    // The text's own width is ignored, so a long name cannot widen the form, and cutting the text
    // does not change the room it is given.
    _texte->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _texte->installEventFilter(this);
    rangee->addWidget(_texte, 1);
    rangee->addWidget(pictogramme(Pictogramme::flecheBas, QColor(0x75, 0x75, 0x75)));
    if (_parametres.largeur)
        _boite->setFixedWidth(*_parametres.largeur);
    colonne->addWidget(_boite);
    connect(_boite, &QPushButton::clicked, this, [this] { demarrerDetache(_ouvrirDialogSelection()); });

    // A newly loaded tree gives the names shown until then as ids.
    _parametres.bloc->ecouter(this, [this](const CategorieState&) { _redessiner(); });
    _redessiner();
}

QCoro::Task<std::optional<QVariantMap>> SelecteurCategorie::ouvrirDialogMultiple(QWidget* contexte,
                                                                                  std::shared_ptr<CategorieBloc> bloc,
                                                                                  QList<qint64> idsSelectionnees,
                                                                                  std::optional<qint64> idCategorieDefaut)
{
    // The parameters stay in the coroutine's frame, so they remain valid for as long as the dialog
    // is awaited.
    ParametresSelectionCategorie parametres{.bloc = std::move(bloc),
                                            .idsSelectionnees = std::move(idsSelectionnees),
                                            .idCategorieDefaut = idCategorieDefaut,
                                            .multiple = true};
    const std::optional<QVariant> choix = co_await DialogSelectionCategorieArbre::demander(contexte, parametres);
    if (!choix)
        co_return std::nullopt;
    co_return choix->toMap();
}

QString SelecteurCategorie::_construireTexteSelection() const
{
    if (_parametres.multiple && _parametres.idsSelectionnees && !_parametres.idsSelectionnees->isEmpty()) {
        const QList<qint64>& ids = *_parametres.idsSelectionnees;
        // With ids 3, 7, 9 and default 7 this gives the name of 7, then " (+2)"; without a
        // default, the name of 3. A single id gets no suffix.
        QString texte = _obtenirNomCategorie(_parametres.idCategorieDefaut.value_or(ids.first()));
        if (ids.size() > 1)
            texte += QStringLiteral(" (+%1)").arg(ids.size() - 1);
        return texte;
    }
    // Id 0 counts as no choice, like an absent one; the empty text returned below makes
    // `_redessiner` show the placeholder.
    if (!_parametres.multiple && _parametres.categorieSelectionnee.value_or(0) != 0)
        return _obtenirNomCategorie(*_parametres.categorieSelectionnee);
    return {};
}

// Searches the loaded categories one by one and reads the name in the language selected at that
// moment. An id that is absent, or asked for before the tree is loaded, gives for example "ID:
// 12".
QString SelecteurCategorie::_obtenirNomCategorie(qint64 id) const
{
    if (const CategoriesChargees* charge = etatCategoriesCharge(_parametres.bloc->etat())) {
        for (const Categorie& c : charge->categories) {
            if (c.idCategorie == id)
                return c.lireNom(obtenirInstance<GestionnaireConfiguration>()->lireIdLangueSelectionnee());
        }
    }
    return QStringLiteral("ID: ") + QString::number(id);
}

QCoro::Task<> SelecteurCategorie::_ouvrirDialogSelection()
{
    // The field can be destroyed while the dialog is awaited, so no member may be touched
    // afterwards until this pointer has been checked.
    QPointer<SelecteurCategorie> moi(this);
    ParametresSelectionCategorie parametres{.bloc = _parametres.bloc,
                                            .categorieSelectionnee = _parametres.categorieSelectionnee,
                                            .idsSelectionnees = _parametres.idsSelectionnees.value_or(QList<qint64>{}),
                                            .idCategorieDefaut = _parametres.idCategorieDefaut,
                                            .idsExclus = _parametres.idsExclus.value_or(QList<qint64>{}),
                                            .multiple = _parametres.multiple};
    const std::optional<QVariant> choix = co_await DialogSelectionCategorieArbre::demander(this, parametres);
    // Closing without validating leaves the selection as it was and calls nobody.
    if (!moi || !choix)
        co_return;
    if (_parametres.multiple) {
        const QVariantMap carte = choix->toMap();
        const QList<qint64> ids = carte.value(DialogSelectionCategorieArbre::cleIds).value<QList<qint64>>();
        const qint64 defaut = carte.value(DialogSelectionCategorieArbre::cleDefaut).toLongLong();
        // The new choice is stored and drawn before the callback runs, so a callback that reads
        // `texteSelection` gets the new text.
        _parametres.idsSelectionnees = ids;
        _parametres.idCategorieDefaut = defaut;
        _redessiner();
        if (_parametres.onChangedMultiple)
            _parametres.onChangedMultiple(ids, defaut);
    } else {
        const qint64 id = choix->toLongLong();
        // The dialog's 0 becomes "none", while 12 stays 12.
        const std::optional<qint64> choisi = id == 0 ? std::nullopt : std::optional<qint64>(id);
        _parametres.categorieSelectionnee = choisi;
        _redessiner();
        if (_parametres.onChanged)
            _parametres.onChanged(choisi);
    }
}

void SelecteurCategorie::_redessiner()
{
    QString libelle = _parametres.label.value_or(QString());
    if (_parametres.requis && !libelle.isEmpty())
        libelle += QStringLiteral(" *");
    _libelle->setText(libelle);
    _libelle->setVisible(!libelle.isEmpty());

    _texteComplet = _construireTexteSelection();
    // Must be read before the next step fills the empty text with the placeholder, as the colour
    // and the tooltip depend on it.
    _placeholder = _texteComplet.isEmpty();
    if (_placeholder)
        _texteComplet = traduire(_parametres.clePlaceholder.value_or(QStringLiteral("commun.placeholder_categorie")));
    _texte->setStyleSheet(_placeholder ? QStringLiteral("color: #9E9E9E;") : QString());
    _couper();
    _texte->setToolTip(_placeholder ? QString() : _texteComplet);
    // The button has no text of its own, so assistive tools get the uncut text here.
    _boite->setAccessibleName(_texteComplet);
}

// Cuts from `_texteComplet`, not from the label's present text, so that characters come back when
// the field widens.
void SelecteurCategorie::_couper()
{
    _texte->setText(_texte->fontMetrics().elidedText(_texteComplet, Qt::ElideRight, qMax(0, _texte->width())));
}

bool SelecteurCategorie::eventFilter(QObject* objet, QEvent* evenement)
{
    // The label already has its new width when this event arrives; the event is then passed on,
    // not consumed.
    if (objet == _texte && evenement->type() == QEvent::Resize)
        _couper();
    return QWidget::eventFilter(objet, evenement);
}

void SelecteurCategorie::changeEvent(QEvent* evenement)
{
    // The placeholder is translated again from its key; `label` is ready-made text and is shown
    // unchanged.
    if (evenement->type() == QEvent::LanguageChange)
        _redessiner();
    QWidget::changeEvent(evenement);
}
