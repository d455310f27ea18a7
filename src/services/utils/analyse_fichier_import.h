#pragma once
// The import readers' work, free of the interface thread: the file read, decoded and turned into
// headers and rows, with the log lines it calls for kept in order, to be written by the caller
// on its own thread (the log's texts are translated there).
#include "config/enumerations.h"
#include "services/utils/resultat_parsing_import.h"

#include <functional>
#include <optional>

struct AnalyseImport {
    struct LigneJournal {
        NiveauDebug niveau = NiveauDebug::info;
        std::function<QString()> message;
        std::optional<QString> erreur;   // the error's text, attached to the line
    };
    std::optional<ResultatParsingImport> resultat;
    QList<LigneJournal> journal;
    bool lectureExcelEchouee = false;
    // What the user is told when the file was not read (too big, not UTF-8, unreadable); empty
    // when the log alone says it.
    std::function<QString()> motifRefus;
};

namespace AnalyseFichierImport {

// Files above this size are refused before a byte is read. A 100,000-product export with its
// descriptions (about 1 KB of description, 0.3 KB of summary and 0.4 KB for the other columns a
// row) weighs some 170 MB; reading takes a few times the file's size in memory.
constexpr qint64 tailleFichierMax = 180LL * 1000 * 1000;

AnalyseImport analyserCSV(const QString& chemin, const QString& nomFichier);
// The first reader (XLSX), then, when it throws, the second (legacy XLS).
AnalyseImport analyserExcel(const QString& chemin, const QString& nomFichier);

// The text trimmed of Unicode white space and byte-order marks at both ends.
QString rogner(const QString& texte);
QStringList deduquerColonnes(const QStringList& colonnes);

} // namespace AnalyseFichierImport
