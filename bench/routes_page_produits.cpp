// The everyday roads of the products page at 50,000 products (1,000 with "--petit"), through the
// real products grid (GrilleProduits, shown offscreen, one product cell in a hundred marked),
// each against the plain loop of the same work:
// - one product refreshed: the holder's list again, one product's price changed, until its row
//   shows the new price; the loop finds the changed product among the others and reads its new
//   price;
// - a price typed: the committed cell, its pending mark, then the queue's list that names it,
//   with the calls it queued but not the drawing of the cell (about a millisecond, which the loop
//   has no counterpart of; the gap below includes it); the loop writes the value in a plain row,
//   adds the key and reads the queue's list into the pending keys;
// - another category: a list of other products, whose rows are built again; the loop formats
//   every cell of the default columns;
// - a column filter: one more letter typed in the name column's filter (its delay set to none);
//   the loop counts the names that hold the text;
// - the products-and-combinations layout: one row per combination; the loop formats every cell
//   of every combination;
// - a shop language switch: the same products, their rows built in the other language; the loop
//   formats every cell in that language;
// - a sort: the rows by price, then by name the other way, then by id again; the
//   loop sorts the prices and the names of the list;
// - the page opening: a new products area shown with the list; the loop formats every cell.
// Then, gaps only: another category and a language switch with the rows sorted and filtered,
// a thousand products switched off at once with the queue's list naming them (a mass action's
// publication), and the export of the list as CSV, then as XLSX, to a file (its time printed).
// Each prints "ratio:" (our time to the road's end, what it queued on the UI thread included,
// over the loop's) and the longest gap of the UI thread's processor time between two ticks of a
// 5 ms heartbeat while it runs: at most 50 ms in the full run (100 ms for the page opening),
// checked.
#include "catalogue_produits.h"
#include "ecart_route.h"
#include "support_grilles.h"

#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/screens/produits/lignes_produits.h"
#include "presentation/theme_application.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/dialogs/dialog_options_export.h"
#include "presentation/widgets/helper_screen.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "services/utils/service_export.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

using Liste = std::shared_ptr<const QList<Produit>>;

const QString champPrix = QStringLiteral("prix");
constexpr double prixSaisi = 1234.5;

QString clePrix(qint64 idProduit)
{
    return HelperScreen::genererCleCellule(TypeEntite::produit, idProduit, champPrix);
}

JournalModification entreePrix(qint64 idProduit, StatutSynchronisation statut)
{
    JournalModification e;
    e.typeEntite = TypeEntite::produit;
    e.idEntite = idProduit;
    e.champModifie = champPrix;
    e.statut = statut;
    return e;
}

// One product in a hundred has its price change pending or failed.
QList<JournalModification> entreesInitiales(int nombre)
{
    QList<JournalModification> entrees;
    for (int i = 1; i <= nombre; i += 100)
        entrees.append(entreePrix(i, (i / 100) % 2 ? StatutSynchronisation::echec : StatutSynchronisation::enAttente));
    return entrees;
}

// Every cell of the default columns of a product's row (or of a combination's), formatted by
// hand; the count of cells.
qsizetype formaterCellules(const Produit& p, const DeclinaisonProduit* d, qint64 langue,
                           const ContexteLignesProduits& contexte)
{
    const double prix = d ? p.prix + d->prixAjout : p.prix;
    qint64 quantite = p.stock;
    if (d) {
        quantite = d->stock;
    } else if (!p.declinaisons.isEmpty()) {
        quantite = 0;
        for (const DeclinaisonProduit& autre : p.declinaisons)
            quantite += autre.stock;
    }
    QStringList caracteristiques;
    for (const CaracteristiqueProduit& c : p.caracteristiques)
        caracteristiques.append(c.toString());
    QVariantList cellules{p.idProduit,
                          d ? p.lireNom(langue) + QLatin1Char(' ') + d->toString() : p.lireNom(langue),
                          d && !d->reference.isEmpty() ? d->reference : p.reference.value_or(QStringLiteral("-")),
                          p.ean13.value_or(QStringLiteral("-")),
                          prix,
                          contexte.prixTtc(p.idTaxRulesGroup, prix),
                          p.prixAchat,
                          quantite,
                          p.active,
                          p.nomMarque.value_or(QStringLiteral("-")),
                          p.nomFournisseur.value_or(QStringLiteral("-")),
                          p.nomCategorieDefaut.value_or(QStringLiteral("-")) + QStringLiteral("|||+")
                              + QString::number(p.idCategories.size() - 1),
                          caracteristiques.join(QLatin1String(", ")),
                          LignesProduits::formaterDateAffichage(p.dateCreation, true),
                          d ? d->poids : p.poids,
                          p.condition,
                          p.visibility};
    if (d) {
        cellules.append(d->idDeclinaison);
        cellules.append(joindreLibelles(d->attributs));
    }
    return cellules.size();
}

