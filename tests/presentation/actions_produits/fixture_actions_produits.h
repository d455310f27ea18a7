/*
 * Builds on the products page fixture so that a test acts through real mouse, key and context menu
 * events, then reads the outcome from the widgets, the modification journal in SQLite or the
 * requests the shop double received. The set-up points HOME to a temporary folder before the
 * page's own set-up runs, then registers the extra services the dialogs ask for; a derived fixture
 * calls it before adding its own. Rows are found by product id and mapped from view to model,
 * since the two orders may differ. Dialogs, confirmations and snackbars are found by polling the
 * application's top-level windows, so a caller must check for a null dialog after a timeout.
 */
#pragma once
// The products page with its row menu, its dialogs and its actions, on the real services, the
// shop double (products, specific prices, images) and a temporary HOME for the image files; the
// file chooser answers with the paths set here, and the browser records what it was asked to
// open.
#include "presentation/produits/fixture_page_produits.h"
#include "support/attente_condition.h"

#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "plateforme/selecteur_fichiers.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/data_management/service_configuration.h"
#include "services/data_management/service_images_produits.h"
#include "services/utils/service_navigation_web.h"
#include "support/double_boutique_prix_speciaux.h"
#include "support/menu_grille.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

namespace tests {

// Answers the open panels with the paths set here.
class SelecteurFichiersActions : public SelecteurFichiers {
public:
    // The arguments are ignored. Left unset, the path comes back as nullopt, so a test that needs
    // a destination sets it before the click that opens the panel.
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString, QString, QStringList) override
    {
        co_return enregistrement;
    }
    // Takes the first of the paths, and gives nullopt when there is none. The file type filters
    // are ignored, so a test can hand over a file of any type.
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList, std::optional<QString>) override
    {
        co_return ouvertures.isEmpty() ? std::nullopt : std::optional<QString>(ouvertures.constFirst());
    }
    QCoro::Task<QStringList> choisirFichiersOuverture(QStringList) override { co_return ouvertures; }
    QStringList ouvertures;
    std::optional<QString> enregistrement;
};

class ActionsProduitsTest : public PageProduitsTest {
protected:
    void SetUp() override
    {
        // Read before it is overwritten, as TearDown puts this value back.
        _homeInitial = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // Comes after HOME is changed, so whatever reads it during the page's set-up gets the
        // temporary folder, and before the registrations below, which use env and the shop double.
        PageProduitsTest::SetUp();
        boutique.ajouterRessource(ressourcePrixSpeciaux());
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<ServiceImagesProduits>(std::make_shared<ServiceImagesProduits>(env.debug));
        localisateur.enregistrerSingleton<ServiceNavigationWeb>(std::make_shared<ServiceNavigationWeb>(env.debug));
        // The test keeps its own pointer to the registered chooser, to change its answers between
        // two clicks.
        selecteur = std::make_shared<SelecteurFichiersActions>();
        localisateur.enregistrerSingleton<SelecteurFichiers>(selecteur);
    }

    void TearDown() override
    {
        // The page is taken down while HOME still names the temporary folder; the real one comes
        // back only afterwards.
        PageProduitsTest::TearDown();
        qputenv("HOME", _homeInitial);
    }

    // The shop's languages cached, as a connection leaves them.
    void cacherLangues()
    {
        // The service made here works on the same database as the rest of the test, so the
        // languages it fetches are there for the other workers.
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        const auto configuration = std::make_shared<ServiceConfiguration>(
            env.debug, std::make_shared<WorkerLangueSqlite>(base), std::make_shared<WorkerImageTypeSqlite>(base),
            std::make_shared<WorkerTaxeSqlite>(base), std::make_shared<WorkerBoutiqueSqlite>(base));
        LocalisateurServices::instance().enregistrerSingleton<ServiceConfiguration>(configuration);
        ASSERT_FALSE(attendre(configuration->obtenirLangues(true)).isEmpty());
        // env.configuration is another instance than the one just registered: its memory cache is
        // emptied so that it does not keep answering with what it held before.
        env.configuration->viderCacheMemoire();
    }

