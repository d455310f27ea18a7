// The change marks of grid cells, drawn from the real change queue: a product price edited
// through the service, held, sent and accepted or refused by the shop double's web service,
// turns its cell orange, plain, or red, read from the pixels of the drawn cell. The keys of
// combinations, the precedence of pending over failed, and the optimistic key of an edit that
// the service refuses before it reaches the journal.
#include "presentation/grilles/fenetre_grille.h"
#include "services/data_management/fixture_queue_produits.h"

#include "config/exceptions.h"
#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/hote_snackbars.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_journal.h"
#include "support/double_boutique_produits.h"

#include <QElapsedTimer>
#include <QLabel>

namespace tests {
namespace {

enum class TeinteCellule { aucune, orange, rouge };

// The mark drawn on a cell: the most saturated warm pixel of the cell, orange or red; none
// when the cell has no such pixel.
TeinteCellule teinte(QTableView* vue, int ligne, int colonne)
{
    const QRect zone = vue->visualRect(vue->model()->index(ligne, colonne));
    const QImage image = vue->viewport()->grab(zone).toImage();
    int meilleure = 0;
    int teinteMeilleure = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int h = c.hsvHue();
            if (h < 0 || h > 60 || c.hsvSaturation() <= meilleure)
                continue;
            meilleure = c.hsvSaturation();
            teinteMeilleure = h;
        }
    }
    if (meilleure < 60)
        return TeinteCellule::aucune;
    return teinteMeilleure < 20 ? TeinteCellule::rouge : TeinteCellule::orange;
}

const char* nomTeinte(TeinteCellule t)
{
    return t == TeinteCellule::orange ? "orange" : t == TeinteCellule::rouge ? "rouge" : "aucune";
}

JournalModification entree(qint64 id, const QString& champ, StatutSynchronisation statut,
                           std::optional<qint64> declinaison = std::nullopt, std::optional<qint64> langue = std::nullopt)
{
    JournalModification e;
    e.typeEntite = TypeEntite::produit;
    e.idEntite = id;
    e.champModifie = champ;
    e.statut = statut;
    e.idDeclinaison = declinaison;
    e.idLangue = langue;
    return e;
}

// A grid of products whose "price" and "name" cells are keyed for the marks.
GrilleDonnees* grilleMarquee(MarquesCellules* marques, QList<LigneGrille> lignes)
{
    const auto cle = [](const QString& champ) {
        return [champ](const LigneGrille& l) {
            return HelperScreen::genererCleCellule(TypeEntite::produit, l.value("id").toLongLong(), champ);
        };
    };
    return HelperScreen::construireDataGridComplet(
        true,
        {HelperScreen::construireColonne("id", "Id"),
         HelperScreen::construireColonne("name", "Nom", HelperScreen::wrapperCelluleAvecValeur({}, marques, cle("name"))),
         HelperScreen::construireColonne("price", "Prix", HelperScreen::wrapperCelluleCombinee({}, marques, cle("price")))},
        1, std::move(lignes), {});
}

