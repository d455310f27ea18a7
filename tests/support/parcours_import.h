#pragma once
// The import dialog driven as a user drives it: a file dropped on it, then its main button from
// step to step. An assertion here ends only the function it is in: callers wrap them in
// ASSERT_NO_FATAL_FAILURE.
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/zone_depot_import.h"
#include "support/attente.h"
#include "support/depot_fichiers.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tests {

inline QPushButton* boutonPrincipalImport(const DialogImport* dialogue)
{
    return dialogue->findChild<QPushButton*>(QLatin1String(DialogImport::nomBoutonPrincipal));
}

// The file dropped, then the main button to the preview, to the import step and to the run.
inline void lancerImport(DialogImport* dialogue, const QString& chemin)
{
    auto* zone = dialogue->findChild<ZoneDepotImport*>();
    ASSERT_NE(zone, nullptr);
    deposerFichiers(zone, {chemin});
    QPushButton* principal = boutonPrincipalImport(dialogue);
    for (int etape = 0; etape < 3; ++etape) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return principal->isEnabled() && principal->isVisible(); }, 15000)) << etape;
        QTest::mouseClick(principal, Qt::LeftButton);
        patienter(std::chrono::milliseconds(200));
    }
}

// The run waited to its end without a line in error, then the closing button pressed.
inline void importerJusquAuBout(DialogImport* dialogue, const QString& chemin)
{
    ASSERT_NO_FATAL_FAILURE(lancerImport(dialogue, chemin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->etape() == 2 && !dialogue->importEnCours(); }, 20000));
    for (const LigneImport& l : dialogue->lignes())
        EXPECT_NE(l.statut, StatutImportLigne::erreur) << l.erreur.value_or(QString()).toStdString();
    QTest::mouseClick(boutonPrincipalImport(dialogue), Qt::LeftButton);
}

} // namespace tests