    GrilleDonnees* grille() const { return page->grilleProduits()->grille(); }
    // Goes through grille() without a check: a wait that may run before the grid exists tests
    // grille() first.
    QTableView* vue() const { return grille()->vuePrincipale(); }
    CellulesProduits* cellules() const { return page->grilleProduits()->cellules(); }

    // The view row showing the product (its first row), or that combination's row.
    int ligne(qint64 idProduit, qint64 idDeclinaison = 0) const
    {
        // r is a view row, and ligneModele gives the model row behind it. With idDeclinaison 0 a
        // combination's row of the same product is passed over; -1 means that no row shown
        // matches.
        const ModeleGrille* modele = grille()->modele();
        for (int r = 0; r < vue()->model()->rowCount(); ++r) {
            const LigneGrille& l = modele->ligne(grille()->ligneModele(r));
            if (l.value("id_produit").toLongLong() == idProduit && l.value("idDeclinaison").toLongLong() == idDeclinaison)
                return r;
        }
        return -1;
    }
    QPoint centreCellule(int rangee, const QString& champ) const
    {
        // In viewport coordinates, and without scrolling: the cell must already be in view for a
        // click there to reach it.
        return vue()->visualRect(vue()->model()->index(rangee, grille()->modele()->indiceColonne(champ))).center();
    }
    void cliquerLigne(qint64 idProduit, Qt::KeyboardModifiers modificateurs = {}, qint64 idDeclinaison = 0)
    {
        QTest::mouseClick(vue()->viewport(), Qt::LeftButton, modificateurs,
                          centreCellule(ligne(idProduit, idDeclinaison), "id_produit"));
        QApplication::processEvents();
    }

    // Clicks the product's cell of that column, then types the text over it (Enter, the text,
    // Enter).
    void saisirCellule(qint64 idProduit, const QString& champ, const QString& texte)
    {
        const int c = grille()->modele()->indiceColonne(champ);
        ASSERT_GE(c, 0) << champ.toStdString();
        // A column may belong to another view than the main one, so the click goes to the view
        // that holds it. The scroll comes before visualRect, whose result depends on the scroll
        // position.
        QTableView* v = grille()->vuePourColonne(c);
        const QModelIndex index = v->model()->index(ligne(idProduit), c);
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
        remplacerTexteCellule(v, champ, texte);
    }
    // The product's value in that column of the grid.
    QVariant valeurCellule(qint64 idProduit, const QString& champ) const
    {
        // Read from the model's row, not from the painted text; a product that is not shown gives
        // an invalid QVariant.
        const int r = ligne(idProduit);
        return r < 0 ? QVariant() : grille()->modele()->ligne(grille()->ligneModele(r)).value(champ);
    }

    // A right click on the product's (or combination's) row; the row menu it opened.
    QMenu* clicDroit(qint64 idProduit, qint64 idDeclinaison = 0)
    {
        const QPoint position = centreCellule(ligne(idProduit, idDeclinaison), "name");
        // The event is sent directly to the viewport, with the local point and the same point on
        // the screen, rather than through a simulated right button.
        QContextMenuEvent evenement(QContextMenuEvent::Mouse, position, vue()->viewport()->mapToGlobal(position));
        QApplication::sendEvent(vue()->viewport(), &evenement);
        return menuGrilleAffiche();
    }

