/*
 * Opens one of two catalogue pages over a real bloc and gives tests user-like actions and waits on
 * it. An opening helper builds the bloc, then the recorder of its states, then the page, and
 * `montrer` shows it and announces the visit. From then on the helpers go through the shared
 * `page` pointer, while `charge` and the counters pick the brand or supplier side by testing which
 * bloc or recorder exists. A test therefore opens a single page, and does so before calling any
 * other page helper.
 */
#pragma once
// The brand and supplier pages on the real holders and services (local store in a temporary
// folder, the change queue, the shop double with brands, suppliers, addresses and logos),
// shown in a window and made the active page. The helpers act as a user: clicks and keys on
// the grid's cells, its row menu and the header's buttons.
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "entites/langue.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/enregistreur_etats.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/blocs/marques_bloc.h"
#include "presentation/screens/marques_fournisseurs/fournisseurs_screen.h"
#include "presentation/screens/marques_fournisseurs/marques_screen.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "services/marques/fixture_marques.h"
#include "services/utils/service_navigation_web.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace tests {

// The two pages, for the tests run on each.
enum class Sorte { marques, fournisseurs };

// Turns the parameter into the suffix of the test's name. googletest accepts only unique names
// made of letters, digits and underscores, so a new value of the enum needs its own plain word
// here.
inline std::string nomSorte(const ::testing::TestParamInfo<Sorte>& info)
{
    return info.param == Sorte::marques ? "Marques" : "Fournisseurs";
}

