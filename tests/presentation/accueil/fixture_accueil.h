/*
 * Drives the home screen from start to finish for the tests. SetUp rebuilds the service registry
 * and swaps its database worker, ouvrir builds the screen with a factory that hands out recording
 * pages, and TearDown destroys the screen before the registry is emptied. The pages and the
 * product image counter append to the same string list, so a test can check the order of page
 * calls and image reloads against one another. SetUp opens no window: a test calls ouvrir itself,
 * after any language change it wants in place first.
 */
#pragma once
// The home screen on the real start-up services (temporary local database, credential store in
// memory) with stand-in pages for the sections whose screens are not built here: each records
// what the home screen asks of it in one shared journal.
#include "application.h"
#include "support/attente_condition.h"
#include "config/injection_dependances.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/coffre_identifiants_memoire.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/accueil_screen.h"
#include "presentation/screens/contrat_page.h"
#include "services/utils/rechargement_images.h"
#include "services/utils/service_debug.h"
#include "support/attente.h"

#include <QEvent>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tests {

// Keeps a bare pointer to the journal, so the list must outlive the page; the fixture owns the
// list and deletes the screen in TearDown, while its own members still exist.
class PageTemoin : public QWidget, public ContratPage {
public:
    PageTemoin(SectionMenu section, QStringList* journal, QWidget* parent) : QWidget(parent), _section(section), _journal(journal) {}

    void desactiverPage() override { _journal->append(QStringLiteral("desactiver:") + nomValeur(_section)); }
    void onPageDevientVisible() override
    {
        ++visites;
        _journal->append(QStringLiteral("visible:") + nomValeur(_section));
    }
    QCoro::Task<> naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut) override
    {
        // A negative id is the way to make a navigation fail: it throws before anything is
        // journalled, and as this is a coroutine the exception reaches the caller when the task is
        // awaited. An accepted product 7 without a category gives "produit:7:aucune".
        if (idProduit < 0)
            throw std::runtime_error("produit refusé");
        _journal->append(QStringLiteral("produit:%1:%2")
                             .arg(idProduit)
                             .arg(idCategorieDefaut ? QString::number(*idCategorieDefaut) : QStringLiteral("aucune")));
        co_return;
    }
    QCoro::Task<> naviguerVersCategorie(qint64 idCategorie) override
    {
        _journal->append(QStringLiteral("categorie:%1").arg(idCategorie));
        co_return;
    }

    int visites = 0;
    int changementsLangue = 0;

protected:
    void changeEvent(QEvent* evenement) override
    {
        if (evenement->type() == QEvent::LanguageChange)
            ++changementsLangue;
        QWidget::changeEvent(evenement);
    }

private:
    SectionMenu _section;
    QStringList* _journal;
};

class AccueilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        auto& localisateur = LocalisateurServices::instance();
        localisateur.reinitialiser();
        attendre(configurerInjectionDependances());
        // The registration made by the configuration step is replaced before the database is
        // initialised and the services start, so that they find the worker whose credentials stay
        // in memory.
        localisateur.desenregistrer<WorkerSqlite>();
        localisateur.enregistrerSingleton<WorkerSqlite>(std::make_shared<WorkerSqlite>(
            obtenirInstance<ServiceDebug>(), std::make_shared<CoffreIdentifiantsMemoire>()));
        attendre(obtenirInstance<WorkerSqlite>()->initialiserBaseSQLite());
        attendre(initialiserServices());
        // The receiver is a member of the fixture, so the connection ends with the test and a
        // later counter change cannot call into a destroyed fixture.
        QObject::connect(&rechargementImagesProduitsNotifier(), &CompteurRechargementImages::valeurChangee, &_contexte,
                         [this] { journal.append(QStringLiteral("compteur_produits")); });
    }

    void TearDown() override
    {
        // Must come before the registry is reset, while the services the screen was built on are
        // still registered. A test that never called ouvrir deletes a null pointer, which does
        // nothing.
        delete accueil;
        patienter(std::chrono::milliseconds(20));
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        terminerTachesEnAttente();
        LocalisateurServices::instance().reinitialiser();
    }

    // The home screen shown at that width, the servers page's first load over.
    void ouvrir(int largeur = 1400, std::chrono::milliseconds attente = std::chrono::milliseconds(200))
    {
        serveurBloc = std::make_shared<ServeurBloc>();
        accueil = new AccueilScreen(
            serveurBloc,
            [this](SectionMenu section, QWidget* parent) {
                auto* page = new PageTemoin(section, &journal, parent);
                // A second page for the same section would replace the first in this table, so
                // temoins gives the latest one.
                temoins.insert(section, page);
                return page;
            },
            attente);
        accueil->resize(largeur, 800);
        accueil->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(accueil));
        accueil->activateWindow();
        tests::attendreFenetreActive(accueil);
        // Waits for exactly one load. A failed ASSERT here leaves ouvrir alone, and the calling
        // test goes on unless it checks for fatal failures.
        ASSERT_TRUE(QTest::qWaitFor([this] { return chargementsListeServeurs() == 1; }, 10000));
    }

    // The lists of saved servers the server state holder has read.
    static int chargementsListeServeurs()
    {
        // Recounted from the debug messages at each call, so the result depends on which messages
        // the service holds at that moment.
        int nombre = 0;
        for (const MessageDebug& m : obtenirInstance<ServiceDebug>()->messages())
            nombre += m.source == QStringLiteral("ServeurBloc") && m.niveau == NiveauDebug::succes ? 1 : 0;
        return nombre;
    }

    QStringList journal;
    QHash<SectionMenu, PageTemoin*> temoins;
    std::shared_ptr<ServeurBloc> serveurBloc;
    AccueilScreen* accueil = nullptr;

private:
    // Declared after the journal and so destroyed before it: the connection is cut while the list
    // it writes to is still alive.
    QObject _contexte;
};

} // namespace tests
