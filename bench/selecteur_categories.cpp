// The category picker opened on 20,000 categories (500 with "--petit") that its state holder has
// loaded, against the plain loop of the same work. Our side opens the dialog, whose tree is built
// from the holder's state (off the UI thread, until its current row is set), and reads every node
// of the tree through data() (name and id, depth first); the loop groups the categories by parent, sorts each parent's children by position and
// walks them depth first from the depth-1 categories, reading the same name and id. Then the
// dialog opened over a window as a user opens it, shown and its tree expanded, while a 5 ms
// heartbeat records the longest gap of the UI thread's processor time: at most 50 ms in the full
// run, checked.
#include "categories_bench.h"
#include "ecart_route.h"
#include "support_bench.h"

#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/theme_application.h"
#include "presentation/widgets/selecteurs/dialog_selection_categorie_arbre.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_images_categories.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTreeView>

namespace {

// What a node adds to the checksum: its name, its id and its place in the walk.
long long valeurNoeud(const QString& nom, qint64 id, long long& rang)
{
    ++rang;
    return nom.size() + id * (rang % 7 + 1);
}

long long sommeModele(const QAbstractItemModel& modele, const QModelIndex& parent, long long& rang)
{
    long long s = 0;
    const int lignes = modele.rowCount(parent);
    for (int r = 0; r < lignes; ++r) {
        const QModelIndex i = modele.index(r, 0, parent);
        s += valeurNoeud(modele.data(i, Qt::DisplayRole).toString(),
                         modele.data(i, DialogSelectionCategorieArbre::roleId).toLongLong(), rang);
        s += sommeModele(modele, i, rang);
    }
    return s;
}

long long sommeBoucle(const QHash<qint64, QList<const Categorie*>>& enfants, const Categorie& c, qint64 idLangue,
                      long long& rang)
{
    long long s = valeurNoeud(c.lireNom(idLangue), c.idCategorie, rang);
    for (const Categorie* enfant : enfants.value(c.idCategorie))
        s += sommeBoucle(enfants, *enfant, idLangue, rang);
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
    bool concluant = false;
    bool fluide = false;
    {
        bench::ApplicationBench services;
        // The holder loads the categories the configuration keeps in memory.
        services.configuration->categories = bench::categoriesBench(nombre);
        LocalisateurServices::instance().enregistrerSingleton<ServiceImagesCategories>(
            std::make_shared<ServiceImagesCategories>(services.base.debug));
        const auto service = std::make_shared<ServiceCategories>(
            services.base.debug, std::make_shared<WorkerCategorieSqlite>(services.base.base, services.base.debug));
        const auto bloc = std::make_shared<CategorieBloc>(service);
        bloc->add(ChargerCategories{});
        bench::attendreQue([&] { return etatCategoriesCharge(bloc->etat()) != nullptr; });
        const QList<Categorie> categories = bloc->categoriesChargees();
        const qint64 idLangue = services.configuration->lireIdLangueSelectionnee();

        bench::Comparaison comparaison;
        comparaison.nomBrut = "boucle";
        concluant = bench::comparerEtConclure(
            "selecteurCategories", options.repetitions, std::move(comparaison),
            [&bloc] {
                const DialogSelectionCategorieArbre dialogue(ParametresSelectionCategorie{.bloc = bloc});
                // The tree is built, then its current row set, from the event loop.
                bench::attendreQue([&dialogue] { return dialogue.arbre()->currentIndex().isValid(); });
                long long rang = 0;
                return sommeModele(*dialogue.arbre()->model(), QModelIndex(), rang);
            },
            [&categories, idLangue] {
                QHash<qint64, QList<const Categorie*>> enfants;
                QList<const Categorie*> racines;
                for (const Categorie& c : categories) {
                    if (c.niveauProfondeur == 1)
                        racines.append(&c);
                    if (c.idParent != c.idCategorie)
                        enfants[c.idParent].append(&c);
                }
                const auto parPosition = [](const Categorie* a, const Categorie* b) { return a->position < b->position; };
                std::stable_sort(racines.begin(), racines.end(), parPosition);
                for (QList<const Categorie*>& freres : enfants)
                    std::stable_sort(freres.begin(), freres.end(), parPosition);
                long long rang = 0;
                long long s = 0;
                for (const Categorie* racine : racines)
                    s += sommeBoucle(enfants, *racine, idLangue, rang);
                return s;
            });

        // The dialog as the category field opens it over its window, in the application's theme.
        appliquerThemeApplication(application);
        QWidget fenetre;
        fenetre.resize(1400, 900);
        fenetre.show();
        QApplication::processEvents();
        DialogSelectionCategorieArbre* dialogue = nullptr;
        const auto ouvrir = [&] {
            dialogue = new DialogSelectionCategorieArbre(ParametresSelectionCategorie{.bloc = bloc}, &fenetre);
            dialogue->open();
            dialogue->arbre()->setFocus();
        };
        // The tree expanded: the first depth-1 category with children open.
        const auto ouvert = [&] {
            if (!dialogue)
                return false;
            const QAbstractItemModel* modele = dialogue->arbre()->model();
            for (int r = 0; r < modele->rowCount(); ++r) {
                const QModelIndex racine = modele->index(r, 0);
                if (modele->hasChildren(racine))
                    return dialogue->arbre()->isExpanded(racine);
            }
            return false;
        };
        fluide = bench::dansLesTemps("ouverture", bench::ecartPendant(ouvrir, ouvert), options.petit) && ouvert();
        delete dialogue;
    }
    return concluant && fluide ? 0 : 1;
}
