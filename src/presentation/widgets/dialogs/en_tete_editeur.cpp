/*
 * Lays out an editor's header row and keeps the stored shop list in step with the shop popup. The
 * popup reports each choice through a callback to _surBoutiques, which either refuses it with a
 * warning or stores it and hands the stored list back to the popup. Once the dialog has finished,
 * reports are dropped and the stored list stays as it was.
 */
#include "presentation/widgets/dialogs/en_tete_editeur.h"

#include "config/constantes_interface.h"
#include "entites/configuration_methodes.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QToolButton>

EnTeteEditeur::EnTeteEditeur(OptionsEnTeteEditeur options, QDialog* dialogue)
    : QWidget(dialogue),
      _dialogue(dialogue),
      _refuserRetraitBoutique(options.refuserRetraitBoutique),
      _boutiquesIds(std::move(options.boutiquesIds))
{
    // The layout belongs to this widget, so the selectors and the button, created below without a
    // parent, become its children when added and are deleted with it.
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    const QString sousTitre =
        traduire(QStringLiteral("commun.colonnes.methode")) + QStringLiteral(": ") + libelle(options.methode);
    rangee->addWidget(HelperDialog::construireEnTeteDialog(this, ConstantesInterface::couleurBleuFonce(),
                                                           options.modification ? Pictogramme::modifier : Pictogramme::ajouter,
                                                           options.titre, sousTitre),
                      1);
    _selecteurLangues = new SelecteurLanguesPopup(std::move(options.onLangueChangee), options.langue);
    rangee->addWidget(_selecteurLangues);
    // The callback holds a guarded pointer instead of this, so a report that comes after the
    // header is destroyed does nothing.
    QPointer<EnTeteEditeur> moi(this);
    _selecteurBoutiques = new SelecteurBoutiquePopup(
        _boutiquesIds,
        [moi](QList<int> ids) {
            if (moi)
                moi->_surBoutiques(std::move(ids));
        },
        !_refuserRetraitBoutique, _refuserRetraitBoutique);
    rangee->addWidget(_selecteurBoutiques);
    // The selectors are reached by the pointer only: Tab goes from field to field.
    for (QWidget* selecteur : {static_cast<QWidget*>(_selecteurLangues), static_cast<QWidget*>(_selecteurBoutiques)}) {
        selecteur->setFocusPolicy(Qt::NoFocus);
        // A focus policy is not passed on to children, so each existing child needs its own; a
        // child created later would not be covered.
        for (QWidget* enfant : selecteur->findChildren<QWidget*>())
            enfant->setFocusPolicy(Qt::NoFocus);
    }
    auto* fermer = new QToolButton;
    fermer->setObjectName(options.nomFermer);
    fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, ConstantesInterface::couleurGrisFonce()));
    fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    fermer->setAutoRaise(true);
    fermer->setFocusPolicy(Qt::NoFocus);
    connect(fermer, &QToolButton::clicked, dialogue, &QDialog::reject);
    rangee->addWidget(fermer);
    // finished is emitted on acceptance as well as on rejection, so both ways of closing stop
    // further choices.
    connect(dialogue, &QDialog::finished, this, [this] { _ferme = true; });
}

void EnTeteEditeur::_surBoutiques(QList<int> ids)
{
    if (_ferme)
        return;
    // A shorter list counts as a removal: with three shops held, a list of two is refused and the
    // three stay stored, while a list of four is taken.
    if (_refuserRetraitBoutique && ids.size() < _boutiquesIds.size()) {
        HelperScreen::afficherSnackBarWarning(_dialogue, traduire(QStringLiteral("erreurs.limitation_api_creation_boutique")),
                                              std::chrono::seconds(4));
        return;
    }
    _boutiquesIds = std::move(ids);
    // The popup reports its first choice from its constructor when the shops are already read.
    if (_selecteurBoutiques)
        _selecteurBoutiques->definirBoutiquesSelectionnees(_boutiquesIds, ++_generationBoutiques);
}
