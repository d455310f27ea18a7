// The attribute groups, features and feature values grids against plain loops: 50,000 rows each
// (1,000 with "--petit"), each group or value with two language records, two shops on every
// group and feature (the shops column is shown, as with several shops), one row in a hundred
// with a pending name. For each grid, our side converts the entities into the page's rows, hands
// them to the grid's model with the page's columns and reads every cell through data() (shown
// value, change mark); the loop builds the same texts straight from the entities and looks the
// same marks up. Then each real grid, shown offscreen, is paged through every row while a 10 ms
// timer records the longest gap: its UI-thread processor time at most 50 ms (checked in the full
// run), the wall clock printed. The shown grids leave the shops column out: its cell reads the
// session's shops, which this program does not set up.
#include "support_grilles.h"

#include "presentation/screens/attributs_caracteristiques/attributs_screen.h"
#include "presentation/screens/attributs_caracteristiques/caracteristiques_screen.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"

namespace {

// The second of the two records each entity carries, so a lookup passes over the record of
// language 1 and the names read are "Group 1", not "Groupe 1".
constexpr qint64 idLangueBench = 2;

// The plain loop in main builds one text for each of these nine names, in this order. A name added
// or removed here needs the same change there, or the two sums no longer cover the same cells.
const QStringList champsGroupesBench{QStringLiteral("Filtrer"),        QStringLiteral("id_attribute_group"),
                                     QStringLiteral("name"),           QStringLiteral("public_name"),
                                     QStringLiteral("is_color_group"), QStringLiteral("group_type"),
                                     QStringLiteral("position"),       QStringLiteral("nombreAttributs"),
                                     QStringLiteral("boutiques")};
// Six names, matched one for one by the texts of the features loop in main.
const QStringList champsCaracteristiquesBench{QStringLiteral("Filtrer"), QStringLiteral("id_feature"),
                                              QStringLiteral("position"), QStringLiteral("id_lang"),
                                              QStringLiteral("name"),    QStringLiteral("boutiques")};
// Five names, matched one for one by the texts of the feature values loop in main.
const QStringList champsValeursCaracteristiquesBench{QStringLiteral("id_feature_value"), QStringLiteral("id_feature"),
                                                     QStringLiteral("custom"), QStringLiteral("id_lang"),
                                                     QStringLiteral("value")};

// Ids count from 1 and positions from 0. Nothing fills `valeurs`, so the count of attributes reads
// "0" on each row.
QList<GroupeAttribut> groupesAttributsBench(int nombre)
{
    static const QString types[] = {QStringLiteral("select"), QStringLiteral("radio"), QStringLiteral("color")};
    QList<GroupeAttribut> groupes;
    groupes.reserve(nombre);
    for (int g = 0; g < nombre; ++g) {
        const qint64 id = g + 1;
        // The type and the colour flag follow the same remainder, which keeps them in agreement: g
        // = 2 gives id 3, type "color" and a true flag, g = 3 starts again at "select" with a
        // false one.
        groupes.append(GroupeAttribut{
            .idGroupeAttribut = id,
            .nomGroupe = QStringLiteral("Groupe %1").arg(id),
            .nomPublicGroupe = QStringLiteral("Groupe public %1").arg(id),
            .languesGroupe = {{id, 1, QStringLiteral("Groupe %1").arg(id), QStringLiteral("Groupe public %1").arg(id)},
                              {id, 2, QStringLiteral("Group %1").arg(id), QStringLiteral("Public group %1").arg(id)}},
            .estGroupeCouleur = g % 3 == 2,
            .typeGroupe = types[g % 3],
            .positionGroupe = g,
            .shopIds = {1, 2}});
    }
    return groupes;
}

// Features with their values: `nombre` of each, ten values to a feature.
QList<GroupeCaracteristique> caracteristiquesBench(int nombre)
{
    QList<GroupeCaracteristique> caracteristiques;
    caracteristiques.reserve(nombre);
    for (int c = 0; c < nombre; ++c) {
        const qint64 id = c + 1;
        caracteristiques.append(GroupeCaracteristique{
            .idCaracteristique = id,
            .nomCaracteristique = QStringLiteral("Caracteristique %1").arg(id),
            .languesCaracteristique = {{id, 1, QStringLiteral("Caracteristique %1").arg(id)},
                                       {id, 2, QStringLiteral("Feature %1").arg(id)}},
            .position = c,
            .shopIds = {1, 2}});
    }
    // A second pass, because the values are attached by index to features that must already exist.
    // Only the first tenth of the features receives values: with 1,000 of each, values 1 to 1,000
    // go to features 1 to 100 and the other 900 stay empty.
    for (int v = 0; v < nombre; ++v) {
        const qint64 id = v + 1;
        // v = 25 lands at index 2, so value 26 belongs to feature 3. The reference points into the
        // list, which must not grow while it is in use.
        GroupeCaracteristique& c = caracteristiques[v / 10];
        // The feature's id is copied from the feature itself, so the two cannot disagree. The
        // values with ids 1, 8, 15 and so on are the custom ones.
        c.valeurs.append(ValeurCaracteristique{
            .idValeurCaracteristique = id,
            .idCaracteristique = c.idCaracteristique,
            .valeur = QStringLiteral("Valeur %1").arg(id),
            .languesValeur = {{id, 1, QStringLiteral("Valeur %1").arg(id)}, {id, 2, QStringLiteral("Value %1").arg(id)}},
            .estPersonnalisee = v % 7 == 0});
    }
    return caracteristiques;
}

// Marks ids 1, 101, 201 and so on, once for each of the three entity types: 1,000 rows give 10 ids
// and 30 entries. The ids stay within `nombre`, so each entry falls on an existing row.
QList<JournalModification> entreesBench(int nombre)
{
    QList<JournalModification> entrees;
    for (int i = 0; i < nombre; i += 100) {
        // The field is part of the key a mark is looked up by, so it must be the column's own
        // name: feature values carry their text under "value", not "name". The pairs hold `const
        // char*`, which gives the three the single type a braced list needs.
        for (const auto& [type, champ] : {std::pair{TypeEntite::attributGroupe, "name"},
                                          std::pair{TypeEntite::caracteristiqueGroupe, "name"},
                                          std::pair{TypeEntite::caracteristiqueValeur, "value"}}) {
            JournalModification e;
            e.typeEntite = type;
            e.idEntite = i + 1;
            e.champModifie = QString::fromLatin1(champ);
            e.statut = StatutSynchronisation::enAttente;
            entrees.append(e);
        }
    }
    return entrees;
}

// `armee` is shared: main passes the same object for the model's columns and for those of the
// shown grid.
QList<ColonneGrille> colonnesGroupesBench(MarquesCellules* marques, const std::shared_ptr<CelluleArmee>& armee,
                                          bool avecBoutiques = true)
{
    // The colour state is read back from the row's own "is_color_group" value, so it follows the
    // converted rows and not the entities.
    const AttributsScreen::RappelsColonneGroupe rappels{
        .surFiltre = {},
        .couleurActuelle = [](const LigneGrille& ligne) { return ligne.value(QStringLiteral("is_color_group")).toBool(); },
        .surBasculeCouleur = {},
        .celluleArmee = armee};
    QList<ColonneGrille> colonnes;
    // Leaving the shops out keeps the order of the other columns: nine with them, eight without.
    for (const QString& champ : champsGroupesBench)
        if (avecBoutiques || champ != QLatin1String("boutiques"))
            colonnes.append(AttributsScreen::colonneGroupeAttribut(champ, champ, marques, rappels));
    return colonnes;
}

// Six columns with the shops, five without.
QList<ColonneGrille> colonnesCaracteristiquesBench(MarquesCellules* marques, bool avecBoutiques = true)
{
    QList<ColonneGrille> colonnes;
    for (const QString& champ : champsCaracteristiquesBench)
        if (avecBoutiques || champ != QLatin1String("boutiques"))
            colonnes.append(CaracteristiquesScreen::colonneCaracteristique(champ, champ, marques, {}));
    return colonnes;
}

QList<ColonneGrille> colonnesValeursCaracteristiquesBench(MarquesCellules* marques)
{
    QList<ColonneGrille> colonnes;
    for (const QString& champ : champsValeursCaracteristiquesBench)
        colonnes.append(CaracteristiquesScreen::colonneValeurCaracteristique(champ, champ, marques));
    return colonnes;
}

// Every cell of the model read as the painting reads it: its text and its mark.
long long lireModele(const ModeleGrille& modele)
{
    // A cell counts for the length of its text plus its mark as an integer. A boolean cell turns
    // into "true" or "false", which is why the loops in main spell these words out, and an invalid
    // value adds 0.
    return bench::lireCellules(modele, [](const ModeleGrille& m, const QModelIndex& index) {
        return m.data(index, Qt::DisplayRole).toString().size() + m.data(index, ModeleGrille::RoleMarque).toInt();
    });
}

// Builds the same kind of key as the journal entries are found by, one per field, and adds up the
// marks. The caller chooses the fields: a column that gives a mark but is left out of the list
// would make the loop's sum differ from the model's.
long long marquesLigne(const MarquesCellules& marques, TypeEntite type, qint64 id, std::initializer_list<const char*> champs)
{
    long long somme = 0;
    for (const char* champ : champs)
        somme += static_cast<int>(marques.marque(HelperScreen::genererCleCellule(type, id, QString::fromLatin1(champ))));
    return somme;
}

// Ids 1 and 2 give "1,2", three characters; an empty list gives an empty text.
QString texteBoutiques(const QList<qint64>& ids)
{
    QStringList textes;
    for (qint64 id : ids)
        textes.append(QString::number(id));
    return textes.join(QLatin1Char(','));
}

// The first record in the language wins; failing that, the first record of the list, and null only
// when the list is empty, where callers fall back on the entity's own name. The pointer goes into
// `liste`, so the list must outlive it unchanged: do not pass a temporary.
template <typename Enregistrement>
const Enregistrement* enregistrementBench(const QList<Enregistrement>& liste, qint64 idLangue)
{
    for (const Enregistrement& e : liste)
        if (e.idLangue == idLangue)
            return &e;
    return liste.isEmpty() ? nullptr : &liste.first();
}

// The `bench::` prefix reaches the shared check of the same name. The grid is paged through first,
// as an argument, and the check then judges the gaps measured.
bool defilementFluide(const char* nom, GrilleDonnees* grille, int nombre, bool petit)
{
    return bench::defilementFluide(nom, "lignes", nombre, bench::defiler(grille, {1400, 900}, std::chrono::milliseconds(10)),
                                   petit);
}

} // namespace

