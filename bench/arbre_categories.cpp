// The category page's tree against a plain walk: 20,000 categories (500 with "--petit") over
// several levels, each with its texts in two languages. Our side builds the page's tree and its
// item model, then reads every node through data() for the roles a row paints (name, id,
// product count, active flag, depth, description and the four SEO texts); the plain walk reads
// the same values straight from the list. Then the real tree view, every node expanded, shown
// offscreen and paged through while a 5 ms timer records the longest gaps on the UI thread:
// its processor time at most 50 ms (checked in the full run), the wall clock printed.
#include "support_bench.h"
#include "support/ecart_defilement.h"

#include "presentation/screens/categories/vue_arbre_categories.h"
#include "presentation/theme_application.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/navigation/modele_arbre_categories.h"
#include "services/data_management/service_images_categories.h"

#include <QApplication>

namespace {

// Root 1 (depth 0), 20 categories of depth 1 under it, then each new category under one of the
// first fifth made before it, so that several levels below the first fill.
QList<Categorie> categoriesBench(int nombre)
{
    QList<Categorie> categories;
    categories.reserve(nombre);
    QHash<qint64, qint64> profondeurs{{1, 0}};
    QHash<qint64, qint64> enfants;
    for (qint64 id = 1; id <= nombre; ++id) {
        Categorie c;
        c.idCategorie = id;
        if (id == 1) {
            c.idParent = 0;
        } else if (id <= 21) {
            c.idParent = 1;
        } else {
            c.idParent = 2 + (id * 7919) % std::max<qint64>(20, std::min<qint64>(id - 2, nombre / 5));
        }
        c.niveauProfondeur = profondeurs.value(c.idParent, 0) + (id == 1 ? 0 : 1);
        profondeurs.insert(id, c.niveauProfondeur);
        c.position = enfants[c.idParent]++;
        c.active = id % 9 != 0;
        c.nombreProduits = id % 130;
        c.estCategorieRacine = id == 2;
        c.shopIds = {1};
        for (qint64 langue : {1, 2}) {
            CategorieLang t;
            t.idCategorie = id;
            t.idLangue = langue;
            t.nom = QStringLiteral("Catégorie %1 (%2)").arg(id).arg(langue);
            t.description = QStringLiteral("<p>Description de la catégorie <b>%1</b></p>").arg(id);
            t.urlReecrite = QStringLiteral("categorie-%1").arg(id);
            if (id % 3)
                t.metaTitre = QStringLiteral("Titre %1").arg(id);
            if (id % 4)
                t.metaDescription = QStringLiteral("Meta description de la catégorie %1").arg(id);
            if (id % 5)
                t.metaMotsCles = QStringLiteral("mot%1, autre").arg(id);
            c.traductions.inserer(langue, t);
        }
        categories.append(std::move(c));
    }
    return categories;
}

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
    const QList<Categorie> categories = categoriesBench(nombre);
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
