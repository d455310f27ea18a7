// A backlog of the change queue: one pass over pending price changes of as many distinct
// products (10,000 by default), replayed through the web service of the shop double (running
// in a process of its own, as the real shop does) from a local cache holding the products,
// against the same requests the pass made (its GETs and PUTs, taken from the double's request
// log) sent one after the other by a plain loop of the request layer.
#include "double_en_processus.h"
#include "support_bench.h"

#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_journal.h"
#include "support/double_boutique_catalogue.h"
#include "support/double_boutique_produits.h"

#include <QTimer>

namespace {

// The double's catalogue: `nombre` products in one category.
void remplirDouble(tests::DoubleBoutique& boutique, int nombre)
{
    boutique.ajouterRessource(tests::ressourceCategories());
    boutique.ajouterRessource(tests::ressourceProduits());
    boutique.ajouterElement(QStringLiteral("categories"), Ligne{{"id", 2}});
    const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}}};
    for (qint64 id = 1; id <= nombre; ++id) {
        const QVariantList nom{QVariant::fromValue(Ligne{{"id", 1}, {"value", QStringLiteral("Produit %1").arg(id)}})};
        const QVariantList url{QVariant::fromValue(Ligne{{"id", 1}, {"value", QStringLiteral("produit-%1").arg(id)}})};
        boutique.ajouterElement(QStringLiteral("products"),
                                Ligne{{"id", id}, {"id_category_default", 2}, {"price", "10.000000"},
                                      {"active", "1"}, {"state", 1}, {"id_shop_default", 1},
                                      {"visibility", "both"}, {"condition", "new"}, {"minimal_quantity", 1},
                                      {"reference", QStringLiteral("REF-%1").arg(id)}, {"name", nom},
                                      {"link_rewrite", url}, {"associations", QVariant::fromValue(associations)}});
    }
}

// The application's services with the double as the current, connected server, every
// operation through the web service, and the change queue.
struct ApplicationQueue : bench::ApplicationBench {
    std::shared_ptr<WorkerJournalSqlite> journal;
    std::shared_ptr<GestionnaireQueueModifications> queue;

    explicit ApplicationQueue(Serveur serveur)
    {
        auto& localisateur = LocalisateurServices::instance();
        const std::shared_ptr<BaseSqlite> b = base.base;
        localisateur.enregistrerSingleton<ServiceProduits>(std::make_shared<ServiceProduits>(base.debug, produits));
        journal = std::make_shared<WorkerJournalSqlite>(b);
        localisateur.enregistrerSingleton<WorkerJournalSqlite>(journal);
        const auto serviceJournal = std::make_shared<ServiceJournal>(journal, configuration, base.debug);
        localisateur.enregistrerSingleton<ServiceJournal>(serviceJournal);
        queue = std::make_shared<GestionnaireQueueModifications>(
            base.debug, journal, serviceJournal,
            DelaisQueueModifications{.periode = std::chrono::hours(1), .regroupement = std::chrono::milliseconds(0)});
        localisateur.enregistrerSingleton<GestionnaireQueueModifications>(queue);
        connecter(serveur);
    }

    ~ApplicationQueue() { queue->dispose(); }
};

// The products of the local cache, as a fetch would have stored them.
QList<Produit> produitsLocaux(int nombre)
{
    QList<Produit> liste;
    for (qint64 id = 1; id <= nombre; ++id) {
        Produit p;
        p.idProduit = id;
        p.nom = QStringLiteral("Produit %1").arg(id);
        p.reference = QStringLiteral("REF-%1").arg(id);
        p.prix = 10;
        p.active = true;
        p.idCategorieDefaut = 2;
        p.idCategories = {2};
        p.shopIds = {1};
        p.langues = {ProduitLangue{.idProduit = id, .idLangue = 1, .nom = p.nom,
                                   .urlReecrite = QStringLiteral("produit-%1").arg(id)}};
        liste.append(p);
    }
    return liste;
}

// The product id of a PUT's path ("/api/products/42").
qint64 produitDuChemin(QByteArrayView chemin)
{
    return chemin.sliced(chemin.lastIndexOf('/') + 1).toLongLong();
}

// Runs one pass and waits for it to publish an empty pending list.
void passer(GestionnaireQueueModifications* queue)
{
    QEventLoop boucle;
    bool vide = false;
    const QMetaObject::Connection lien = QObject::connect(
        queue, &GestionnaireQueueModifications::streamModificationsEnAttente,
        [&](const QList<JournalModification>& restantes) {
            if (restantes.isEmpty()) {
                vide = true;
                boucle.quit();
            }
        });
    QTimer::singleShot(std::chrono::minutes(10), &boucle, &QEventLoop::quit);
    queue->traiterModificationsEnAttenteMaintenant();
    boucle.exec();
    QObject::disconnect(lien);
    if (!vide)
        throw std::runtime_error("the pass did not empty the pending list");
}