class PagesCatalogueTest : public MarquesFournisseursTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because `env`, whose debug service is passed on below,
        // belongs to it.
        MarquesFournisseursTest::SetUp();
        // The language is fixed so that texts compared through `traduire` and those shown by the
        // page come from the same translations.
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        LocalisateurServices::instance().enregistrerSingleton<ServiceNavigationWeb>(
            std::make_shared<ServiceNavigationWeb>(env.debug));
    }

    void TearDown() override
    {
        // The recorders were given references to the blocs, so they go before the page and the
        // blocs do.
        etatsMarques.reset();
        etatsFournisseurs.reset();
        // Deleting the window also deletes the page, which its layout made a child. When no page
        // was opened the pointer is null and the delete does nothing.
        delete fenetre;
        patienter(std::chrono::milliseconds(20));
        MarquesFournisseursTest::TearDown();
    }

    // Hands the page over to a new window, then reports the visit by hand, since no navigation
    // does it here. A failed assertion leaves this method only; the caller goes on, so a test that
    // must stop wraps the opening in ASSERT_NO_FATAL_FAILURE.
    template <typename Page>
    void montrer(Page* p)
    {
        fenetre = new QWidget;
        auto* colonne = new QVBoxLayout(fenetre);
        colonne->addWidget(p);
        // Cells are clicked at their drawn position, so the window needs room for the columns and
        // rows the tests use.
        fenetre->resize(1400, 700);
        fenetre->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre));
        p->onPageDevientVisible();
    }

    // With `attendreChargement` false it returns right after the visit is announced, for tests
    // that expect no load or that act before the grid exists.
    void ouvrirMarques(bool attendreChargement = true)
    {
        blocMarques = std::make_shared<MarquesBloc>(marques);
        // Created before the page, so that states emitted from the first visit onwards are
        // recorded and `chargements` counts them.
        etatsMarques = std::make_unique<EnregistreurEtats<MarquesBloc>>(*blocMarques);
        pageMarques = new MarquesScreen(blocMarques);
        page = pageMarques;
        montrer(pageMarques);
        if (attendreChargement)
            ASSERT_TRUE(attendreCharge());
    }

    // Same order as for the brands: bloc, recorder, page, then the visit.
    void ouvrirFournisseurs(bool attendreChargement = true)
    {
        blocFournisseurs = std::make_shared<FournisseursBloc>(fournisseurs);
        etatsFournisseurs = std::make_unique<EnregistreurEtats<FournisseursBloc>>(*blocFournisseurs);
        pageFournisseurs = new FournisseursScreen(blocFournisseurs);
        page = pageFournisseurs;
        montrer(pageFournisseurs);
        if (attendreChargement)
            ASSERT_TRUE(attendreCharge());
    }

    // The shop's two languages in the local store, as a first synchronisation leaves them.
    void languesEnCache()
    {
        QList<Langue> langues;
        for (const auto& [id, iso] : {std::pair{1, "fr"}, std::pair{2, "en"}})
            langues.append(Langue{.idLangue = id, .nom = QString::fromLatin1(iso), .isoCode = QString::fromLatin1(iso),
                                  .languageCode = QString::fromLatin1(iso), .active = true, .estParDefaut = id == 1,
                                  .direction = QStringLiteral("ltr"), .dateFormatLite = QStringLiteral("d/m/Y"),
                                  .dateFormatFull = QStringLiteral("d/m/Y H:i:s")});
        attendre(WorkerLangueSqlite(env.worker->database()).sauvegarderLangues(langues));
        // Dropped after the write, so that a list of languages read earlier is not served in place
        // of these two.
        obtenirInstance<GestionnaireConfiguration>()->invaliderCacheLangues();
    }

    // Needs an opened page: with neither bloc built, the second branch would go through a null
    // pointer.
    bool charge() const
    {
        if (blocMarques)
            return std::holds_alternative<MarquesChargees>(blocMarques->etat());
        return std::holds_alternative<FournisseursCharges>(blocFournisseurs->etat());
    }

    // The loaded state, its grid built and the feedback over.
    bool attendreCharge(int ms = 15000)
    {
        // The grid is tested for null because it is built once the list has come, later than the
        // page itself.
        const bool fini = QTest::qWaitFor(
            [this] { return charge() && page->grille() && !page->feedback().etatActuel().estEnCours; }, ms);
        patienter(std::chrono::milliseconds(100));
        return fini;
    }

    // Counts the loading states recorded since the opening, not the loads finished. Tests take the
    // number before an action and compare: 1 before and 2 after means one reload started.
    int chargements() const
    {
        int n = 0;
        if (etatsMarques) {
            for (const MarquesState& e : etatsMarques->etats)
                n += std::holds_alternative<MarquesChargement>(e) ? 1 : 0;
        } else {
            for (const FournisseursState& e : etatsFournisseurs->etats)
                n += std::holds_alternative<FournisseursChargement>(e) ? 1 : 0;
        }
        return n;
    }

    // Deletions the holder saw to their end (success message emitted). A deletion paces its items
    // with a timer after each row goes: a test ending before it would leave that chain suspended.
    int suppressionsTerminees() const
    {
        int n = 0;
        if (etatsMarques) {
            for (const MarquesState& e : etatsMarques->etats)
                n += std::holds_alternative<MarquesSupprimees>(e) ? 1 : 0;
        } else {
            for (const FournisseursState& e : etatsFournisseurs->etats)
                n += std::holds_alternative<FournisseursSupprimees>(e) ? 1 : 0;
        }
        return n;
    }

    GrilleDonnees* grille() const { return page->grille(); }
    QTableView* vue() const { return grille()->vuePrincipale(); }

    // The shown row of an id, -1 when none.
    int ligneDe(qint64 id) const
    {
        const int colonne = grille()->modele()->indiceColonne(QStringLiteral("id"));
        for (int r = 0; r < vue()->model()->rowCount(); ++r) {
            if (vue()->model()->index(r, colonne).data(Qt::EditRole).toLongLong() == id)
                return r;
        }
        return -1;
    }

    // An unknown id gives row -1 and so an invalid index, which the clicking helpers assert on
    // before using it.
    QModelIndex cellule(qint64 id, const QString& champ) const
    {
        const int colonne = grille()->modele()->indiceColonne(champ);
        return vue()->model()->index(ligneDe(id), colonne);
    }

    void cliquerCellule(qint64 id, const QString& champ, Qt::KeyboardModifiers modificateurs = {})
    {
        const QModelIndex index = cellule(id, champ);
        ASSERT_TRUE(index.isValid()) << id << champ.toStdString();
        // A cell scrolled out of sight has a rectangle outside the viewport, and a click there
        // would miss it.
        vue()->scrollTo(index);
        QTest::mouseClick(vue()->viewport(), Qt::LeftButton, modificateurs, vue()->visualRect(index).center());
        QApplication::processEvents();
    }

    // A right click on the row's name cell; the open menu's actions are read by `pendant`.
    void avecMenuLigne(qint64 id, const std::function<void(QMenu*)>& pendant)
    {
        const QModelIndex index = cellule(id, QStringLiteral("name"));
        ASSERT_TRUE(index.isValid());
        const QPoint centre = vue()->visualRect(index).center();
        // The event carries the point twice: in the viewport's coordinates to find the row, and in
        // the screen's to place the menu.
        QContextMenuEvent clic(QContextMenuEvent::Mouse, centre, vue()->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(vue()->viewport(), &clic);
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 3000));
        pendant(menu);
        // `pendant` may have closed the menu by clicking an action. The pointer is compared, not
        // followed, so a menu already gone is left alone.
        if (QApplication::activePopupWidget() == menu)
            menu->close();
        QApplication::processEvents();
    }

    // Finds an action by its data rather than its translated text; null when the menu has none
    // with that value.
    static QAction* action(QMenu* menu, const QString& valeur)
    {
        for (QAction* a : menu->actions())
            if (a->data().toString() == valeur)
                return a;
        return nullptr;
    }

    // Enter on the cell, the text typed over the old one, Enter.
    void saisirCellule(qint64 id, const QString& champ, const QString& texte)
    {
        cliquerCellule(id, champ);
        QTest::keyClick(vue(), Qt::Key_Return);
        QApplication::processEvents();
        // The first Enter opened an editor that took the focus; anything but a line edit there
        // means the cell did not go into text editing.
        auto* champTexte = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(champTexte, nullptr);
        champTexte->selectAll();
        QTest::keyClicks(champTexte, texte);
        QTest::keyClick(champTexte, Qt::Key_Return);
        QApplication::processEvents();
    }

    QString cle(TypeEntite type, qint64 id, const QString& champ) const { return HelperScreen::genererCleCellule(type, id, champ); }

    // Joins the texts of all the labels in the snackbar, so a message is found whichever label
    // holds it. Empty when none is shown.
    QString texteSnackBar() const
    {
        const QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
        if (!snack)
            return {};
        QStringList textes;
        for (const QLabel* l : snack->findChildren<QLabel*>())
            textes.append(l->text());
        return textes.join(' ');
    }

    // Matches part of the text. A snackbar still up from an earlier action with the same message
    // would satisfy it at once.
    bool attendreSnackBar(const QString& texte, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return texteSnackBar().contains(texte); }, ms);
    }

    // Owns the page through Qt's parent tree; the raw page pointers below dangle once it is
    // deleted.
    QWidget* fenetre = nullptr;
    PageMarquesFournisseurs* page = nullptr;
    MarquesScreen* pageMarques = nullptr;
    FournisseursScreen* pageFournisseurs = nullptr;
    std::shared_ptr<MarquesBloc> blocMarques;
    std::shared_ptr<FournisseursBloc> blocFournisseurs;
    // Declared after the blocs, so that even without TearDown the recorders are destroyed before
    // what they refer to.
    std::unique_ptr<EnregistreurEtats<MarquesBloc>> etatsMarques;
    std::unique_ptr<EnregistreurEtats<FournisseursBloc>> etatsFournisseurs;
};

} // namespace tests
