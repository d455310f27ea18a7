// The import dialog's first step: loading a file, the language mode, the mapping of the file's
// columns, the sample file, and the passage to the preview.
#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "plateforme/attente_fermeture.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/modele_mapping_import.h"
#include "presentation/widgets/dialogs/vue_mapping_import.h"
#include "presentation/widgets/dialogs/zone_depot_import.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/dialogs/couleurs_import.h"
#include "services/utils/service_import.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QEasingCurve>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

namespace {

const QColor grisSelection(0xFF757575);
const QColor rougeMapping(0xFFC62828);
const QColor vertFichier(0xFF43A047);

QLabel* libelleSelectionImport(const QString& texte, const QString& style = {})
{
    auto* libelle = new QLabel(texte);
    libelle->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        libelle->setStyleSheet(style);
    return libelle;
}

// Scrolls the bar to `valeur` in 300 ms with an ease-out curve, after the next frame.
void defilerDoucementImport(QScrollBar* barre, std::function<int(QScrollBar*)> valeur)
{
    // The QPointer travels into the timer's lambda, so a bar destroyed before the timer fires is
    // seen as null instead of being used.
    QPointer<QScrollBar> garde(barre);
    // A zero delay lets pending layout work run first. `valeur` is called only inside the lambda,
    // so a target computed from the bar's range uses the range as it stands then, not as it was
    // when the caller asked.
    QTimer::singleShot(0, barre, [garde, valeur = std::move(valeur)] {
        if (!garde)
            return;
        // No start value is set, so the movement begins at the bar's current position. The bar is
        // the animation's parent and DeleteWhenStopped frees it at the end, so it needs no other
        // owner.
        auto* animation = new QPropertyAnimation(garde.data(), "value", garde.data());
        animation->setDuration(300);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(valeur(garde.data()));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// The sample's format: "csv" or "xlsx", or none when dismissed.
class DialogChoixFormatExemple : public QDialog {
public:
    explicit DialogChoixFormatExemple(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("choixFormatExemple"));
        setWindowTitle(traduire(QStringLiteral("import.choisir_format_exemple")));
        setModal(true);
        auto* colonne = new QVBoxLayout(this);
        colonne->addWidget(libelleSelectionImport(windowTitle(), QStringLiteral("font-weight: bold; font-size: 14px;")));
        // Builds one choice of the dialog. A click stores the format before accept(), so a caller
        // that sees Accepted also finds a format; closing the dialog any other way leaves
        // `_format` empty. The format also ends the object name, as in "format_csv".
        const auto entree = [&](const QString& cleTitre, const QString& cleLigne, const QString& format) {
            auto* bouton = new QCommandLinkButton(traduire(cleTitre), traduire(cleLigne));
            bouton->setObjectName(QStringLiteral("format_") + format);
            // Push buttons in a QDialog are auto-default unless told otherwise, which would let
            // Enter trigger one of them from elsewhere in the dialog.
            bouton->setAutoDefault(false);
            connect(bouton, &QCommandLinkButton::clicked, this, [this, format] {
                _format = format;
                accept();
            });
            colonne->addWidget(bouton);
            return bouton;
        };
        _premiere = entree(QStringLiteral("commun.csv"), QStringLiteral("import.format_csv_description"), QStringLiteral("csv"));
        entree(QStringLiteral("commun.excel"), QStringLiteral("import.format_excel_description"), QStringLiteral("xlsx"));
    }
    const std::optional<QString>& format() const { return _format; }

protected:
    void showEvent(QShowEvent* evenement) override
    {
        QDialog::showEvent(evenement);
        // Focus is given once the dialog is being shown, so the keyboard starts on the CSV entry
        // each time.
        _premiere->setFocus();
    }

private:
    QCommandLinkButton* _premiere = nullptr;
    std::optional<QString> _format;
};

// A file not read: why, when the reader says it (too big, not UTF-8, unreadable), long enough
// for its two sentences to be read; else, after both spreadsheet readers failed, the advice to
// save it as CSV.
void afficherEchecLecture(QWidget* dialogue, const ServiceImport& service)
{
    // The refusal reason takes precedence over the CSV advice. When the service reports neither,
    // nothing is shown, and the empty result passes silently.
    if (service.motifRefus())
        HelperScreen::afficherSnackBarWarning(dialogue, *service.motifRefus(), HoteSnackBars::dureeParDefaut() * 5);
    else if (service.lectureExcelEchouee())
        HelperScreen::afficherSnackBarWarning(dialogue, traduire(QStringLiteral("import.suggestion_csv")));
}

} // namespace

// Opens the service's file choice, waits for the parsing and hands the result to
// _appliquerResultatParsing. An empty result changes no member, so a file loaded earlier stays in
// place with its mapping.
QCoro::Task<> DialogImport::_selectionnerFichier()
{
    // The dialog can be destroyed while the coroutine is suspended. After each wait `garde` is
    // tested first, because ferme() is itself a member call and needs a living dialog.
    QPointer<DialogImport> garde(this);
    const auto service = obtenirInstance<ServiceImport>();
    const std::optional<ResultatParsingImport> resultat = co_await service->selectionnerEtParserFichier();
    if (!garde || ferme())
        co_return;
    if (resultat)
        _appliquerResultatParsing(*resultat);
    else
        afficherEchecLecture(this, *service);
}

// The dropped-file counterpart of _selectionnerFichier: the path is already known, so its
// extension is checked here before the service reads it. `chemin` is taken by value because the
// coroutine's own copy must outlive the signal argument it came from.
QCoro::Task<> DialogImport::_traiterFichierGlisse(QString chemin)
{
    QPointer<DialogImport> garde(this);
    // Takes what follows the last dot, in lower case: "notes.v2.XLSX" gives "xlsx".
    const QString extension = chemin.section(QLatin1Char('.'), -1).toLower();
    // section() returns the whole string when there is no separator, so a path that is just "csv"
    // would pass as an extension. Requiring a dot rules that out.
    const bool connue = chemin.contains(QLatin1Char('.'))
                        && (extension == QLatin1String("csv") || extension == QLatin1String("xlsx")
                            || extension == QLatin1String("xls"));
    if (!connue) {
        HelperScreen::afficherSnackBarWarning(this, traduire(QStringLiteral("commun.drag_drop.erreur_format_fichier")));
        co_return;
    }
    const auto service = obtenirInstance<ServiceImport>();
    const std::optional<ResultatParsingImport> resultat = co_await service->parserFichierDepuisChemin(chemin);
    if (!garde || ferme())
        co_return;
    if (resultat)
        _appliquerResultatParsing(*resultat);
    else
        afficherEchecLecture(this, *service);
}

// Makes a parsed file the dialog's current one. Language mode, mapping, preview row and scroll
// position all restart from the new columns, so choices made for the previous file don't carry
// over. Both loading paths end here.
void DialogImport::_appliquerResultatParsing(ResultatParsingImport resultat)
{
    _dossier = resultat.dossier;
    _indexApercu = 0;
    // The headers decide the mode, and the mode then steers the automatic mapping, so this must
    // come before autoDetecterMapping. Only two modes can result; toutesLangues is set by the
    // user's choice in the combo box.
    _modeLangue = _detecterColonnesMultilingues(resultat.colonnes) ? ModeImportLangue::uneColonneParLangue
                                                                     : ModeImportLangue::uneSeuleLangue;
    _mapping = HelperImportMapping::autoDetecterMapping(resultat.colonnes, _config, _langues,
                                                        _modeLangue == ModeImportLangue::uneColonneParLangue);
    // The move comes after the last reads of resultat.colonnes; done earlier, detection and
    // mapping would work on a moved-from list.
    _resultatParsing = std::move(resultat);
    // Reset before the step is rebuilt, because _construireEtapeSelection copies this value as the
    // position to restore.
    _defilementSelection = 0;
    // The content is rebuilt only while the selection step is displayed. Focus then goes to the
    // language mode, the first choice to check after loading.
    if (_etape == 0) {
        _construireContenuEtape();
        if (_choixModeLangue)
            _choixModeLangue->setFocus();
    }
    _actualiserCadre();
}

// One header ending in a two-letter capital code in parentheses is enough. "Nom (FR)" matches,
// even with trailing spaces, since the header is trimmed; "Nom (fr)", "Nom (FRA)" and "(FR) Nom"
// don't. An empty list gives false.
bool DialogImport::_detecterColonnesMultilingues(const QStringList& colonnes)
{
    // Static, so the pattern is built once and reused by later calls.
    static const QRegularExpression codeLangue(QStringLiteral("\\([A-Z]{2}\\)$"));
    for (const QString& colonne : colonnes) {
        if (codeLangue.match(colonne.trimmed()).hasMatch())
            return true;
    }
    return false;
}

// Applies the mode picked in the combo box. With a file loaded, the mapping is detected again from
// scratch, which replaces labels the user had chosen by hand; without one, only the mode is kept.
// The display is refreshed after the mapping, since it reads it.
void DialogImport::_changerModeLangue(ModeImportLangue mode)
{
    _modeLangue = mode;
    if (_resultatParsing)
        _mapping = HelperImportMapping::autoDetecterMapping(_resultatParsing->colonnes, _config, _langues,
                                                            _modeLangue == ModeImportLangue::uneColonneParLangue);
    _actualiserMapping();
    _actualiserCadre();
}

// Records the label chosen for a column, or its removal when `label` is empty. Moving a label is
// allowed: if column A holds it and the user gives it to B, A is emptied first, then B receives
// it. An empty label skips that search, since many columns may stay unmapped.
void DialogImport::_choisirLabel(const QString& colonne, std::optional<QString> label)
{
    if (label) {
        // A label comes from one column at most.
        for (const QString& autre : _mapping.cles()) {
            if (autre != colonne && _mapping.valeur(autre) == label)
                _mapping.inserer(autre, std::nullopt);
        }
    }
    _mapping.inserer(colonne, label);
    // The message about missing fields described the mapping before this change. It is cleared
    // here and worked out again only when the user asks for the preview.
    _erreurMapping.reset();
    _actualiserMapping();
    _actualiserCadre();
}

// Moves the previewed row by `pas`, stopping at both ends without wrapping round.
void DialogImport::_deplacerApercu(int pas)
{
    if (!_resultatParsing)
        return;
    const int nombre = static_cast<int>(_resultatParsing->lignes.size());
    // With 3 rows, going forward from index 2 gives 3, brought back to 2. With no rows the upper
    // bound would be -1, below the lower one; qMax raises it to 0, so the index rests at 0.
    _indexApercu = qBound(0, _indexApercu + pas, qMax(0, nombre - 1));
    _actualiserLigneApercu();
}

// Asks for a format, then for a destination, and writes the bundled sample there. Dismissing
// either question ends the method without a message; a failed read or write ends in the catch
// block, which reports it.
QCoro::Task<> DialogImport::_telechargerFichierExemple()
{
    QPointer<DialogImport> garde(this);
    auto* choix = new DialogChoixFormatExemple(this);
    // open() returns at once, unlike exec(), so no nested event loop runs; the coroutine waits for
    // the answer below.
    choix->open();
    AttenteFermeture fermeture(choix);
    const std::optional<int> reponse = co_await fermeture;
    // The choice dialog is a child of this one and is destroyed with it, so `choix` must not be
    // touched once `garde` is null.
    if (!reponse || !garde)
        co_return;
    // The format is copied out, so it no longer depends on the dialog that is about to be deleted.
    const std::optional<QString> format = choix->format();
    choix->deleteLater();
    if (*reponse != QDialog::Accepted || !format)
        co_return;
    // The configured name loses its ".csv" before the chosen extension is added: "modele.csv"
    // becomes "modele.xlsx" for Excel and "modele.csv" again for CSV. The same name finds the
    // resource and is proposed for saving.
    QString nomFichier = _config.fichierExemple;
    nomFichier.remove(QStringLiteral(".csv"));
    nomFichier += QLatin1Char('.') + *format;
    try {
        // The sample is read in full before the destination is asked for, so a missing resource is
        // reported without making the user pick a path first.
        QFile ressource(QStringLiteral(":/assets/samples/") + nomFichier);
        if (!ressource.open(QIODevice::ReadOnly))
            throw ErreurSimple(ressource.errorString() + QStringLiteral(": ") + nomFichier);
        const QByteArray contenu = ressource.readAll();
        const auto selecteur = obtenirInstance<SelecteurFichiers>();
        const QString titre = traduire(QStringLiteral("import.sauvegarder_exemple"));
        const QStringList extensions{*format};
        const std::optional<QString> chemin = co_await selecteur->choisirFichierEnregistrement(titre, nomFichier, extensions);
        if (!chemin)
            co_return;
        // QSaveFile writes to a temporary file and replaces the target only on commit(). If
        // opening, writing or committing fails, a file already at that path keeps its contents. A
        // short write counts as a failure too, hence the size comparison.
        QSaveFile sortie(*chemin);
        if (!sortie.open(QIODevice::WriteOnly) || sortie.write(contenu) != contenu.size() || !sortie.commit())
            throw ErreurSimple(sortie.errorString());
        // Saving uses only locals of the coroutine, so it completes even if the dialog has gone in
        // the meantime; only the message needs the dialog.
        if (garde && !ferme())
            HelperScreen::afficherSnackBarSucces(
                this, traduire(QStringLiteral("import.exemple_telecharge"), {{QStringLiteral("fichier"), nomFichier}}));
    } catch (...) {
        if (garde && !ferme())
            HelperScreen::afficherSnackBarErreur(
                this, traduire(QStringLiteral("import.erreur_telechargement"),
                               {{QStringLiteral("details"), texteErreur(std::current_exception())}}));
    }
}

// Checks that the required fields are mapped, has the rows prepared, then moves to step 1. The
// user stays on this step if a field is missing or if the preparation throws.
QCoro::Task<> DialogImport::_passerAuPreview()
{
    QStringList manquants;
    for (const QString& obligatoire : std::as_const(_config.obligatoires)) {
        bool present = false;
        // The mapping runs from column to label, so finding out whether a field is covered means
        // looking through its values.
        for (auto it = _mapping.begin(); it != _mapping.end(); ++it)
            present = present || it->second == obligatoire;
        // In the one-column-per-language mode, a multilingual field counts as present as soon as
        // one language supplies it. For "Titre" with languages fr and en, a column mapped to
        // "Titre (FR)" is enough. The text built here must match the labels offered in the table
        // exactly.
        if (!present && _modeLangue == ModeImportLangue::uneColonneParLangue
            && _config.colonnesMultilingues.contains(obligatoire)) {
            for (const Langue& langue : std::as_const(_langues)) {
                const QString parLangue = obligatoire + QStringLiteral(" (") + langue.isoCode.toUpper() + QLatin1Char(')');
                for (auto it = _mapping.begin(); it != _mapping.end(); ++it)
                    present = present || it->second == parLangue;
            }
        }
        if (!present)
            manquants.append(obligatoire);
    }
    // All missing fields are gathered first, so the user sees them in a single message.
    if (!manquants.isEmpty()) {
        _erreurMapping = traduire(QStringLiteral("import.colonnes_obligatoires_manquantes"),
                                  {{QStringLiteral("colonnes"), manquants.join(QStringLiteral(", "))}});
        _actualiserMapping();
        // The error label sits in the scrolled page, above the table; without this scroll, a user
        // further down might not see why nothing moved on.
        if (_defilementEtape)
            defilerDoucementImport(_defilementEtape->verticalScrollBar(), [](QScrollBar*) { return 0; });
        co_return;
    }
    // An error left by an earlier attempt is removed before the wait begins.
    _erreurMapping.reset();
    _actualiserMapping();
    QPointer<DialogImport> garde(this);
    // Set before _actualiserCadre so that the refresh already finds the preparation under way. The
    // catch block and the normal end both clear it on a dialog that is still open.
    _preparationEnCours = true;
    _actualiserCadre();
    try {
        co_await _preparerLignesImport();
    } catch (...) {
        // The check belongs to the caller: its failure is told here, and the step stays.
        if (!garde)
            co_return;
        // The state is restored even if the dialog has been closed but still exists; only the
        // message is held back in that case.
        _preparationEnCours = false;
        _actualiserCadre();
        if (!ferme())
            HelperScreen::afficherSnackBarErreur(
                this, traduire(QStringLiteral("import.erreur_verification_existence"),
                               {{QStringLiteral("details"), texteErreur(std::current_exception())}}));
        co_return;
    }
    // The dialog may have been closed or destroyed during the preparation; changing step would
    // then act on a screen nobody sees, or on a dead object.
    if (!garde || ferme())
        co_return;
    _preparationEnCours = false;
    _allerAEtape(1);
}

// Builds one of two contents: the drop zone while no file is loaded, otherwise the scrolling page
// with file details, language options and mapping table. The widget is returned without a parent,
// so the caller must place it. Pointers to the parts are kept in members, through which the
// _actualiser methods later update them in place.
QWidget* DialogImport::_construireEtapeSelection()
{
    if (!_resultatParsing) {
        auto* zone = new ZoneDepotImport;
        zone->setObjectName(QLatin1String(nomZoneDepot));
        _zoneDepot = zone;
        // A new zone starts with nothing hovering over it; a value left from the previous zone
        // would be stale.
        _survolEnCours = false;
        connect(zone, &ZoneDepotImport::survolChange, this, [this](bool survol) { _survolEnCours = survol; });
        // Signal handlers can't wait for a coroutine, so each action is started detached. Errors
        // and a closing dialog are therefore dealt with inside the coroutines themselves.
        connect(zone, &ZoneDepotImport::fichierDepose, this,
                [this](const QString& chemin) { demarrerDetache(_traiterFichierGlisse(chemin)); });
        connect(zone->boutonSelectionner(), &QPushButton::clicked, this,
                [this] { demarrerDetache(_selectionnerFichier()); });
        connect(zone->boutonExemple(), &QPushButton::clicked, this,
                [this] { demarrerDetache(_telechargerFichierExemple()); });
        return zone;
    }
    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // The page follows the width of the viewport, so labels wrap and scrolling is vertical only.
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 8, 0);
    colonne->setSpacing(12);
    colonne->addWidget(_construireSectionFichierEtLangues());
    auto* titre = new QHBoxLayout;
    titre->addWidget(libelleSelectionImport(traduire(QStringLiteral("import.mapping_colonnes")),
                                   QStringLiteral("font-weight: bold; font-size: 14px;")));
    auto* erreur = libelleSelectionImport(QString(), QStringLiteral("color: %1; font-weight: bold; font-size: 12px;")
                                                .arg(rougeMapping.name()));
    erreur->setObjectName(QLatin1String(nomErreurMapping));
    erreur->setWordWrap(true);
    _libelleErreurMapping = erreur;
    titre->addWidget(erreur, 1);
    colonne->addLayout(titre);
    colonne->addWidget(_construireLigneMappingHeader());
    colonne->addWidget(_construireTableauMapping(), 1);
    // The page gets its layout before setWidget(), as QScrollArea requires for its content to
    // show. The scroll area then owns the page.
    defilement->setWidget(page);
    _defilementEtape = defilement;
    // Called once the error label, preview controls and table exist: it fills all of them from the
    // current mapping, so the builders leave them blank.
    _actualiserMapping();
    // The position is copied now and applied after the layout pass. Set at once, it would be
    // clamped to the range of a bar that doesn't yet know the page's height. The scroll area is
    // the timer's context, so nothing runs if it is destroyed first.
    const int position = _defilementSelection;
    QTimer::singleShot(0, defilement, [defilement, position] { defilement->verticalScrollBar()->setValue(position); });
    return defilement;
}

QWidget* DialogImport::_construireSectionFichierEtLangues()
{
    auto* section = new QWidget;
    auto* rangee = new QHBoxLayout(section);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(16);
    rangee->addWidget(_construireInfoFichier(), 1);
    rangee->addWidget(_construireOptionsLangue(), 1);
    return section;
}

// Summarises the loaded file and offers to change it. It reads _resultatParsing directly, so it
// may be called only when a file is loaded.
QWidget* DialogImport::_construireInfoFichier()
{
    auto* cadre = new QFrame;
    cadre->setObjectName(QLatin1String(nomInfoFichier));
    // The rule names the frame's id because QLabel derives from QFrame: a plain QFrame selector
    // would draw the border round the labels inside as well.
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; background: #F1F8E9; }")
                             .arg(QLatin1String(nomInfoFichier), vertFichier.name()));
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(12, 10, 12, 10);
    auto* icone = new QLabel;
    const bool csv = _resultatParsing->format == QLatin1String("csv");
    icone->setPixmap(Pictogrammes::icone(csv ? Pictogramme::document : Pictogramme::tableau, vertFichier).pixmap(32, 32));
    rangee->addWidget(icone, 0, Qt::AlignTop);
    auto* textes = new QVBoxLayout;
    auto* nom = libelleSelectionImport(QString(), QStringLiteral("font-weight: bold;"));
    nom->setObjectName(QStringLiteral("nomFichierImport"));
    nom->setToolTip(_resultatParsing->nomFichier.toHtmlEscaped());
    nom->setMinimumWidth(40);
    // Long names are shortened in the middle to 320 pixels, which keeps both the beginning and the
    // extension readable.
    nom->setText(nom->fontMetrics().elidedText(_resultatParsing->nomFichier, Qt::ElideMiddle, 320));
    textes->addWidget(nom);
    const qsizetype nombreLignes = _resultatParsing->nombreLignes;
    const qsizetype nombreColonnes = _resultatParsing->colonnes.size();
    // Rows and columns are translated as separate phrases, each with its own count, then joined by
    // a third text that lets each language set their order.
    const QString partieLignes = traduire(QStringLiteral("import.resume_fichier_lignes"),
                                          {{QStringLiteral("count"), nombreLignes}, {QStringLiteral("lignes"), nombreLignes}});
    const QString partieColonnes = traduire(
        QStringLiteral("import.resume_fichier_colonnes"),
        {{QStringLiteral("count"), nombreColonnes}, {QStringLiteral("colonnes"), nombreColonnes}});
    auto* resume = libelleSelectionImport(traduire(QStringLiteral("import.resume_fichier"),
                                          {{QStringLiteral("partie_lignes"), partieLignes},
                                           {QStringLiteral("partie_colonnes"), partieColonnes}}),
                                 QStringLiteral("color: %1;").arg(grisSelection.name()));
    resume->setObjectName(QStringLiteral("resumeFichierImport"));
    resume->setWordWrap(true);
    textes->addWidget(resume);
    auto* changer = new QPushButton(Pictogrammes::icone(Pictogramme::rafraichir, couleurAccentImport()),
                                    traduire(QStringLiteral("import.changer_fichier")));
    changer->setObjectName(QLatin1String(nomBoutonChanger));
    changer->setFlat(true);
    changer->setAutoDefault(false);
    changer->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; text-align: left;"
                                          " padding: 2px 4px; }"
                                          "QPushButton:focus { border: 2px solid %2; border-radius: 4px; }")
                               .arg(couleurAccentImport().name(),
                                    couleurAccentFonceImport().name()));
    // The current file stays in use until another has been parsed successfully; cancelling the
    // choice leaves this page as it is.
    connect(changer, &QPushButton::clicked, this, [this] { demarrerDetache(_selectionnerFichier()); });
    textes->addWidget(changer, 0, Qt::AlignLeft);
    rangee->addLayout(textes, 1);
    return cadre;
}

