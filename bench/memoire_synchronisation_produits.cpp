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
#include "support_synchronisation.h"

#include <QFile>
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

// A field of /proc/self/status ("VmRSS", "VmHWM"), in bytes.
qint64 champStatut(const char* nom)
{
    QFile statut(QStringLiteral("/proc/self/status"));
    if (!statut.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/status");
    const QByteArray prefixe = QByteArray(nom) + ':';
    for (const QByteArray& ligne : statut.readAll().split('\n')) {
        if (ligne.startsWith(prefixe))
            return ligne.mid(prefixe.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    throw std::runtime_error(std::string("no ") + nom + " in /proc/self/status");
}

// Brings the peak resident size down to the current one, so the next peak is the read's own.
void remettrePicAZero()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        throw std::runtime_error("cannot reset the peak resident size (/proc/self/clear_refs)");
}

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
        const qint64 repos = champStatut("VmRSS");
        remettrePicAZero();
        const QList<Produit> lus =
            bench::attendre(app.service->obtenirProduits(ServiceProduits::optionsCompletes(), true, QVariant()));
        const qint64 pic = champStatut("VmHWM");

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
