/*
 * Shows an attribute or feature page in a real window and gives tests the means to wait for it,
 * click in its grids and read them back. SetUp connects through the API, reloads the shops, then
 * builds both state holders and a recorder on each before any page exists. A test then calls
 * montrer, waits with attendreChargees for a number of loaded states, and acts through
 * cliquerCellule. The recorders keep their states for the whole test, so the counts awaited are
 * totals and not increments.
 */
#pragma once
// The attribute and feature pages in a shown window, on the real holders and services, the
// shop double (two shops, two languages) and the change queue.
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/blocs/enregistreur_etats.h"
#include "presentation/screens/attributs_caracteristiques/attributs_screen.h"
#include "presentation/screens/attributs_caracteristiques/caracteristiques_screen.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/dialogs/dialog_ajout_caracteristique.h"
#include "presentation/widgets/dialogs/dialog_ajout_groupe_attribut.h"
#include "presentation/widgets/dialogs/dialog_rollback.h"
#include "presentation/widgets/dialogs/champ_par_langue.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/attributs/fixture_attributs.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace tests {

class PagesAttributsTest : public AttributsTest {
protected:
    void SetUp() override
    {
        AttributsTest::SetUp();
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        connecter(MethodeOperation::api);
        // The shops are reloaded once the connection is set and before the holders are built, so
        // the pages find the shop list in place.
        attendre(env.configuration->forcerRechargementBoutiques());
        blocAttributs = std::make_shared<AttributsBloc>(attributs);
        blocCaracteristiques = std::make_shared<CaracteristiquesBloc>(caracteristiques);
        // Each recorder refers to its holder, so it is created after it and released before it in
        // TearDown.
        etatsAttributs = std::make_unique<EnregistreurEtats<AttributsBloc>>(*blocAttributs);
        etatsCaracteristiques = std::make_unique<EnregistreurEtats<CaracteristiquesBloc>>(*blocCaracteristiques);
    }

    void TearDown() override
    {
        // The window goes first and takes the page with it, while the holders it uses still exist;
        // the pause lets pending work run before the recorders go. Deleting a null window is
        // harmless.
        delete fenetre;
        patienter(std::chrono::milliseconds(30));
        etatsAttributs.reset();
        etatsCaracteristiques.reset();
        AttributsTest::TearDown();
    }

    // Overwrites `fenetre`, so a test that shows a second page must first delete the first window.
    // The visibility call is made by hand, as no navigation does it here.
    template <typename Page, typename Bloc>
    Page* montrer(std::shared_ptr<Bloc> bloc)
    {
        fenetre = new QWidget;
        fenetre->resize(1300, 900);
        auto* colonne = new QVBoxLayout(fenetre);
        auto* p = new Page(bloc);
        colonne->addWidget(p);
        fenetre->show();
        QApplication::setActiveWindow(fenetre);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(fenetre));
        p->onPageDevientVisible();
        return p;
    }

    // Counts the recorded states whose variant currently holds the type `Etat`.
    template <typename Etat, typename Enregistreur>
    static int compter(const Enregistreur& enregistreur)
    {
        int n = 0;
        for (const auto& e : enregistreur.etats)
            n += std::holds_alternative<Etat>(e) ? 1 : 0;
        return n;
    }

    // Waits for `n` loaded states of the holder and the page's feedback over.
    bool attendreChargees(PageGroupesValeurs* page, int n)
    {
        // The loaded states of both holders are added up, so one helper serves both pages. A
        // loaded state alone is not enough: the grid must exist and the feedback must be over
        // before a test clicks.
        const bool ok = QTest::qWaitFor(
            [&] {
                return (compter<AttributsChargees>(*etatsAttributs) + compter<CaracteristiquesChargees>(*etatsCaracteristiques)) >= n
                       && page->grilleGroupes() && !page->feedback().etatActuel().estEnCours;
            },
            15000);
        patienter(std::chrono::milliseconds(300));
        return ok;
    }

    static int colonne(GrilleDonnees* grille, const QString& champ)
    {
        const QList<ColonneGrille> colonnes = grille->colonnes();
        for (int i = 0; i < colonnes.size(); ++i) {
            if (colonnes[i].champ == champ)
                return i;
        }
        // No column shows this field; cliquerCellule turns that into a test failure.
        return -1;
    }

    // Clicks the cell of the row holding `id` in the field `champId`.
    static void cliquerCellule(GrilleDonnees* grille, const QString& champId, qint64 id, const QString& champ)
    {
        const int c = colonne(grille, champ);
        ASSERT_GE(c, 0) << champ.toStdString();
        for (int ligne = 0; ligne < grille->nombreLignes(); ++ligne) {
            // The displayed row is translated to its model row first, since sorting can make the
            // two differ.
            if (grille->modele()->ligne(grille->ligneModele(ligne)).value(champId).toLongLong() != id)
                continue;
            QTableView* vue = grille->vuePourColonne(c);
            const QModelIndex index = vue->model()->index(ligne, c);
            // Scrolled into view before its rectangle is read; a click computed for a cell outside
            // the viewport would miss it.
            vue->scrollTo(index);
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(index).center());
            QApplication::processEvents();
            return;
        }
        FAIL() << "pas de ligne " << id;
    }

    // The ids come in displayed order, so a comparison also checks the sorting.
    static QList<qint64> ids(GrilleDonnees* grille, const QString& champ)
    {
        QList<qint64> r;
        for (int ligne = 0; ligne < grille->nombreLignes(); ++ligne)
            r.append(grille->modele()->ligne(grille->ligneModele(ligne)).value(champ).toLongLong());
        return r;
    }

    // Owned by the fixture through TearDown; a test that deletes it early must set it back to
    // null, or it would be deleted twice.
    QWidget* fenetre = nullptr;
    std::shared_ptr<AttributsBloc> blocAttributs;
    std::shared_ptr<CaracteristiquesBloc> blocCaracteristiques;
    std::unique_ptr<EnregistreurEtats<AttributsBloc>> etatsAttributs;
    std::unique_ptr<EnregistreurEtats<CaracteristiquesBloc>> etatsCaracteristiques;
};

} // namespace tests