QWidget* DialogImport::_construireOptionsLangue()
{
    auto* cadre = new QFrame;
    cadre->setObjectName(QStringLiteral("optionsLangueImport"));
    cadre->setStyleSheet(QStringLiteral("QFrame#optionsLangueImport { border: 1px solid #BDBDBD; border-radius: 8px; }"));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(12, 10, 12, 10);
    auto* titre = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::langue, couleurAccentImport()).pixmap(22, 22));
    titre->addWidget(icone);
    auto* libelle = libelleSelectionImport(traduire(QStringLiteral("import.options_langue")), QStringLiteral("font-weight: bold;"));
    titre->addWidget(libelle, 1);
    colonne->addLayout(titre);
    auto* choix = new QComboBox;
    choix->setObjectName(QLatin1String(nomModeLangue));
    // The width is based on 12 characters plus the icon instead of the longest entry, so a long
    // translation doesn't squeeze the file details beside it.
    choix->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choix->setMinimumContentsLength(12);
    choix->setAccessibleName(libelle->text());
    libelle->setBuddy(choix);
    // The member must be set before _remplirModesLangue, which returns without doing anything when
    // it is null.
    _choixModeLangue = choix;
    _remplirModesLangue();
    // `activated` is emitted only for a choice made by the user, not for setCurrentIndex. Filling
    // the list from code therefore can't restart the detection and wipe out the mapping.
    connect(choix, &QComboBox::activated, this, [this, choix](int indice) {
        const QVariant valeur = choix->itemData(indice);
        if (valeur.isValid())
            _changerModeLangue(static_cast<ModeImportLangue>(valeur.toInt()));
    });
    colonne->addWidget(choix);
    colonne->addStretch(1);
    return cadre;
}