TEST(CleCellule, FormesDesCles)
{
    EXPECT_EQ(HelperScreen::genererCleCellule(TypeEntite::categorie, 5, "nom"), "categorie_5_nom");
    EXPECT_EQ(HelperScreen::genererCleCellule(TypeEntite::attributValeur, 7, "name"), "attributValeur_7_name");
    EXPECT_EQ(HelperScreen::genererCleCellule(TypeEntite::produit, 12, "declinaison_prixAjout", 34),
              "produit_12_34_declinaison_prixAjout");

    const QList<JournalModification> liste{entree(12, "declinaison_prixAjout", StatutSynchronisation::enCours, 34),
                                           entree(3, "price", StatutSynchronisation::echec),
                                           entree(4, "price", StatutSynchronisation::enAttente)};
    EXPECT_EQ(HelperScreen::extraireCellulesEnValidation(liste),
              (QSet<QString>{"produit_12_declinaison_prixAjout", "produit_12_34_declinaison_prixAjout", "produit_4_price"}));
    EXPECT_EQ(HelperScreen::extraireCellulesEnErreur(liste), QSet<QString>{"produit_3_price"});

    EXPECT_EQ(HelperScreen::decorationCelluleCombinee(true, true), HelperScreen::decorationCelluleEnValidation());
    EXPECT_EQ(HelperScreen::decorationCelluleCombinee(true, false), HelperScreen::decorationCelluleErreur());
    EXPECT_EQ(HelperScreen::decorationCelluleCombinee(false, false), std::nullopt);
    EXPECT_EQ(HelperScreen::decorationCelluleEnValidation().fond, QColor(0xFF, 0x98, 0x00, 20));
    EXPECT_EQ(HelperScreen::decorationCelluleErreur().bordure, QColor(0xF4, 0x43, 0x36));
}

TEST(MarquesCellules, ListesDeLaQueueSurLaGrille)
{
    FenetreGrille ecran;
    auto* marques = new MarquesCellules(ecran.page);
    QList<LigneGrille> lignes;
    for (int id = 1; id <= 3; ++id)
        lignes.append({{"id", id}, {"name", QStringLiteral("Produit %1").arg(id)}, {"price", 10}});
    QTableView* vue = ecran.montrer(grilleMarquee(marques, lignes))->vuePrincipale();
    int annonces = 0;
    QObject::connect(ecran.grille->modele(), &QAbstractItemModel::dataChanged, [&] { ++annonces; });

    // Failed and waiting on one key (two languages of one field): orange. The keys of
    // other products stay plain.
    marques->appliquerListe({entree(1, "name", StatutSynchronisation::echec, std::nullopt, 1),
                             entree(1, "name", StatutSynchronisation::enAttente, std::nullopt, 2),
                             entree(2, "price", StatutSynchronisation::echec)});
    EXPECT_EQ(teinte(vue, 0, 1), TeinteCellule::orange);
    EXPECT_EQ(teinte(vue, 1, 2), TeinteCellule::rouge);
    EXPECT_EQ(teinte(vue, 0, 2), TeinteCellule::aucune);
    EXPECT_EQ(teinte(vue, 2, 1), TeinteCellule::aucune);
    // Only the two cells whose mark changed were announced.
    EXPECT_EQ(annonces, 2);

    // The same list again announces nothing.
    annonces = 0;
    marques->appliquerListe({entree(1, "name", StatutSynchronisation::echec, std::nullopt, 1),
                             entree(1, "name", StatutSynchronisation::enAttente, std::nullopt, 2),
                             entree(2, "price", StatutSynchronisation::echec)});
    EXPECT_EQ(annonces, 0);

    // A pending value is shown in place of the stored one while its key is pending.
    marques->definirValeurEnAttente(HelperScreen::genererCleCellule(TypeEntite::produit, 1, "name"), "Tasse bleue");
    marques->definirValeurEnAttente(HelperScreen::genererCleCellule(TypeEntite::produit, 3, "name"), "Pas en attente");
    EXPECT_EQ(vue->model()->index(0, 1).data().toString(), "Tasse bleue");
    EXPECT_EQ(vue->model()->index(2, 1).data().toString(), "Produit 3");

    // An empty list clears both sets and the pending values.
    marques->appliquerListe({});
    EXPECT_EQ(teinte(vue, 0, 1), TeinteCellule::aucune);
    EXPECT_EQ(teinte(vue, 1, 2), TeinteCellule::aucune);
    EXPECT_EQ(vue->model()->index(0, 1).data().toString(), "Produit 1");
    EXPECT_TRUE(marques->valeursEnAttente().valeur().isEmpty());
}

