// The description editor's reading and writing against Qt's own: descriptions of 100 KB and
// 1 MB shaped as shops write them (headings, paragraphs with bold, links and colours, lists,
// tables, images, markup the page keeps as opaque boxes, a line break between blocks; 10 and
// 100 KB with "--petit"), loaded into the editor's document and written back as HTML, against
// QTextDocument::setHtml and toHtml of the same text. Both sides read the same description;
// what they write differs in form (Qt adds its own styles), so the checksum is the length read.
// Then the editor widget with the larger description, shown: the time of a switch to code
// mode, untouched and after an edit, of a switch back (a load), and the longest stretch of the
// UI thread without a tick of a 10 ms timer after each, until the page is laid out and the
// code view filled.
#include "support_bench.h"
#include "support/ecart_defilement.h"

#include "presentation/widgets/editeur_html/document_editeur.h"
#include "presentation/widgets/editeur_html/ecrivain_html.h"
#include "presentation/widgets/editeur_html/editeur_html_riche.h"
#include "presentation/widgets/editeur_html/lecteur_html.h"
#include "presentation/widgets/editeur_html/vue_editeur_riche.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

namespace {

QString descriptionBench(qsizetype taille)
{
    QString description;
    description.reserve(taille + 2048);
    for (int i = 0; description.size() < taille; ++i) {
        description += QStringLiteral(
                           "<h2>Caractéristiques %1</h2>\n"
                           "<p>Structure en <strong>teck massif</strong> huilé, toile <em>déperlante</em> et coussin "
                           "amovible ; <a href=\"https://boutique.test/entretien-%1\">conseils d'entretien</a>, "
                           "<span style=\"color: #f44336;\">offre limitée</span>. Poids &lt; 12 kg.</p>\n"
                           "<ul><li>Dimensions : 190 × 62 × 35 cm</li><li>Coloris : sable, ardoise</li></ul>\n"
                           "<table border=\"1\"><tr><td>Garantie</td><td>%1 ans</td></tr>"
                           "<tr><td>Montage</td><td>Livrée montée</td></tr></table>\n"
                           "<p><img src=\"https://boutique.test/img/p/%1/%1-large_default.jpg\" width=\"320\" "
                           "height=\"160\" align=\"center\"></p>\n"
                           "<div class=\"row promo\" style=\"margin: 0 -15px\"><p>Livraison offerte dès 80 €</p></div>\n")
                           .arg(i);
    }
    return description;
}

// The time of the call itself, then the longest stretch of the UI thread's processor time
// without a tick of a 10 ms timer over the next second, and on until the page is laid out (the
// work the call left to the event loop, such as the layout of the page), with the time that took.
struct Mesure {
    double appelMs = 0;
    qint64 appelFilMs = 0;
    qint64 ecartMs = 0;
    qint64 pageFinieMs = -1;
};

bool pageFinie(const EditeurHtmlRiche& editeur)
{
    return editeur.vue()->document()->lastBlock().layout()->lineCount() > 0 && !editeur.conversionEnCours();
}

Mesure mesurer(const EditeurHtmlRiche& editeur, const std::function<void()>& action)
{
    Mesure mesure;
    QElapsedTimer chrono;
    chrono.start();
    const qint64 filAvant = tests::tempsFilMs();
    action();
    mesure.appelMs = static_cast<double>(chrono.nsecsElapsed()) / 1e6;
    qint64 filPrecedent = tests::tempsFilMs();
    mesure.appelFilMs = filPrecedent - filAvant;
    QTimer battement;
    battement.setTimerType(Qt::PreciseTimer);
    battement.setInterval(10);
    QObject::connect(&battement, &QTimer::timeout, [&] {
        const qint64 fil = tests::tempsFilMs();
        mesure.ecartMs = std::max(mesure.ecartMs, fil - filPrecedent);
        filPrecedent = fil;
    });
    QElapsedTimer depuis;
    depuis.start();
    QEventLoop boucle;
    QObject::connect(&battement, &QTimer::timeout, [&] {
        if (mesure.pageFinieMs < 0 && pageFinie(editeur))
            mesure.pageFinieMs = depuis.elapsed();
        if ((depuis.elapsed() >= 1000 && mesure.pageFinieMs >= 0) || depuis.elapsed() >= 20000)
            boucle.quit();
    });
    battement.start();
    boucle.exec();
    return mesure;
}

} // namespace

