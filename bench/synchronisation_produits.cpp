// Synchronising the product catalogue: a forced full-mode obtenirProduits over the web service
// of the shop double (running in a thread of its own, a few thousand products with their
// translations, combinations and stock, one shop) into a fresh cache (download, parse, save,
// mark), against the download and the parsing alone: the same GETs the synchronisation made,
// taken from the double's request log, sent again one after the other and each body parsed
// with QJsonDocument.
#include "support_bench.h"

#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "services/data_management/service_produits.h"
#include "support/double_en_fil.h"
#include "support/double_boutique.h"
#include "support/double_boutique_catalogue.h"
#include "support/double_boutique_produits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>
#include <QCoro/QCoroNetworkReply>

namespace {

// A language field as the shop lists it: [{"id": 1, "value": "…"}, …].
QVariantList languesSynchronisation(const QList<QPair<qint64, QString>>& textes)
{
    QVariantList liste;
    for (const auto& [id, texte] : textes)
        liste.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), id}, {QStringLiteral("value"), texte}}));
    return liste;
}

// The double's catalogue: products with two combinations each, their stock rows.
void remplirDoubleSynchronisation(tests::DoubleBoutique& boutique, int nombre)
{
    boutique.ajouterElement(QStringLiteral("categories"), Ligne{{"id", 2}});
    qint64 idStock = 0;
    for (qint64 id = 1; id <= nombre; ++id) {
        const QVariantList declinaisons{QVariant::fromValue(Ligne{{"id", id * 10 + 1}}),
                                        QVariant::fromValue(Ligne{{"id", id * 10 + 2}})};
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 2}})}},
                                 {"combinations", declinaisons}};
        const QString nom = QStringLiteral("Produit %1").arg(id);
        boutique.ajouterElement(
            QStringLiteral("products"),
            Ligne{{"id", id}, {"id_category_default", 2}, {"price", QStringLiteral("%1.500000").arg(10 + id % 90)},
                  {"wholesale_price", "4.000000"}, {"active", "1"}, {"state", 1}, {"id_shop_default", 1},
                  {"visibility", "both"}, {"condition", "new"}, {"minimal_quantity", 1},
                  {"reference", QStringLiteral("REF-%1").arg(id)}, {"ean13", QStringLiteral("370000%1").arg(id, 7, 10, QLatin1Char('0'))},
                  {"name", languesSynchronisation({{1, nom}, {2, nom + " (en)"}})},
                  {"link_rewrite", languesSynchronisation({{1, "produit-" + QString::number(id)}})},
                  {"description_short", languesSynchronisation({{1, "<p>Une description courte.</p>"},
                                                              {2, "<p>A short description.</p>"}})},
                  {"description", languesSynchronisation({{1, "<p>Une longue description du produit, avec plusieurs "
                                                            "phrases qui tiennent la place d'un vrai texte.</p>"},
                                                        {2, "<p>A long description of the product.</p>"}})},
                  {"associations", QVariant::fromValue(associations)}});
        for (qint64 n : {1, 2}) {
            const qint64 idDeclinaison = id * 10 + n;
            boutique.ajouterElement(
                QStringLiteral("combinations"),
                Ligne{{"id", idDeclinaison}, {"id_product", id}, {"reference", QStringLiteral("REF-%1-%2").arg(id).arg(n)},
                      {"price", "1.500000"}, {"minimal_quantity", 1}, {"default_on", n == 1 ? "1" : "0"},
                      {"associations", QVariant::fromValue(Ligne{{"product_option_values",
                                                                  QVariantList{QVariant::fromValue(Ligne{{"id", n}})}}})}});
            boutique.ajouterElement(QStringLiteral("stock_availables"),
                                    Ligne{{"id", ++idStock}, {"id_product", id}, {"id_product_attribute", idDeclinaison},
                                          {"id_shop", 1}, {"id_shop_group", 0}, {"quantity", (id + n) % 40},
                                          {"depends_on_stock", "0"}, {"out_of_stock", 2}, {"location", ""}});
        }
    }
}

// The application's services with the double as the current, connected server, every
// operation through the web service and the products mode full.
struct Application : bench::ApplicationBench {
    std::shared_ptr<ServiceProduits> service;

    explicit Application(Serveur serveur)
    {
        // Reads lay the values still waiting in the journal over the rows they save.
        LocalisateurServices::instance().enregistrerSingleton<WorkerJournalSqlite>(
            std::make_shared<WorkerJournalSqlite>(base.base));
        service = std::make_shared<ServiceProduits>(base.debug, produits);
        connecter(serveur);
        bench::attendre(methodes->definirModeRecuperationGlobal(ModeRecuperationDonnees::full));
    }
};

long long sommeProduits(const QList<Produit>& produits)
{
    long long s = 0;
    for (const Produit& p : produits) {
        s += p.idProduit;
        for (const DeclinaisonProduit& d : p.declinaisons)
            s += d.idDeclinaison + d.stock;
    }
    return s;
}