// A cell changed in a long grid keeps the marks' index of its cells: the next change of marks
// reads no row again, and finds the cells by their keys as they are now (a row whose id
// changed is found under its new keys, never under its old ones).
TEST(MarquesCellules, UneCelluleChangeeGardeLIndexDesMarques)
{
    FenetreGrille ecran;
    auto* marques = new MarquesCellules(ecran.page);
    int clesLues = 0;
    const auto cle = [&clesLues](const QString& champ) {
        return [&clesLues, champ](const LigneGrille& l) {
            ++clesLues;
            return HelperScreen::genererCleCellule(TypeEntite::produit, l.value("id").toLongLong(), champ);
        };
    };
    constexpr int nombre = 3000;
    QList<LigneGrille> lignes;
    for (int id = 1; id <= nombre; ++id)
        lignes.append({{"id", id}, {"name", QStringLiteral("Produit %1").arg(id)}, {"price", 10}});
    GrilleDonnees* grille = ecran.montrer(HelperScreen::construireDataGridComplet(
        true,
        {HelperScreen::construireColonne("id", "Id"),
         HelperScreen::construireColonne("name", "Nom", HelperScreen::wrapperCelluleAvecValeur({}, marques, cle("name"))),
         HelperScreen::construireColonne("price", "Prix", HelperScreen::wrapperCelluleCombinee({}, marques, cle("price")))},
        1, std::move(lignes), {}));
    ModeleGrille* modele = grille->modele();
    QList<QPair<int, int>> annoncees;
    QObject::connect(modele, &QAbstractItemModel::dataChanged, [&](const QModelIndex& debut, const QModelIndex& fin) {
        for (int r = debut.row(); r <= fin.row(); ++r)
            annoncees.append({r, debut.column()});
    });
    const auto marquer = [&](const QList<JournalModification>& liste) {
        annoncees.clear();
        clesLues = 0;
        marques->appliquerListe(liste);
    };
    const auto marque = [&](int ligne, int colonne) {
        return static_cast<MarqueCellule>(modele->data(modele->index(ligne, colonne), ModeleGrille::RoleMarque).toInt());
    };

    marquer({entree(5, "price", StatutSynchronisation::enAttente)});
    EXPECT_EQ(annoncees, (QList<QPair<int, int>>{{4, 2}}));

    // A typed price, a value read back, a row whose id changes: each reads its own row's keys.
    clesLues = 0;
    ASSERT_TRUE(modele->setData(modele->index(6, 2), 12.5));
    modele->remplacerValeur(8, "name", "Lampe");
    modele->remplacerValeur(9, "id", 9000);
    EXPECT_LE(clesLues, 12);

    marquer({entree(5, "price", StatutSynchronisation::enAttente), entree(7, "price", StatutSynchronisation::echec),
             entree(9, "name", StatutSynchronisation::enAttente), entree(9000, "price", StatutSynchronisation::enAttente),
             entree(10, "price", StatutSynchronisation::enAttente)});
    // The announced cells' marks are read again; no row beyond them.
    EXPECT_LT(clesLues, 50);
    std::sort(annoncees.begin(), annoncees.end());
    // Row 10 (index 9) is now product 9000: the entry of its old id marks nothing.
    EXPECT_EQ(annoncees, (QList<QPair<int, int>>{{6, 2}, {8, 1}, {9, 2}}));
    EXPECT_EQ(marque(6, 2), MarqueCellule::erreur);
    EXPECT_EQ(marque(8, 1), MarqueCellule::enValidation);
    EXPECT_EQ(marque(9, 2), MarqueCellule::enValidation);
    EXPECT_EQ(marque(4, 2), MarqueCellule::enValidation);
    EXPECT_EQ(marque(9, 1), MarqueCellule::aucune);
}