// Refills the mode list and selects the current mode again. It relies on _modeLangue and
// _langueChoisie alone, so it can be called again after either changes, and does nothing before
// the combo box exists.
void DialogImport::_remplirModesLangue()
{
    if (!_choixModeLangue)
        return;
    QString uneLangue = traduire(QStringLiteral("import.mode_une_langue"));
    // The chosen language is shown beside its mode, so "fr" adds " (FR)"; with no language chosen
    // the text stands alone.
    if (_langueChoisie)
        uneLangue += QStringLiteral(" (") + _langueChoisie->isoCode.toUpper() + QLatin1Char(')');
    // A pictogram marks each mode: the icon font draws at any scale, where colour emoji need a
    // font the system may lack.
    const QColor couleur = couleurAccentImport();
    // This order is the one displayed. Each entry carries its mode as item data, and the handler
    // reads that instead of the index, so reordering the entries doesn't change what they select.
    const QList<std::tuple<Pictogramme, QString, ModeImportLangue>> modes{
        {Pictogramme::globe, traduire(QStringLiteral("commun.export_toutes_langues")), ModeImportLangue::toutesLangues},
        {Pictogramme::langue, uneLangue, ModeImportLangue::uneSeuleLangue},
        {Pictogramme::tableau, traduire(QStringLiteral("import.mode_colonne_par_langue")),
         ModeImportLangue::uneColonneParLangue}};
    // clear(), addItem() and setCurrentIndex() each change the current index; blocking the signals
    // hides these intermediate states from listeners.
    const QSignalBlocker bloqueur(_choixModeLangue);
    _choixModeLangue->clear();
    for (const auto& [icone, texte, mode] : modes) {
        _choixModeLangue->addItem(Pictogrammes::icone(icone, couleur), texte, static_cast<int>(mode));
        if (mode == _modeLangue)
            _choixModeLangue->setCurrentIndex(_choixModeLangue->count() - 1);
    }
}

