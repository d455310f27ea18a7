// Synchronising the product catalogue: a forced full-mode obtenirProduits over the web service
// of the shop double (running in a thread of its own, a few thousand products with their
// translations, combinations and stock, one shop) into a fresh cache (download, parse, save,
// mark), against the download and the parsing alone: the same GETs the synchronisation made,
// taken from the double's request log, sent again one after the other and each body parsed
// with QJsonDocument.
// Then the longest gap of the UI thread's processor time while a synchronisation runs (at most
// 100 ms in the full run, as for the page's opening) and while one category is read again from
// the cache it filled (at most 50 ms), checked.
#include "ecart_route.h"
#include "plateforme/taches.h"
#include "support_synchronisation.h"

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

using bench::Application;
using bench::remplirDoubleSynchronisation;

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

// The products read as the products page asks them, `fini` set once they are in.
QCoro::Task<> lireProduits(std::shared_ptr<ServiceProduits> service, bool forcer, QVariant categories, bool* fini)
{
    // Let go off the UI thread, as the products page does with a list it replaces.
    libererHorsFil(std::make_shared<QList<Produit>>(
        co_await service->obtenirProduits(ServiceProduits::optionsCompletes(), forcer, categories)));
    *fini = true;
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
    // The allocator as the program sets it.
    reglerAllocationMemoire();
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

        preparer();
        bool synchronise = false;
        const bench::Ecart synchronisation = bench::ecartPendant(
            [&] { demarrerDetache(lireProduits(app.service, true, QVariant(), &synchronise)); },
            [&] { return synchronise; });
        concluant = bench::dansLesTemps("synchronisation", synchronisation, options.petit, 100) && synchronise && concluant;
        bool lue = false;
        const bench::Ecart categorie = bench::ecartPendant(
            [&] { demarrerDetache(lireProduits(app.service, false, QVariant::fromValue<qint64>(2), &lue)); },
            [&] { return lue; });
        concluant = bench::dansLesTemps("categorieDepuisLeCache", categorie, options.petit) && lue && concluant;
    }
    LocalisateurServices::instance().reinitialiser();
    return concluant ? 0 : 1;
}