// The loop of a list's rows: every cell of every product, or of every combination.
long long formaterListe(const QList<Produit>& produits, bool declinaisons, qint64 langue,
                        const ContexteLignesProduits& contexte)
{
    long long lignes = 0;
    long long texte = 0;
    for (const Produit& p : produits) {
        if (declinaisons && !p.declinaisons.isEmpty()) {
            for (const DeclinaisonProduit& d : p.declinaisons) {
                texte += formaterCellules(p, &d, langue, contexte);
                ++lignes;
            }
            continue;
        }
        texte += formaterCellules(p, nullptr, langue, contexte);
        ++lignes;
    }
    benchmark::DoNotOptimize(texte);
    return lignes;
}

// The export's options answered at once (the format set here); the progress and the messages
// are the application's own.
class OptionsExportBench : public DemandeOptionsExportDialogue {
public:
    QCoro::Task<std::optional<OptionsExport>> demander(QWidget*) override
    {
        co_return std::optional<OptionsExport>(OptionsExport{.format = format});
    }
    FormatExport format = FormatExport::csv;
};

// Every file to save goes to `chemin` with the extension asked.
class SelecteurExportBench : public SelecteurFichiers {
public:
    explicit SelecteurExportBench(QString chemin) : _chemin(std::move(chemin)) {}
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString, QString, QStringList extensions) override
    {
        co_return std::optional<QString>(_chemin + u'.' + extensions.value(0));
    }
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList, std::optional<QString>) override
    {
        co_return std::nullopt;
    }

private:
    QString _chemin;
};

// One export's end and its time from its start to the file written.
struct FinExport {
    QElapsedTimer duree;
    std::optional<qint64> ms;
};