qint64 entierJson(const QJsonValue& v)
{
    return v.isString() ? v.toString().toLongLong() : v.toVariant().toLongLong();
}

// The ids of the products and combinations and the combinations' quantities of one body; a
// stock row already counted in an earlier body (the products' own read lists every row of
// them) counts once.
long long sommeCorps(const QByteArray& corps, QSet<qint64>& stocksVus)
{
    const QJsonObject racine = QJsonDocument::fromJson(corps).object();
    long long s = 0;
    for (const QJsonValue v : racine.value(QStringLiteral("products")).toArray())
        s += entierJson(v.toObject().value(QStringLiteral("id")));
    for (const QJsonValue v : racine.value(QStringLiteral("combinations")).toArray())
        s += entierJson(v.toObject().value(QStringLiteral("id")));
    for (const QJsonValue v : racine.value(QStringLiteral("stock_availables")).toArray()) {
        const QJsonObject stock = v.toObject();
        const qint64 idStock = entierJson(stock.value(QStringLiteral("id")));
        if (entierJson(stock.value(QStringLiteral("id_product_attribute"))) > 0 && !stocksVus.contains(idStock)) {
            stocksVus.insert(idStock);
            s += entierJson(stock.value(QStringLiteral("quantity")));
        }
    }
    return s;
}

// The GETs again, in order, with their headers; every body parsed.
QCoro::Task<long long> rejouer(QNetworkAccessManager* reseau, QString adresse, QList<tests::RequeteRecue> requetes)
{
    long long s = 0;
    QSet<qint64> stocksVus;
    for (const tests::RequeteRecue& r : requetes) {
        QUrl url(adresse + r.chemin);
        url.setQuery(r.requeteBrute, QUrl::StrictMode);
        QNetworkRequest requete(url);
        for (const auto& [nom, valeur] : r.entetes) {
            if (nom == QLatin1String("authorization") || nom == QLatin1String("output-format") || nom == QLatin1String("accept"))
                requete.setRawHeader(nom.toUtf8(), valeur.toUtf8());
        }
        std::unique_ptr<QNetworkReply> reponse(reseau->get(requete));
        co_await qCoro(reponse.get()).waitForFinished();
        if (reponse->error() != QNetworkReply::NoError)
            throw std::runtime_error(reponse->errorString().toStdString());
        s += sommeCorps(reponse->readAll(), stocksVus);
    }
    co_return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // "--produits=N": the catalogue's size (3000 by default, 40 with --petit).
    int nombreProduits = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--produits=", 11) == 0) {
            nombreProduits = std::atoi(argv[i] + 11);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    const bench::Options options = bench::Options::lire(argc, argv);
    if (nombreProduits <= 0)
        nombreProduits = options.petit ? 40 : 3000;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    bool concluant = false;
    {
        tests::DoubleEnFil double_([nombreProduits](tests::DoubleBoutique& boutique) {
            boutique.ajouterRessource(tests::ressourceCategories());
            boutique.ajouterRessource(tests::ressourceProduits());
            boutique.ajouterRessource(tests::ressourceDeclinaisons());
            boutique.ajouterRessource(tests::ressourceStocks());
            remplirDoubleSynchronisation(boutique, nombreProduits);
        });
        Serveur serveur;
        QString adresse;
        double_.dans([&] {
            serveur = double_.boutique().serveurWebservice();
            adresse = double_.boutique().adresse();
        });
        Application app(serveur);
        QNetworkAccessManager reseau;
        QList<tests::RequeteRecue> gets;

        // A fresh cache and an empty request log before each synchronisation.
        const std::function<void()> preparer = [&] {
            bench::attendre(app.produits->viderTout());
            double_.dans([&] { double_.boutique().viderRequetes(); });
            app.base.debug->viderMessages();
        };
        const std::function<long long()> synchroniser = [&] {
            const QList<Produit> lus = bench::attendre(
                app.service->obtenirProduits(ServiceProduits::optionsCompletes(), true, QVariant()));
            return sommeProduits(lus);
        };
        const std::function<long long()> telecharger = [&] {
            if (gets.isEmpty()) {
                double_.dans([&] {
                    for (const tests::RequeteRecue& r : double_.boutique().requetes()) {
                        if (r.methode == QLatin1String("GET"))
                            gets.append(r);
                    }
                });
            }
            return bench::attendre(rejouer(&reseau, adresse, gets));
        };
        bench::Comparaison comparaison;
        comparaison.nomBrut = "telechargement_et_analyse";
        concluant = bench::comparerEtConclure("synchronisation_produits", options.repetitions, comparaison, synchroniser,
                                              telecharger, preparer);
        if (concluant)
            std::printf("requests: %lld\n", static_cast<long long>(gets.size()));
    }
    LocalisateurServices::instance().reinitialiser();
    return concluant ? 0 : 1;
}
