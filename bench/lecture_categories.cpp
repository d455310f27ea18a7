// Reading a shop's category tree over the web service: 20,000 categories (200 with --petit), each
// with its texts in three languages, from the shop double in a process of its own. Measured: the
// longest gap of the UI thread's processor time while the read runs, at most 50 ms (the answer,
// about 20 MB, is decoded and its categories built off the UI thread).
#include "double_en_processus.h"
#include "ecart_route.h"
#include "support_bench.h"

#include "donnees/workers/api/worker_categorie_api.h"
#include "plateforme/allocation_memoire.h"
#include "plateforme/taches.h"
#include "support/double_boutique_catalogue.h"

#include <QCoreApplication>

namespace {

QVariantList languesCategorie(const QString& texte)
{
    QVariantList liste;
    for (qint64 langue = 1; langue <= 3; ++langue)
        liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), langue}, {QStringLiteral("value"), texte}}));
    return liste;
}

void remplirArbre(tests::DoubleBoutique& boutique, int nombre)
{
    boutique.ajouterRessource(tests::ressourceCategories());
    for (qint64 id = 1; id <= nombre; ++id) {
        const qint64 parent = id == 1 ? 0 : id <= 21 ? 1 : 2 + id % 20;
        boutique.ajouterElement(
            QStringLiteral("categories"),
            Ligne{{"id", id}, {"id_parent", parent}, {"level_depth", id == 1 ? 0 : id <= 21 ? 1 : 2},
                  {"active", "1"}, {"position", id}, {"is_root_category", id == 2 ? "1" : "0"}, {"id_shop_default", 1},
                  {"name", languesCategorie(QStringLiteral("Catégorie %1").arg(id))},
                  {"link_rewrite", languesCategorie(QStringLiteral("categorie-%1").arg(id))},
                  {"description", languesCategorie(QStringLiteral("<p>Les articles de la catégorie %1, choisis avec "
                                                                  "soin pour la saison.</p>").arg(id))},
                  {"meta_title", languesCategorie(QStringLiteral("Catégorie %1 | Boutique").arg(id))}});
    }
}

QCoro::Task<> lireArbre(std::shared_ptr<WorkerCategorieApi> worker, qsizetype* lues, bool* fini)
{
    *lues = (co_await worker->recupererCategoriesPourBoutiqueAPI(1)).size();
    *fini = true;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it.
    reglerAllocationMemoire();
    QCoreApplication application(argc, argv);
    const bench::Options options = bench::Options::lire(argc, argv);
    const int nombre = options.petit ? 200 : 20000;
    if (bench::estProcessusDouble(argc, argv)) {
        tests::DoubleBoutique boutique;
        remplirArbre(boutique, nombre);
        return bench::servirDouble(boutique);
    }

    bool concluant = false;
    {
        bench::DoubleEnProcessus double_(options.petit ? QStringList{QStringLiteral("--petit")} : QStringList());
        const auto debug = std::make_shared<ServiceDebug>(nullptr);
        const auto worker = std::make_shared<WorkerCategorieApi>(debug, double_.serveurWebservice());
        qsizetype lues = 0;
        bool fini = false;
        const bench::Ecart lecture = bench::ecartPendant(
            [&] { demarrerDetache(lireArbre(worker, &lues, &fini)); }, [&] { return fini; });
        std::printf("categories read: %lld of %d\n", static_cast<long long>(lues), nombre);
        concluant = bench::dansLesTemps("lectureArbre", lecture, options.petit) && lues == nombre;
    }
    LocalisateurServices::instance().reinitialiser();
    return concluant ? 0 : 1;
}
