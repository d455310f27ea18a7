// The debug button and the debug window on a real debug log: the level shown and its dot, the
// pulse, opening by keyboard, the verbose filter, copying, clearing, the list kept at the
// newest message, and the attributions.
#include "presentation/widgets/debug/bouton_debug.h"

#include "fixture_statut.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/debug/fenetre_debug.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

namespace tests {
namespace {

using namespace std::chrono_literals;

class DebugTest : public StatutTest {
protected:
    void SetUp() override
    {
        StatutTest::SetUp();
        // A log that has never held a message.
        journal = std::make_shared<ServiceDebug>(nullptr);
        LocalisateurServices::instance().desenregistrer<ServiceDebug>();
        LocalisateurServices::instance().enregistrerSingleton<ServiceDebug>(journal);
        bouton = new BoutonDebugWidget;
        ouvrirFenetre({new QWidget, bouton});
    }

    // The colour drawn where the dot sits (right of the pill's centre, at the current scale).
    QColor couleurPoint() const
    {
        const QImage image = bouton->grab().toImage();
        const double x = bouton->width() / 2.0 + 10 * bouton->echelle();
        return image.pixelColor(static_cast<int>(x), bouton->height() / 2);
    }
    static bool proche(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 && std::abs(a.blue() - b.blue()) < 16;
    }
    FenetreDebugDialog* fenetreDebug() const { return dialogOuvert<FenetreDebugDialog>("fenetreDebug"); }

    std::shared_ptr<ServiceDebug> journal;
    BoutonDebugWidget* bouton = nullptr;
};

TEST_F(DebugTest, LeBoutonMontreLeNiveauDuDernierMessageEtSonPoint)
{
    const QColor gris(0x75, 0x75, 0x75), vert(0x4C, 0xAF, 0x50);
    EXPECT_FALSE(bouton->dernierMessage().has_value());
    EXPECT_EQ(bouton->compteur(), 0);
    EXPECT_FALSE(proche(couleurPoint(), gris) || proche(couleurPoint(), vert));

    // Even a debug message pulses and brings a grey dot.
    journal->debug(QStringLiteral("trace"), QStringLiteral("Test"));
    EXPECT_TRUE(bouton->pulsationEnCours());
    EXPECT_TRUE(attendreQue([&] { return bouton->echelle() > 1.05; }, 1500));
    EXPECT_TRUE(proche(couleurPoint(), gris)) << couleurPoint().name().toStdString();

    journal->erreur(QStringLiteral("échec"), QStringLiteral("Test"));
    journal->succes(QStringLiteral("réussi"), QStringLiteral("Test"));
    EXPECT_EQ(bouton->dernierMessage()->niveau, NiveauDebug::succes);
    EXPECT_EQ(bouton->compteur(), 3);
    EXPECT_TRUE(proche(couleurPoint(), vert)) << couleurPoint().name().toStdString();
    // Forward then back: the pill ends at its own size.
    EXPECT_TRUE(attendreQue([&] { return !bouton->pulsationEnCours(); }, 3000));
    EXPECT_DOUBLE_EQ(bouton->echelle(), 1.0);

    // Opened by keyboard: the dot goes; the next message brings it back.
    bouton->setFocus();
    QTest::keyClick(bouton, Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return fenetreDebug() != nullptr; }));
    EXPECT_EQ(bouton->compteur(), 0);
    EXPECT_FALSE(proche(couleurPoint(), vert));
    QTest::keyClick(fenetreDebug(), Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([&] { return fenetreDebug() == nullptr; }));
    journal->succes(QStringLiteral("encore"), QStringLiteral("Test"));
    EXPECT_EQ(bouton->compteur(), 1);
    EXPECT_TRUE(attendreQue([&] { return proche(couleurPoint(), vert); }, 500));
}

