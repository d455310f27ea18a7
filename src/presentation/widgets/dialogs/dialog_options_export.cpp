/*
 * Collects a language and a format for an export, and shows how that export gets on. The dialog
 * keeps the language in _langue while it is open; a format click joins it to the format in
 * _resultat and accepts, so a result exists only after such a click. demander() awaits the closing
 * and returns that optional. The progress side is separate: suivre() hands out an object whose
 * lifetime is that of its snackbar, with a small shared state linking it to the label on screen.
 */
#include "presentation/widgets/dialogs/dialog_options_export.h"

#include "config/constantes_interface.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/pictogrammes.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {

const QColor couleurPrimaireExport(0xFF1976D2);
constexpr int tailleIconeExport = 22;

// The labels cover most of a row, so they let mouse events through: hover and clicks then reach
// the button beneath them.
QLabel* etiquetteTransparente(QWidget* parent)
{
    auto* etiquette = new QLabel(parent);
    etiquette->setAttribute(Qt::WA_TransparentForMouseEvents);
    return etiquette;
}

} // namespace

LigneOptionExport::LigneOptionExport(Pictogramme icone, bool avecMarque, QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(10, 8, 10, 8);
    disposition->setSpacing(10);
    // Rows without a mark leave _marque null, which definirChoisie() tests before it draws a
    // radio.
    if (avecMarque) {
        _marque = etiquetteTransparente(this);
        disposition->addWidget(_marque);
    }
    QLabel* pictogramme = etiquetteTransparente(this);
    pictogramme->setPixmap(Pictogrammes::icone(icone, ConstantesInterface::couleurGrisFonce())
                               .pixmap(tailleIconeExport, tailleIconeExport));
    disposition->addWidget(pictogramme);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    _titre = etiquetteTransparente(this);
    QFont gras = _titre->font();
    gras.setBold(true);
    _titre->setFont(gras);
    _sousTitre = etiquetteTransparente(this);
    _sousTitre->setWordWrap(true);
    QPalette palette = _sousTitre->palette();
    palette.setColor(QPalette::WindowText, ConstantesInterface::couleurGrisFonce());
    _sousTitre->setPalette(palette);
    textes->addWidget(_titre);
    textes->addWidget(_sousTitre);
    disposition->addLayout(textes, 1);
    // Gives a marked row its empty radio from the start; without this call the mark would have no
    // pixmap until the first choice.
    definirChoisie(false);
}

void LigneOptionExport::definirTextes(const QString& titre, const QString& sousTitre)
{
    _titre->setText(titre);
    _sousTitre->setText(sousTitre);
    // The button's own text is not painted, since paintEvent() draws just the frame and the labels
    // show the words. It is set, with the accessible name and description, for whoever reads the
    // button and not its labels.
    setText(titre);
    setAccessibleName(titre);
    setAccessibleDescription(sousTitre);
}

void LigneOptionExport::definirChoisie(bool choisie)
{
    // The mark is a pixmap and has to be rebuilt, while the background is read from _choisie at
    // paint time and needs just the update() below.
    _choisie = choisie;
    if (_marque) {
        const Pictogramme marque = choisie ? Pictogramme::radioCoche : Pictogramme::radioVide;
        const QColor couleur = choisie ? couleurPrimaireExport : ConstantesInterface::couleurGrisFonce();
        _marque->setPixmap(Pictogrammes::icone(marque, couleur).pixmap(tailleIconeExport, tailleIconeExport));
    }
    update();
}

QSize LigneOptionExport::sizeHint() const
{
    // The height comes from the layout and the width is at least 320: a layout asking for 250x48
    // gives 320x48, one asking for 400x48 stays as it is.
    return layout()->sizeHint().expandedTo(QSize(320, 0));
}

void LigneOptionExport::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side puts the centre of a one-pixel pen on the pixel centres,
    // so the border is sharp and is not clipped at the widget's edge.
    const QRectF cadre = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fond = Qt::transparent;
    // The chosen colour outranks hover and press. Format rows stay unchosen, since choisirLangue()
    // marks the two language rows alone, so they show just the hover colour.
    if (_choisie)
        fond = ConstantesInterface::couleurBleuTresClair();
    else if (underMouse() || isDown())
        fond = ConstantesInterface::couleurGrisTresClair();
    peintre.setBrush(fond);
    // As the style's focus rectangle is not drawn here, the thicker coloured border is what shows
    // keyboard users where they are.
    peintre.setPen(hasFocus() ? QPen(couleurPrimaireExport, 2) : QPen(ConstantesInterface::couleurGrisClair(), 1));
    peintre.drawRoundedRect(cadre, 8, 8);
}

