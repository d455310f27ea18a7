// The combinations grid against a plain loop: one product with 50,000 combinations (1,000 with
// "--petit"), each with two attribute values and one availability date in three. Our side
// builds the rows of the 22 columns, hands them to the grid's model and reads every cell
// through data() (shown value, sort key, change mark); the loop reads the same values straight
// from the combinations, formats the shown texts the same way and looks the same marks up.
// The rows' memory is printed beside the ratio. Then the real grid with its cell drawings,
// shown offscreen and paged through every row while a 5 ms timer records the longest gaps on
// the UI thread: its processor time at most 50 ms (checked in the full run), the wall clock
// printed.
#include "support_grilles.h"

#include "presentation/screens/declinaisons/cellules_declinaisons.h"
#include "presentation/screens/declinaisons/colonnes_declinaisons.h"
#include "presentation/screens/declinaisons/lignes_declinaisons.h"
#include "presentation/screens/declinaisons/rappels_edition_declinaisons.h"
#include "presentation/theme_application.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/helper_screen.h"

#include <QDate>
#include <QLocale>

namespace {

constexpr qint64 idProduitBench = 7;

Produit produitBench(int nombre)
{
    Produit p;
    p.idProduit = idProduitBench;
    p.nom = QStringLiteral("T-shirt");
    p.prix = 19.9;
    p.poids = 0.3;
    p.declinaisons.reserve(nombre);
    for (int i = 1; i <= nombre; ++i) {
        DeclinaisonProduit d;
        d.idDeclinaison = i;
        d.idProduit = p.idProduit;
        d.reference = QStringLiteral("TS-%1").arg(i);
        if (i % 2)
            d.ean13 = QStringLiteral("%1").arg(3000000000000LL + i);
        d.prixAjout = (i % 7) * 0.5;
        d.prixAchat = 8 + (i % 5);
        d.poids = (i % 4) * 0.05;
        d.stock = i % 23;
        d.quantiteMinimale = 1 + i % 3;
        d.seuilStockBas = i % 5;
        d.alerteStockBas = i % 2;
        d.estParDefaut = i == 1;
        d.referenceFournisseur = QStringLiteral("F-%1").arg(i % 300);
        if (i % 3 == 0)
            d.dateDisponibilite = DateHeure::local(2025, 1 + i % 12, 1 + i % 28);
        AttributProduit taille;
        taille.nomGroupeAttribut = QStringLiteral("Taille");
        taille.nomAttribut = QStringLiteral("T%1").arg(i % 9);
        AttributProduit couleur;
        couleur.nomGroupeAttribut = QStringLiteral("Couleur");
        couleur.nomPublicGroupe = QStringLiteral("Coloris");
        couleur.nomAttribut = QStringLiteral("Teinte %1").arg(i % 11);
        d.attributs = {taille, couleur};
        p.declinaisons.append(std::move(d));
    }
    return p;
}

// One combination in a hundred has its price pending or failed and its stock pending.
QList<JournalModification> entreesBench(int nombre)
{
    QList<JournalModification> entrees;
    for (int i = 1; i <= nombre; i += 100) {
        for (const QString& champ : {QStringLiteral("declinaison_prixAjout"), QStringLiteral("declinaison_stock")}) {
            JournalModification e;
            e.typeEntite = TypeEntite::produit;
            e.idEntite = idProduitBench;
            e.idDeclinaison = i;
            e.champModifie = champ;
            e.statut = (i / 100) % 2 ? StatutSynchronisation::echec : StatutSynchronisation::enAttente;
            entrees.append(e);
        }
    }
    return entrees;
}

// A decimal as the grid shows it, in the interface language.
long long sommeTexteNombre(double v)
{
    return QLocale().toString(v, 'f', QLocale::FloatingPointShortest).size();
}

long long sommeTexteNombre(qint64 v)
{
    return QString::number(v).size();
}

// What the loop knows of a column: its key, whether it carries a change mark, and the
// combination field of that mark.
struct ColonneBrute {
    QString cle;
    bool marquee = false;
    QString champMarque;
};

// The plain loop over one combination: shown value, sort key and mark of every column.
long long sommeLigneBrute(const Produit& p, const DeclinaisonProduit& d, const QList<ColonneBrute>& colonnes,
                          const MarquesCellules& marques)
{
    long long s = 0;
    for (const ColonneBrute& c : colonnes) {
        const QString& cle = c.cle;
        long long valeur = 0;
        long long tri = -1;
        if (cle == QLatin1String("id_declinaison")) {
            valeur = d.idDeclinaison;
        } else if (cle == QLatin1String("default_on")) {
            valeur = d.estParDefaut;
        } else if (cle == QLatin1String("attributs")) {
            const QString libelles = joindreLibelles(d.attributs);
            valeur = libelles.size();
            tri = libelles.toLower().size();
        } else if (cle == QLatin1String("reference")) {
            valeur = d.reference.size();
        } else if (cle == QLatin1String("ean13")) {
            valeur = d.ean13.size();
        } else if (cle == QLatin1String("upc")) {
            valeur = d.upc.size();
        } else if (cle == QLatin1String("isbn")) {
            valeur = d.isbn.size();
        } else if (cle == QLatin1String("mpn")) {
            valeur = d.mpn.size();
        } else if (cle == QLatin1String("price")) {
            valeur = sommeTexteNombre(d.prixAjout);
            tri = std::llround(d.prixAjout * 1000);
        } else if (cle == QLatin1String("final_price")) {
            valeur = std::llround((p.prix + d.prixAjout) * 1000);
        } else if (cle == QLatin1String("wholesale_price")) {
            valeur = sommeTexteNombre(d.prixAchat);
            tri = std::llround(d.prixAchat * 1000);
        } else if (cle == QLatin1String("ecotax")) {
            valeur = sommeTexteNombre(d.ecotax);
            tri = std::llround(d.ecotax * 1000);
        } else if (cle == QLatin1String("unit_price_impact")) {
            valeur = sommeTexteNombre(d.impactPrixUnitaire);
            tri = std::llround(d.impactPrixUnitaire * 1000);
        } else if (cle == QLatin1String("weight")) {
            valeur = sommeTexteNombre(d.poids);
            tri = std::llround(d.poids * 1000);
        } else if (cle == QLatin1String("final_weight")) {
            valeur = std::llround((p.poids + d.poids) * 1000);
        } else if (cle == QLatin1String("quantity")) {
            valeur = sommeTexteNombre(d.stock);
            tri = d.stock;
        } else if (cle == QLatin1String("minimal_quantity")) {
            valeur = sommeTexteNombre(d.quantiteMinimale);
            tri = d.quantiteMinimale;
        } else if (cle == QLatin1String("low_stock_threshold")) {
            valeur = sommeTexteNombre(d.seuilStockBas);
            tri = d.seuilStockBas;
        } else if (cle == QLatin1String("low_stock_alert")) {
            valeur = d.alerteStockBas;
        } else if (cle == QLatin1String("supplier_reference")) {
            valeur = d.referenceFournisseur.size();
        } else if (cle == QLatin1String("location")) {
            valeur = d.emplacement.size();
        } else if (cle == QLatin1String("available_date")) {
            const QString date = LignesDeclinaisons::formaterDate(d.dateDisponibilite);
            valeur = date.size();
            const QDate lue = QDate::fromString(date, QStringLiteral("dd/MM/yyyy"));
            tri = lue.isValid() ? lue.toJulianDay() : 0;
        }
        s += valeur + (tri >= 0 ? tri : valeur);
        if (c.marquee)
            s += static_cast<int>(marques.marque(LignesDeclinaisons::cleCellule(p.idProduit, d.idDeclinaison, c.champMarque)));
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    bench::ProgrammeGrille programme(argc, argv);
    if (programme.argumentsInconnus)
        return 1;
    const bench::Options& options = programme.options;
    const int nombre = programme.nombre;
    const Produit produit = produitBench(nombre);
    MarquesCellules marques;
    marques.appliquerListe(entreesBench(nombre));
    const RappelsEditionDeclinaisons rappels;
    CellulesDeclinaisons cellules(&marques, [] { return idProduitBench; }, &rappels);
    const ModeleColonnesDeclinaisons modeleColonnes = ModeleColonnesDeclinaisons::initial();
    const auto habiller = [&cellules](const DefinitionColonneDeclinaison& d, OptionsColonne o) {
        return cellules.habiller(d, std::move(o));
    };
    const QList<ColonneGrille> colonnes = ColonnesDeclinaisons::construireColonnes(modeleColonnes, true, habiller);
    QList<ColonneBrute> colonnesBrutes;
    for (const ColonneGrille& colonne : colonnes) {
        ColonneBrute c;
        c.cle = colonne.champ;
        c.marquee = colonne.marquage && colonne.marquage->appliquerDecoration;
        c.champMarque = ColonnesDeclinaisons::champDeCle(colonne.champ);
        colonnesBrutes.append(c);
    }
    ModeleGrille modele(colonnes);

    bench::Comparaison comparaison = bench::comparaisonBoucle();
    bench::comparer(
        "grilleDeclinaisons", options.repetitions, &comparaison,
        [&modele, &produit] {
            modele.definirLignes(LignesDeclinaisons::convertirDeclinaisonsEnRows(produit));
            return bench::lireCellules(modele, [](const ModeleGrille& m, const QModelIndex& index) {
                return bench::sommeVariant(m.data(index, Qt::DisplayRole))
                       + bench::sommeVariant(m.data(index, ModeleGrille::RoleTri))
                       + m.data(index, ModeleGrille::RoleMarque).toInt();
            });
        },
        [&produit, &colonnesBrutes, &marques] {
            long long s = 0;
            for (const DeclinaisonProduit& d : produit.declinaisons)
                s += sommeLigneBrute(produit, d, colonnesBrutes, marques);
            return s;
        });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool concluant = bench::conclure("grilleDeclinaisons", comparaison);

    // The rows' memory: built once more, the allocator's count before and after.
    modele.definirLignes({});
    QList<LigneGrille> lignes = bench::mesurerMemoire(
        "grilleDeclinaisons", [&produit] { return LignesDeclinaisons::convertirDeclinaisonsEnRows(produit); },
        colonnes.size());

    // Paging through the real grid as the program draws it (its theme: Qt's own scroll bar
    // spreads its drawing over threads whose wake-ups hold this one).
    appliquerThemeApplication(programme.application);
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
        true, ColonnesDeclinaisons::construireColonnes(modeleColonnes, true, habiller), 1, std::move(lignes), {});
    const bool fluide = bench::defilementFluide(
        nullptr, "lignes", nombre, bench::defiler(grille, {1600, 900}, std::chrono::milliseconds(5)), options.petit);
    return concluant && fluide ? 0 : 1;
}