TEST_F(DebugTest, LaFenetreFiltreCopieEtVideLeJournal)
{
    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return fenetreDebug() != nullptr; }));
    FenetreDebugDialog* f = fenetreDebug();
    EXPECT_EQ(f->size(), QSize(fenetre->width() * 8 / 10, fenetre->height() * 7 / 10));
    auto* vide = f->findChild<QLabel*>("videDebug");
    EXPECT_TRUE(vide->isVisible());
    EXPECT_EQ(vide->text(), traduire("messages.aucune_donnee"));

    journal->info(QStringLiteral("<b>lecture</b> du catalogue"), QStringLiteral("Lecteur"), QStringLiteral("etape 1"));
    journal->succes(QStringLiteral("catalogue lu"), QStringLiteral("Lecteur"));
    EXPECT_EQ(f->modele()->rowCount(), 2);
    EXPECT_EQ(f->modele()->index(0).data().toString(), "<b>lecture</b> du catalogue");

    // Verbose off: only the important ones, at once; the label switches it back on.
    auto* caseVerbose = f->findChild<QCheckBox*>("caseVerbose");
    EXPECT_TRUE(caseVerbose->isChecked());
    QTest::mouseClick(caseVerbose, Qt::LeftButton);
    EXPECT_FALSE(journal->modeVerbose());
    ASSERT_EQ(f->modele()->rowCount(), 1);
    EXPECT_EQ(f->modele()->index(0).data().toString(), "catalogue lu");
    QTest::mouseClick(f->findChild<QLabel*>("libelleVerbose"), Qt::LeftButton);
    EXPECT_TRUE(journal->modeVerbose());
    EXPECT_TRUE(caseVerbose->isChecked());
    EXPECT_EQ(f->modele()->rowCount(), 4); // both switches logged their own notice

    // Copy: the export is on the clipboard.
    QTest::mouseClick(f->findChild<QPushButton*>("boutonCopierDebug"), Qt::LeftButton);
    const QString copie = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copie.startsWith("EXPORT MESSAGES DEBUG")) << copie.toStdString();
    EXPECT_TRUE(copie.contains("catalogue lu"));
    EXPECT_TRUE(noticeVue(traduire("debug.copie_succes")));

    // Clear: the notice, then only the clearing's own message (not important).
    QTest::mouseClick(f->findChild<QPushButton*>("boutonViderDebug"), Qt::LeftButton);
    EXPECT_TRUE(noticeVue(traduire("debug.messages_vides")));
    ASSERT_EQ(f->modele()->rowCount(), 1);
    EXPECT_EQ(f->modele()->index(0).data().toString(), traduire("debug.messages_vides"));
    QTest::mouseClick(caseVerbose, Qt::LeftButton);
    // Unticking logged one more unimportant notice: still nothing important.
    EXPECT_EQ(f->modele()->rowCount(), 0);
    EXPECT_TRUE(vide->isVisible());
    EXPECT_EQ(vide->text(), traduire("debug.aucun_message_important"));
    journal->changerModeVerbose(true);
}

TEST_F(DebugTest, LaListeSOuvreSurLeDernierMessageEtLesAttributionsNommentLesComposants)
{
    for (int i = 0; i < 80; ++i)
        journal->info(QStringLiteral("Message numéro %1, assez long pour occuper une carte entière").arg(i),
                      QStringLiteral("Test"), i % 2 ? std::optional<QString>(QStringLiteral("ctx")) : std::nullopt);
    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return fenetreDebug() != nullptr; }));
    auto* liste = fenetreDebug()->findChild<QListView*>("listeMessagesDebug");
    QScrollBar* barre = liste->verticalScrollBar();
    ASSERT_TRUE(attendreQue([&] { return barre->maximum() > 0 && barre->value() == barre->maximum(); }, 2000))
        << barre->value() << " / " << barre->maximum();
    const QModelIndex dernier = liste->model()->index(liste->model()->rowCount() - 1, 0);
    EXPECT_TRUE(liste->viewport()->rect().intersects(liste->visualRect(dernier)));

    QTest::mouseClick(fenetreDebug()->findChild<QPushButton*>("boutonAttributions"), Qt::LeftButton);
    QDialog* attributions = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (attributions = dialogOuvert("dialogAttributions")) != nullptr; }));
    QStringList noms;
    for (QLabel* l : attributions->findChildren<QLabel*>("composantAttribution"))
        noms.append(l->text());
    EXPECT_EQ(noms, (QStringList{"Qt 6", "libgumbo", "MariaDB Connector/C (QMYSQL)"}));
    QTest::mouseClick(attributions->findChild<QPushButton*>("fermerAttributions"), Qt::LeftButton);
    EXPECT_TRUE(attendreQue([&] { return dialogOuvert("dialogAttributions") == nullptr; }));
}

} // namespace
} // namespace tests