void LigneOptionExport::keyPressEvent(QKeyEvent* evenement)
{
    // Space is handled by QAbstractButton. Enter is turned into a click here and goes no further,
    // so it acts on the focused row and is not passed on to the dialog.
    if (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(evenement);
}

DialogOptionsExport::DialogOptionsExport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogOptionsExport"));
    setModal(true);
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(20, 18, 20, 18);
    disposition->setSpacing(8);
    _titre = new QLabel(this);
    QFont grand = _titre->font();
    // Relative to the font in use, so the title follows the user's font size: 10 points become 13.
    grand.setPointSizeF(grand.pointSizeF() * 1.3);
    grand.setBold(true);
    _titre->setFont(grand);
    disposition->addWidget(_titre);

    _legendeLangue = new QLabel(this);
    QFont petit = _legendeLangue->font();
    petit.setPointSizeF(petit.pointSizeF() * 0.9);
    _legendeLangue->setFont(petit);
    QPalette gris = _legendeLangue->palette();
    gris.setColor(QPalette::WindowText, ConstantesInterface::couleurGrisFonce());
    _legendeLangue->setPalette(gris);
    disposition->addWidget(_legendeLangue);

    // The language rows get a radio mark because they hold a state; the format rows below get none
    // because a click on them ends the dialog.
    _langueActuelle = new LigneOptionExport(Pictogramme::langue, true, this);
    _langueActuelle->setObjectName(QStringLiteral("langueActuelle"));
    _toutesLangues = new LigneOptionExport(Pictogramme::traduction, true, this);
    _toutesLangues->setObjectName(QStringLiteral("toutesLangues"));
    disposition->addWidget(_langueActuelle);
    disposition->addWidget(_toutesLangues);

    auto* separateur = new QFrame(this);
    separateur->setFrameShape(QFrame::HLine);
    separateur->setFrameShadow(QFrame::Sunken);
    disposition->addSpacing(4);
    disposition->addWidget(separateur);
    disposition->addSpacing(4);

    _csv = new LigneOptionExport(Pictogramme::tableau, false, this);
    _csv->setObjectName(QStringLiteral("formatCsv"));
    _excel = new LigneOptionExport(Pictogramme::grille, false, this);
    _excel->setObjectName(QStringLiteral("formatExcel"));
    disposition->addWidget(_csv);
    disposition->addWidget(_excel);
    // The dialog fits its rows in every language.
    disposition->setSizeConstraint(QLayout::SetFixedSize);

    connect(_langueActuelle, &QAbstractButton::clicked, this, [this] { choisirLangue(ChoixLangueExport::langueActuelle); });
    connect(_toutesLangues, &QAbstractButton::clicked, this, [this] { choisirLangue(ChoixLangueExport::toutesLesLangues); });
    connect(_csv, &QAbstractButton::clicked, this, [this] { choisirFormat(FormatExport::csv); });
    connect(_excel, &QAbstractButton::clicked, this, [this] { choisirFormat(FormatExport::excel); });
    setTabOrder(_langueActuelle, _toutesLangues);
    setTabOrder(_toutesLangues, _csv);
    setTabOrder(_csv, _excel);

    // Run once the rows exist: it sets the mark of both language rows, so the display agrees with
    // the initial value of _langue.
    choisirLangue(ChoixLangueExport::langueActuelle);
    traduireTextes();
    _langueActuelle->setFocus();
}

void DialogOptionsExport::traduireTextes()
{
    const QString titre = traduire(QStringLiteral("commun.format_export"));
    setWindowTitle(titre);
    _titre->setText(titre);
    _legendeLangue->setText(traduire(QStringLiteral("commun.choix_langue_export")));
    _langueActuelle->definirTextes(traduire(QStringLiteral("commun.export_langue_actuelle")),
                                   traduire(QStringLiteral("commun.export_langue_actuelle_description")));
    _toutesLangues->definirTextes(traduire(QStringLiteral("commun.export_toutes_langues")),
                                  traduire(QStringLiteral("commun.export_toutes_langues_description")));
    _csv->definirTextes(traduire(QStringLiteral("commun.csv")), traduire(QStringLiteral("commun.csv_description")));
    _excel->definirTextes(traduire(QStringLiteral("commun.excel")), traduire(QStringLiteral("commun.excel_description")));
}

void DialogOptionsExport::changeEvent(QEvent* evenement)
{
    // Texts are replaced in place when the interface language changes while the dialog is open;
    // the language choice and the focus are left alone.
    if (evenement->type() == QEvent::LanguageChange)
        traduireTextes();
    QDialog::changeEvent(evenement);
}

void DialogOptionsExport::choisirLangue(ChoixLangueExport langue)
{
    // Both rows are set from the same value, which makes them exclusive: choosing one clears the
    // other, and clicking the chosen row again changes nothing.
    _langue = langue;
    _langueActuelle->definirChoisie(langue == ChoixLangueExport::langueActuelle);
    _toutesLangues->definirChoisie(langue == ChoixLangueExport::toutesLesLangues);
}

