// The import dialog's preview and run: the rows prepared from the file, their preview with the
// totals, and their import one after the other through the caller's callback.
#include "presentation/widgets/dialogs/couleurs_import.h"
#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/tableaux_import.h"
#include "presentation/widgets/grille/configuration_grille.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/utils/resultat_import_ligne.h"
#include "services/utils/service_debug.h"

#include <QCheckBox>
#include <QCoro/QCoroTimer>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace {

// Passed as the source of the debug messages written while the rows are prepared.
const QString sourceDialogImport = QStringLiteral("DialogImport");
// These colours go into style sheets through name(), which drops the alpha: 0xFF757575 is written
// as #757575.
const QColor grisLignes(0xFF757575);
const QColor bleuTotal(0xFF1565C0);
const QColor vertTotal(0xFF2E7D32);
const QColor rougeTotal(0xFFC62828);
const QColor tealTotal(0xFF00897B);
const QColor orangeTotal(0xFFEF6C00);
// Waited after each row, the last one included, so the event loop can repaint and take clicks
// between rows. 100 rows add at least 5 seconds to a run.
constexpr auto pauseEntreLignes = std::chrono::milliseconds(50);

// Plain text is forced because QLabel otherwise guesses the format: a text holding tags would be
// rendered as rich text instead of shown as it is.
QLabel* libelleLignes(const QString& texte, const QString& style = {})
{
    auto* libelle = new QLabel(texte);
    libelle->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        libelle->setStyleSheet(style);
    return libelle;
}

// One total of the preview: a large bold number over its small grey label.
QWidget* construireStatPreviewImport(const QString& cle, int valeur, const QColor& couleur)
{
    auto* stat = new QWidget;
    // The last part of the translation key makes the name: "import.mises_a_jour" gives
    // "stat_mises_a_jour". Changing a key therefore changes the name the widget is found by.
    stat->setObjectName(QStringLiteral("stat_") + cle.section(QLatin1Char('.'), -1));
    auto* colonne = new QVBoxLayout(stat);
    colonne->setContentsMargins(8, 4, 8, 4);
    colonne->setSpacing(0);
    auto* nombre = libelleLignes(QString::number(valeur),
                                 QStringLiteral("color: %1; font-weight: bold; font-size: 22px;").arg(couleur.name()));
    nombre->setObjectName(QStringLiteral("valeurStat"));
    nombre->setAlignment(Qt::AlignCenter);
    colonne->addWidget(nombre);
    auto* libelle = libelleLignes(traduire(cle), QStringLiteral("color: %1; font-size: 11px;").arg(grisLignes.name()));
    libelle->setAlignment(Qt::AlignCenter);
    colonne->addWidget(libelle);
    // The number and its label are two separate widgets; this joins them as "label: number" for
    // assistive tools.
    stat->setAccessibleName(libelle->text() + QStringLiteral(": ") + nombre->text());
    return stat;
}

// Shared by the preview and the import tables, which differ here only by the callback that colours
// a row. Filtering is off, so the rows shown stay in step with `_lignes`, which _terminerLigne
// addresses by position.
OptionsDataGrid optionsTableauImport(std::function<std::optional<QColor>(const LigneGrille&)> couleur)
{
    OptionsDataGrid options;
    options.allowFiltering = false;
    ConfigurationGrille configuration = HelperScreen::obtenirConfigurationGrille(36);
    options.configuration = configuration;
    options.evenements.rowColorCallback = std::move(couleur);
    return options;
}

} // namespace

