#pragma once
// The options of one export (languages and format) and the dialogs that ask them, behind an
// interface: the services never include the screens, the wiring registers the dialogs.
#include "config/enumerations.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

struct OptionsExport {
    ChoixLangueExport langue = ChoixLangueExport::langueActuelle;
    FormatExport format = FormatExport::csv;

    friend bool operator==(const OptionsExport&, const OptionsExport&) = default;
};

// The progress of one running export, shown as long as the object lives.
class SuiviExport {
public:
    virtual ~SuiviExport() = default;
    // `faits` rows of `total` built; `total` rows built, the file is being written.
    virtual void avancer(qsizetype faits, qsizetype total) = 0;
};

class DemandeOptionsExport {
public:
    virtual ~DemandeOptionsExport() = default;
    // The options chosen over `contexte`, or none when the dialog was dismissed.
    virtual QCoro::Task<std::optional<OptionsExport>> demander(QWidget* contexte) = 0;
    // A text too long for a workbook cell, told by `raison` (the row and the column) in a
    // message the user closes: true when they take the CSV export instead. A chooser that shows
    // nothing (a test's) answers no.
    virtual QCoro::Task<bool> proposerCSV(QWidget* contexte, QString raison);
    // The progress of a long export over `contexte`, until the object goes; none shows nothing.
    virtual std::unique_ptr<SuiviExport> suivre(QWidget* contexte);
};