// The recorded requests again, in order, through the request layer; the ids of the products
// the acknowledged PUTs wrote, summed.
QCoro::Task<long long> renvoyer(QString adresse, QList<tests::RequeteRecue> requetes)
{
    long long somme = 0;
    for (const tests::RequeteRecue& r : requetes) {
        RequeteHttp requete;
        requete.methode = r.methode.toUtf8();
        requete.url = adresse + r.chemin + QLatin1Char('?') + r.requeteBrute;
        for (const auto& [nom, valeur] : r.entetes) {
            if (nom == QLatin1String("authorization") || nom == QLatin1String("content-type")
                || nom == QLatin1String("output-format") || nom == QLatin1String("accept"))
                requete.entetes.inserer(nom, valeur);
        }
        requete.corps = r.corps;
        const ReponseHttp reponse = co_await HelperWorkerApi::envoyer(requete);
        if (reponse.statut != 200)
            throw std::runtime_error("HTTP " + std::to_string(reponse.statut) + " on " + r.chemin.toStdString());
        if (r.methode == QLatin1String("PUT"))
            somme += produitDuChemin(r.chemin.toUtf8());
    }
    co_return somme;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it.
    reglerAllocationMemoire();
    QCoreApplication application(argc, argv);
    // "--modifications=N": the backlog's size (10000 by default, 30 with --petit).
    int nombre = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--modifications=", 16) == 0) {
            nombre = std::atoi(argv[i] + 16);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    bench::Options options = bench::Options::lire(argc, argv);
    if (nombre <= 0)
        nombre = options.petit ? 30 : 10000;
    if (bench::estProcessusDouble(argc, argv)) {
        tests::DoubleBoutique boutique;
        remplirDouble(boutique, nombre);
        return bench::servirDouble(boutique);
    }
    // A pass over the full backlog takes a while: fewer rounds than the readers' benchmarks.
    if (!options.petit)
        options.repetitions = 5;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    bool concluant = false;
    {
        bench::DoubleEnProcessus double_({QStringLiteral("--modifications=%1").arg(nombre)});
        const Serveur serveur = double_.serveurWebservice();
        ApplicationQueue app(serveur);
        bench::attendre(app.produits->sauvegarderProduits(produitsLocaux(nombre)));
        QList<tests::RequeteRecue> requetes;

        // The backlog journalled afresh and an empty request log before each pass.
        const std::function<void()> preparer = [&] {
            bench::attendre(app.journal->viderTout());
            for (qint64 id = 1; id <= nombre; ++id) {
                JournalModification e;
                e.typeEntite = TypeEntite::produit;
                e.idEntite = id;
                e.nomEntite = QStringLiteral("Produit %1").arg(id);
                e.champModifie = QStringLiteral("price");
                e.ancienneValeur = QStringLiteral("10");
                e.nouvelleValeur = QStringLiteral("12.5");
                e.dateModification = DateHeure::maintenant();
                e.serveur = serveur.nom;
                e.idShop = 1;
                bench::attendre(app.journal->sauvegarderModification(e));
            }
            double_.viderRequetes();
            app.base.debug->viderMessages();
        };
        const std::function<long long()> passe = [&] {
            passer(app.queue.get());
            long long somme = 0;
            for (const QByteArray& chemin : double_.chemins("PUT"))
                somme += produitDuChemin(chemin);
            if (requetes.isEmpty())
                requetes = double_.requetes();
            const QList<StatutSynchronisation> envoyees{StatutSynchronisation::synchronise};
            if (bench::attendre(app.journal->lireModificationsParStatut(envoyees)).size() != nombre)
                throw std::runtime_error("not every change was acknowledged");
            return somme;
        };
        const std::function<long long()> boucle = [&] { return bench::attendre(renvoyer(double_.adresse, requetes)); };
        bench::Comparaison comparaison;
        comparaison.nomBrut = "requetes_seules";
        concluant = bench::comparerEtConclure("passe_queue", options.repetitions, comparaison, passe, boucle, preparer);
        if (concluant)
            std::printf("requests: %lld\n", static_cast<long long>(requetes.size()));
    }
    LocalisateurServices::instance().reinitialiser();
    return concluant ? 0 : 1;
}