// Builds `_lignes` from the parsed file and the mapping, and decides for each row between update
// and creation. A file must have been parsed first, since `_resultatParsing` is dereferenced
// without a test. The new list is built aside and stored only at the end, so an exception from the
// existence check leaves the former rows in place.
QCoro::Task<> DialogImport::_preparerLignesImport()
{
    // The dialog can be destroyed while a check is awaited. After each await this pointer is
    // tested before any member is used, and the coroutine stops if it is null.
    QPointer<DialogImport> garde(this);
    const auto debug = obtenirInstance<ServiceDebug>();
    const bool ignorerErreurs = _ignorerErreurs;
    // The file, the mapping and the options as they are now: the user may not change them while
    // the checks are awaited, but the rows must not mix two mappings if they did.
    const ResultatParsingImport fichier = *_resultatParsing;
    const MappingColonnes mapping = _mapping;
    const ValidationImport validation(mapping, _config);
    QList<LigneImport> lignes;
    for (qsizetype index = 0; index < fichier.lignes.size(); ++index) {
        // This reference stays valid across the await below because `fichier` is a local copy kept
        // in the coroutine's frame.
        const LigneFichierImport& donnees = fichier.lignes.at(index);
        // A first answer from the row and the mapping alone; the check of the id below can only
        // turn an update into a creation, never the reverse.
        bool estMiseAJour = HelperImportMapping::estMiseAJour(donnees, mapping, _config);
        if (estMiseAJour) {
            // The id the run will send, without the rest of the row.
            const std::optional<QVariant> id = HelperImportMapping::extraireIdentifiant(donnees, mapping, _config);
            if (id) {
                // The checked id is this one converted to a 64-bit integer, and the same number
                // goes into the debug message.
                const qint64 identifiant = id->toLongLong();
                const bool existe = co_await _contrat.verifierExistence(identifiant);
                if (!garde)
                    co_return;
                const ParametresTraduction parametres{{QStringLiteral("id"), identifiant}};
                if (existe) {
                    debug->ajouterMessage(traduire(QStringLiteral("import.id_existe_mise_a_jour"), parametres),
                                          NiveauDebug::debug, sourceDialogImport);
                } else {
                    debug->ajouterMessage(traduire(QStringLiteral("import.id_inexistant_ajout"), parametres),
                                          NiveauDebug::debug, sourceDialogImport);
                    // An id unknown to the shop makes the row a creation. With ids 5 and 9 in the
                    // file and only 5 existing, the first row stays an update and the second is
                    // added.
                    estMiseAJour = false;
                }
            }
        }
        // With the option on, each row is kept and the validation is not even run; with it off,
        // only valid rows enter the list. `index` is the row's place in the file, not in
        // `_lignes`: if the second of three rows is dropped, the kept ones have indexes 0 and 2 at
        // positions 0 and 1.
        if (ignorerErreurs || validation.valider(donnees).estValide)
            lignes.append(LigneImport{.index = static_cast<int>(index), .donnees = donnees, .estMiseAJour = estMiseAJour});
    }
    // Replaced in one go after the last await, so the rest of the dialog never sees a half-built
    // list.
    _lignes = std::move(lignes);
}

// Steps count from 0: the file is 0, the preview 1 and the import 2. The run itself is started by
// _demarrerImport.
void DialogImport::_passerALImport()
{
    _allerAEtape(2);
}

