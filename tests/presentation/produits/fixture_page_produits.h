#pragma once
// The products page on the real services (local store in a temporary folder, the shop double
// with a category tree and products, the change queue), shown in a window with the page's own
// product and category holders and the shared ones built on those services.
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "support/attente_condition.h"
#include "donnees/workers/sqlite/worker_prix_speciaux_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/attributs_bloc.h"
#include "presentation/blocs/caracteristiques_bloc.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/enregistreur_etats.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/blocs/marques_bloc.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/produits/arbre_categories_produits.h"
#include "presentation/widgets/navigation/modele_arbre_categories.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/screens/produits/produits_screen.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "services/categories/fixture_categories.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "services/produits/fixture_produits_service.h"
#include "support/double_boutique_catalogue.h"

#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

namespace tests {

class PageProduitsTest : public ProduitsServiceTest {
protected:
    void SetUp() override
    {
        ProduitsServiceTest::SetUp();
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        for (const DescriptionRessource& ressource : {ressourceCategories(), ressourceGroupesAttributs(), ressourceValeursAttributs(),
                                                      ressourceCaracteristiques(), ressourceValeursCaracteristiques()})
            boutique.ajouterRessource(ressource);
        LocalisateurServices::instance().enregistrerSingleton<ServicePrixSpeciaux>(std::make_shared<ServicePrixSpeciaux>(
            env.debug, std::make_shared<WorkerPrixSpeciauxSqlite>(env.worker->database(), env.debug)));
        serveur = connecter(MethodeOperation::api);
        boutiquesConnues({1});
        // The tree: Racine (1) > Accueil (2) > Maison (5) > Salon (6) > Canapés (8), Accueil > Cuisine (7).
        for (const CategorieArbre& a : arbreCategories())
            boutique.ajouterElement(
                QStringLiteral("categories"),
                Ligne{{"id", a.id}, {"id_parent", a.parent}, {"level_depth", a.profondeur}, {"active", "1"},
                      {"position", a.position}, {"is_root_category", a.racine ? "1" : "0"}, {"id_shop_default", 1},
                      {"name", languesDouble({{1, a.nom}, {2, a.nom + " EN"}})},
                      {"link_rewrite", languesDouble({{1, a.nom.toLower()}, {2, a.nom.toLower() + "-en"}})}});
        produitBoutique(1, QStringLiteral("Fauteuil"), 5);
        produitBoutique(2, QStringLiteral("Lampe"), 6);
        produitBoutique(3, QStringLiteral("Casserole"), 7);
    }

    void TearDown() override
    {
        etats.reset();
        delete fenetre;
        patienter(std::chrono::milliseconds(20));
        ProduitsServiceTest::TearDown();
    }

