// The import dialog at scale. A 10,000-row product file of 20 mapped columns (1,000 with
// "--petit"), as CSV and as XLSX, half of its rows naming a product id that an in-memory set
// answers: the time from the file dropped on the dialog to its preview shown (the file read,
// the proposed mapping, the rows prepared with their existence checks, the preview's model and
// totals) against reading the same file alone. Then the import table of 50,000 rows (5,000):
// its rows built from the prepared rows and every cell read through the grid's data(), against
// a plain loop over the same rows; the table scrolled offscreen page by page while a 10 ms
// timer watches the UI thread (its processor gap at most 50 ms, checked in the full run); and
// the cost of one row's status change during a run, in a table of 10 rows and of 10,000. Last,
// a file of the widest sheet a workbook holds (16,384 columns): the UI thread's longest gap
// while it is dropped, read and its mapping shown, then while the mapping is scrolled (at most
// 50 ms of processor time each, checked in the full run).
#include "ecart_route.h"
#include "support_bench.h"
#include "support/depot_fichiers.h"
#include "support/ecart_defilement.h"

#include "plateforme/selecteur_fichiers.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/dialogs/tableaux_import.h"
#include "presentation/widgets/dialogs/zone_depot_import.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "services/utils/ecriture_export.h"
#include "services/utils/resultat_import_ligne.h"
#include "services/utils/service_import.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <malloc.h>

namespace {

const QStringList colonnesProduitsBench{
    "Product ID", "Active (0/1)", "Name *", "Categories (x,y,z...)", "Price tax excluded", "Tax rules ID",
    "Wholesale price", "Reference #", "Supplier", "Manufacturer", "EAN13", "Quantity", "Minimal quantity", "Weight",
    "Width", "Height", "Depth", "Summary", "Description", "Meta title"};

QList<QStringList> lignesProduitsBench(int nombre)
{
    QList<QStringList> lignes;
    lignes.reserve(nombre);
    for (int i = 1; i <= nombre; ++i) {
        lignes.append({i % 2 ? QString::number(i) : QString(), QStringLiteral("1"), QStringLiteral("Produit %1").arg(i),
                       QStringLiteral("Cuisine,Salon"), QString::number(i % 97 + 0.5), QStringLiteral("1"),
                       QString::number(i % 53 + 0.25), QStringLiteral("REF-%1").arg(i), QStringLiteral("Fournisseur %1").arg(i % 7),
                       QStringLiteral("Marque %1").arg(i % 11), QStringLiteral("3760000%1").arg(i, 6, 10, QLatin1Char('0')),
                       QString::number(i % 40), QStringLiteral("1"), QStringLiteral("0.35"), QStringLiteral("10"),
                       QStringLiteral("12"), QStringLiteral("8"), QStringLiteral("Résumé du produit %1").arg(i),
                       QStringLiteral("Description longue du produit %1, en porcelaine fine.").arg(i),
                       QStringLiteral("Produit %1 — boutique").arg(i)});
    }
    return lignes;
}

// No file dialog in a benchmark: files are dropped.
class SelecteurFichiersBench : public SelecteurFichiers {
public:
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString, QString, QStringList) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList, std::optional<QString>) override
    {
        co_return std::nullopt;
    }
};

// Waits in the event loop, as the program does, looking every millisecond: a wait that spins
// takes a core from the thread that reads the file, and on a loaded machine slows the read.
bool attendreCondition(const std::function<bool()>& condition, int ms)
{
    if (condition())
        return true;
    QEventLoop boucle;
    QTimer regard;
    regard.setInterval(1);
    QObject::connect(&regard, &QTimer::timeout, &boucle, [&] {
        if (condition())
            boucle.quit();
    });
    QTimer::singleShot(ms, &boucle, &QEventLoop::quit);
    regard.start();
    boucle.exec();
    return condition();
}