// Runs the rows in order, one awaited call at a time. Each row is marked as running, imported,
// given its result or its error, counted, then followed by a pause. The members hold all of the
// run's state, so the step's widgets can be rebuilt midway and filled again from them.
QCoro::Task<> DialogImport::_demarrerImport()
{
    QPointer<DialogImport> garde(this);
    // The flag and the counters are set before the refreshes below, which read them to choose the
    // texts and to hide the summary of an earlier run.
    _importEnCours = true;
    _arretDemande = false;
    _nbTraitees = 0;
    _nbSucces = 0;
    _nbAvertissements = 0;
    _nbErreurs = 0;
    _animation->definirActive(true);
    _actualiserCadre();
    _actualiserProgression();
    for (int rangee = 0; rangee < _lignes.size(); ++rangee) {
        // The stop is looked at only between rows: the row in progress gets its result first, and
        // the following ones keep the status they had.
        if (_arretDemande)
            break;
        _lignes[rangee].statut = StatutImportLigne::enCours;
        // Called twice per row: here to show it as running, and after the import to show its
        // outcome.
        _terminerLigne(rangee);
        // An exception from reading the values or from the caller's callback becomes the error of
        // this row alone, and the run goes on with the next one.
        try {
            DonneesImportLigne valeurs = HelperImportMapping::extraireValeursMappees(
                _lignes.at(rangee).donnees, _mapping, _config, _dossier, _langueChoisie, _langues, _modeLangue);
            // The shops chosen when the row starts: the selector stays usable during the run.
            if (!_boutiquesIds.isEmpty()) {
                QVariantList ids;
                for (const int id : std::as_const(_boutiquesIds))
                    ids.append(id);
                // The key is added only when at least one shop is chosen; with an empty list the
                // row carries no "boutiques_ids" from here.
                valeurs.valeurs.inserer(QStringLiteral("boutiques_ids"), ids);
            }
            const bool estMiseAJour = _lignes.at(rangee).estMiseAJour;
            const ResultatImportLigne resultat = co_await _contrat.onImporterLigne(valeurs, estMiseAJour);
            if (!garde)
                co_return;
            _appliquerResultat(rangee, resultat);
        } catch (...) {
            // The exception may arrive after the dialog is gone, so the test is needed on this
            // path too, before `_lignes` is touched.
            if (!garde)
                co_return;
            LigneImport& ligne = _lignes[rangee];
            ligne.statut = StatutImportLigne::erreur;
            ligne.erreur = texteErreur(std::current_exception());
            ++_nbErreurs;
        }
        // Counted once whatever the outcome, so the progress also moves forward on failed rows.
        ++_nbTraitees;
        _terminerLigne(rangee);
        co_await QCoro::sleepFor(pauseEntreLignes);
        if (!garde)
            co_return;
    }
    // Cleared before the refreshes, since _actualiserProgression shows the final text and the
    // summary only when no run is in progress.
    _importEnCours = false;
    _animation->definirActive(false);
    _actualiserCadre();
    _actualiserProgression();
    _defilerImportVersFin();
    // Also called after a run that was stopped. It comes last, once the counters and the display
    // are final, and nothing here uses the dialog after it.
    if (_contrat.onTermine)
        _contrat.onTermine();
}

// Stores a row's outcome and updates the counters, without touching the table: _terminerLigne,
// called next, does the display.
void DialogImport::_appliquerResultat(int rangee, const ResultatImportLigne& resultat)
{
    LigneImport& ligne = _lignes[rangee];
    if (!resultat.succes) {
        ligne.statut = StatutImportLigne::erreur;
        // A failure that comes without a text still gets one, so the row's error is set in every
        // case.
        ligne.erreur = resultat.erreur.value_or(QStringLiteral("Échec de l'import"));
        ++_nbErreurs;
    } else if (resultat.aDesAvertissements()) {
        ligne.statut = StatutImportLigne::avertissement;
        ligne.avertissement = resultat.avertissement;
        ++_nbAvertissements;
        // A row with a warning was imported, so it counts as a success as well. Of 10 rows with 3
        // warnings and 2 errors, the counters read 8 successes, 3 warnings and 2 errors, and their
        // sum exceeds the number of rows.
        ++_nbSucces;
    } else {
        ligne.statut = StatutImportLigne::succes;
        ++_nbSucces;
    }
}

// Copies the row's status and message from `_lignes` to the table, if there is one, then refreshes
// the progress. `rangee` is both the position in `_lignes` and the row of the model, so the two
// must keep the same order.
void DialogImport::_terminerLigne(int rangee)
{
    // Only this row's cells change: the current row and the focus stay where the user put them.
    if (_tableauImport) {
        ModeleGrille* modele = _tableauImport->modele();
        const LigneImport& ligne = _lignes.at(rangee);
        modele->remplacerValeur(rangee, TableauxImport::champStatut, static_cast<int>(ligne.statut));
        modele->remplacerValeur(rangee, TableauxImport::champMessage, TableauxImport::message(ligne));
        // The row's background follows its status, in every cell.
        Q_EMIT _animation->redessinerDemande();
    }
    _actualiserProgression();
}

