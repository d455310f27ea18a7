/*
 * Fallback answers for a chooser that shows nothing: CSV refused, no progress object.
 */
#include "services/utils/options_export.h"

QCoro::Task<bool> DemandeOptionsExport::proposerCSV(QWidget*, QString)
{
    co_return false;
}

std::unique_ptr<SuiviExport> DemandeOptionsExport::suivre(QWidget*)
{
    return nullptr;
}
