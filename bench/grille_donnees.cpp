// The grid's model against a plain loop: 50,000 rows of 20 columns (1,000 with "--petit"), a
// third of the columns keyed for change marks and one cell in a hundred marked, handed to the
// model, then every row's shown value and mark read through data(), against the same reads
// (value by field, mark by cell key in the two sets) made directly on the same rows in memory.
// Then the grid shown offscreen and scrolled page by page through every row while a 10 ms timer
// records the longest gap between its ticks on the UI thread (at most 50 ms, checked in the
// full run).
#include "support_bench.h"
#include "support/ecart_defilement.h"

#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"

#include <QApplication>
#include <QTableView>

namespace {

constexpr int nombreColonnesBench = 20;

QString champBench(int c)
{
    return QStringLiteral("champ_%1").arg(c);
}

bool estMarqueeBench(int c)
{
    return c % 3 == 0;
}

QString cleBench(const LigneGrille& ligne, const QString& champ)
{
    return HelperScreen::genererCleCellule(TypeEntite::produit, ligne.value(QStringLiteral("id")).toLongLong(), champ);
}

QList<LigneGrille> lignesBench(int nombre)
{
    QList<LigneGrille> lignes;
    lignes.reserve(nombre);
    for (int r = 0; r < nombre; ++r) {
        LigneGrille ligne;
        ligne.insert(QStringLiteral("id"), r + 1);
        for (int c = 0; c < nombreColonnesBench; ++c) {
            if (c % 2)
                ligne.insert(champBench(c), r * 7 + c);
            else
                ligne.insert(champBench(c), QStringLiteral("Texte %1-%2").arg(r).arg(c));
        }
        lignes.append(std::move(ligne));
    }
    return lignes;
}

QList<ColonneGrille> colonnesBench(MarquesCellules* marques)
{
    QList<ColonneGrille> colonnes;
    for (int c = 0; c < nombreColonnesBench; ++c) {
        OptionsColonne options;
        if (estMarqueeBench(c)) {
            const QString champ = champBench(c);
            options = HelperScreen::wrapperCelluleCombinee(options, marques,
                                                           [champ](const LigneGrille& l) { return cleBench(l, champ); });
        }
        colonnes.append(HelperScreen::construireColonne(champBench(c), champBench(c).toUpper(), options));
    }
    return colonnes;
}

// One cell in a hundred of the marked columns: failed or pending.
QList<JournalModification> entreesBench(int nombre)
{
    QList<JournalModification> entrees;
    for (int r = 0; r < nombre; r += 100) {
        for (int c = 0; c < nombreColonnesBench; c += 3) {
            JournalModification e;
            e.typeEntite = TypeEntite::produit;
            e.idEntite = r + 1;
            e.champModifie = champBench(c);
            e.statut = (r / 100) % 2 ? StatutSynchronisation::echec : StatutSynchronisation::enAttente;
            entrees.append(e);
        }
    }
    return entrees;
}

long long sommeValeur(const QVariant& valeur)
{
    return valeur.typeId() == QMetaType::Int ? valeur.toInt() : valeur.toString().size();
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it.
    reglerAllocationMemoire();
    QApplication application(argc, argv);
    const bench::Options options = bench::Options::lire(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const int nombre = options.petit ? 1000 : 50000;
    const QList<LigneGrille> lignes = lignesBench(nombre);
    MarquesCellules marques;
    marques.appliquerListe(entreesBench(nombre));
    ModeleGrille modele(colonnesBench(&marques));
    QStringList champs;
    for (int c = 0; c < nombreColonnesBench; ++c)
        champs.append(champBench(c));

    bench::Comparaison comparaison;
    comparaison.nomBrut = "boucle";
    const bool concluant = bench::comparerEtConclure(
        "modeleGrille", options.repetitions, comparaison,
        [&] {
            modele.definirLignes(lignes);
            long long somme = 0;
            const int lignesModele = modele.rowCount();
            for (int r = 0; r < lignesModele; ++r) {
                for (int c = 0; c < nombreColonnesBench; ++c) {
                    const QModelIndex index = modele.index(r, c);
                    somme += sommeValeur(modele.data(index, Qt::DisplayRole));
                    somme += modele.data(index, ModeleGrille::RoleMarque).toInt();
                }
            }
            return somme;
        },
        [&] {
            const QList<LigneGrille> copie = lignes;
            long long somme = 0;
            for (const LigneGrille& ligne : copie) {
                for (int c = 0; c < nombreColonnesBench; ++c) {
                    somme += sommeValeur(ligne.value(champs.at(c)));
                    if (estMarqueeBench(c))
                        somme += static_cast<int>(marques.marque(cleBench(ligne, champs.at(c))));
                }
            }
            return somme;
        });

    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(true, colonnesBench(&marques), 1, lignes, {});
    grille->resize(1400, 900);
    grille->show();
    QApplication::processEvents();
    const qint64 ecart = tests::ecartMaxDefilement(*grille->vuePrincipale(), std::chrono::milliseconds(10));
    delete grille;
    std::printf("defilement: %d lignes, plus long ecart du fil d'interface: %lld ms\n", nombre, ecart);
    const bool fluide = options.petit || ecart <= 50;
    if (!fluide)
        std::fprintf(stderr, "defilement: an interval of %lld ms on the UI thread (50 at most)\n", ecart);
    return concluant && fluide ? 0 : 1;
}