// Only asks for the stop; _demarrerImport reads the flag before its next row and then ends the run
// in the usual way.
void DialogImport::_annulerImport()
{
    _arretDemande = true;
}

QWidget* DialogImport::_construireEtapePreview()
{
    auto* page = new QWidget;
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);
    auto* info = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::information, couleurAccentImport()).pixmap(20, 20));
    info->addWidget(icone);
    auto* texte = libelleLignes(traduire(QStringLiteral("import.preview_info"), {{QStringLiteral("nb"), _lignes.size()}}));
    texte->setObjectName(QLatin1String(nomInfoApercu));
    texte->setWordWrap(true);
    info->addWidget(texte, 1);
    auto* ignorer = new QCheckBox(traduire(QStringLiteral("import.ignorer_erreurs")));
    ignorer->setObjectName(QLatin1String(nomIgnorerErreurs));
    ignorer->setChecked(_ignorerErreurs);
    connect(ignorer, &QCheckBox::toggled, this, [this](bool coche) { _ignorerErreurs = coche; });
    info->addWidget(ignorer);
    colonne->addLayout(info);

    // With no mapped column there is nothing to show in a table, so a message takes its place; the
    // totals below are added in both cases.
    if (TableauxImport::colonnesMappees(_mapping).isEmpty()) {
        auto* vide = libelleLignes(traduire(QStringLiteral("import.aucun_mapping")),
                                   QStringLiteral("color: %1;").arg(grisLignes.name()));
        vide->setObjectName(QLatin1String(nomAucunMapping));
        vide->setAlignment(Qt::AlignCenter);
        colonne->addWidget(vide, 1);
    } else {
        auto* grille = HelperScreen::construireDataGridComplet(
            false, TableauxImport::colonnesApercu(_mapping), 1, TableauxImport::lignesApercu(_lignes, _mapping, _config),
            optionsTableauImport(&TableauxImport::couleurApercu));
        grille->setObjectName(QLatin1String(nomTableauApercu));
        grille->vuePrincipale()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        _tableauApercu = grille;
        const int position = _defilementApercu;
        // Delayed to the next turn of the event loop: before the table is laid out its scroll bar
        // has no range yet and would clamp the value. With `grille` as context, the call is
        // dropped if the table is destroyed first.
        QTimer::singleShot(0, grille, [grille, position] { grille->vuePrincipale()->horizontalScrollBar()->setValue(position); });
        colonne->addWidget(grille, 1);
    }
    colonne->addWidget(_construireResumeValidation());
    if (_tableauApercu)
        setTabOrder(ignorer, _tableauApercu->vuePrincipale());
    return page;
}

QWidget* DialogImport::_construireResumeValidation()
{
    // Computed from the prepared rows, so rows dropped by _preparerLignesImport are not in these
    // figures.
    const TotauxApercuImport totaux = TableauxImport::totaux(_lignes, _mapping, _config);
    auto* resume = new QFrame;
    resume->setObjectName(QStringLiteral("resumeValidationImport"));
    // The selector names the frame so that the background and the rounded corners do not spread to
    // the labels inside, which are frames too.
    resume->setStyleSheet(QStringLiteral("QFrame#resumeValidationImport { background: #FAFAFA; border-radius: 8px; }"));
    auto* rangee = new QHBoxLayout(resume);
    rangee->addStretch(1);
    rangee->addWidget(construireStatPreviewImport(QStringLiteral("import.total"), totaux.total, bleuTotal));
    rangee->addWidget(construireStatPreviewImport(QStringLiteral("import.valides"), totaux.valides, vertTotal));
    rangee->addWidget(construireStatPreviewImport(QStringLiteral("import.erreurs"), totaux.erreurs, rougeTotal));
    rangee->addWidget(construireStatPreviewImport(QStringLiteral("import.creations"), totaux.creations, tealTotal));
    rangee->addWidget(construireStatPreviewImport(QStringLiteral("import.mises_a_jour"), totaux.misesAJour, orangeTotal));
    rangee->addStretch(1);
    return resume;
}

