// The shop double as a program of its own, for trying the real program by hand against a shop:
//
//     quorbelin_double_seul [--produits N] [--categories N]
//
// It fills a small catalogue (two shops, three languages' worth of reference data, categories,
// brands, suppliers, attribute groups with their values, a feature with two values and a few
// products (five, or N for a shop at a real size), whose short descriptions hold CR LF line ends;
// "--categories N" adds N categories under the home one, four levels deep) and serves the sales resources as a
// new shop does: order states, no customers and no orders. It prints its web-service address and
// key, and serves until its standard input ends or it is interrupted. Every request it receives is
// written to its standard error.
#include "support/double_boutique.h"
#include "support/double_boutique_catalogue.h"
#include "support/double_boutique_clients.h"
#include "support/double_boutique_commandes.h"
#include "support/double_boutique_produits.h"
#include "support/double_boutique_reference.h"

#include <QCoreApplication>
#include <QList>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

QVariant langues(const QString& fr, const QString& en)
{
    return QVariant::fromValue(QVariantList{QVariant::fromValue(Ligne{{"id", 1}, {"value", fr}}),
                                            QVariant::fromValue(Ligne{{"id", 2}, {"value", en}})});
}

void remplir(tests::DoubleBoutique& boutique, qint64 nombreProduits, qint64 nombreCategories)
{
    for (const tests::DescriptionRessource& ressource : tests::ressourcesReference())
        boutique.ajouterRessource(ressource);
    for (const tests::DescriptionRessource& ressource :
         {tests::ressourceCategories(), tests::ressourceMarques(), tests::ressourceFournisseurs(), tests::ressourceAdresses(),
          tests::ressourceGroupesAttributs(), tests::ressourceValeursAttributs(), tests::ressourceCaracteristiques(),
          tests::ressourceValeursCaracteristiques(), tests::ressourceProduits(), tests::ressourceDeclinaisons(),
          tests::ressourceStocks(), tests::ressourceLiensProduitsFournisseurs(), tests::ressourceClients(),
          tests::ressourceCommandes(), tests::ressourceDevises(),
          tests::ressourceEtatsCommandes(), tests::ressourceLignesCommandes(), tests::ressourceHistoriquesCommandes()})
        boutique.ajouterRessource(ressource);
    boutique.chargerFixture(QStringLiteral("reference.json"));
    // Attribute groups and a feature, so that a combination can be added and a feature chosen.
    boutique.chargerFixture(QStringLiteral("attributs_caracteristiques.json"));
    boutique.modifierChamp(QStringLiteral("shops"), 2, QStringLiteral("active"), QStringLiteral("1"));
    // The shop's own root, its home category, and one under it.
    const struct {
        qint64 id, parent, profondeur;
        const char* racine;
        QString fr, en;
    } categories[] = {{1, 0, 0, "0", "Racine", "Root"}, {2, 1, 1, "1", "Accueil", "Home"}, {3, 2, 2, "0", "Vêtements", "Clothes"}};
    for (const auto& c : categories)
        boutique.ajouterElement(QStringLiteral("categories"),
                                Ligne{{"id", c.id}, {"id_parent", c.parent}, {"level_depth", c.profondeur}, {"active", "1"},
                                      {"position", 0}, {"is_root_category", c.racine}, {"id_shop_default", 1},
                                      {"name", langues(c.fr, c.en)}, {"link_rewrite", langues(c.fr.toLower(), c.en.toLower())}},
                                {1, 2});
    // A tree at a real shop's size: each added category under the home one or an earlier one.
    QList<qint64> profondeurs;
    for (qint64 n = 0; n < nombreCategories; ++n) {
        const qint64 id = 4 + n;
        const qint64 indexParent = n < 20 ? -1 : (n * 7919) % std::min<qint64>(n, 5000);
        const qint64 profondeur = indexParent < 0 ? 2 : profondeurs.at(indexParent) + 1;
        profondeurs.append(profondeur);
        const QString fr = QStringLiteral("Rayon %1").arg(id);
        boutique.ajouterElement(QStringLiteral("categories"),
                                Ligne{{"id", id}, {"id_parent", indexParent < 0 ? 2 : 4 + indexParent},
                                      {"level_depth", profondeur}, {"active", "1"}, {"position", n},
                                      {"is_root_category", "0"}, {"id_shop_default", 1},
                                      {"name", langues(fr, QStringLiteral("Aisle %1").arg(id))},
                                      {"link_rewrite", langues(QStringLiteral("rayon-%1").arg(id), QStringLiteral("aisle-%1").arg(id))}},
                                {1, 2});
    }
    // A shop is installed with its order states; its orders and customers come later.
    const struct {
        qint64 id;
        const char* couleur;
        QString fr, en;
    } etats[] = {{1, "#34209E", "En attente du paiement par chèque", "Awaiting check payment"},
                 {2, "#3498D8", "Paiement accepté", "Payment accepted"},
                 {4, "#01B887", "Expédié", "Shipped"},
                 {5, "#01B887", "Livré", "Delivered"},
                 {6, "#2C3E50", "Annulé", "Canceled"}};
    for (const auto& e : etats)
        boutique.ajouterElement(QStringLiteral("order_states"),
                                Ligne{{"id", e.id}, {"color", e.couleur}, {"unremovable", "1"}, {"name", langues(e.fr, e.en)}});
    boutique.ajouterElement(QStringLiteral("manufacturers"), Ligne{{"id", 1}, {"name", "Atelier Lune"}, {"active", "1"}});
    boutique.ajouterElement(QStringLiteral("suppliers"), Ligne{{"id", 1}, {"name", "Grossiste Sud"}, {"active", "1"}});
    for (qint64 id = 1; id <= nombreProduits; ++id) {
        const QString nom = QStringLiteral("Produit %1").arg(id);
        const Ligne associations{{"categories", QVariantList{QVariant::fromValue(Ligne{{"id", 3}})}}};
        boutique.ajouterElement(
            QStringLiteral("products"),
            Ligne{{"id", id}, {"id_category_default", 3}, {"id_manufacturer", 1}, {"id_supplier", 1},
                  {"price", QStringLiteral("%1.500000").arg(10 + id % 90)}, {"wholesale_price", "4.000000"}, {"active", "1"},
                  {"state", 1}, {"id_shop_default", 1}, {"visibility", "both"}, {"condition", "new"},
                  {"minimal_quantity", 1}, {"reference", QStringLiteral("REF-%1").arg(id)},
                  {"name", langues(nom, nom + " (en)")},
                  {"link_rewrite", langues("produit-" + QString::number(id), "product-" + QString::number(id))},
                  {"description_short", langues("<p>Ligne un\r\nLigne deux</p>", "<p>Line one\r\nLine two</p>")},
                  {"description", langues("<p>Une description.</p>", "<p>A description.</p>")},
                  {"associations", QVariant::fromValue(associations)}},
            {1, 2});
    }
}

