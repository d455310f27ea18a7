#pragma once
// The import readers' work, free of the interface thread: the file read, decoded and turned into
// headers and rows, with the log lines it calls for kept in order, to be written by the caller
// on its own thread (the log's texts are translated there).
#include "config/enumerations.h"
#include "services/utils/resultat_parsing_import.h"

#include <functional>
#include <optional>

struct CelluleClasseur;

struct AnalyseImport {
    struct LigneJournal {
        NiveauDebug niveau = NiveauDebug::info;
        std::function<QString()> message;
        std::optional<QString> erreur;   // the error's text, attached to the line
    };
    std::optional<ResultatParsingImport> resultat;
    QList<LigneJournal> journal;
    bool lectureExcelEchouee = false;
};

namespace AnalyseFichierImport {

AnalyseImport analyserCSV(const QString& chemin, const QString& nomFichier);
// The first reader (XLSX), then, when it throws, the second (legacy XLS).
AnalyseImport analyserExcel(const QString& chemin, const QString& nomFichier);

// The text trimmed of Unicode white space and byte-order marks at both ends.
QString rogner(const QString& texte);
QStringList deduquerColonnes(const QStringList& colonnes);
QString texteCellule(const CelluleClasseur* cellule);

} // namespace AnalyseFichierImport