    // The page in a shown window, made the active page; its first load over.
    void ouvrir(bool attendreChargement = true)
    {
        fenetre = new QWidget;
        auto* colonne = new QVBoxLayout(fenetre);
        blocProduits = std::make_shared<ProduitsBloc>(service);
        blocCategories = std::make_shared<CategorieBloc>(categories);
        page = new ProduitsScreen(ProduitsScreen::Blocs{
            .produits = blocProduits,
            .categories = blocCategories,
            .marques = std::make_shared<MarquesBloc>(obtenirInstance<ServiceMarques>()),
            .fournisseurs = std::make_shared<FournisseursBloc>(obtenirInstance<ServiceFournisseurs>()),
            .attributs = std::make_shared<AttributsBloc>(obtenirInstance<ServiceAttributs>()),
            .caracteristiques = std::make_shared<CaracteristiquesBloc>(obtenirInstance<ServiceCaracteristiques>()),
            .serveur = std::make_shared<ServeurBloc>()});
        // As in the application: the page in a stack whose navigator pushes full pages over it.
        pile = new QStackedWidget(fenetre);
        navigateur = new NavigateurPages(pile);
        pile->addWidget(page);
        colonne->addWidget(pile);
        etats = std::make_unique<EnregistreurEtats<ProduitsBloc>>(*blocProduits);
        fenetre->resize(1300, 700);
        fenetre->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre));
        page->onPageDevientVisible();
        if (attendreChargement)
            ASSERT_TRUE(attendreChargementFini());
    }

    // The products and the categories loaded, the feedback over and the tree opened.
    bool attendreChargementFini(int ms = 15000)
    {
        const bool fini = QTest::qWaitFor(
            [this] {
                return std::holds_alternative<ProduitsCharges>(blocProduits->etat())
                       && etatCategoriesCharge(blocCategories->etat()) && page->arbre()->modele()
                       && !page->feedback().etatActuel().estEnCours;
            },
            ms);
        patienter(std::chrono::milliseconds(200));
        return fini;
    }

    // How many loads the product holder started.
    int chargements() const
    {
        int n = 0;
        for (const ProduitsState& e : etats->etats)
            n += std::holds_alternative<ProduitsChargement>(e) ? 1 : 0;
        return n;
    }

    const ProduitsCharges& charge() const
    {
        static const ProduitsCharges vide;
        const auto* c = std::get_if<ProduitsCharges>(&blocProduits->etat());
        EXPECT_NE(c, nullptr);
        return c ? *c : vide;
    }

    // The holder shows a loaded list for that category.
    bool chargeDe(std::optional<qint64> idCategorie) const
    {
        const auto* c = std::get_if<ProduitsCharges>(&blocProduits->etat());
        return c && c->idCategorie == idCategorie;
    }

    QTreeView* vue() const { return page->arbre()->vue(); }
    QModelIndex noeud(qint64 id) const { return page->arbre()->modele()->indexDeCategorie(id); }
    bool ouvert(qint64 id) const { return vue()->isExpanded(noeud(id)); }
    QString nom(qint64 id) const { return noeud(id).data().toString(); }

    // The page open on that category, its grid holding at least `lignes` rows. An assertion here
    // ends only this function: callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void ouvrirSurCategorie(qint64 id, int lignes)
    {
        ouvrir();
        cliquer(id);
        const auto delai = delaiAjuste(std::chrono::milliseconds(10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const GrilleDonnees* grille = page->grilleProduits()->grille();
                return chargeDe(id) && grille && grille->vuePrincipale()->model()->rowCount() >= lignes;
            },
            static_cast<int>(delai.count())));
    }
    // The page open on "Maison" (5).
    void ouvrirMaison() { ouvrirSurCategorie(5, 1); }

    void cliquer(qint64 id)
    {
        const QModelIndex index = noeud(id);
        ASSERT_TRUE(index.isValid()) << id;
        vue()->scrollTo(index);
        QTest::mouseClick(vue()->viewport(), Qt::LeftButton, {}, vue()->visualRect(index).center());
    }

    // Waits for one more load of the product holder and its end.
    bool attendreNouveauChargement(int avant)
    {
        return QTest::qWaitFor([&] { return chargements() > avant && std::holds_alternative<ProduitsCharges>(blocProduits->etat()); },
                               15000);
    }

    // Enter on the view's current cell opens its editor, the text replaces what it holds, Enter
    // commits.
    static void remplacerTexteCellule(QTableView* v, const QString& champ, const QString& texte)
    {
        QTest::keyClick(v, Qt::Key_Return);
        auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editeur, nullptr) << champ.toStdString();
        editeur->selectAll();
        QTest::keyClicks(editeur, texte);
        QTest::keyClick(editeur, Qt::Key_Return);
        QApplication::processEvents();
    }

    QList<JournalModification> journal() { return attendre(obtenirInstance<WorkerJournalSqlite>()->lireModifications()); }
    // The entry of that field once it left the pending states (8 s at most).
    std::optional<JournalModification> entreeFinie(const QString& champ)
    {
        std::optional<JournalModification> trouvee;
        tests::attendreAuPlus(
            [&] {
                for (const JournalModification& e : journal()) {
                    if (e.champModifie == champ && e.statut != StatutSynchronisation::enAttente
                        && e.statut != StatutSynchronisation::enCours)
                        trouvee = e;
                }
                return trouvee.has_value();
            },
            8000);
        return trouvee;
    }

    Serveur serveur;
    QWidget* fenetre = nullptr;
    ProduitsScreen* page = nullptr;
    QStackedWidget* pile = nullptr;
    NavigateurPages* navigateur = nullptr;
    std::shared_ptr<ProduitsBloc> blocProduits;
    std::shared_ptr<CategorieBloc> blocCategories;
    std::unique_ptr<EnregistreurEtats<ProduitsBloc>> etats;
};

} // namespace tests