QWidget* DialogImport::_construireEtapeImport()
{
    auto* page = new QWidget;
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);
    colonne->addWidget(_construireBarreProgression());
    // The table is filled from the current `_lignes`, so a step built again during a run shows the
    // statuses already reached.
    auto* grille = HelperScreen::construireDataGridComplet(false, TableauxImport::colonnesImport(_lignes, _mapping, _animation),
                                                           2, TableauxImport::lignesImport(_lignes),
                                                           optionsTableauImport(&TableauxImport::couleurImport));
    grille->setObjectName(QLatin1String(nomTableauImport));
    grille->vuePrincipale()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _tableauImport = grille;
    const int position = _defilementImport;
    QTimer::singleShot(0, grille, [grille, position] { grille->vuePrincipale()->horizontalScrollBar()->setValue(position); });
    colonne->addWidget(grille, 1);
    auto* resume = new QFrame;
    resume->setObjectName(QLatin1String(nomResume));
    // The frame starts empty; _actualiserProgression fills it, or hides it when there is nothing
    // to sum up.
    _resume = resume;
    colonne->addWidget(resume);
    // Must come after the labels, the bar and `_resume` are set, as it writes to all of them.
    _actualiserProgression();
    return page;
}

QWidget* DialogImport::_construireBarreProgression()
{
    auto* bloc = new QWidget;
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    auto* ligne = new QHBoxLayout;
    auto* texte = libelleLignes(QString(), QStringLiteral("font-weight: 600;"));
    texte->setObjectName(QLatin1String(nomProgression));
    _libelleProgression = texte;
    ligne->addWidget(texte, 1);
    auto* pourcentage = libelleLignes(QString(), QStringLiteral("font-weight: bold;"));
    pourcentage->setObjectName(QLatin1String(nomPourcentage));
    _libellePourcentage = pourcentage;
    ligne->addWidget(pourcentage);
    colonne->addLayout(ligne);
    auto* barre = new QProgressBar;
    barre->setObjectName(QLatin1String(nomBarre));
    barre->setTextVisible(false);
    barre->setFixedHeight(8);
    // Thousandths rather than percents, so the bar moves in finer steps than the figure beside it.
    barre->setRange(0, 1000);
    _barre = barre;
    colonne->addWidget(barre);
    return bloc;
}