// Builds the instructions and, when the file has rows, the preview position with its two arrows. A
// file with headers only gets the instructions alone, as there is no row to move to.
QWidget* DialogImport::_construireLigneMappingHeader()
{
    auto* ligne = new QWidget;
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(0, 0, 0, 0);
    auto* instructions = libelleSelectionImport(traduire(QStringLiteral("import.mapping_instructions")),
                                       QStringLiteral("color: %1; font-size: 12px;").arg(grisSelection.name()));
    instructions->setWordWrap(true);
    rangee->addWidget(instructions, 1);
    if (_resultatParsing->lignes.isEmpty())
        return ligne;
    auto* position = libelleSelectionImport(QString(), QStringLiteral("color: %1; font-size: 12px;").arg(grisSelection.name()));
    position->setObjectName(QLatin1String(nomLigneApercu));
    _libelleLigneApercu = position;
    rangee->addWidget(position);
    // Makes one arrow. The click handler copies `pas`, because it runs long after this function's
    // locals are gone; the icon-only button takes its accessible name from the same text as its
    // tooltip.
    const auto fleche = [&](Pictogramme icone, const QString& cle, const char* nom, int pas) {
        auto* bouton = new QToolButton;
        bouton->setObjectName(QLatin1String(nom));
        bouton->setIcon(Pictogrammes::icone(icone, couleurAccentImport()));
        bouton->setIconSize(QSize(16, 16));
        bouton->setAutoRaise(true);
        bouton->setToolTip(traduire(cle));
        bouton->setAccessibleName(traduire(cle));
        connect(bouton, &QToolButton::clicked, this, [this, pas] { _deplacerApercu(pas); });
        rangee->addWidget(bouton);
        return bouton;
    };
    _boutonLignePrecedente = fleche(Pictogramme::retour, QStringLiteral("commun.precedent"), nomLignePrecedente, -1);
    _boutonLigneSuivante = fleche(Pictogramme::flecheDroite, QStringLiteral("commun.suivant"), nomLigneSuivante, 1);
    return ligne;
}

