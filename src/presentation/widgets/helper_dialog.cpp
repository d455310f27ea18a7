/*
 * Builds the shared parts of dialogs and holds the little state behind their action row. The
 * language fields live in a map owned by the caller: it is filled after the shop's languages have
 * been awaited, and emptied by an explicit call, since the fields are created without a parent.
 * The action row funnels Escape and the cancel button through one click handler, and passes every
 * change of saving state or label through definirEnregistrement, which alone decides what the
 * validate button shows. The remaining functions keep no state and work from their arguments,
 * apart from the application font used to measure titles.
 */
#include "presentation/widgets/helper_dialog.h"

#include "config/exceptions.h"
#include "entites/langue.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/utils/service_debug.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString sourceHelperDialog = QStringLiteral("HelperDialog");
// This QColor constructor ignores the alpha byte: the result is an opaque grey, 117 on each
// channel.
const QColor grisSousTitreDialog(0xFF757575);

} // namespace

// The function object is kept in the coroutine for the whole wait, but whatever it captured by
// reference, such as the caller's map, must still exist when the languages arrive.
QCoro::Task<> HelperDialog::initialiserControllersPourToutesLesLangues(std::function<void(qint64)> parLangue)
{
    // The try also covers the callback: if it throws for the second of three languages, the third
    // is not visited, the error is logged and the caller's co_await ends normally.
    try {
        const QList<Langue> langues = co_await obtenirInstance<GestionnaireConfiguration>()->obtenirLangues();
        for (const Langue& langue : langues)
            parLangue(langue.idLangue);
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        // Obtaining the log service, translating or writing may throw in turn; without this inner
        // try the exception would reach the awaiting dialog.
        try {
            obtenirInstance<ServiceDebug>()->erreur(
                traduire(QStringLiteral("debug.helper_dialog_erreur_initialisation_controleurs"),
                         {{QStringLiteral("erreur"), texte}}),
                sourceHelperDialog, std::nullopt, texte);
        } catch (...) {
            // Without the debug log there is nowhere left to report to; the dialog goes on.
        }
    }
}

void HelperDialog::creerControllerSiNecessaire(ControleursLangue& controleurs, qint64 idLangue)
{
    // value() gives a null pointer both for a missing id and for a field already destroyed
    // elsewhere, so a dead entry is replaced by a new field.
    if (!controleurs.value(idLangue))
        controleurs.insert(idLangue, new QLineEdit);
}

void HelperDialog::disposerControllers(ControleursLangue& controleurs)
{
    for (const QPointer<QLineEdit>& champ : std::as_const(controleurs)) {
        // The QPointer is null when the field was already deleted, for instance with its parent
        // widget. deleteLater leaves a living field valid until control returns to the event loop.
        if (champ)
            champ->deleteLater();
    }
    // Emptying the map makes a second call harmless and lets creerControllerSiNecessaire make
    // fresh fields under the same ids.
    controleurs.clear();
}

QString HelperDialog::formaterLabelAvecLangue(const QString& label, const std::optional<Langue>& langue)
{
    if (!langue)
        return label;
    return label + QStringLiteral(" (") + langue->isoCode.toUpper() + u')';
}

QString HelperDialog::texteCompteurCaracteres(int longueur, std::optional<int> longueurMax)
{
    // The length is not capped: 130 characters for a limit of 128 reads "(130/128)".
    if (!longueurMax)
        return u'(' + QString::number(longueur) + u')';
    return u'(' + QString::number(longueur) + u'/' + QString::number(*longueurMax) + u')';
}

// The label shows the length given here and does not follow the field; the caller updates it with
// texteCompteurCaracteres.
QLabel* HelperDialog::construireCompteurCaracteres(QWidget* parent, int currentLength, bool isFocused,
                                                   std::optional<int> maxLength)
{
    Q_UNUSED(isFocused) // the counter reads the same with or without focus
    auto* compteur = new QLabel(texteCompteurCaracteres(currentLength, maxLength), parent);
    QFont police = compteur->font();
    police.setPixelSize(8);
    compteur->setFont(police);
    compteur->setContentsMargins(0, 0, 0, 0);
    compteur->setFixedHeight(QFontMetrics(police).height());
    compteur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return compteur;
}