    // The shown dialog of that type, once it is there.
    template <typename T>
    T* dialogue(int ms = 10000)
    {
        T* trouve = nullptr;
        // Looks again until a visible window of type T exists or ms runs out, then returns null.
        // With several such windows, the last in the list is taken.
        tests::attendreAuPlus(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                        trouve = d;
                }
                return trouve != nullptr;
            },
            ms);
        return trouve;
    }
    // Answers the confirmation shown now.
    void confirmer(bool oui = true)
    {
        QDialog* question = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    // The question's own window, not a dialog it was opened over.
                    auto* d = qobject_cast<QDialog*>(w);
                    // findChild searches the whole tree, so a dialog that is the parent of the
                    // question would also find this button; comparing the button's window leaves
                    // only the question itself.
                    auto* b = d ? d->findChild<QPushButton*>(DialogConfirmation::nomBoutonConfirmer) : nullptr;
                    if (d && d->isVisible() && b && b->window() == d)
                        question = d;
                }
                return question != nullptr;
            },
            5000));
        // Answering may delete the dialog, hence the guard: the last wait accepts either a deleted
        // or a hidden one.
        QPointer<QDialog> repondue(question);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
        QApplication::processEvents();
        // By the keyboard: the button with the focus, then Space.
        auto* bouton = question->findChild<QPushButton*>(oui ? DialogConfirmation::nomBoutonConfirmer
                                                             : DialogConfirmation::nomBoutonRefuser);
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
        // Gone before the next question is looked for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !repondue || !repondue->isVisible(); }, 5000));
    }
    // Every snackbar text shown from now, in order.
    void suivreSnackBars()
    {
        textesSnackBars.clear();
        // A snackbar may vanish before a test looks for it, so the texts are collected every 10
        // ms. One that stays for many ticks is recorded once, while A, B, A gives three entries.
        // Calling this again connects a second time, but the comparison with the last text keeps
        // out the repeats.
        QObject::connect(&minuterieSnack, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                for (const HoteSnackBars* hote : w->findChildren<HoteSnackBars*>()) {
                    if (QWidget* snack = hote->snackBarAffichee()) {
                        const auto* texte = snack->findChild<QLabel*>(QStringLiteral("texteSnackBar"));
                        const QString t = texte ? texte->text().replace(u'\n', u' ') : QString();
                        if (!t.isEmpty() && (textesSnackBars.isEmpty() || textesSnackBars.constLast() != t))
                            textesSnackBars.append(t);
                    }
                }
            }
        });
        minuterieSnack.start(10);
    }
    bool snackBarVue(const QString& texte, int ms = 5000)
    {
        // Compares whole texts, line breaks turned into spaces as in the recording. A text seen
        // earlier also counts, so clear textesSnackBars before expecting the same one again. Needs
        // suivreSnackBars to have been called.
        return QTest::qWaitFor([&] { return textesSnackBars.contains(QString(texte).replace(u'\n', u' ')); }, ms);
    }

    // The journal entries: field, language, new value.
    QList<std::tuple<QString, qint64, QString>> journal()
    {
        QList<std::tuple<QString, qint64, QString>> entrees;
        // Read from the database in the order of the ids, so a test can compare the complete list,
        // order included.
        const QList<Ligne> lignes = attendre(env.worker->database()->requete(
            QStringLiteral("SELECT champ_modifie, id_langue, nouvelle_valeur FROM journal_modifications ORDER BY id")));
        for (const Ligne& l : lignes)
            entrees.append({l.valeur("champ_modifie").toString(), l.valeur("id_langue").toLongLong(),
                            l.valeur("nouvelle_valeur").toString()});
        return entrees;
    }

    QList<RequeteRecue> requetesDe(const QString& methode, const QString& prefixe) const
    {
        // The shop double selects by path prefix, then the method is compared exactly; "/" as
        // prefix leaves the method as the only real filter.
        QList<RequeteRecue> resultat;
        for (const RequeteRecue& q : boutique.requetes(prefixe)) {
            if (q.methode == methode)
                resultat.append(q);
        }
        return resultat;
    }

    QTemporaryDir home;
    std::shared_ptr<SelecteurFichiersActions> selecteur;
    QStringList textesSnackBars;
    // Its slot writes to textesSnackBars; declared after it, the timer is destroyed first.
    QTimer minuterieSnack;

private:
    QByteArray _homeInitial;
};

} // namespace tests
