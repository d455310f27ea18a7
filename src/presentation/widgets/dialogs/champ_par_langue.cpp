/*
 * Stacks one line edit per language id under a label, a character counter and an error line that
 * the languages share. creer makes a field and records its id in _ordre; afficher makes it if
 * needed, brings it to the front and moves the label, buddy and counter to it. Typing in the
 * active field refreshes the counter and hides the error. _controleurs, _ordre and _idActif
 * describe the same set of fields, so disposer resets them together.
 */
#include "presentation/widgets/dialogs/champ_par_langue.h"

#include "config/constantes_interface.h"
#include "entites/langue.h"
#include "presentation/widgets/filtres_saisie.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

ChampParLangue::ChampParLangue(OptionsChampParLangue options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _libelle(new QLabel),
      _pile(new QStackedWidget),
      _erreur(new QLabel)
{
    // The parameter has been moved from by now, so the body reads _options only.
    setObjectName(_options.nom);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    _libelle->setTextFormat(Qt::PlainText);
    _libelle->setText(_options.libelle);
    if (_options.accent) {
        QPalette palette = _libelle->palette();
        palette.setColor(QPalette::WindowText, *_options.accent);
        _libelle->setPalette(palette);
    }
    colonne->addWidget(_libelle);
    _pile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    colonne->addWidget(_pile);
    _compteur = HelperDialog::construireCompteurCaracteres(this, 0, false, _options.longueurMax);
    _compteur->setObjectName(_options.nom + QStringLiteral("Compteur"));
    colonne->addWidget(_compteur);
    _erreur->setObjectName(_options.nom + QStringLiteral("Erreur"));
    _erreur->setTextFormat(Qt::PlainText);
    _erreur->setStyleSheet(QStringLiteral("color: #E53935; font-size: 11px;"));
    _erreur->hide();
    colonne->addWidget(_erreur);
}

bool ChampParLangue::contient(qint64 idLangue) const
{
    // An unknown id yields an empty pointer, so a missing entry and a null one give the same
    // answer.
    return _controleurs.value(idLangue) != nullptr;
}

void ChampParLangue::creer(qint64 idLangue, const QString& texte)
{
    // Returning here keeps what was typed when a language comes back, and prevents a second
    // connection and a duplicate id in _ordre.
    if (contient(idLangue))
        return;
    HelperDialog::creerControllerSiNecessaire(_controleurs, idLangue);
    QLineEdit* champ = _controleurs.value(idLangue);
    champ->setObjectName(_options.nom + u'_' + QString::number(idLangue));
    champ->setMaxLength(_options.longueurMax);
    if (const std::optional<FiltresSaisie> filtres = HelperScreen::lireInputFormattersColonne(_options.colonneFiltres)) {
        // The column's rule is copied so that its length limit can be replaced by the block's own,
        // the one the counter displays.
        FiltresSaisie avecLongueur = *filtres;
        avecLongueur.longueurMax = _options.longueurMax;
        avecLongueur.appliquer(champ);
    }
    champ->setPlaceholderText(_options.indice);
    champ->setAccessibleName(_options.libelle);
    champ->addAction(Pictogrammes::icone(_options.icone, _options.accent.value_or(ConstantesInterface::couleurGrisFonce())),
                     QLineEdit::LeadingPosition);
    if (_options.accent)
        champ->setStyleSheet(QStringLiteral("QLineEdit:focus { border: 2px solid %1; }").arg(_options.accent->name()));
    // Set before the connection below, so the starting text does not run the handler.
    champ->setText(texte);
    connect(champ, &QLineEdit::textChanged, this, [this, champ] {
        // A field that is not shown can also change, through code; it must not touch the counter
        // and error line, which belong to the active one.
        if (champ == actif()) {
            _actualiserCompteur();
            masquerErreur();
        }
    });
    _pile->addWidget(champ);
    _ordre.append(idLangue);
}

void ChampParLangue::afficher(const Langue& langue)
{
    // A field made here starts empty, and a later creer for the same id returns at once, so a
    // caller with a starting text must call creer first.
    creer(langue.idLangue, QString());
    _idActif = langue.idLangue;
    _pile->setCurrentWidget(_controleurs.value(langue.idLangue));
    _libelle->setText(_options.avecCodeLangue ? HelperDialog::formaterLabelAvecLangue(_options.libelle, langue)
                                              : _options.libelle);
    // actif() reads _idActif, so the buddy can only be set once the new id is stored.
    _libelle->setBuddy(actif());
    masquerErreur();
    _actualiserCompteur();
}

QLineEdit* ChampParLangue::actif() const
{
    return _idActif ? _controleurs.value(*_idActif).data() : nullptr;
}

QString ChampParLangue::texte(qint64 idLangue) const
{
    const QLineEdit* champ = _controleurs.value(idLangue);
    return champ ? champ->text() : QString();
}

QList<QLineEdit*> ChampParLangue::champs() const
{
    QList<QLineEdit*> liste;
    for (const qint64 id : _ordre)
        if (QLineEdit* champ = _controleurs.value(id))
            liste.append(champ);
    return liste;
}

void ChampParLangue::afficherErreur(const QString& message)
{
    _erreur->setText(message);
    _erreur->show();
}

void ChampParLangue::masquerErreur()
{
    _erreur->hide();
}

bool ChampParLangue::erreurAffichee() const
{
    // isHidden() reflects the explicit hide or show of the line itself; isVisible() would also be
    // false while the dialog is not on screen.
    return !_erreur->isHidden();
}

void ChampParLangue::disposer()
{
    HelperDialog::disposerControllers(_controleurs);
    _ordre.clear();
    _idActif.reset();
}

void ChampParLangue::_actualiserCompteur()
{
    const QLineEdit* champ = actif();
    // Without an active field the count falls back to 0.
    _compteur->setText(
        HelperDialog::texteCompteurCaracteres(champ ? static_cast<int>(champ->text().size()) : 0, _options.longueurMax));
}