// The file dropped on a new import dialog, the main button pressed once the mapping shows; the
// number of prepared rows once the preview shows (-1 when it never does).
long long fichierVersApercu(const QString& chemin, const QSet<qint64>& existants)
{
    ContratDialogImport contrat{
        .typeEntite = TypeEntiteImport::produits,
        .libelleEntite = QStringLiteral("Produits"),
        .onImporterLigne = [](DonneesImportLigne, bool) -> QCoro::Task<ResultatImportLigne> {
            co_return ResultatImportLigne::reussi();
        },
        .verifierExistence = [&existants](qint64 id) -> QCoro::Task<bool> { co_return existants.contains(id); },
        .onTermine = [] {}};
    auto* dialogue = new DialogImport(contrat);
    dialogue->resize(1200, 800);
    dialogue->show();
    auto* zone = dialogue->findChild<ZoneDepotImport*>();
    tests::deposerFichiers(zone, {chemin});
    auto* principal = dialogue->findChild<QPushButton*>(QLatin1String(DialogImport::nomBoutonPrincipal));
    long long resultat = -1;
    if (attendreCondition([&] { return principal->isEnabled(); }, 120000)) {
        principal->click();
        if (attendreCondition([&] { return dialogue->etape() == 1; }, 120000))
            resultat = dialogue->lignes().size();
    }
    delete dialogue;
    return resultat;
}

long long lectureSeule(const QString& chemin)
{
    ServiceImport lecture(obtenirInstance<ServiceDebug>(), obtenirInstance<SelecteurFichiers>(), obtenirInstance<QSettings>());
    const std::optional<ResultatParsingImport> lu = bench::attendre(lecture.parserFichierDepuisChemin(chemin));
    return lu ? lu->nombreLignes : -2;
}

// The prepared rows of the import table: the file's rows, half of them updates.
QList<LigneImport> lignesPreparees(int nombre)
{
    const QList<QStringList> lignes = lignesProduitsBench(nombre);
    QList<LigneImport> preparees;
    preparees.reserve(nombre);
    for (int i = 0; i < nombre; ++i) {
        LigneFichierImport donnees;
        for (int c = 0; c < colonnesProduitsBench.size(); ++c)
            donnees.inserer(colonnesProduitsBench.at(c), lignes.at(i).at(c));
        preparees.append(LigneImport{.index = i, .donnees = donnees, .estMiseAJour = i % 2 == 0});
    }
    return preparees;
}

long long sommeTexte(const QVariant& valeur)
{
    return valeur.typeId() == QMetaType::Int ? valeur.toInt() : valeur.toString().size();
}

// The average time of one row's status change, as a run makes it, in a shown table of `nombre`
// rows: the status and message cells replaced, the rows drawn again.
double coutChangementStatut(int nombre, AnimationStatutImport* animation, const MappingColonnes& mapping)
{
    QList<LigneImport> lignes = lignesPreparees(nombre);
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
        false, TableauxImport::colonnesImport(lignes, mapping, animation), 1, TableauxImport::lignesImport(lignes),
        {.allowFiltering = false, .evenements = {.rowColorCallback = &TableauxImport::couleurImport}});
    grille->resize(1200, 700);
    grille->show();
    QApplication::processEvents();
    const int changements = 200;
    QElapsedTimer minuterie;
    minuterie.start();
    for (int i = 0; i < changements; ++i) {
        const int rangee = (i * 7) % nombre;
        LigneImport& ligne = lignes[rangee];
        ligne.statut = i % 2 ? StatutImportLigne::succes : StatutImportLigne::enCours;
        grille->modele()->remplacerValeur(rangee, TableauxImport::champStatut, static_cast<int>(ligne.statut));
        grille->modele()->remplacerValeur(rangee, TableauxImport::champMessage, TableauxImport::message(ligne));
        Q_EMIT animation->redessinerDemande();
        QApplication::processEvents();
    }
    const double moyenne = static_cast<double>(minuterie.nsecsElapsed()) / changements / 1e6;
    delete grille;
    return moyenne;
}