void arreter(int) { QCoreApplication::quit(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype option = arguments.indexOf(QStringLiteral("--produits"));
    const qint64 nombreProduits = option > 0 && option + 1 < arguments.size() ? arguments.at(option + 1).toLongLong() : 5;
    if (nombreProduits < 1) {
        std::fprintf(stderr, "--produits takes a number of products, 1 or more\n");
        return 2;
    }
    const qsizetype optionCategories = arguments.indexOf(QStringLiteral("--categories"));
    const qint64 nombreCategories = optionCategories > 0 && optionCategories + 1 < arguments.size()
                                        ? arguments.at(optionCategories + 1).toLongLong()
                                        : 0;
    if (nombreCategories < 0) {
        std::fprintf(stderr, "--categories takes a number of categories, 0 or more\n");
        return 2;
    }
    tests::DoubleBoutique boutique;
    remplir(boutique, nombreProduits, nombreCategories);
    // The requests received since the last look, written out as they come.
    qsizetype ecrites = 0;
    QTimer journal;
    QObject::connect(&journal, &QTimer::timeout, &application, [&boutique, &ecrites] {
        const QList<tests::RequeteRecue>& requetes = boutique.requetes();
        for (; ecrites < requetes.size(); ++ecrites) {
            const tests::RequeteRecue& r = requetes.at(ecrites);
            std::fprintf(stderr, "%s %s?%s\n", qPrintable(r.methode), qPrintable(r.chemin), qPrintable(r.requeteBrute));
            if (!r.corps.isEmpty())
                std::fprintf(stderr, "%s\n", r.corps.constData());
        }
    });
    journal.start(100);
    std::printf("%s/api\n%s\n", qPrintable(boutique.adresse()), qPrintable(tests::DoubleBoutique::cleParDefaut));
    std::fflush(stdout);
    std::signal(SIGINT, arreter);
    std::signal(SIGTERM, arreter);
    QSocketNotifier entree(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entree, &QSocketNotifier::activated, [&entree] {
        char tampon[256];
        if (read(STDIN_FILENO, tampon, sizeof tampon) <= 0) {
            entree.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}
