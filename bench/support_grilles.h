#pragma once
// What the grid benchmarks share: their start (the application, the options and the data set's
// size), the reading of every cell of a model, the rows' memory, and the paging through the
// real grid while the UI thread's longest gap is measured.
//
//     int main(int argc, char** argv)
//     {
//         bench::ProgrammeGrille programme(argc, argv);
//         if (programme.argumentsInconnus)
//             return 1;
//         …
//         const tests::EcartsDefilement ecarts = bench::defiler(grille, {1400, 900}, std::chrono::milliseconds(10));
//         const bool fluide = bench::defilementFluide("groupes", "lignes", programme.nombre, ecarts, programme.options.petit);
#include "support_bench.h"
#include "support/ecart_defilement.h"

#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/ligne_grille.h"
#include "presentation/widgets/grille/modele_grille.h"

#include <QApplication>
#include <QSize>
#include <QTableView>
#include <cmath>
#include <malloc.h>

namespace bench {

// Sets the allocator when built: the first member of ProgrammeGrille, so that it runs before the
// application exists.
struct AllocationReglee {
    AllocationReglee() { reglerAllocationMemoire(); }
};

// The start of a grid benchmark, made first thing in main: the allocator, the application, our
// options taken out of the arguments, then Google Benchmark's. `argumentsInconnus`: main returns 1.
// 50,000 rows, 1,000 with "--petit".
struct ProgrammeGrille {
    ProgrammeGrille(int& argc, char** argv)
        : application(argc, argv), options(Options::lire(argc, argv)), nombre(options.petit ? 1000 : 50000)
    {
        benchmark::Initialize(&argc, argv);
        argumentsInconnus = benchmark::ReportUnrecognizedArguments(argc, argv);
    }

    AllocationReglee allocation;
    QApplication application;
    const Options options;
    const int nombre;
    bool argumentsInconnus = false;
};

// A comparison of a grid's side with a plain loop, named "boucle" in the printed figures.
inline Comparaison comparaisonBoucle()
{
    Comparaison comparaison;
    comparaison.nomBrut = "boucle";
    return comparaison;
}

// A cell's value as a number: a decimal to the thousandth, a boolean as 0 or 1, a text by its
// length, anything else as an integer.
inline long long sommeVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return std::llround(v.toDouble() * 1000);
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString:
        return v.toString().size();
    default:
        return v.toLongLong();
    }
}

// Every cell of the model, row by row, read as the view reads it: the sum of what
// `lire(modele, index)` counts of each cell (the roles it reads).
template <typename Lire>
long long lireCellules(const ModeleGrille& modele, Lire lire)
{
    long long somme = 0;
    const int lignes = modele.rowCount();
    const int colonnes = modele.columnCount();
    for (int r = 0; r < lignes; ++r) {
        for (int c = 0; c < colonnes; ++c)
            somme += lire(modele, modele.index(r, c));
    }
    return somme;
}

// The rows' memory: the rows built once more, the allocator's count before and after, printed as
// "memoire <nom>: …"; the rows are handed back.
template <typename Construire>
QList<LigneGrille> mesurerMemoire(const char* nom, Construire construire, long long colonnes)
{
    const size_t avant = mallinfo2().uordblks;
    QList<LigneGrille> lignes = construire();
    const size_t apres = mallinfo2().uordblks;
    std::printf("memoire %s: %lld lignes, %.1f Mo, %.0f octets par ligne (%lld colonnes)\n", nom,
                static_cast<long long>(lignes.size()), double(apres - avant) / (1024 * 1024),
                lignes.isEmpty() ? 0.0 : double(apres - avant) / lignes.size(), colonnes);
    return lignes;
}

// The grid shown offscreen at `taille` and paged through every row while a timer of `periode`
// ticks on the UI thread (tests::ecartsDefilement); the grid is deleted after.
inline tests::EcartsDefilement defiler(GrilleDonnees* grille, QSize taille, std::chrono::milliseconds periode)
{
    grille->resize(taille);
    grille->show();
    QApplication::processEvents();
    const tests::EcartsDefilement ecarts = tests::ecartsDefilement(*grille->vuePrincipale(), periode);
    delete grille;
    return ecarts;
}

// Prints "defilement[ <nom>]: <nombre> <unites>, …" (no name: the program pages one grid); false
// when, in the full run, the UI thread spent more than 50 ms of processor time between two ticks.
inline bool defilementFluide(const char* nom, const char* unites, int nombre, const tests::EcartsDefilement& ecarts,
                             bool petit)
{
    const std::string titre = nom ? std::string("defilement ") + nom : std::string("defilement");
    std::printf("%s: %d %s, plus long ecart du fil d'interface: %lld ms de processeur, %lld ms d'horloge\n",
                titre.c_str(), nombre, unites, ecarts.fil, ecarts.murale);
    if (petit || ecarts.fil <= 50)
        return true;
    std::fprintf(stderr, "%s: %lld ms of UI thread processor time between two ticks (50 at most)\n", titre.c_str(),
                 ecarts.fil);
    return false;
}

} // namespace bench
