// The export options dialog driven by the keyboard as a user would: the language row chosen
// without closing, then the format closing it with both; the choice starting over at each
// opening; Escape giving nothing and closing only the dialog, never the page under it.
#include "support/attente.h"
#include "support/impression_qt.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/dialogs/dialog_options_export.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace tests {
namespace {

// A page that closes on Escape, as the pages pushed over others do.
class PageFermeeParEchap : public QWidget {
public:
    PageFermeeParEchap()
    {
        auto* fermer = new QAction(this);
        fermer->setShortcut(Qt::Key_Escape);
        fermer->setShortcutContext(Qt::WindowShortcut);
        addAction(fermer);
        connect(fermer, &QAction::triggered, this, [this] { ++fermetures; });
        resize(600, 400);
    }
    int fermetures = 0;

protected:
    void keyPressEvent(QKeyEvent* evenement) override
    {
        if (evenement->key() == Qt::Key_Escape)
            ++fermetures;
        QWidget::keyPressEvent(evenement);
    }
};

class DialogOptionsExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.show();
        QApplication::setActiveWindow(&page);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    }

    // The dialog the request opened over the page, active.
    DialogOptionsExport* dialogOuvert()
    {
        auto* dialog = page.findChild<DialogOptionsExport*>();
        if (!dialog)
            return nullptr;
        QApplication::setActiveWindow(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        return dialog;
    }

    void touche(Qt::Key cle)
    {
        QWidget* cible = QApplication::focusWidget();
        ASSERT_NE(cible, nullptr);
        QTest::keyClick(cible, cle);
    }

    PageFermeeParEchap page;
    DemandeOptionsExportDialogue demande;
};

TEST_F(DialogOptionsExportTest, LangueAuClavierPuisFormat)
{
    QCoro::Task<std::optional<OptionsExport>> tache = demande.demander(&page);
    DialogOptionsExport* dialog = dialogOuvert();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), traduire("commun.format_export"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "langueActuelle");

    // Tab to all languages, Space chooses it and the dialog stays open.
    touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "toutesLangues");
    touche(Qt::Key_Space);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->choixLangue(), ChoixLangueExport::toutesLesLangues);
    EXPECT_TRUE(dialog->findChild<LigneOptionExport*>("toutesLangues")->choisie());
    EXPECT_FALSE(dialog->findChild<LigneOptionExport*>("langueActuelle")->choisie());

    // Then the format: Enter on Excel closes the dialog with both choices.
    touche(Qt::Key_Tab);
    touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "formatExcel");
    touche(Qt::Key_Return);
    const std::optional<OptionsExport> options = attendre(std::move(tache), std::chrono::seconds(5));
    EXPECT_EQ(options, (OptionsExport{ChoixLangueExport::toutesLesLangues, FormatExport::excel}));

    // The next export starts over at the current language.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoro::Task<std::optional<OptionsExport>> suivante = demande.demander(&page);
    ASSERT_NE(dialogOuvert(), nullptr);
    touche(Qt::Key_Tab);
    touche(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "formatCsv");
    touche(Qt::Key_Space);
    EXPECT_EQ(attendre(std::move(suivante), std::chrono::seconds(5)),
              (OptionsExport{ChoixLangueExport::langueActuelle, FormatExport::csv}));
    EXPECT_EQ(page.fermetures, 0);
}

TEST_F(DialogOptionsExportTest, EchapNeFermeQueLeDialogue)
{
    QCoro::Task<std::optional<OptionsExport>> tache = demande.demander(&page);
    DialogOptionsExport* dialog = dialogOuvert();
    ASSERT_NE(dialog, nullptr);
    touche(Qt::Key_Tab);
    touche(Qt::Key_Space);
    touche(Qt::Key_Escape);
    EXPECT_EQ(attendre(std::move(tache), std::chrono::seconds(5)), std::nullopt);
    EXPECT_EQ(page.fermetures, 0);
    EXPECT_TRUE(page.isVisible());
}

} // namespace
} // namespace tests