QWidget* DialogImport::_construireTableauMapping()
{
    // A model and its view: a wide file (16,384 columns) is one list, not a row of widgets each.
    auto* modele = new ModeleMappingImport(_resultatParsing->colonnes);
    auto* vue = new VueMappingImport(modele);
    // A Qt view doesn't own its model. Making the view the parent ties the model's lifetime to it,
    // so both go when the step is rebuilt.
    modele->setParent(vue);
    vue->setObjectName(QLatin1String(nomTableauMapping));
    vue->setAccessibleName(traduire(QStringLiteral("import.mapping_colonnes")));
    vue->setMinimumHeight(260);
    vue->setStyleSheet(QStringLiteral("QTableView#%1 { border: 1px solid #E0E0E0; border-radius: 6px; }")
                           .arg(QLatin1String(nomTableauMapping)));
    // The model reports a row number, and its column list turns that into the name used as the
    // mapping's key. An invalid or null variant means no label and becomes an empty optional,
    // which _choisirLabel stores as such.
    connect(modele, &ModeleMappingImport::labelChoisi, this, [this, modele](int rangee, const QVariant& label) {
        _choisirLabel(modele->colonnes().value(rangee),
                      label.isValid() && !label.isNull() ? std::optional<QString>(label.toString()) : std::nullopt);
    });
    _modeleMapping = modele;
    return vue;
}

