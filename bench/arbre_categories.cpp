// The category page's tree against a plain walk: 20,000 categories (500 with "--petit") over
// several levels, each with its texts in two languages. Our side builds the page's tree and its
// item model, then reads every node through data() for the roles a row paints (name, id,
// product count, active flag, depth, description and the four SEO texts); the plain walk reads
// the same values straight from the list. Then the real tree view, every node expanded, shown
// offscreen and paged through while a 5 ms timer records the longest gaps on the UI thread:
// its processor time at most 50 ms (checked in the full run), the wall clock printed.
#include "categories_bench.h"
#include "support_bench.h"
#include "support/ecart_defilement.h"

#include "presentation/screens/categories/vue_arbre_categories.h"
#include "presentation/theme_application.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/navigation/modele_arbre_categories.h"
#include "services/data_management/service_images_categories.h"

#include <QApplication>

namespace {

long long sommeTextes(const QString& nom, const QString& description, const QString& url, const QString& titre,
                      const QString& metaDescription, const QString& motsCles)
{
    return nom.size() + description.size() + url.size() + titre.size() + metaDescription.size() + motsCles.size();
}

// Every node under `parent` through data(), depth first.
long long sommeModele(const ModeleArbreCategories& modele, const QModelIndex& parent)
{
    long long s = 0;
    const int lignes = modele.rowCount(parent);
    for (int r = 0; r < lignes; ++r) {
        const QModelIndex i = modele.index(r, 0, parent);
        s += sommeTextes(modele.data(i, Qt::DisplayRole).toString(),
                         modele.data(i, ModeleArbreCategories::RoleDescription).toString(),
                         modele.data(i, ModeleArbreCategories::RoleUrlReecrite).toString(),
                         modele.data(i, ModeleArbreCategories::RoleMetaTitre).toString(),
                         modele.data(i, ModeleArbreCategories::RoleMetaDescription).toString(),
                         modele.data(i, ModeleArbreCategories::RoleMetaMotsCles).toString());
        s += modele.data(i, ModeleArbreCategories::RoleIdCategorie).toLongLong();
        s += modele.data(i, ModeleArbreCategories::RoleNombreProduits).toLongLong();
        s += modele.data(i, ModeleArbreCategories::RoleActive).toBool() ? 1 : 0;
        s += modele.data(i, ModeleArbreCategories::RoleProfondeur).toLongLong();
        s += sommeModele(modele, i);
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bench::Options options = bench::Options::lire(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const int nombre = options.petit ? 500 : 20'000;
    const QList<Categorie> categories = bench::categoriesBench(nombre);
    bench::Comparaison comparaison;
    comparaison.nomBrut = "boucle";
    const bool concluant = bench::comparerEtConclure(
        "arbreCategories", options.repetitions, std::move(comparaison),
        [&categories] {
            const ModeleArbreCategories modele(construireArbreCategories(categories, 1));
            return sommeModele(modele, QModelIndex());
        },
        [&categories] {
            long long s = 0;
            for (const Categorie& c : categories) {
                // The shop's root (depth 0) has no node.
                if (c.niveauProfondeur == 0)
                    continue;
                // Held by name: the translation found is a value, not a reference into the list.
                const auto trouvee = c.traductions.chercher(1);
                const CategorieLang& t = *trouvee;
                s += sommeTextes(c.lireNom(1), t.description, t.urlReecrite, t.metaTitre, t.metaDescription, t.metaMotsCles);
                s += c.idCategorie + c.nombreProduits + (c.active ? 1 : 0) + c.niveauProfondeur;
            }
            return s;
        });

    // The real view, as the page shows it (its theme; the images read through the service, none
    // on disk and no server: the folder pictogram).
    appliquerThemeApplication(application);
    bench::ApplicationBench services;
    LocalisateurServices::instance().enregistrerSingleton<ServiceImagesCategories>(
        std::make_shared<ServiceImagesCategories>(services.base.debug));
    tests::EcartsDefilement ecarts;
    int lignesVisibles = 0;
    {
        MarquesCellules marques;
        VueArbreCategories vue(&marques, {});
        ModeleArbreCategories modele(construireArbreCategories(categories, 1));
        vue.setModel(&modele);
        vue.resize(1400, 900);
        vue.show();
        vue.expandAll();
        QApplication::processEvents();
        for (QModelIndex i = modele.index(0, 0); i.isValid(); i = vue.indexBelow(i))
            ++lignesVisibles;
        ecarts = tests::ecartsDefilement(vue, std::chrono::milliseconds(5));
    }
    std::printf("defilement: %d lignes ouvertes, plus long ecart du fil d'interface: %lld ms de processeur, %lld ms d'horloge\n",
                lignesVisibles, ecarts.fil, ecarts.murale);
    const bool fluide = options.petit || ecarts.fil <= 50;
    if (!fluide)
        std::fprintf(stderr, "defilement: %lld ms of UI thread processor time between two ticks (50 at most)\n", ecarts.fil);
    return concluant && fluide && lignesVisibles == nombre - 1 ? 0 : 1;
}