QCoro::Task<> exporterListe(QList<Produit> produits, QWidget* contexte, std::shared_ptr<FinExport> fin)
{
    fin->duree.start();
    co_await ServiceExport::pourProduits(1, std::nullopt).exporter(std::move(produits), contexte);
    fin->ms = fin->duree.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    bench::ProgrammeGrille programme(argc, argv);
    if (programme.argumentsInconnus)
        return 1;
    const bench::Options& options = programme.options;
    const int nombre = programme.nombre;
    bool concluant = true;
    {
        bench::ApplicationBench application;
        appliquerThemeApplication(programme.application);
        MarquesCellules marques;
        const QList<JournalModification> entrees = entreesInitiales(nombre);
        marques.appliquerListe(entrees);
        qint64 langue = 1;
        const auto rappels = [&langue] {
            GrilleProduits::Rappels rappels;
            rappels.idLangue = [&langue] { return langue; };
            return rappels;
        };
        GrilleProduits page(&marques, rappels());
        page.resize(1600, 900);
        page.show();
        auto actuelle = std::make_shared<QList<Produit>>(bench::catalogueProduits(nombre));
        page.afficherProduits(actuelle);
        bench::attendreQue([&] { return page.grille() && page.grille()->modele()->rowCount() == nombre; });
        const auto prixDeLigne = [&page](int rangee) {
            const ModeleGrille* modele = page.grille()->modele();
            return std::llround(modele->ligne(rangee).value(champPrix).toDouble() * 1000);
        };

        // One product refreshed: product k of a copy of the list gets the typed price, each run
        // another one, from the first.
        int prochainRafraichi = 0;
        Liste precedente = actuelle;
        Liste nouvelle = actuelle;
        const auto changer = [&] {
            auto liste = std::make_shared<QList<Produit>>(*nouvelle);
            Produit modifie = liste->at(prochainRafraichi);
            modifie.prix = prixSaisi;
            (*liste)[prochainRafraichi] = modifie;
            precedente = nouvelle;
            nouvelle = liste;
            ++prochainRafraichi;
        };
        bench::Comparaison rafraichissement = bench::comparaisonBoucle();
        bench::comparer(
            "rafraichissementProduit", options.repetitions, &rafraichissement,
            [&] {
                page.afficherProduits(nouvelle);
                // The row is compared off the UI thread: the road ends when it shows the new price.
                bench::attendreQue([&] { return prixDeLigne(prochainRafraichi - 1) == std::llround(prixSaisi * 1000); });
                return prixDeLigne(prochainRafraichi - 1);
            },
            [&] {
                long long somme = 0;
                for (qsizetype i = 0; i < nouvelle->size(); ++i) {
                    if (!(precedente->at(i) == nouvelle->at(i)))
                        somme += std::llround(nouvelle->at(i).prix * 1000);
                }
                return somme;
            },
            changer);

        // A price typed in the cell of product k, each run another one, from the last: the
        // committed value, its key pending at once, then the queue's list naming it.
        int prochainSaisi = nombre - 1;
        QList<JournalModification> entreesNotre = entrees;
        QList<JournalModification> entreesBrut = entrees;
        QHash<qint64, double> prixBruts;
        for (const Produit& p : *actuelle)
            prixBruts.insert(p.idProduit, p.prix);
        const int colonnePrix = page.grille()->modele()->indiceColonne(champPrix);
        bench::Comparaison saisie = bench::comparaisonBoucle();
        const auto saisir = [&] {
            ModeleGrille* modele = page.grille()->modele();
            const int rangee = prochainSaisi--;
            const qint64 id = modele->ligne(rangee).value(QStringLiteral("id_produit")).toLongLong();
            const QModelIndex cellule = modele->index(rangee, colonnePrix);
            modele->setData(cellule, prixSaisi);
            marques.ajouterCleOptimiste(clePrix(id));
            entreesNotre.append(entreePrix(id, StatutSynchronisation::enAttente));
            marques.appliquerListe(entreesNotre);
            return rangee;
        };
        bench::comparer(
            "prixSaisi", options.repetitions, &saisie,
            [&] {
                const int rangee = saisir();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
                const ModeleGrille* modele = page.grille()->modele();
                return prixDeLigne(rangee) + modele->data(modele->index(rangee, colonnePrix), ModeleGrille::RoleMarque).toInt();
            },
            [&] {
                const qint64 id = prochainSaisi + 2;
                prixBruts[id] = prixSaisi;
                QSet<QString> optimistes{clePrix(id)};
                entreesBrut.append(entreePrix(id, StatutSynchronisation::enAttente));
                QSet<QString> enAttente;
                QSet<QString> erreurs;
                for (const JournalModification& e : std::as_const(entreesBrut)) {
                    const QString cle = HelperScreen::genererCleCellule(e.typeEntite, e.idEntite, e.champModifie);
                    (e.statut == StatutSynchronisation::echec ? erreurs : enAttente).insert(cle);
                }
                enAttente.unite(optimistes);
                const bool marquee = enAttente.contains(clePrix(id)) && !erreurs.contains(clePrix(id));
                return std::llround(prixBruts.value(id) * 1000) + (marquee ? 1 : 0);
            });

        // Another category: a list of other products, then the first one again; the rows are
        // built again, off the UI thread.
        const Liste autre = std::make_shared<QList<Produit>>(bench::catalogueProduits(nombre, 1000001));
        bool versAutre = true;
        const ContexteLignesProduits contexteBrut =
            ContexteLignesProduits::depuis(ModeleColonnesProduits::initial(), 1, *application.configuration);
        bench::Comparaison categorie = bench::comparaisonBoucle();
        const auto changerCategorie = [&] {
            const Liste liste = versAutre ? autre : nouvelle;
            versAutre = !versAutre;
            const qint64 premier = liste->first().idProduit;
            page.afficherProduits(liste);
            return premier;
        };
        const auto premierAffiche = [&page] {
            return page.grille()->modele()->ligne(0).value(QStringLiteral("id_produit")).toLongLong();
        };
        bench::comparer(
            "autreCategorie", options.repetitions, &categorie,
            [&] {
                const qint64 premier = changerCategorie();
                bench::attendreQue([&] { return premierAffiche() == premier; });
                return static_cast<long long>(page.grille()->modele()->rowCount());
            },
            [&] { return formaterListe(*autre, false, 1, contexteBrut); });

        // The benchmarks run after they are all registered: each road below sets its own start.
        // One more letter in the name column's filter (its delay set to none): from "Produit 1"
        // (a ninth of the rows) to "Produit 12".
        const auto montrerNouvelle = [&] {
            page.afficherProduits(nouvelle);
            bench::attendreQue([&] { return premierAffiche() == nouvelle->first().idProduit; });
        };
        bool filtreApplique = false;
        const auto filtrer = [&](const QString& texte) {
            ModeleFiltreGrille* filtre = page.grille()->modeleFiltre();
            const int colonneNom = page.grille()->modele()->indiceColonne(QStringLiteral("name"));
            filtre->findChild<QTimer*>()->setInterval(0);
            filtreApplique = false;
            QObject::connect(filtre, &ModeleFiltreGrille::filtresAppliques, filtre, [&] { filtreApplique = true; },
                             Qt::SingleShotConnection);
            filtre->definirFiltre(colonneNom, texte);
        };
        const QString filtreCourt = QStringLiteral("Produit 1");
        const QString filtreLong = QStringLiteral("Produit 12");
        const auto preparerFiltre = [&] {
            if (premierAffiche() != nouvelle->first().idProduit)
                montrerNouvelle();
            filtrer(filtreCourt);
            bench::attendreQue([&] { return filtreApplique; });
        };
        bench::Comparaison filtreColonne = bench::comparaisonBoucle();
        bench::comparer(
            "filtreColonne", options.repetitions, &filtreColonne,
            [&] {
                filtrer(filtreLong);
                bench::attendreQue([&] { return filtreApplique; });
                return static_cast<long long>(page.grille()->nombreLignes());
            },
            [&] {
                long long trouves = 0;
                for (const Produit& p : *nouvelle)
                    trouves += p.lireNom(langue).contains(filtreLong, Qt::CaseInsensitive) ? 1 : 0;
                return trouves;
            },
            preparerFiltre);

        // The products-and-combinations layout, from the products' one: a new grid of one row
        // per combination.
        const auto changerMode = [&](const QString& mode) {
            page.modeleColonnes().definirModeAffichage(mode);
            page.reconstruire();
        };
        const auto lignesAffichees = [&page](qsizetype attendues) {
            return page.grille() && page.grille()->modele()->rowCount() == attendues
                   && !page.grille()->modele()->lignes().isEmpty();
        };
        qsizetype lignesDeclinaisons = 0;
        for (const Produit& p : *nouvelle)
            lignesDeclinaisons += std::max<qsizetype>(1, p.declinaisons.size());
        bench::Comparaison mode = bench::comparaisonBoucle();
        bench::comparer(
            "modeDeclinaisons", options.repetitions, &mode,
            [&] {
                changerMode(ColonnesProduits::modeDeclinaisons);
                bench::attendreQue([&] { return lignesAffichees(lignesDeclinaisons); });
                return static_cast<long long>(page.grille()->modele()->rowCount());
            },
            [&] { return formaterListe(*nouvelle, true, 1, contexteBrut); },
            [&] {
                changerMode(QStringLiteral("produits"));
                bench::attendreQue([&] { return lignesAffichees(nouvelle->size()); });
            });

        // A shop language switch: the same products, their rows in the other language, each
        // run the other one.
        const auto changerLangue = [&] {
            langue = langue == 1 ? 2 : 1;
            page.afficherProduits(std::make_shared<QList<Produit>>(*nouvelle));
            return nouvelle->first().lireNom(langue);
        };
        const auto nomAffiche = [&page] {
            return page.grille()->modele()->ligne(0).value(QStringLiteral("name")).toString();
        };
        bench::Comparaison langueBoutique = bench::comparaisonBoucle();
        bench::comparer(
            "langueBoutique", options.repetitions, &langueBoutique,
            [&] {
                const QString attendu = changerLangue();
                bench::attendreQue([&] { return nomAffiche() == attendu; });
                return static_cast<long long>(page.grille()->modele()->rowCount());
            },
            [&] { return formaterListe(*nouvelle, false, langue, contexteBrut); },
            [&] {
                if (!page.modeleColonnes().modeDeclinaisons())
                    return;
                changerMode(QStringLiteral("produits"));
                bench::attendreQue([&] { return lignesAffichees(nouvelle->size()); });
            });

        // A click on a header: the rows by price, then by name from the last, then by id. The road ends when the first row shown is the one the order puts first.
        const auto premiereLigneAffichee = [&page]() -> qint64 {
            const GrilleDonnees* grille = page.grille();
            if (grille->nombreLignes() == 0)
                return 0;
            return grille->modele()->ligne(grille->ligneModele(0)).value(QStringLiteral("id_produit")).toLongLong();
        };
        qint64 moinsCher = 0;
        qint64 dernierNom = 0;
        {
            double prixMin = 0;
            QString nomMax;
            for (const Produit& p : *nouvelle) {
                if (!moinsCher || p.prix < prixMin)
                    prixMin = p.prix, moinsCher = p.idProduit;
                if (!dernierNom || p.lireNom(langue) > nomMax)
                    nomMax = p.lireNom(langue), dernierNom = p.idProduit;
            }
        }
        int etapeTri = 0;
        qint64 premierTrie = 0;
        const auto trierSuivant = [&] {
            GrilleDonnees* grille = page.grille();
            switch (etapeTri++ % 3) {
            case 0:
                grille->trier(champPrix, Qt::AscendingOrder);
                premierTrie = moinsCher;
                break;
            case 1:
                grille->trier(QStringLiteral("name"), Qt::DescendingOrder);
                premierTrie = dernierNom;
                break;
            default:
                grille->trier(QStringLiteral("id_produit"), Qt::AscendingOrder);
                premierTrie = nouvelle->first().idProduit;
                break;
            }
        };
        const auto trieAffiche = [&] { return premierTrie && premiereLigneAffichee() == premierTrie; };
        bench::Comparaison tri = bench::comparaisonBoucle();
        bench::comparer(
            "tri", options.repetitions, &tri,
            [&] {
                trierSuivant();
                bench::attendreQue(trieAffiche);
                return static_cast<long long>(page.grille()->nombreLignes());
            },
            [&] {
                QList<double> prix;
                QStringList noms;
                for (const Produit& p : *nouvelle) {
                    prix.append(p.prix);
                    noms.append(p.lireNom(langue));
                }
                std::stable_sort(prix.begin(), prix.end());
                std::stable_sort(noms.begin(), noms.end(), std::greater<>());
                return static_cast<long long>(std::min(prix.size(), noms.size()));
            },
            [&] {
                if (premierAffiche() != nouvelle->first().idProduit)
                    montrerNouvelle();
            });

        // A mass deactivation's products published at once: a thousand products of the list
        // shown, switched off, their rows patched in place, and the queue's list naming them.
        const auto desactiverMille = [&] {
            auto liste = std::make_shared<QList<Produit>>(*nouvelle);
            for (qsizetype i = 0; i < std::min<qsizetype>(1000, liste->size()); ++i) {
                Produit p = liste->at(i);
                p.active = !p.active;
                (*liste)[i] = p;
            }
            precedente = nouvelle;
            nouvelle = liste;
        };
        const auto actifAffiche = [&] {
            const ModeleGrille* modele = page.grille()->modele();
            return modele->ligne(999).value(QStringLiteral("active")).toBool() == nouvelle->at(999).active;
        };

        // The page opening the list: a new products area, shown.
        std::unique_ptr<GrilleProduits> ouverte;
        const auto ouvrir = [&] {
            ouverte = std::make_unique<GrilleProduits>(&marques, rappels());
            ouverte->resize(1600, 900);
            ouverte->show();
            ouverte->afficherProduits(nouvelle);
        };
        const auto ouverteAffiche = [&] {
            return ouverte && ouverte->grille() && ouverte->grille()->modele()->rowCount() == nouvelle->size();
        };
        bench::Comparaison ouverture = bench::comparaisonBoucle();
        bench::comparer(
            "ouverturePage", options.repetitions, &ouverture,
            [&] {
                ouvrir();
                bench::attendreQue(ouverteAffiche);
                return static_cast<long long>(ouverte->grille()->modele()->rowCount());
            },
            [&] { return formaterListe(*nouvelle, false, langue, contexteBrut); },
            [&] {
                ouverte.reset();
                QApplication::processEvents();
            });

        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        concluant = bench::conclure("rafraichissementProduit", rafraichissement) && concluant;
        concluant = bench::conclure("prixSaisi", saisie) && concluant;
        concluant = bench::conclure("autreCategorie", categorie) && concluant;
        concluant = bench::conclure("filtreColonne", filtreColonne) && concluant;
        concluant = bench::conclure("modeDeclinaisons", mode) && concluant;
        concluant = bench::conclure("langueBoutique", langueBoutique) && concluant;
        concluant = bench::conclure("tri", tri) && concluant;
        concluant = bench::conclure("ouverturePage", ouverture) && concluant;
        ouverte.reset();

        // The gaps, each road once more: first the refresh, on the list shown before the categories.
        page.afficherProduits(nouvelle);
        bench::attendreQue([&] { return premierAffiche() == nouvelle->first().idProduit; });
        changer();
        concluant = bench::dansLesTemps(
                        "rafraichissementProduit",
                        bench::ecartPendant(
                            [&] { page.afficherProduits(nouvelle); },
                            [&] { return prixDeLigne(prochainRafraichi - 1) == std::llround(prixSaisi * 1000); }),
                        options.petit)
                    && concluant;
        qint64 premierAttendu = 0;
        concluant = bench::dansLesTemps("autreCategorie",
                                        bench::ecartPendant([&] { premierAttendu = changerCategorie(); },
                                                            [&] { return premierAttendu && premierAffiche() == premierAttendu; }),
                                        options.petit)
                    && concluant;
        // The first price typed in the rows just built.
        int rangeeSaisie = -1;
        concluant = bench::dansLesTemps(
                        "prixSaisi",
                        bench::ecartPendant([&] { rangeeSaisie = saisir(); }, [&] { return rangeeSaisie >= 0; }),
                        options.petit)
                    && concluant;
        // One more letter in the filter, then the layout, the language and the opening.
        preparerFiltre();
        concluant = bench::dansLesTemps("filtreColonne", bench::ecartPendant([&] { filtrer(filtreLong); }, [&] { return filtreApplique; }),
                                 options.petit)
                    && concluant;
        concluant = bench::dansLesTemps("modeDeclinaisons",
                                 bench::ecartPendant([&] { changerMode(ColonnesProduits::modeDeclinaisons); },
                                              [&] { return lignesAffichees(lignesDeclinaisons); }),
                                 options.petit)
                    && concluant;
        changerMode(QStringLiteral("produits"));
        bench::attendreQue([&] { return lignesAffichees(nouvelle->size()); });
        QString nomAttendu;
        concluant = bench::dansLesTemps("langueBoutique",
                                 bench::ecartPendant([&] { nomAttendu = changerLangue(); },
                                              [&] { return !nomAttendu.isEmpty() && nomAffiche() == nomAttendu; }),
                                 options.petit)
                    && concluant;
        for (int i = 0; i < 3; ++i) {
            concluant = bench::dansLesTemps("tri", bench::ecartPendant(trierSuivant, trieAffiche), options.petit) && concluant;
        }
        // Another category, then the other language, while the rows are sorted by price and
        // filtered by name: the first row shown is the cheapest of the products named so.
        const auto moinsCherFiltre = [&](const QList<Produit>& liste) {
            qint64 id = 0;
            double prix = 0;
            for (const Produit& p : liste) {
                if (p.lireNom(langue).contains(filtreCourt, Qt::CaseInsensitive) && (!id || p.prix < prix)) {
                    id = p.idProduit;
                    prix = p.prix;
                }
            }
            return id;
        };
        page.grille()->trier(champPrix, Qt::AscendingOrder);
        filtrer(filtreCourt);
        const qint64 premierNouvelle = moinsCherFiltre(*nouvelle);
        bench::attendreQue([&] { return filtreApplique && premiereLigneAffichee() == premierNouvelle; });
        versAutre = true;
        const qint64 premierAutre = moinsCherFiltre(*autre);
        concluant = bench::dansLesTemps("autreCategorieTrieeFiltree",
                                        bench::ecartPendant([&] { changerCategorie(); },
                                                            [&] { return premiereLigneAffichee() == premierAutre; }),
                                        options.petit)
                    && concluant;
        changerCategorie();
        bench::attendreQue([&] { return premiereLigneAffichee() == premierNouvelle; });
        concluant = bench::dansLesTemps(
                        "langueBoutiqueTrieeFiltree",
                        bench::ecartPendant(changerLangue,
                                            [&] {
                                                const GrilleDonnees* grille = page.grille();
                                                return premiereLigneAffichee() == premierNouvelle
                                                       && grille->modele()->ligne(grille->ligneModele(0)).value(QStringLiteral("name"))
                                                              == nouvelle->at(premierNouvelle - 1).lireNom(langue);
                                            }),
                        options.petit)
                    && concluant;
        desactiverMille();
        concluant = bench::dansLesTemps("milleProduitsChanges",
                                        bench::ecartPendant(
                                            [&] {
                                                for (qsizetype i = 0; i < 1000; ++i) {
                                                    JournalModification e = entreePrix(nouvelle->at(i).idProduit, StatutSynchronisation::enAttente);
                                                    e.champModifie = QStringLiteral("active");
                                                    entreesNotre.append(e);
                                                }
                                                page.afficherProduits(nouvelle);
                                                marques.appliquerListe(entreesNotre);
                                            },
                                            actifAffiche),
                                        options.petit)
                    && concluant;
        concluant = bench::dansLesTemps("ouverturePage", bench::ecartPendant(ouvrir, ouverteAffiche), options.petit, 100) && concluant;
        ouverte.reset();

        // The list exported as CSV, then as XLSX: rows built and the file written off the UI thread.
        QTemporaryDir dossierExport;
        const auto optionsExport = std::make_shared<OptionsExportBench>();
        LocalisateurServices::instance().enregistrerSingleton<DemandeOptionsExport>(optionsExport);
        LocalisateurServices::instance().enregistrerSingleton<SelecteurFichiers>(
            std::make_shared<SelecteurExportBench>(dossierExport.filePath(QStringLiteral("produits"))));
        for (const FormatExport format : {FormatExport::csv, FormatExport::excel}) {
            optionsExport->format = format;
            const auto fin = std::make_shared<FinExport>();
            const bench::Ecart ecart = bench::ecartPendant([&] { demarrerDetache(exporterListe(*nouvelle, &page, fin)); },
                                                           [&] { return fin->ms.has_value(); });
            const char* route = format == FormatExport::csv ? "exportCsv" : "exportXlsx";
            if (!fin->ms) {
                std::fprintf(stderr, "%s: the file was not written\n", route);
                concluant = false;
                continue;
            }
            std::printf("%s: %lld ms jusqu'au fichier ecrit\n", route, static_cast<long long>(*fin->ms));
            concluant = bench::dansLesTemps(route, ecart, options.petit) && concluant;
        }
        return concluant ? 0 : 1;
    }
}