int main(int argc, char** argv)
{
    reglerAllocationMemoire();
    QApplication application(argc, argv);
    const bench::Options options = bench::Options::lire(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const QList<std::pair<std::string, qsizetype>> tailles =
        options.petit ? QList<std::pair<std::string, qsizetype>>{{"10 Ko", 10 * 1024}, {"100 Ko", 100 * 1024}}
                      : QList<std::pair<std::string, qsizetype>>{{"100 Ko", 100 * 1024}, {"1 Mo", 1024 * 1024}};
    QList<QString> descriptions;
    for (const auto& taille : tailles)
        descriptions.append(descriptionBench(taille.second));
    std::vector<bench::Comparaison> comparaisons(tailles.size());
    for (qsizetype i = 0; i < tailles.size(); ++i) {
        comparaisons[i].nomBrut = "QTextDocument";
        const QString description = descriptions.at(i);
        bench::comparer(
            "editeur " + tailles.at(i).first, options.repetitions, &comparaisons[i],
            [description] {
                DocumentEditeur document;
                LecteurHtml::charger(document, description);
                static_cast<void>(EcrivainHtml::ecrire(document));
                return static_cast<long long>(description.size());
            },
            [description] {
                QTextDocument document;
                document.setHtml(description);
                static_cast<void>(document.toHtml());
                return static_cast<long long>(description.size());
            });
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool concluant = true;
    for (qsizetype i = 0; i < tailles.size(); ++i) {
        const std::string nom = "editeur " + tailles.at(i).first;
        if (!bench::conclure(nom.c_str(), comparaisons[i])) {
            concluant = false;
            continue;
        }
        const double ratio = bench::mediane(comparaisons[i].notre) / bench::mediane(comparaisons[i].brut);
        if (!options.petit && ratio > 3) {
            std::fprintf(stderr, "%s: ratio %.2f (3 at most)\n", nom.c_str(), ratio);
            concluant = false;
        }
    }

    // The widget with the larger description: each switch on the UI thread.
    const QString grande = descriptions.last();
    EditeurHtmlRiche editeur(grande, Qt::blue, {});
    editeur.resize(1000, 700);
    const Mesure affichage = mesurer(editeur, [&] { editeur.show(); });
    const Mesure versCode = mesurer(editeur, [&] { editeur.basculerMode(true); });
    const Mesure versPage = mesurer(editeur, [&] { editeur.basculerMode(false); });
    QTextCursor fin(editeur.vue()->document());
    fin.movePosition(QTextCursor::End);
    const Mesure saisie = mesurer(editeur, [&] { fin.insertText(QStringLiteral("x")); });
    const Mesure lectureModifiee = mesurer(editeur, [&] { static_cast<void>(editeur.obtenirHtml()); });
    const Mesure versCodeModifie = mesurer(editeur, [&] { editeur.basculerMode(true); });
    const auto afficher = [](const char* nom, const Mesure& m) {
        std::printf("%s: appel %.1f ms (%lld ms du fil), puis au plus %lld ms du fil sans battement (page mise en page "
                    "après %lld ms)\n",
                    nom, m.appelMs, static_cast<long long>(m.appelFilMs), static_cast<long long>(m.ecartMs),
                    static_cast<long long>(m.pageFinieMs));
    };
    afficher("affichage", affichage);
    afficher("vers le code, intact", versCode);
    afficher("vers la page (chargement)", versPage);
    afficher("saisie d'un caractere", saisie);
    afficher("lecture du html modifie", lectureModifiee);
    afficher("vers le code, modifie", versCodeModifie);
    return concluant ? 0 : 1;
}
