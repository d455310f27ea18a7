#pragma once
// The categories page on the real services (local store in a temporary folder, the shop double
// or MariaDB holding a small tree, the journal and the change queue), shown in a window with
// its own category holder; the snackbars it shows are recorded in order.
#include "services/categories/fixture_categories.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/screens/categories/categories_screen.h"
#include "presentation/screens/categories/vue_arbre_categories.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/navigation/modele_arbre_categories.h"
#include "plateforme/selecteur_fichiers.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"
#include "services/utils/options_export.h"
#include "services/utils/service_import.h"
#include "support/espion_snackbars.h"
#include "support/selecteur_fichiers_chemins.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace tests {

// The export options dialog answering CSV in the current language.
class OptionsExportEssai : public DemandeOptionsExport {
public:
    QCoro::Task<std::optional<OptionsExport>> demander(QWidget*) override
    {
        ++demandes;
        co_return std::optional<OptionsExport>(OptionsExport{});
    }
    int demandes = 0;
};

class PageCategoriesTest : public CategoriesServiceTest {
protected:
    void SetUp() override
    {
        CategoriesServiceTest::SetUp();
        Traductions::instance().changerLangue(QStringLiteral("fr"));
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(150));
        ASSERT_TRUE(dossier.isValid());
        auto& localisateur = LocalisateurServices::instance();
        localisateur.enregistrerSingleton<SelecteurFichiers>(fichiers);
        localisateur.enregistrerSingleton<DemandeOptionsExport>(optionsExport);
        localisateur.enregistrerSingleton<QSettings>(
            std::make_shared<QSettings>(dossier.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat));
        localisateur.enregistrerFabrique<ServiceImport>([] {
            return std::make_shared<ServiceImport>(obtenirInstance<ServiceDebug>(), obtenirInstance<SelecteurFichiers>(),
                                                   obtenirInstance<QSettings>());
        });
    }

    // One category at the shop double, in languages 1 and 2, with these descriptions if any.
    void categorieDouble(const CategorieArbre& a, const QList<QPair<qint64, QString>>& descriptions = {})
    {
        Ligne ligne{{"id", a.id}, {"id_parent", a.parent}, {"level_depth", a.profondeur}, {"active", "1"},
                    {"position", a.position}, {"is_root_category", a.racine ? "1" : "0"}, {"id_shop_default", 1},
                    {"name", languesDouble({{1, a.nom}, {2, a.nom + " EN"}})},
                    {"link_rewrite", languesDouble({{1, a.nom.toLower()}, {2, a.nom.toLower() + "-en"}})}};
        if (!descriptions.isEmpty())
            ligne.inserer(QStringLiteral("description"), languesDouble(descriptions));
        boutique.ajouterElement(QStringLiteral("categories"), ligne, a.boutiques);
    }

    void TearDown() override
    {
        espion.reset();
        delete fenetre;
        patienter(std::chrono::milliseconds(20));
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(1));
        CategoriesServiceTest::TearDown();
    }

    // The page in a shown window, made the active page; its first load over unless told.
    void ouvrir(bool attendreChargement = true)
    {
        fenetre = new QWidget;
        auto* colonne = new QVBoxLayout(fenetre);
        bloc = std::make_shared<CategorieBloc>(service);
        page = new CategoriesScreen(bloc);
        colonne->addWidget(page);
        fenetre->resize(1300, 760);
        fenetre->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre));
        espion = std::make_unique<EspionSnackBars>(fenetre);
        page->onPageDevientVisible();
        if (attendreChargement)
            ASSERT_TRUE(attendreArbre());
    }

    // A loaded list, the feedback over, the tree ready and its first level open.
    bool attendreArbre(int ms = 15000)
    {
        return QTest::qWaitFor(
            [this] {
                return etatCategoriesCharge(bloc->etat()) && !page->feedback().etatActuel().estEnCours && page->arbrePret();
            },
            ms);
    }

    // How many times the holder started a load since it was made.
    int chargements() const { return _chargements; }
    void compterChargements()
    {
        bloc->ecouter(fenetre, [this](const CategorieState& etat) {
            if (std::holds_alternative<CategorieChargement>(etat))
                ++_chargements;
        });
    }

    VueArbreCategories* vue() const { return page->vue(); }
    ModeleArbreCategories* modele() const { return page->modele(); }
    QModelIndex noeud(qint64 id) const { return modele() ? modele()->indexDeCategorie(id) : QModelIndex(); }
    bool ouvert(qint64 id) const { return vue()->isExpanded(noeud(id)); }
    QString nom(qint64 id) const { return noeud(id).data().toString(); }

    QTemporaryDir dossier;
    std::shared_ptr<SelecteurFichiersChemins> fichiers = std::make_shared<SelecteurFichiersChemins>();
    std::shared_ptr<OptionsExportEssai> optionsExport = std::make_shared<OptionsExportEssai>();
    Serveur serveur;
    QWidget* fenetre = nullptr;
    CategoriesScreen* page = nullptr;
    std::shared_ptr<CategorieBloc> bloc;
    std::unique_ptr<EspionSnackBars> espion;

private:
    int _chargements = 0;
};

} // namespace tests
