#pragma once
// The status band's pieces against real peers: the product services on the shop double and the
// suite's MariaDB database (services/produits), the local store in a temporary folder, and a
// window in which a test puts the bar, the servers page or a single widget; the snackbars
// shown meanwhile are recorded as they appear.
#include "services/produits/fixture_produits_service.h"
#include "support/attente_condition.h"

#include "presentation/blocs/serveur_bloc.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/utils/service_import_export_serveurs.h"
#include "services/utils/service_navigation_web.h"
#include "support/attente.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace tests {

class StatutTest : public ProduitsServiceTest {
protected:
    void SetUp() override
    {
        ProduitsServiceTest::SetUp();
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<WorkerCategorieSqlite>(
            std::make_shared<WorkerCategorieSqlite>(env.worker->database(), env.debug));
        localisateur.enregistrerSingleton<ServiceNavigationWeb>(std::make_shared<ServiceNavigationWeb>(env.debug));
        localisateur.enregistrerSingleton<ServiceImportExportServeurs>(
            std::make_shared<ServiceImportExportServeurs>(env.debug, nullptr));
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(150));
    }

    void TearDown() override
    {
        _notices.reset();
        delete fenetre;
        fenetre = nullptr;
        QApplication::processEvents();
        bloc.reset();
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(1000));
        ProduitsServiceTest::TearDown();
    }

    // A window holding the widgets from top to bottom, shown and active; the server state
    // holder made first so that widgets can take it.
    void ouvrirFenetre(const QList<QWidget*>& widgets, QSize taille = {1100, 700})
    {
        fenetre = new QMainWindow;
        auto* centre = new QWidget;
        auto* colonne = new QVBoxLayout(centre);
        colonne->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : widgets)
            colonne->addWidget(w, w->sizePolicy().verticalPolicy() == QSizePolicy::Fixed ? 0 : 1);
        fenetre->setCentralWidget(centre);
        fenetre->resize(taille);
        fenetre->show();
        fenetre->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre));
        tests::attendreFenetreActive(fenetre);
        _notices = std::make_unique<QTimer>();
        QObject::connect(_notices.get(), &QTimer::timeout, [this] {
            for (const HoteSnackBars* hote : hotes()) {
                QWidget* snack = hote->snackBarAffichee();
                const QString texte =
                    snack ? snack->findChild<QLabel*>("texteSnackBar")->text().replace(u'\n', u' ') : QString();
                if (!texte.isEmpty() && (notices.isEmpty() || notices.last() != texte))
                    notices.append(texte);
            }
        });
        _notices->start(5);
    }

    std::shared_ptr<ServeurBloc> creerBloc()
    {
        bloc = std::make_shared<ServeurBloc>();
        return bloc;
    }

    // Every snackbar host of the open windows (a dialog has its own).
    static QList<HoteSnackBars*> hotes()
    {
        QList<HoteSnackBars*> trouves;
        for (QWidget* w : QApplication::topLevelWidgets())
            trouves += w->findChildren<HoteSnackBars*>();
        return trouves;
    }

    static bool attendreQue(const std::function<bool()>& condition, int ms = 10000)
    {
        for (int i = 0; i < ms / 10 && !condition(); ++i)
            patienter(std::chrono::milliseconds(10));
        return condition();
    }

    bool noticeVue(const QString& texte, int ms = 10000)
    {
        return attendreQue([&] { return notices.contains(texte); }, ms);
    }

    // The visible dialog of this kind, the newest first.
    template <typename D = QDialog>
    static D* dialogOuvert(const QString& nom)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == nom)
                if (auto* d = qobject_cast<D*>(w))
                    return d;
        return nullptr;
    }

    std::shared_ptr<ServeurBloc> bloc;
    QMainWindow* fenetre = nullptr;
    QStringList notices;

private:
    std::unique_ptr<QTimer> _notices;
};

} // namespace tests