// Brings the error text, labels and preview into line with the members. It also corrects _mapping
// along the way, so it is more than a repaint. The error label is handled before the early return,
// and so is updated even without a table.
void DialogImport::_actualiserMapping()
{
    if (_libelleErreurMapping) {
        _libelleErreurMapping->setText(_erreurMapping.value_or(QString()));
        _libelleErreurMapping->setVisible(_erreurMapping.has_value());
    }
    if (!_resultatParsing || !_modeleMapping)
        return;
    const QStringList disponibles = HelperImportMapping::obtenirChampsDisponibles(
        _contrat.typeEntite, _langues, _modeLangue == ModeImportLangue::uneColonneParLangue);
    // A label the lists no longer offer (another language mode) is dropped.
    const QSet<QString> offerts(disponibles.cbegin(), disponibles.cend());
    // One entry per column, in file order and including the empty ones: the model matches labels
    // to columns by position.
    QList<std::optional<QString>> labels;
    labels.reserve(_resultatParsing->colonnes.size());
    for (const QString& colonne : std::as_const(_resultatParsing->colonnes)) {
        std::optional<QString> label = _mapping.valeur(colonne);
        if (label && !offerts.contains(*label)) {
            label.reset();
            // The removal is written back to the mapping too. If only the display changed,
            // _passerAuPreview could still count a label the user no longer sees.
            _mapping.inserer(colonne, std::nullopt);
        }
        labels.append(label);
    }
    _modeleMapping->definirLabels(disponibles, std::move(labels),
                                  QSet<QString>(_config.obligatoires.cbegin(), _config.obligatoires.cend()));
    _actualiserLigneApercu();
}