QWidget* HelperDialog::construireEnTeteDialog(QWidget* parent, const QColor& couleur, Pictogramme icone,
                                              const QString& titre, const std::optional<QString>& sousTitre)
{
    auto* enTete = new QWidget(parent);
    auto* rangee = new QHBoxLayout(enTete);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(16);

    auto* boite = new QLabel;
    boite->setObjectName(QStringLiteral("iconeEnTeteDialog"));
    QColor teinte = couleur;
    // A tenth of full opacity. HexArgb below is needed to keep it, as the default colour name
    // drops alpha: opaque red becomes "#19ff0000".
    teinte.setAlphaF(0.1);
    boite->setStyleSheet(QStringLiteral("#iconeEnTeteDialog { background-color: %1; border-radius: 12px; padding: 12px; }")
                             .arg(teinte.name(QColor::HexArgb)));
    boite->setPixmap(Pictogrammes::icone(icone, couleur).pixmap(24, 24));
    rangee->addWidget(boite, 0, Qt::AlignTop);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(4);
    auto* libelleTitre = new QLabel(titre);
    libelleTitre->setObjectName(QStringLiteral("titreDialog"));
    // Plain text keeps a title containing "<" or "&" from being interpreted as rich text.
    libelleTitre->setTextFormat(Qt::PlainText);
    libelleTitre->setWordWrap(true);
    QFont policeTitre = libelleTitre->font();
    policeTitre.setPointSizeF(policeTitre.pointSizeF() * 1.5);
    policeTitre.setBold(true);
    libelleTitre->setFont(policeTitre);
    QPalette palette = libelleTitre->palette();
    palette.setColor(QPalette::WindowText, couleur);
    libelleTitre->setPalette(palette);
    textes->addWidget(libelleTitre);
    if (sousTitre) {
        auto* libelleSousTitre = new QLabel(*sousTitre);
        libelleSousTitre->setObjectName(QStringLiteral("sousTitreDialog"));
        libelleSousTitre->setTextFormat(Qt::PlainText);
        libelleSousTitre->setWordWrap(true);
        QPalette gris = libelleSousTitre->palette();
        gris.setColor(QPalette::WindowText, grisSousTitreDialog);
        libelleSousTitre->setPalette(gris);
        textes->addWidget(libelleSousTitre);
    }
    // Adding the column to the row, whose layout belongs to enTete, also gives the labels their
    // parent; the stretch of 1 leaves them all the width beside the icon.
    rangee->addLayout(textes, 1);
    return enTete;
}

int HelperDialog::largeurPourTitre(const QString& titre)
{
    // The bar's own icon and its three buttons, and its margins.
    constexpr int placeBarreTitre = 170;
    QFont gras = QApplication::font();
    gras.setBold(true);
    // A title 200 px wide in bold gives 200 + 170 = 370 px.
    return QFontMetrics(gras).horizontalAdvance(titre) + placeBarreTitre;
}

void HelperDialog::elargirPourTitre(QDialog* dialog)
{
    // The window title must be set before this call. The minimum only grows: 400 stays 400 for a
    // title needing 370, while 300 becomes 370.
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), largeurPourTitre(dialog->windowTitle())));
}

ActionsDialog* HelperDialog::construireActionsDialog(bool enregistrement, QDialog* dialog, std::function<void()> valider,
                                                     const QString& libelleValidation,
                                                     std::optional<QColor> couleurValidation,
                                                     std::function<void()> onAnnuler)
{
    auto* actions = new ActionsDialog(dialog, std::move(valider), libelleValidation, couleurValidation, std::move(onAnnuler));
    // The constructor leaves the validate button without text; this call gives it its label or its
    // spinner.
    actions->definirEnregistrement(enregistrement);
    return actions;
}