// The wide file dropped on a new dialog: the UI thread's longest gap until its mapping shows
// every column, then scrolling the mapping from top to bottom.
bool mappingLarge(const QString& chemin, int colonnes, bool petit)
{
    ContratDialogImport contrat{
        .typeEntite = TypeEntiteImport::produits,
        .libelleEntite = QStringLiteral("Produits"),
        .onImporterLigne = [](DonneesImportLigne, bool) -> QCoro::Task<ResultatImportLigne> {
            co_return ResultatImportLigne::reussi();
        },
        .verifierExistence = [](qint64) -> QCoro::Task<bool> { co_return false; },
        .onTermine = [] {}};
    auto* dialogue = new DialogImport(contrat);
    dialogue->resize(1200, 800);
    dialogue->show();
    QApplication::processEvents();
    auto* zone = dialogue->findChild<ZoneDepotImport*>();
    const auto vue = [dialogue] {
        return dialogue->findChild<QTableView*>(QLatin1String(DialogImport::nomTableauMapping));
    };
    QElapsedTimer minuterie;
    minuterie.start();
    const bench::Ecart chargement = bench::ecartPendant([&] { tests::deposerFichiers(zone, {chemin}); },
                                                        [&] { return vue() && vue()->model()->rowCount() == colonnes; });
    const qint64 duree = minuterie.elapsed();
    bool fluide = vue() && vue()->model()->rowCount() == colonnes;
    std::printf("mapping large: %d colonnes montrees en %lld ms\n", colonnes, static_cast<long long>(duree));
    fluide = bench::dansLesTemps("mapping large, du depot a l'affichage", chargement, petit) && fluide;
    if (vue()) {
        const tests::EcartsDefilement ecarts = tests::ecartsDefilement(*vue(), std::chrono::milliseconds(10));
        std::printf("mapping large, defilement: plus long ecart du fil d'interface: %lld ms de processeur\n",
                    static_cast<long long>(ecarts.fil));
        fluide = (petit || ecarts.fil <= 50) && fluide;
    }
    delete dialogue;
    return fluide;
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

    bench::ApplicationBench app;
    QTemporaryDir dossier;
    auto& localisateur = LocalisateurServices::instance();
    localisateur.enregistrerSingleton<SelecteurFichiers>(std::make_shared<SelecteurFichiersBench>());
    localisateur.enregistrerSingleton<QSettings>(
        std::make_shared<QSettings>(dossier.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat));
    localisateur.enregistrerFabrique<ServiceImport>([] {
        return std::make_shared<ServiceImport>(obtenirInstance<ServiceDebug>(), obtenirInstance<SelecteurFichiers>(),
                                               obtenirInstance<QSettings>());
    });

    const int nombreFichier = options.petit ? 1000 : 10000;
    const QList<QStringList> lignes = lignesProduitsBench(nombreFichier);
    const QString csv = dossier.filePath(QStringLiteral("produits.csv"));
    const QString xlsx = dossier.filePath(QStringLiteral("produits.xlsx"));
    EcritureExport::ecrireFichier(csv, EcritureExport::texteCSV(colonnesProduitsBench, lignes));
    EcritureExport::ecrireFichier(xlsx, EcritureExport::classeurExcel(colonnesProduitsBench, lignes));
    QSet<qint64> existants;
    for (int i = 1; i <= nombreFichier; i += 4)
        existants.insert(i);

    bench::Comparaison apercuCsv;
    apercuCsv.nomBrut = "lecture_csv";
    bench::comparer("apercuCsv", options.repetitions, &apercuCsv, [&] { return fichierVersApercu(csv, existants); },
                    [&] { return lectureSeule(csv); });
    bench::Comparaison apercuXlsx;
    apercuXlsx.nomBrut = "lecture_xlsx";
    bench::comparer("apercuXlsx", options.repetitions, &apercuXlsx, [&] { return fichierVersApercu(xlsx, existants); },
                    [&] { return lectureSeule(xlsx); });

    // The import table.
    const int nombreTable = options.petit ? 5000 : 50000;
    const QList<LigneImport> preparees = lignesPreparees(nombreTable);
    MappingColonnes mapping;
    for (const QString& colonne : colonnesProduitsBench)
        mapping.inserer(colonne, colonne);
    const QStringList mappees = TableauxImport::colonnesMappees(mapping);
    AnimationStatutImport animation;
    bench::Comparaison table;
    table.nomBrut = "boucle";
    bench::comparer(
        "tableImport", options.repetitions, &table,
        [&] {
            // The table's columns read their cells from the rows: built with them.
            ModeleGrille modele(TableauxImport::colonnesImport(preparees, mapping, &animation));
            modele.definirLignes(TableauxImport::lignesImport(preparees));
            long long somme = 0;
            const int rangees = modele.rowCount();
            const int colonnes = modele.columnCount();
            for (int r = 0; r < rangees; ++r) {
                for (int c = 0; c < colonnes; ++c)
                    somme += sommeTexte(modele.data(modele.index(r, c), Qt::DisplayRole));
            }
            return somme;
        },
        [&] {
            long long somme = 0;
            for (const LigneImport& ligne : preparees) {
                somme += ligne.index + 1;
                somme += static_cast<int>(ligne.statut);
                for (const QString& colonne : mappees)
                    somme += ligne.donnees.valeur(colonne).size();
                somme += TableauxImport::message(ligne).size();
            }
            return somme;
        });

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool concluant = bench::conclure("apercuCsv", apercuCsv);
    concluant = bench::conclure("apercuXlsx", apercuXlsx) && concluant;
    concluant = bench::conclure("tableImport", table) && concluant;

    // The model's memory for the table's rows.
    ModeleGrille modele(TableauxImport::colonnesImport(preparees, mapping, &animation));
    const size_t avant = mallinfo2().uordblks;
    modele.definirLignes(TableauxImport::lignesImport(preparees));
    const size_t apres = mallinfo2().uordblks;
    std::printf("memoire: %d lignes, %.1f Mo dans le modele\n", nombreTable, (apres - avant) / 1048576.0);

    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
        false, TableauxImport::colonnesImport(preparees, mapping, &animation), 2, TableauxImport::lignesImport(preparees),
        {.allowFiltering = false, .evenements = {.rowColorCallback = &TableauxImport::couleurImport}});
    grille->resize(1400, 900);
    grille->show();
    QApplication::processEvents();
    const tests::EcartsDefilement ecarts = tests::ecartsDefilement(*grille->vuePrincipale(), std::chrono::milliseconds(10));
    delete grille;
    std::printf("defilement: %d lignes, plus long ecart du fil d'interface: %lld ms de processeur, %lld ms d'horloge\n",
                nombreTable, ecarts.fil, ecarts.murale);
    const bool fluide = options.petit || ecarts.fil <= 50;
    if (!fluide)
        std::fprintf(stderr, "defilement: an interval of %lld ms on the UI thread (50 at most)\n", ecarts.fil);

    // The widest sheet, in both runs: a file of some 100 KB.
    const int colonnesLarges = 16384;
    QStringList entetesLarges{QStringLiteral("Name *")};
    QStringList valeursLarges{QStringLiteral("Produit")};
    for (int c = 1; c < colonnesLarges; ++c) {
        entetesLarges.append(QStringLiteral("Colonne %1").arg(c));
        valeursLarges.append(QString::number(c));
    }
    const QString large = dossier.filePath(QStringLiteral("large.csv"));
    EcritureExport::ecrireFichier(large, EcritureExport::texteCSV(entetesLarges, {valeursLarges, valeursLarges}));
    const bool largeFluide = mappingLarge(large, colonnesLarges, options.petit);

    const double petit = coutChangementStatut(10, &animation, mapping);
    const double grand = coutChangementStatut(options.petit ? 1000 : 10000, &animation, mapping);
    std::printf("changement de statut: %.3f ms a 10 lignes, %.3f ms a %d lignes (rapport %.2f)\n", petit, grand,
                options.petit ? 1000 : 10000, grand / petit);
    return concluant && fluide && largeFluide ? 0 : 1;
}
