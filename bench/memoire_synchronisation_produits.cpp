// The memory a catalogue synchronisation takes: a forced full-mode obtenirProduits over the web
// service of the shop double, whose product collection answers come to about 50 MB (long
// descriptions in two languages), into a fresh cache. Measured as the growth of the process's
// peak resident size over the idle process (the services ready), against the size of the
// product collection's bodies; it must stay within three times the answer.
// The double runs in a process of its own, this program started again with "--double-seul", as
// the real shop is another process: what it builds to answer is not counted as the program's.
// "--petit" runs the same on a small catalogue without holding it to the limit: there the
// fixed costs of a first read (thread stacks, SQLite's page cache) outweigh the answer.
#include "double_en_processus.h"
#include "support/pic_memoire.h"
#include "support_synchronisation.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QCoro/QCoroNetworkReply>

#include <cstdio>
#include <malloc.h>

namespace {

constexpr double croissanceMaxParOctetRepondu = 3.0;
// The headers a product GET is asked again with, to measure its answer.
const QStringList entetesRepris{QStringLiteral("authorization"), QStringLiteral("output-format"), QStringLiteral("accept")};

// The bodies of the product collection's GETs, downloaded again: the size of the answer read.
QCoro::Task<qint64> tailleReponsesProduits(QNetworkAccessManager* reseau, QString adresse,
                                          QList<tests::RequeteRecue> requetes)
{
    qint64 taille = 0;
    for (const tests::RequeteRecue& r : requetes) {
        QUrl url(adresse + r.chemin);
        url.setQuery(r.requeteBrute, QUrl::StrictMode);
        QNetworkRequest requete(url);
        for (const auto& [nom, valeur] : r.entetes) {
            if (entetesRepris.contains(nom))
                requete.setRawHeader(nom.toUtf8(), valeur.toUtf8());
        }
        std::unique_ptr<QNetworkReply> reponse(reseau->get(requete));
        co_await qCoro(reponse.get()).waitForFinished();
        if (reponse->error() != QNetworkReply::NoError)
            throw std::runtime_error(reponse->errorString().toStdString());
        taille += reponse->readAll().size();
    }
    co_return taille;
}

// The catalogue: about 16 KB of description per product in UTF-8, a few accented letters among them.
void remplirCatalogue(tests::DoubleBoutique& boutique, bool petit)
{
    const QString texteLong =
        QStringLiteral("<p>Une très longue description, détaillée, du produit. </p>").repeated(petit ? 40 : 140);
    boutique.ajouterRessource(tests::ressourceCategories());
    boutique.ajouterRessource(tests::ressourceProduits());
    boutique.ajouterRessource(tests::ressourceDeclinaisons());
    boutique.ajouterRessource(tests::ressourceStocks());
    bench::remplirDoubleSynchronisation(boutique, petit ? 40 : 3000, texteLong);
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it.
    reglerAllocationMemoire();
    QCoreApplication application(argc, argv);
    const bench::Options options = bench::Options::lire(argc, argv);
    if (bench::estProcessusDouble(argc, argv)) {
        tests::DoubleBoutique boutique;
        remplirCatalogue(boutique, options.petit);
        return bench::servirDouble(boutique);
    }
    const int nombreProduits = options.petit ? 40 : 3000;

    bool concluant = false;
    {
        bench::DoubleEnProcessus double_(options.petit ? QStringList{QStringLiteral("--petit")} : QStringList());
        bench::Application app(double_.serveurWebservice());
        double_.viderRequetes();

        malloc_trim(0);
        const qint64 repos = tests::remettrePicMemoire();
        const QList<Produit> lus =
            bench::attendre(app.service->obtenirProduits(ServiceProduits::optionsCompletes(), true, QVariant()));
        const qint64 pic = tests::champStatutProcessus("VmHWM");

        QNetworkAccessManager reseau;
        QList<tests::RequeteRecue> gets;
        for (const tests::RequeteRecue& r : double_.requetes()) {
            if (r.methode == QLatin1String("GET") && r.chemin.startsWith(QLatin1String("/api/products")))
                gets.append(r);
        }
        const qint64 reponse = bench::attendre(tailleReponsesProduits(&reseau, double_.adresse, gets));
        const double facteur = reponse > 0 ? static_cast<double>(pic - repos) / static_cast<double>(reponse) : 0;
        std::printf("products read: %lld\nproduct answers: %.1f MB in %lld GETs\nidle resident: %.1f MB\n"
                    "peak resident: %.1f MB\ngrowth: %.1f MB\ngrowth per answer byte: %.2f\n",
                    static_cast<long long>(lus.size()), reponse / 1e6, static_cast<long long>(gets.size()), repos / 1e6,
                    pic / 1e6, (pic - repos) / 1e6, facteur);
        concluant = lus.size() == nombreProduits && reponse > 0
                    && (options.petit || facteur <= croissanceMaxParOctetRepondu);
        if (!concluant)
            std::fprintf(stderr, "memoire_synchronisation_produits: %lld products read of %d, growth %.2f times the answer "
                                 "(at most %.1f)\n",
                         static_cast<long long>(lus.size()), nombreProduits, facteur, croissanceMaxParOctetRepondu);
    }
    LocalisateurServices::instance().reinitialiser();
    return concluant ? 0 : 1;
}
