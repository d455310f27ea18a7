#pragma once
// The options of one export (languages and format) and the dialog that asks them, behind an
// interface: the services never include the screens, the wiring registers the dialog.
#include "config/enumerations.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

struct OptionsExport {
    ChoixLangueExport langue = ChoixLangueExport::langueActuelle;
    FormatExport format = FormatExport::csv;

    friend bool operator==(const OptionsExport&, const OptionsExport&) = default;
};

class DemandeOptionsExport {
public:
    virtual ~DemandeOptionsExport() = default;
    // The options chosen over `contexte`, or none when the dialog was dismissed.
    virtual QCoro::Task<std::optional<OptionsExport>> demander(QWidget* contexte) = 0;
};