// Rows under one key (a product's combination rows) are announced together, each as long as it
// holds the key: a row whose id changes leaves the others under it, whichever row it was.
TEST(MarquesCellules, LesLignesDUneMemeCleSontAnnonceesEnsemble)
{
    FenetreGrille ecran;
    auto* marques = new MarquesCellules(ecran.page);
    GrilleDonnees* grille = ecran.montrer(grilleMarquee(marques, {{{"id", 5}, {"name", "Tasse bleue"}, {"price", 10}},
                                                                 {{"id", 5}, {"name", "Tasse rouge"}, {"price", 10}},
                                                                 {{"id", 5}, {"name", "Tasse verte"}, {"price", 10}},
                                                                 {{"id", 6}, {"name", "Lampe"}, {"price", 20}}}));
    ModeleGrille* modele = grille->modele();
    QSet<int> annoncees;
    QObject::connect(modele, &QAbstractItemModel::dataChanged, [&](const QModelIndex& debut, const QModelIndex& fin) {
        if (debut.column() == 2)
            for (int r = debut.row(); r <= fin.row(); ++r)
                annoncees.insert(r);
    });
    const auto marquer = [&](StatutSynchronisation statut5, std::optional<StatutSynchronisation> statut6 = {}) {
        annoncees.clear();
        QList<JournalModification> liste{entree(5, "price", statut5)};
        if (statut6)
            liste.append(entree(6, "price", *statut6));
        marques->appliquerListe(liste);
        return annoncees;
    };

    EXPECT_EQ(marquer(StatutSynchronisation::enAttente), (QSet<int>{0, 1, 2}));
    // The first row of the key, then the one after it, leave it.
    modele->remplacerValeur(0, "id", 6);
    EXPECT_EQ(marquer(StatutSynchronisation::echec), (QSet<int>{1, 2}));
    modele->remplacerValeur(1, "id", 6);
    EXPECT_EQ(marquer(StatutSynchronisation::enAttente), (QSet<int>{2}));
    EXPECT_EQ(marquer(StatutSynchronisation::enAttente, StatutSynchronisation::echec), (QSet<int>{0, 1, 3}));
    // The last row of the key leaves it: the key marks nothing more.
    modele->remplacerValeur(2, "id", 7);
    EXPECT_EQ(marquer(StatutSynchronisation::echec, StatutSynchronisation::echec), QSet<int>{});
    for (int r = 0; r < 4; ++r) {
        const auto marque = static_cast<MarqueCellule>(modele->data(modele->index(r, 2), ModeleGrille::RoleMarque).toInt());
        EXPECT_EQ(marque, r == 2 ? MarqueCellule::aucune : MarqueCellule::erreur) << r;
    }
}

// Marks that change while the index of new rows is still being built read no row beyond the
// slices: the cells of the rows already indexed are announced at once, the others once the
// index is done, and every cell reads its mark meanwhile.
TEST(MarquesCellules, UneMarquePendantLIndexationAttendLesTranches)
{
    FenetreGrille ecran;
    auto* marques = new MarquesCellules(ecran.page);
    int clesLues = 0;
    const auto cle = [&clesLues](const QString& champ) {
        return [&clesLues, champ](const LigneGrille& l) {
            ++clesLues;
            return HelperScreen::genererCleCellule(TypeEntite::produit, l.value("id").toLongLong(), champ);
        };
    };
    GrilleDonnees* grille = ecran.montrer(HelperScreen::construireDataGridComplet(
        true,
        {HelperScreen::construireColonne("id", "Id"),
         HelperScreen::construireColonne("name", "Nom", HelperScreen::wrapperCelluleAvecValeur({}, marques, cle("name"))),
         HelperScreen::construireColonne("price", "Prix", HelperScreen::wrapperCelluleCombinee({}, marques, cle("price")))},
        1, {{{"id", 1}, {"name", "Tasse"}, {"price", 10}}}, {}));
    ModeleGrille* modele = grille->modele();
    constexpr int nombre = 20000;
    QList<LigneGrille> lignes;
    for (int id = 1; id <= nombre; ++id)
        lignes.append({{"id", id}, {"name", QStringLiteral("Produit %1").arg(id)}, {"price", 10}});
    QSet<QPair<int, int>> annoncees;
    QObject::connect(modele, &QAbstractItemModel::dataChanged, [&](const QModelIndex& debut, const QModelIndex& fin) {
        if (debut.row() == fin.row())
            annoncees.insert({debut.row(), debut.column()});
    });
    const auto marque = [&](int ligne, int colonne) {
        return static_cast<MarqueCellule>(modele->data(modele->index(ligne, colonne), ModeleGrille::RoleMarque).toInt());
    };

    grille->definirLignes(lignes);
    // One slice of the index, then a mark on an indexed row and one on the last row.
    QApplication::processEvents();
    clesLues = 0;
    marques->appliquerListe({entree(1, "price", StatutSynchronisation::enAttente),
                             entree(nombre, "name", StatutSynchronisation::echec)});
    EXPECT_LT(clesLues, 50);
    EXPECT_EQ(annoncees, (QSet<QPair<int, int>>{{0, 2}}));
    EXPECT_EQ(marque(nombre - 1, 1), MarqueCellule::erreur);

    ASSERT_TRUE(QTest::qWaitFor([&] { return annoncees.contains({nombre - 1, 1}); }, 10000));
    EXPECT_EQ(marque(0, 2), MarqueCellule::enValidation);
    EXPECT_EQ(marque(1, 2), MarqueCellule::aucune);
}

