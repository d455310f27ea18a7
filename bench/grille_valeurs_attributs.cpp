// The attribute values grid against a plain loop: 50,000 values (1,000 with "--petit") in 50
// groups, each with two language records and one in two with a colour, one value in a hundred
// with a pending name. Our side converts the groups into the page's rows, hands them to the
// grid's model with the page's six columns (the colour swatch among them) and reads every cell
// through data() (shown value, change mark); the loop builds the same texts straight from the
// values and looks the same marks up. Then the real grid, swatches drawn, shown offscreen and
// paged through every row while a 10 ms timer records the longest gap: its UI-thread
// processor time at most 50 ms (checked in the full run), the wall clock printed.
#include "support_grilles.h"

#include "presentation/screens/attributs_caracteristiques/attributs_screen.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/helper_screen.h"

namespace {

const QStringList champsValeursBench{QStringLiteral("id_attribute"), QStringLiteral("id_attribute_group"),
                                     QStringLiteral("id_lang"),      QStringLiteral("name"),
                                     QStringLiteral("color"),        QStringLiteral("position")};

QList<GroupeAttribut> groupesBench(int nombreValeurs)
{
    constexpr int nombreGroupes = 50;
    QList<GroupeAttribut> groupes;
    for (int g = 0; g < nombreGroupes; ++g)
        groupes.append(GroupeAttribut{.idGroupeAttribut = g + 1, .nomGroupe = QStringLiteral("Groupe %1").arg(g + 1)});
    for (int v = 0; v < nombreValeurs; ++v) {
        const qint64 id = v + 1;
        GroupeAttribut& groupe = groupes[v % nombreGroupes];
        groupe.valeurs.append(ValeurAttribut{
            .idValeurAttribut = id,
            .idGroupe = groupe.idGroupeAttribut,
            .nom = QStringLiteral("Valeur %1").arg(id),
            .languesValeur = {{id, 1, QStringLiteral("Valeur %1").arg(id)}, {id, 2, QStringLiteral("Value %1").arg(id)}},
            .couleur = v % 2 ? std::optional<QString>(QStringLiteral("#%1").arg(v % 0xFFFFFF, 6, 16, QLatin1Char('0')))
                             : std::nullopt,
            .position = v / nombreGroupes});
    }
    return groupes;
}

QList<JournalModification> entreesBench(int nombre)
{
    QList<JournalModification> entrees;
    for (int v = 0; v < nombre; v += 100) {
        JournalModification e;
        e.typeEntite = TypeEntite::attributValeur;
        e.idEntite = v + 1;
        e.champModifie = QStringLiteral("name");
        e.statut = StatutSynchronisation::enAttente;
        entrees.append(e);
    }
    return entrees;
}

QList<ColonneGrille> colonnesBench(MarquesCellules* marques)
{
    QList<ColonneGrille> colonnes;
    for (const QString& champ : champsValeursBench)
        colonnes.append(AttributsScreen::colonneValeurAttribut(champ, champ, marques, {}));
    return colonnes;
}

} // namespace

int main(int argc, char** argv)
{
    bench::ProgrammeGrille programme(argc, argv);
    if (programme.argumentsInconnus)
        return 1;
    const bench::Options& options = programme.options;
    const int nombre = programme.nombre;
    const QList<GroupeAttribut> groupes = groupesBench(nombre);
    constexpr qint64 idLangue = 2;
    MarquesCellules marques;
    marques.appliquerListe(entreesBench(nombre));
    ModeleGrille modele(colonnesBench(&marques));
    const auto cle = [](qint64 id, const QString& champ) {
        return HelperScreen::genererCleCellule(TypeEntite::attributValeur, id, champ);
    };

    bench::Comparaison comparaison = bench::comparaisonBoucle();
    const bool concluant = bench::comparerEtConclure(
        "grilleValeursAttributs", options.repetitions, comparaison,
        [&] {
            modele.definirLignes(AttributsScreen::convertirAttributsEnRows(groupes, idLangue, std::nullopt));
            return bench::lireCellules(modele, [](const ModeleGrille& m, const QModelIndex& index) {
                return m.data(index, Qt::DisplayRole).toString().size() + m.data(index, ModeleGrille::RoleMarque).toInt();
            });
        },
        [&] {
            long long somme = 0;
            for (const GroupeAttribut& g : groupes) {
                for (const ValeurAttribut& v : g.valeurs) {
                    QString nom = v.nom;
                    for (const ValeurAttributLangue& l : v.languesValeur)
                        if (l.idLangue == idLangue) {
                            nom = l.nom;
                            break;
                        }
                    const QString textes[] = {QString::number(v.idValeurAttribut), QString::number(g.idGroupeAttribut),
                                              QString::number(idLangue), nom, v.couleur.value_or(QString()),
                                              QString::number(v.position)};
                    for (const QString& t : textes)
                        somme += t.size();
                    for (const char* champ : {"name", "color", "position"})
                        somme += static_cast<int>(marques.marque(cle(v.idValeurAttribut, QString::fromLatin1(champ))));
                }
            }
            return somme;
        });

    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
        true, colonnesBench(&marques), 1, AttributsScreen::convertirAttributsEnRows(groupes, idLangue, std::nullopt), {});
    const bool fluide = bench::defilementFluide(
        nullptr, "valeurs", nombre, bench::defiler(grille, {1400, 900}, std::chrono::milliseconds(10)), options.petit);
    return concluant && fluide ? 0 : 1;
}
