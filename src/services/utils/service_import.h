#pragma once
// Reads one import file (CSV, XLSX, or a legacy XLS) into its headers and rows. Created for one
// read and never throws to its caller: every failure is logged under "ServiceImport" and the
// caller gets nothing. The decoding runs on a pool thread; the log lines are written on the
// caller's thread once it ends.
//
//     ServiceImport lecture(debug, selecteur, preferences);
//     const std::optional<ResultatParsingImport> fichier = co_await lecture.selectionnerEtParserFichier();
//     if (!fichier && lecture.motifRefus()) …             // tell the user why
//     else if (!fichier && lecture.lectureExcelEchouee()) …   // suggest saving as CSV
#include "services/utils/resultat_parsing_import.h"

#include <QCoro/QCoroTask>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;
class SelecteurFichiers;
class ServiceDebug;

class ServiceImport {
public:
    static inline const QString source = QStringLiteral("ServiceImport");
    // The preferences key of the folder of the last picked file.
    static inline const QString cleDernierDossier = QStringLiteral("dernier_dossier_import");

    ServiceImport(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<SelecteurFichiers> selecteur,
                  std::shared_ptr<QSettings> preferences);
    ~ServiceImport();

    // Opens the file dialog in the last import folder ("csv", "xlsx", "xls") and reads the
    // chosen file; remembers its folder. Nothing when cancelled.
    QCoro::Task<std::optional<ResultatParsingImport>> selectionnerEtParserFichier();
    // Reads a file dropped onto the import dialog; another extension gives nothing, unlogged.
    QCoro::Task<std::optional<ResultatParsingImport>> parserFichierDepuisChemin(QString chemin);

    // True once both spreadsheet readers failed on the file (or the second found nothing).
    bool lectureExcelEchouee() const { return _lectureExcelEchouee; }
    // Why the last file was not read, in the user's language, when the user can act on it (too
    // big, not UTF-8, unreadable); none otherwise.
    const std::optional<QString>& motifRefus() const { return _motifRefus; }

    // The cell text as a value of the column type ("int", "double", "bool", "datetime"), or a
    // null QVariant when it does not convert; other types give the text itself. The empty text
    // is null whatever the type.
    static QVariant convertirValeur(const QString& valeur, const QString& type);

    // Repeated headers numbered "Prix (2)", "Prix (3)"…, a number that would give a text
    // already in the list skipped.
    static QStringList _deduquerColonnes(const QStringList& colonnes);
    static QChar _detecterDelimiteurCSV(const QString& contenu);

private:
    // Reads the file by its extension; a missing reader (another extension) gives nothing,
    // logged when `journaliserFormat`.
    QCoro::Task<std::optional<ResultatParsingImport>> _lire(QString chemin, QString nomFichier, bool journaliserFormat);

    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<SelecteurFichiers> _selecteur;
    std::shared_ptr<QSettings> _preferences;
    bool _lectureExcelEchouee = false;
    std::optional<QString> _motifRefus;
};