class MarquesQueueTest : public QueueProduitsTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        installerQueueProduits(std::chrono::milliseconds(100));
        _dureeSnackBars = HoteSnackBars::dureeParDefaut();
        HoteSnackBars::definirDureeParDefaut(std::chrono::seconds(5));
    }
    void TearDown() override
    {
        HoteSnackBars::definirDureeParDefaut(_dureeSnackBars);
        ecran.reset();
        if (queue)
            queue->dispose();
        patienter(std::chrono::milliseconds(50));
        queue.reset();
        service.reset();
        ServicesTest::TearDown();
    }

    // The products page in small: the marks follow the queue; an edit of a cell marks it at
    // once and goes through the service; an edit the service refuses shows its warning and
    // drops its optimistic key.
    void ouvrirPage()
    {
        ecran = std::make_unique<FenetreGrille>();
        marques = new MarquesCellules(ecran->page);
        marques->suivre(queue);
        ecran->montrer(grilleMarquee(marques, {{{"id", 7}, {"name", "Tasse"}, {"price", 10}, {"shopIds", "1"}}}));
        vue = ecran->grille->vuePrincipale();
    }
    void modifier(const QString& champ, const QString& valeur)
    {
        const QString cle = HelperScreen::genererCleCellule(TypeEntite::produit, 7, champ);
        marques->ajouterCleOptimiste(cle);
        try {
            attendre(service->modifierProduitParChamp(champ, 7, valeur));
        } catch (const LimitationApiException& refus) {
            HelperScreen::afficherSnackBarWarning(ecran->page, texteErreur(refus));
            marques->retirerCleOptimiste(cle);
        }
    }
    bool attendreTeinte(int colonne, TeinteCellule attendue, int delai = 8000)
    {
        const bool vu = QTest::qWaitFor([&] { return teinte(vue, 0, colonne) == attendue; }, delai);
        if (!vu)
            ADD_FAILURE() << "teinte " << nomTeinte(teinte(vue, 0, colonne)) << " au lieu de " << nomTeinte(attendue);
        return vu;
    }
    void retenirPuts()
    {
        boutique.programmer(ReponseProgrammee{
            .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); },
            .delai = std::chrono::milliseconds(800)});
    }

    std::unique_ptr<FenetreGrille> ecran;
    MarquesCellules* marques = nullptr;
    QTableView* vue = nullptr;

private:
    std::chrono::milliseconds _dureeSnackBars{};
};

