// The memory a catalogue synchronisation takes: a forced full-mode obtenirProduits over the web
// service of the shop double, whose product collection answers come to about 50 MB (long
// descriptions in two languages), into a fresh cache. Measured as the growth of the process's
// peak resident size over the idle process (the services ready), against the size of the
// product collection's bodies; it must stay within three times the answer.
// The double runs in a process of its own, this program started again with "--double-seul", as
// the real shop is another process: what it builds to answer is not counted as the program's.
// "--petit" runs the same on a small catalogue without holding it to the limit: there the
// fixed costs of a first read (thread stacks, SQLite's page cache) outweigh the answer.
#include "support_synchronisation.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSocketNotifier>
#include <QUrl>
#include <QCoro/QCoroNetworkReply>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr double croissanceMaxParOctetRepondu = 3.0;
constexpr char optionDoubleSeul[] = "--double-seul";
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

// The double's process: fills the catalogue and serves it, its address the first line of its
// output. Each "requetes" line read then answers the product GETs received so far, one JSON
// object a line, and an empty line; "vider" forgets them (an empty line). It ends with its input.
int servirDouble(bool petit)
{
    tests::DoubleBoutique boutique;
    remplirCatalogue(boutique, petit);
    std::printf("%s\n", qPrintable(boutique.adresse()));
    std::fflush(stdout);
    QSocketNotifier entree(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entree, &QSocketNotifier::activated, [&boutique, &entree] {
        char ligne[64];
        if (!std::fgets(ligne, sizeof ligne, stdin)) {
            entree.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        const QByteArray commande = QByteArray(ligne).trimmed();
        if (commande == "vider")
            boutique.viderRequetes();
        if (commande != "requetes") {
            std::printf("\n");
            std::fflush(stdout);
            return;
        }
        for (const tests::RequeteRecue& r : boutique.requetes(QStringLiteral("/api/products"))) {
            if (r.methode != QLatin1String("GET"))
                continue;
            QJsonObject entetes;
            for (const auto& [nom, valeur] : r.entetes) {
                if (entetesRepris.contains(nom))
                    entetes.insert(nom, valeur);
            }
            const QJsonObject requete{{QStringLiteral("chemin"), r.chemin},
                                      {QStringLiteral("requete"), r.requeteBrute},
                                      {QStringLiteral("entetes"), entetes}};
            std::printf("%s\n", QJsonDocument(requete).toJson(QJsonDocument::Compact).constData());
        }
        std::printf("\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

// The double in its own process, for as long as this lives.
class DoubleEnProcessus {
public:
    explicit DoubleEnProcessus(bool petit)
    {
        _processus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QString::fromLatin1(optionDoubleSeul)};
        if (petit)
            arguments.append(QStringLiteral("--petit"));
        _processus.start(QCoreApplication::applicationFilePath(), arguments);
        adresse = QString::fromUtf8(lireLigne());
        if (!adresse.startsWith(QLatin1String("http://")))
            throw std::runtime_error("the double gave no address");
    }

    ~DoubleEnProcessus()
    {
        _processus.closeWriteChannel();
        if (!_processus.waitForFinished(30000))
            _processus.kill();
    }

    DoubleEnProcessus(const DoubleEnProcessus&) = delete;
    DoubleEnProcessus& operator=(const DoubleEnProcessus&) = delete;

    // Its web-service profile, as the double gives it to the tests.
    Serveur serveurWebservice() const
    {
        Serveur serveur;
        serveur.identifiant = QStringLiteral("double-webservice");
        serveur.nom = QStringLiteral("Double double-webservice");
        serveur.adresse = QStringLiteral("127.0.0.1");
        serveur.nomBaseDonnees = QStringLiteral("boutique");
        serveur.utilisateurMysql = QStringLiteral("boutique");
        serveur.urlApi = adresse + QStringLiteral("/api");
        serveur.cleApi = tests::DoubleBoutique::cleParDefaut;
        serveur.typeApi = TypeApi::webservice;
        serveur.modeConnexion = ModeConnexion::apiSeul;
        return serveur;
    }

    void viderRequetes()
    {
        _processus.write("vider\n");
        lireLigne();
    }

    // The product GETs it received.
    QList<tests::RequeteRecue> requetesProduits()
    {
        _processus.write("requetes\n");
        QList<tests::RequeteRecue> requetes;
        for (QByteArray ligne = lireLigne(); !ligne.isEmpty(); ligne = lireLigne()) {
            const QJsonObject objet = QJsonDocument::fromJson(ligne).object();
            tests::RequeteRecue r;
            r.methode = QStringLiteral("GET");
            r.chemin = objet.value(QStringLiteral("chemin")).toString();
            r.requeteBrute = objet.value(QStringLiteral("requete")).toString();
            const QJsonObject entetes = objet.value(QStringLiteral("entetes")).toObject();
            for (auto e = entetes.begin(); e != entetes.end(); ++e)
                r.entetes.append({e.key(), e.value().toString()});
            requetes.append(r);
        }
        return requetes;
    }

    QString adresse;

private:
    QByteArray lireLigne()
    {
        while (!_processus.canReadLine()) {
            if (!_processus.waitForReadyRead(300000))
                throw std::runtime_error("the double's process gave no answer");
        }
        return _processus.readLine().trimmed();
    }

    QProcess _processus;
};

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it.
    reglerAllocationMemoire();
    QCoreApplication application(argc, argv);
    const bench::Options options = bench::Options::lire(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], optionDoubleSeul) == 0)
        return servirDouble(options.petit);
    const int nombreProduits = options.petit ? 40 : 3000;

    bool concluant = false;
    {
        DoubleEnProcessus double_(options.petit);
        bench::Application app(double_.serveurWebservice());
        double_.viderRequetes();

        malloc_trim(0);
        const qint64 repos = champStatut("VmRSS");
        remettrePicAZero();
        const QList<Produit> lus =
            bench::attendre(app.service->obtenirProduits(ServiceProduits::optionsCompletes(), true, QVariant()));
        const qint64 pic = champStatut("VmHWM");

        QNetworkAccessManager reseau;
        const QList<tests::RequeteRecue> gets = double_.requetesProduits();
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