int main(int argc, char** argv)
{
    // Created first and kept until main ends: it holds the application, which Qt requires before
    // any widget is built.
    bench::ProgrammeGrille programme(argc, argv);
    if (programme.argumentsInconnus)
        return 1;
    const bench::Options& options = programme.options;
    const int nombre = programme.nombre;
    // The entities are built once, outside the timed lambdas, and stay const: both sides read the
    // same data and its creation is not measured.
    const QList<GroupeAttribut> groupes = groupesAttributsBench(nombre);
    const QList<GroupeCaracteristique> caracteristiques = caracteristiquesBench(nombre);
    // Declared before the models whose columns receive its address, so it is destroyed after them.
    MarquesCellules marques;
    marques.appliquerListe(entreesBench(nombre));
    auto armee = std::make_shared<CelluleArmee>();

    // The columns are built once; each repetition replaces only the rows.
    ModeleGrille modeleGroupes(colonnesGroupesBench(&marques, armee));
    ModeleGrille modeleCaracteristiques(colonnesCaracteristiquesBench(&marques));
    ModeleGrille modeleValeurs(colonnesValeursCaracteristiquesBench(&marques));

    bench::Comparaison groupesComparaison = bench::comparaisonBoucle();
    bench::comparer(
        "grilleGroupesAttributs", options.repetitions, &groupesComparaison,
        [&] {
            // The conversion sits inside the timed part, so our side pays for building the rows as
            // well as for reading them.
            modeleGroupes.definirLignes(AttributsScreen::convertirGroupesEnRows(groupes, idLangueBench));
            return lireModele(modeleGroupes);
        },
        [&] {
            long long somme = 0;
            for (const GroupeAttribut& g : groupes) {
                const AttributGroupeLangue* langue = enregistrementBench(g.languesGroupe, idLangueBench);
                const QString id = QString::number(g.idGroupeAttribut);
                // The id comes twice, for "Filtrer" and for "id_attribute_group". Group 3 gives
                // "3", "3", "Group 3", "Public group 3", "true", "color", "2", "0" and "1,2", 37
                // characters in all.
                const QString textes[] = {id,
                                          id,
                                          langue ? langue->nom : g.nomGroupe,
                                          langue ? langue->nomPublic : g.nomPublicGroupe,
                                          g.estGroupeCouleur ? QStringLiteral("true") : QStringLiteral("false"),
                                          g.typeGroupe,
                                          QString::number(g.positionGroupe),
                                          QString::number(g.valeurs.size()),
                                          texteBoutiques(g.shopIds)};
                for (const QString& t : textes)
                    somme += t.size();
                // Five of the nine columns are looked up; "Filtrer", the id, the count of
                // attributes and the shops are left out.
                somme += marquesLigne(marques, TypeEntite::attributGroupe, g.idGroupeAttribut,
                                      {"name", "public_name", "is_color_group", "group_type", "position"});
            }
            return somme;
        });

    bench::Comparaison caracteristiquesComparaison = bench::comparaisonBoucle();
    bench::comparer(
        "grilleCaracteristiques", options.repetitions, &caracteristiquesComparaison,
        [&] {
            modeleCaracteristiques.definirLignes(
                CaracteristiquesScreen::convertirCaracteristiquesEnRows(caracteristiques, idLangueBench));
            return lireModele(modeleCaracteristiques);
        },
        [&] {
            long long somme = 0;
            for (const GroupeCaracteristique& c : caracteristiques) {
                const CaracteristiqueLangue* langue = enregistrementBench(c.languesCaracteristique, idLangueBench);
                const QString id = QString::number(c.idCaracteristique);
                // Feature 12 gives "12", "12", "11", "2", "Feature 12" and "1,2", 20 characters:
                // its position is one less than its id.
                const QString textes[] = {id,
                                          id,
                                          QString::number(c.position),
                                          QString::number(idLangueBench),
                                          langue ? langue->nom : c.nomCaracteristique,
                                          texteBoutiques(c.shopIds)};
                for (const QString& t : textes)
                    somme += t.size();
                // Unlike the groups, the id is looked up here too; only "Filtrer" and the shops
                // are left out.
                somme += marquesLigne(marques, TypeEntite::caracteristiqueGroupe, c.idCaracteristique,
                                      {"id_feature", "position", "id_lang", "name"});
            }
            return somme;
        });

    bench::Comparaison valeursComparaison = bench::comparaisonBoucle();
    bench::comparer(
        "grilleValeursCaracteristiques", options.repetitions, &valeursComparaison,
        [&] {
            modeleValeurs.definirLignes(CaracteristiquesScreen::convertirValeursEnRows(caracteristiques, idLangueBench));
            return lireModele(modeleValeurs);
        },
        [&] {
            long long somme = 0;
            // Features without values add nothing, so the sum covers `nombre` values, not ten for
            // every feature.
            for (const GroupeCaracteristique& c : caracteristiques) {
                for (const ValeurCaracteristique& v : c.valeurs) {
                    const ValeurCaracteristiqueLangue* langue = enregistrementBench(v.languesValeur, idLangueBench);
                    // Value 8 belongs to feature 1 and is custom: "8", "1", "true", "2" and "Value
                    // 8", 14 characters.
                    const QString textes[] = {QString::number(v.idValeurCaracteristique),
                                              QString::number(c.idCaracteristique),
                                              v.estPersonnalisee ? QStringLiteral("true") : QStringLiteral("false"),
                                              QString::number(idLangueBench), langue ? langue->valeur : v.valeur};
                    for (const QString& t : textes)
                        somme += t.size();
                    somme += marquesLigne(marques, TypeEntite::caracteristiqueValeur, v.idValeurCaracteristique,
                                          {"id_feature_value", "id_feature", "custom", "id_lang", "value"});
                }
            }
            return somme;
        });

    // The verdicts below read the comparisons, so the run has to come before them. The timed
    // lambdas capture main's variables by reference, which must therefore still be alive here.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool concluant = bench::conclure("grilleGroupesAttributs", groupesComparaison);
    // The call stands to the left of `&&` so that a failed verdict does not skip the next one.
    concluant = bench::conclure("grilleCaracteristiques", caracteristiquesComparaison) && concluant;
    concluant = bench::conclure("grilleValeursCaracteristiques", valeursComparaison) && concluant;

    // The shown grid gets columns and rows of its own, built afresh, and leaves the model measured
    // above untouched.
    bool fluide = defilementFluide("groupes", HelperScreen::construireDataGridComplet(
                                                  true, colonnesGroupesBench(&marques, armee, false), 1,
                                                  AttributsScreen::convertirGroupesEnRows(groupes, idLangueBench), {}),
                                   nombre, options.petit);
    // As with the verdicts, `fluide` comes last so that this grid is paged through even when the
    // previous one was too slow.
    fluide = defilementFluide("caracteristiques",
                              HelperScreen::construireDataGridComplet(
                                  true, colonnesCaracteristiquesBench(&marques, false), 1,
                                  CaracteristiquesScreen::convertirCaracteristiquesEnRows(caracteristiques, idLangueBench), {}),
                              nombre, options.petit)
             && fluide;
    fluide = defilementFluide("valeurs",
                              HelperScreen::construireDataGridComplet(
                                  true, colonnesValeursCaracteristiquesBench(&marques), 1,
                                  CaracteristiquesScreen::convertirValeursEnRows(caracteristiques, idLangueBench), {}),
                              nombre, options.petit)
             && fluide;
    // The exit code is 0 only when the three comparisons and the three scrolls all pass.
    return concluant && fluide ? 0 : 1;
}
