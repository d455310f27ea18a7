/*
 * Turns a spreadsheet file, picked in a dialog or given by path, into a parsed import result, and
 * converts single cell texts to typed values. Both entry points go through `_lire`, which picks
 * the analyser from the extension, runs it on a worker thread, then logs its journal and records
 * its outcome in members once the await resumes. `_lire` catches nothing itself: exceptions reach
 * the entry points, which log them and give an empty result.
 */
#include "services/utils/service_import.h"

#include "config/exceptions.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/traductions.h"
#include "services/utils/analyse_fichier_import.h"
#include "services/utils/lecture_csv.h"
#include "services/utils/service_debug.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFileInfo>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

ServiceImport::ServiceImport(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<SelecteurFichiers> selecteur,
                             std::shared_ptr<QSettings> preferences)
    : _debug(std::move(debug)), _selecteur(std::move(selecteur)), _preferences(std::move(preferences))
{
}

ServiceImport::~ServiceImport() = default;

// An empty result covers a cancelled dialog, an unsupported format and a failure alike; only the
// last two leave an error in the log.
QCoro::Task<std::optional<ResultatParsingImport>> ServiceImport::selectionnerEtParserFichier()
{
    try {
        const QString dossier = _preferences->value(cleDernierDossier).toString();
        const QStringList extensions{QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls")};
        const std::optional<QString> dossierInitial = dossier.isEmpty() ? std::nullopt : std::optional<QString>(dossier);
        const std::optional<QString> chemin = co_await _selecteur->choisirFichierOuverture(extensions, dossierInitial);
        if (!chemin || chemin->isEmpty())
            co_return std::nullopt;
        const QFileInfo info(*chemin);
        // The folder is stored before the file is read, so the next dialog opens there even when
        // parsing fails.
        _preferences->setValue(cleDernierDossier, info.absolutePath());
        // `sync` forces the write now, so that `status` can report its failure; the throw then
        // ends the import before the file is read.
        _preferences->sync();
        if (_preferences->status() != QSettings::NoError)
            throw ErreurSimple(QStringLiteral("préférences non enregistrées"));
        std::optional<ResultatParsingImport> resultat = co_await _lire(*chemin, info.fileName(), true);
        co_return resultat;
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("import.erreur_parsing"), {{QStringLiteral("details"), erreur}}), source,
                       std::nullopt, erreur);
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<ResultatParsingImport>> ServiceImport::parserFichierDepuisChemin(QString chemin)
{
    try {
        // Without a slash `lastIndexOf` gives -1, so `mid(0)` keeps the whole text: "a/b.csv" and
        // "b.csv" both give "b.csv".
        const QString nom = chemin.mid(chemin.lastIndexOf(u'/') + 1);
        // With `false`, an unsupported extension gives an empty result and no log entry.
        std::optional<ResultatParsingImport> resultat = co_await _lire(chemin, nom, false);
        co_return resultat;
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("import.erreur_parsing"), {{QStringLiteral("details"), erreur}}), source,
                       std::nullopt, erreur);
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<ResultatParsingImport>> ServiceImport::_lire(QString chemin, QString nomFichier,
                                                                       bool journaliserFormat)
{
    // Only the text after the last dot counts, in lower case: "stock.v2.XLSX" gives "xlsx".
    const qsizetype point = chemin.lastIndexOf(u'.');
    const QString extension = point < 0 ? QString() : chemin.mid(point + 1).toLower();
    QFuture<AnalyseImport> travail;
    if (extension == QLatin1String("csv")) {
        travail = QtConcurrent::run(AnalyseFichierImport::analyserCSV, chemin, nomFichier);
    } else if (extension == QLatin1String("xlsx") || extension == QLatin1String("xls")) {
        travail = QtConcurrent::run(AnalyseFichierImport::analyserExcel, chemin, nomFichier);
    } else {
        if (journaliserFormat)
            _debug->erreur(traduire(QStringLiteral("import.format_non_supporte"), {{QStringLiteral("format"), extension}}),
                           source);
        co_return std::nullopt;
    }
    AnalyseImport analyse = co_await travail;
    // The worker only collects its messages; their text is built and logged here, after the await.
    for (const AnalyseImport::LigneJournal& ligne : analyse.journal) {
        if (ligne.niveau == NiveauDebug::erreur)
            _debug->erreur(ligne.message(), source, std::nullopt, ligne.erreur);
        else
            _debug->ajouterMessage(ligne.message(), ligne.niveau, source);
    }
    // Only ever raised here: a later successful read does not lower it.
    if (analyse.lectureExcelEchouee)
        _lectureExcelEchouee = true;
    // The reason is kept only when the analysis gave no result, so a successful one clears the
    // reason left by an earlier file.
    _motifRefus = analyse.motifRefus && !analyse.resultat ? std::optional<QString>(analyse.motifRefus()) : std::nullopt;
    co_return std::move(analyse.resultat);
}

// An invalid QVariant stands for an empty cell or a number or date that cannot be read, which
// keeps it distinct from 0.
QVariant ServiceImport::convertirValeur(const QString& valeur, const QString& type)
{
    if (valeur.isEmpty())
        return QVariant();
    if (type == QLatin1String("int")) {
        bool ok = false;
        const qint64 n = valeur.trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    if (type == QLatin1String("double")) {
        QString texte = valeur.trimmed();
        // Accepts a decimal comma: "12,50" becomes 12.5. A thousands separator is not handled:
        // "1.234,5" becomes "1.234.5" and is refused.
        texte.replace(u',', u'.');
        bool ok = false;
        const double d = texte.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    if (type == QLatin1String("bool")) {
        const QString t = valeur.toLower();
        // Any other non-empty text is false, not invalid.
        return QVariant(t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("oui") ||
                        t == QLatin1String("yes"));
    }
    if (type == QLatin1String("datetime")) {
        const QString t = valeur.trimmed();
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            // A date alone becomes the first moment of that day in local time.
            if (d.isValid())
                dt = d.startOfDay();
        }
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    // Any other type name returns the text as it is, untrimmed.
    return QVariant(valeur);
}

QStringList ServiceImport::_deduquerColonnes(const QStringList& colonnes)
{
    return AnalyseFichierImport::deduquerColonnes(colonnes);
}

QChar ServiceImport::_detecterDelimiteurCSV(const QString& contenu)
{
    return LectureCsv::detecterDelimiteur(contenu);
}