// Shows the row at _indexApercu in the table and updates the position text and arrows. Each
// control is tested separately, since the header leaves them out for a file without rows.
void DialogImport::_actualiserLigneApercu()
{
    if (!_resultatParsing)
        return;
    const int nombre = static_cast<int>(_resultatParsing->lignes.size());
    const bool existe = _indexApercu >= 0 && _indexApercu < nombre;
    if (_modeleMapping) {
        QStringList valeurs;
        // Values are listed in the order of the columns, like the labels. When there is no row the
        // list stays empty, and passing it on replaces the values of the previous preview.
        if (existe) {
            const LigneFichierImport& ligne = _resultatParsing->lignes.at(_indexApercu);
            valeurs.reserve(_resultatParsing->colonnes.size());
            for (const QString& colonne : std::as_const(_resultatParsing->colonnes))
                valeurs.append(ligne.valeur(colonne));
        }
        _modeleMapping->definirApercu(std::move(valeurs));
    }
    // The index starts at 0 but people count from 1: index 0 of 3 rows is shown as 1 out of 3.
    if (_libelleLigneApercu)
        _libelleLigneApercu->setText(traduire(QStringLiteral("import.apercu_ligne"),
                                              {{QStringLiteral("current"), _indexApercu + 1},
                                               {QStringLiteral("total"), nombre}}));
    if (_boutonLignePrecedente)
        _boutonLignePrecedente->setEnabled(_indexApercu >= 1);
    // `nombre` is a signed int, so with no rows the test is 0 < -1 and the arrow is disabled. With
    // 3 rows it works at indexes 0 and 1 and stops at 2.
    if (_boutonLigneSuivante)
        _boutonLigneSuivante->setEnabled(_indexApercu < nombre - 1);
}
