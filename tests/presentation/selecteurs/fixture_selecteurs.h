#pragma once
// The selectors against real peers: the configuration manager on a local database in a
// temporary folder, the shop double with three active shops and three languages behind a
// current, connected web-service profile, the configuration service that reads them, and the
// root view whose server state holder connects that profile. Each control is shown in the
// root view, as the pages show them, and driven by clicks and keys.
#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "plateforme/date_heure.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/application_quorbelin.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "services/data_management/fixture_services.h"
#include "services/data_management/service_configuration.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace tests {

class SelecteursTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // Three active shops (the reference data's second one is inactive) and three languages.
        boutique.modifierChamp(QStringLiteral("shops"), 2, QStringLiteral("active"), QStringLiteral("1"));
        boutique.ajouterElement(QStringLiteral("shops"),
                                Ligne{{QStringLiteral("id"), 3}, {QStringLiteral("id_shop_group"), 1},
                                      {QStringLiteral("id_category"), 2}, {QStringLiteral("active"), QStringLiteral("1")},
                                      {QStringLiteral("deleted"), QStringLiteral("0")},
                                      {QStringLiteral("name"), QStringLiteral("Atelier & <b>Co</b>")},
                                      {QStringLiteral("theme_name"), QStringLiteral("classic")}});
        boutique.ajouterElement(QStringLiteral("languages"),
                                Ligne{{QStringLiteral("id"), 3}, {QStringLiteral("name"), QStringLiteral("Español (Spanish)")},
                                      {QStringLiteral("iso_code"), QStringLiteral("es")},
                                      {QStringLiteral("locale"), QStringLiteral("es-ES")},
                                      {QStringLiteral("language_code"), QStringLiteral("es")},
                                      {QStringLiteral("active"), QStringLiteral("1")}, {QStringLiteral("is_rtl"), QStringLiteral("0")},
                                      {QStringLiteral("date_format_lite"), QStringLiteral("d/m/Y")},
                                      {QStringLiteral("date_format_full"), QStringLiteral("d/m/Y H:i:s")}});
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        service = std::make_shared<ServiceConfiguration>(env.debug, std::make_shared<WorkerLangueSqlite>(base),
                                                         std::make_shared<WorkerImageTypeSqlite>(base),
                                                         std::make_shared<WorkerTaxeSqlite>(base),
                                                         std::make_shared<WorkerBoutiqueSqlite>(base));
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<ServiceConfiguration>(service);
        localisateur.enregistrerFabrique<ServeurBloc>([] { return std::make_shared<ServeurBloc>(); });

        // Connected before, so that connecting it again keeps the local data.
        profilActuel = profil(QStringLiteral("srv"), QStringLiteral("Boutique double"), ModeConnexion::apiSeul);
        profilActuel.estActuel = true;
        profilActuel.etatConnexion = EtatConnexion::connecte;
        profilActuel.dateDerniereConnexion = DateHeure::maintenant();
        env.enregistrer(profilActuel, true);
        attendre(env.methodes->configurerApiPourTout());
        env.debug->viderMessages();
    }

    void TearDown() override
    {
        racine.reset();
        QApplication::processEvents();
        service.reset();
        ServicesTest::TearDown();
    }

    // The three shops and three languages read from the shop into the local store and the
    // manager; no selection; the requests and the log emptied.
    void remplirCache()
    {
        boutiquesDouble = attendre(service->obtenirBoutiques(true));
        ASSERT_EQ(boutiquesDouble.size(), 3);
        ASSERT_EQ(attendre(service->obtenirLangues(true)).size(), 3);
        env.configuration->viderCacheMemoire();
        boutique.viderRequetes();
        env.debug->viderMessages();
    }

    // The stored shop selection, read back from the settings.
    std::optional<int> idBoutiqueStocke()
    {
        const std::optional<int> memoire = env.configuration->idBoutiqueSelectionnee;
        env.configuration->idBoutiqueSelectionnee.reset();
        const std::optional<int> stocke = attendre(env.configuration->lireIdBoutiqueSelectionnee());
        env.configuration->idBoutiqueSelectionnee = memoire;
        return stocke;
    }
    // Stores a selection as a previous session left it: in the settings, not in memory.
    void stockerBoutique(int id)
    {
        Boutique b;
        b.idShop = id;
        attendre(env.configuration->definirBoutiqueSelectionnee(id == 0 ? std::nullopt : std::optional<Boutique>(b)));
        env.configuration->idBoutiqueSelectionnee.reset();
        env.debug->viderMessages();
    }

    Langue langue(qint64 id)
    {
        for (const Langue& l : attendre(env.configuration->obtenirLangues()))
            if (l.idLangue == id)
                return l;
        ADD_FAILURE() << "no language " << id;
        return {};
    }

    // The controls in the root view's window, shown.
    void ouvrir(const QList<QWidget*>& controles)
    {
        racine = std::make_unique<ApplicationQuorbelin>();
        auto* page = new QWidget;
        auto* colonne = new QVBoxLayout(page);
        for (QWidget* controle : controles)
            colonne->addWidget(controle, 0, Qt::AlignLeft);
        colonne->addStretch();
        racine->setCentralWidget(page);
        racine->resize(600, 400);
        racine->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(racine.get()));
        activer(racine.get());
    }

    // The window active again, as it is for a user between two menus: the offscreen platform
    // hands the activation back late after a popup closes, and a popup opened before that is
    // closed by it.
    static void activer(QWidget* fenetre)
    {
        fenetre->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre));
        QApplication::processEvents();
    }

    bool attendreQue(const std::function<bool()>& condition, int ms = 5000)
    {
        for (int i = 0; i < ms / 10 && !condition(); ++i)
            patienter(std::chrono::milliseconds(10));
        return condition();
    }

    // The log lines of one source at one level.
    QStringList journal(const QString& source, NiveauDebug niveau) const
    {
        QStringList lignes;
        for (const MessageDebug& m : env.debug->messages())
            if (m.source == source && m.niveau == niveau)
                lignes.append(m.message);
        return lignes;
    }

    // Opens the face's menu with a click and clicks the entry of that index (dividers count).
    static void choisirALaSouris(FaceSelecteur* face, int index)
    {
        activer(face->window());
        QTest::mouseClick(face, Qt::LeftButton);
        QPointer<QMenu> menu = face->menuOuvert();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        ASSERT_NE(menu, nullptr) << "the menu closed at once";
        ASSERT_TRUE(menu->isVisible());
        QAction* action = menu->actions().value(index);
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QApplication::processEvents();
    }
    // Opens the face's menu with Space and picks the entry `bas` steps below the first one.
    static void choisirAuClavier(FaceSelecteur* face, int bas)
    {
        activer(face->window());
        face->setFocus();
        QTest::keyClick(face, Qt::Key_Space);
        QPointer<QMenu> menu = face->menuOuvert();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        ASSERT_NE(menu, nullptr) << "the menu closed at once";
        ASSERT_TRUE(menu->isVisible());
        for (int i = 0; i < bas; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
    }
    static QStringList textesMenu(QMenu* menu)
    {
        QStringList textes;
        for (const QAction* a : menu->actions())
            textes.append(a->isSeparator() ? QStringLiteral("|") : a->text());
        return textes;
    }

    // Only these of the double's shops in the local store, the manager's memory dropped.
    void boutiquesLocales(const QList<qint64>& ids)
    {
        QList<Boutique> boutiques;
        for (const Boutique& b : std::as_const(boutiquesDouble))
            if (ids.contains(b.idShop))
                boutiques.append(b);
        attendre(WorkerBoutiqueSqlite(env.worker->database()).synchroniserBoutiques(boutiques));
        env.configuration->invaliderCacheBoutiques();
    }

    Serveur profilActuel;
    QList<Boutique> boutiquesDouble;
    std::shared_ptr<ServiceConfiguration> service;
    std::unique_ptr<ApplicationQuorbelin> racine;
};

} // namespace tests
