// The product grid against a plain loop: 50,000 products (1,000 with "--petit"), each with two
// translations, two combinations, features and a tax group (one of them without rate). Our
// side builds the rows of the 19 default columns, hands them to the grid's model and reads
// every cell through data() (shown value, change mark, sort key); the loop formats the same
// values straight from the products and looks the same marks up. Once per mode: one row per
// product, then one per combination. The rows' memory is printed beside the ratios.
// Then the real grid, with its cell drawings, shown offscreen and paged through every row
// while a 5 ms timer records the longest gaps on the UI thread: its processor time at most
// 50 ms (checked in the full run), the wall clock printed.
#include "support_grilles.h"
#include "catalogue_produits.h"

#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/colonnes_produits.h"
#include "presentation/screens/produits/lignes_produits.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/theme_application.h"
#include "presentation/widgets/helper_screen.h"

namespace {

ContexteLignesProduits contexteBench(bool declinaisons, bool multiBoutique)
{
    ContexteLignesProduits contexte;
    contexte.colonnes = ModeleColonnesProduits::initial();
    if (declinaisons)
        contexte.colonnes.definirModeAffichage(ColonnesProduits::modeDeclinaisons);
    contexte.multiBoutique = multiBoutique;
    for (int id = 1; id <= 3; ++id) {
        GroupeTaxes groupe;
        groupe.id = id;
        groupe.nom = QStringLiteral("Groupe %1").arg(id);
        if (id < 3)
            groupe.taux = id * 10.0;
        contexte.groupesTaxes.insert(id, groupe);
    }
    return contexte;
}

long long somme(qint64 v)
{
    return v;
}
long long somme(double v)
{
    return std::llround(v * 1000);
}
long long somme(bool v)
{
    return v ? 1 : 0;
}
long long somme(const QString& v)
{
    return v.size();
}

// The mark's key of a cell: a combination's own price, reference, weight and quantity carry the
// combination's key under the field the shop receives; every other cell, the product's.
QString cleBench(qint64 id, const QString& champ, const DeclinaisonProduit* d = nullptr)
{
    static const QHash<QString, QString> champsDeclinaison{
        {QStringLiteral("prix"), QStringLiteral("declinaison_prixAjout")},
        {QStringLiteral("prixTtc"), QStringLiteral("declinaison_prixAjout")},
        {QStringLiteral("reference"), QStringLiteral("declinaison_reference")},
        {QStringLiteral("poids"), QStringLiteral("declinaison_poids")},
        {QStringLiteral("quantity"), QStringLiteral("quantity")}};
    const auto propre = champsDeclinaison.constFind(champ);
    if (d && d->idDeclinaison > 0 && propre != champsDeclinaison.constEnd())
        return HelperScreen::genererCleCellule(TypeEntite::produit, id, *propre, d->idDeclinaison);
    return HelperScreen::genererCleCellule(TypeEntite::produit, id, champ);
}

// One product cell in a hundred is marked, failed or pending.
QList<JournalModification> entreesBench(int nombre)
{
    QList<JournalModification> entrees;
    for (int i = 1; i <= nombre; i += 100) {
        for (const QString& champ : {QStringLiteral("prix"), QStringLiteral("name"), QStringLiteral("active")}) {
            JournalModification e;
            e.typeEntite = TypeEntite::produit;
            e.idEntite = i;
            e.champModifie = champ;
            e.statut = (i / 100) % 2 ? StatutSynchronisation::echec : StatutSynchronisation::enAttente;
            entrees.append(e);
        }
    }
    return entrees;
}

// The plain loop: the columns' values of one product or combination, formatted by hand, each
// counted for its shown value and its sort key, plus the mark of its key when marked.
long long sommeLigneBrute(const Produit& p, const DeclinaisonProduit* d, const ContexteLignesProduits& c,
                          const QStringList& champs, const QSet<QString>& marquees, const MarquesCellules& marques)
{
    long long s = 0;
    for (const QString& champ : champs) {
        long long valeur = 0;
        long long tri = -1;
        if (champ == QLatin1String("id_produit") || champ == QLatin1String("logo")) {
            valeur = somme(p.idProduit);
        } else if (champ == QLatin1String("idDeclinaison")) {
            valeur = d ? somme(d->idDeclinaison) : 0;
        } else if (champ == QLatin1String("name")) {
            const QString nom = p.lireNom(c.idLangue);
            const QString libelle = d ? d->toString() : QString();
            valeur = somme(libelle.isEmpty() ? nom : nom + QLatin1Char(' ') + libelle);
        } else if (champ == QLatin1String("reference")) {
            if (d && !d->reference.isEmpty())
                valeur = somme(d->reference);
            else
                valeur = p.reference && !(d && p.reference->isEmpty()) ? somme(*p.reference) : 1;
        } else if (champ == QLatin1String("ean13")) {
            valeur = p.ean13 ? somme(*p.ean13) : 1;
        } else if (champ == QLatin1String("prix")) {
            valeur = somme(p.prix + (d ? d->prixAjout : 0));
        } else if (champ == QLatin1String("prixTtc")) {
            const double ht = p.prix + (d ? d->prixAjout : 0);
            const GroupeTaxes& g = c.groupesTaxes[*p.idTaxRulesGroup];
            valeur = somme(g.taux ? std::round(ht * (1 + *g.taux / 100) * 1e6) / 1e6 : ht);
        } else if (champ == QLatin1String("prixAchat")) {
            valeur = somme(p.prixAchat);
        } else if (champ == QLatin1String("quantity")) {
            qint64 q = p.stock;
            if (d) {
                q = d->stock;
            } else if (!p.declinaisons.isEmpty()) {
                q = 0;
                for (const DeclinaisonProduit& x : p.declinaisons)
                    q += x.stock;
            }
            valeur = somme(q);
        } else if (champ == QLatin1String("poids")) {
            valeur = somme(d ? d->poids : p.poids);
        } else if (champ == QLatin1String("marque")) {
            valeur = p.nomMarque ? somme(*p.nomMarque) : 1;
        } else if (champ == QLatin1String("fournisseur")) {
            valeur = p.nomFournisseur ? somme(*p.nomFournisseur) : 1;
        } else if (champ == QLatin1String("categorie")) {
            const QString nom = p.nomCategorieDefaut.value_or(QString());
            const QString affiche = nom.isEmpty() ? QStringLiteral("-") : nom;
            tri = somme(affiche);
            valeur = p.idCategories.size() >= 2
                         ? somme(affiche + QStringLiteral("|||+") + QString::number(p.idCategories.size() - 1))
                         : tri;
        } else if (champ == QLatin1String("attributs")) {
            valeur = somme(d ? joindreLibelles(d->attributs) : p.formaterAttributsPourAffichage());
        } else if (champ == QLatin1String("caracteristiques")) {
            QStringList textes;
            for (const CaracteristiqueProduit& x : p.caracteristiques)
                textes.append(x.toString());
            valeur = somme(textes.join(QLatin1String(", ")));
        } else if (champ == QLatin1String("description")) {
            valeur = somme(p.lireDescription(c.idLangue));
        } else if (champ == QLatin1String("descriptionCourte")) {
            valeur = somme(p.lireDescriptionCourte(c.idLangue));
        } else if (champ == QLatin1String("active")) {
            valeur = somme(p.active);
        } else if (champ == QLatin1String("boutiques")) {
            QStringList ids;
            for (qint64 id : p.shopIds)
                ids.append(QString::number(id));
            valeur = somme(ids.join(QLatin1Char(',')));
        }
        s += valeur + (tri >= 0 ? tri : valeur);
        if (marquees.contains(champ))
            s += static_cast<int>(marques.marque(cleBench(p.idProduit, champ, d)));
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
    const QList<Produit> produits = bench::catalogueProduits(nombre);
    MarquesCellules marques;
    marques.appliquerListe(entreesBench(nombre));
    ActionsCellulesProduits actions;
    CellulesProduits cellules(&marques, actions);
    cellules.definirProduits(std::make_shared<const QList<Produit>>(produits));

    struct Mode {
        const char* nom;
        ContexteLignesProduits contexte;
        QList<ColonneGrille> colonnes;
        QStringList champs;
        QSet<QString> marquees;
        std::unique_ptr<ModeleGrille> modele;
        bench::Comparaison comparaison = bench::comparaisonBoucle();
    };
    std::vector<std::unique_ptr<Mode>> modes;
    for (const bool declinaisons : {false, true}) {
        auto mode = std::make_unique<Mode>();
        mode->nom = declinaisons ? "grilleProduitsDeclinaisons" : "grilleProduits";
        mode->contexte = contexteBench(declinaisons, true);
        mode->colonnes = ColonnesProduits::construireColonnes(
            mode->contexte.colonnes, true, true,
            [&cellules](const QString& cle, OptionsColonne o) { return cellules.habiller(cle, std::move(o)); });
        for (const ColonneGrille& colonne : mode->colonnes) {
            mode->champs.append(colonne.champ);
            if (colonne.marquage)
                mode->marquees.insert(colonne.champ);
        }
        mode->modele = std::make_unique<ModeleGrille>(mode->colonnes);
        Mode* m = mode.get();
        bench::comparer(
            m->nom, options.repetitions, &m->comparaison,
            [m, &produits] {
                m->modele->definirLignes(LignesProduits::convertirProduitsEnRows(produits, m->contexte));
                return bench::lireCellules(*m->modele, [](const ModeleGrille& modele, const QModelIndex& index) {
                    return bench::sommeVariant(modele.data(index, Qt::DisplayRole))
                           + bench::sommeVariant(modele.data(index, ModeleGrille::RoleTri))
                           + modele.data(index, ModeleGrille::RoleMarque).toInt();
                });
            },
            [m, &produits, &marques, declinaisons] {
                long long s = 0;
                for (const Produit& p : produits) {
                    if (declinaisons && !p.declinaisons.isEmpty()) {
                        for (const DeclinaisonProduit& d : p.declinaisons)
                            s += sommeLigneBrute(p, &d, m->contexte, m->champs, m->marquees, marques);
                    } else {
                        s += sommeLigneBrute(p, nullptr, m->contexte, m->champs, m->marquees, marques);
                    }
                }
                return s;
            });
        modes.push_back(std::move(mode));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool concluant = true;
    for (const auto& mode : modes)
        concluant = bench::conclure(mode->nom, mode->comparaison) && concluant;

    // The rows' memory: built once more, the allocator's count before and after.
    for (const auto& mode : modes)
        mode->modele->definirLignes({});
    for (const auto& mode : modes)
        bench::mesurerMemoire(
            mode->nom, [&] { return LignesProduits::convertirProduitsEnRows(produits, mode->contexte); },
            mode->champs.size());

    // Paging through the real grid as the program draws it (its theme: Qt's own scroll bar
    // spreads its drawing over threads whose wake-ups hold this one); one shop, whose column
    // would need the configuration.
    appliquerThemeApplication(programme.application);
    const ContexteLignesProduits contexte = contexteBench(false, false);
    cellules.definirContexte(contexte);
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
        true,
        ColonnesProduits::construireColonnes(
            contexte.colonnes, false, true,
            [&cellules](const QString& cle, OptionsColonne o) { return cellules.habiller(cle, std::move(o)); }),
        1, LignesProduits::convertirProduitsEnRows(produits, contexte), {});
    cellules.definirGrille(grille);
    const bool fluide = bench::defilementFluide(
        nullptr, "lignes", nombre, bench::defiler(grille, {1600, 900}, std::chrono::milliseconds(5)), options.petit);
    return concluant && fluide ? 0 : 1;
}
