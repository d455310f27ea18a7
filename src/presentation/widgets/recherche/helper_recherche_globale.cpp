/*
 * Runs the search term against the local SQLite workers and turns their rows into hits, and also
 * reads and sets the stored marker of a complete catalogue. Shop and language are taken from the
 * configuration once per search, and the option map decides which of the two queries run. Both
 * marker coroutines use the same key, so the one checks what the other wrote. A failing search
 * reaches the awaiting caller, while the marker coroutines swallow their errors.
 */
#include "presentation/widgets/recherche/helper_recherche_globale.h"

#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "services/core/gestionnaire_configuration.h"

#include <algorithm>

const QString HelperRechercheGlobale::cleCatalogueComplet = QStringLiteral("produits_complets");

namespace {

// The names are stored per shop and language: those of the selected shop, of every shop when
// all are selected (0) or none is known yet, in the selected language.
std::optional<qint64> boutiqueRecherche(const GestionnaireConfiguration& configuration)
{
    const std::optional<int> selection = configuration.idBoutiqueSelectionnee;
    if (selection && *selection > 0)
        return *selection;
    return std::nullopt;
}

} // namespace

// The parameters are taken by value so that the coroutine frame owns them across each co_await;
// references could dangle once the caller's temporaries are gone.
QCoro::Task<QList<ResultatRecherche>> HelperRechercheGlobale::rechercherProduits(QHash<QString, bool> options,
                                                                                bool exacte, QString terme)
{
    QList<ResultatRecherche> resultats;
    // Trimming serves this test only: "   " ends here, but " tasse " goes to the workers with its
    // spaces.
    if (terme.trimmed().isEmpty())
        co_return resultats;
    const auto configuration = obtenirInstance<GestionnaireConfiguration>();
    const std::optional<qint64> boutique = boutiqueRecherche(*configuration);
    const qint64 langue = configuration->lireIdLangueSelectionnee();

    if (options.value(QStringLiteral("categorie"))) {
        const auto categories = obtenirInstance<WorkerCategorieSqlite>();
        const QList<Ligne> lignes = co_await categories->rechercherCategories(boutique, langue, exacte, terme);
        for (const Ligne& ligne : lignes)
            resultats.append(ResultatRecherche::fromMapCategorie(ligne));
    }

    // Neither removed key is a product field. Left in, {categorie: true, reference: false} would
    // make any_of true and start a product query with no field ticked.
    QHash<QString, bool> champsProduit = options;
    champsProduit.remove(QStringLiteral("categorie"));
    champsProduit.remove(QStringLiteral("recherche_exacte"));
    const bool unChamp = std::any_of(champsProduit.cbegin(), champsProduit.cend(), [](bool coche) { return coche; });
    if (unChamp) {
        const auto produits = obtenirInstance<WorkerProduitSqlite>();
        const QList<Ligne> lignes = co_await produits->rechercherProduits(champsProduit, exacte, terme, langue, boutique);
        for (const Ligne& ligne : lignes)
            resultats.append(ResultatRecherche::fromMapProduit(ligne));
    }
    co_return resultats;
}

QCoro::Task<bool> HelperRechercheGlobale::catalogueEstCompletementCharge()
{
    try {
        const auto worker = obtenirInstance<WorkerSqlite>();
        const bool complet = co_await worker->estEntiteVerifiee(cleCatalogueComplet);
        co_return complet;
    } catch (...) {
        // An unreadable store counts as an incomplete catalogue: the banner offers the load.
    }
    co_return false;
}

QCoro::Task<> HelperRechercheGlobale::marquerCatalogueCharge()
{
    try {
        const auto worker = obtenirInstance<WorkerSqlite>();
        const QString mode = QStringLiteral("api");
        co_await worker->marquerEntiteVerifiee(cleCatalogueComplet, mode);
    } catch (...) {
        // Without the marker the banner shows again; nothing else depends on it.
    }
}
