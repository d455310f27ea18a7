/*
 * Builds a row of tool buttons over the text view, whose clicks act on the image cursor kept in
 * _image. The constructor wires the buttons to OperationsEditeur, which does the document edits,
 * so definirImage has to supply the cursor before a click can have an effect. Replacing the
 * address is a coroutine that raises _force while its dialog is open and emits fermetureDialogue
 * at the end. A language change rewrites the labels from the key stored on the buttons.
 */
#include "presentation/widgets/editeur_html/menu_image_flottant.h"

#include "config/constantes_interface.h"
#include "plateforme/presse_papiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/dialogs_editeur.h"
#include "presentation/widgets/editeur_html/operations_editeur.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextEdit>
#include <QToolButton>

MenuImageFlottant::MenuImageFlottant(QTextEdit* vue) : QFrame(vue->viewport()), _vue(vue)
{
    setObjectName(QStringLiteral("menuImageFlottant"));
    setStyleSheet(QStringLiteral("#menuImageFlottant { background: white; border-radius: 8px; }"));
    auto* ombre = new QGraphicsDropShadowEffect(this);
    ombre->setBlurRadius(8);
    ombre->setOffset(0, 1);
    ombre->setColor(QColor(0, 0, 0, 50));
    setGraphicsEffect(ombre);
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(4, 2, 4, 2);
    rangee->setSpacing(0);
    // The returned lambda reads _image at the time of the click, so one button serves whichever
    // image was set last. Keeping the bare pointer is enough because the callers pass string
    // literals.
    const auto aligner = [this](const char* valeur) {
        return [this, valeur] { OperationsEditeur::alignerImage(_image, QString::fromLatin1(valeur)); };
    };
    ajouterBouton(QStringLiteral("editeur.toolbar.align_left"), char16_t(Pictogramme::alignerGauche), aligner("left"));
    ajouterBouton(QStringLiteral("editeur.toolbar.align_center"), char16_t(Pictogramme::alignerCentre), aligner("center"));
    ajouterBouton(QStringLiteral("editeur.toolbar.align_right"), char16_t(Pictogramme::alignerDroite), aligner("right"));
    auto* trait = new QFrame(this);
    trait->setFrameShape(QFrame::VLine);
    trait->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    rangee->addWidget(trait);
    ajouterBouton(QStringLiteral("editeur.copier_url"), char16_t(Pictogramme::cloner), [this] { copierAdresse(); });
    ajouterBouton(QStringLiteral("commun.remplacer_image"), char16_t(Pictogramme::remplacer),
                  [this] { demarrerDetache(remplacerImage()); });
    ajouterBouton(QStringLiteral("commun.supprimer_image"), char16_t(Pictogramme::supprimer), [this] {
        OperationsEditeur::supprimerBlocImage(_image);
        hide();
    });
    connect(&Traductions::instance(), &Traductions::langueChangee, this, &MenuImageFlottant::retraduire);
    hide();
}

QToolButton* MenuImageFlottant::ajouterBouton(const QString& cle, char16_t icone, std::function<void()> action)
{
    auto* b = new QToolButton(this);
    b->setObjectName(cle);
    // retraduire reads this key back to translate the tooltip again.
    b->setProperty("cleTooltip", cle);
    b->setIcon(Pictogrammes::icone(static_cast<Pictogramme>(icone), ConstantesInterface::couleurGrisFonce()));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    // Reachable with Tab, but a click does not take the keyboard focus away from the text being
    // edited.
    b->setFocusPolicy(Qt::TabFocus);
    b->setToolTip(traduire(cle));
    b->setAccessibleName(b->toolTip());
    connect(b, &QToolButton::clicked, this, std::move(action));
    // Needs the layout the constructor installs first; the order of the calls is the order of the
    // buttons.
    layout()->addWidget(b);
    _boutons.insert(cle, b);
    return b;
}

void MenuImageFlottant::retraduire()
{
    for (QToolButton* b : std::as_const(_boutons)) {
        b->setToolTip(traduire(b->property("cleTooltip").toString()));
        b->setAccessibleName(b->toolTip());
    }
}

void MenuImageFlottant::definirImage(const QTextCursor& image)
{
    _image = image;
}

void MenuImageFlottant::copierAdresse()
{
    copierTexteVersPressePapier(OperationsEditeur::adresseImage(_image));
    HelperScreen::afficherSnackBarInfo(_vue, traduire(QStringLiteral("editeur.url_copiee")));
}

QCoro::Task<> MenuImageFlottant::remplacerImage()
{
    // The menu may be destroyed while the dialog is awaited, so no member is touched after the
    // wait until this pointer has been checked.
    QPointer<MenuImageFlottant> garde(this);
    // A copy, since definirImage may point _image at another image before the answer comes.
    const QTextCursor image = _image;
    _force = true;
    const auto adresse = co_await DialogsEditeur::demanderAdresse(
        window(), traduire(QStringLiteral("commun.remplacer_image")), traduire(QStringLiteral("editeur.label_nouvelle_url")),
        OperationsEditeur::adresseImage(image));
    if (!garde)
        co_return;
    // Lowered before the signal, so that its receivers already see estForce() as false.
    _force = false;
    // With no answer or a blank one the image is left alone, yet the signal below is still
    // emitted.
    if (adresse && !adresse->trimmed().isEmpty())
        OperationsEditeur::remplacerAdresseImage(image, adresse->trimmed());
    Q_EMIT fermetureDialogue();
}