// Brings the texts, the bar and the summary in line with the counters. It can be called at any
// time: without the import step's widgets it does nothing.
void DialogImport::_actualiserProgression()
{
    // One test covers the percentage and the bar too, since _construireBarreProgression creates
    // the three together.
    if (!_libelleProgression)
        return;
    const int total = static_cast<int>(_lignes.size());
    if (_importEnCours)
        _libelleProgression->setText(traduire(QStringLiteral("import.en_cours"),
                                              {{QStringLiteral("current"), _nbTraitees}, {QStringLiteral("total"), total}}));
    else
        _libelleProgression->setText(traduire(_nbTraitees == 0 ? QStringLiteral("import.pret") : QStringLiteral("import.termine")));
    // An empty list gives 0 instead of a division by zero. With 2 rows done out of 7 the fraction
    // is about 0.2857, shown as 29% and as 286 on the bar.
    const double fraction = total == 0 ? 0.0 : static_cast<double>(_nbTraitees) / total;
    _libellePourcentage->setText(QString::number(qRound(fraction * 100)) + QLatin1Char('%'));
    _barre->setValue(qRound(fraction * 1000));
    // The bar turns orange at the first failed row and stays so until the counters are reset;
    // warnings do not change it.
    const QColor couleur = _nbErreurs == 0 ? couleurAccentImport() : QColor(0xFFFF9800);
    _barre->setProperty("couleurBarre", couleur);
    _barre->setStyleSheet(QStringLiteral("QProgressBar { background: #E0E0E0; border: none; border-radius: 4px; }"
                                         "QProgressBar::chunk { background: %1; border-radius: 4px; }")
                              .arg(couleur.name()));
    if (!_resume)
        return;
    // The summary: rebuilt only when its content changes (a run's end, a step shown again).
    delete _resume->layout();
    // Deleting the layout does not delete the widgets it arranged, so they are removed here. Only
    // direct children are taken: each one deletes its own, and listing those as well would delete
    // them twice. The old layout has to go first, because a widget that already has one refuses
    // the new one made below.
    qDeleteAll(_resume->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    const bool visible = !_importEnCours && _nbTraitees > 0;
    _resume->setVisible(visible);
    if (!visible)
        return;
    // Gives one part of the summary sentence. The number is passed twice, as "count" and under the
    // placeholder's own name.
    const auto partie = [](const QString& cle, const QString& nom, int nombre) {
        return traduire(cle, {{QStringLiteral("count"), nombre}, {nom, nombre}});
    };
    const QString texte = traduire(
        QStringLiteral("import.resume_final_complet"),
        {{QStringLiteral("partie_succes"), partie(QStringLiteral("import.resume_final_complet_succes"), QStringLiteral("succes"), _nbSucces)},
         {QStringLiteral("partie_avertissements"),
          partie(QStringLiteral("import.resume_final_complet_avertissements"), QStringLiteral("avertissements"), _nbAvertissements)},
         {QStringLiteral("partie_erreurs"), partie(QStringLiteral("import.resume_final_complet_erreurs"), QStringLiteral("erreurs"), _nbErreurs)}});
    QString fond = QStringLiteral("#E8F5E9");
    QColor couleurIcone = vertTotal;
    Pictogramme icone = Pictogramme::succes;
    // The worst outcome decides the look: one error gives red even among many successes, warnings
    // alone give orange, and green needs neither.
    if (_nbErreurs > 0) {
        fond = QStringLiteral("#FFEBEE");
        couleurIcone = rougeTotal;
        icone = Pictogramme::erreur;
    } else if (_nbAvertissements > 0) {
        fond = QStringLiteral("#FFF3E0");
        couleurIcone = orangeTotal;
        icone = Pictogramme::avertissement;
    }
    _resume->setProperty("niveau", _nbErreurs > 0 ? QStringLiteral("erreur")
                                   : _nbAvertissements > 0 ? QStringLiteral("avertissement")
                                                           : QStringLiteral("succes"));
    _resume->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }").arg(QLatin1String(nomResume), fond));
    auto* rangee = new QHBoxLayout(_resume);
    rangee->setContentsMargins(12, 10, 12, 10);
    auto* pictogramme = new QLabel;
    pictogramme->setPixmap(Pictogrammes::icone(icone, couleurIcone).pixmap(24, 24));
    rangee->addWidget(pictogramme);
    auto* libelle = libelleLignes(texte, QStringLiteral("font-weight: bold;"));
    libelle->setObjectName(QStringLiteral("texteResumeImport"));
    libelle->setWordWrap(true);
    rangee->addWidget(libelle, 1);
}

// Slides the import table to its right end once the run is over, so that the messages come into
// view.
void DialogImport::_defilerImportVersFin()
{
    if (!_tableauImport)
        return;
    QPointer<QScrollBar> barre = _tableauImport->vuePrincipale()->horizontalScrollBar();
    // After the next frame, where the message column is.
    QTimer::singleShot(0, barre, [barre] {
        if (!barre)
            return;
        auto* animation = new QPropertyAnimation(barre.data(), "value", barre.data());
        animation->setDuration(300);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The maximum is read here and not before the timer, so it takes in any change of the
        // column widths made in between.
        animation->setEndValue(barre->maximum());
        // The animation is a child of the scroll bar: it goes away with it if the step is rebuilt,
        // and deletes itself when it finishes.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