TEST_F(MarquesQueueTest, UnPrixJournaliseEstOrangePuisNormalPuisRougeSurUnRefus)
{
    connecter(MethodeOperation::api);
    produitLocalEtBoutique(7);
    ouvrirPage();
    EXPECT_EQ(teinte(vue, 0, 2), TeinteCellule::aucune);

    retenirPuts();
    modifier(QStringLiteral("price"), QStringLiteral("19.9"));
    EXPECT_EQ(teinte(vue, 0, 2), TeinteCellule::orange);
    attendreTeinte(2, TeinteCellule::aucune);
    EXPECT_EQ(boutique.element(QStringLiteral("products"), 7)->champs.valeur("price").toString().toDouble(), 19.9);

    ReponseProgrammee refus;
    refus.condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); };
    refus.statut = 400;
    refus.corps = QByteArrayLiteral("<?xml version=\"1.0\"?><prestashop><errors><error><message>Bad price</message>"
                                    "</error></errors></prestashop>");
    refus.fois = ReponseProgrammee::toujours;
    boutique.programmer(refus);
    modifier(QStringLiteral("price"), QStringLiteral("25"));
    attendreTeinte(2, TeinteCellule::rouge);

    // Edited again: pending wins over the failure until the queue has the new change.
    marques->ajouterCleOptimiste(HelperScreen::genererCleCellule(TypeEntite::produit, 7, "price"));
    EXPECT_EQ(teinte(vue, 0, 2), TeinteCellule::orange);
}

TEST_F(MarquesQueueTest, UneCleOptimisteResteOrangeJusquAuRefusDeSonEdition)
{
    connecter(MethodeOperation::api);
    produitLocalEtBoutique(7);
    ouvrirPage();

    // Not yet journalled: an empty list from the queue leaves the cell orange.
    const QString cleNom = HelperScreen::genererCleCellule(TypeEntite::produit, 7, "name");
    marques->ajouterCleOptimiste(cleNom);
    attendre(queue->actualiser());
    QApplication::processEvents();
    EXPECT_EQ(teinte(vue, 0, 1), TeinteCellule::orange);
    marques->retirerCleOptimiste(cleNom);
    EXPECT_EQ(teinte(vue, 0, 1), TeinteCellule::aucune);

    // A shop removal through the web service is refused before the journal: its warning
    // shows and its cell is plain again.
    OptionsColonne options = HelperScreen::wrapperCelluleCombinee({}, marques, [](const LigneGrille& l) {
        return HelperScreen::genererCleCellule(TypeEntite::produit, l.value("id").toLongLong(), "shopIds");
    });
    ecran->page->layout()->removeWidget(ecran->grille);
    delete ecran->grille;
    vue = ecran->montrer(HelperScreen::construireDataGridComplet(
                             true, {HelperScreen::construireColonne("id", "Id"), HelperScreen::construireColonne("name", "Nom"),
                                    HelperScreen::construireColonne("shopIds", "Boutiques", options)},
                             2, {{{"id", 7}, {"name", "Tasse"}, {"shopIds", "1"}}}, {}))
              ->vuePrincipale();
    int teintesVues = 0;
    QObject::connect(marques, &MarquesCellules::cellulesChangees, [&] {
        if (teinte(vue, 0, 2) == TeinteCellule::orange)
            ++teintesVues;
    });
    modifier(QStringLiteral("shopIds"), QStringLiteral("2"));
    EXPECT_EQ(teintesVues, 1);
    const auto* snack = HoteSnackBars::pour(ecran->page)->snackBarAffichee();
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->findChild<QLabel*>("texteSnackBar")->text(),
              traduire(QStringLiteral("erreurs.limitation_api_retrait_boutique")));
    EXPECT_EQ(teinte(vue, 0, 2), TeinteCellule::aucune);
    EXPECT_TRUE(attendre(workerJournal->lireModifications()).isEmpty());
}

} // namespace
} // namespace tests
