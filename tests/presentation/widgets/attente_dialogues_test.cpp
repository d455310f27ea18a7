// The dialogs a coroutine waits on, destroyed with their window before they answer (a page
// that goes, the program ending), unclosed or closed just before: each wait still ends, with
// nothing chosen, at the next delivery of posted events, once the window is gone. A wait that
// never ends holds all its coroutine holds until the program ends.
#include "support/attente.h"

#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/dialogs/dialog_options_export.h"
#include "presentation/widgets/editeur_html/dialogs_editeur.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tests {
namespace {

// Each opens its dialog over the page (the file panels over the active window) and answers
// true when the wait gave nothing.
QCoro::Task<bool> confirmation(QWidget* page)
{
    DemandeConfirmation demande{.titre = QStringLiteral("Supprimer ?"),
                                .libelleRefus = QStringLiteral("Annuler"),
                                .libelleConfirmation = QStringLiteral("Supprimer")};
    const bool oui = co_await DialogConfirmation::demander(page, std::move(demande));
    co_return !oui;
}

QCoro::Task<bool> lien(QWidget* page)
{
    const std::optional<ResultatLien> resultat =
        co_await DialogsEditeur::demanderLien(page, QStringLiteral("Texte"), QStringLiteral("https://exemple.test"));
    co_return !resultat;
}

QCoro::Task<bool> adresseImage(QWidget* page)
{
    const std::optional<QString> resultat = co_await DialogsEditeur::demanderAdresse(
        page, QStringLiteral("Image"), QStringLiteral("Adresse"), QStringLiteral("https://exemple.test/a.png"));
    co_return !resultat;
}

QCoro::Task<bool> optionsExport(QWidget* page)
{
    DemandeOptionsExportDialogue demande;
    const std::optional<OptionsExport> resultat = co_await demande.demander(page);
    co_return !resultat;
}

QCoro::Task<bool> fichierAOuvrir(QWidget*)
{
    SelecteurFichiersDialogues selecteur;
    const QStringList extensions{QStringLiteral("csv")};
    const std::optional<QString> chemin = co_await selecteur.choisirFichierOuverture(extensions, std::nullopt);
    co_return !chemin;
}

QCoro::Task<bool> fichierAEnregistrer(QWidget*)
{
    SelecteurFichiersDialogues selecteur;
    const QStringList extensions{QStringLiteral("csv")};
    const std::optional<QString> chemin =
        co_await selecteur.choisirFichierEnregistrement(QStringLiteral("Exporter"), QStringLiteral("liste"), extensions);
    co_return !chemin;
}

QCoro::Task<> suivre(QCoro::Task<bool> attente, std::shared_ptr<std::optional<bool>> rienChoisi)
{
    *rienChoisi = co_await std::move(attente);
}

TEST(AttenteDialogues, UnDialogueDetruitAvecSaFenetreNeRepondRien)
{
    const std::pair<const char*, std::function<QCoro::Task<bool>(QWidget*)>> cas[] = {
        {"confirmation", confirmation},
        {"lien de l'éditeur", lien},
        {"adresse d'image de l'éditeur", adresseImage},
        {"options d'export", optionsExport},
        {"fichier à ouvrir", fichierAOuvrir},
        {"fichier où enregistrer", fichierAEnregistrer},
    };
    for (const auto& [nom, ouvrir] : cas) {
        for (const bool fermeAvant : {false, true}) {
            SCOPED_TRACE(std::string(nom) + (fermeAvant ? ", closed then destroyed" : ", destroyed unclosed"));
            auto page = std::make_unique<QWidget>();
            page->resize(600, 400);
            page->show();
            QApplication::setActiveWindow(page.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
            auto rienChoisi = std::make_shared<std::optional<bool>>();
            demarrerDetache(suivre(ouvrir(page.get()), rienChoisi));
            QDialog* dialogue = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (dialogue = page->findChild<QDialog*>()) && dialogue->isVisible(); }));
            if (fermeAvant)
                dialogue->reject();
            page.reset();
            // Not inside the destruction: the waiting code may still read the page's guards.
            EXPECT_FALSE(rienChoisi->has_value());
            QCoreApplication::sendPostedEvents();
            ASSERT_TRUE(rienChoisi->has_value());
            EXPECT_TRUE(rienChoisi->value());
        }
    }
}

} // namespace
} // namespace tests
