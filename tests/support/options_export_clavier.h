#pragma once
// The export options dialog answered by the keyboard alone: the window made active, the
// current language kept, two Tabs to the CSV choice (three to the XLSX one) and Space on it.
// An assertion here ends only this function: callers wrap it in ASSERT_NO_FATAL_FAILURE.
#include "presentation/widgets/dialogs/dialog_options_export.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace tests {

inline void choisirCsvAuClavier(DialogOptionsExport* options, bool excel = false)
{
    QApplication::setActiveWindow(options);
    ASSERT_TRUE(QTest::qWaitForWindowActive(options));
    for (const Qt::Key touche : {Qt::Key_Tab, Qt::Key_Tab})
        QTest::keyClick(QApplication::focusWidget(), touche);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("formatCsv"));
    if (excel) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("formatExcel"));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
}

// The same, one Tab further: the XLSX choice.
inline void choisirXlsxAuClavier(DialogOptionsExport* options)
{
    choisirCsvAuClavier(options, true);
}

} // namespace tests