ActionsDialog::ActionsDialog(QDialog* dialog, std::function<void()> valider, const QString& libelleValidation,
                             std::optional<QColor> couleurValidation, std::function<void()> onAnnuler)
    : QWidget(dialog),
      _dialog(dialog),
      _valider(new QPushButton),
      _annuler(new QPushButton(traduire(QStringLiteral("commun.annuler")))),
      _indicateur(new IndicateurRotatif(Qt::white, 16, 2)),
      _libelle(libelleValidation)
{
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(16);
    rangee->addStretch();

    _annuler->setObjectName(QStringLiteral("annulerDialog"));
    _annuler->setFlat(true);
    QFont gras = _annuler->font();
    gras.setBold(true);
    _annuler->setFont(gras);
    // onAnnuler runs first and may destroy the dialog, so the guard is tested again before reject.
    QPointer<QDialog> garde(dialog);
    connect(_annuler, &QPushButton::clicked, this, [garde, onAnnuler = std::move(onAnnuler)] {
        if (onAnnuler)
            onAnnuler();
        if (garde)
            garde->reject();
    });
    rangee->addWidget(_annuler);
    // Escape is the cancel button: the dialog's own Escape would close it without onAnnuler.
    if (dialog)
        dialog->installEventFilter(this);

    _valider->setObjectName(QStringLiteral("validerDialog"));
    _valider->setDefault(true);
    if (couleurValidation) {
        _valider->setStyleSheet(QStringLiteral("QPushButton#validerDialog { background-color: %1; color: white; }")
                                    .arg(couleurValidation->name(QColor::HexArgb)));
    }
    // A layout inside the button centres the spinner on it; the label is blanked while the spinner
    // shows, so the two do not overlap.
    auto* contenu = new QHBoxLayout(_valider);
    contenu->setContentsMargins(0, 0, 0, 0);
    contenu->addWidget(_indicateur, 0, Qt::AlignCenter);
    _indicateur->hide();
    connect(_valider, &QPushButton::clicked, this, [this, valider = std::move(valider)] {
        // A click queued before the button was disabled does nothing either.
        if (!_enregistrement && valider)
            valider();
    });
    rangee->addWidget(_valider);
}

bool ActionsDialog::eventFilter(QObject* objet, QEvent* evenement)
{
    // The event type is tested first because the cast to QKeyEvent is valid only for key events.
    if (evenement->type() == QEvent::KeyPress && objet == _dialog &&
        static_cast<QKeyEvent*>(evenement)->matches(QKeySequence::Cancel) && _annuler->isEnabled()) {
        _annuler->click();
        // The key stops here, otherwise the dialog would handle the same Escape a second time.
        return true;
    }
    return QWidget::eventFilter(objet, evenement);
}

void ActionsDialog::changeEvent(QEvent* evenement)
{
    // Only the cancel text is known here; the validate label comes from the dialog, which renews
    // it through definirLibelleValidation.
    if (evenement->type() == QEvent::LanguageChange)
        _annuler->setText(traduire(QStringLiteral("commun.annuler")));
    QWidget::changeEvent(evenement);
}

void ActionsDialog::definirLibelleValidation(const QString& libelle)
{
    _libelle = libelle;
    // Applying the current state again shows the new label at once, or, during saving, keeps the
    // button blank until saving ends.
    definirEnregistrement(_enregistrement);
}

void ActionsDialog::definirEnregistrement(bool enregistrement)
{
    _enregistrement = enregistrement;
    _valider->setEnabled(!enregistrement);
    _valider->setText(enregistrement ? QString() : _libelle);
    // Measured after the text changes, and never reduced: a button that needed 120 px for its
    // label keeps at least 120 px when the spinner replaces it, so the row does not shift.
    _valider->setMinimumWidth(qMax(_valider->minimumWidth(), _valider->sizeHint().width()));
    _indicateur->setVisible(enregistrement);
}

QList<qint64> HelperDialog::lireIds(const QVariant& valeur)
{
    QList<qint64> ids;
    // A value that cannot become a list gives no ids; an entry that is not a number is kept as 0,
    // not skipped.
    for (const QVariant& id : valeur.toList())
        ids.append(id.toLongLong());
    return ids;
}

std::optional<QString> HelperDialog::texteOptionnel(const QVariant& valeur)
{
    // An empty text that is present is returned as an empty string, distinct from no value.
    return valeur.isValid() && !valeur.isNull() ? std::optional<QString>(valeur.toString()) : std::nullopt;
}
