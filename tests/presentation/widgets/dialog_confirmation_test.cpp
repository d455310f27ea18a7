// The shared yes/no question: only the confirming button answers yes; the refusing button,
// Escape and closing answer no; names in the text stay plain text.
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/helper_dialog.h"
#include "support/attente.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QDialog* dialogueOuvert(QWidget& parent)
{
    for (int i = 0; i < 50; ++i) {
        if (auto* d = parent.findChild<QDialog*>(); d && d->isVisible())
            return d;
        tests::patienter(std::chrono::milliseconds(10));
    }
    return nullptr;
}

TEST(DialogConfirmation, SeulLeBoutonDeConfirmationDitOui)
{
    struct Cas {
        const char* nom;
        std::function<void(QDialog&)> repondre;
        bool attendu;
    };
    const auto clic = [](const char* bouton) {
        return [bouton](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>(bouton), Qt::LeftButton); };
    };
    const Cas cas[] = {
        {"confirmer", clic(DialogConfirmation::nomBoutonConfirmer), true},
        {"refuser", clic(DialogConfirmation::nomBoutonRefuser), false},
        {"Échap", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        // Enter on the refusing button (where the focus starts) answers no.
        {"Entrée", [](QDialog& d) { QTest::keyClick(d.findChild<QPushButton*>(DialogConfirmation::nomBoutonRefuser), Qt::Key_Return); },
         false},
        {"fermeture", [](QDialog& d) { d.close(); }, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        QWidget parent;
        parent.show();
        auto reponse = DialogConfirmation::demander(
            &parent, {.titre = "Supprimer ?", .texte = "<b>Nom</b>", .libelleRefus = "Annuler", .libelleConfirmation = "Supprimer",
                      .couleurConfirmation = QColor(Qt::red)});
        QDialog* dialogue = dialogueOuvert(parent);
        ASSERT_NE(dialogue, nullptr);
        EXPECT_TRUE(dialogue->isModal());
        bool texteBrut = false;
        for (const QLabel* l : dialogue->findChildren<QLabel*>())
            texteBrut = texteBrut || (l->text() == "<b>Nom</b>" && l->textFormat() == Qt::PlainText);
        EXPECT_TRUE(texteBrut);
        c.repondre(*dialogue);
        EXPECT_EQ(tests::attendre(std::move(reponse)), c.attendu);
    }
}

// A short question with a long title: the dialog is wide enough for the title bar to show the
// whole title beside its icon and buttons.
TEST(DialogConfirmation, LeTitreTientDansLaBarreDeTitre)
{
    QWidget parent;
    parent.show();
    const QString titre = QStringLiteral("Eliminar todos los cambios pendientes de la tienda");
    auto reponse = DialogConfirmation::demander(
        &parent, {.titre = titre, .texte = std::nullopt, .libelleRefus = "No", .libelleConfirmation = "Sí"});
    QDialog* dialogue = dialogueOuvert(parent);
    ASSERT_NE(dialogue, nullptr);
    QFont gras = QApplication::font();
    gras.setBold(true);
    EXPECT_GE(dialogue->width(), QFontMetrics(gras).horizontalAdvance(titre) + 150);
    EXPECT_GE(dialogue->width(), HelperDialog::largeurPourTitre(titre));
    QTest::keyClick(dialogue, Qt::Key_Escape);
    EXPECT_FALSE(tests::attendre(std::move(reponse)));
}

} // namespace

