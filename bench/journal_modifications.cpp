// The journal page's grid model against a plain loop: 50,000 journal entries (1,000 with
// "--petit") of mixed kinds, statuses, servers and methods, with tagged values long enough to be
// cut, turned into the grid's rows and handed to its model, then every cell read through data()
// for the roles the view paints with (text, alignment, background, change mark), against the
// same cell texts built directly from the entries in a loop. The checksum leaves out the relative
// dates, which move with the clock.
#include "support_bench.h"

#include "plateforme/traductions.h"
#include "presentation/screens/journal_modifications_screen.h"
#include "presentation/widgets/data_display/widget_item_modification.h"
#include "presentation/widgets/grille/modele_grille.h"

#include <QApplication>

namespace {

QList<JournalModification> entreesJournalBench(int nombre)
{
    const DateHeure maintenant = DateHeure::maintenant();
    const TypeEntite types[] = {TypeEntite::produit, TypeEntite::marque, TypeEntite::categorie, TypeEntite::fournisseur};
    const std::optional<MethodeOperation> methodes[] = {MethodeOperation::api, MethodeOperation::bddSeul, std::nullopt};
    QList<JournalModification> entrees;
    entrees.reserve(nombre);
    for (int i = 0; i < nombre; ++i) {
        JournalModification e;
        e.id = i + 1;
        e.typeEntite = types[i % 4];
        e.idEntite = i;
        e.nomEntite = QStringLiteral("Article numéro %1").arg(i);
        e.champModifie = i % 2 ? QStringLiteral("description_courte") : QStringLiteral("prix");
        if (i % 2) {
            e.ancienneValeur = QStringLiteral("<p>Une <strong>description</strong> de l'article %1, assez longue pour "
                                              "être coupée à quatre-vingts caractères dans la grille.</p>")
                                   .arg(i);
            e.nouvelleValeur = QStringLiteral("<p>Nouvelle description %1</p>").arg(i);
        } else {
            e.ancienneValeur = QString::number(i * 0.25, 'f', 2);
            e.nouvelleValeur = QString::number(i * 0.5, 'f', 2);
        }
        e.dateModification = maintenant.ajouterSecondes(-static_cast<std::int64_t>(i) * 41);
        if (i % 5)
            e.serveur = QStringLiteral("Boutique %1").arg(i % 3);
        e.methodeSynchronisation = methodes[i % 3];
        e.synchronise = i % 4 != 0;
        entrees.append(e);
    }
    return entrees;
}

long long sommeTexte(const QVariant& valeur)
{
    return valeur.typeId() == QMetaType::Bool ? (valeur.toBool() ? 1 : 0) : valeur.toString().size();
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
    Traductions::instance().changerLangue(QStringLiteral("fr"));

    const QList<JournalModification> entrees = entreesJournalBench(options.petit ? 1000 : 50000);
    ModeleGrille modele(JournalModificationsScreen::construireColonnes());
    modele.definirEditable(false);
    modele.definirCouleurs(&JournalModificationsScreen::couleurLigne, {});
    const int colonnes = modele.columnCount();
    const int colonneDate = modele.indiceColonne(QStringLiteral("date"));

    bench::Comparaison comparaison;
    comparaison.nomBrut = "boucle";
    const bool concluant = bench::comparerEtConclure(
        "modeleJournal", options.repetitions, comparaison,
        [&] {
            modele.definirLignes(JournalModificationsScreen::_convertirModificationsEnRows(entrees));
            long long somme = 0;
            const int lignes = modele.rowCount();
            for (int r = 0; r < lignes; ++r) {
                for (int c = 0; c < colonnes; ++c) {
                    const QModelIndex index = modele.index(r, c);
                    const QVariant texte = modele.data(index, Qt::DisplayRole);
                    // A relative date may cross a unit between the two sides' runs: read, not summed.
                    if (c != colonneDate)
                        somme += sommeTexte(texte);
                    benchmark::DoNotOptimize(modele.data(index, Qt::TextAlignmentRole));
                    benchmark::DoNotOptimize(modele.data(index, Qt::BackgroundRole));
                    benchmark::DoNotOptimize(modele.data(index, ModeleGrille::RoleMarque));
                }
            }
            return somme;
        },
        [&] {
            const QString local = traduire(QStringLiteral("journal_modifications.local"));
            long long somme = 0;
            for (const JournalModification& e : entrees) {
                benchmark::DoNotOptimize(formaterDateRelative(e.dateModification));
                somme += libelle(e.typeEntite).size();
                somme += e.nomEntite.size();
                somme += e.champModifie.size();
                somme += JournalModificationsScreen::_nettoyerEtTronquer(e.ancienneValeur).size();
                somme += JournalModificationsScreen::_nettoyerEtTronquer(e.nouvelleValeur).size();
                somme += JournalModificationsScreen::_obtenirLibelleMethodeCourt(e.methodeSynchronisation).size();
                somme += e.serveur.value_or(local).size();
                somme += e.synchronise ? 1 : 0;
            }
            return somme;
        });
    return concluant ? 0 : 1;
}