void DialogOptionsExport::choisirFormat(FormatExport format)
{
    // Filled before accept(), because closing is what wakes demander(), which then reads
    // resultat().
    _resultat = OptionsExport{_langue, format};
    accept();
}

QCoro::Task<std::optional<OptionsExport>> DemandeOptionsExportDialogue::demander(QWidget* contexte)
{
    auto* dialogue = new DialogOptionsExport(contexte);
    // The dialog must outlive its closing, since its result is read afterwards; demander() deletes
    // it itself.
    dialogue->setAttribute(Qt::WA_DeleteOnClose, false);
    dialogue->open();
    // Destroyed before it answers (its window goes first): nothing chosen.
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> fin = co_await fermeture;
    if (!fin)
        co_return std::nullopt;
    // Copied out before deletion is scheduled. After a dismissal no format was clicked, so the
    // optional is still empty.
    const std::optional<OptionsExport> resultat = dialogue->resultat();
    dialogue->deleteLater();
    co_return resultat;
}

namespace {

// The snackbar of one export's progress, taken away with the object. Until it is on screen
// (another snackbar may show first) it keeps the last text for then.
class SuiviExportSnackBar : public SuiviExport {
public:
    explicit SuiviExportSnackBar(QWidget* contexte) : _hote(HoteSnackBars::pour(contexte))
    {
        // The one-hour duration stands in for "until told otherwise": an export is expected to end
        // sooner, and the destructor then takes the snackbar away.
        DemandeSnackBar demande{contexte, _etat->texte, ConstantesInterface::couleurBleuFonce(), std::chrono::hours(1)};
        // The callback holds the shared state and not `this`, so it can still run after this
        // object is gone. It also puts in the latest text, which may have moved on since the
        // request was made.
        demande.onAffichee = [etat = _etat](QWidget* snackBar) {
            etat->libelle = snackBar->findChild<QLabel*>(QStringLiteral("texteSnackBar"));
            if (etat->libelle)
                etat->libelle->setText(etat->texte);
        };
        _numero = _hote->afficher(std::move(demande));
    }
    ~SuiviExportSnackBar() override
    {
        // The host may have been destroyed before the export ended; the QPointer is then null and
        // there is nothing to hide.
        if (_hote)
            _hote->masquer(_numero);
    }

    void avancer(qsizetype faits, qsizetype total) override
    {
        // While items remain the counts are shown in the locale's format, for example 40 of 200.
        // At 200 of 200, and also at 0 of 0, the text changes to the one for writing the file.
        _etat->texte = faits < total ? traduire(QStringLiteral("commun.export_progression"),
                                                {{QStringLiteral("faits"), QLocale().toString(qlonglong(faits))},
                                                 {QStringLiteral("total"), QLocale().toString(qlonglong(total))}})
                                     : traduire(QStringLiteral("commun.export_ecriture_fichier"));
        // The text is stored first, so an update made before the label exists is not lost.
        if (_etat->libelle)
            _etat->libelle->setText(_etat->texte);
    }

private:
    struct Etat {
        // Shown until the first avancer(): zero done, and an ellipsis because the total is not yet
        // known.
        QString texte = traduire(QStringLiteral("commun.export_progression"),
                                 {{QStringLiteral("faits"), 0}, {QStringLiteral("total"), QStringLiteral("…")}});
        // Clears itself when the snackbar's label is destroyed, so avancer() can go on without
        // writing to a dead label.
        QPointer<QLabel> libelle;
    };
    std::shared_ptr<Etat> _etat = std::make_shared<Etat>();
    QPointer<HoteSnackBars> _hote;
    quint64 _numero = 0;
};

} // namespace

QCoro::Task<bool> DemandeOptionsExportDialogue::proposerCSV(QWidget* contexte, QString raison)
{
    // `raison` is taken by value, so the text belongs to the coroutine and does not depend on the
    // caller's string while the question is open.
    DemandeConfirmation demande{.titre = traduire(QStringLiteral("commun.export_texte_trop_long_titre")),
                                .texte = raison,
                                .libelleRefus = traduire(QStringLiteral("commun.fermer")),
                                .libelleConfirmation = traduire(QStringLiteral("commun.exporter_en_csv")),
                                .couleurConfirmation = ConstantesInterface::couleurBleuFonce(),
                                .pictogrammeTitre = Pictogramme::avertissement,
                                .couleurTitre = ConstantesInterface::couleurOrangeFonce()};
    const bool csv = co_await DialogConfirmation::demander(contexte, std::move(demande));
    co_return csv;
}

std::unique_ptr<SuiviExport> DemandeOptionsExportDialogue::suivre(QWidget* contexte)
{
    // With no widget there is no window to show progress in. The caller gets a null pointer and
    // has to test it before calling avancer().
    if (!contexte)
        return nullptr;
    return std::make_unique<SuiviExportSnackBar>(contexte);
}
